#pragma once
// The material of the scene's static legacy meshes: one texture times a
// tint, a two-sided sun Lambert term with ambient, the point-light grid,
// an authored alpha cutoff and linear fog.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include "scene/scene_material_lighting.hpp"
#include "scene/scene_point_light_grid.hpp"

namespace yeln_client::scene_mesh_material {

// Mirrors the shader's std140 block field by field.
struct SceneMeshMaterialUniform {
    glm::vec4 base_color{1.0f};
    glm::vec4 fog_color{0.0f};
    // x fog on, y start, z end, w alpha cutoff (negative: never discard,
    // texture alpha passes through).
    glm::vec4 fog_params{0.0f, 0.0f, 1.0f, 0.0f};
    scene_material_lighting::SceneMaterialLighting lighting;
};
static_assert(sizeof(SceneMeshMaterialUniform) == 128);
static_assert(offsetof(SceneMeshMaterialUniform, fog_params) == 32);
static_assert(offsetof(SceneMeshMaterialUniform, lighting) == 48);

struct SceneMeshMaterial {
    SceneMeshMaterialUniform uniform;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_ambient_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_attenuation_spot_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_color_falloff_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_direction_spot_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_position_range_texture;
    engine::Handle<engine::Image> color_texture;
    engine::AlphaMode alpha_mode = engine::AlphaMode::Opaque;
    bool double_sided = false;

    void set_point_light_grid(const scene_point_light_grid::ScenePointLightGridTextures& grid);

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
};

struct SceneMeshFog {
    glm::vec4 fog_color{0.0f};
    glm::vec4 fog_params{0.0f, 0.0f, 1.0f, 0.0f};
    static SceneMeshFog from_terrain_assets(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);
    bool operator==(const SceneMeshFog&) const = default;
};

// A fresh 1 x 1 opaque white image for meshes without a texture.
engine::Handle<engine::Image> white_pixel_texture(engine::Assets<engine::Image>& images);

// Registers the material type.
void plugin(engine::App& app);

}  // namespace yeln_client::scene_mesh_material
