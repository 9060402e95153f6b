/*
 * Turns one scene record into the pose of a static model, or into nothing when the record must not
 * be shown. place_static_thing drives the work: it rejects unusable records, chooses a rotation
 * and scale, adds the fixed offsets, and for a few listed models fits the result to the terrain.
 * The helpers before it decide by model name, scene and number which special treatment applies.
 * Terrain lookups take coordinates in the range of the terrain frame, while the finished
 * translation is relative to the centre of that frame, so callers must not mix the two.
 */
#include "statics/static_thing_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/core/num.hpp>
#include <engine/log/log.hpp>
#include <yeln_sce/compact_placement.hpp>
#include <yeln_sce/placement_transform.hpp>
#include <yeln_sce/terrain_space.hpp>

#include "statics/scene_mesh_offsets.hpp"

namespace yeln_client::static_thing_placement {

namespace {

// The float machine epsilon. Lengths and squared lengths up to this limit count as zero.
constexpr float EPSILON = 1.1920929e-7f;
constexpr std::string_view LOG_TARGET = "yeln_client::static_thing_placement";

using static_mesh_data::model_stem;

glm::quat yaw_rotation(float yaw) {
    // Quaternion parts are given as w, x, y, z. A yaw of 90 degrees gives about (0.707, 0, 0.707,
    // 0), which turns +z to +x.
    return {std::cos(yaw / 2.0f), 0.0f, std::sin(yaw / 2.0f), 0.0f};
}

// The rotation that turns unit vector `from` into unit vector `to` by the shortest arc.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to) {
    const float d = glm::dot(from, to);
    if (d >= 1.0f - 1e-6f) return {1.0f, 0.0f, 0.0f, 0.0f};
    // Opposite vectors have no unique arc, and the general formula below would normalise a vector
    // close to zero. A half turn (w = 0) about an axis perpendicular to `from` is used instead;
    // the y axis steps in when `from` lies along x and the first cross product vanishes.
    if (d <= -1.0f + 1e-6f) {
        glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), from);
        axis = glm::normalize(axis);
        return {0.0f, axis.x, axis.y, axis.z};
    }
    const glm::vec3 c = glm::cross(from, to);
    // The quaternion (1 + d, c) has the right direction but not unit length. From +z to +x, d is 0
    // and c is (0, 1, 0), which normalises to a 90 degree turn about y.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

float grid_height(const yeln_sce::heightmap::SceHeightmap& grid, std::size_t x, std::size_t z) {
    return yeln_sce::terrain_space::get_world_height_from_terrain_node(grid, x + z * grid.width);
}

glm::vec3 offset_or_zero(const std::optional<scene_mesh_offsets::Offset>& o) {
    return o ? glm::vec3((*o)[0], (*o)[1], (*o)[2]) : glm::vec3(0.0f);
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The shift of negative rotation codes: records that carry a matrix sit 5 SCE
// units off on plain things.
glm::vec3 rotation_code_shift(std::int32_t code, const StaticModelFacts& facts, float frame_scale) {
    if (code > -1 || code < -3 || !facts.is_plain_thing()) return glm::vec3(0.0f);
    // Converts the 5 SCE units to world units: at 10 units per world unit the shift is 0.5.
    const float k = 5.0f / frame_scale;
    if (code == -1) return {-k, 0.0f, 0.0f};
    if (code == -2) return {-k, 0.0f, k};
    return {0.0f, 0.0f, k};
}

}  // namespace

glm::mat4 PlacedPose::matrix() const {
    // Read from right to left: a vertex is first moved by the pivot offset in model units, then
    // scaled, rotated and translated. With a scale of 0.2, a pivot offset of 5 therefore moves the
    // model by 1 world unit.
    return glm::translate(glm::mat4(1.0f), translation) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), scale) * glm::translate(glm::mat4(1.0f), pivot_offset);
}

