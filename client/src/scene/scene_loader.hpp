#pragma once
// Staged scene loading: a request in PendingSceneLoad becomes a scene on
// screen without stalling frames. The scene file is read and the terrain data
// built on a background task; the old scene comes down and the new one goes up
// one stage per frame; the trees decode on a second task. Spawners of other
// subsystems are reached through SceneLoaderSeams.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/image.hpp>
#include <engine/tasks/task_pool.hpp>
#include <glm/vec3.hpp>
#include <yeln_dfm_client/controller/screen_state.hpp>
#include <yeln_sce/terrain_mesh.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include "scene/scene_lighting.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_navigation.hpp"
#include "scene/scene_point_light_grid.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"

namespace yeln_client::scene_loader {

using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
using TerrainExtent = scene_navigation::TerrainExtent;

inline constexpr std::string_view LOGIN_SCENE_REFUSAL = "Scene 100 is the login/auth scene, not a gameplay scene.";

// How the last taken request ended, so the loading screen can end on it even
// when nothing was loaded.
enum class SceneLoadOutcome : std::uint8_t { Loaded, AlreadyResident, Refused, Failed, WorldDisabled };

struct SceneLoadProgress {
    std::optional<std::string> scene_path;
    float progress = 0.0f;
    bool active = false;
    std::optional<SceneLoadOutcome> outcome;
    // The path of the request `outcome` answers.
    std::optional<std::string> outcome_path;

    bool is_loading(std::string_view path) const;
    bool operator==(const SceneLoadProgress&) const = default;
};

enum class SceneLoadStage : std::uint8_t {
    BaseScene = 0,
    StartDurizIrirs = 1,
    WaitDurizIrirs = 2,
    SpawnDurizIrirs = 3,
    StaticThings = 4,
    AnimatedThings = 5,
    Finish = 6,
};

// How the login scene is dressed for a screen: read on the loader's worker,
// put into the scene record on the main thread.
struct AuthSceneEnvironment {
    yeln_sce::scene_environment::SceneEnvironmentBlock block;
    // Kept from the record when none loaded.
    std::optional<yeln_sce::scene_environment::SceneEnvironmentAssets> environment;
    std::optional<yeln_sce::scene_global_light::SceneGlobalLightAsset> global_light;

