#pragma once
// A scene's static scenery: every thing placement of the scene file becomes
// a placed model below one StaticThingRoot, drawn with shared scene-mesh
// materials (or merged into one batch per material), with the point lights
// and glowing cards of its lamp submeshes and the walkable collision
// triangles of its "m_hd" plates. Also the legion station's runtime
// buildings, which rebuild the station's statics when their list changes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
#include <glm/glm.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/scene_global_light.hpp>
#include <yeln_sce/scene_layout.hpp>
#include <yeln_sce/scene_light.hpp>
#include <yeln_sce/terrain_scene.hpp>
#include <yeln_thing/types.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::scene_loader {
struct SceneTerrain;
}
namespace yeln_client::scene_state {
struct DurizIrirCatalog;
}

namespace yeln_client::static_thing_spawner {

using scene_mesh_material::SceneMeshMaterial;
using yeln_sce::object_placement::SceObjectPlacement;

// The model a static placement shows (the animated things keep their own tag).
struct MeshNameTag {
    std::string name;
    bool operator==(const MeshNameTag&) const = default;
};

// The walkable triangles of the scene's "m_hd" plates, in world space.
struct SceneCollisionPlatforms {
    std::vector<std::array<glm::vec3, 3>> triangles;

    // The highest plate surface straight below height 1000 at (x, z), or none.
    std::optional<float> sample_height(float x, float z) const;
    // The same below `ceiling`: a roof over a bridge leaves the bridge found.
    std::optional<float> sample_height_below(float x, float z, float ceiling) const;
};

// One runtime building of the legion station, as the legion screens keep it.
struct ResolvedLegionBuilding {
    std::string model_name;
    std::uint32_t folder_hint = 0;
    std::uint16_t world_x = 0;
    std::uint16_t world_z = 0;
    std::uint8_t rotation_code = 0;
    // The server's building id and its footprint on the station map.
    std::string id;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool operator==(const ResolvedLegionBuilding&) const = default;
};

// The station's runtime buildings; `revision` changes whenever the list does.
struct LegionStationBuildingState {
    std::vector<ResolvedLegionBuilding> buildings;
    std::uint64_t revision = 0;
};

// A light card turning about the vertical axis towards the camera.
struct MeshAttachedLightBillboard {
    glm::vec3 axis{-1.0f, 0.0f, 0.0f};  // the way the card faces at identity rotation
    bool face_camera = true;
    bool operator==(const MeshAttachedLightBillboard&) const = default;
};

inline constexpr std::string_view LEGION_STATION_SCENE_ID = "30400";
inline constexpr std::uint32_t LEGION_DEFAULT_ID_BASE = 0x4C530000u;
inline constexpr std::uint32_t LEGION_RUNTIME_ID_BASE = 0x4C531000u;

// ---- light submeshes and cards --------------------------------------------

// The one model whose lamp submeshes light nothing and whose cards stay put.
bool is_mesh_attached_light_excluded_mesh(std::string_view model_path);
// "m_light…" (at least 7 bytes, any case) on a model that is not excluded.
bool is_mesh_attached_light_submesh_name(std::string_view submesh_name, std::string_view model_path);
struct LightCardStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<engine::StandardMaterial>& standard_materials;
    engine::Assets<engine::Image>& images;
};
// The glowing card of a lamp submesh: its mesh centred on `at` (in `parent`'s
// space), its texture additive and unlit, a fixed 0.45 scale; false (nothing
// spawned) when it has no texture, mesh or decodable image.
bool spawn_mesh_attached_light_card(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                    LightCardStores assets, const yeln_thing::types::DecodedThingSubmesh& sub,
                                    std::string_view model_path, glm::vec3 at, std::uint32_t variant,
                                    engine::Entity parent);
// YELN_MESH_ATTACHED_LIGHT_CARDS, on by default.
bool should_spawn_mesh_attached_light_card();