// Blends the heights of the four grid nodes around the point. Without a usable grid, or for a NaN
// coordinate, the ground is flat at height_offset.
float terrain_height_at_world_position(const TerrainGround& ground, float x, float z) {
    const auto* grid = ground.grid;
    const auto& f = ground.frame;
    if (!grid || grid->width == 0 || grid->height == 0 || !(f.world_size > 0.0f) ||
        !std::isfinite(f.world_size) || std::isnan(x) || std::isnan(z))
        return ground.height_offset;
    // Points outside the terrain take the height of its nearest edge.
    x = std::clamp(x, f.world_min, f.world_max);
    z = std::clamp(z, f.world_min, f.world_max);
    const std::size_t w = grid->width;
    const std::size_t d = grid->height;
    // Columns run against world x while rows run along world z. With world_min 0, world_size 100
    // and 11 nodes a side, x = 25 gives fx = 7.5 and z = 25 gives fz = 2.5.
    const float fx = (1.0f - (x - f.world_min) / f.world_size) * static_cast<float>(w - 1);
    const float fz = (z - f.world_min) / f.world_size * static_cast<float>(d - 1);
    const auto ix = std::max<std::int64_t>(engine::saturating_cast<std::int64_t>(std::floor(fx)), 0);
    const auto iz = std::max<std::int64_t>(engine::saturating_cast<std::int64_t>(std::floor(fz)), 0);
    const auto ux = static_cast<std::uint64_t>(ix);
    const auto uz = static_cast<std::uint64_t>(iz);
    // On the last column or row both neighbours become the same node, so the blend stays inside
    // the grid.
    const std::size_t x0 = std::min<std::uint64_t>(ux, w - 1), x1 = std::min<std::uint64_t>(ux + 1, w - 1);
    const std::size_t z0 = std::min<std::uint64_t>(uz, d - 1), z1 = std::min<std::uint64_t>(uz + 1, d - 1);
    const float ax = fx - static_cast<float>(ix);
    const float az = fz - static_cast<float>(iz);
    const float h00 = grid_height(*grid, x0, z0), h10 = grid_height(*grid, x1, z0);
    const float h01 = grid_height(*grid, x0, z1), h11 = grid_height(*grid, x1, z1);
    const float a = h00 + ax * (h10 - h00);
    const float b = h01 + ax * (h11 - h01);
    return a + az * (b - a) + ground.height_offset;
}

glm::quat ground_plane_rotation(const std::optional<PlacementMatrix>& matrix, float yaw) {
    // For a turn by yaw about y, entries 0 and 8 are cos and -sin times the scale: 0 and -2 give
    // atan2(1, 0), which is 90 degrees. When both are close to zero the matrix has no heading and
    // the `yaw` passed in is kept.
    if (matrix) {
        const float m0 = (*matrix)[0], m8 = (*matrix)[8];
        const float sq = m0 * m0 + m8 * m8;
        if (sq > EPSILON) {
            const float n = std::sqrt(sq);
            yaw = std::atan2(-m8 / n, m0 / n);
        }
    }
    return yaw_rotation(yaw);
}

bool is_flat_ground_cover_mesh(std::string_view path) {
    const std::string stem = model_stem(path);
    return stem.size() > 4 && stem.starts_with("M_NAF");
}

bool should_anchor_static_thing_to_terrain(std::string_view path) {
    return is_flat_ground_cover_mesh(path);
}

bool uses_transposed_placement_matrix(std::string_view path) {
    return model_stem(path) == "M_HAO018";
}

bool should_snap_static_thing_footprint_to_terrain(std::string_view path, std::string_view scene_id,
                                                   std::uint64_t placement_index) {
    const std::string stem = model_stem(path);
    if (stem == "M_HAO018" || stem == "M_HAT006") return true;
    // The two stems above snap in every scene. The ones below are single placements of one scene,
    // picked by placement index, so a change to that numbering would move the rule to other
    // objects.
    if (scene_id != "10100") return false;
    return (stem == "M_HAW016" && placement_index == 493) ||
           (stem == "M_HAW017" && (placement_index == 151 || placement_index == 6));
}

bool should_align_static_thing_long_axis_to_terrain(std::string_view path, std::string_view scene_id,
                                                    std::uint32_t instance_number) {
    // This rule goes by the instance number, not by the placement index that the snap rule uses;
    // the two must not be swapped.
    return model_stem(path) == "M_HAW017" && scene_id == "10100" &&
           (instance_number == 15 || instance_number == 1);
}

