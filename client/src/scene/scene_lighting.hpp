#pragma once
// The scene's global light, its local lights and its fog, turned into engine
// lights, the camera's distance fog and the values the scene materials take.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <yeln_dfm_client/controller/screen_state.hpp>
#include <yeln_sce/scene_global_light.hpp>
#include <yeln_sce/scene_light.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::scene_lighting {

// Three materials fall back to a sun direction of their own; they are close
// but not equal, and each material keeps its value.
inline constexpr glm::vec3 TERRAIN_DEFAULT_SUN_DIRECTION{-0.54167527f, -0.642787635f, 0.54167527f};
inline constexpr glm::vec3 DURIZIRIR_DEFAULT_SUN_DIRECTION{-0.5416753f, -0.6427876f, 0.5416753f};
inline constexpr glm::vec3 ANIMATED_THING_DEFAULT_SUN_DIRECTION{-0.5416955f, -0.6427535f, 0.5416955f};

// Local lights on or off for the whole run (YELN_SCENE_LOCAL_LIGHTS).
struct LocalLightingState {
    bool enabled = false;
    bool operator==(const LocalLightingState&) const = default;
};
// On only for the exact on-words, without trimming.
bool local_lights_switch(std::optional<std::string_view> value);
LocalLightingState local_lighting_state_from_env();

struct FogSettings {
    glm::vec3 color{0.0f};
    float start = 0.0f;
    float end = 0.0f;
    bool operator==(const FogSettings&) const = default;
};

struct FogComputation {
    FogSettings fog;
    std::uint32_t packed_color = 0;
    float scale = 0.0f;
};
// The arithmetic behind the fog settings, without the diagnostic line.
std::optional<FogComputation> compute_scene_fog(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);
std::string fog_line(const FogComputation& fog);
// Prints the "[FOG]" line to standard error when there is fog.
std::optional<FogSettings> scene_fog_settings(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);
std::optional<engine::DistanceFog> scene_distance_fog(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);

glm::vec4 scene_lio_diffuse_color(const yeln_sce::scene_light::SceneLightObject& light);
float scene_lio_light_intensity(const yeln_sce::scene_light::SceneLightObject& light);

inline constexpr std::size_t MAX_LOCAL_LIGHTS = 512;

// One local light as spawned (a point light, or a spot light facing `direction`).
struct LocalLightSpec {
    bool spot = false;
    glm::vec4 color{1.0f};
    float intensity = 0.0f;
    float range = 0.001f;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, -1.0f, 0.0f};
    float inner_angle = 0.0f;
    float outer_angle = 0.0f;
};
LocalLightSpec local_light_spec(const yeln_sce::scene_light::SceneLightObject& light);

// Prints its "[LIGHTING]" line to standard output.
void spawn_scene_local_lights(engine::Commands& commands,
                              std::span<const yeln_sce::scene_light::SceneLightObject> lights, bool enabled);
void despawn_scene_local_lights(engine::Commands& commands,
                                engine::Query<engine::Entity, engine::With<SceneLocalLightRoot>> roots);

// What the scene materials receive.
struct ScenePresentation {
    glm::vec3 ambient{0.0f};
    glm::vec3 diffuse{0.0f};
    glm::vec3 light_dir{0.0f};
    float scene_world_min = 0.0f;
    float scene_world_size = 0.0f;
    glm::vec4 scene_point_light_grid{0.0f};
    glm::vec4 fog_color{0.0f};
    // w is the material's own (alpha cutoff); 0 here.
    glm::vec4 fog_params{0.0f, 0.0f, 1.0f, 0.0f};
    bool operator==(const ScenePresentation&) const = default;
};
ScenePresentation scene_presentation(const std::optional<yeln_sce::scene_global_light::SceneGlobalLightAsset>& light,
                                     float world_min, float world_size, std::uint32_t grid_cells,
                                     const std::optional<FogSettings>& fog);

// The three global lights as one frame sets them.
struct GlobalLightSetup {
    engine::AmbientLight ambient;
    engine::DirectionalLight key;
    glm::vec3 key_position{0.0f};
    engine::DirectionalLight fill;
    glm::vec3 fill_position{0.0f};
};
GlobalLightSetup global_light_setup(const std::optional<yeln_sce::scene_global_light::SceneGlobalLightAsset>& light);

// The scene whose global light the three lights show.
struct AppliedSceneLight {
    std::optional<std::optional<std::string>> path;  // outer: nothing applied yet
    std::optional<yeln_dfm_client::controller::screen_state::DfmScreenState> auth_screen;
};

void sync_local_lighting_visibility(
    engine::Res<LocalLightingState> state,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<SceneLocalLightRoot>> lights);
void disable_dynamic_shadows(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::With<engine::Mesh3d>, engine::Without<engine::NotShadowCaster>> casters,
    engine::Query<engine::Entity, engine::With<engine::Mesh3d>, engine::Without<engine::NotShadowReceiver>> receivers);

}  // namespace yeln_client::scene_lighting

namespace yeln_client::scene_loader {
struct SceneTerrain;
}

namespace yeln_client::scene_lighting {

void sync_scene_lighting(
    engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::Query<engine::Mut<engine::AmbientLight>, engine::With<SceneAmbientLightRoot>> ambient,
    engine::Query<engine::Mut<engine::DirectionalLight>, engine::Mut<engine::Transform>, engine::With<SceneKeyLightRoot>>
        key,
    engine::Query<engine::Mut<engine::DirectionalLight>, engine::Mut<engine::Transform>,
                  engine::With<SceneFillLightRoot>, engine::Without<SceneKeyLightRoot>>
        fill,
    engine::Local<AppliedSceneLight> applied);

void plugin(engine::App& app);

}  // namespace yeln_client::scene_lighting
