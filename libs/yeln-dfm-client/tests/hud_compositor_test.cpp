/*
 * Checks the images built for the HUD's HP/MP bars and experience bar pixel by pixel, along with
 * the helpers for colours, fill rows, the fury sweep and portrait paths. The image tests put tiny
 * solid or numbered textures into a catalogue under the paths the builder looks up, then build
 * through a DecodedTextureCache and compare the bytes. Fully transparent covers or masks switch
 * off layers that a test does not study. A layer drawn over the empty canvas comes out scaled by
 * its alpha and rounded down, which explains many of the expected colours.
 */
#include "yeln_dfm_client/controller/hud_compositor.hpp"

#include "pixel_fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using namespace yeln_dfm_client::controller::hud_compositor;
using namespace yeln_dfm_client::test;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

std::vector<std::uint8_t> dds_solid(std::uint32_t w, std::uint32_t h, Pixel p) { return rgba_dds(w, h, solid(w, h, p)); }

// Cover and bar mask that leave the bars as they are.
Files plain_bars(std::uint8_t mask_alpha = 255) {
    // A 1 × 1 texture stretches over the whole image, so a single pixel sets the layer everywhere.
    // The mask's alpha scales the bars: 255 keeps them, 0 hides them so that other layers can be
    // tested alone.
    return {{"INTERFACE\\GCGENERAL\\GCHPCOVER.DDS", dds_solid(1, 1, {0, 0, 0, 0})},
            {"INTERFACE\\GCGENERAL\\GCHPMASK.DDS", dds_solid(1, 1, {0, 0, 0, mask_alpha})}};
}

Pixel rgb(std::array<std::uint8_t, 3> c, std::uint8_t a = 255) { return {c[0], c[1], c[2], a}; }

TEST(HudBars, GradientStopsAndFillRows) {
    // The position in the gradient is row / (height - 1), so three rows land exactly on the three
    // stops. A bar of one row takes the first stop.
    EXPECT_EQ(bar_row_colour(true, 0, 3), (std::array<std::uint8_t, 3>{255, 89, 66}));
    EXPECT_EQ(bar_row_colour(true, 1, 3), (std::array<std::uint8_t, 3>{220, 13, 8}));
    EXPECT_EQ(bar_row_colour(true, 2, 3), (std::array<std::uint8_t, 3>{120, 0, 0}));
    EXPECT_EQ(bar_row_colour(false, 0, 3), (std::array<std::uint8_t, 3>{84, 194, 255}));
    EXPECT_EQ(bar_row_colour(false, 1, 3), (std::array<std::uint8_t, 3>{11, 104, 240}));
    EXPECT_EQ(bar_row_colour(false, 2, 3), (std::array<std::uint8_t, 3>{3, 31, 130}));
    EXPECT_EQ(bar_row_colour(true, 0, 1), (std::array<std::uint8_t, 3>{255, 89, 66}));
    // A quarter of the way down: halfway between the first two stops, rounded.
    EXPECT_EQ(bar_row_colour(true, 1, 5), (std::array<std::uint8_t, 3>{238, 51, 37}));

    struct Case {
        float value;
        std::uint32_t height, first;
    };
    // Rows fill from the bottom, so the result is the first coloured row and a result equal to the
    // height means an empty bar. Shares are held to 0..1, and NaN counts as empty. A quarter of 10
    // rows is 2.5, of which two are filled, giving row 8.
    for (const Case c : {Case{0.5f, 64, 32}, Case{1.2f, 64, 0}, Case{1.0f, 64, 0}, Case{-0.3f, 64, 64},
                         Case{0.0f, 10, 10}, Case{0.25f, 10, 8}, Case{std::nanf(""), 8, 8}})
        EXPECT_EQ(first_filled_row(c.value, c.height), c.first) << c.value;
}