bool should_use_yaw_only_placement_matrix(const StaticModelFacts& facts,
                                          std::optional<std::uint32_t> folder_hint, std::string_view path) {
    // Without a folder hint the full matrix rotation is used. Hint 0 takes yaw only for any model,
    // hint 2 only when the model facts agree, and other hints keep the full rotation.
    if (!folder_hint) return false;
    if (*folder_hint == 0) return true;
    return *folder_hint == 2 && facts.header_word_a == 1 && facts.header_word_b == 1 &&
           (!facts.has_sto_sibling || is_flat_ground_cover_mesh(path));
}

std::pair<glm::quat, glm::vec3> placement_matrix_rotation_and_scale(const PlacementMatrix& m, bool yaw_only,
                                                                    bool transposed) {
    // The untransposed reading takes the axes from entries 0, 4, 8 and so on, the transposed one
    // from consecutive entries. Choosing the wrong one would invert a pure rotation.
    const glm::vec3 x = transposed ? glm::vec3(m[0], m[1], m[2]) : glm::vec3(m[0], m[4], m[8]);
    const glm::vec3 y = transposed ? glm::vec3(m[4], m[5], m[6]) : glm::vec3(m[1], m[5], m[9]);
    const glm::vec3 z = transposed ? glm::vec3(m[8], m[9], m[10]) : glm::vec3(m[2], m[6], m[10]);
    const glm::vec3 scale(glm::length(x), glm::length(y), glm::length(z));
    // An axis of almost no length is left undivided, which avoids a division by zero; its tiny
    // length still goes into the scale.
    const auto divisor = [](float len) { return len <= EPSILON ? 1.0f : len; };
    const glm::mat3 basis(x / divisor(scale.x), y / divisor(scale.y), z / divisor(scale.z));
    glm::quat q = glm::normalize(glm::quat_cast(basis));
    // Only the tilt is dropped; the scale measured on the three axes is returned unchanged.
    if (yaw_only) {
        // The first angle of a Y, X, Z decomposition.
        const float yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        q = yaw_rotation(yaw);
    }
    return {q, scale};
}

// Samples the ground `half_span` before and behind the point along the model's heading and tilts
// the model to that slope. `x` and `z` are terrain frame coordinates, not the centred ones of a
// finished pose.
glm::quat align_static_thing_local_z_to_terrain(glm::quat rotation, float x, float z, float half_span,
                                                const TerrainGround& ground) {
    const glm::vec3 local_z = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec2 horizontal(local_z.x, local_z.z);
    const float hsq = glm::dot(horizontal, horizontal);
    // A local z that points straight up or down has no heading to sample along, so the rotation
    // stays as it is.
    if (!(hsq > EPSILON)) return rotation;
    const glm::vec2 d = horizontal / std::sqrt(hsq);
    const float y0 = terrain_height_at_world_position(ground, x - half_span * d.x, z - half_span * d.y);
    const float y1 = terrain_height_at_world_position(ground, x + half_span * d.x, z + half_span * d.y);
    // With half_span 2, a heading along +x and ground heights 1 and 2, the target is (4, 1, 0), a
    // climb of about 14 degrees.
    const glm::vec3 target(2.0f * half_span * d.x, y1 - y0, 2.0f * half_span * d.y);
    const float tsq = glm::dot(target, target);
    if (!(tsq > EPSILON) || !std::isfinite(tsq)) return rotation;
    // The arc stands on the left because it is a turn in world space, applied after the model's
    // own rotation.
    return shortest_arc(glm::normalize(local_z), target / std::sqrt(tsq)) * rotation;
}

