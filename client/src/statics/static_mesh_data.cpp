/*
 * Prepares static model data for drawing and picking, and answers yes/no questions about models,
 * submeshes and textures by name. Segments are cut from decoded submeshes by
 * thing_segment_to_engine; StaticMeshBatch::push then bakes a placement into a segment's vertices
 * and appends them to a shared batch. The model rules compare the upper-cased stem from model_stem
 * with short fixed lists. Picking gathers the segment positions that pass the repeat submesh
 * filter.
 */
#include "statics/static_mesh_data.hpp"

#include "core/env_switch.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <engine/core/env.hpp>
#include <engine/core/text.hpp>
#include <yeln_sce/compact_placement.hpp>

namespace yeln_client::static_mesh_data {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The listed stems must be upper case without a suffix, because model_stem returns that form and
// the comparison is exact.
bool stem_is_one_of(std::string_view model_path, std::initializer_list<std::string_view> stems) {
    const std::string stem = model_stem(model_path);
    return std::find(stems.begin(), stems.end(), stem) != stems.end();
}

// Tries the transformed normal first, then the fallback vector, then straight up, so the result
// has unit length even when both inputs are zero or NaN.
glm::vec3 unit_or_fallback(glm::vec3 m, glm::vec3 fallback_source) {
    // A NaN length is not greater than the limit either.
    if (const float len = glm::length(m); len > 1e-6f) return m / len;
    if (const float len = glm::length(fallback_source); len > 1e-6f) return fallback_source / len;
    return {0.0f, 1.0f, 0.0f};
}

}  // namespace

std::string model_stem(std::string_view path) {
    // Only a backslash separates folders here; a path written with "/" keeps its folder part in
    // the stem.
    if (const auto slash = path.rfind('\\'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    while (path.ends_with(".OBJ")) path.remove_suffix(4);
    while (path.ends_with(".obj")) path.remove_suffix(4);
    return engine::text::ascii_upper(path);
}

std::optional<SegmentMeshData> thing_segment_to_engine(const yeln_thing::types::DecodedThingSubmesh& submesh,
                                                       std::uint32_t first_index, std::uint32_t index_count) {
    const thing_vertex_conversion::IndexRange range{first_index, index_count};
    return thing_vertex_conversion::build_mirrored_segment(submesh, std::span(&range, 1), "static thing");
}

std::optional<std::uint32_t> batch_index_base(std::uint64_t existing, std::uint64_t added) {
    constexpr std::uint64_t limit = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    // The first test keeps the subtraction from wrapping. With 4294967295 existing vertices one
    // more still fits and gets that number as its index; two more give none.
    if (existing >= limit || added > limit - existing) return std::nullopt;
    return static_cast<std::uint32_t>(existing);
}

bool StaticMeshBatch::push(const SegmentMeshData& segment, const glm::mat4& transform) {
    const std::size_t count = segment.positions.size();
    // Every check runs before the first append, which is what leaves the batch unchanged on
    // failure.
    if (segment.normals.size() != count || segment.uvs.size() != count) return false;
    const auto base = batch_index_base(data.positions.size(), count);
    if (!base) return false;
    if (std::any_of(segment.indices.begin(), segment.indices.end(),
                    [&](std::uint32_t i) { return i >= count; }))
        return false;

    const glm::mat3 part(transform);
    const glm::vec3 translation(transform[3]);
    // Inverse transpose from the cofactors. Without an inverse the matrix is
    // all NaN, so every normal takes the fallbacks below.
    const float det = glm::determinant(part);
    // For a scale of 2 along x, det is 2 and the first column becomes (0.5, 0, 0): the x part of a
    // normal shrinks where positions stretch, which keeps it perpendicular to the surface.
    const glm::mat3 normal_matrix =
        det != 0.0f && std::isfinite(det)
            ? glm::mat3(glm::cross(part[1], part[2]) / det, glm::cross(part[2], part[0]) / det,
                        glm::cross(part[0], part[1]) / det)
            : glm::mat3(std::numeric_limits<float>::quiet_NaN());

    data.positions.reserve(data.positions.size() + count);
    data.normals.reserve(data.normals.size() + count);
    data.uvs.reserve(data.uvs.size() + count);
    data.indices.reserve(data.indices.size() + segment.indices.size());
    for (const glm::vec3& p : segment.positions) data.positions.push_back(part * p + translation);
    for (const glm::vec3& n : segment.normals)
        data.normals.push_back(unit_or_fallback(normal_matrix * n, part * n));
    data.uvs.insert(data.uvs.end(), segment.uvs.begin(), segment.uvs.end());
    // The segment's indices count from its own first vertex. Adding the base, taken before the
    // positions were appended, points them at the copies in the batch.
    for (const std::uint32_t i : segment.indices) data.indices.push_back(i + *base);
    return true;
}

// "m_01" and "M_12ab" match. "m_hab005" does not, as no digit follows the underscore, nor does
// "m_1_a", as "_" is not a letter.
bool is_placeholder_texture_token(std::string_view t) {
    if (t.size() <= 2 || (t[0] != 'm' && t[0] != 'M') || t[1] != '_') return false;
    std::size_t i = 2;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == 2) return false;
    return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(), is_letter);
}

// The returned views point into the caller's strings, so those must outlive the result. Order is
// kept.
std::vector<std::string_view> sanitize_texture_tokens(std::span<const std::string> tokens) {
    std::vector<std::string_view> kept;
    for (const std::string& t : tokens)
        if (!is_placeholder_texture_token(t)) kept.emplace_back(t);
    if (!kept.empty()) return kept;
    return {tokens.begin(), tokens.end()};
}

bool should_force_opaque_static_mesh(std::string_view model_path) {
    return stem_is_one_of(model_path, {"M_HAD033"});
}

bool is_authored_translucent_static_mesh(std::string_view model_path) {
    return stem_is_one_of(model_path, {"M_NAF028"});
}

bool should_preserve_static_mesh_texture_color(std::string_view model_path) {
    return stem_is_one_of(model_path,
                          {"M_HAZ013", "M_HBD004", "M_HAL090", "M_HAD003", "M_HBT002", "M_NBB007"});
}

bool passes_repeat_submesh_filter(std::string_view submesh_name, std::optional<std::string_view> requested) {
    // Ordinary submeshes pass whatever is requested; a request only chooses among the repeat
    // submeshes.
    if (!requested || !yeln_sce::compact_placement::is_compact_thing_repeat_submesh_name(submesh_name))
        return true;
    return engine::text::ascii_iequals(submesh_name, *requested);
}

bool env_flag(std::string_view name, bool default_value) { return env_switch::flag(name, default_value); }

std::optional<gm_mesh_editor::SceneMeshPickBounds> segment_pick_bounds(std::span<const SegmentMeshEntry> segments,
                                                                       std::optional<std::string_view> repeat_name,
                                                                       glm::vec3 offset) {
    // The positions are joined into one list first, so that the bounds cover the whole model and
    // not one segment at a time.
    std::vector<glm::vec3> points;
    for (const auto& segment : segments)
        if (passes_repeat_submesh_filter(segment.submesh_name, repeat_name))
            points.insert(points.end(), segment.data.positions.begin(), segment.data.positions.end());
    return gm_mesh_editor::scene_mesh_pick_bounds_from_points(points, offset);
}

}  // namespace yeln_client::static_mesh_data
