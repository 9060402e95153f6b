#pragma once
// DDS textures: a header and the pixel data behind it.
//
//   auto file = dds_file(dxt_header("DXT1", 4, 4), dxt1_block(0xF800, 0x001F, 0));

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_fixture {

inline constexpr std::uint32_t DDS_FOURCC_FLAG = 0x4;
inline constexpr std::uint32_t DDS_RGB_FLAG = 0x40;
inline constexpr std::uint32_t DDS_ALPHA_FLAG = 0x1;

struct DdsHeader {
    std::array<char, 4> magic = {'D', 'D', 'S', ' '};
    std::uint32_t header_size = 124;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mip_count = 1;
    std::uint32_t pixel_flags = 0;
    std::uint32_t fourcc = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t red_mask = 0;
    std::uint32_t green_mask = 0;
    std::uint32_t blue_mask = 0;
    std::uint32_t alpha_mask = 0;
};

std::uint32_t fourcc(std::string_view code);  // "DXT1" as the little-endian word
DdsHeader dxt_header(std::string_view code, std::uint32_t width, std::uint32_t height, std::uint32_t mip_count = 1);
DdsHeader rgb_header(std::uint32_t width, std::uint32_t height, std::uint32_t bit_count, std::uint32_t r,
                     std::uint32_t g, std::uint32_t b, std::uint32_t a = 0, bool alpha_flag = false);

// The 128-byte header, then `data`. A 24-byte header still occupies 128 bytes
// unless `short_form` is set, in which case data starts at byte 28.
std::vector<std::uint8_t> dds_file(const DdsHeader& header, std::span<const std::uint8_t> data,
                                   bool short_form = false);

constexpr std::uint16_t rgb565(std::uint8_t r5, std::uint8_t g6, std::uint8_t b5) {
    return static_cast<std::uint16_t>((r5 & 31) << 11 | (g6 & 63) << 5 | (b5 & 31));
}

// Colour block: two 5:6:5 end points and 16 two-bit indexes (pixel k at bits 2k).
std::vector<std::uint8_t> dxt1_block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indexes);
// Explicit alpha: 16 four-bit values, pixel 0 in the low nibble.
std::vector<std::uint8_t> dxt3_block(std::uint64_t alpha_nibbles, std::uint16_t c0, std::uint16_t c1,
                                     std::uint32_t indexes);
// Interpolated alpha: end points and 16 three-bit indexes.
std::vector<std::uint8_t> dxt5_block(std::uint8_t a0, std::uint8_t a1, const std::array<std::uint8_t, 16>& alpha_indexes,
                                     std::uint16_t c0, std::uint16_t c1, std::uint32_t indexes);

// Same two-bit index for all 16 pixels.
constexpr std::uint32_t all_indexes(std::uint32_t index) {
    std::uint32_t v = 0;
    for (int k = 0; k < 16; ++k) v |= (index & 3u) << (2 * k);
    return v;
}

// Concatenates blocks or levels.
std::vector<std::uint8_t> concat(std::initializer_list<std::span<const std::uint8_t>> parts);
std::vector<std::uint8_t> repeat(std::span<const std::uint8_t> part, std::size_t times);

}  // namespace yeln_fixture
