#pragma once
// Static thing models cut into segments (runs of triangles of one submesh
// sharing one texture), the batches many placed segments merge into, and the
// small name rules the static spawner applies while it prepares models.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_thing/types.hpp>

#include "core/scene_mesh_identity.hpp"
#include "statics/thing_vertex_conversion.hpp"

namespace yeln_client::static_mesh_data {

// Mirrored vertex data of one segment (positions and normals with x negated).
using SegmentMeshData = thing_vertex_conversion::ThingMeshData;

// One prepared segment of a model, as the spawner keeps it per model path.
struct SegmentMeshEntry {
    SegmentMeshData data;
    std::string submesh_name;
    std::optional<std::string> texture_token;
    engine::Handle<engine::Mesh> mesh;
};

// The last backslash-separated component with every trailing ".OBJ" and then
// every trailing ".obj" removed, upper-cased: MESH\BUILDING\m_had033.obj → M_HAD033.
std::string model_stem(std::string_view path);

// The segment of `index_count` indices from `first_index`, mirrored, with every
// vertex of the submesh. None for an empty selection, a submesh without
// vertices, a slice past the index list, or a damaged submesh (warned).
std::optional<SegmentMeshData> thing_segment_to_engine(const yeln_thing::types::DecodedThingSubmesh& submesh,
                                                       std::uint32_t first_index, std::uint32_t index_count);

// The first batch index of `added` more vertices behind `existing` ones, or
// none when some vertex number would not fit 32 bits.
std::optional<std::uint32_t> batch_index_base(std::uint64_t existing, std::uint64_t added);

// Merged world-space data of the segments that share one material.
struct StaticMeshBatch {
    SegmentMeshData data;

    // Appends the segment moved by the affine `transform`; normals go through
    // the inverse transpose and are renormalised. Returns false and leaves the
    // batch unchanged when the segment is inconsistent (attribute counts
    // differ, an index past its vertices) or its vertex numbers would wrap.
    bool push(const SegmentMeshData& segment, const glm::mat4& transform);
    engine::Mesh into_mesh() && { return std::move(data).into_mesh(); }
};

// "m_" (either case of the m) + one or more digits + only letters after them.
bool is_placeholder_texture_token(std::string_view token);

// Drops placeholder tokens ("m_" + digits + letters) unless that would drop all.
std::vector<std::string_view> sanitize_texture_tokens(std::span<const std::string> tokens);

// Per-model material overrides, by model stem.
bool should_force_opaque_static_mesh(std::string_view model_path);
bool is_authored_translucent_static_mesh(std::string_view model_path);
bool should_preserve_static_mesh_texture_color(std::string_view model_path);

// Whether a submesh takes part when a placement asks for `requested` repeat
// submesh: repeat submeshes other than the requested one are left out.
bool passes_repeat_submesh_filter(std::string_view submesh_name, std::optional<std::string_view> requested);

// An on/off switch of the environment: "1", "on", "ON", "yes", "YES", "true",
// "TRUE" and the matching offs, after trimming; anything else is the default.
bool env_flag(std::string_view name, bool default_value);

// The pick bounds of a static model: every segment's positions moved by
// `offset`, in order; with `repeat_name`, repeat submeshes of other variants
// are left out.
std::optional<gm_mesh_editor::SceneMeshPickBounds> segment_pick_bounds(std::span<const SegmentMeshEntry> segments,
                                                                       std::optional<std::string_view> repeat_name,
                                                                       glm::vec3 offset);

}  // namespace yeln_client::static_mesh_data
