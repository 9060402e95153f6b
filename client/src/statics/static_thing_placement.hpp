#pragma once
// Where and how a static placement stands: the scene's ground height, the
// per-model placement rules of the legacy data, the rotation and scale read
// from a placement matrix, and the terrain-following helpers (tilting along a
// slope, snapping onto the ground, draping flat ground covers). Plain functions
// without state.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <yeln_sce/heightmap.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/scene_layout.hpp>

#include "statics/static_mesh_data.hpp"

namespace yeln_client::static_thing_placement {

using static_mesh_data::SegmentMeshData;
using static_mesh_data::SegmentMeshEntry;

// A placement's 4×4 matrix, m[0..15] row by row as the scene file stores it.
using PlacementMatrix = std::array<float, 16>;

// The loaded scene's ground: its height grid, the offset added to every
// height, and the frame that maps world x and z onto the grid.
struct TerrainGround {
    const yeln_sce::heightmap::SceHeightmap* grid = nullptr;
    float height_offset = 0.0f;
    yeln_sce::SceneWorldConfig frame{};
};

// Bilinear ground height at world (x, z), clamped into the frame; world x runs
// backwards over the grid. Without a usable grid or frame (no points, zero
// size) or for a NaN coordinate the answer is the height offset alone.
float terrain_height_at_world_position(const TerrainGround& ground, float x, float z);

// The rotation about the vertical axis by the yaw of the matrix's m[0], m[8]
// (when they give one), else by `yaw`.
glm::quat ground_plane_rotation(const std::optional<PlacementMatrix>& matrix, float yaw);

// Model rules of the legacy data, by model stem.
bool is_flat_ground_cover_mesh(std::string_view path);
bool should_anchor_static_thing_to_terrain(std::string_view path);
bool uses_transposed_placement_matrix(std::string_view path);
bool should_snap_static_thing_footprint_to_terrain(std::string_view path, std::string_view scene_id,
                                                   std::uint64_t placement_index);
bool should_align_static_thing_long_axis_to_terrain(std::string_view path, std::string_view scene_id,
                                                    std::uint32_t instance_number);

// What placing needs of a decoded model (the spawner's per-model caches).
struct StaticModelFacts {
    std::uint32_t header_word_a = 0;
    std::uint32_t header_word_b = 0;
    bool has_sto_sibling = false;
    bool corner_origin = false;
    bool has_repeat_submeshes = false;
    glm::vec3 rest_anchor{0.0f};     // compute_thing_rest_anchor of the model
    std::optional<glm::vec3> pivot;  // compute_static_thing_pivot of the model, when known

    // Both THING header words 1 and no ".STO" beside the model.
    bool is_plain_thing() const { return header_word_a == 1 && header_word_b == 1 && !has_sto_sibling; }
};
bool should_use_yaw_only_placement_matrix(const StaticModelFacts& facts,
                                          std::optional<std::uint32_t> folder_hint, std::string_view path);

// Rotation and per-axis scale of the matrix's 3×3 basis (columns, or rows when
// transposed); with `yaw_only` the rotation keeps only its yaw.
std::pair<glm::quat, glm::vec3> placement_matrix_rotation_and_scale(const PlacementMatrix& m, bool yaw_only,
                                                                    bool transposed);

// `rotation` tilted so its local z follows the ground over ±half_span around (x, z).
glm::quat align_static_thing_local_z_to_terrain(glm::quat rotation, float x, float z, float half_span,
                                                const TerrainGround& ground);

// A placed model's chain: a model point p goes to root + t + q · (s × (o + p)).
struct PlacedPose {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 pivot_offset{0.0f};
    glm::vec3 world_point(glm::vec3 root, glm::vec3 p) const {
        return root + translation + rotation * (scale * (pivot_offset + p));
    }
    // translation · rotation · scale · pivot offset, relative to the root.
    glm::mat4 matrix() const;
};

// The smallest height of any vertex above the ground (repeat submeshes other
// than `repeat_name` left out); none without a measured vertex or when not finite.
std::optional<float> static_thing_terrain_clearance(std::span<const SegmentMeshEntry> entries,
                                                    std::optional<std::string_view> repeat_name,
                                                    const PlacedPose& pose, glm::vec3 root_translation,
                                                    const TerrainGround& ground);

// A copy of the segment whose vertices follow the ground, each keeping its
// height above the reference height. `placement` is the placement's matrix
// relative to the root; a matrix that cannot be inverted leaves the copy as is.
SegmentMeshData terrain_conform_ground_plane_mesh(const SegmentMeshData& segment, const glm::mat4& placement,
                                                  glm::vec3 root_translation, float reference_height,
                                                  const TerrainGround& ground);

// One scene placement record and where it stands in the scene.
struct PlacementRequest {
    const yeln_sce::object_placement::SceObjectPlacement* record = nullptr;
    std::string_view model_path;        // resolved archive path: the model rules read its stem
    std::string_view model_name;        // as the scene names it: the offset tables read it
    std::string_view scene_id;          // "10300" for MAP\10300.SCE
    std::uint64_t placement_index = 0;  // position in the spawner's placement list
    std::uint32_t instance_number = 1;  // placements of this model so far, this one included
};

struct StaticPlacement {
    PlacedPose pose;
    std::optional<std::string> repeat_name;  // the repeat submesh this placement shows
    bool flat_ground_cover = false;
    float ground_height = 0.0f;  // the terrain height under a flat ground cover (its draping reference)
};

// Places one record below a root at `root_translation`: rotation and scale
// from its matrix or yaw, the legacy corrections, the pivot offset that puts
// the model's base on the point, and the terrain rules. None when the terrain
// excludes authored objects there, or (with a warning) when the record's
// numbers are not finite.
std::optional<StaticPlacement> place_static_thing(const PlacementRequest& request,
                                                  const StaticModelFacts& facts,
                                                  std::span<const SegmentMeshEntry> segments,
                                                  glm::vec3 root_translation, const TerrainGround& ground);

}  // namespace yeln_client::static_thing_placement
