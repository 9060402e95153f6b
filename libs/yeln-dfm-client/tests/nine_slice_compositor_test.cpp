#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

#include "pixel_fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using namespace yeln_dfm_client::skin::nine_slice_compositor;

using yeln_dfm_client::test::Pixel;
constexpr auto texture = yeln_dfm_client::test::rgba;
constexpr auto at = yeln_dfm_client::test::pixel_at;

TEST(NineSlice, ZeroSizeGivesOnePixelImage) {
    const auto src = texture(3, 3, [](auto, auto) { return Pixel{9, 9, 9, 255}; });
    const auto image = build_nine_slice_image(src, 3, 3, NineSliceSpec{0, 0, 1, 1, 1, 1, 1, 1, 0, 0});
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.data.size(), 4u);
    EXPECT_EQ(image.format, engine::gpu::TextureFormat::Rgba8UnormSrgb);
    ASSERT_TRUE(image.sampler);
    EXPECT_EQ(image.sampler->mag_filter, engine::gpu::FilterMode::Nearest);
    EXPECT_EQ(image.sampler->address_mode_u, engine::gpu::AddressMode::ClampToEdge);
}

// One source row whose red channel is the column number: the result's red
// values show which source column every result column sampled.
TEST(NineSlice, BordersShrinkInProportionAndStretchNearest) {
    struct Case {
        const char* name;
        std::uint32_t left, centre, right, result_width;
        std::vector<std::uint8_t> columns;
    };
    const std::vector<Case> cases = {
        // 26 + 26 on 40: both borders become 20 and the middle column vanishes.
        {"dialog borders on 40", 26, 2, 26, 40,
         {0,  1,  2,  3,  5,  6,  7,  9,  10, 11, 13, 14, 15, 16, 18, 19, 20, 22, 23, 24,
          28, 29, 30, 31, 33, 34, 35, 37, 38, 39, 41, 42, 43, 44, 46, 47, 48, 50, 51, 52}},
        // 10 + 7 on 15: floor(10 × 15/17) = 8 and floor(7 × 15/17) = 6, one middle column.
        {"10 + 7 on 15", 10, 3, 7, 15, {0, 1, 2, 3, 5, 6, 7, 8, 10, 13, 14, 15, 16, 17, 18}},
        // Room to spare: corners keep their size, the middle stretches.
        {"stretched middle", 2, 2, 2, 8, {0, 1, 2, 2, 3, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        const std::uint32_t sw = c.left + c.centre + c.right;
        const auto src = texture(sw, 1, [](std::uint32_t x, std::uint32_t) {
            return Pixel{static_cast<std::uint8_t>(x), 0, 0, 255};
        });
        const NineSliceSpec slices{0, 0, float(c.left), float(c.right), 0, 0, float(c.centre), 1, c.result_width, 1};
        const auto out = compose_nine_slice(src, sw, 1, slices);
        ASSERT_EQ(out.size(), std::size_t{c.result_width} * 4) << c.name;
        std::vector<std::uint8_t> reds;
        for (std::uint32_t x = 0; x < c.result_width; ++x) reds.push_back(out[x * 4]);
        EXPECT_EQ(reds, c.columns) << c.name;
    }
}

TEST(NineSlice, HalfTransparentSourceBlendsOverTransparentCanvas) {
    const auto src = texture(1, 1, [](auto, auto) { return Pixel{200, 100, 50, 128}; });
    const auto opaque = texture(1, 1, [](auto, auto) { return Pixel{7, 8, 9, 255}; });
    const auto clear = texture(1, 1, [](auto, auto) { return Pixel{7, 8, 9, 0}; });
    const NineSliceSpec slices{0, 0, 0, 0, 0, 0, 1, 1, 2, 2};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(at(compose_nine_slice(src, 1, 1, slices), 2, i % 2, i / 2), (Pixel{100, 50, 25, 128}));
        EXPECT_EQ(at(compose_nine_slice(opaque, 1, 1, slices), 2, i % 2, i / 2), (Pixel{7, 8, 9, 255}));
        EXPECT_EQ(at(compose_nine_slice(clear, 1, 1, slices), 2, i % 2, i / 2), (Pixel{0, 0, 0, 0}));
    }
    // Over a canvas pixel that is already there: (r·a + R·(255 − a)) / 255, alpha a + A·(255 − a) / 255.
    std::array<std::uint8_t, 4> dst{10, 20, 30, 200};
    put_over(dst.data(), 200, 100, 50, 128);
    EXPECT_EQ(dst, (std::array<std::uint8_t, 4>{105, 60, 40, 227}));
}

TEST(NineSlice, CentreAsLargeAsTheTextureIsDerivedFromTheCorners) {
    // 22 × 22: 10-pixel borders in grey, a 2 × 2 centre in green.
    const auto src = texture(22, 22, [](std::uint32_t x, std::uint32_t y) {
        const bool centre = x >= 10 && x < 12 && y >= 10 && y < 12;
        return centre ? Pixel{0, 255, 0, 255} : Pixel{90, 90, 90, 255};
    });
    const auto rects = [](SourceRect centre) {
        return NineSourceRects{{{0, 0, 10, 10}, {10, 0, 2, 10}, {12, 0, 10, 10},
                                {0, 10, 10, 2}, centre, {12, 10, 10, 2},
                                {0, 12, 10, 10}, {10, 12, 2, 10}, {12, 12, 10, 10}}};
    };
    const NineSliceSpec slices{0, 0, 0, 0, 0, 0, 0, 0, 40, 30};
    const auto exact = compose_nine_slice(src, 22, 22, slices, rects({10, 10, 2, 2}));
    const auto whole = compose_nine_slice(src, 22, 22, slices, rects({0, 0, 22, 22}));
    const auto wide = compose_nine_slice(src, 22, 22, slices, rects({0, 10, 22, 2}));
    EXPECT_EQ(exact, whole);
    EXPECT_EQ(exact, wide);
    EXPECT_EQ(at(exact, 40, 20, 15), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(exact, 40, 5, 5), (Pixel{90, 90, 90, 255}));
    // Borders come from the corner rectangles, not the slice measures.
    EXPECT_EQ(at(exact, 40, 10, 15), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(exact, 40, 9, 15), (Pixel{90, 90, 90, 255}));
}

TEST(NineSlice, RegionPastTheTextureStaysTransparent) {
    const auto src = texture(4, 4, [](auto, auto) { return Pixel{1, 2, 3, 255}; });
    // Columns start at 2, 4 and 6: only the left column lies in the texture.
    const NineSliceSpec slices{2, 0, 2, 2, 0, 0, 2, 4, 6, 4};
    const auto out = compose_nine_slice(src, 4, 4, slices);
    EXPECT_EQ(at(out, 6, 0, 0), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(at(out, 6, 1, 3), (Pixel{1, 2, 3, 255}));
    for (std::uint32_t x = 2; x < 6; ++x) EXPECT_EQ(at(out, 6, x, 1), (Pixel{0, 0, 0, 0})) << x;
    // A pixel buffer shorter than the size it claims is read only where it exists.
    const std::vector<std::uint8_t> short_src(8, 255);
    EXPECT_EQ(compose_nine_slice(short_src, 4, 4, NineSliceSpec{0, 0, 1, 1, 1, 1, 2, 2, 8, 8}).size(), 8u * 8 * 4);
}

}  // namespace
