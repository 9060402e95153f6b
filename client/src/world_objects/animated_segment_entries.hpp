#pragma once
// The drawable segments of one animated model for the CPU-animated renderer,
// built once per model and scene load and shared by all its placements: each
// renderable submesh's material segments become entries with one engine mesh
// each. With merging on, the unanimated segments of a submesh that share a
// texture and blend code (and are not water) become one mesh.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_thing/types.hpp>

#include "world_objects/animated_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

using yeln_thing::types::DecodedThingMaterialAnimation;
using yeln_thing::types::DecodedThingMesh;

struct SegmentEntry {
    std::string segment_name;
    AnimatedSegmentMeshData mesh_data;  // mirrored, kept after the mesh is made
    std::optional<std::string> texture_name;
    std::optional<DecodedThingMaterialAnimation> material_animation;  // single segments only
    std::optional<std::uint32_t> blend_code;
    engine::Handle<engine::Mesh> mesh;
    std::uint64_t segment_count = 1;  // material segments behind the entry
    glm::vec2 stream_scroll{0.0f};
};

// "M_W" followed only by digits, letters in either case.
bool is_stream_segment_name(std::string_view name);

// The model's entries in submesh order; one mesh added to `meshes` per entry.
// `mesh_path` names the model (its stem decides the excluded ribbons).
std::vector<SegmentEntry> build_segment_entries(const DecodedThingMesh& mesh, std::string_view mesh_path,
                                                engine::Assets<engine::Mesh>& meshes, bool merge);

}  // namespace yeln_client::animated_thing_spawner