// What a point light of a lamp gets from the shared light file.
struct MeshAttachedLightSpec {
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    float intensity = 0.0f;
    float range = 0.001f;
};
MeshAttachedLightSpec mesh_attached_light_spec(const yeln_sce::scene_light::SceneLightAsset& light);
// LIGHT01, else LIGHT17, when YELN_MESH_ATTACHED_LIGHTS is on; prints its
// "[LIGHTING]" lines on standard output.
std::optional<yeln_sce::scene_light::SceneLightAsset> load_mesh_attached_light_asset(
    const yeln_archive::catalog::LpqCatalog& catalog);

// The shortest turn taking `axis` onto the horizontal direction from the card
// to the camera; none when the camera stands straight above or below it.
std::optional<glm::quat> light_card_rotation(glm::vec3 axis, glm::vec3 card_position, glm::vec3 camera_position);

void update_mesh_attached_light_billboards(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const MeshAttachedLightBillboard&, const engine::GlobalTransform&, engine::Mut<engine::Transform>>
        cards);

// ---- legion station ---------------------------------------------------------

// Record ids 0x4C530001 to 0x4C530009: the station's nine default buildings.
bool is_legion_station_runtime_default(const SceObjectPlacement& placement);
// The nine defaults, then one record per runtime building, stood on the ground.
std::vector<SceObjectPlacement> legion_station_placements(std::span<const ResolvedLegionBuilding> runtime,
                                                          const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);

// ---- spawning ---------------------------------------------------------------

struct StaticThingAssets {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<SceneMeshMaterial>& scene_materials;
    engine::Assets<engine::StandardMaterial>& standard_materials;
    engine::Assets<engine::Image>& images;
};

struct StaticThingScene {
    std::span<const std::uint8_t> scene_bytes;
    std::string_view scene_id;  // "10300" for MAP\10300.SCE
    yeln_sce::SceneWorldConfig frame{};
    const yeln_sce::terrain_scene::TerrainSceneAssets* terrain = nullptr;
    const yeln_sce::scene_global_light::SceneGlobalLightAsset* global_light = nullptr;
    std::span<const ResolvedLegionBuilding> legion_buildings;
};

// The call's counters, as its summary lines print them.
struct StaticSpawnSummary {
    bool spawned_root = false;
    std::optional<engine::Entity> root;
    std::size_t spawned = 0;
    std::size_t skipped = 0;
    std::size_t unique_meshes = 0;
    std::size_t shared_materials = 0;
    std::size_t opaque = 0, masked = 0, blended = 0, two_sided = 0, backface_cull = 0;
    bool batching = false;
    std::size_t combined_segments = 0;
    std::size_t material_batches = 0;
    std::size_t collision_triangles = 0;
    std::size_t point_lights = 0;
    std::size_t light_cards = 0;
};

StaticSpawnSummary spawn_static_thing_instances(engine::Commands& commands, StaticThingAssets assets,
                                                const yeln_archive::catalog::LpqCatalog& catalog,
                                                const StaticThingScene& scene);

// ---- refresh and plugin -----------------------------------------------------

struct LegionBuildingRefreshState {
    std::uint64_t applied_revision = 0;
    // The scene read that failed: retried with back-off, warned once.
    std::optional<std::string> failed_path;
    double retry_at = 0.0;
    double retry_delay = 0.0;
};

struct StaticThingStores {
    engine::ResMut<engine::Assets<engine::Mesh>> meshes;
    engine::ResMut<engine::Assets<SceneMeshMaterial>> scene_materials;
    engine::ResMut<engine::Assets<engine::StandardMaterial>> standard_materials;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

void refresh_legion_station_buildings(engine::Commands commands, engine::Res<LegionStationBuildingState> state,
                                      engine::ResMut<LegionBuildingRefreshState> refresh,
                                      engine::ResOpt<scene_loader::SceneTerrain> scene,
                                      engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                                      engine::Res<engine::Time<>> time, StaticThingStores stores,
                                      engine::Query<engine::Entity, engine::With<StaticThingRoot>> roots);

// The loader's StaticThings stage, the card turning and the station refresh.
void plugin(engine::App& app);

}  // namespace yeln_client::static_thing_spawner
