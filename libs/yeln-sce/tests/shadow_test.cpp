/*
 * Checks how the shadow mask of a scene is built from its LS tiles: naming the tile files,
 * deciding how many a grid side needs, and joining their alpha into one stretched mask. The loader
 * has three outcomes that the tests keep apart: an error, success without a mask, and success with
 * one. That is why results are tested twice, first for success and then for content. Most cases go
 * through a small in-memory catalog, while tile sets that file names cannot express are handed
 * straight to the stitching function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/terrain_shadow.hpp>

#include "test_support.hpp"

using namespace yeln_sce::terrain_shadow;

namespace {

// Builds a square tile whose alpha values repeat from the list in row order, so {192, 128} at size
// 2 gives a column of 192 beside a column of 128. The list must not be empty, because its size is
// the divisor of the modulo. The colour 7, 8, 9 is there to be recognised if it ever leaked into a
// mask.
std::vector<std::uint8_t> alpha_tile(std::uint32_t size, std::vector<std::uint8_t> alphas) {
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < std::size_t{size} * size; ++i) {
        const std::uint8_t a = alphas[i % alphas.size()];
        rgba.insert(rgba.end(), {7, 8, 9, a});
    }
    return yeln_fixture::rgba_dds(size, size, rgba);
}

// Pixels are stored row by row in four bytes with alpha last: (2, 2) in a mask 4 wide is byte (2 *
// 4 + 2) * 4 + 3 = 43.
std::uint8_t mask_alpha(const TerrainShadowMask& m, std::size_t x, std::size_t y) {
    return m.rgba[(y * m.width + x) * 4 + 3];
}

}  // namespace

TEST(TerrainShadow, TilePathsFollowTheStemAndGridSide) {
    // The numbers are column, then row, padded to two digits. The directory and the last extension
    // are dropped, but a path without the scene extension is kept whole, as the third case shows.
    EXPECT_EQ(resolve_terrain_shadow_tile_path("map\\100.sce", 0, 3), "MAPDATA\\100_LS_00_03.DDS");
    EXPECT_EQ(resolve_terrain_shadow_tile_path("map/100.old.sce", 12, 1), "MAPDATA\\100.old_LS_12_01.DDS");
    EXPECT_EQ(resolve_terrain_shadow_tile_path("map\\noext", 0, 0), "MAPDATA\\map\\noext_LS_00_00.DDS");

    // Sides of 256, 100 and 64 cells need 4, 2 and 1 tiles a side; one tile
    // short is an error, none at all is no mask.
    struct Case {
        std::size_t side;
        std::size_t per_side;
    };
    // A tile covers 64 cells and a part tile counts as a whole one, so 100 cells need 2 per side.
    for (const Case c : {Case{256, 4}, Case{100, 2}, Case{64, 1}}) {
        sce_test::Files files;
        for (std::size_t row = 0; row < c.per_side; ++row)
            for (std::size_t col = 0; col < c.per_side; ++col)
                files[resolve_terrain_shadow_tile_path("MAP\\100.SCE", col, row)] = alpha_tile(1, {9});
        auto full = sce_test::make_game_data(files);
        auto mask = load_terrain_shadow_mask(full.catalog, "map\\100.sce", c.side);
        ASSERT_TRUE(mask && *mask) << c.side;
        EXPECT_EQ((*mask)->tiles_x, c.per_side);
        // The tiles are one pixel wide, so the mask width equals the tile count.
        EXPECT_EQ((*mask)->width, c.per_side);

        files.erase(resolve_terrain_shadow_tile_path("MAP\\100.SCE", c.per_side - 1, c.per_side - 1));
        // With a side of 64 the only tile has just been erased, which means no mask rather than an
        // incomplete set.
        if (files.empty()) continue;
        auto partial = sce_test::make_game_data(files);
        auto error = load_terrain_shadow_mask(partial.catalog, "map\\100.sce", c.side);
        ASSERT_FALSE(error);
        EXPECT_EQ(error.error().message(), "Scene map\\100.sce exposed an incomplete LS shadow tile set.");
    }
    auto none = sce_test::make_game_data({});
    auto absent = load_terrain_shadow_mask(none.catalog, "MAP\\100.SCE", 256);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
    // A side of zero also succeeds without a mask.
    auto zero = load_terrain_shadow_mask(none.catalog, "MAP\\100.SCE", 0);
    ASSERT_TRUE(zero);
    EXPECT_FALSE(*zero);
}

TEST(TerrainShadow, StitchesAlphaAndStretchesItsRange) {
    auto data = sce_test::make_game_data({
        {"MAPDATA\\7_LS_00_00.DDS", alpha_tile(2, {64})},
        {"MAPDATA\\7_LS_01_00.DDS", alpha_tile(2, {128})},
        {"MAPDATA\\7_LS_00_01.DDS", alpha_tile(2, {128})},
        {"MAPDATA\\7_LS_01_01.DDS", alpha_tile(2, {192, 128})},
    });
    // A side of 128 asks for 2 x 2 tiles of 2 pixels, hence a 4 x 4 mask.
    auto mask = load_terrain_shadow_mask(data.catalog, "MAP\\7.SCE", 128);
    ASSERT_TRUE(mask && *mask);
    const auto& m = **mask;
    EXPECT_EQ(m.width, 4u);
    EXPECT_EQ(m.height, 4u);
    EXPECT_EQ(m.min_alpha, 64);
    EXPECT_EQ(m.max_alpha, 192);
    // Alpha is stretched from 64..192 to 0..255: 64 gives 0, 192 gives 255, and 128 gives 64 * 255
    // / 128 = 127.5, rounded to 128.
    EXPECT_EQ(mask_alpha(m, 0, 0), 0);
    EXPECT_EQ(mask_alpha(m, 2, 0), 128);  // tile column 1 starts at x = 2
    EXPECT_EQ(mask_alpha(m, 2, 2), 255);
    EXPECT_EQ(mask_alpha(m, 3, 2), 128);
    EXPECT_EQ(m.rgba[0], 255);  // colour never copied
    EXPECT_EQ(m.rgba[2], 255);

    auto flat = sce_test::make_game_data({{"MAPDATA\\8_LS_00_00.DDS", alpha_tile(2, {77})}});
    auto uniform = load_terrain_shadow_mask(flat.catalog, "MAP\\8.SCE", 64);
    ASSERT_TRUE(uniform && *uniform);
    // With lowest and highest alpha equal there is no range to stretch, so the value stays 77.
    EXPECT_EQ(mask_alpha(**uniform, 1, 1), 77);
}

TEST(TerrainShadow, TileSetsMustFormOneGridOfOneSize) {
    auto data = sce_test::make_game_data({
        {"MAPDATA\\5_LS_00_00.DDS", alpha_tile(4, {1})},
        {"MAPDATA\\5_LS_01_00.DDS", alpha_tile(2, {1})},
        {"MAPDATA\\5_LS_00_01.DDS", alpha_tile(4, {1})},
        {"MAPDATA\\5_LS_01_01.DDS", alpha_tile(4, {1})},
        {"MAPDATA\\6_LS_00_00.DDS", {1, 2, 3}},
    });
    // 65 cells are one more than a tile covers, so all four tiles are required and the 2 x 2 one
    // is met.
    auto wrong = load_terrain_shadow_mask(data.catalog, "MAP\\5.SCE", 65);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "Terrain shadow tile MAPDATA\\5_LS_01_00.DDS does not match the expected 4x4 size.");
    auto undecodable = load_terrain_shadow_mask(data.catalog, "MAP\\6.SCE", 1);
    ASSERT_FALSE(undecodable);
    // The decoder's own text must come through unchanged, so it is obtained by decoding the same
    // bytes.
    EXPECT_EQ(undecodable.error().message(), yeln_dds::decode_dds_to_rgba(std::vector<std::uint8_t>{1, 2, 3}).error());

    const auto tile = [](std::size_t col, std::size_t row) {
        TerrainShadowTileImage t;
        t.image.width = t.image.height = 1;
        t.image.rgba = {0, 0, 0, 5};
        t.col = col;
        t.row = row;
        return t;
    };
    // Four tiles match the count of a 2 x 2 grid, so a count check alone would miss the repeat.
    // The message puts row before column: column 0, row 1 is reported as 1:0.
    auto duplicate = stitch_terrain_shadow_tiles({tile(0, 0), tile(1, 1), tile(0, 1), tile(0, 1)});
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().message(), "Terrain shadow tile grid contains a duplicate tile at 1:0.");
    // The highest column is 2 and the highest row 0, which makes a 3 x 1 grid with column 1
    // unfilled.
    auto gap = stitch_terrain_shadow_tiles({tile(0, 0), tile(2, 0)});
    ASSERT_FALSE(gap);
    EXPECT_EQ(gap.error().message(), "Terrain shadow mask expected 3 LS tiles but received 2.");
}