// Returns the smallest height of a vertex above the ground beneath it, negative when the model
// reaches into the ground.
std::optional<float> static_thing_terrain_clearance(std::span<const SegmentMeshEntry> entries,
                                                    std::optional<std::string_view> repeat_name,
                                                    const PlacedPose& pose, glm::vec3 root_translation,
                                                    const TerrainGround& ground) {
    bool measured = false;
    float lowest = std::numeric_limits<float>::infinity();
    for (const SegmentMeshEntry& entry : entries) {
        if (!static_mesh_data::passes_repeat_submesh_filter(entry.submesh_name, repeat_name)) continue;
        for (const glm::vec3& p : entry.data.positions) {
            const glm::vec3 w = pose.world_point(root_translation, p);
            // A NaN height loses the comparison and leaves `lowest` alone, so if no vertex gives a
            // number the result is still infinity and none is returned below.
            lowest = std::min(lowest, w.y - terrain_height_at_world_position(ground, w.x, w.z));
            measured = true;
        }
    }
    if (!measured || !std::isfinite(lowest)) return std::nullopt;
    return lowest;
}

// Bends a copy of the segment to the ground. Only positions change; normals, texture coordinates
// and indices stay as copied.
SegmentMeshData terrain_conform_ground_plane_mesh(const SegmentMeshData& segment, const glm::mat4& placement,
                                                  glm::vec3 root_translation, float reference_height,
                                                  const TerrainGround& ground) {
    SegmentMeshData out = segment;
    const float det = glm::determinant(placement);
    // A placement without an inverse offers no way back to model space, so the copy is returned
    // unbent.
    if (det == 0.0f || !std::isfinite(det)) return out;
    const glm::mat4 inverse = glm::inverse(placement);
    for (glm::vec3& p : out.positions) {
        const glm::vec3 v(placement * glm::vec4(p, 1.0f));
        // A vertex keeps its height over the reference: with reference 3, a vertex at 3.1 over
        // ground at 5 ends up at 5.1.
        const float height =
            terrain_height_at_world_position(ground, root_translation.x + v.x, root_translation.z + v.z) +
            (v.y - reference_height);
        // Stored in model space again, so that applying the same placement later yields the bent
        // height.
        p = glm::vec3(inverse * glm::vec4(v.x, height, v.z, 1.0f));
    }
    return out;
}

