/*
 * Checks the data prepared on the CPU for the terrain material, without drawing anything. The
 * tests follow that data from the raw assets: the atlas and its mip chain, the small lookup
 * textures for grid, slots and cooked UVs, then the settings and lighting values and the shader
 * defs chosen from them. Many inputs are too short, too long or missing on purpose, because the
 * builders must still return textures of a usable size. Expected bytes are written out, so a
 * change in channel order or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/terrain_material.hpp"

namespace {

using namespace yeln_client::terrain_material;
using yeln_sce::terrain_layer::PreparedSceTerrainLayerGrid;

TEST(TerrainAtlasMips, LevelCountsAndSizes) {
    const struct {
        std::uint32_t w, h, levels;
        std::size_t bytes;
    } cases[] = {
        {1, 1, 1, 4},
        {4, 2, 3, 4 * (8 + 2 + 1)},
        {1024, 512, 11, 0},
        {5, 3, 3, 4 * (15 + 2 + 1)},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> level0(std::size_t{c.w} * c.h * 4, 7);
        const MipChain chain = atlas_mip_chain(level0, c.w, c.h);
        EXPECT_EQ(chain.levels, c.levels) << c.w << "x" << c.h;
        // Zero bytes marks the case whose size is added up separately below.
        if (c.bytes) {
            EXPECT_EQ(chain.data.size(), c.bytes) << c.w << "x" << c.h;
        }
    }
    // 1024 x 512 ends at 1 x 1: the last level is one texel.
    const std::vector<std::uint8_t> big(1024u * 512u * 4u, 9);
    const MipChain chain = atlas_mip_chain(big, 1024, 512);
    std::size_t total = 0;
    // The height reaches 1 one level before the width does and has to be held there, or the last
    // level would count no texels.
    for (std::uint32_t w = 1024, h = 512, l = 0; l < 11; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        total += std::size_t{w} * h * 4;
    EXPECT_EQ(chain.data.size(), total);
    // Averaging equal values must not drift: (9 * 4) >> 2 is 9 again at each level.
    EXPECT_EQ(chain.data.back(), 9);
}

TEST(TerrainAtlasMips, OddEdgesReuseTheLastColumnAndRowAndTruncate) {
    // 3 x 1, red channel 10, 20, 30: level 1 is 1 x 1 from columns 0 and 1
    // (rows clamp to 0): (10 + 20 + 10 + 20) >> 2 = 15.
    std::vector<std::uint8_t> px = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255};
    MipChain chain = atlas_mip_chain(px, 3, 1);
    ASSERT_EQ(chain.levels, 2u);
    // The levels lie one after another without padding: 12 bytes of level 0, then the single texel
    // of level 1 from byte 12.
    ASSERT_EQ(chain.data.size(), 12u + 4u);
    EXPECT_EQ(chain.data[12], 15);
    EXPECT_EQ(chain.data[15], 255);

    // 5 x 3: texel (2, 1) of level 1 reads column 4 twice and rows 2, 2.
    std::vector<std::uint8_t> odd(5 * 3 * 4, 0);
    odd[(2 * 5 + 4) * 4] = 201;  // (4, 2)
    // Level 0 takes 5 * 3 * 4 = 60 bytes, so level 1 starts at byte 60 and its second texel at 64.
    chain = atlas_mip_chain(odd, 5, 3);
    // Level 1 is 2 x 1; texel (1, 0) reads columns 2, 3 and rows 0, 1: nothing set.
    EXPECT_EQ(chain.data[60 + 4], 0);
    // Level 2 (1 x 1) averages level 1's two texels clamped: 0.
    EXPECT_EQ(chain.levels, 3u);
}

// A grid texture has one texel per cell. A base texel holds slot, cell value, 0 and 255; a decal
// texel holds slot, piece, 0 and coverage. A cell is filled only if all of its lists reach that
// far, and otherwise stays zero in all four channels.
TEST(TerrainTexels, GridTexturesTakeTheirListsAndSkipWhatIsShort) {
    PreparedSceTerrainLayerGrid grid;
    grid.cells_per_side = 2;
    grid.base_slots = {1, 2, 3, 4, 5};  // one too many
    grid.cell_values = {6, 7, 8};       // shorter: cell 3 stays empty
    grid.decal_layers[1].slots = {9, 9, 9, 9};
    grid.decal_layers[1].pieces = {5, 15};  // shorter than the slots
    grid.decal_layers[1].coverage = {0, 1, 1, 1};
    // The warning comes back through this flag, so it is cleared before each call to tell the
    // calls apart.
    bool warned = false;
    const auto base = grid_data_texels(grid, false, 0, warned);
    EXPECT_TRUE(warned);
    // Two cells per side make four texels of four bytes; the fifth slot is dropped.
    ASSERT_EQ(base.size(), 16u);
    EXPECT_EQ((std::vector<std::uint8_t>(base.begin(), base.begin() + 12)),
              (std::vector<std::uint8_t>{1, 6, 0, 255, 2, 7, 0, 255, 3, 8, 0, 255}));
    EXPECT_EQ((std::vector<std::uint8_t>(base.begin() + 12, base.end())), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    warned = false;
    const auto decal = grid_data_texels(grid, true, 1, warned);
    EXPECT_TRUE(warned);
    // Cells 2 and 3 have a slot and coverage but no piece, so nothing of them is written.
    EXPECT_EQ(decal, (std::vector<std::uint8_t>{9, 5, 0, 0, 9, 15, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    warned = false;
    // Lists that are all empty mean an unused layer: the texels are zero, and this is not worth a
    // warning.
    const auto empty_layer = grid_data_texels(grid, true, 0, warned);
    EXPECT_FALSE(warned);
    EXPECT_EQ(empty_layer, std::vector<std::uint8_t>(16, 0));
}

TEST(TerrainTexels, SlotLayoutVariantMapAndCookedUvs) {
    yeln_sce::terrain_atlas::TerrainAtlasLayout layout;
    layout.slot_count = 3;
    // Slot coordinates are stored as bytes, so 258 keeps only its low byte, 258 - 256 = 2. The
    // third slot has no entry, and its texel stays zero, alpha included.
    layout.slots = {{1, 0}, {258, 3}};
    EXPECT_EQ(slot_layout_texels(layout), (std::vector<std::uint8_t>{1, 0, 0, 255, 2, 3, 0, 255, 0, 0, 0, 0}));

    const auto variants = variant_map_texels();
    // One texel for each of 18 cell values; the value is the index, so value 13 is found at byte
    // 13 * 4.
    ASSERT_EQ(variants.size(), 18u * 4u);
    EXPECT_EQ(variants[13 * 4], 3);
    EXPECT_EQ(variants[13 * 4 + 1], 3);
    EXPECT_EQ(variants[9 * 4], 4);
    EXPECT_EQ(variants[9 * 4 + 1], 2);

    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.heightmap.width = 3;  // two cells per side: 16 corners
    std::vector<std::array<float, 8>> corners(16);
    // Corner i holds the numbers from 10 * i to 10 * i + 7, so a wrong corner or component can be
    // read off the result.
    for (std::size_t i = 0; i < corners.size(); ++i)
        for (std::size_t k = 0; k < 8; ++k) corners[i][k] = static_cast<float>(i * 10 + k);
    terrain.heightmap.dis_cooked_atlas_uvs = corners;
    // A corner has four UV pairs, but a texel has room for only two, so they are split over two
    // textures. The second argument is the first pair to take. The width is two cells times four
    // corners, with one row per row of cells.
    const FloatTexels pairs01 = cooked_dis_uv_texels(terrain, 0), pairs23 = cooked_dis_uv_texels(terrain, 2);
    EXPECT_EQ(pairs01.width, 8u);
    EXPECT_EQ(pairs01.height, 2u);
    EXPECT_EQ(pairs01.texels[5], (std::array<float, 4>{50, 51, 52, 53}));
    EXPECT_EQ(pairs23.texels[5], (std::array<float, 4>{54, 55, 56, 57}));

    terrain.heightmap.dis_cooked_atlas_uvs->pop_back();  // wrong corner count
    const FloatTexels fallback = cooked_dis_uv_texels(terrain, 0);
    // With 15 corners instead of 16 no cell can be matched, so a single zero texel stands in and
    // the texture still has a valid size.
    EXPECT_EQ(fallback.width, 1u);
    EXPECT_EQ(fallback.texels, (std::vector<std::array<float, 4>>{{0, 0, 0, 0}}));
    EXPECT_EQ(terrain_settings(terrain, 0).cooked_dis_uv_enabled, 1.0f);
}

TEST(TerrainSettings, FieldsFromTheTerrain) {
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.world_config.world_min = -10.0f;
    terrain.world_config.world_size = 300.0f;
    terrain.layer_grid.cells_per_side = 8;
    terrain.atlas_image.width = 1000;  // not a multiple of 64
    terrain.atlas_image.height = 256;
    terrain.atlas_layout.slot_count = 2;
    const TerrainSettingsUniform s = terrain_settings(terrain, 4);
    EXPECT_EQ(s.scene_world_min, -10.0f);
    EXPECT_EQ(s.scene_world_size, 300.0f);
    EXPECT_EQ(s.terrain_grid_size, 8.0f);
    // Only whole tiles count: 1000 / 64 = 15.6 gives 15.
    EXPECT_EQ(s.atlas_tiles_wide, 15.0f);
    EXPECT_EQ(s.atlas_tiles_high, 4.0f);
    EXPECT_EQ(s.slot_count, 2.0f);
    EXPECT_EQ(s.cooked_dis_uv_enabled, 0.0f);
    // The 4 is the argument passed in above; the 6 comes from the function itself.
    EXPECT_EQ(s.scene_point_light_grid, glm::vec4(4.0f, 6.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.fog_params, glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
}

TEST(TerrainSettings, LightingWithAndWithoutAGlobalLight) {
    // Without a light asset, fixed fallback colours and a direction of unit length are used, so
    // the terrain is not black. Missing fog is marked by a 0 in the first fog parameter.
    const auto none = terrain_lighting_fields(std::nullopt, std::nullopt);
    EXPECT_NEAR(none.ambient_light_color.x, 0.38039216f, 1e-6);
    EXPECT_NEAR(none.directional_light_color.z, 0.6313726f, 1e-6);
    EXPECT_NEAR(glm::length(glm::vec3(none.directional_light_direction)), 1.0f, 1e-5);
    EXPECT_EQ(none.directional_light_direction.w, 0.0f);
    EXPECT_EQ(none.fog_params, glm::vec4(0, 0, 1, 0));

    yeln_sce::scene_global_light::SceneGlobalLightAsset light;
    light.ambient_color = {0.0f, 0.5f, 0.25f, 2.0f};  // level 0 -> 1.0; red clamps to 1
    light.sun_color = {0.3f, 1.0f, 1.0f, 1.0f};
    light.sun_scalar = 100.0f;                        // x 0.2 = 20 -> 4
    light.sun_direction = {0.0f, 0.0f, 0.0f};         // degenerate
    const yeln_client::scene_lighting::FogSettings fog{{0.1f, 0.2f, 0.3f}, 5.0f, 50.0f};
    const auto lit = terrain_lighting_fields(light, fog);
    // The asset keeps its level first and the colour in reverse order, so red comes from the last
    // value, 2, and is cut to 1.
    EXPECT_EQ(lit.ambient_light_color, glm::vec4(1.0f, 0.25f, 0.5f, 1.0f));
    EXPECT_EQ(lit.directional_light_color, glm::vec4(4.0f, 4.0f, 4.0f, 1.0f));
    // A zero direction is passed on as zero, since normalising it would divide by zero and give
    // NaN.
    EXPECT_EQ(lit.directional_light_direction, glm::vec4(0.0f));
    EXPECT_EQ(lit.fog_color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    // The leading 1 switches the fog on, and the two distances follow unchanged.
    EXPECT_EQ(lit.fog_params, glm::vec4(1.0f, 5.0f, 50.0f, 0.0f));
}

// The pipeline leaves out what the settings switch off: the cell path not
// taken and a point-light grid without cells or slots.
TEST(TerrainSettings, PipelineDefsFollowTheCellPathAndTheGrid) {
    const struct {
        float cooked;
        glm::vec4 grid;
        std::vector<std::string> defs;
    } cases[] = {
        {0.0f, {4, 6, 0, 0}, {}},
        {1.0f, {4, 6, 0, 0}, {"TERRAIN_COOKED_DIS_UV"}},
        {0.0f, {0, 6, 0, 0}, {"SCENE_POINT_LIGHT_GRID_OFF"}},
        {1.0f, {4, 0, 0, 0}, {"TERRAIN_COOKED_DIS_UV", "SCENE_POINT_LIGHT_GRID_OFF"}},
    };
    // The names are compared as a list, so their order counts too. The last two cases show that a
    // zero in either grid value is enough to switch the grid off.
    for (const auto& c : cases) {
        TerrainMaterial m;
        m.settings.cooked_dis_uv_enabled = c.cooked;
        m.settings.scene_point_light_grid = c.grid;
        std::vector<std::string> names;
        for (const auto& d : m.properties().shader_defs) names.push_back(d.name);
        EXPECT_EQ(names, c.defs) << "cooked " << c.cooked << ", grid " << c.grid.x << " x " << c.grid.y;
    }
}

TEST(TerrainImages, TransparentAtlasPixelsAreZeroedAndMissingMaskIsWhite) {
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.atlas_image.width = 2;
    terrain.atlas_image.height = 1;
    // The first pixel is fully transparent but has a bright colour. It is zeroed before the mip
    // levels are made, so it cannot bleed into its neighbour: level 1 gets 50, where the raw
    // colours would give 150.
    terrain.atlas_image.rgba = {200, 200, 200, 0, 100, 100, 100, 255};
    terrain.layer_grid.cells_per_side = 1;
    const auto images = build_terrain_material_images(terrain);
    EXPECT_EQ(images.atlas.mip_level_count, 2u);
    ASSERT_EQ(images.atlas.data.size(), 12u);
    EXPECT_EQ(images.atlas.data[0], 0);
    EXPECT_EQ(images.atlas.data[8], 50);  // (0 + 100 + 0 + 100) >> 2
    EXPECT_EQ(images.shadow_mask.data, (std::vector<std::uint8_t>{255, 255, 255, 255}));

    // A short atlas buffer is not read past its end.
    terrain.atlas_image.rgba.resize(5);
    // The size asks for 8 bytes and only 5 are there, so the whole atlas is replaced by one texel.
    const auto short_atlas = build_terrain_material_images(terrain);
    EXPECT_EQ(short_atlas.atlas.width, 1u);
    EXPECT_EQ(short_atlas.atlas.data.size(), 4u);
}

}  // namespace
