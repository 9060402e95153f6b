/*
 * Loads whole scenes through load_terrain_scene_assets from temporary game directories and checks
 * what comes back, along with the choice of world frame. A SceneRecipe is turned into SCE bytes by
 * scene, and minimal_files adds a one-slot atlas. The loading tests edit the file map first and
 * then have make_game_data build a catalog from it. Parts such as water and shadow may be absent
 * without failing the load, but a missing required part or a broken companion file returns an
 * error text.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/shore.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/terrain_scene.hpp>
#include <yeln_sce/world_config.hpp>

#include "test_support.hpp"

using namespace yeln_sce;
using namespace yeln_sce::terrain_scene;
using yeln_fixture::SceWriter;

namespace {

using Record = std::array<std::uint8_t, 8>;
constexpr std::size_t N257 = 257 * 257;

// The defaults make a scene that loads once a one-slot atlas stands beside it; a test changes the
// part it is about. Resetting placement_x drops the whole placement block, not just the
// coordinate.
struct SceneRecipe {
    std::vector<std::uint8_t> base_ids = {0, 0, 0, 0};
    std::optional<std::int32_t> placement_x = 640;
    bool heightmap = true;
    bool cells = true;
    bool water_maps = false;
    std::string text;
};

std::vector<std::uint8_t> scene(const SceneRecipe& s) {
    SceWriter w;
    // Leading zero bytes keep the first chunk from starting at offset 0, so it has to be searched
    // for.
    w.zeros(3);
    if (s.heightmap) w.heightmap(std::vector<std::uint8_t>(17 * 17, 4));
    if (s.cells) {
        std::vector<Record> records;
        // Byte 6 is the third decal: 0x01 is id 0, piece 1, so id 0 is in use whatever base_ids
        // says. The number of base ids must be a square the parser accepts, such as 4 or 16.
        for (std::uint8_t id : s.base_ids) records.push_back({0, id, 0, 0, 0, 0, 0x01, 0});
        w.terrain_cells(records);
    }
    if (s.placement_x) {
        yeln_fixture::SceObjectPlacementSpec placed;
        placed.definition_id = 1;
        placed.x = *s.placement_x;
        placed.z = 320;
        w.placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>{{1, 0, 0, "tree"}}, std::vector{placed});
    }
    if (s.water_maps) {
        std::vector<std::uint8_t> presence(N257, 0);
        // A single node marked present is enough for water to be built once its textures are there
        // too.
        presence[1000] = 1;
        w.node_map(0x206, std::vector<std::uint8_t>(N257, 9)).node_map(0x207, presence);
    }
    w.text(s.text);
    return w.take();
}

// An atlas of `across` × `down` slots, every one opaque.
std::vector<std::uint8_t> atlas(std::uint32_t across, std::uint32_t down) {
    return yeln_fixture::solid_rgba_dds(512 * across, 256 * down, {90, 120, 30, 255});
}

// Used for textures whose size does not matter to the loader; at 2 × 2 it could not serve as an
// atlas, which must align to 512 × 256.
std::vector<std::uint8_t> tiny_dds() { return yeln_fixture::solid_rgba_dds(2, 2, {1, 2, 3, 200}); }

sce_test::Files minimal_files() {
    return {{"MAP\\100.SCE", scene({})}, {"MAPDATA\\100_TE.DDS", atlas(1, 1)}};
}

}  // namespace

TEST(WorldConfig, FrameFollowsPlacementBoundsUnlessTheWideScene) {
    const auto wide = SceneWorldConfig::wide();
    const auto compact = SceneWorldConfig::compact();
    struct Case {
        const char* path;
        std::optional<std::int32_t> x;
        SceneWorldConfig frame;
    };
    // An x of 1285 still gives the compact frame, while 1286 and -1 give the wide one. Scene 90060
    // is wide by its path, here in lower case with a slash, even with no placement block to read.
    const Case cases[] = {
        {"MAP\\100.SCE", 1285, compact}, {"MAP\\100.SCE", 1286, wide}, {"MAP\\100.SCE", -1, wide},
        {"map/90060.sce", 640, wide},    {"map/90060.sce", std::nullopt, wide},
    };
    for (const auto& c : cases) {
        SceneRecipe recipe;
        recipe.placement_x = c.x;
        auto frame = world_config::resolve_scene_world_config(c.path, scene(recipe));
        ASSERT_TRUE(frame) << c.path;
        EXPECT_EQ(*frame, c.frame) << c.path << " " << c.x.value_or(0);
    }
    // Other scenes need placements: with no block, the error of the bounds search is passed on
    // unchanged.
    SceneRecipe none;
    none.placement_x.reset();
    const auto bytes = scene(none);
    EXPECT_EQ(world_config::resolve_scene_world_config("MAP\\100.SCE", bytes).error(),
              object_placement::find_sce_placement_bounds(bytes).error());
    const auto empty = SceWriter()
                           .placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>{{1, 0, 0, "tree"}},
                                       std::vector<yeln_fixture::SceObjectPlacementSpec>{})
                           .take();
    EXPECT_EQ(world_config::resolve_scene_world_config("MAP\\100.SCE", empty).error(),
              "Placement block has no placement records.");
}

TEST(TerrainScene, MinimalSceneLoadsWithOptionalPartsAbsent) {
    auto data = sce_test::make_game_data(minimal_files());
    auto assets = load_terrain_scene_assets(data.catalog, "map/100.sce");
    ASSERT_TRUE(assets) << assets.error();
    EXPECT_EQ(assets->scene_path, "map/100.sce");
    EXPECT_EQ(assets->atlas_path, "MAPDATA\\100_TE.DDS");
    EXPECT_FALSE(assets->atlas_from_scene_textures);
    EXPECT_EQ(assets->atlas_layout.slot_count, 1u);
    EXPECT_EQ(assets->heightmap.width, 17u);
    EXPECT_EQ(assets->layer_grid.cells_per_side, 2u);
    EXPECT_EQ(assets->layer_grid.decal_layers[2].slots.size(), 4u);
    EXPECT_EQ(assets->world_config, SceneWorldConfig::compact());
    // NotApplicable is the state of a scene for which no district file is expected; one that is
    // expected but missing gives Unavailable, as the next test shows.
    EXPECT_TRUE(std::holds_alternative<terrain_dis::NotApplicable>(assets->dis_override));
    EXPECT_FALSE(assets->shore_strips);
    EXPECT_FALSE(assets->water);
    EXPECT_FALSE(assets->shadow_mask);
    EXPECT_FALSE(assets->global_light);
    EXPECT_EQ(assets->height_offset, 0.0f);
}

// The bytes are those of scene 100, so it is the number 30400 in the path that asks for a district
// file. Its absence is recorded in dis_override, the SCE heights stay in use and the load
// succeeds.
TEST(TerrainScene, DistrictOverrideNeverFailsTheScene) {
    auto files = minimal_files();
    files["MAP\\30400.SCE"] = files["MAP\\100.SCE"];
    files["MAPDATA\\30400_TE.DDS"] = files["MAPDATA\\100_TE.DDS"];
    auto data = sce_test::make_game_data(files);
    auto assets = load_terrain_scene_assets(data.catalog, "MAP\\30400.SCE");
    ASSERT_TRUE(assets) << assets.error();
    ASSERT_TRUE(std::holds_alternative<terrain_dis::Unavailable>(assets->dis_override));
    EXPECT_EQ(std::get<terrain_dis::Unavailable>(assets->dis_override).message,
              "Required terrain district Map\\30400_00_00.dis is missing; retaining SCE heights.");
    EXPECT_FALSE(assets->heightmap.dis_world_heights);
}

TEST(TerrainScene, CompanionFilesFillShoreShadowAndWater) {
    auto files = minimal_files();
    SceneRecipe recipe;
    recipe.water_maps = true;
    files["MAP\\100.SCE"] = scene(recipe);
    // The texture name stored in the .SH file, coast, selects SHORE\coast.DDS, so the two must
    // agree.
    files["SHORE\\100.SH"] = yeln_fixture::shore_file({{{0, 0}, {5, 0}, {5, 5}}}, "coast");
    files["SHORE\\coast.DDS"] = tiny_dds();
    files["MAPDATA\\100_WA.DDS"] = tiny_dds();
    files["MESH\\NATURE\\WATER00.DDS"] = tiny_dds();
    files["MAPDATA\\100_LS_00_00.DDS"] = tiny_dds();
    auto data = sce_test::make_game_data(files);
    auto assets = load_terrain_scene_assets(data.catalog, "MAP\\100.SCE");
    ASSERT_TRUE(assets) << assets.error();
    ASSERT_TRUE(assets->shore_strips);
    EXPECT_EQ(assets->shore_strips->texture_name, "coast");
    ASSERT_TRUE(assets->shadow_mask);
    EXPECT_EQ(assets->shadow_mask->width, 2u);
    ASSERT_TRUE(assets->water);
    // The height map is filled with 9, so the surface is (45 + 8.5) / 5 = 10.7.
    EXPECT_FLOAT_EQ(assets->water->surface_height, (9 * 5 + 8.5f) / 5.0f);
    ASSERT_TRUE(assets->water->coast);
}

TEST(TerrainScene, AtlasFileOrSceneTextureFallback) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> ids;
        bool atlas_file;
        bool textures;
        std::string expect;  // atlas path, or the error
        bool from_textures;
    };
    // The atlas file has 2 × 2 = 4 slots. Ids 0, 1, 2, 9 are four, so they fit by rank even though
    // 9 is past the last slot. Ids 0 to 4 are five, so the atlas is given up for the fallback,
    // whose five textures give five slots.
    const std::vector<Case> cases = {
        {"ids by rank", {0, 1, 2, 9}, true, true, "MAPDATA\\100_TE.DDS", false},
        {"atlas lacks ids", {0, 1, 2, 3, 4}, true, true, "MAPDATA\\100__SCENE_TEXTURES__.DDS", true},
        {"no atlas", {0, 1, 2, 3, 4}, false, true, "MAPDATA\\100__SCENE_TEXTURES__.DDS", true},
        {"atlas lacks ids, no textures", {0, 1, 2, 3, 4}, true, false,
         "Terrain atlas MAPDATA\\100_TE.DDS does not contain every terrain texture used by MAP\\100.SCE, and no scene "
         "texture fallback is available.",
         false},
        {"nothing", {0, 0, 0, 0}, false, false, "Missing terrain atlas MAPDATA\\100_TE.DDS and no scene texture fallback.",
         false},
    };
    for (const auto& c : cases) {
        SceneRecipe recipe;
        recipe.base_ids = c.ids;
        while (recipe.base_ids.size() < 16) recipe.base_ids.push_back(0);  // a 4 × 4 grid
        // The names are in the text in every case; only the files are left out when c.textures is
        // false, so the fallback finds nothing to resolve.
        recipe.text = " grass01 rock02 sand03 dirt04 mud05 ";
        sce_test::Files files{{"MAP\\100.SCE", scene(recipe)}};
        if (c.atlas_file) files["MAPDATA\\100_TE.DDS"] = atlas(2, 2);
        if (c.textures)
            for (const char* t : {"GRASS01", "ROCK02", "SAND03", "DIRT04", "MUD05"})
                files[std::string("MAPDATA\\") + t + ".DDS"] = tiny_dds();
        auto data = sce_test::make_game_data(files);
        auto assets = load_terrain_scene_assets(data.catalog, "MAP\\100.SCE");
        // expect holds a path or an error text. A load that wrongly fails compares its error with
        // a path, and one that wrongly succeeds compares its path with an error, so either one
        // fails the test.
        if (!assets) {
            EXPECT_EQ(assets.error(), c.expect) << c.what;
            continue;
        }
        EXPECT_EQ(assets->atlas_path, c.expect) << c.what;
        EXPECT_EQ(assets->atlas_from_scene_textures, c.from_textures) << c.what;
    }
}

TEST(TerrainScene, FirstFailureIsReturnedAsItsText) {
    using Edit = std::function<void(sce_test::Files&, std::string&)>;
    // Each edit leads an otherwise loadable scene to one failure, and expect gives the text that
    // must come back. It is worked out after the edit, from the edited files and their catalog, so
    // it can ask another function for its own error instead of repeating the wording.
    struct Case {
        const char* what;
        Edit edit;
        std::function<std::string(const yeln_archive::catalog::LpqCatalog&, const sce_test::Files&)> expect;
    };
    // The inner lambda copies text, since the parameter is gone by the time expect is called.
    const auto fixed = [](std::string text) {
        return [text](const yeln_archive::catalog::LpqCatalog&, const sce_test::Files&) { return text; };
    };
    const std::vector<std::uint8_t> junk = {'D', 'D', 'S', ' ', 1};
    const std::vector<Case> cases = {
        {"scene file", [](auto& f, auto&) { f.erase("MAP\\100.SCE"); },
         [](const auto& catalog, const auto&) { return catalog.read_file_by_path("MAP\\100.SCE").error().message(); }},
        {"heightmap", [](auto& f, auto&) { SceneRecipe s; s.heightmap = false; f["MAP\\100.SCE"] = scene(s); },
         fixed("Could not find a valid square terrain heightmap chunk in the SCE file.")},
        {"layer grid", [](auto& f, auto&) { SceneRecipe s; s.cells = false; f["MAP\\100.SCE"] = scene(s); },
         fixed("Could not find a valid 0x109 terrain cell-record chunk.")},
        {"atlas path", [](auto& f, auto& path) { path = "OTHER\\100.SCE"; f["OTHER\\100.SCE"] = f["MAP\\100.SCE"]; },
         fixed("Cannot derive atlas path from OTHER\\100.SCE.")},
        {"atlas decoding", [&](auto& f, auto&) { f["MAPDATA\\100_TE.DDS"] = junk; },
         fixed(yeln_dds::decode_dds_to_rgba(junk).error())},
        {"atlas size", [](auto& f, auto&) { f["MAPDATA\\100_TE.DDS"] = yeln_fixture::solid_rgba_dds(100, 256, {1, 1, 1, 1}); },
         fixed("Atlas size 100x256 not aligned to slot size.")},
        {"world frame", [](auto& f, auto&) { SceneRecipe s; s.placement_x.reset(); f["MAP\\100.SCE"] = scene(s); },
         [](const auto&, const auto& f) {
             return object_placement::find_sce_placement_bounds(f.at("MAP\\100.SCE")).error();
         }},
        {"shore", [](auto& f, auto&) { f["SHORE\\100.SH"] = std::vector<std::uint8_t>(8); },
         fixed("Shore definition SHORE\\100.SH is too small: 8 bytes")},
        {"shadow", [&](auto& f, auto&) { f["MAPDATA\\100_LS_00_00.DDS"] = junk; },
         fixed(yeln_dds::decode_dds_to_rgba(junk).error())},
        {"water", [](auto& f, auto&) {
             SceneRecipe s;
             s.water_maps = true;
             f["MAP\\100.SCE"] = scene(s);
             f["MAPDATA\\100_WA.DDS"] = tiny_dds();
             f["MESH\\NATURE\\WATER00.DDS"] = tiny_dds();
             f["SHORE\\100.SH"] = yeln_fixture::shore_file({}, "gone", std::nullopt, 0);
             // Sixteen bytes get past the size check that stops 8 in the shore case, but the
             // texture name is then read as empty, hence SHORE\.DDS in the message. The maps and
             // both water textures are present, so the coast texture is what is lacking.
             f["SHORE\\100.SH"].resize(16);
         },
         fixed("Shore definition for MAP\\100.SCE references missing shoreline texture SHORE\\.DDS.")},
        {"layer preparation", [](auto& f, auto&) {
             SceneRecipe s;
             // Two ids, 0 and 3, are in use. With the atlas file gone, the fallback builds one
             // slot from grass01, and one slot cannot hold two ids.
             s.base_ids = {0, 3, 0, 0};
             s.text = " grass01 ";
             f["MAP\\100.SCE"] = scene(s);
             f.erase("MAPDATA\\100_TE.DDS");
             f["MAPDATA\\GRASS01.DDS"] = tiny_dds();
         },
         fixed("Scene uses 2 terrain ids but atlas has 1 slots.")},
    };
    for (const auto& c : cases) {
        auto files = minimal_files();
        std::string path = "MAP\\100.SCE";
        c.edit(files, path);
        auto data = sce_test::make_game_data(files);
        auto assets = load_terrain_scene_assets(data.catalog, path);
        ASSERT_FALSE(assets) << c.what;
        EXPECT_EQ(assets.error(), c.expect(data.catalog, files)) << c.what;
    }
}
