#pragma once
// The scene's water: one flat square over the whole scene with its own
// material, in one of three looks chosen every frame from the reflectivity
// option (navy, animated frames, or a live mirror image from a second
// camera), plus optional shore strips.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <yeln_dds/dds.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>
#include <yeln_sce/terrain_shore.hpp>
#include <yeln_sce/terrain_water.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::scene_loader {
struct SceneTerrain;
}

namespace yeln_client::terrain_water {

// Mirrors the shader's std140 block field by field.
struct TerrainWaterSettingsUniform {
    float scene_world_min = 0.0f;
    float scene_world_size = 0.0f;
    float water_opacity = 0.9f;
    float water_tile_repeat = 0.0f;
    glm::vec4 water_tint{0.0f, 0.0f, 0.0f, 1.0f};
    float reflection_quality = 0.0f;
    float bump_strength = 0.05f;
    float bump_tile_repeat = 10.0f;
    float bump_time_seconds = 0.0f;
    glm::vec2 bump_scroll_speed{0.05f, 0.07f};
    glm::vec2 padding{0.0f};
    glm::mat4 reflection_clip_from_world{1.0f};
};
static_assert(sizeof(TerrainWaterSettingsUniform) == 128);
static_assert(offsetof(TerrainWaterSettingsUniform, water_tint) == 16);
static_assert(offsetof(TerrainWaterSettingsUniform, reflection_quality) == 32);
static_assert(offsetof(TerrainWaterSettingsUniform, bump_time_seconds) == 44);
static_assert(offsetof(TerrainWaterSettingsUniform, bump_scroll_speed) == 48);
static_assert(offsetof(TerrainWaterSettingsUniform, reflection_clip_from_world) == 64);

struct TerrainWaterMaterial {
    TerrainWaterSettingsUniform settings;
    engine::Handle<engine::Image> water_frame;
    engine::Handle<engine::Image> water_mask;
    engine::Handle<engine::Image> reflection;
    engine::Handle<engine::Image> water_bump;

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
};

struct TerrainWaterAnimator {
    std::vector<engine::Handle<engine::Image>> frames;
    engine::Handle<TerrainWaterMaterial> material;
    std::uint32_t frame_index = 0;
    float frames_per_second = 0.0f;
    // Wrapped at a whole number of animation cycles so it never loses
    // precision in a long session.
    float elapsed_seconds = 0.0f;
};
struct TerrainWaterReflectionCamera {
    engine::Handle<TerrainWaterMaterial> material;
    float plane_height = 0.0f;
    // The square the surface covers on x and z; a size of 0 leaves it
    // unknown, and the surface then counts as always in view.
    float world_min = 0.0f;
    float world_size = 0.0f;
};

// Whether a camera with this clip-from-world sees any of the water square
// (x and z from world_min to world_min + world_size, at plane_height): the
// reflection is drawn only for a surface in view.
bool water_surface_in_view(const glm::mat4& clip_from_world, float plane_height, float world_min, float world_size);

// Entities that exist only to be seen in the reflection.
struct WaterReflectionOnly {};

inline constexpr float WATER_SURFACE_LIFT = 0.05f;
inline constexpr float SHORE_LIFT = 0.08f;
inline constexpr std::uint32_t REFLECTION_SIZE = 512;

// "#rrggbb" after trimming, else the default (144, 166, 176)/255.
glm::vec3 water_tint(const std::optional<std::string>& text);
// 0 navy, 1 animated frames, 2 mirror.
std::uint32_t reflection_quality(std::uint8_t reflectivity);
// The frame shown `elapsed` seconds in; `current` when there is nothing to animate.
std::uint32_t water_frame_index(float elapsed, float frames_per_second, std::size_t frame_count, std::uint32_t current);
// Where the elapsed clock may wrap without changing any frame or bump phase.
float wrap_water_clock(float elapsed, float frames_per_second, std::size_t frame_count);

engine::Mesh water_quad_mesh(float extent_size);
// Nothing when the strip yields no triangle.
std::optional<engine::Mesh> shore_strip_mesh(const yeln_sce::terrain_shore::TerrainShoreStrip& strip);

engine::Image rgba_image(const yeln_dds::DecodedDdsImage& image, engine::gpu::AddressMode address,
                         engine::gpu::TextureFormat format);

// The reflection's world-from-camera: the main camera mirrored across y = h.
glm::mat4 mirrored_world_from_camera(const glm::mat4& world_from_main, float plane_height);
// The water plane in the mirrored camera's view space, as (n, w).
glm::vec4 reflection_clip_plane(const glm::mat4& world_from_main, float plane_height);
engine::Projection reflection_projection(const engine::Projection& main, const glm::mat4& world_from_main,
                                         float plane_height);

std::optional<engine::Entity> spawn_terrain_water(engine::World& world,
                                                  const std::optional<yeln_sce::terrain_water::TerrainWaterAssets>& water,
                                                  float world_min, float world_size);
void despawn_terrain_water(engine::Commands& commands,
                           engine::Query<engine::Entity, engine::With<TerrainWaterRoot>> roots);

void tick_terrain_water(engine::Res<engine::Time<>> time, engine::Query<engine::Mut<TerrainWaterAnimator>> animators,
                        engine::ResMut<engine::Assets<TerrainWaterMaterial>> materials);
void sync_terrain_water_reflection(
    engine::ResOpt<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
    engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::Query<const engine::Transform&, const engine::Projection&, engine::With<MainCamera>,
                  engine::Without<TerrainWaterReflectionCamera>>
        main,
    engine::Query<const TerrainWaterReflectionCamera&, engine::Mut<engine::Camera>, engine::Mut<engine::Transform>,
                  engine::Mut<engine::Projection>, engine::Mut<engine::RenderLayers>, engine::Without<MainCamera>>
        reflections,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<WaterReflectionOnly>> reflection_only,
    engine::ResMut<engine::Assets<TerrainWaterMaterial>> materials);

void tag_new_player_meshes_for_water_reflection(
    engine::Commands commands, engine::Query<engine::Entity, engine::Added<PlayerCharacter>> players,
    engine::Query<const engine::Children&> children, engine::Query<engine::Entity, engine::With<engine::Mesh3d>> meshes);

void plugin(engine::App& app);

}  // namespace yeln_client::terrain_water
