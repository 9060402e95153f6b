#pragma once
// The sky and far background: the scene's textured layers on domes that
// travel with the camera, drawn by the environment camera on layer 1, and
// the colour the frame is cleared to behind them.

#include <cstdint>
#include <optional>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <yeln_sce/scene_environment.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::scene_environment {

struct SceneEnvironmentMaterialExtension {
    // The renderer's bind groups end at binding 31; the last one is free in
    // the standard material.
    static constexpr std::uint32_t RESERVED_BINDING = 31;
    glm::vec4 reserved{0.0f};
    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const { values.uniform(RESERVED_BINDING, reserved); }
    // The sky is the main camera's backdrop: drawn after the scene's opaque
    // meshes, only where they left the frame uncovered.
    void adjust(engine::MaterialProperties& properties) const;
};
using SceneEnvironmentMaterial =
    engine::ExtendedMaterial<engine::StandardMaterial, SceneEnvironmentMaterialExtension>;

struct SceneEnvironmentTextureScroll {
    engine::Handle<SceneEnvironmentMaterial> material;
    float offset = 0.0f;
};

// 0, 1 or 2 (the layer's slot); absent otherwise.
std::optional<std::uint32_t> projection_code(const yeln_sce::scene_environment::SceneEnvironmentLayerAsset& layer);

struct DomeGeometry {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;  // empty for panoramas
    std::vector<std::uint32_t> indices;
};
DomeGeometry layer_geometry(std::optional<std::uint32_t> projection);

engine::Mesh mesh_from_positions(const std::vector<glm::vec3>& positions, const std::vector<glm::vec2>& uvs,
                                 const std::vector<glm::vec4>* colors, const std::vector<std::uint32_t>& indices);

// The clear colour for the environment (linear 0-1 sRGB components), or
// nothing when there is neither a packed colour nor a layer.
std::optional<glm::vec3> environment_clear_color(const yeln_sce::scene_environment::SceneEnvironmentAssets& environment);

std::optional<engine::Entity> spawn_scene_environment(
    engine::World& world, const std::optional<yeln_sce::scene_environment::SceneEnvironmentAssets>& environment,
    float terrain_origin, float terrain_side);
void despawn_scene_environment(engine::Commands& commands,
                               engine::Query<engine::Entity, engine::With<SceneEnvironmentRoot>> roots);

void follow_scene_environment_camera(
    engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::Without<SceneEnvironmentRoot>> cameras,
    engine::Query<engine::Mut<engine::Transform>, engine::With<SceneEnvironmentRoot>, engine::Without<MainCamera>> roots);
void sync_scene_environment_camera(
    engine::Query<const engine::Transform&, const engine::Projection&, engine::With<MainCamera>,
                  engine::Without<SceneEnvironmentCamera>>
        main,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<engine::Projection>, engine::With<SceneEnvironmentCamera>,
                  engine::Without<MainCamera>>
        environment);
void tick_scene_environment_textures(engine::Query<engine::Mut<SceneEnvironmentTextureScroll>> scrolls,
                                     engine::ResMut<engine::Assets<SceneEnvironmentMaterial>> materials);

void plugin(engine::App& app);

}  // namespace yeln_client::scene_environment
