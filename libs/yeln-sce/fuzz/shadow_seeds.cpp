// Seeds for the shadow stitch: small uncompressed tiles.
#include <cstdint>
#include <vector>

#include <yeln_fixture/sce.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    std::vector<std::uint8_t> rgba;
    for (std::uint8_t a : {64, 128, 192, 7}) rgba.insert(rgba.end(), {1, 2, 3, a});
    return {rgba_dds(2, 2, rgba), solid_rgba_dds(4, 1, {9, 9, 9, 9})};
}
