/*
 * Tests the cache that decodes textures from the game catalog, cuts and recolours pictures from
 * them, and hands out image handles. Each test builds a small catalog in memory, asks the cache
 * for pictures and compares the exact bytes in the image store. The sheets carry coordinates or
 * marker values in their colours, so a wrong cell, row or rounding shows up in the pixels. Other
 * checks cover the cache keys: equal requests share a handle, different ones do not, and failures
 * leave no entry.
 */
#include "yeln_dfm_client/skin/atlas_cache.hpp"

#include "pixel_fixtures.hpp"

#include <gtest/gtest.h>

#include "engine/log/log.hpp"

namespace {

using namespace yeln_dfm_client::skin::atlas_cache;
using namespace yeln_dfm_client::test;
using yeln_dfm_client::skin::nine_slice_compositor::NineSliceSpec;

// Red is the column, green the row: every cut shows where it came from.
std::vector<std::uint8_t> coordinates(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255) {
    // Coordinates are cut to eight bits, so they are unique only on sheets up to 256 pixels on a
    // side.
    return rgba(w, h, [alpha](std::uint32_t x, std::uint32_t y) {
        return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, alpha};
    });
}

// A missing handle or image gives an empty vector, so a failed load appears as a pixel mismatch
// instead of a null access. The empty vector is static because the function returns a reference.
const std::vector<std::uint8_t>& pixels_of(const ImageStore& images, const std::optional<ImageHandle>& h) {
    static const std::vector<std::uint8_t> none;
    if (!h) return none;
    const engine::Image* image = images.get(*h);
    return image ? image->data : none;
}

// GoogleTest builds a new fixture for each test, so every entry count below starts from an empty
// cache and store.
struct AtlasCacheTest : ::testing::Test {
    ImageStore images;
    DfmAtlasCache cache;
};

TEST_F(AtlasCacheTest, TexturesAreKeyedByUpperCasedPath) {
    auto data = game_data({{"INTERFACE\\SKIN.DDS", rgba_dds(4, 2, coordinates(4, 2))}});
    // Before loading, the size is reported as 1 × 1 and there are no pixels.
    EXPECT_EQ(cache.dimensions("interface\\skin.dds"), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    EXPECT_FALSE(cache.rgba_pixels("interface\\skin.dds"));

    // Two spellings of one path must share a single entry and handle.
    const auto a = cache.load("interface\\skin.dds", data.catalog, images);
    const auto b = cache.load("INTERFACE\\Skin.DDS", data.catalog, images);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id(), b->id());
    EXPECT_EQ(cache.entry_count(), 1u);
    EXPECT_TRUE(cache.is_loaded("Interface\\Skin.dds"));
    EXPECT_EQ(cache.dimensions("INTERFACE\\SKIN.DDS"), (std::pair<std::uint32_t, std::uint32_t>{4, 2}));
    ASSERT_TRUE(cache.rgba_pixels("interface\\skin.dds"));
    EXPECT_EQ(pixels_of(images, a), coordinates(4, 2));
    const engine::Image* image = images.get(*a);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->render_world_only);
    EXPECT_EQ(image->sampler->min_filter, engine::gpu::FilterMode::Nearest);

    // The catalog finds the file through forward slashes too, but it is another key.
    const auto slashed = cache.load("interface/skin.dds", data.catalog, images);
    ASSERT_TRUE(slashed);
    EXPECT_NE(slashed->id(), a->id());
    EXPECT_EQ(cache.entry_count(), 2u);

    // A path the catalog does not hold must not be marked as loaded either.
    EXPECT_FALSE(cache.load("INTERFACE\\MISSING.DDS", data.catalog, images));
    EXPECT_FALSE(cache.is_loaded("INTERFACE\\MISSING.DDS"));
}

