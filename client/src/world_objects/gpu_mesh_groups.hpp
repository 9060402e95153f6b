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
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/types.hpp>

#include "core/runtime_thing_asset.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_lighting.hpp"
#include "world_objects/animated_segment_materials.hpp"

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

}  // namespace yeln_client::animated_thing_spawner
