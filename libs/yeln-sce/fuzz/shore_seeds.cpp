// Seeds for the shore reader: kept and dropped strips, a NUL inside the name.
#include <cstdint>
#include <vector>

#include <yeln_fixture/shore.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    auto padded = shore_file({}, "");
    padded.resize(16);
    return {shore_file({{{1, 2}, {3, 4}}, {{640, 320}, {0, 0}, {5, 5}}}, "coast01"),
            shore_file({{{1, 2}, {3, 4}, {5, 6}}}, std::string_view("ab\0cd", 5)), padded};
}
