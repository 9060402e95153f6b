/*
 * Builds small terrain, mesh and water assets whose colours can be worked out by hand. Every atlas
 * tile has a flat colour of its own and the light adds nothing, so a drawn pixel can be traced
 * back to the tile it came from. The functions share only the cell count and the tile colour, keep
 * no state and can be called in any order; each returns a fresh value that the caller may change.
 */
#pragma once
// A synthetic 8 x 8-cell terrain over 8 x 8 world units, and its water, for
// the render tests and the frame-time benchmark.

#include <cstdint>

#include <glm/vec3.hpp>
#include <yeln_sce/terrain_mesh.hpp>
#include <yeln_sce/terrain_scene.hpp>
#include <yeln_sce/terrain_water.hpp>

namespace terrain_fixture {

// Used both as cells per side and as world size, so one cell is one world unit wide.
inline constexpr std::uint32_t CELLS = 8;

// Red tells the column and green the row. Over 16 x 4 tiles they stay within 10 to 235 and 10 to
// 190, so they fit a byte and no two tiles match. A larger atlas would overflow red from column 17
// on.
inline glm::ivec3 tile_color(std::uint32_t tx, std::uint32_t ty) {
    return {static_cast<int>(tx * 15 + 10), static_cast<int>(ty * 60 + 10), 200};
}

// An atlas of 16 x 4 tiles (two slots side by side); tile (15, 3) is clear.
inline yeln_sce::terrain_scene::TerrainSceneAssets synthetic_terrain() {
    yeln_sce::terrain_scene::TerrainSceneAssets t;
    t.world_config.world_min = 0.0f;
    t.world_config.world_size = static_cast<float>(CELLS);
    auto& atlas = t.atlas_image;
    atlas.width = 1024;
    atlas.height = 256;
    atlas.rgba.resize(std::size_t{atlas.width} * atlas.height * 4);
    for (std::uint32_t y = 0; y < atlas.height; ++y)
        for (std::uint32_t x = 0; x < atlas.width; ++x) {
            // Tiles are 64 pixels wide and high, which gives 1024 / 64 = 16 columns and 256 / 64 =
            // 4 rows.
            const auto c = tile_color(x / 64, y / 64);
            auto* p = &atlas.rgba[(std::size_t{y} * atlas.width + x) * 4];
            const bool clear = x / 64 == 15 && y / 64 == 3;
            p[0] = static_cast<std::uint8_t>(c.x);
            p[1] = static_cast<std::uint8_t>(c.y);
            p[2] = static_cast<std::uint8_t>(c.z);
            // Only alpha marks the clear tile; its colour bytes stay set, so a sampler that
            // ignored alpha would show them.
            p[3] = clear ? 0 : 255;
        }
    t.atlas_layout.slot_count = 2;
    t.atlas_layout.slots = {{0, 0}, {1, 0}};
    auto& grid = t.layer_grid;
    grid.cells_per_side = CELLS;
    for (std::uint32_t row = 0; row < CELLS; ++row)
        for (std::uint32_t col = 0; col < CELLS; ++col) {
            // Slots alternate by row, and the cell values run from 0 to 17 and start again: row 2,
            // column 2 is cell 18 and gets 0.
            grid.base_slots.push_back(static_cast<std::uint8_t>(row % 2));
            grid.cell_values.push_back(static_cast<std::uint8_t>((row * CELLS + col) % 18));
        }
    // Every layer gets full lists of 64 zeros, so that single cells can be set by index below and
    // no list is shorter than the grid.
    for (auto& layer : grid.decal_layers) {
        layer.slots.assign(CELLS * CELLS, 0);
        layer.pieces.assign(CELLS * CELLS, 0);
        layer.coverage.assign(CELLS * CELLS, 0);
    }
    // Texture cell 0 gets piece 5 of slot 1; cell 1 has a piece but no presence.
    grid.decal_layers[0].slots[0] = 1;
    grid.decal_layers[0].pieces[0] = 5;
    grid.decal_layers[0].coverage[0] = 1;
    grid.decal_layers[1].pieces[1] = 15;
    // Plain white light: ambient 1, no sun.
    yeln_sce::scene_global_light::SceneGlobalLightAsset light;
    light.ambient_color = {1.0f, 1.0f, 1.0f, 1.0f};
    light.sun_color = {0.0f, 0.0f, 0.0f, 0.0f};
    light.sun_direction = {0.0f, -1.0f, 0.0f};
    t.global_light = light;
    return t;
}

// A flat square centred on the origin, from -4 to 4 in x and z, with u along x and v along z. Both
// triangles are wound so that their front side faces up, like the normals.
inline yeln_sce::terrain_mesh::TerrainMeshData flat_mesh() {
    yeln_sce::terrain_mesh::TerrainMeshData m;
    const float s = CELLS / 2.0f;
    m.positions = {{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}};
    m.normals.assign(4, {0, 1, 0});
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.indices = {0, 2, 1, 0, 3, 2};
    return m;
}

// One frame of a single opaque colour, so the picture does not depend on the animation clock, and
// a white mask. The colour parts are cut to bytes and must lie between 0 and 255.
inline yeln_sce::terrain_water::TerrainWaterAssets water_assets(glm::ivec3 frame_color) {
    yeln_sce::terrain_water::TerrainWaterAssets water;
    yeln_dds::DecodedDdsImage frame;
    frame.width = frame.height = 2;
    for (int i = 0; i < 4; ++i)
        frame.rgba.insert(frame.rgba.end(), {static_cast<std::uint8_t>(frame_color.x),
                                             static_cast<std::uint8_t>(frame_color.y),
                                             static_cast<std::uint8_t>(frame_color.z), 255});
    water.frames = {frame};
    water.mask.width = water.mask.height = 1;
    water.mask.rgba = {255, 255, 255, 255};
    water.surface_height = 1.0f;
    return water;
}

}  // namespace terrain_fixture