TEST_F(AtlasCacheTest, BrokenTextureIsNotCachedAndDerivedPicturesFail) {
    // The file has the four magic bytes and two more, far too short for a DDS header.
    auto data = game_data({{"INTERFACE\\BAD.DDS", {'D', 'D', 'S', ' ', 1, 2}}});
    EXPECT_FALSE(cache.load("INTERFACE\\BAD.DDS", data.catalog, images));
    EXPECT_FALSE(cache.load_subimage_scaled("INTERFACE\\BAD.DDS", data.catalog, images, 0, 0, 1, 1, 1, 1));
    EXPECT_FALSE(cache.load_opaque_cropped("INTERFACE\\BAD.DDS", data.catalog, images));
    // No digit sheet is in this catalog, so the request fails for a missing file, not a broken
    // one.
    EXPECT_FALSE(cache.load_hurt_digit_glyph(0, 0, data.catalog, images, 20, 40));
    EXPECT_FALSE(cache.load_runtime_nine_slice("INTERFACE\\BAD.DDS", NineSliceSpec{}, images));
    EXPECT_EQ(cache.entry_count(), 0u);
}

TEST_F(AtlasCacheTest, ATextureThatDoesNotDecodeIsWarnedOnceNotEveryFrame) {
    // A header that claims a 0x7FFFFFFF-wide picture the file cannot hold.
    auto huge = rgba_dds(4, 2, coordinates(4, 2));
    // In a DDS file bytes 16 to 19 hold the width, lowest byte first. Only these change, so the
    // height and the pixel data still describe the small picture.
    huge[16] = 0xFF, huge[17] = 0xFF, huge[18] = 0xFF, huge[19] = 0x7F;
    auto data = game_data({{"INTERFACE\\BAD.DDS", {'D', 'D', 'S', ' ', 1, 2}}, {"INTERFACE\\HUGE.DDS", huge}});
    engine::log::Capture capture;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(cache.load("INTERFACE\\BAD.DDS", data.catalog, images));
        EXPECT_FALSE(cache.load("interface\\huge.dds", data.catalog, images));
    }
    // Three frames with two paths make six failed loads but only two records, one for each path.
    EXPECT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.count_containing("[ARCHIVE] INTERFACE\\BAD.DDS cannot be used and is skipped: "), 1u);
    // The message repeats the path as the caller spelled it, here in lower case, although the
    // cache keys are upper-cased.
    EXPECT_EQ(capture.count_containing("[ARCHIVE] interface\\huge.dds cannot be used and is skipped: "), 1u);
}

TEST_F(AtlasCacheTest, FormSheetsGetTheirAlphaRaised) {
    const std::vector<std::uint8_t> alphas = {0, 16, 17, 85, 86, 200, 255};
    // Alpha up to 16 stays as it is. The higher values fit 2.5 × alpha + 40, rounded down and
    // capped at 255: 17 gives 82.5 and so 82, 85 gives 252, and 86 already reaches 255.
    const std::vector<std::uint8_t> raised = {0, 16, 82, 252, 255, 255, 255};
    const auto sheet = rgba(static_cast<std::uint32_t>(alphas.size()), 1, [&](std::uint32_t x, std::uint32_t) {
        return Pixel{1, 2, 3, alphas[x]};
    });
    const auto w = static_cast<std::uint32_t>(alphas.size());
    auto data = game_data({{"INTERFACE\\GCFORM.DDS", rgba_dds(w, 1, sheet)},
                           {"INTERFACE\\GCFORMIMG03.DDS", rgba_dds(w, 1, sheet)},
                           {"INTERFACE\\XGCFORM.DDS", rgba_dds(w, 1, sheet)}});
    const auto alpha_row = [&](std::string_view path) {
        std::vector<std::uint8_t> out;
        const auto h = cache.load(path, data.catalog, images);
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
        for (std::size_t i = 3; i < pixels_of(images, h).size(); i += 4) out.push_back(pixels_of(images, h)[i]);
        return out;
    };
    EXPECT_EQ(alpha_row("interface\\gcform.dds"), raised);
    EXPECT_EQ(alpha_row("interface\\gcformimg03.dds"), raised);
    EXPECT_EQ(alpha_row("interface\\xgcform.dds"), alphas);
    // With a forward slash the file name does not follow a backslash, so no raise.
    EXPECT_EQ(alpha_row("interface/gcform.dds"), alphas);
    const auto stored = cache.rgba_pixels("INTERFACE\\GCFORM.DDS");
    ASSERT_TRUE(stored);
    // Bytes 7 and 11 are the alpha of the second and third pixels. The value 82 shows that the
    // stored pixels are the raised ones, not those in the file.
    EXPECT_EQ((*stored)[7], 16);
    EXPECT_EQ((*stored)[11], 82);
}

