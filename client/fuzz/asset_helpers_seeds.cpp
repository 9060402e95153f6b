/*
 * Supplies starting inputs for the asset helper fuzzer: two small DDS files, three names, and a
 * raw block whose first four bytes act as the segment settings.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include <yeln_fixture/dds.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    auto rgba = rgb_header(2, 2, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, true);
    // Two levels need 2 × 2 × 4 = 16 bytes plus 1 × 1 × 4 = 4, which matches the 20 pixel bytes
    // passed below.
    rgba.mip_count = 2;
    return {
        dds_file(rgba,
                 std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 1, 1, 1, 2, 9, 9, 9, 9}),
        dds_file(dxt_header("DXT1", 4, 4), dxt1_block(rgb565(31, 0, 0), rgb565(0, 0, 31), 0x1B1B1B1Bu)),
        text("m_had033 \xE2\x80\xA6\xFF"),
        text("MESH\\BUILDING\\m_shore12a.obj"),
        text("effect/efm/m_01.dds \0"),
        {3, 9, 6, 3, 0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 1, 2, 3, 4, 5, 6, 7, 8},
    };
}