std::optional<StaticPlacement> place_static_thing(const PlacementRequest& request,
                                                  const StaticModelFacts& facts,
                                                  std::span<const SegmentMeshEntry> segments,
                                                  glm::vec3 root_translation, const TerrainGround& ground) {
    // The record pointer is dereferenced without a test, so the request must carry one.
    const auto& record = *request.record;
    const auto& frame = ground.frame;
    const auto placed = yeln_sce::placement_transform::create_placement_transform(record, frame);
    glm::vec3 position(placed.translation[0], placed.translation[1], placed.translation[2]);
    const bool matrix_finite = !placed.matrix || std::all_of(placed.matrix->begin(), placed.matrix->end(),
                                                             [](float v) { return std::isfinite(v); });
    if (!finite(position) || !std::isfinite(placed.scale) || !matrix_finite) {
        engine::log::warn(LOG_TARGET,
                          "skipping placement {} of '{}': its position, scale or matrix is not finite",
                          request.placement_index, request.model_name);
        return std::nullopt;
    }

    // Authored objects stay off the ground the terrain keeps clear, except the built-in ones.
    const bool builtin = record.definition_id >= 0x4C530001u && record.definition_id <= 0x4C530009u;
    // Records without a folder index, or with one other than 1 or 2, are not tested. Unlike the
    // non-finite cases, this drop writes no log line.
    if (record.folder_index && (*record.folder_index == 1 || *record.folder_index == 2) && !builtin &&
        ground.grid &&
        yeln_sce::terrain_space::excludes_authored_placement_at_world_position(*ground.grid, position.x,
                                                                               position.z, frame))
        return std::nullopt;

    StaticPlacement out;
    out.flat_ground_cover = is_flat_ground_cover_mesh(request.model_path);
    if (out.flat_ground_cover) {
        // The height from the record is replaced by the ground height, and ground_height keeps
        // that value without the offsets added later.
        out.ground_height = terrain_height_at_world_position(ground, position.x, position.z);
        position.y = out.ground_height;
    }

    glm::quat q;
    glm::vec3 s(1.0f);
    // Flat ground cover takes only a yaw from the matrix. Its `s` stays 1, so a scale held in the
    // matrix has no effect on it.
    if (out.flat_ground_cover) {
        q = ground_plane_rotation(placed.matrix, placed.rotation_y);
    } else if (placed.matrix) {
        std::tie(q, s) = placement_matrix_rotation_and_scale(
            *placed.matrix,
            should_use_yaw_only_placement_matrix(facts, record.folder_index, request.model_path),
            uses_transposed_placement_matrix(request.model_path));
    } else {
        q = yaw_rotation(placed.rotation_y);
    }
    // A matrix scale of 2 with a record scale of 1.5 gives 0.6.
    out.pose.scale = s * placed.scale * 0.2f;

    const glm::vec3 shift = rotation_code_shift(record.orientation, facts, frame.units_per_world_unit);
    // A negative repeat index counts as 0; without the clamp the cast would turn it into a huge
    // number.
    if (facts.has_repeat_submeshes)
        out.repeat_name = yeln_sce::compact_placement::get_compact_thing_repeat_submesh_name(
            static_cast<std::uint32_t>(std::max(record.repeat_index, 0)));

    // Must come before the pose takes its rotation, since the snap further down measures the
    // finished pose.
    if (should_align_static_thing_long_axis_to_terrain(request.model_path, request.scene_id,
                                                       request.instance_number))
        q = align_static_thing_local_z_to_terrain(q, position.x, position.z, 2.0f, ground);
    out.pose.rotation = q;

    // `so` joins the pivot offset, so it is scaled and turned with the model. `po` and `io` join
    // the translation and act in world units along the world axes: M_HAB007 gets 5 model units in
    // x from the first and -0.1 world units from the second.
    const glm::vec3 so = offset_or_zero(scene_mesh_offsets::scene_mesh_offset(request.model_name));
    const glm::vec3 po = offset_or_zero(scene_mesh_offsets::scene_mesh_placement_offset(request.model_name));
    const glm::vec3 io = offset_or_zero(scene_mesh_offsets::scene_mesh_instance_offset(
        request.model_name, request.scene_id, request.instance_number));
    // Subtracting the anchor or pivot brings that model point to a fixed place near the origin
    // about which the pose scales and rotates. A model without a pivot is treated as having it at
    // zero.
    out.pose.pivot_offset = facts.is_plain_thing() && !facts.corner_origin
                                ? so - facts.rest_anchor
                                : so + glm::vec3(2.5f, -2.5f, -2.5f) - facts.pivot.value_or(glm::vec3(0.0f));
    // With world_min 0 and world_size 100 the centre is 50, so x = 60 becomes 10. Height is not
    // centred.
    const float centre = frame.world_min + frame.world_size / 2.0f;
    out.pose.translation = glm::vec3(position.x - centre, position.y, position.z - centre) + shift + po + io;

    // Runs after all offsets are in the translation, because the clearance is measured on the
    // complete pose.
    if (should_snap_static_thing_footprint_to_terrain(request.model_path, request.scene_id,
                                                      request.placement_index)) {
        const std::optional<std::string_view> repeat =
            out.repeat_name ? std::optional<std::string_view>(*out.repeat_name) : std::nullopt;
        // A clearance of 0.3 lowers the model by 0.3 and one of -0.2 raises it by 0.2, so its
        // lowest vertex just touches the ground. Moving only y keeps the sampled ground points
        // valid. Without a measurement the pose stays.
        if (const auto d =
                static_thing_terrain_clearance(segments, repeat, out.pose, root_translation, ground))
            out.pose.translation.y -= *d;
    }

    // Finite input can still overflow in the sums and products above, so the result is tested
    // again. The dot product covers the four parts of the quaternion at once.
    if (!finite(out.pose.translation) || !finite(out.pose.scale) || !std::isfinite(glm::dot(q, q))) {
        engine::log::warn(LOG_TARGET, "skipping placement {} of '{}': its transform is not finite",
                          request.placement_index, request.model_name);
        return std::nullopt;
    }
    return out;
}

}  // namespace yeln_client::static_thing_placement