TEST_F(AtlasCacheTest, SubImagesAreCutAtTheEdgesAndScaledToTheTarget) {
    auto data = game_data({{"INTERFACE\\SHEET.DDS", rgba_dds(8, 4, coordinates(8, 4))}});
    const auto& cat = data.catalog;

    // Inside: an exact crop.
    const auto inside = cache.load_subimage_scaled("interface\\sheet.dds", cat, images, 2, 1, 2, 2, 2, 2);
    EXPECT_EQ(pixels_of(images, inside), rgba(2, 2, [](std::uint32_t x, std::uint32_t y) {
                  return Pixel{static_cast<std::uint8_t>(2 + x), static_cast<std::uint8_t>(1 + y), 7, 255};
              }));
    // Past the right edge: columns 6 and 7 stretched over four.
    const auto edge = cache.load_subimage_scaled("interface\\sheet.dds", cat, images, 6, 3, 5, 5, 4, 2);
    EXPECT_EQ(pixels_of(images, edge), rgba(4, 2, [](std::uint32_t x, std::uint32_t) {
                  return Pixel{static_cast<std::uint8_t>(6 + x / 2), 3, 7, 255};
              }));
    // The key holds the rectangle as requested, 5 × 5, not the part left after cutting, followed
    // by the target size.
    EXPECT_EQ(cache.dimensions("INTERFACE\\SHEET.DDS#SUB:6:3:5:5:4:2"), (std::pair<std::uint32_t, std::uint32_t>{4, 2}));
    // Starting past the edge: a transparent picture of the target size.
    const auto outside = cache.load_subimage_scaled("interface\\sheet.dds", cat, images, 9, 0, 2, 2, 3, 3);
    EXPECT_EQ(pixels_of(images, outside), std::vector<std::uint8_t>(3 * 3 * 4, 0));
    // A target of no pixels still gives a one-pixel picture.
    const auto empty = cache.load_subimage_scaled("interface\\sheet.dds", cat, images, 1, 1, 2, 2, 0, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(images.get(*empty)->width, 1u);
    EXPECT_EQ(pixels_of(images, empty), (std::vector<std::uint8_t>{1, 1, 7, 255}));
    // Derived pictures keep no pixels of their own.
    EXPECT_FALSE(cache.rgba_pixels("INTERFACE\\SHEET.DDS#SUB:2:1:2:2:2:2"));
    // The same request again is the same handle.
    EXPECT_EQ(cache.load_subimage_scaled("INTERFACE\\SHEET.DDS", cat, images, 2, 1, 2, 2, 2, 2)->id(), inside->id());
}

TEST_F(AtlasCacheTest, PremultipliedSubImagesAreUnpremultipliedUnderTheirOwnKey) {
    auto data = game_data({{"INTERFACE\\GLOW.DDS", rgba_dds(1, 1, {64, 0, 0, 128})}});
    // The same rectangle is asked for in both ways, so a shared key would return the first picture
    // for the second request.
    const auto straight = cache.load_subimage_scaled("INTERFACE\\GLOW.DDS", data.catalog, images, 0, 0, 1, 1, 1, 1);
    const auto premul =
        cache.load_premultiplied_subimage_scaled("INTERFACE\\GLOW.DDS", data.catalog, images, 0, 0, 1, 1, 1, 1);
    ASSERT_TRUE(straight && premul);
    EXPECT_NE(straight->id(), premul->id());
    EXPECT_EQ(pixels_of(images, straight), (std::vector<std::uint8_t>{64, 0, 0, 128}));
    // Red becomes 64 × 255 / 128 = 127.5, rounded up to 128, while alpha stays at 128.
    EXPECT_EQ(pixels_of(images, premul), (std::vector<std::uint8_t>{128, 0, 0, 128}));
    EXPECT_TRUE(cache.is_loaded("INTERFACE\\GLOW.DDS#SUB:STRAIGHT_ALPHA:0:0:1:1:1:1"));
}

TEST(PixelFunctions, UnpremultiplyRoundsAndClamps) {
    // Five cases: plain rounding, zero alpha, which clears the colour, full alpha, which changes
    // nothing, a mix at alpha 100, and the smallest alpha. At alpha 100, 200 would become 510 and
    // is capped at 255, 1 gives 2.55 and so 3, and 50 gives 127.5 and so 128.
    std::vector<std::uint8_t> px = {64, 0, 0, 128,  10, 10, 10, 0,  200, 30, 5, 255,  200, 1, 50, 100,  3, 2, 1, 1};
    unpremultiply_rgba(px);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{128, 0, 0, 128,  0, 0, 0, 0,  200, 30, 5, 255,  255, 3, 128, 100,
                                             255, 255, 255, 1}));
}

