#pragma once
// The terrain's own material: a 144-byte settings block and fifteen textures,
// all built on the CPU when a scene loads. Per-cell textures keep the terrain
// data's mirrored column order; the shader mirrors its lookup to match.

#include <array>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <engine/assets/assets.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <glm/vec4.hpp>
#include <yeln_sce/scene_global_light.hpp>
#include <yeln_sce/terrain_layer.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include "scene/scene_lighting.hpp"
#include "scene/scene_point_light_grid.hpp"

namespace yeln_client::terrain_material {

// Mirrors the shader's std140 block field by field.
struct TerrainSettingsUniform {
    float scene_world_min = 0.0f;
    float scene_world_size = 0.0f;
    float terrain_grid_size = 0.0f;
    float atlas_tiles_wide = 0.0f;
    float atlas_tiles_high = 0.0f;
    float slot_count = 0.0f;
    float slot_tile_columns = 8.0f;
    float slot_tile_rows = 4.0f;
    float tile_pixel_inset = 0.0078125f;
    float variant_map_count = 18.0f;
    float shadow_strength = 0.55f;
    float cooked_dis_uv_enabled = 0.0f;
    glm::vec4 ambient_light_color{0.0f};
    glm::vec4 directional_light_color{0.0f};
    glm::vec4 directional_light_direction{0.0f};
    glm::vec4 scene_point_light_grid{0.0f};
    glm::vec4 fog_color{0.0f};
    glm::vec4 fog_params{0.0f, 0.0f, 1.0f, 0.0f};
};
static_assert(sizeof(TerrainSettingsUniform) == 144);
static_assert(offsetof(TerrainSettingsUniform, cooked_dis_uv_enabled) == 44);
static_assert(offsetof(TerrainSettingsUniform, ambient_light_color) == 48);
static_assert(offsetof(TerrainSettingsUniform, directional_light_direction) == 80);
static_assert(offsetof(TerrainSettingsUniform, scene_point_light_grid) == 96);
static_assert(offsetof(TerrainSettingsUniform, fog_params) == 128);

inline constexpr std::uint32_t ATLAS_TILE_PIXELS = 64;
inline constexpr std::uint32_t VARIANT_COUNT = 18;
// The tile (column, row) of each base variant inside its slot's 8 x 4 block.
inline constexpr std::array<std::array<std::uint8_t, 2>, VARIANT_COUNT> VARIANT_TILES = {{
    {0, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1},
    {4, 2}, {5, 2}, {6, 2}, {7, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3},
}};

// Level 0 followed by each smaller level down to 1 x 1, each level a 2 x 2
// box filter with the last row and column reused at odd edges.
struct MipChain {
    std::vector<std::uint8_t> data;
    std::uint32_t levels = 1;
};
MipChain atlas_mip_chain(std::span<const std::uint8_t> level0, std::uint32_t width, std::uint32_t height);

// RGBA8 texels of the base cell texture (decal false) or of decal layer
// `layer` (0-2), n x n. Lists longer than n x n are cut; what a short list
// leaves stays zero. `warned` is set when anything was cut or short.
std::vector<std::uint8_t> grid_data_texels(const yeln_sce::terrain_layer::PreparedSceTerrainLayerGrid& grid, bool decal,
                                           std::size_t layer, bool& warned);
std::vector<std::uint8_t> slot_layout_texels(const yeln_sce::terrain_atlas::TerrainAtlasLayout& layout);
std::vector<std::uint8_t> variant_map_texels();
// (u, v of pair `first`, u, v of pair `first + 1`) per corner, 4c x c texels;
// one zero texel when there is no cooked data or the corner count is wrong.
struct FloatTexels {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::vector<std::array<float, 4>> texels{{0.0f, 0.0f, 0.0f, 0.0f}};
};
FloatTexels cooked_dis_uv_texels(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain, std::size_t first_pair);

// The fields that sync_scene_presentation rewrites.
struct TerrainLightingFields {
    glm::vec4 ambient_light_color{0.0f};
    glm::vec4 directional_light_color{0.0f};
    glm::vec4 directional_light_direction{0.0f};
    glm::vec4 fog_color{0.0f};
    glm::vec4 fog_params{0.0f, 0.0f, 1.0f, 0.0f};
};
TerrainLightingFields terrain_lighting_fields(
    const std::optional<yeln_sce::scene_global_light::SceneGlobalLightAsset>& light,
    const std::optional<scene_lighting::FogSettings>& fog);

struct TerrainMaterial {
    TerrainSettingsUniform settings;
    engine::Handle<engine::Image> atlas;
    engine::Handle<engine::Image> base_cell;
    std::array<engine::Handle<engine::Image>, 3> decal_layers;
    engine::Handle<engine::Image> slot_layout;
    engine::Handle<engine::Image> variant_map;
    engine::Handle<engine::Image> shadow_mask;
    scene_point_light_grid::ScenePointLightGridTextures point_light_grid;
    engine::Handle<engine::Image> cooked_dis_uv01;
    engine::Handle<engine::Image> cooked_dis_uv23;

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    // The cell composition and the point-light grid the settings choose, as pipeline defs.
    engine::MaterialProperties properties() const;
};

// The fifteen images before they enter the store, in binding order.
struct TerrainMaterialImages {
    engine::Image atlas;
    engine::Image base_cell;
    std::array<engine::Image, 3> decal_layers;
    engine::Image slot_layout;
    engine::Image variant_map;
    engine::Image shadow_mask;
    engine::Image cooked_dis_uv01;
    engine::Image cooked_dis_uv23;
};
TerrainMaterialImages build_terrain_material_images(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);
TerrainSettingsUniform terrain_settings(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                        std::uint32_t point_light_grid_size);

TerrainMaterial create_terrain_material(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                        engine::Assets<engine::Image>& images);
void sync_scene_presentation(TerrainMaterial& material, const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);

}  // namespace yeln_client::terrain_material
