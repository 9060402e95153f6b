/*
 * Checks the decoders on tiny files built in memory, where each expected byte can be worked out by
 * hand. Most tests change or choose one property of a header or block, decode, and compare pixels
 * or the exact error text. They cover header rejection, the three block formats, masked pixels,
 * the start of the data, mip chains, and the in-place flips and sanitizing. The error strings are
 * part of what is tested, so rewording one in the decoder breaks tests here.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <yeln_dds/dds.hpp>
#include <yeln_fixture/dds.hpp>

using namespace yeln_fixture;
using yeln_dds::DdsSourceFormat;
using yeln_dds::decode_dds_mipmap_chain_to_rgba;
using yeln_dds::decode_dds_to_rgba;

namespace {
using Pixel = std::array<std::uint8_t, 4>;
// Does no bounds check, so the coordinates must lie inside the buffer. With a mip chain it reaches
// level 0 only, because later levels have another width and start further on.
Pixel pixel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
// As raw values RED is 0xF800 and BLUE is 0x001F. RED first therefore selects DXT1's four-colour
// mode and BLUE first the three-colour one; many expectations below hang on that order.
constexpr std::uint16_t RED = rgb565(31, 0, 0);
constexpr std::uint16_t BLUE = rgb565(0, 0, 31);
}  // namespace

TEST(Dds, HeaderErrors) {
    const auto block = dxt1_block(RED, BLUE, 0);
    const auto good = dds_file(dxt_header("DXT1", 4, 4), block);
    // Starts from a valid 4 × 4 file and changes one thing, so the checks before the one under
    // test pass and the expected message is the one that surfaces.
    auto with = [&](auto change) {
        auto h = dxt_header("DXT1", 4, 4);
        change(h);
        return dds_file(h, block);
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The block payload is 8 bytes, so the good file has 136. Cutting it to 127 trips the length
    // check, while cutting it to 135 passes every check but the payload one. The 0x8000 square has
    // exactly 2^30 pixels, the first count refused.
    const std::vector<Case> cases = {
        {"too small", std::vector<std::uint8_t>(good.begin(), good.begin() + 127), "DDS too small."},
        {"magic", with([](DdsHeader& h) { h.magic = {'D', 'D', 'S', 'X'}; }), "Bad DDS magic."},
        {"header size", with([](DdsHeader& h) { h.header_size = 100; }), "Unsupported DDS header size 100."},
        {"zero width", with([](DdsHeader& h) { h.width = 0; }), "Empty DDS."},
        {"zero height", with([](DdsHeader& h) { h.height = 0; }), "Empty DDS."},
        {"dxt2", with([](DdsHeader& h) { h.fourcc = fourcc("DXT2"); }), "Unsupported FOURCC 0x32545844."},
        {"no format", with([](DdsHeader& h) { h.pixel_flags = 0; }), "Unsupported DDS pixel format."},
        {"8-bit rgb", dds_file(rgb_header(4, 4, 8, 0xE0, 0x1C, 0x03), std::vector<std::uint8_t>(16)), "Bad stride 1."},
        {"40-bit rgb", dds_file(rgb_header(1, 1, 40, 1, 2, 4), std::vector<std::uint8_t>(5)), "Bad stride 5."},
        {"payload missing", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "DDS mip payload missing."},
        {"huge", with([](DdsHeader& h) { h.width = h.height = 0x8000; }), "DDS dimensions too large."},
        {"max dims", with([](DdsHeader& h) { h.width = h.height = 0xFFFFFFFFu; }), "DDS dimensions too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = decode_dds_to_rgba(c.bytes);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error(), c.message);
        // Both decoders must report the same text for a broken header, whichever one a caller
        // picks.
        EXPECT_EQ(decode_dds_mipmap_chain_to_rgba(c.bytes).error(), c.message);
    }
    // Just under the limit of 4 GiB of output still passes the size check.
    const auto big = with([](DdsHeader& h) { h.width = 0x8000; h.height = 0x7FFF; });
    // 0x8000 × 0x7FFF is 2^30 − 2^15 pixels, so this file gets past the dimension check and fails
    // only for lack of data, before any output is allocated.
    EXPECT_EQ(decode_dds_to_rgba(big).error(), "DDS mip payload missing.");
}

TEST(Dds, Dxt1FourAndThreeColourModes) {
    // c0 > c1: four opaque colours; index k at pixel k % 4.
    const std::uint32_t row_indexes = 0 | 1 << 2 | 2 << 4 | 3 << 6;
    // A 4 × 1 image still stores a whole block, but only the lowest 8 index bits reach the output,
    // one for each palette entry in turn.
    const auto four = decode_dds_to_rgba(dds_file(dxt_header("DXT1", 4, 1), dxt1_block(RED, BLUE, row_indexes)));
    ASSERT_TRUE(four) << four.error();
    EXPECT_EQ(four->format, DdsSourceFormat::Dxt1);
    EXPECT_EQ(four->rgba.size(), 16u);
    EXPECT_EQ(pixel_at(four->rgba, 4, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(four->rgba, 4, 1, 0), (Pixel{0, 0, 255, 255}));
    // Two parts red to one part blue: 2 × 255 / 3 = 170 and 255 / 3 = 85.
    EXPECT_EQ(pixel_at(four->rgba, 4, 2, 0), (Pixel{170, 0, 85, 255}));
    EXPECT_EQ(pixel_at(four->rgba, 4, 3, 0), (Pixel{85, 0, 170, 255}));

    // c0 < c1: the middle colour rounds halves up, index 3 is transparent black.
    const auto three = decode_dds_to_rgba(dds_file(dxt_header("DXT1", 4, 1), dxt1_block(BLUE, RED, row_indexes)));
    ASSERT_TRUE(three);
    // Half of 255 is 127.5, which must round up to 128; truncation would give 127.
    EXPECT_EQ(pixel_at(three->rgba, 4, 2, 0), (Pixel{128, 0, 128, 255}));
    EXPECT_EQ(pixel_at(three->rgba, 4, 3, 0), (Pixel{0, 0, 0, 0}));

    // c0 == c1 is three-colour mode too.
    const std::uint16_t grey = rgb565(10, 20, 10);
    const auto equal = decode_dds_to_rgba(dds_file(dxt_header("DXT1", 4, 1), dxt1_block(grey, grey, row_indexes)));
    ASSERT_TRUE(equal);
    // Red 10 expands to 80 + 2 = 82 and green 20 to 80 + 1 = 81. Mixing a colour with itself must
    // not shift it.
    EXPECT_EQ(pixel_at(equal->rgba, 4, 2, 0), (Pixel{82, 81, 82, 255}));
    EXPECT_EQ(pixel_at(equal->rgba, 4, 3, 0), (Pixel{0, 0, 0, 0}));
}

TEST(Dds, PartialBlocksDropOutsidePixels) {
    // 5 × 3 uses 2 × 1 blocks; 1 × 1 uses one block and yields 4 bytes.
    const auto blocks = concat({dxt1_block(RED, BLUE, all_indexes(0)), dxt1_block(RED, BLUE, all_indexes(1))});
    const auto image = decode_dds_to_rgba(dds_file(dxt_header("DXT1", 5, 3), blocks));
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->rgba.size(), 5u * 3u * 4u);
    // The last column and last row taken from the first block; column 4 below belongs to the
    // second.
    EXPECT_EQ(pixel_at(image->rgba, 5, 3, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(image->rgba, 5, 4, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel_at(image->rgba, 5, 4, 2), (Pixel{0, 0, 255, 255}));

    const auto tiny = decode_dds_to_rgba(dds_file(dxt_header("DXT1", 1, 1), dxt1_block(RED, BLUE, all_indexes(1))));
    ASSERT_TRUE(tiny);
    // Fifteen of the block's sixteen pixels are discarded, and comparing the whole vector also
    // proves nothing was appended.
    EXPECT_EQ(tiny->rgba, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(Dds, Dxt3AndDxt5Alpha) {
    // DXT3: nibble k is pixel k's alpha × 17; colour is always four-colour mode.
    std::uint64_t nibbles = 0;
    // Pixel k gets nibble k, so all sixteen alpha values appear once: pixel 5 holds 5 and must
    // decode to 85.
    for (std::uint64_t k = 0; k < 16; ++k) nibbles |= k << (4 * k);
    // BLUE before RED would mean three colours in DXT1, where index 3 is transparent black. Here
    // it has to give one part blue to two parts red.
    const auto dxt3 = decode_dds_to_rgba(dds_file(dxt_header("DXT3", 4, 4), dxt3_block(nibbles, BLUE, RED, all_indexes(3))));
    ASSERT_TRUE(dxt3) << dxt3.error();
    EXPECT_EQ(dxt3->format, DdsSourceFormat::Dxt3);
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(pixel_at(dxt3->rgba, 4, k % 4, k / 4)[3], k * 17) << k;
    EXPECT_EQ(pixel_at(dxt3->rgba, 4, 0, 0), (Pixel{170, 0, 85, 0}));  // c0 < c1 still interpolates

    std::array<std::uint8_t, 16> idx{};
    // Every palette slot is used twice, so indexes from both halves of the 48 index bits are
    // checked.
    for (std::size_t k = 0; k < 16; ++k) idx[k] = static_cast<std::uint8_t>(k % 8);
    struct Case {
        std::uint8_t a0, a1;
        std::array<std::uint8_t, 8> palette;
    };
    // The first pair falls in steps of 20, so each interpolated value is a whole number and
    // rounding plays no part; rounding has its own check below.
    const std::array<Case, 2> cases = {{
        {200, 60, {200, 60, 180, 160, 140, 120, 100, 80}},
        {50, 50, {50, 50, 50, 50, 50, 50, 0, 255}},  // a0 == a1: six-value mode
    }};
    for (const auto& c : cases) {
        const auto dxt5 = decode_dds_to_rgba(
            dds_file(dxt_header("DXT5", 4, 4), dxt5_block(c.a0, c.a1, idx, RED, BLUE, all_indexes(0))));
        ASSERT_TRUE(dxt5) << dxt5.error();
        EXPECT_EQ(dxt5->format, DdsSourceFormat::Dxt5);
        for (std::uint32_t k = 0; k < 16; ++k) {
            EXPECT_EQ(pixel_at(dxt5->rgba, 4, k % 4, k / 4)[3], c.palette[k % 8]) << int{c.a0} << " pixel " << k;
        }
    }
    // Rounding of sevenths: (6 × 255 + 0) / 7 = 218.57 → 219.
    const auto sevenths =
        decode_dds_to_rgba(dds_file(dxt_header("DXT5", 4, 4), dxt5_block(255, 0, idx, RED, BLUE, 0)));
    // Pixel 2 has index 2, the first interpolated slot, weighted six to one.
    EXPECT_EQ(pixel_at(sevenths->rgba, 4, 2, 0)[3], 219);
}

// One-pixel images, with the bytes listed in file order, so the last byte listed is the highest
// part of the pixel value.
TEST(Dds, UncompressedMasks) {
    struct Case {
        const char* what;
        DdsHeader header;
        std::vector<std::uint8_t> pixel;
        Pixel expected;
    };
    // For the 4444 case the bytes form 0xF35A: red 3, green 5, blue 10 and alpha 15, each times
    // 17. For the green one, 0x0400 holds 32 in six bits, and 32 × 255 / 63 truncates to 129. The
    // zero-mask case shows a missing colour reading as 0 and a missing alpha as 255, even with the
    // alpha flag set.
    const std::vector<Case> cases = {
        {"565 red", rgb_header(1, 1, 16, 0xF800, 0x07E0, 0x001F), {0x00, 0xF8}, {255, 0, 0, 255}},
        {"565 green 32", rgb_header(1, 1, 16, 0xF800, 0x07E0, 0x001F), {0x00, 0x04}, {0, 129, 0, 255}},
        {"24-bit bgr", rgb_header(1, 1, 24, 0xFF0000, 0x00FF00, 0x0000FF), {0x11, 0x22, 0x33}, {0x33, 0x22, 0x11, 255}},
        {"32-bit no alpha flag", rgb_header(1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false),
         {1, 2, 3, 4}, {3, 2, 1, 255}},
        {"32-bit alpha", rgb_header(1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, true), {1, 2, 3, 4}, {3, 2, 1, 4}},
        {"zero mask", rgb_header(1, 1, 16, 0, 0x00FF, 0, 0, true), {0x80, 0xFF}, {0, 0x80, 0, 255}},
        // A mask of all 32 bits scales by 2^32 − 1 with wrapping arithmetic, never by an undefined shift.
        {"full mask", rgb_header(1, 1, 32, 0xFFFFFFFFu, 0, 0), {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 255}},
        {"4444 alpha", rgb_header(1, 1, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, true), {0x5A, 0xF3}, {51, 85, 170, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = decode_dds_to_rgba(dds_file(c.header, c.pixel));
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->format, DdsSourceFormat::Uncompressed);
        EXPECT_EQ(pixel_at(image->rgba, 1, 0, 0), c.expected);
    }
}

// The file is long enough to pass the 128-byte minimum yet has nothing after byte 128, which
// forces the fallback start.
TEST(Dds, DataStartAndShortHeader) {
    const auto block = dxt1_block(RED, BLUE, all_indexes(0));
    // Exactly 128 + level 0 decodes (checked above); a 24-byte header file
    // too short to hold level 0 after byte 128 starts at byte 28.
    DdsHeader short_header = dxt_header("DXT5", 4, 4);  // the code is not read for a short header
    short_header.header_size = 24;
    std::vector<std::uint8_t> data = block;
    // 28 + 100 = 128 bytes, while a start at 128 would need 136.
    data.resize(100);  // pads the file to 128 bytes in total
    const auto image = decode_dds_to_rgba(dds_file(short_header, data, true));
    ASSERT_TRUE(image) << image.error();
    // The header names DXT5, but a 24-byte header must still yield DXT1.
    EXPECT_EQ(image->format, DdsSourceFormat::Dxt1);
    EXPECT_EQ(pixel_at(image->rgba, 4, 3, 3), (Pixel{255, 0, 0, 255}));
}

// Each level is a single 8-byte block with its own look: red, blue, then transparent black. A
// wrong offset in the input or the output shows up as the wrong colour.
TEST(Dds, MipChain) {
    const auto level0 = dxt1_block(RED, BLUE, all_indexes(0));
    const auto level1 = dxt1_block(RED, BLUE, all_indexes(1));
    const auto level2 = dxt1_block(BLUE, RED, all_indexes(3));
    const auto data = concat({level0, level1, level2});
    const auto chain = decode_dds_mipmap_chain_to_rgba(dds_file(dxt_header("DXT1", 4, 4, 3), data));
    ASSERT_TRUE(chain) << chain.error();
    EXPECT_EQ(chain->mip_count, 3u);
    // Levels of 4 × 4, 2 × 2 and 1 × 1 pixels, so they start at output bytes 0, 64 and 80.
    ASSERT_EQ(chain->rgba.size(), (16u + 4u + 1u) * 4u);
    EXPECT_EQ(pixel_at(chain->rgba, 4, 3, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ((Pixel{chain->rgba[64], chain->rgba[65], chain->rgba[66], chain->rgba[67]}), (Pixel{0, 0, 255, 255}));
    // BLUE before RED with index 3 is the transparent entry of three-colour mode.
    EXPECT_EQ((Pixel{chain->rgba[80], chain->rgba[81], chain->rgba[82], chain->rgba[83]}), (Pixel{0, 0, 0, 0}));

    // Level 2 needs 8 bytes and finds 7. Levels 0 and 1 are intact, yet the whole decode fails
    // instead of returning a shorter chain.
    const std::vector<std::uint8_t> short_data(data.begin(), data.end() - 1);
    EXPECT_EQ(decode_dds_mipmap_chain_to_rgba(dds_file(dxt_header("DXT1", 4, 4, 3), short_data)).error(),
              "DDS mip level 2 truncated.");
    // A huge level count fails once the data runs out instead of looping on.
    EXPECT_EQ(decode_dds_mipmap_chain_to_rgba(dds_file(dxt_header("DXT1", 4, 4, 0xFFFFFFFFu), data)).error(),
              "DDS mip level 3 truncated.");

    // Mip count 0 counts as one level, for both decoders.
    const auto zero = dds_file(dxt_header("DXT1", 4, 4, 0), level0);
    // Both results are dereferenced without a check, so a failed decode here is not reported as an
    // ordinary mismatch.
    EXPECT_EQ(decode_dds_to_rgba(zero)->mip_count, 1u);
    EXPECT_EQ(decode_dds_mipmap_chain_to_rgba(zero)->rgba.size(), 64u);
}

TEST(Dds, FlipAndSanitize) {
    std::vector<std::uint8_t> rgba(2 * 3 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i);
    const auto original = rgba;
    yeln_dds::flip_rgba_level_y(rgba, 2, 3);
    // Rows are 8 bytes, so the first must now hold what began at byte 16, while the middle row
    // stays.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 8),
              std::vector<std::uint8_t>(original.begin() + 16, original.end()));
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin() + 8, rgba.begin() + 16),
              std::vector<std::uint8_t>(original.begin() + 8, original.begin() + 16));
    // Flipping twice must restore the start.
    yeln_dds::flip_rgba_level_y(rgba, 2, 3);
    EXPECT_EQ(rgba, original);
    // A height of 4 needs 32 bytes and the buffer has 24, so not even the rows that do fit may
    // move.
    for (auto [w, h] : {std::pair{2u, 1u}, std::pair{0u, 3u}, std::pair{2u, 4u}, std::pair{0x40000000u, 0x40000000u}}) {
        yeln_dds::flip_rgba_level_y(rgba, w, h);  // height 1, width 0, too few bytes, overflow: unchanged
        EXPECT_EQ(rgba, original);
    }

    yeln_dds::DecodedDdsMipChain chain;
    chain.width = 2;
    chain.height = 2;
    chain.mip_count = 5;  // more levels than the bytes hold: stops early
    // 16 bytes for 2 × 2 and 4 for 1 × 1. The third level finds nothing left, which ends the loop
    // after level 0 was flipped.
    chain.rgba = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 9, 9, 9, 9};
    yeln_dds::flip_dds_mip_chain_y(chain);
    EXPECT_EQ(chain.rgba, (std::vector<std::uint8_t>{3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2, 9, 9, 9, 9}));

    // Alpha 1 is enough to keep a colour. The last three bytes form no full pixel and must
    // survive, though the final one is 0.
    std::vector<std::uint8_t> atlas = {9, 9, 9, 0, 8, 8, 8, 1, 7, 7, 0};
    yeln_dds::sanitize_terrain_atlas_pixels(atlas);
    EXPECT_EQ(atlas, (std::vector<std::uint8_t>{0, 0, 0, 0, 8, 8, 8, 1, 7, 7, 0}));
}
