/*
 * Builds a small starting set of DDS files for the fuzzer, spread over the three block formats,
 * masked pixels and the short header.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/dds.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto dxt1 = dxt1_block(rgb565(31, 0, 0), rgb565(0, 0, 31), 0x1B1B1B1Bu);
    const auto dxt5 = dxt5_block(200, 20, {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0}, 0x1234, 0x4321, 0xE4E4E4E4u);
    DdsHeader short_header = dxt_header("DXT1", 4, 4);
    short_header.header_size = 24;
    // Block counts follow the mip sizes: 8 × 4 with two levels takes 2 + 1 blocks.
    return {
        dds_file(dxt_header("DXT1", 4, 4, 3), repeat(dxt1, 3)),
        dds_file(dxt_header("DXT3", 5, 3), repeat(dxt5, 2)),
        dds_file(dxt_header("DXT5", 8, 4, 2), repeat(dxt5, 3)),
        dds_file(rgb_header(2, 2, 16, 0xF800, 0x07E0, 0x001F), std::vector<std::uint8_t>(8, 0xA5)),
        dds_file(rgb_header(2, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, true), std::vector<std::uint8_t>(8, 0x5A)),
        dds_file(short_header, repeat(dxt1, 12), true),
    };
}
