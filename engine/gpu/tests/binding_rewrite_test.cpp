/*
 * Checks that BINDING(group, binding) in GLSL text is replaced by the unit a lookup function
 * returns, and that uses which cannot be resolved give an error instead of text. The lookup knows
 * just two pairs.
 */
#include "gl/binding_rewrite.hpp"

#include <gtest/gtest.h>

namespace engine::gpu::gl {
namespace {

// Group 1 binding 3 -> unit 7; group 2 binding 0 -> unit 2.
std::optional<std::uint32_t> lookup(std::uint32_t g, std::uint32_t b) {
    if (g == 1 && b == 3) return 7;
    if (g == 2 && b == 0) return 2;
    return std::nullopt;
}

TEST(BindingRewrite, ReplacesLiteralsAndDefs) {
    // ALIAS takes two steps to become a number, ALIAS to MAT to 2, so BINDING(ALIAS, 0) asks for
    // group 2, binding 0 and yields unit 2.
    const std::map<std::string, std::string> defs{{"MAT", "2"}, {"ALIAS", "MAT"}, {"FLAG", ""}};
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"layout(binding = BINDING(1, 3)) uniform sampler2D t;", "layout(binding = 7) uniform sampler2D t;"},
        {"layout(binding=BINDING (MAT,0)) buffer B", "layout(binding=2) buffer B"},
        {"BINDING(ALIAS, 0) BINDING( 1 ,3 )", "2 7"},
        {"MY_BINDING(1, 3) BINDINGS", "MY_BINDING(1, 3) BINDINGS"},
        {"no bindings", "no bindings"},
    };
    for (const Case& c : cases) {
        auto out = rewrite_bindings(c.in, defs, lookup);
        ASSERT_TRUE(out) << c.in << ": " << out.error();
        EXPECT_EQ(*out, c.out);
    }
}

TEST(BindingRewrite, RejectsUnknownOrMalformedUses) {
    // FLAG has no value to use as a number, and LOOP names itself, so following defs must end in
    // an error and not run forever.
    const std::map<std::string, std::string> defs{{"FLAG", ""}, {"LOOP", "LOOP"}};
    for (const char* bad : {"BINDING(0, 0)", "BINDING(FLAG, 0)", "BINDING(1)", "BINDING(1, 3", "BINDING(LOOP, 0)",
                            "BINDING(-1, 3)"}) {
        EXPECT_FALSE(rewrite_bindings(bad, defs, lookup)) << bad;
    }
}

}  // namespace
}  // namespace engine::gpu::gl
