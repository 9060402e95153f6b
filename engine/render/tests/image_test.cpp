// PNG decoding: the layouts a PNG can hold come out as RGBA8; bytes that are
// not a readable PNG give an error, never a crash or a huge allocation.

#include "engine/render/image.hpp"

#include "png_writer.hpp"

#include <gtest/gtest.h>

namespace image_test {

using engine::Image;
using png_fixture::Chunk;

struct Layout {
    const char* name;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> rgba;  // two pixels
};

TEST(ImageFromPng, EveryPixelLayoutDecodesToRgba8) {
    const Layout cases[] = {
        {"rgba8", png_fixture::rgba8(2, 1, {10, 20, 30, 40, 250, 251, 252, 253}), {10, 20, 30, 40, 250, 251, 252, 253}},
        {"grey8", png_fixture::encode(2, 1, 8, 0, {0, 7, 200}), {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey+alpha8", png_fixture::encode(2, 1, 8, 4, {0, 9, 128, 90, 0}), {9, 9, 9, 128, 90, 90, 90, 0}},
        {"rgb16", png_fixture::encode(2, 1, 16, 2, {0, 0xff, 0xff, 0x80, 0x00, 0x00, 0x00, 0, 0, 0xff, 0xff, 0, 0}),
         {255, 128, 0, 255, 0, 255, 0, 255}},
        // Palette of two with a transparent second entry, two 1-bit indices.
        {"palette1",
         png_fixture::encode(2, 1, 1, 3, {0, 0b01000000},
                             {Chunk{"PLTE", {1, 2, 3, 4, 5, 6}}, Chunk{"tRNS", {255, 0}}}),
         {1, 2, 3, 255, 4, 5, 6, 0}},
        // An IDAT that holds nothing, before the one with the rows: allowed, and dropped.
        {"empty IDAT first", png_fixture::encode(2, 1, 8, 0, {0, 7, 200}, {Chunk{"IDAT", {}}}),
         {7, 7, 7, 255, 200, 200, 200, 255}},
    };
    for (const auto& c : cases) {
        auto img = Image::from_png(c.png);
        ASSERT_TRUE(img) << c.name << ": " << img.error();
        EXPECT_EQ(img->width, 2u) << c.name;
        EXPECT_EQ(img->height, 1u) << c.name;
        EXPECT_EQ(img->format, engine::gpu::TextureFormat::Rgba8UnormSrgb) << c.name;
        EXPECT_EQ(img->data, c.rgba) << c.name;
        EXPECT_EQ(img->expected_size(), img->data.size()) << c.name;
    }
    auto linear = Image::from_png(cases[0].png, false);
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->format, engine::gpu::TextureFormat::Rgba8Unorm);
}

TEST(ImageFromPng, BadBytesAreErrors) {
    auto good = png_fixture::rgba8(2, 2, std::vector<std::uint8_t>(16, 77));
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // A forged header: 16385 pixels wide, above what any texture takes.
    auto wide = png_fixture::encode(16385, 1, 8, 0, std::vector<std::uint8_t>(16386, 0));
    // 10000 x 10000 claimed with a few bytes of rows: the decoder must fail on
    // the missing data within its budget, not allocate for the claim and crash.
    auto forged = png_fixture::encode(10000, 10000, 8, 6, std::vector<std::uint8_t>(64, 0));
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated", truncated},
        {"too wide", wide},
        {"claims more than it holds", forged},
        {"zero height", png_fixture::encode(1, 0, 8, 0, {0, 0})},
        // An empty IDAT cut short in its checksum, with no image data before it.
        {"empty IDAT cut short",
         {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
          0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x67,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x44, 0x41, 0x54, 0x78, 0x89}},
        {"no IEND", std::vector<std::uint8_t>(good.begin(), good.end() - 12)},
    };
    for (const auto& [name, bytes] : cases) {
        auto img = Image::from_png(bytes);
        EXPECT_FALSE(img) << name;
        if (!img) {
            EXPECT_FALSE(img.error().empty()) << name;
        }
    }
    // A file cut short says so, before the decoder is handed what is not there.
    const auto cut = Image::from_png(cases[6].second);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "PNG cut short: the chunk at byte 33 runs past the end");
}

}  // namespace image_test
