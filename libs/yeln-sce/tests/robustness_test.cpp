/*
 * Runs the scene readers over an intact sample scene and then over damaged copies of it, to check
 * that broken input is survived rather than decoded well. One helper passes a single buffer
 * through the readers and records which parts they found. The test first demands a full result
 * from the intact scene. The damaged runs throw that record away, so their verdict comes from the
 * bounds checks inside the helper and from the process not crashing.
 */
#include <gtest/gtest.h>

#include <vector>

#include <yeln_fixture/lio.hpp>
#include <yeln_sce/heightmap.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/scene_environment.hpp>
#include <yeln_sce/scene_global_light.hpp>
#include <yeln_sce/scene_light.hpp>
#include <yeln_sce/scene_sound.hpp>
#include <yeln_sce/terrain_atlas.hpp>
#include <yeln_sce/terrain_layer.hpp>
#include <yeln_sce/terrain_mesh.hpp>

#include "../fuzz/sample_scene.hpp"
#include "test_support.hpp"

using namespace yeln_sce;

namespace {

struct Found {
    bool heightmap = false, grid = false, placements = false, environment = false, lights = false;
    std::size_t regions = 0;
};

// Every reader over one buffer; whatever they return must stay inside it.
Found read_everything(std::span<const std::uint8_t> sce, const yeln_archive::catalog::LpqCatalog& catalog) {
    Found f;
    if (auto map = heightmap::parse_sce_heightmap(sce)) {
        f.heightmap = true;
        // The heights must end within the buffer, which a damaged size field could break without
        // any crash.
        EXPECT_LE(map->data_offset + map->heights.size(), sce.size());
        (void)terrain_mesh::build_terrain_mesh_data(*map, 0.0f, SceneWorldConfig::compact());
    }
    if (auto grid = terrain_layer::parse_sce_terrain_layer_grid(sce)) {
        f.grid = true;
        (void)terrain_layer::prepare_sce_terrain_layer_grid(*grid, 4, {});
    }
    if (auto block = object_placement::find_sce_object_placement_block(sce)) {
        f.placements = true;
        EXPECT_LE(block->end_offset, sce.size());
    }
    auto env = scene_environment::load_merged_scene_environment_block(catalog, "MAP\\1.SCE", sce);
    // A merged block alone is not enough: the flag also needs a fog colour, so an environment
    // without one counts as not found.
    f.environment = env && env->fog_color;
    (void)scene_global_light::load_scene_global_light_asset(catalog, "MAP\\1.SCE", sce, 1440.0f, env ? &*env : nullptr);
    if (auto lights = scene_light::load_scene_light_objects(catalog, sce, SceneWorldConfig::compact()))
        f.lights = !lights->empty();
    if (auto audio = scene_sound::load_scene_audio_assets(catalog, "MAP\\1.SCE", sce, SceneWorldConfig::compact()))
        f.regions = audio->ambient_regions.size();
    (void)terrain_atlas::build_terrain_atlas_fallback_from_scene_textures(catalog, "MAP\\1.SCE", sce);
    return f;
}

}  // namespace

TEST(Robustness, TruncatedAndBitFlippedScenes) {
    auto game = sce_test::make_game_data({{"LIGHTS\\LAMP.LIO", yeln_fixture::lio_file({})},
                                          {"AUDIO\\CONDITION\\BIRD.WAV", std::vector<std::uint8_t>{1}},
                                          {"MAPDATA\\GRASS01.DDS", yeln_fixture::solid_rgba_dds(8, 8, {1, 2, 3, 4})}});
    const auto scene = sce_sample::full_scene();
    // This baseline gives the later loops their meaning: if the readers gave up early on the
    // intact scene, the damaged copies would pass without reaching much code.
    const Found whole = read_everything(scene, game.catalog);
    EXPECT_TRUE(whole.heightmap);
    EXPECT_TRUE(whole.grid);
    EXPECT_TRUE(whole.placements);
    EXPECT_TRUE(whole.environment);
    EXPECT_TRUE(whole.lights);
    EXPECT_EQ(whole.regions, 1u);

    // Lengths start at 0, so the empty buffer is covered too.
    for (std::size_t n = 0; n < scene.size(); n += 3) read_everything(std::span(scene).first(n), game.catalog);
    auto flipped = scene;
    // Since 13 shares no factor with 8, the flips rotate through the bit positions: bits 0, 13, 26
    // and 39 are bit 0 of byte 0, bit 5 of byte 1, bit 2 of byte 3 and bit 7 of byte 4.
    for (std::size_t bit = 0; bit < scene.size() * 8; bit += 13) {
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        read_everything(flipped, game.catalog);
        // Restoring the byte keeps exactly one wrong bit per run; otherwise the damage would pile
        // up.
        flipped[bit / 8] = scene[bit / 8];
    }
}