    void insert_into(yeln_sce::terrain_scene::TerrainSceneAssets& scene) &&;
};

struct PreparedSceneLoad {
    std::string scene_path;
    std::vector<std::uint8_t> scene_bytes;
    std::string scene_id;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    yeln_sce::terrain_mesh::TerrainMeshData terrain_mesh;
    TerrainExtent extent{};
    float min_height = 0.0f;
    std::optional<DfmScreenState> auth_screen;
    std::optional<AuthSceneEnvironment> auth_environment;
};

// The loaded scene; replaced by the next finished load.
struct SceneTerrain {
    std::string scene_path;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    scene_point_light_grid::ScenePointLightGridTextures point_light_grid;
    TerrainExtent extent{};
    std::optional<DfmScreenState> auth_screen;
};

// One decoded tree placement and where it stands.
struct DurizIrirPlacement {
    float world_x = 0.0f;
    float world_z = 0.0f;
    // The tree decoder's own record of the placement.
    std::shared_ptr<const void> instance;
};

// What the tree task hands back: the decoded models and the placements.
struct DurizIrirSceneLoad {
    std::shared_ptr<const void> cache;
    std::size_t cached_types = 0;
    std::vector<DurizIrirPlacement> placements;
};

// The current scene's decoded tree models: emptied when a scene's trees
// start, filled when they decode.
struct DurizIrirTreeCache {
    std::shared_ptr<const void> cache;
    std::size_t cached_types = 0;
};

// The calls into other subsystems' spawners. Each is optional; a missing one
// is skipped. The two task seams run on worker threads and must only read
// what they are given.
struct SceneLoaderSeams {
    using Catalog = yeln_archive::catalog::LpqCatalog;
    // Worker thread: read how the login scene at `scene_path` is dressed for a
    // screen; none leaves the scene as loaded.
    std::function<std::optional<AuthSceneEnvironment>(const Catalog&, DfmScreenState, std::string_view scene_path)>
        read_auth_environment;
    // Worker thread: decode the scene's trees.
    std::function<std::expected<DurizIrirSceneLoad, std::string>(const Catalog&, const std::filesystem::path& game_dir,
                                                                 std::span<const std::uint8_t> scene_bytes,
                                                                 const TerrainExtent&)>
        load_durizirir_scene;
    // The local player, character previews (not portraits), remote players
    // with their registry, monsters and NPCs.
    std::function<void(engine::Commands&)> despawn_scene_actors;
    std::function<void(engine::Commands&, const PreparedSceneLoad&)> spawn_terrain;
    std::function<void(engine::Commands&, const PreparedSceneLoad&)> spawn_terrain_water;
    std::function<void(engine::Commands&, const PreparedSceneLoad&)> spawn_scene_environment;
    std::function<std::optional<std::string>(const Catalog&, DfmScreenState)> load_auth_bgm_override;
    std::function<void(engine::Commands&, const PreparedSceneLoad&, const std::optional<std::string>& bgm_override)>
        spawn_scene_audio;
    std::function<void(engine::Commands&, engine::Entity camera, glm::vec3 focus)> place_camera_over_focus;
    std::function<void(engine::Commands&, const DurizIrirTreeCache&, std::span<const DurizIrirPlacement>,
                       const PreparedSceneLoad&, const std::optional<scene_lighting::FogSettings>&)>
        spawn_durizirir_instances;
    std::function<void(engine::Commands&, const Catalog&, const PreparedSceneLoad&)> spawn_static_thing_instances;
    std::function<void(engine::Commands&, const Catalog&, const PreparedSceneLoad&,
                       const std::optional<scene_lighting::FogSettings>&)>
        spawn_animated_thing_instances;
};

using PreparationResult = std::expected<PreparedSceneLoad, std::string>;
using TreeResult = std::expected<DurizIrirSceneLoad, std::string>;

struct ActiveSceneLoad {
    PreparedSceneLoad prepared;
    std::vector<DurizIrirPlacement> durizirirs;
    std::optional<engine::Task<TreeResult>> tree_task;
    SceneLoadStage stage = SceneLoadStage::BaseScene;
};

struct SceneLoadJob {
    std::optional<ActiveSceneLoad> active;
    std::optional<engine::Task<PreparationResult>> preparing;
};

// The preparation task's work: read the scene, build its terrain data.
PreparationResult prepare_scene_load(const yeln_archive::catalog::LpqCatalog& catalog, std::string path,
                                     std::optional<DfmScreenState> auth_screen, const SceneLoaderSeams& seams);

// Camera focus over the scene centre, 12 above its lowest ground.
glm::vec3 scene_camera_focus(const TerrainExtent& extent, float min_height);

// YELN_SKIP_WORLD, else YELN_PROBE_SKIP_WORLD, as a probe switch.
bool world_loading_disabled();

struct SceneRootQueries {
    engine::Query<engine::Entity, engine::With<TerrainRoot>> terrain;
    engine::Query<engine::Entity, engine::With<TerrainWaterRoot>> water;
    engine::Query<engine::Entity, engine::With<SceneEnvironmentRoot>> environment;
    engine::Query<engine::Entity, engine::With<SceneLocalLightRoot>> local_lights;
    engine::Query<engine::Entity, engine::With<SceneAudioRoot>> audio;
    engine::Query<engine::Entity, engine::With<DurizIrirRoot>> durizirirs;
    engine::Query<engine::Entity, engine::With<StaticThingRoot>> statics;
    engine::Query<engine::Entity, engine::With<AnimatedThingRoot>> animated;
    engine::Query<engine::Entity, engine::With<SceneTransient>> transients;
};

struct SceneLoaderContext {
    engine::Res<scene_state::DurizIrirCatalog> catalog;
    engine::Res<SceneLoaderSeams> seams;
    engine::ResMut<engine::AsyncComputeTaskPool> pool;
    engine::ResMut<DurizIrirTreeCache> trees;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResOpt<engine::State<client_state::ClientState>> client_state;
    engine::ResOpt<DfmCurrentScreen> screen;
    engine::ResOpt<scene_lighting::LocalLightingState> local_lighting;
};

void load_scene(engine::Commands commands, SceneLoaderContext context,
                engine::ResMut<scene_state::PendingSceneLoad> pending, engine::ResOpt<SceneTerrain> scene,
                SceneRootQueries roots, engine::Query<engine::Entity, engine::With<MainCamera>> cameras,
                engine::ResMut<SceneLoadProgress> progress, engine::Local<SceneLoadJob> job);

// Registers the progress, the seams, the tree cache and load_scene.
// Leaving the world takes what its play spawned with it.
void despawn_scene_transients(engine::Commands commands,
                              engine::Query<engine::Entity, engine::With<SceneTransient>> transients);

void plugin(engine::App& app);

}  // namespace yeln_client::scene_loader
