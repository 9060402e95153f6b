#include "engine/ecs/aggregate_fields.hpp"

#include <array>
#include <memory>
#include <string>

// Checked at compile time: a wrong count or type fails the build of the tests.
namespace {

using engine::detail::aggregate_field_t;
using engine::detail::aggregate_size_v;

// A parameter-like type: no default, a converting constructor, a big body.
struct NoDefault {
    NoDefault(int*, double) {}
    std::array<char, 4096> body{};
};
struct Inner {
    int x;
    float y;
};

struct Empty {};
struct OneBig {
    NoDefault a;
};
struct Mixed {
    Inner inner;
    NoDefault big;
    std::unique_ptr<int> owned;
    std::string text;
};
struct ManyBig {
    NoDefault a, b, c, d, e, f, g, h, i, j;
};

static_assert(aggregate_size_v<Empty> == 0);
static_assert(aggregate_size_v<OneBig> == 1);
static_assert(aggregate_size_v<Mixed> == 4);
static_assert(aggregate_size_v<ManyBig> == 10);
static_assert(std::is_same_v<aggregate_field_t<0, Mixed>, Inner>);
static_assert(std::is_same_v<aggregate_field_t<1, Mixed>, NoDefault>);
static_assert(std::is_same_v<aggregate_field_t<2, Mixed>, std::unique_ptr<int>>);
static_assert(std::is_same_v<aggregate_field_t<3, Mixed>, std::string>);
static_assert(std::is_same_v<aggregate_field_t<9, ManyBig>, NoDefault>);

}  // namespace
