#pragma once
// What the scene materials share: the lighting fields of their uniform
// blocks (one std140 layout, the GLSL struct of the same name in
// scene_material_lighting.glsl) and the binding of the five point-light grid
// textures.

#include <cstdint>
#include <vector>

#include <engine/render/material.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene/scene_point_light_grid.hpp"

namespace yeln_client::scene_material_lighting {

struct alignas(16) SceneMaterialLighting {
    glm::vec3 ambient{0.0f};
    float unlit = 0.0f;  // > 0.5: drawn at full brightness
    glm::vec3 diffuse{0.0f};
    float diffuse_pad = 0.0f;
    glm::vec3 light_dir{0.0f, -1.0f, 0.0f};  // where the sun's light travels
    float light_dir_pad = 0.0f;
    float scene_world_min = 0.0f;
    float scene_world_size = 0.0f;
    float pad0 = 0.0f;
    float pad1 = 0.0f;
    glm::vec4 scene_point_light_grid{0.0f};  // cells per side, slots per cell
};
static_assert(sizeof(SceneMaterialLighting) == 80);
static_assert(offsetof(SceneMaterialLighting, diffuse) == 16);
static_assert(offsetof(SceneMaterialLighting, light_dir) == 32);
static_assert(offsetof(SceneMaterialLighting, scene_world_min) == 48);
static_assert(offsetof(SceneMaterialLighting, scene_point_light_grid) == 64);

// The sun and ambient a scene without a global light is lit with.
inline constexpr glm::vec3 DEFAULT_AMBIENT = glm::vec3{97.0f / 255.0f, 114.0f / 255.0f, 130.0f / 255.0f};
inline constexpr glm::vec3 DEFAULT_DIFFUSE = glm::vec3{243.0f / 255.0f, 217.0f / 255.0f, 161.0f / 255.0f};
inline constexpr glm::vec3 DEFAULT_LIGHT_DIR{-0.5416955f, -0.6427535f, 0.5416955f};

// The pipeline defs for what a material's lighting fields switch off, so the
// shader leaves that work out instead of branching around it per pixel.
inline bool point_light_grid_off(const glm::vec4& grid) { return !(grid.x > 0.0f && grid.y > 0.0f); }
inline void add_lighting_defs(std::vector<engine::gpu::ShaderDef>& defs, const glm::vec4& grid) {
    if (point_light_grid_off(grid)) defs.push_back({"SCENE_POINT_LIGHT_GRID_OFF", ""});
}
inline void add_lighting_defs(std::vector<engine::gpu::ShaderDef>& defs, const SceneMaterialLighting& lighting) {
    if (lighting.unlit > 0.5f) defs.push_back({"SCENE_MATERIAL_UNLIT", ""});
    add_lighting_defs(defs, lighting.scene_point_light_grid);
}

// Lit by the default sun, with no point-light grid.
inline SceneMaterialLighting default_lighting() {
    SceneMaterialLighting l;
    l.ambient = DEFAULT_AMBIENT;
    l.diffuse = DEFAULT_DIFFUSE;
    l.light_dir = DEFAULT_LIGHT_DIR;
    return l;
}

inline constexpr const char* LIGHTING_MODULE = "yeln::scene_material_lighting";

// The grid textures at `first`, `first` + 2, … (texel loads, so not filterable).
inline void add_point_light_grid_bindings(std::vector<engine::MaterialBinding>& bindings, std::uint32_t first) {
    for (std::uint32_t i = 0; i < 5; ++i)
        bindings.push_back(engine::MaterialBinding::texture(first + 2 * i, false,
                                                            engine::gpu::TextureSampleType::UnfilterableFloat));
}

// A material's five `scene_point_light_grid_*_texture` handles; absent ones
// bind the engine's fallback image.
template <class M>
void bind_point_light_grid(engine::MaterialValues& v, const M& m, std::uint32_t first) {
    v.texture(first, m.scene_point_light_grid_ambient_texture);
    v.texture(first + 2, m.scene_point_light_grid_attenuation_spot_texture);
    v.texture(first + 4, m.scene_point_light_grid_color_falloff_texture);
    v.texture(first + 6, m.scene_point_light_grid_direction_spot_texture);
    v.texture(first + 8, m.scene_point_light_grid_position_range_texture);
}

template <class M>
void set_point_light_grid(M& m, const scene_point_light_grid::ScenePointLightGridTextures& grid) {
    m.scene_point_light_grid_ambient_texture = grid.ambient;
    m.scene_point_light_grid_attenuation_spot_texture = grid.attenuation_spot;
    m.scene_point_light_grid_color_falloff_texture = grid.color_falloff;
    m.scene_point_light_grid_direction_spot_texture = grid.direction_spot;
    m.scene_point_light_grid_position_range_texture = grid.position_range;
}

}  // namespace yeln_client::scene_material_lighting
