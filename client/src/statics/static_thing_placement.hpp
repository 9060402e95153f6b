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
#include <string_view>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <yeln_sce/heightmap.hpp>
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

// What the placement rules need of a decoded model.
struct StaticModelFacts {
    std::uint32_t header_word_a = 0;
    std::uint32_t header_word_b = 0;
    bool has_sto_sibling = false;
};
bool should_use_yaw_only_placement_matrix(const StaticModelFacts& facts, std::optional<std::uint32_t> folder_hint,
                                          std::string_view path);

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
    glm::vec3 world_point(glm::vec3 root, glm::vec3 p) const { return root + translation + rotation * (scale * (pivot_offset + p)); }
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

}  // namespace yeln_client::static_thing_placement