TEST(HudBars, HpAndMpRowsFillFromTheBottomOnTheirSides) {
    auto data = game_data(plain_bars());
    DecodedTextureCache cache;
    // An odd width gives HP the extra column: of 63, HP takes 0 to 31 and MP the other 31. The MP
    // share of 1.2 acts as a full bar.
    const auto image = build_hp_mp_image(data.catalog, cache, 63, 64, 0.5f, 1.2f, std::nullopt, std::nullopt, nullptr);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 63u);
    ASSERT_EQ(image->height, 64u);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 63; ++x) {
            // The gradient runs over the full bar height, not over the filled part, so a half-full
            // HP bar starts at row 32 with the colour that row has in a full bar.
            const Pixel want = x < 32 ? (y < 32 ? Pixel{0, 0, 0, 0} : rgb(bar_row_colour(true, y, 64)))
                                      : rgb(bar_row_colour(false, y, 64));
            ASSERT_EQ(pixel_at(image->data, 63, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(pixel_at(image->data, 63, 0, 63), (Pixel{120, 0, 0, 255}));
    EXPECT_EQ(pixel_at(image->data, 63, 62, 0), (Pixel{84, 194, 255, 255}));

    // One column wide: all HP; a share below zero fills nothing.
    const auto narrow = build_hp_mp_image(data.catalog, cache, 1, 4, 1.0f, 0.0f, std::nullopt, std::nullopt, nullptr);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(pixel_at(narrow->data, 1, 0, 0), (Pixel{255, 89, 66, 255}));
    const auto empty = build_hp_mp_image(data.catalog, cache, 4, 4, -0.3f, -0.3f, std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(empty->data, std::vector<std::uint8_t>(4 * 4 * 4, 0));
    // The layers decode once.
    EXPECT_EQ(cache.size(), 2u);
}

TEST(HudBars, MaskCoverAndMissingLayers) {
    Files files = plain_bars(128);
    // Left half clear, right half an opaque frame.
    files["INTERFACE\\GCGENERAL\\GCHPCOVER.DDS"] = rgba_dds(2, 1, {0, 0, 0, 0, 9, 9, 9, 255});
    auto data = game_data(files);
    DecodedTextureCache cache;
    const auto image = build_hp_mp_image(data.catalog, cache, 4, 1, 1.0f, 1.0f, std::nullopt, std::nullopt, nullptr);
    ASSERT_TRUE(image);
    // The only row has the first HP stop, {255, 89, 66}. At mask alpha 128 that gives 255 × 128 /
    // 255 = 128, 89 × 128 / 255 = 44 and 66 × 128 / 255 = 33, rounded down.
    EXPECT_EQ(pixel_at(image->data, 4, 0, 0), (Pixel{128, 44, 33, 128}));
    // The two cover texels stretch over four columns, so column 2 shows the opaque frame, which
    // hides the bar beneath it.
    EXPECT_EQ(pixel_at(image->data, 4, 2, 0), (Pixel{9, 9, 9, 255}));

    auto no_mask = game_data({{"INTERFACE\\GCHPCOVER.DDS", dds_solid(1, 1, {0, 0, 0, 0})}});
    DecodedTextureCache fresh;
    // Finding the cover is not enough: with neither a bar mask nor a fury texture in the catalogue
    // there is no image at all.
    EXPECT_FALSE(build_hp_mp_image(no_mask.catalog, fresh, 4, 4, 1, 1, 0.5f, std::nullopt, nullptr));
    EXPECT_EQ(fresh.size(), 1u);  // found under "INTERFACE\" + name; the misses are not remembered
}

TEST(HudBars, FurySweepRevealsFromStraightDownCounterClockwise) {
    // With mask alpha 0 the full bars leave no trace, so any visible pixel comes from the fury
    // layer.
    Files files = plain_bars(0);
    files["GCFURY.DDS"] = dds_solid(1, 1, {1, 2, 3, 255});
    auto data = game_data(files);
    DecodedTextureCache cache;
    // Draws the alpha channel as text, one '|' after each row, so that a failure shows the shape
    // of the sweep.
    const auto revealed = [&](std::optional<float> fury) {
        const auto image = build_hp_mp_image(data.catalog, cache, 4, 4, 1, 1, fury, std::nullopt, nullptr);
        std::string rows;
        for (std::uint32_t y = 0; y < 4; ++y, rows += '|')
            for (std::uint32_t x = 0; x < 4; ++x) rows += pixel_at(image->data, 4, x, y)[3] ? '#' : '.';
        return rows;
    };
    // A quarter turn from straight down goes towards the right and uncovers the lower right
    // quadrant; half a turn uncovers the whole right side.
    EXPECT_EQ(revealed(0.25f), "....|....|..##|..##|");
    EXPECT_EQ(revealed(0.5f), "..##|..##|..##|..##|");
    EXPECT_EQ(revealed(1.0f), "####|####|####|####|");
    EXPECT_EQ(revealed(0.0f), "....|....|....|....|");
    EXPECT_EQ(revealed(std::nullopt), "....|....|....|....|");
    // The angle is taken at the pixel's centre: (2.5, 3.5) less the image centre (2, 2) is (0.5,
    // 1.5), about 0.051 of a turn.
    EXPECT_NEAR(sweep_fraction(2, 3, 4, 4), std::atan2(0.5f, 1.5f) / 6.2831855f, 1e-6);
}

TEST(HudBars, PortraitCandidatesAndTheMaskedPortraitLayer) {
    // Blanks around the path are trimmed and slashes become backslashes. The path as given comes
    // first, then the bare file name in the two folders and on its own, each also with a capital
    // extension.
    EXPECT_EQ(portrait_candidates("  mesh/being/tex/face01.dds \t"),
              (std::vector<std::string>{"mesh\\being\\tex\\face01.dds", "INTERFACE\\GCGENERAL\\face01.dds",
                                        "INTERFACE\\GCGENERAL\\face01.DDS", "MESH\\BEING\\TEX\\face01.dds",
                                        "MESH\\BEING\\TEX\\face01.DDS", "face01.dds", "face01.DDS"}));
    // When the extension is already in capitals the second spelling is dropped, but the bare name
    // still appears both first and last.
    EXPECT_EQ(portrait_candidates("FACE.DDS"), (std::vector<std::string>{"FACE.DDS", "INTERFACE\\GCGENERAL\\FACE.DDS",
                                                                         "MESH\\BEING\\TEX\\FACE.DDS", "FACE.DDS"}));
    EXPECT_TRUE(portrait_candidates("   ").empty());

    Files files = plain_bars(0);
    files["INTERFACE\\GCGENERAL\\GCPORTRAITMASK.DDS"] = dds_solid(1, 1, {0, 0, 0, 128});
    // No candidate spells this name in capitals, so finding the texture depends on a lookup that
    // ignores letter case.
    files["INTERFACE\\GCGENERAL\\FACE01.DDS"] = dds_solid(2, 2, {200, 100, 50, 255});
    auto data = game_data(files);
    DecodedTextureCache cache;
    const auto image = build_hp_mp_image(data.catalog, cache, 2, 2, 0, 0, std::nullopt,
                                         std::string_view(" mesh/being/tex/face01.dds "), nullptr);
    ASSERT_TRUE(image);
    // Both bars are empty, so only the portrait shows, scaled by its own mask: 200 × 128 / 255 =
    // 100.
    EXPECT_EQ(image->data, solid(2, 2, {100, 50, 25, 128}));

    // Used when none of the portrait's candidates is found; it passes through the same mask, so 10
    // becomes 5.
    yeln_dds::DecodedDdsImage fallback{{10, 20, 30, 255}, 1, 1};
    const auto fell_back =
        build_hp_mp_image(data.catalog, cache, 2, 2, 0, 0, std::nullopt, std::string_view("nobody.dds"), &fallback);
    EXPECT_EQ(fell_back->data, solid(2, 2, {5, 10, 15, 128}));
}

// The 270-pixel bar: 27 strips of 10 columns, each the same 51 × 11 cell
// stretched; the fill covers strips up to the filled width.
TEST(ExpBar, StripsAndFillArePixelExact) {
    // Each texel carries its column in red (base) or green (fill) and its row in blue, so a result
    // pixel tells which texture and which texel it came from. The texture is 60 wide, yet only
    // columns below 51 may be sampled.
    const auto cell = [](bool fill) {
        return rgba(60, 11, [fill](std::uint32_t x, std::uint32_t y) {
            return fill ? Pixel{0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 255}
                        : Pixel{static_cast<std::uint8_t>(x), 0, static_cast<std::uint8_t>(y), 255};
        });
    };
    auto both = game_data({{"INTERFACE\\GCEXPBARA.DDS", rgba_dds(60, 11, cell(false))},
                           {"INTERFACE\\GCEXPBARB.DDS", rgba_dds(60, 11, cell(true))}});
    DecodedTextureCache cache;
    const auto bar = build_exp_bar_image(both.catalog, cache, 270, 2, 0.5f);
    ASSERT_TRUE(bar);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 270; ++x) {
            const std::uint32_t strip = x / 10, j = x % 10;
            // Half of 270 is 135, which falls in the middle of strip 13 (columns 130 to 139).
            const bool filled = x < 135;
            // Strip 13 is cut at 135: its five filled columns stretch the cell over five.
            const std::uint32_t texel = strip == 13 && filled ? j * 51 / 5 : j * 51 / 10;
            const auto v = static_cast<std::uint8_t>(texel);
            const auto row = static_cast<std::uint8_t>(y * 11 / 2);
            const Pixel want = filled ? Pixel{0, v, row, 255} : Pixel{v, 0, row, 255};
            ASSERT_EQ(pixel_at(bar->data, 270, x, y), want) << x << "," << y;
        }

    auto fill_only = game_data({{"GCEXPBARB.DDS", rgba_dds(60, 11, cell(true))}});
    DecodedTextureCache other;
    const auto partial = build_exp_bar_image(fill_only.catalog, other, 270, 2, 0.5f);
    ASSERT_TRUE(partial);
    // The fill is drawn even without the base texture, and columns past the filled width then stay
    // transparent.
    EXPECT_EQ(pixel_at(partial->data, 270, 134, 0)[3], 255);
    EXPECT_EQ(pixel_at(partial->data, 270, 135, 0), (Pixel{0, 0, 0, 0}));

    auto none = game_data({});
    DecodedTextureCache empty;
    EXPECT_FALSE(build_exp_bar_image(none.catalog, empty, 270, 2, 0.5f));
    // A size of zero is raised to one pixel, and a share above 1 is accepted.
    const auto tiny = build_exp_bar_image(both.catalog, cache, 0, 0, 2.0f);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width, 1u);
}

}  // namespace
