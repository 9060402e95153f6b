#pragma once
// A scene's animated things: the scene file's animated placements (and the
// legion station's nine built-in buildings) become entity trees below one
// AnimatedThingRoot, once per scene load. Every distinct model is decoded
// once; the CPU-animated ("legacy") renderer gives each placement an entity
// per animation node with the model's segments below them, the GPU renderer
// an instance entity that plays a runtime asset. The walkable "m_hd" plates
// of the placed models are handed to SceneCollisionPlatforms, every placement
// is recorded in MeshDebugRecords, and a closing report goes to standard
// error.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/scene_global_light.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include "core/mesh_debug_records.hpp"
#include "core/runtime_thing_asset.hpp"
#include "scene/animated_scene_material.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_lighting.hpp"
#include "world_objects/animated_segment_materials.hpp"
#include "world_objects/animated_spawn_report.hpp"

namespace yeln_client::animated_thing_spawner {

using yeln_sce::object_placement::SceObjectPlacement;

// Which renderers draw the placements; both for "side-by-side", neither for an unknown value.
struct RendererMode {
    bool legacy = true;
    bool gpu = false;
    bool side_by_side() const { return legacy && gpu; }
    bool operator==(const RendererMode&) const = default;
};
// YELN_ANIM_RENDERER's value (not trimmed, ASCII case folded); unset → legacy.
RendererMode renderer_mode_from(std::optional<std::string_view> value);

// The nine built-in placements of the legion station (scene "30400"),
// standing on the terrain; appended after the scene's own.
inline constexpr std::string_view BUILTIN_SCENE_ID = "30400";
std::vector<SceObjectPlacement> builtin_animated_placements(
    const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);

// The placement's rotation: the matrix's upper-left block (scale included)
// by the trace method, normalised; else a turn about +y by `yaw`.
glm::quat placement_rotation(const std::optional<std::array<float, 16>>& matrix, float yaw);

// The walkable triangles of a placed model's m_hd submeshes: each corner
// mirrored, then moved by the node matrix named like the submesh (else
// `root_node`) and by `placement` (root translation × placement transform).
// A submesh whose triangle count reaches past its index list, or whose
// indices reach past its positions, comes only from a damaged file and is
// left out whole.
void append_collision_triangles(const yeln_thing::types::DecodedThingMesh& mesh, const glm::mat4& placement,
                                const std::unordered_map<std::string, glm::mat4>& nodes,
                                const glm::mat4& root_node, std::vector<std::array<glm::vec3, 3>>& out);

struct AnimatedThingStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<engine::StandardMaterial>& standard_materials;
    engine::Assets<animated_scene_material::AnimatedSceneMaterial>& animated_materials;
    engine::Assets<engine::Image>& images;
    runtime_thing_asset::RuntimeAssetStore& runtime_assets;
    engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>& gpu_materials;
};

struct AnimatedThingScene {
    std::span<const std::uint8_t> scene_bytes;
    std::string_view scene_id;      // "30400" for MAP\30400.SCE
    std::array<float, 4> extent{};  // units per world unit, origin, highest coordinate, side length
    const yeln_sce::terrain_scene::TerrainSceneAssets* terrain = nullptr;
    bool shared_animated_materials = true;
    std::optional<scene_lighting::FogSettings> fog;
    const yeln_sce::scene_global_light::SceneGlobalLightAsset* global_light = nullptr;
};

// A legacy placement once its segments are spawned.
struct LegacyPlacementSpawn {
    engine::Commands& commands;
    AnimatedThingStores& stores;
    const yeln_archive::catalog::LpqCatalog& catalog;
    SegmentMaterialCaches& caches;
    SpawnReport& report;
    engine::EntityCommands& placement;
    engine::Entity full_detail;
    const yeln_thing::types::DecodedThingMesh& mesh;
    const SegmentPlacement& segments;  // names, node map, default parent
    std::string_view model_name;
    bool skip_particles = false;
    bool proxy_lod = true;
    float proxy_distance = 120.0f;
};

// A placement's model before its renderers spawn it.
struct LightSubmeshSpawn {
    engine::Commands& commands;
    AnimatedThingStores& stores;
    const yeln_archive::catalog::LpqCatalog& catalog;
    const yeln_thing::types::DecodedThingMesh& mesh;
    engine::Entity root;
    glm::mat4 model_matrix{1.0f};  // model space to the root's space
    std::string_view model_name;
    std::string_view mesh_path;
    std::uint32_t texture_context = 0;
};

// A GPU instance just spawned.
struct GpuInstanceSpawn {
    engine::Commands& commands;
    AnimatedThingStores& stores;
    const yeln_archive::catalog::LpqCatalog& catalog;
    SegmentMaterialCaches& caches;
    SpawnReport& report;
    engine::EntityCommands& instance;
    const runtime_thing_asset::RuntimeAnimatedThingAsset& asset;
    std::string_view model_name;
    std::string_view asset_name;
    std::string_view mesh_path;
    std::uint32_t texture_context = 0;
    bool skip_particles = false;
    const AnimatedThingScene& scene;  // fog and lighting
};

// The steps other parts of the world objects fill in: mesh-attached light
// cards, GPU mesh groups, particle emitters and levels of detail. Empty
// hooks spawn nothing.
struct AnimatedSpawnHooks {
    SegmentHooks segments;
    // Once at the start of a spawn call that has placements.
    std::function<void(const yeln_archive::catalog::LpqCatalog&)> begin_call;
    // Per placement, before its renderers (the model's lamp submeshes).
    std::function<void(LightSubmeshSpawn&)> light_submeshes;
    // Below a GPU instance: its mesh groups and particle emitters.
    std::function<void(GpuInstanceSpawn&)> gpu_instance;
    // Below a legacy placement after its segments: emitters and levels of detail.
    std::function<void(LegacyPlacementSpawn&)> legacy_placement;
};

struct AnimatedSpawnResult {
    std::optional<engine::Entity> root;
    SpawnReport report;
    std::vector<std::array<glm::vec3, 3>> collision_triangles;
};

// The whole spawn of one scene load. Commands are queued; the triangles are
// appended to SceneCollisionPlatforms by a queued command as well.
AnimatedSpawnResult spawn_animated_thing_instances(engine::Commands& commands, AnimatedThingStores stores,
                                                   const yeln_archive::catalog::LpqCatalog& catalog,
                                                   const AnimatedThingScene& scene,
                                                   mesh_debug_records::MeshDebugRecords& records,
                                                   const AnimatedSpawnHooks& hooks = {});

// Fills the loader's AnimatedThings stage and registers the records.
void plugin(engine::App& app);

}  // namespace yeln_client::animated_thing_spawner
