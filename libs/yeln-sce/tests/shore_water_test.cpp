/*
 * Checks the shoreline and water parts of a scene, from raw bytes up to the assembled water
 * assets. The shore tests cover the binary definition and its lookup by scene name. The water
 * tests cover the surface height found from two node maps, the water name and the tint. The last
 * two tests combine these in the asset loader, which needs frames, a mask and at least one wet
 * cell, and adds a coast when a shore definition exists. They separate scenes that simply have no
 * water from those whose data is broken: the first succeed with an empty result, the second return
 * an error.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/shore.hpp>
#include <yeln_sce/terrain_shore.hpp>
#include <yeln_sce/terrain_water.hpp>

#include "test_support.hpp"

using namespace yeln_sce;
using namespace yeln_sce::terrain_shore;
using namespace yeln_sce::terrain_water;
using yeln_fixture::SceWriter;
using yeln_fixture::shore_file;

namespace {

// Nodes along one side of a map: 257 nodes bound 256 cells, and a map holds 257 * 257 = 66049
// bytes. The nodes marked below lie on the diagonal, so their index is the same whichever axis
// comes first.
constexpr std::size_t N = 257;

// The red value serves as a fingerprint that tells which file an image was loaded from.
std::vector<std::uint8_t> tiny_dds(std::uint8_t red) { return yeln_fixture::solid_rgba_dds(2, 2, {red, 0, 0, 255}); }

// Level map A at 50 everywhere but node (100, 100) at 20; presence map B set
// at nodes (100, 100) and (10, 10).
struct WaterMaps {
    std::vector<std::uint8_t> level = std::vector<std::uint8_t>(N * N, 50);
    std::vector<std::uint8_t> presence = std::vector<std::uint8_t>(N * N, 0);
    WaterMaps() {
        level[100 * N + 100] = 20;
        presence[100 * N + 100] = 1;
        // The value 7 rather than 1 shows that presence is not limited to the value 1.
        presence[10 * N + 10] = 7;
    }
};

// Builds a scene with both node maps. An empty name leaves the 0x500 block out altogether, which
// makes the water fall back to its default name.
std::vector<std::uint8_t> water_scene(std::string_view name_block = {}) {
    WaterMaps maps;
    SceWriter w;
    w.node_map(0x206, maps.level).node_map(0x207, maps.presence);
    if (!name_block.empty()) w.text_block(0x500, name_block);
    return w.take();
}

}  // namespace

TEST(TerrainShore, StripsCountEveryPointButKeepOnlyLongOnes) {
    const auto config = SceneWorldConfig::compact();
    auto empty = shore_file({}, "");
    // Zero padding brings the definition up to 16 bytes, since 15 are refused as too small.
    empty.resize(16, 0);
    auto parsed = parse_terrain_shore_definition(empty, "SHORE\\1.SH", config);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->strips.empty());
    EXPECT_EQ(parsed->texture_name, "");

    // The first strip has two points and is dropped, the second has three and is kept. Coordinates
    // are divided by 5 and x is mirrored: x = 640 gives 256 - 128 = 128, x = 0 gives 256 and x =
    // 1280 gives 0, while the second value 320 simply becomes 64.
    const std::vector<yeln_fixture::ShorePoints> strips = {{{1, 1}, {2, 2}}, {{640, 320}, {0, 0}, {1280, 5}}};
    auto kept = parse_terrain_shore_definition(shore_file(strips, "  coast01\t"), "SHORE\\1.SH", config);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->strips.size(), 1u);
    EXPECT_EQ(kept->strips[0].points,
              (std::vector<std::array<float, 2>>{{128.0f, 64.0f}, {256.0f, 0.0f}, {0.0f, 1.0f}}));
    EXPECT_EQ(kept->texture_name, "coast01");
    // Only the sum of the bounds enters, so the wide frame agrees.
    auto wide = parse_terrain_shore_definition(shore_file(strips, "c"), "SHORE\\1.SH", SceneWorldConfig::wide());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->strips[0].points[0], (std::array<float, 2>{128.0f, 64.0f}));

    // The name ends at the first zero byte even though its declared length of 5 runs on past it.
    auto name = yeln_fixture::ByteWriter().u32(0).u32(0).u32(5).text("ab").u8(0).text("cd").take();
    EXPECT_EQ(parse_terrain_shore_definition(name, "S", config)->texture_name, "ab");
    // Name bytes are read as Latin-1 and returned as UTF-8, so 0xE9 becomes two bytes. The
    // trimming also removes the no-break space 0xA0, not just the plain one.
    auto latin = yeln_fixture::ByteWriter().u32(0).u32(0).u32(4).u8(0xE9).text("t\xA0 ").take();
    EXPECT_EQ(parse_terrain_shore_definition(latin, "S", config)->texture_name, "\xC3\xA9t");
}

TEST(TerrainShore, MalformedDefinitionsNameTheProblem) {
    const std::vector<yeln_fixture::ShorePoints> strips = {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}, {5, 5}}};
    // The offsets in the messages follow from this layout: 8 bytes of point total and strip count,
    // then per strip a 4-byte count and 8 bytes per point. The first strip ends at 8 + 4 + 16 =
    // 28, the points of the second start at 32, and the name length is at 32 + 24 = 56.
    const auto good = shore_file(strips, "coast");
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // The cuts at 36 and 56 bytes stop inside the first point of the second strip and right before
    // the name length. The declared total of 3 is refused although 3 is the number of points kept,
    // because the total includes the dropped strip: 2 + 3 = 5. The last case declares 6 name bytes
    // where 5 exist.
    const std::vector<Case> cases = {
        {std::vector<std::uint8_t>(15), "Shore definition SHORE\\9.SH is too small: 15 bytes"},
        {yeln_fixture::ByteWriter().u32(0).u32(3).u32(0).u32(0).take(),
         "Shore definition SHORE\\9.SH ended while reading strip point count at offset 16"},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 36),
         "Shore definition SHORE\\9.SH ended while reading point coords at offset 32"},
        {shore_file(strips, "coast", 3), "Shore definition SHORE\\9.SH declared 3 points but decoded 5"},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 56),
         "Shore definition SHORE\\9.SH ended while reading texture name length"},
        {shore_file(strips, "coast", std::nullopt, 6), "Shore definition SHORE\\9.SH ended while reading texture name"},
    };
    for (const auto& c : cases) {
        auto r = parse_terrain_shore_definition(c.bytes, "SHORE\\9.SH", SceneWorldConfig::compact());
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
    }
}

TEST(TerrainShore, LoadsByTheSceneStem) {
    // All directories of the scene path are dropped, and the texture name keeps its letter case.
    EXPECT_EQ(resolve_terrain_shore_definition_path("map/Sub/17.sce"), "SHORE\\17.SH");
    EXPECT_EQ(resolve_terrain_shore_texture_path("coast"), "SHORE\\coast.DDS");
    auto data = sce_test::make_game_data({{"SHORE\\17.SH", shore_file({{{0, 0}, {5, 0}, {5, 5}}}, "coast")},
                                          {"SHORE\\18.SH", std::vector<std::uint8_t>(4)}});
    // The three lookups give the three outcomes: strips for scene 17, success without strips for
    // scene 19, which has no file, and an error for the 4-byte file of scene 18.
    auto strips = load_terrain_shore_strips(data.catalog, "map/Sub/17.sce", SceneWorldConfig::compact());
    ASSERT_TRUE(strips && *strips);
    EXPECT_EQ((*strips)->strips.size(), 1u);
    auto none = load_terrain_shore_strips(data.catalog, "MAP\\19.SCE", SceneWorldConfig::compact());
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    auto bad = load_terrain_shore_strips(data.catalog, "MAP\\18.SCE", SceneWorldConfig::compact());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Shore definition SHORE\\18.SH is too small: 4 bytes");
}

TEST(TerrainWater, HeightComesFromTheLowestCornerOfEachWetCell) {
    auto height = resolve_terrain_water_height(water_scene());
    ASSERT_TRUE(height);
    // Cells around node (10, 10) have 50 at each corner and those touching node (100, 100) have 20
    // as their lowest, so the two wet spots supply the two extremes.
    EXPECT_EQ(height->highest_raw, 50);
    EXPECT_EQ(height->lowest_raw, 20);
    // The level is raw * 5 + 8.5: 50 gives 258.5 and 20 gives 108.5.
    EXPECT_FLOAT_EQ(height->highest_level, 258.5f);
    EXPECT_FLOAT_EQ(height->lowest_level, 108.5f);

    WaterMaps maps;
    // Older tags stand in for missing maps; a header whose payload runs past
    // the end is no candidate.
    auto older = SceWriter().node_map(0x106, maps.level).node_map(0x207, maps.presence).u32(0x206).u32(N * N).take();
    EXPECT_EQ(resolve_terrain_water_height(older)->lowest_raw, 20);
    // The presence map exists but is zero everywhere, so no cell is wet and there is no height to
    // report.
    auto dry = SceWriter().node_map(0x206, maps.level).node_map(0x207, std::vector<std::uint8_t>(N * N)).take();
    EXPECT_FALSE(resolve_terrain_water_height(dry));
    auto no_presence = SceWriter().node_map(0x206, maps.level).zeros(100).take();
    EXPECT_FALSE(resolve_terrain_water_height(no_presence));
    auto small = SceWriter().node_map(0x206, std::vector<std::uint8_t>(289)).take();
    EXPECT_FALSE(resolve_terrain_water_height(small));
}

TEST(TerrainWater, NameBlockAndTint) {
    struct Case {
        std::vector<std::uint8_t> sce;
        std::string name;
    };
    // Names are trimmed, and the default name in any letter case becomes WATER. A block whose name
    // holds a tab, is blank or has 65 characters is passed over, so a later block can still supply
    // the name and WATER is left when none does. In the sixth case the name stops at the zero
    // byte, and the two control bytes behind it do no harm.
    const std::vector<Case> cases = {
        {SceWriter().zeros(8).take(), "WATER"},
        {SceWriter().text_block(0x500, " Lava ").take(), "Lava"},
        {SceWriter().text_block(0x500, "wAtEr").take(), "WATER"},
        {SceWriter().text_block(0x500, "ba\td").zeros(1).text_block(0x500, "Lava").take(), "Lava"},
        {SceWriter().text_block(0x500, "   ").text_block(0x500, "Mud").take(), "Mud"},
        {SceWriter().u32(0x500).u32(6).text("ice").u8(0).text("\x01\x02").take(), "ice"},
        {SceWriter().text_block(0x500, std::string(65, 'a')).take(), "WATER"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_terrain_water_name(c.sce), c.name);

    // Two routes lead to the same tint: the name MWater even with an empty scene, or the text
    // rock0211_water anywhere in the scene bytes. One letter less in that text and there is no
    // tint.
    EXPECT_EQ(resolve_terrain_water_tint_hex({}, "MWater"), "#65774f");
    EXPECT_EQ(resolve_terrain_water_tint_hex(yeln_fixture::to_bytes("..rock0211_water.."), "WATER"), "#65774f");
    EXPECT_EQ(resolve_terrain_water_tint_hex(yeln_fixture::to_bytes("rock0211_wate"), "WATER"), std::nullopt);
}

TEST(TerrainWater, AssemblesFramesMaskCoastAndBump) {
    const auto config = SceneWorldConfig::compact();
    auto data = sce_test::make_game_data({
        {"MAP\\100.SCE", water_scene("Lava")},
        {"MAPDATA\\100_WA.DDS", tiny_dds(1)},
        {"MESH\\NATURE\\Lava00.DDS", tiny_dds(2)},
        {"MESH\\NATURE\\Lava02.DDS", tiny_dds(3)},
        {"MESH\\NATURE\\WATER05.DDS", tiny_dds(4)},
        {"MAPDATA\\WATERBUMP.DDS", tiny_dds(5)},
        {"SHORE\\100.SH", shore_file({{{0, 0}, {5, 0}, {5, 5}}}, "coast")},
        {"SHORE\\coast.DDS", tiny_dds(6)},
    });
    const auto sce = water_scene("Lava");
    // The lower-case path with a forward slash must still lead to the files stored for scene 100.
    auto water = load_terrain_water_assets(data.catalog, "map/100.sce", sce, config);
    ASSERT_TRUE(water) << water.error();
    ASSERT_TRUE(*water);
    const auto& w = **water;
    EXPECT_EQ(w.name, "Lava");
    // Frame 01 is absent, yet 02 is still collected, so a gap in the numbers does not end the
    // search.
    EXPECT_EQ(w.frame_paths, (std::vector<std::string>{"MESH\\NATURE\\Lava00.DDS", "MESH\\NATURE\\Lava02.DDS"}));
    ASSERT_EQ(w.frames.size(), 2u);
    EXPECT_EQ(w.frames[1].rgba[0], 3);
    EXPECT_EQ(w.mask_path, "MAPDATA\\100_WA.DDS");
    EXPECT_EQ(w.mask.rgba[0], 1);
    EXPECT_EQ(w.bump_path, "MAPDATA\\WATERBUMP.DDS");
    ASSERT_TRUE(w.coast);
    EXPECT_EQ(w.coast->texture_paths, (std::vector<std::string>{"SHORE\\coast.DDS"}));
    EXPECT_EQ(w.coast->strips.strips.size(), 1u);
    EXPECT_EQ(w.coast->uv_scroll, (std::array<float, 2>{0.0f, 0.22f}));
    // This is the highest level brought to world scale: 258.5 / 5 = 51.7.
    EXPECT_FLOAT_EQ(w.surface_height, 51.7f);
    EXPECT_FLOAT_EQ(w.frame_rate, 8.0f);
    EXPECT_EQ(w.tint_hex, std::nullopt);

    // No frames under the scene's own name: the default frames are used.
    const auto mud = water_scene("Mud");
    auto fallback = load_terrain_water_assets(data.catalog, "MAP\\100.SCE", mud, config);
    ASSERT_TRUE(fallback && *fallback);
    // The reported name changes along with the frames, so it matches the files in use and not the
    // name in the scene. The single frame is number 05, so numbering need not start at 00.
    EXPECT_EQ((*fallback)->name, "WATER");
    EXPECT_EQ((*fallback)->frame_paths, (std::vector<std::string>{"MESH\\NATURE\\WATER05.DDS"}));
}

TEST(TerrainWater, AbsentOrFailing) {
    const auto config = SceneWorldConfig::compact();
    const auto sce = water_scene();
    WaterMaps maps;
    const auto dry = SceWriter().node_map(0x206, maps.level).node_map(0x207, std::vector<std::uint8_t>(N * N)).take();
    auto no_frames = sce_test::make_game_data({{"MAPDATA\\100_WA.DDS", tiny_dds(1)}});
    // The mask exists and the scene is wet, so the lack of frames alone decides this result.
    auto r = load_terrain_water_assets(no_frames.catalog, "MAP\\100.SCE", sce, config);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);

    // One catalog serves four cases: scene 300 has no mask, scene 100 is tried dry and then wet,
    // and scene 200 has a mask that cannot be decoded.
    auto frames = sce_test::make_game_data({{"MAPDATA\\100_WA.DDS", tiny_dds(1)},
                                            {"MESH\\NATURE\\WATER00.DDS", tiny_dds(2)},
                                            {"SHORE\\100.SH", shore_file({{{0, 0}, {1, 1}, {2, 2}}}, "gone")},
                                            {"MAPDATA\\200_WA.DDS", {1, 2, 3}}});
    auto no_mask = load_terrain_water_assets(frames.catalog, "MAP\\300.SCE", sce, config);
    ASSERT_TRUE(no_mask);
    EXPECT_FALSE(*no_mask);
    auto no_wet_cell = load_terrain_water_assets(frames.catalog, "MAP\\100.SCE", dry, config);
    ASSERT_TRUE(no_wet_cell);
    EXPECT_FALSE(*no_wet_cell);
    // The strip has three points and therefore survives the length filter, and the texture it
    // names is absent. A shore definition that is present but unusable fails the whole load
    // instead of leaving out the coast.
    auto missing_texture = load_terrain_water_assets(frames.catalog, "MAP\\100.SCE", sce, config);
    ASSERT_FALSE(missing_texture);
    EXPECT_EQ(missing_texture.error(),
              "Shore definition for MAP\\100.SCE references missing shoreline texture SHORE\\gone.DDS.");
    auto bad_mask = load_terrain_water_assets(frames.catalog, "MAP\\200.SCE", sce, config);
    ASSERT_FALSE(bad_mask);
    EXPECT_EQ(bad_mask.error(), yeln_dds::decode_dds_to_rgba(std::vector<std::uint8_t>{1, 2, 3}).error());
}