TEST(PixelFunctions, ScaleNearestFloorsAndEmptySourceIsTransparent) {
    const auto src = coordinates(3, 1);
    const auto out = scale_rgba_nearest(src, 3, 1, 5, 1);
    std::vector<std::uint8_t> reds;
    for (std::size_t i = 0; i < out.size(); i += 4) reds.push_back(out[i]);
    // Output column x reads source column x × 3 / 5 rounded down: 0, 0.6, 1.2, 1.8 and 2.4 become
    // 0, 0, 1, 1, 2.
    EXPECT_EQ(reds, (std::vector<std::uint8_t>{0, 0, 1, 1, 2}));
    EXPECT_EQ(scale_rgba_nearest({}, 0, 0, 2, 2), std::vector<std::uint8_t>(16, 0));
}

TEST_F(AtlasCacheTest, SkillIconsPickTheirCellAndPreferTheUpdateFolder) {
    // Blue tells which file an icon came from and red which column, so one pixel proves both the
    // folder and the cell.
    const auto sheet = [](std::uint8_t blue) {
        return rgba(80, 40, [blue](std::uint32_t x, std::uint32_t) { return Pixel{static_cast<std::uint8_t>(x), 0, blue, 255}; });
    };
    auto data = game_data({{"ICONSUPDATE\\SKILLS\\101.DDS", rgba_dds(80, 40, sheet(1))},
                           {"ICONS\\SKILLS\\101.DDS", rgba_dds(80, 40, sheet(2))},
                           {"ICONS\\SKILLS\\102.DDS", rgba_dds(40, 40, sheet(3))}});
    const auto first_pixel = [&](std::uint32_t id, bool primary) {
        const auto& px = pixels_of(images, cache.load_skill_icon(id, primary, data.catalog, images, 40));
        // A failed load gives an all-zero pixel, which matches none of the expected values because
        // they have alpha 255.
        return px.empty() ? Pixel{} : Pixel{px[0], px[1], px[2], px[3]};
    };
    // The primary icon starts at column 0 and the other at column 40. Blue is 1, so the update
    // folder wins when both folders have the file.
    EXPECT_EQ(first_pixel(101, false), (Pixel{40, 0, 1, 255}));
    EXPECT_EQ(first_pixel(101, true), (Pixel{0, 0, 1, 255}));
    // This sheet is only one cell wide, so the request for the second icon gets the first cell.
    // The file exists only in the plain folder, as blue 3 shows.
    EXPECT_EQ(first_pixel(102, false), (Pixel{0, 0, 3, 255}));
    EXPECT_FALSE(cache.load_skill_icon(103, true, data.catalog, images, 40));
    const auto small = cache.load_skill_icon(101, true, data.catalog, images, 20);
    ASSERT_TRUE(small);
    EXPECT_EQ(images.get(*small)->width, 20u);
    // Byte 4 is the red of the second output pixel. Halving 40 columns to 20 makes it read column
    // 2.
    EXPECT_EQ(pixels_of(images, small)[4], 2);  // every second column
}

