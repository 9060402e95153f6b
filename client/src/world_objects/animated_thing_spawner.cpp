/*
 * Sorts an animated model's assets and segments into kinds (water, effect cards, light planes,
 * quest markers) by name, path or shape, and computes the poses its nodes take at time 0. The name
 * tests ignore ASCII case, mostly by folding the text before comparing it with fixed spellings.
 * Sampled translations and rotations are mirrored across x, so they fit the mirrored vertices.
 * Nothing is kept between calls; the results follow from the arguments, except where an
 * environment variable is read.
 */
#include "world_objects/animated_thing_spawner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/core/env.hpp>
#include <engine/core/text.hpp>

#include "statics/legacy_asset_paths.hpp"
#include "statics/static_mesh_data.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

namespace sampler = yeln_thing::thing_animation_sampler;
using engine::text::ascii_iequals;
using engine::text::ascii_lower;
using engine::text::ascii_upper;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_lower_letter(char c) {
    return c >= 'a' && c <= 'z';
}

// True for an empty text as well, which is why prefix_then_digits has its own minimum count.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// `s` is `prefix` followed only by digits, at least `min_digits` of them.
bool prefix_then_digits(std::string_view s, std::string_view prefix, std::size_t min_digits) {
    // The prefix test must come first, since substr relies on the text being at least that long.
    // With prefix "m_p" and a minimum of 1, "m_p3" passes while "m_p" and "m_p3a" fail.
    return s.starts_with(prefix) && s.size() >= prefix.size() + min_digits &&
           all_digits(s.substr(prefix.size()));
}

// The rest of a lower-cased segment name after "m_": a shore form.
bool is_shore_rest(std::string_view r) {
    if (r.starts_with("shore")) {
        std::size_t i = 5;
        while (i < r.size() && is_digit(r[i])) ++i;
        // "shore" needs at least one digit and may then end in letters: "shore12ab" passes,
        // "shore" and "shore1a2" do not.
        if (i == 5) return false;
        return std::all_of(r.begin() + static_cast<std::ptrdiff_t>(i), r.end(), is_lower_letter);
    }
    // These two may stand without digits, so "m_s" and "m_fog7" count as shore but "m_sand" does
    // not.
    return prefix_then_digits(r, "s", 0) || prefix_then_digits(r, "fog", 0);
}

// Strips repeated suffixes, and only upper-case ones: "A.OBJ.OBJ" becomes "A", while "a.obj" stays
// as it is.
std::string strip_upper_obj(std::string_view name) {
    while (name.ends_with(".OBJ")) name.remove_suffix(4);
    return std::string(name);
}

// Gives the path tests below one spelling, so their upper-case, backslashed literals match either
// kind of slash.
std::string normalized_path(std::string_view path) {
    std::string out = ascii_upper(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](std::string_view s) { return text.ends_with(s); });
}

// Orders heights with NaN after every number, so sorting stays well defined.
bool less_nan_last(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

glm::vec3 to_vec3(const sampler::Vec3& v) {
    return {v[0], v[1], v[2]};
}

// Exact, case-sensitive match; the first binding of a name wins. The pointer refers into the
// caller's span and lives no longer than its data.
const sampler::ThingAnimationBinding* find_binding(std::span<const sampler::ThingAnimationBinding> bindings,
                                                   std::string_view name) {
    for (const auto& b : bindings)
        if (b.node_name == name) return &b;
    return nullptr;
}

// An empty span yields minus infinity on each axis, so callers test for emptiness first.
glm::vec3 extents_of(std::span<const glm::vec3> positions) {
    glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return hi - lo;
}

}  // namespace

