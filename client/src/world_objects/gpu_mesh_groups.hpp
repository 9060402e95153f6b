#pragma once
// The GPU renderer's mesh groups: every material segment of a model that
// shares a SegmentMaterialKey goes into one skinned mesh whose vertices carry
// the index of the node that drives them, and each placed instance gets one
// child per group with its own animated-thing material.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/types.hpp>

#include "core/runtime_thing_asset.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_lighting.hpp"
#include "scene/scene_point_light_grid.hpp"
#include "world_objects/animated_segment_materials.hpp"

namespace yeln_client::scene_loader {
struct SceneTerrain;
}

namespace yeln_client::animated_thing_spawner {

struct GpuGroupEntry {
    std::size_t submesh = 0;
    std::uint32_t index_start = 0;
    std::uint32_t index_count = 0;
    std::uint32_t node = 0;
    bool operator==(const GpuGroupEntry&) const = default;
};

// The segments of a model by key, in submesh order. `node_of` gives the node
// index of a submesh name (none: node 0).
std::map<SegmentMaterialKey, std::vector<GpuGroupEntry>> group_gpu_segments(
    const yeln_thing::types::DecodedThingMesh& mesh, std::string_view mesh_path,
    const std::function<std::optional<std::uint32_t>(std::string_view)>& node_of);

// One mesh a group (added to `meshes`); groups without vertices make none.
// Entries whose range or indices reach past their submesh are skipped.
std::vector<runtime_thing_asset::RuntimeThingMeshGroup> build_gpu_mesh_groups(
    const yeln_thing::types::DecodedThingMesh& mesh, std::string_view mesh_path, std::string_view asset_name,
    const std::map<SegmentMaterialKey, std::vector<GpuGroupEntry>>& groups, engine::Assets<engine::Mesh>& meshes);

// The material of one group child: fog and lighting of the scene in its uniform.
gpu_animated_thing_material::GpuAnimatedThingMaterial gpu_group_material(
    const runtime_thing_asset::RuntimeThingMeshGroup& group, std::optional<engine::Handle<engine::Image>> image,
    const std::optional<scene_lighting::FogSettings>& fog,
    const gpu_animated_thing_material::SceneLightingUniforms& lighting);

// On a placement's mesh-group child: its material follows the scene's point-light grid.
struct GpuMeshGroupChild {};

// The point-light grid the group materials draw with: the scene's textures
// and world square while the scene's grid is on, nothing otherwise.
struct GroupPointLightGrid {
    std::optional<scene_point_light_grid::ScenePointLightGridTextures> textures;
    float world_min = 0.0f;
    float world_size = 0.0f;
    bool operator==(const GroupPointLightGrid&) const = default;
};
GroupPointLightGrid group_point_light_grid(const scene_loader::SceneTerrain* scene);
// Writes the grid's uniform values and its five textures (off: zeros and none).
void apply_point_light_grid(gpu_animated_thing_material::GpuAnimatedThingMaterial& material,
                            const GroupPointLightGrid& grid);

// New group children take the current grid; when the scene's grid changes
// (another scene, or none) every group child takes the new one.
void sync_gpu_group_point_light_grid(
    engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::ResMutOpt<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials,
    engine::Query<const engine::MeshMaterial3d<gpu_animated_thing_material::GpuAnimatedThingMaterial>&,
                  engine::With<GpuMeshGroupChild>>
        groups,
    engine::Query<const engine::MeshMaterial3d<gpu_animated_thing_material::GpuAnimatedThingMaterial>&,
                  engine::Added<GpuMeshGroupChild>>
        fresh,
    engine::Local<std::optional<GroupPointLightGrid>> applied);

}  // namespace yeln_client::animated_thing_spawner