TEST_F(AtlasCacheTest, OpaqueCropIgnoresAlphaUpToEight) {
    // The background sits exactly on the threshold of 8 and must count as empty.
    auto sheet = solid(6, 6, Pixel{0, 0, 0, 8});
    const auto put = [&](std::uint32_t x, std::uint32_t y, Pixel p) {
        std::copy(p.begin(), p.end(), sheet.begin() + static_cast<std::ptrdiff_t>((y * 6 + x) * 4));
    };
    // The faintest pixel that still counts, at alpha 9, marks one corner and the next one the
    // other. The box covers columns 1 to 3 and rows 2 to 4, hence 3 × 3.
    put(1, 2, Pixel{10, 0, 0, 9});
    put(3, 4, Pixel{20, 0, 0, 255});
    auto data = game_data({{"INTERFACE\\CLASS.DDS", rgba_dds(6, 6, sheet)},
                           {"INTERFACE\\CLEAR.DDS", rgba_dds(2, 2, solid(2, 2, Pixel{255, 255, 255, 8}))}});
    const auto crop = cache.load_opaque_cropped("INTERFACE\\CLASS.DDS", data.catalog, images);
    ASSERT_TRUE(crop);
    EXPECT_EQ(cache.dimensions("INTERFACE\\CLASS.DDS#OPAQUE"), (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
    const auto& px = pixels_of(images, crop);
    EXPECT_EQ(pixel_at(px, 3, 0, 0), (Pixel{10, 0, 0, 9}));
    EXPECT_EQ(pixel_at(px, 3, 2, 2), (Pixel{20, 0, 0, 255}));
    // White pixels at alpha 8 leave nothing to crop to, so there is no picture at all.
    EXPECT_FALSE(cache.load_opaque_cropped("INTERFACE\\CLEAR.DDS", data.catalog, images));
}

TEST_F(AtlasCacheTest, WhiteKeyingClearsNearWhitePixels) {
    // The first two pixels stand on either side of the limit: one channel at 231 keeps a pixel,
    // while 232 in all three clears it. Clearing sets alpha to 0 and leaves the colour as it was.
    const std::vector<std::uint8_t> sheet = {231, 255, 255, 255,  232, 232, 232, 255,  250, 250, 250, 0,
                                             255, 255, 255, 100,  10, 20, 30, 255,     0, 0, 0, 0};
    auto data = game_data({{"INTERFACE\\OVERLAY.DDS", rgba_dds(3, 2, sheet)}});
    const auto keyed = cache.load_white_keyed_overlay("interface\\overlay.dds", data.catalog, images);
    EXPECT_EQ(pixels_of(images, keyed), (std::vector<std::uint8_t>{231, 255, 255, 255,  232, 232, 232, 0,
                                                                    250, 250, 250, 0,  255, 255, 255, 0,
                                                                    10, 20, 30, 255,  0, 0, 0, 0}));
    // Cropped to what stays visible (columns 0 and 1 of the two rows), then scaled.
    const auto cropped = cache.load_white_keyed_overlay_cropped_scaled("interface\\overlay.dds", data.catalog, images, 4, 2);
    // The two visible pixels lie diagonally, so the cropped box also takes in two cleared ones.
    // Each of its two columns is then doubled to fill the width of 4.
    EXPECT_EQ(pixels_of(images, cropped), (std::vector<std::uint8_t>{231, 255, 255, 255,  231, 255, 255, 255,
                                                                      232, 232, 232, 0,  232, 232, 232, 0,
                                                                      255, 255, 255, 0,  255, 255, 255, 0,
                                                                      10, 20, 30, 255,  10, 20, 30, 255}));
}

TEST_F(AtlasCacheTest, HurtDigitsComeFromTheirQuadrantRowAndCell) {
    const auto sheet = rgba(256, 256, [](std::uint32_t x, std::uint32_t y) {
        return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255};
    });
    auto data = game_data({{std::string(HURT_DIGIT_PATH), rgba_dds(256, 256, sheet)}});
    struct Case {
        std::uint32_t style, glyph;
        std::uint8_t x, y;
    };
    // Cells are 10 × 20 on a 256-pixel sheet.
    for (const Case c : {Case{0, 0, 0, 0}, Case{8, 0, 128, 0}, Case{16, 0, 0, 128}, Case{1, 2, 20, 20},
                         Case{24 + 3, 1, 138, 188}}) {
        const auto glyph = cache.load_hurt_digit_glyph(c.style, c.glyph, data.catalog, images, 10, 20);
        ASSERT_TRUE(glyph) << c.style;
        const auto& px = pixels_of(images, glyph);
        EXPECT_EQ(pixel_at(px, 10, 0, 0), (Pixel{c.x, c.y, 0, 255})) << c.style << ":" << c.glyph;
        // Checking the opposite corner as well proves that the cut spans the full 10 × 20 cell
        // without scaling.
        EXPECT_EQ(pixel_at(px, 10, 9, 19), (Pixel{std::uint8_t(c.x + 9), std::uint8_t(c.y + 19), 0, 255}));
    }
    const std::size_t entries = cache.entry_count();
    // This glyph was already made in the loop, so neither request may add an entry.
    EXPECT_EQ(cache.load_hurt_digit_glyph(8, 0, data.catalog, images, 10, 20)->id(),
              cache.load_hurt_digit_glyph(8, 0, data.catalog, images, 10, 20)->id());
    EXPECT_EQ(cache.entry_count(), entries);
    const auto doubled = cache.load_hurt_digit_glyph(0, 1, data.catalog, images, 20, 40);
    // Glyph 1 starts at column 10. At double size, output pixel (3, 3) reads cell pixel (1, 1),
    // which is (11, 1) on the sheet.
    EXPECT_EQ(pixel_at(pixels_of(images, doubled), 20, 3, 3), (Pixel{11, 1, 0, 255}));
}

TEST_F(AtlasCacheTest, RuntimeNineSliceNeedsTheTextureLoadedFirst) {
    auto data = game_data({{"INTERFACE\\FRAME.DDS", rgba_dds(3, 3, solid(3, 3, Pixel{5, 6, 7, 255}))}});
    const NineSliceSpec slices{0, 0, 1, 1, 1, 1, 1, 1, 9, 0};
    // The call takes no catalog, so it cannot fetch the texture itself and fails until load has
    // stored the pixels.
    EXPECT_FALSE(cache.load_runtime_nine_slice("INTERFACE\\FRAME.DDS", slices, images));
    ASSERT_TRUE(cache.load("interface\\frame.dds", data.catalog, images));
    const auto frame = cache.load_runtime_nine_slice("interface\\frame.dds", slices, images);
    ASSERT_TRUE(frame);
    // A spec ending in 9 and 0 gives a picture 9 wide and 1 high.
    EXPECT_EQ(images.get(*frame)->width, 9u);
    EXPECT_EQ(images.get(*frame)->height, 1u);
    EXPECT_EQ(cache.load_runtime_nine_slice("INTERFACE\\FRAME.DDS", slices, images)->id(), frame->id());
    EXPECT_EQ(pixels_of(images, frame), solid(9, 1, Pixel{5, 6, 7, 255}));
    NineSliceSpec half = slices;
    // Changing a single field to a fraction must be enough for a separate entry, or the first
    // frame would be returned for the second spec.
    half.left = 0.5f;
    const auto other = cache.load_runtime_nine_slice("interface\\frame.dds", half, images);
    ASSERT_TRUE(other);
    EXPECT_NE(other->id(), frame->id());
    // The source texture and the two frames; the failed first request and the repeated one add
    // nothing.
    EXPECT_EQ(cache.entry_count(), 3u);
}

}  // namespace