// An entry matches by full name or without its suffix, so "stage" and "stage.obj" both select
// STAGE.OBJ. Blank entries are passed over, which makes stray commas harmless.
bool asset_list_matches(std::string_view list, std::string_view asset_name) {
    const std::string bare_asset = strip_upper_obj(asset_name);
    while (true) {
        const auto comma = list.find(',');
        const std::string_view entry = engine::text::trim(list.substr(0, comma));
        if (!entry.empty() &&
            (ascii_iequals(entry, asset_name) || ascii_iequals(strip_upper_obj(entry), bare_asset)))
            return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

bool env_asset_matches(std::string_view name, std::string_view asset_name) {
    const auto value = engine::env::var(name);
    return value && asset_list_matches(*value, asset_name);
}

bool env_flag(std::string_view name) {
    return static_mesh_data::env_flag(name, true);
}

// Only a backslash separates folders here: "mesh\a\b.obj" gives "B.OBJ", but a path with forward
// slashes is kept whole.
std::string mesh_asset_name(std::string_view path) {
    if (const auto slash = path.rfind('\\'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    return ascii_upper(path);
}

bool is_quest_marker_asset(std::string_view asset_name) {
    const std::string upper = ascii_upper(asset_name);
    return upper == "QUEST_FINISH.OBJ" || upper == "QUEST_PROCEED.OBJ" || upper == "QUEST_ANNOUNCE.OBJ";
}

bool is_quest_marker_camera_card(std::string_view asset_name, std::string_view segment_name) {
    return is_quest_marker_asset(asset_name) && ascii_iequals(segment_name, "m_01");
}

bool is_login_firefly_asset(std::string_view asset_name) {
    return ascii_iequals(strip_upper_obj(asset_name), "m_hal048");
}

// Expects the bare stem; a name that still carries its extension does not match.
bool is_excluded_static_ribbon(std::string_view asset_stem, std::string_view segment_name) {
    return ascii_iequals(asset_stem, "m_hal045") &&
           (ascii_iequals(segment_name, "m_69") || ascii_iequals(segment_name, "m_70"));
}

// Only the first eight characters count, so longer names that begin with one of these match too.
bool is_color_preserving_overlay(std::string_view name) {
    if (name.size() < 8) return false;
    const std::string head = ascii_upper(name.substr(0, 8));
    return head == "M_HAS001" || head == "M_HAL033" || head == "M_HAL034";
}

bool is_water_shore_submesh_name(std::string_view segment_name) {
    const std::string lower = ascii_lower(segment_name);
    return std::string_view(lower).starts_with("m_") && is_shore_rest(std::string_view(lower).substr(2));
}

// Covers "m_w" with or without digits, the shore forms and "m_p" with at least one digit. The
// names accepted by is_water_particle_submesh_name are therefore a subset, and a caller that
// treats particles differently has to ask that first.
bool is_transparent_water_submesh(std::string_view segment_name) {
    const std::string lower = ascii_lower(segment_name);
    if (lower.size() < 3 || !lower.starts_with("m_")) return false;
    const std::string_view rest = std::string_view(lower).substr(2);
    return prefix_then_digits(rest, "w", 0) || is_shore_rest(rest) || prefix_then_digits(rest, "p", 1);
}

bool is_water_particle_submesh_name(std::string_view segment_name) {
    return prefix_then_digits(ascii_lower(segment_name), "m_p", 1);
}

// Anchored at the start of the path, so a leading folder or separator prevents a match.
bool is_effect_asset(std::string_view path) {
    return normalized_path(path).starts_with("EFFECT\\EFM\\");
}

bool is_teleport_asset(std::string_view path) {
    // The leading backslash ties each suffix to a whole file name: "X\MY_TELEPORT.OBJ" does not
    // match, nor does a name without a folder.
    return ends_with_any(normalized_path(path),
                         {"\\TELEPORT.OBJ", "\\REGION_TELEPORT.OBJ", "\\ZONE_TELEPORT.OBJ"});
}

// Includes both is_flying_asset models, so the two tests overlap.
bool is_card_detection_asset(std::string_view path) {
    return ends_with_any(normalized_path(path), {"\\FLY_FIRE.OBJ", "\\FLY_GHOST.OBJ", "\\EX_0055.OBJ"});
}

bool is_flying_asset(std::string_view path) {
    return ends_with_any(normalized_path(path), {"\\FLY_FIRE.OBJ", "\\FLY_GHOST.OBJ"});
}

bool is_card_billboard_asset(std::string_view asset_name) {
    return ascii_iequals(asset_name, "DEMON_STRIKE.OBJ");
}

bool is_mesh_attached_light_plane_submesh_name(std::string_view submesh_name) {
    return engine::text::ascii_istarts_with(submesh_name, "m_light");
}

// The order matters: article meshes, segments without a texture, effect textures and textures
// named after the model itself are kept before the placeholder test can reject them.
bool should_skip_single_legacy_segment_texture(std::optional<std::string_view> texture_name,
                                               std::string_view asset_path) {
    if (normalized_path(asset_path).starts_with("MESH\\ARTICLE\\")) return false;
    if (!texture_name) return false;
    const std::string token = legacy_asset_paths::texture_token(*texture_name);
    if (token.starts_with("EFFECT")) return false;
    if (token.starts_with(static_mesh_data::model_stem(asset_path))) return false;
    return static_mesh_data::is_placeholder_texture_token(token);
}

bool is_mesh_attached_light_excluded_mesh(std::string_view mesh) {
    if (const auto sep = mesh.find_last_of("\\/"); sep != std::string_view::npos) mesh.remove_prefix(sep + 1);
    return static_mesh_data::model_stem(mesh) == "M_HBD019";
}

std::optional<AnimatedSegmentMeshData> thing_segments_to_data(const DecodedThingSubmesh& segment,
                                                              std::span<const IndexRange> ranges) {
    return thing_vertex_conversion::build_mirrored_segment(segment, ranges, "animated thing");
}

// Finds the direction in which texture coordinates change between the lowest and the highest
// vertices, and returns a fixed-speed scroll along u or v, never both. Without usable samples it
// falls back to negative v.
glm::vec2 resolve_water_stream_scroll(const DecodedThingSubmesh& segment) {
    constexpr float RATE = 0.18f;
    const std::uint32_t n = segment.vertex_count;
    std::vector<glm::vec3> samples;  // (height, u, v)
    if (n == 0 || !thing_vertex_conversion::append_water_stream_samples(segment, 0, n, samples))
        return {0.0f, -RATE};
    // Equal heights keep their vertex order, so the choice of samples at either end is repeatable.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const glm::vec3& a, const glm::vec3& b) { return less_nan_last(a.x, b.x); });
    // A tenth of the vertices at each end, at least one: 45 vertices give 4, and anything below 20
    // gives 1.
    const std::size_t k = std::max<std::size_t>(n / 10, 1);
    glm::vec2 low(0.0f), high(0.0f);
    for (std::size_t i = 0; i < k; ++i) {
        low += glm::vec2(samples[i].y, samples[i].z);
        high += glm::vec2(samples[samples.size() - 1 - i].y, samples[samples.size() - 1 - i].z);
    }
    // Dividing the difference of the sums by k gives the difference of the two averages.
    const glm::vec2 delta = (high - low) / static_cast<float>(k);
    // v has to lead by more than 0.2, otherwise u wins. A delta of (0.1, 0.5) scrolls v by 0.18,
    // since 0.5 > 0.3; (0.3, 0.4) scrolls u, since 0.4 is not above 0.5.
    if (std::abs(delta.y) > 0.2f + std::abs(delta.x)) return {0.0f, delta.y > 0.0f ? RATE : -RATE};
    return {delta.x >= 0.001f ? RATE : -RATE, 0.0f};
}

bool is_planar_effect_card(std::span<const glm::vec3> positions) {
    if (positions.empty()) return false;
    const glm::vec3 e = extents_of(positions);
    const float largest = std::max({e.x, e.y, e.z});
    const float smallest = std::min({e.x, e.y, e.z});
    // Flat means the thinnest side is at most a thousandth of the longest: 2 x 1 x 0.001 passes.
    // Thickness is measured along the coordinate axes, so a tilted card does not count, and the
    // first test drops meshes shrunk to a point.
    return largest > 0.0001f && largest * 0.001f >= smallest;
}

glm::vec3 effect_card_rotation_axis(const AnimatedSegmentMeshData& data) {
    glm::vec3 sum(0.0f);
    for (const glm::vec3& n : data.normals) sum += n;
    // Normals of a two-sided card cancel out; the thinnest axis of its box then stands in, with
    // ties going to x, then y.
    if (glm::dot(sum, sum) > 1e-6f) return glm::normalize(sum);
    if (data.positions.empty()) return {1.0f, 0.0f, 0.0f};
    const glm::vec3 e = extents_of(data.positions);
    if (e.x <= e.y && e.x <= e.z) return {1.0f, 0.0f, 0.0f};
    if (e.y <= e.z) return {0.0f, 1.0f, 0.0f};
    return {0.0f, 0.0f, 1.0f};
}

// The middle of the bounding box, not the average vertex, so dense areas do not pull it aside. The
// height is always 0.
glm::vec3 decoded_mesh_horizontal_center(std::span<const DecodedThingSubmesh> segments) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    float min_x = INF, max_x = -INF, min_z = INF, max_z = -INF;
    for (const DecodedThingSubmesh& s : segments) {
        // An incomplete triple at the end of the list is skipped.
        for (std::size_t i = 0; i + 3 <= s.positions.size(); i += 3) {
            const float x = -s.positions[i];
            const float z = s.positions[i + 2];
            // fmin and fmax pass over NaN.
            min_x = std::fmin(min_x, x);
            max_x = std::fmax(max_x, x);
            min_z = std::fmin(min_z, z);
            max_z = std::fmax(max_z, z);
        }
    }
    // Without vertices the limits are still infinite, and the centre falls back to the origin.
    if (!std::isfinite(min_x) || !std::isfinite(max_x) || !std::isfinite(min_z) || !std::isfinite(max_z))
        return glm::vec3(0.0f);
    return {(min_x + max_x) / 2.0f, 0.0f, (min_z + max_z) / 2.0f};
}

// Multiplying by the result cancels the node's scale at time 0. Only two segment names get this; a
// scale of (2, 0, 0.5) gives (0.5, 1, 2), the zero being left at 1 to avoid a division by zero.
glm::vec3 effect_card_inverse_node_scale(std::string_view segment_name,
                                         std::span<const sampler::ThingAnimationBinding> bindings) {
    if (!ascii_iequals(segment_name, "m_05") && !ascii_iequals(segment_name, "m_06")) return glm::vec3(1.0f);
    for (const auto& b : bindings) {
        if (!ascii_iequals(b.node_name, segment_name)) continue;
        const glm::vec3 s = to_vec3(sampler::sample_vector_track(b.scale, 0.0f, {1.0f, 1.0f, 1.0f}));
        glm::vec3 out(1.0f);
        for (int a = 0; a < 3; ++a)
            if (std::isfinite(s[a]) && std::abs(s[a]) > 0.0001f) out[a] = 1.0f / s[a];
        return out;
    }
    return glm::vec3(1.0f);
}

// One pass in entry order, each node's matrix being its parent's times its own. A parent has to be
// listed before its children, as a node whose parent is not in the map yet is placed directly
// below the offset.
std::unordered_map<std::string, glm::mat4> initial_node_matrices(
    const yeln_thing::thing_node_hierarchy::ThingNodeHierarchy& hierarchy,
    std::span<const sampler::ThingAnimationBinding> bindings, glm::vec3 offset) {
    std::unordered_map<std::string, glm::mat4> world;
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), offset);
    for (std::size_t i = 0; i < hierarchy.entries.size(); ++i) {
        const auto& node = hierarchy.entries[i];
        // A repeated name is computed once, for its first node.
        const auto first = hierarchy.index_by_name.find(node.name);
        if (first == hierarchy.index_by_name.end() || first->second != i) continue;

        glm::mat4 local;
        if (const auto* b = find_binding(bindings, node.name)) {
            glm::vec3 t = to_vec3(sampler::sample_vector_track(b->position, 0.0f, b->rest_translation));
            t.x = -t.x;
            // Negating x in the translation and mirroring the rotation belong together; doing only
            // one would turn the node the wrong way. Scale is unaffected by the mirror.
            const sampler::Quat q =
                sampler::mirror_quaternion_across_x(sampler::sample_quaternion_track(b->rotation, 0.0f));
            const glm::vec3 s = to_vec3(sampler::sample_vector_track(b->scale, 0.0f, {1.0f, 1.0f, 1.0f}));
            // glm::quat takes w first, while the sampler stores it last, hence q[3] in front.
            local = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(glm::quat(q[3], q[0], q[1], q[2])) *
                    glm::scale(glm::mat4(1.0f), s);
        } else {
            local = glm::translate(glm::mat4(1.0f), to_vec3(node.translation));
        }

        glm::mat4 parent = root;
        // Entry 0 hangs from the offset even if it names a parent.
        if (i > 0 && node.parent_name) {
            if (const auto it = world.find(*node.parent_name); it != world.end()) parent = it->second;
        }
        world.insert_or_assign(node.name, parent * local);
    }
    return world;
}

// Upper-cases the whole path and replaces every ".OBJ", not just the last. Both texts have four
// characters, so the search can resume right behind the replacement.
std::string animation_path_of(std::string_view mesh_path) {
    std::string path = ascii_upper(mesh_path);
    for (std::size_t at = path.find(".OBJ"); at != std::string::npos; at = path.find(".OBJ", at + 4))
        path.replace(at, 4, ".ACT");
    return path;
}

// The local pose only, without parent or offset. It repeats the sampling and mirroring of
// initial_node_matrices, so a change to one has to be made in the other, or spawned nodes and
// precomputed matrices drift apart.
engine::Transform first_frame_transform(const sampler::ThingAnimationBinding& b) {
    auto t = sampler::sample_vector_track(b.position, 0.0f, b.rest_translation);
    const auto q = sampler::mirror_quaternion_across_x(sampler::sample_quaternion_track(b.rotation, 0.0f));
    const auto s = sampler::sample_vector_track(b.scale, 0.0f, {1.0f, 1.0f, 1.0f});
    engine::Transform out;
    out.translation = {-t[0], t[1], t[2]};
    out.rotation = glm::quat(q[3], q[0], q[1], q[2]);
    out.scale = {s[0], s[1], s[2]};
    return out;
}

}  // namespace yeln_client::animated_thing_spawner
