/*
 * Turns decoded meshes into drawable body segments, one for each material range of each submesh.
 * For every submesh the preparing pass validates the vertex data, binds it to joints and decides
 * whether it is hidden; for every range it then picks a texture, tint and blend mode and cuts out
 * the indices. The result holds asset handles and plain values, and a second pass turns it into
 * entities, each with a material of its own. Monster bodies follow extra rules, switched on by the
 * request's family, for which submeshes show and which textures they use. Helpers for reading
 * clips and meshes, anchor heights and mesh groups serve the code that assembles whole bodies.
 */
#include "characters/npc_spawner/body_segments.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/material.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_content/mobs.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/static_thing_render_rules.hpp>

#include "characters/equipment.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "scene/scene_material_lighting.hpp"
#include "scene/scene_mesh_material.hpp"
#include "core/render_layers.hpp"

namespace yeln_client::npc_spawner {

namespace {

using engine::text::ascii_iequals;
using engine::text::ascii_lower;
using engine::text::ascii_upper;
using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using runtime_thing_asset::MeshGroupMarker;
using runtime_thing_asset::RuntimePoseNode;
using runtime_thing_asset::RuntimeThingMeshGroup;
using yeln_thing::types::DecodedThingSubmesh;

constexpr std::string_view LOG_TARGET = "yeln_client::npc_spawner";
// Handed to every segment material, though alpha_mode picks Mask just for ranges without a
// blending or additive value.
constexpr float ALPHA_CUTOFF = 0.3f;
constexpr float GHOST_ALPHA = 0.48f;
// Smallest half size of a segment's bounds on each axis, in model units; it is also the whole box
// when there are no vertices.
constexpr glm::vec3 HALF_EXTENT_FLOOR{6.0f, 10.0f, 6.0f};

struct SegmentRange {
    std::optional<std::string> texture;
    std::optional<std::uint32_t> blend;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// A submesh without material segments becomes one range over all its indices, with neither texture
// nor blend value, so callers need no special case. If it has no indices either, that range has
// count 0 and is dropped later.
std::vector<SegmentRange> segment_ranges(const DecodedThingSubmesh& submesh) {
    std::vector<SegmentRange> out;
    for (const auto& seg : submesh.material_segments)
        out.push_back({seg.texture_name, seg.material_value, seg.index_start, seg.index_count});
    if (out.empty()) out.push_back({std::nullopt, std::nullopt, 0, static_cast<std::uint32_t>(submesh.indices.size())});
    return out;
}

std::optional<std::size_t> joint_of(const player_spawner::NodeIndexMap& joints, const std::string& name) {
    const auto it = joints.find(name);
    return it != joints.end() ? std::optional(it->second) : std::nullopt;
}

// The joint a rigid submesh follows: its bone, else its own name, else 0.
std::size_t rigid_joint(const player_spawner::NodeIndexMap& joints, const std::string& submesh_name) {
    if (const auto j = joint_of(joints, std::string(player_spawner::get_bone_name_for_submesh(submesh_name)))) return *j;
    return joint_of(joints, submesh_name).value_or(0);
}

// Finds the lowest-numbered equipment group among a monster's submeshes: groups 3, 1 and 2 give 1.
// Submeshes whose embedded texture belongs to another family are left out, so a foreign part
// cannot decide which group is shown. Parts other than "mob_body", and bodies without groups, give
// nothing.
std::optional<std::uint8_t> lowest_equipment_group(const BodyPartMesh& part,
                                                   const std::optional<std::string>& mob_family) {
    if (!ascii_iequals(part.part_name, "mob_body")) return std::nullopt;
    std::optional<std::uint8_t> lowest;
    for (const auto& submesh : part.mesh.submeshes) {
        if (mob_family) {
            const auto embedded = mob_embedded_texture_family(submesh.texture_tokens);
            if (embedded && !ascii_iequals(*embedded, *mob_family)) continue;
        }
        if (const auto g = mob_equipment_group(submesh.name); g && (!lowest || *g < *lowest)) lowest = g;
    }
    return lowest;
}

// The verdict on one monster submesh. weapon_rule_off tells submesh_hidden to skip its general
// weapon test, so that a weapon let through here is not hidden again there.
struct MonsterVerdict {
    bool passes = true;
    bool weapon_rule_off = false;
};

// Decides from the embedded texture family, the weapon prefix and the equipment group, in that
// order. The name must already be in lower case, because the prefix test compares exact
// characters.
MonsterVerdict monster_rules(std::string_view family, std::string_view stem, const std::optional<std::string>& embedded,
                             const std::string& lower_name, std::optional<std::uint8_t> lowest_group) {
    const bool weapon = lower_name.starts_with("m_wea");
    // A submesh textured for another family is hidden unless that pairing is listed as special for
    // this family and stem. This branch settles the matter, so equipment groups are not looked at
    // for such a submesh.
    if (embedded && !ascii_iequals(*embedded, family)) {
        const bool special = special_mob_family_matches(family, stem, *embedded);
        if (!special) return {false, false};
        // This family needs a second match for weapons: being a special pairing is not enough, the
        // submesh name must fit the stem as well.
        if (ascii_iequals(family, "MOB_07005005") && weapon && !dark_ghost_weapon_submesh_matches(stem, lower_name))
            return {false, false};
        // Returning the weapon flag as weapon_rule_off keeps an accepted foreign weapon visible
        // even when the request hides weapons.
        return {true, weapon};
    }
    // Weapons with the monster's own family, or with no embedded one, are hidden whatever the
    // request says about weapons. The special pairing above is thus the one way a monster's weapon
    // is shown.
    if (weapon) return {false, false};
    const auto group = mob_equipment_group(lower_name);
    if (!group) return {true, false};
    const auto tail = mob_texture_variant_tail(family, stem);
    // Here the texture variant picks the group in place of the lowest-group rule: a tail that
    // parses to 1 shows group 2, one that parses to 2 shows group 3. Any other tail, or none,
    // hides every group. The check for a leading minus keeps signed text away from the parser.
    if (ascii_iequals(family, "MOB_02002011")) {
        const auto value = tail && !tail->starts_with('-') ? engine::text::parse_int<std::uint8_t>(*tail) : std::nullopt;
        return {(value == 1 && *group == 2) || (value == 2 && *group == 3), false};
    }
    // A variant tail that starts with H, in either case, hides all equipment groups: "H1" does,
    // while the purely numeric "01" goes on to the rule below.
    if (tail && !tail->empty() &&
        std::any_of(tail->begin(), tail->end(), [](char c) { return c < '0' || c > '9'; }) &&
        (tail->front() == 'H' || tail->front() == 'h'))
        return {false, false};
    // Of several alternative groups just the lowest is shown: with groups 1, 2 and 3 present, 2
    // and 3 are hidden. Without a lowest group every grouped submesh is hidden.
    return {lowest_group && *group == *lowest_group, false};
}

// Combines the reasons to hide a submesh; one is enough. The result sets the starting visibility
// and does not drop the segment, so hidden segments are still built and spawned.
bool submesh_hidden(const SegmentRequest& request, const BodyPartMesh& part, const DecodedThingSubmesh& submesh,
                    std::optional<std::uint8_t> lowest_group) {
    const std::string lower = ascii_lower(submesh.name);
    bool weapon_rule_off = false;
    if (request.mob_family) {
        const auto embedded = mob_embedded_texture_family(submesh.texture_tokens);
        const MonsterVerdict verdict =
            monster_rules(*request.mob_family, part.texture_stem, embedded, lower, lowest_group);
        if (!verdict.passes) return true;
        weapon_rule_off = verdict.weapon_rule_off;
    }
    // Hides every grouped submesh, including the lowest group that the monster rules have just let
    // through.
    if (request.hide_equipment_groups && mob_equipment_group(submesh.name)) return true;
    if (std::any_of(request.hidden_submesh_names.begin(), request.hidden_submesh_names.end(),
                    [&](const std::string& n) { return ascii_iequals(n, submesh.name); }))
        return true;
    return request.hide_weapon_submeshes && lower.size() >= 5 && lower.starts_with("m_wea") && !weapon_rule_off;
}

// The box is a centre and half extents. Heights from 0 to 30 give centre 15 and half extent 30,
// covering -15 to 45; a width of 4 would give 4 and is raised to the floor of 6.
engine::Aabb bind_pose_bounds(const std::vector<glm::vec3>& positions) {
    if (positions.empty()) return {glm::vec3(0.0f), HALF_EXTENT_FLOOR};
    glm::vec3 lo = positions.front(), hi = positions.front();
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Twice the bind-pose half size, with a floor, so animated limbs stay inside.
    return {(lo + hi) * 0.5f, glm::max(hi - lo, HALF_EXTENT_FLOOR)};
}

// The vertex data every range of one submesh shares, or the reason it cannot be drawn.
struct SubmeshGeometry {
    // Holds vertices without indices; each range copies it and adds its own.
    engine::Mesh mesh;
    engine::Aabb bounds;
    bool skinned = false;
    // One matrix per joint, indexed by joint number. A rigid submesh leaves this and the pose
    // nodes empty.
    std::optional<std::vector<glm::mat4>> inverse_binds;
    std::optional<std::vector<RuntimePoseNode>> pose_nodes;
};

std::optional<SubmeshGeometry> submesh_geometry(const SegmentRequest& request, const DecodedThingSubmesh& submesh) {
    // The arrays are flat floats, three per position and normal and two per UV. Nine positions,
    // nine normals and six UV values make three vertices. All counts must agree, because the code
    // below indexes every array by the same vertex number.
    const std::size_t vertices = submesh.positions.size() / 3;
    if (submesh.normals.size() / 3 != vertices || submesh.uvs.size() / 2 != vertices ||
        submesh.vertex_count != vertices) {
        engine::log::warn(LOG_TARGET, "NPC part '{}' skipped: attribute arrays of unequal length", submesh.name);
        return std::nullopt;
    }
    // Checked here for the whole submesh, so its ranges can copy indices without testing them
    // again. With 100 vertices, 99 is the last index allowed.
    if (std::any_of(submesh.indices.begin(), submesh.indices.end(), [&](std::uint16_t i) { return i >= vertices; })) {
        engine::log::warn(LOG_TARGET, "NPC part '{}' skipped: an index passes its {} vertices", submesh.name,
                          vertices);
        return std::nullopt;
    }

    SubmeshGeometry out{equipment::submesh_vertices(submesh), {}, false, std::nullopt, std::nullopt};
    std::vector<glm::vec3> positions;
    positions.reserve(vertices);
    for (std::size_t i = 0; i < vertices; ++i)
        positions.emplace_back(submesh.positions[3 * i], submesh.positions[3 * i + 1], submesh.positions[3 * i + 2]);
    out.bounds = bind_pose_bounds(positions);

    std::vector<glm::uvec4> joints;
    std::vector<glm::vec4> weights;
    const auto& map = request.joint_indices;
    // One skin record that names a known joint is enough to treat the submesh as skinned. If none
    // does, it follows a single joint rigidly instead of being dropped.
    const bool binds = !map.empty() && std::any_of(submesh.skin_records.begin(), submesh.skin_records.end(),
                                                   [&](const auto& r) { return map.contains(r.bone_name); });
    if (binds) {
        const auto skin = player_spawner::build_skin_attributes(vertices, submesh.skin_records, map, request.joint_count);
        // Missing bones are just logged; the submesh is still drawn with the records that were
        // found.
        if (!skin.missing_bones.empty())
            engine::log::debug(LOG_TARGET, "NPC part '{}' skipped missing joints: {}", submesh.name,
                               fmt::join(skin.missing_bones, ", "));
        for (std::size_t v = 0; v < vertices; ++v) {
            const auto& j = skin.joints[v];
            const auto& w = skin.weights[v];
            joints.emplace_back(j[0], j[1], j[2], j[3]);
            weights.emplace_back(w[0], w[1], w[2], w[3]);
        }
        out.skinned = true;

        player_spawner::BoneMatrixMap bind_map;
        for (const auto& record : submesh.skin_records) {
            glm::mat4 m;
            // The floats are copied in the order they are stored, which fills the glm matrix
            // column by column.
            std::copy(record.bone_matrix.begin(), record.bone_matrix.end(), &m[0][0]);
            bind_map.insert_or_assign(record.bone_name, m);  // a later record of a bone wins
        }
        // The same bone matrices serve twice: as the source of the local bind transforms for the
        // pose nodes, and below as the inverse bind matrices.
        const auto local = player_spawner::derive_local_bind_transforms(request.skeleton_nodes, map, bind_map);
        out.pose_nodes = pose_nodes_from_local_binds(request.skeleton_nodes, local);
        // Starts as identity for all joints, so a joint without a skin record keeps a neutral
        // matrix. Bones unknown to the map, or with a number past the joint count, are passed
        // over.
        std::vector<glm::mat4> inverse(request.joint_count, glm::mat4(1.0f));
        for (const auto& [bone, matrix] : bind_map)
            if (const auto j = joint_of(map, bone); j && *j < inverse.size()) inverse[*j] = matrix;
        out.inverse_binds = std::move(inverse);
    } else {
        // Every vertex gets the same joint with full weight, and the three unused slots weigh 0.
        // Rigid and skinned submeshes therefore carry the same vertex attributes and use the same
        // material.
        const auto joint = static_cast<std::uint32_t>(rigid_joint(map, submesh.name));
        joints.assign(vertices, glm::uvec4(joint, 0, 0, 0));
        weights.assign(vertices, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    }
    if (!gpu_animated_thing_material::insert_joint_attributes(out.mesh, joints, weights)) {
        engine::log::warn(LOG_TARGET, "NPC part '{}' skipped: a joint lies outside the {}-matrix palette",
                          submesh.name, runtime_thing_asset::MAX_PALETTE_MATRICES);
        return std::nullopt;
    }
    return out;
}

// Candidate names for one range: primary is tried first and stem is the fallback. They may be
// equal.
struct RangeTextures {
    std::string stem;
    std::string primary;
};

// Names textures without loading them. Monster bodies take the first branch, where a range's own
// texture counts only if it does not start with "MOB_"; a range naming "MOB_X" gets the family
// texture, one naming "FX" gets FX with the family as fallback.
RangeTextures range_textures(const SegmentRequest& request, const yeln_archive::catalog::LpqCatalog& catalog,
                             const BodyPartMesh& part, const DecodedThingSubmesh& submesh,
                             const SegmentRange& range) {
    const std::string& s = part.texture_stem;
    if (request.mob_family) {
        const std::string& f = *request.mob_family;
        const auto embedded = mob_embedded_texture_family(submesh.texture_tokens);
        std::string family;
        // For a numeric colour variant or a special family pairing the part's own stem is the
        // right texture. Otherwise the family's "00" texture is used if the archives have it, and
        // the bare family name if not.
        if (yeln_content::mobs::is_numeric_mob_chroma_texture(f, s) ||
            (embedded && special_mob_family_matches(f, s, *embedded))) {
            family = ascii_upper(s);
        } else {
            const std::string with_00 = ascii_upper(f) + "00";
            family = catalog.has_file_by_path("MESH\\BEING\\TEX\\" + with_00 + ".DDS") ? with_00 : ascii_upper(f);
        }
        const bool own = range.texture && !ascii_upper(*range.texture).starts_with("MOB_");
        return {family, own ? *range.texture : family};
    }
    const bool mount_body = ascii_iequals(part.part_name, "mount_body");
    std::string stem = ascii_iequals(part.part_name, "mob_body")
                           ? ascii_upper(s)
                           : resolve_mount_submesh_texture_stem(part.part_name, s, submesh.name);
    // A forced part texture overrides the one named by the range, except on a mount's body.
    // Without forcing, the range's name comes first and the stem fills in when it has none.
    std::string primary = part.force_part_texture && !mount_body ? stem : range.texture.value_or(stem);
    return {std::move(stem), std::move(primary)};
}

// Tries primary, stem, the part's stem and last the range's own name, and stops at the first that
// loads. The comparisons avoid some repeated lookups. The last attempt matters for monsters, whose
// "MOB_" range names were set aside when the primary was chosen.
std::optional<engine::Handle<engine::Image>> load_range_texture(const yeln_archive::catalog::LpqCatalog& catalog,
                                                                engine::Assets<engine::Image>& images,
                                                                const RangeTextures& names, std::string_view s,
                                                                const std::optional<std::string>& own) {
    if (auto image = load_npc_texture(catalog, names.primary, images)) return image;
    if (names.stem != names.primary)
        if (auto image = load_npc_texture(catalog, names.stem, images)) return image;
    if (s != names.stem)
        if (auto image = load_npc_texture(catalog, s, images)) return image;
    if (own) return load_npc_texture(catalog, *own, images);
    return std::nullopt;
}

// Ghosts blend whatever the range says, as their fade needs partial alpha. Otherwise values 9 and
// 2 blend, 1 adds, and any other value or none is drawn with an alpha cutoff.
engine::AlphaMode alpha_mode(bool ghost, std::optional<std::uint32_t> blend) {
    if (ghost) return engine::AlphaMode::Blend;
    if (blend == 9u || blend == 2u) return engine::AlphaMode::Blend;
    if (blend == 1u) return engine::AlphaMode::Add;
    return engine::AlphaMode::Mask;
}

}  // namespace

// An absent file and one that fails to decode both give nothing, so callers cannot tell the two
// apart.
std::optional<yeln_act::DecodedActAnimation> read_act_clip(const yeln_archive::catalog::LpqCatalog& catalog,
                                                           const std::string& path) {
    const auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::nullopt;
    auto clip = yeln_act::decode_act_animation(*bytes);
    if (!clip) return std::nullopt;
    return std::move(*clip);
}

std::optional<yeln_thing::types::DecodedThingMesh> read_part_mesh(const yeln_archive::catalog::LpqCatalog& catalog,
                                                                  const std::string& path) {
    const auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::nullopt;
    auto mesh = yeln_thing::decoder::decode_thing_mesh(*bytes);
    if (!mesh) return std::nullopt;
    return std::move(*mesh);
}

// Builds a material in a neutral state: white base colour, identity UV transform and an identity
// pose, so the segment keeps its bind shape until a pose is written. The alpha cutoff travels in
// the fourth fog parameter.
GpuAnimatedThingMaterial body_segment_material(std::optional<engine::Handle<engine::Image>> texture, float alpha_cutoff,
                                               engine::AlphaMode mode) {
    GpuAnimatedThingMaterial m;
    m.uniform.base_color = glm::vec4(1.0f);
    m.uniform.fog_color = glm::vec4(0.0f);
    m.uniform.fog_params = glm::vec4(0.0f, 0.0f, 1.0f, alpha_cutoff);
    m.uniform.uv_transform_row0 = {1.0f, 0.0f, 0.0f, 0.0f};
    m.uniform.uv_transform_row1 = {0.0f, 1.0f, 0.0f, 0.0f};
    m.uniform.lighting = scene_material_lighting::default_lighting();
    for (auto& matrix : m.pose.matrices) matrix = glm::mat4(1.0f);
    m.pose_palette_binding.slot = std::numeric_limits<std::uint32_t>::max();
    m.pose_palette_binding.shared_buffer_enabled = 0;
    m.color_texture = std::move(texture);
    m.alpha_mode = mode;
    return m;
}

// Gives a point 62 percent of the way up the renderable submeshes: heights from 0 to 50 give 31.
// Submeshes hidden by the monster rules still count, as just the render rules for names are
// consulted. With no vertices, or no height at all, there is no anchor.
std::optional<float> combat_anchor_height(std::span<const BodyPartMesh> parts) {
    float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
    for (const auto& part : parts)
        for (const auto& submesh : part.mesh.submeshes) {
            if (!yeln_thing::static_thing_render_rules::is_renderable_static_thing_submesh(submesh.name)) continue;
            // Starts at 1 and steps by 3 to visit the Y values; the bound leaves out an incomplete
            // last triple.
            for (std::size_t i = 1; i + 1 < submesh.positions.size(); i += 3) {
                lo = std::min(lo, submesh.positions[i]);
                hi = std::max(hi, submesh.positions[i]);
            }
        }
    // The limits stay infinite when no vertex was visited, which this test catches together with a
    // flat mesh.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return std::nullopt;
    return lo + 0.62f * (hi - lo);
}

glm::vec3 untextured_segment_color(std::string_view part_name, std::string_view texture_stem) {
    static constexpr std::array<glm::vec3, 6> BODY{{{0.52f, 0.44f, 0.34f},
                                                    {0.42f, 0.42f, 0.38f},
                                                    {0.58f, 0.52f, 0.42f},
                                                    {0.34f, 0.37f, 0.34f},
                                                    {0.48f, 0.38f, 0.32f},
                                                    {0.38f, 0.35f, 0.32f}}};
    static constexpr std::array<glm::vec3, 5> ARMOR{{{0.38f, 0.36f, 0.33f},
                                                     {0.28f, 0.34f, 0.38f},
                                                     {0.42f, 0.32f, 0.28f},
                                                     {0.32f, 0.32f, 0.38f},
                                                     {0.40f, 0.37f, 0.28f}}};
    // Adds up the digits rather than reading a number, so a given stem gets the same colour each
    // time. "0203" sums to 5: as a mount body that is the sixth colour, as mount armour 5 % 5
    // gives the first. Other parts get one light grey.
    std::uint64_t digits = 0;
    for (char c : texture_stem)
        if (c >= '0' && c <= '9') digits += static_cast<std::uint64_t>(c - '0');
    if (ascii_iequals(part_name, "mount_body")) return BODY[digits % BODY.size()];
    if (ascii_iequals(part_name, "mount_armor")) return ARMOR[digits % ARMOR.size()];
    return {0.62f, 0.62f, 0.66f};
}

// Adds meshes and images to the stores but creates neither entities nor materials, which lets
// callers keep the result and spawn it repeatedly.
std::vector<PreparedSegment> prepare_segments_for_decoded_meshes(const PreparedSegmentStores& stores,
                                                                const yeln_archive::catalog::LpqCatalog& catalog,
                                                                const SegmentRequest& request) {
    std::vector<PreparedSegment> prepared;
    for (const BodyPartMesh& part : request.parts) {
        const auto skin_names = player_spawner::collect_non_head_hair_skin_record_names(part.part_name, part.mesh);
        const auto lowest_group = lowest_equipment_group(part, request.mob_family);
        const bool cloak = ascii_iequals(part.part_name, "cloak");

        for (const DecodedThingSubmesh& submesh : part.mesh.submeshes) {
            // Made once per submesh and copied for each range. A submesh with unusable data is
            // left out while the rest of the body is still built.
            const auto geometry = submesh_geometry(request, submesh);
            if (!geometry) continue;
            const bool hidden = submesh_hidden(request, part, submesh, lowest_group);
            const auto ranges = segment_ranges(submesh);
            for (std::size_t number = 0; number < ranges.size(); ++number) {
                const SegmentRange& range = ranges[number];
                // The sum is taken in 64 bits so that a large start and count cannot wrap around.
                // With 100 indices, a range starting at 90 with count 20 is cut to 10, and one
                // starting at 100 is skipped.
                const std::uint64_t end =
                    std::min<std::uint64_t>(std::uint64_t{range.first} + range.count, submesh.indices.size());
                if (range.first >= end) continue;

                const RangeTextures names = range_textures(request, catalog, part, submesh, range);
                auto image = load_range_texture(catalog, stores.images, names, part.texture_stem, range.texture);
                // Tint and ghost fade ride on the instance, not the material, so they do not split batches.
                glm::vec4 tint(1.0f);
                // With no texture found, a white pixel stands in and the tint supplies the whole
                // colour.
                if (!image) {
                    tint = glm::vec4(untextured_segment_color(part.part_name, part.texture_stem), 1.0f);
                    image = scene_mesh_material::white_pixel_texture(stores.images);
                }
                // Replaces the tint instead of scaling it, so an untextured ghost is plain white
                // at the ghost alpha.
                if (request.ghost) tint = glm::vec4(1.0f, 1.0f, 1.0f, GHOST_ALPHA);

                engine::Mesh mesh = geometry->mesh;
                // Indices are widened from 16 to 32 bits and still refer to the submesh's full
                // vertex list, because the copied mesh keeps all vertices.
                mesh.set_indices(std::vector<std::uint32_t>(submesh.indices.begin() + range.first,
                                                            submesh.indices.begin() + static_cast<std::ptrdiff_t>(end)));
                MeshGroupMarker marker;
                // Rigid segments keep the default marker. Skinned ones receive the bind data of
                // their own submesh, along with skin record names gathered once for the whole
                // part.
                if (geometry->skinned) {
                    marker.static_node_names = skin_names;
                    marker.inverse_bind_matrices = geometry->inverse_binds;
                    marker.nodes = geometry->pose_nodes;
                    marker.skinned = true;
                }
                // The number in the name is the range's place in its submesh, so a skipped range
                // leaves a gap.
                prepared.push_back(PreparedSegment{.mesh = stores.meshes.add(std::move(mesh)),
                                                   .image = std::move(*image),
                                                   .alpha = alpha_mode(request.ghost, range.blend),
                                                   .bounds = geometry->bounds,
                                                   .tint = tint,
                                                   .hidden = hidden,
                                                   .cloak = cloak,
                                                   .name = fmt::format("NpcSeg_{}_{}", submesh.name, number),
                                                   .marker = std::move(marker)});
            }
        }
    }
    return prepared;
}

// Returns the entities in the order of the segments. They have no parent yet, so the caller must
// attach them to a root.
std::vector<engine::Entity> spawn_prepared_segments(
    engine::Commands& commands, engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>& materials,
    std::span<const PreparedSegment> segments) {
    std::vector<engine::Entity> spawned;
    spawned.reserve(segments.size());
    for (const PreparedSegment& segment : segments) {
        // The material carries the pose palette of its own body, so it is never shared.
        auto material = materials.add(body_segment_material(segment.image, ALPHA_CUTOFF, segment.alpha));
        // The prepared bounds come with NoAutoAabb, so that the widened box is not replaced by a
        // tight one computed from the mesh.
        const engine::Entity entity =
            commands
                .spawn(engine::Mesh3d{segment.mesh}, engine::MeshMaterial3d<GpuAnimatedThingMaterial>{std::move(material)},
                       engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION}),
                       engine::Transform{}, segment.hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited,
                       engine::InheritedVisibility{}, segment.bounds, engine::NoAutoAabb{},
                       engine::MeshInstanceData{segment.tint}, engine::Name{segment.name}, segment.marker)
                .id();
        // Records what the hiding rules decided separately from the current visibility, so the
        // decision can still be read after the visibility changes.
        if (segment.cloak) commands.entity(entity).insert(PlayerCloakMesh{.shown_by_rules = !segment.hidden});
        spawned.push_back(entity);
    }
    return spawned;
}

// Prepares and spawns in one go for bodies that are not reused; the prepared list is discarded
// afterwards.
std::vector<engine::Entity> spawn_segments_for_decoded_meshes(engine::Commands& commands,
                                                              const SegmentStores& stores,
                                                              const yeln_archive::catalog::LpqCatalog& catalog,
                                                              const SegmentRequest& request) {
    const auto prepared = prepare_segments_for_decoded_meshes({stores.meshes, stores.images}, catalog, request);
    return spawn_prepared_segments(commands, stores.materials, prepared);
}

// Gives one group per submesh in mesh order, including submeshes that preparing would skip. The
// joint comes from the same lookup that rigid geometry uses, so both name the same node for a
// submesh.
std::vector<RuntimeThingMeshGroup> mesh_groups_for_part(const yeln_thing::types::DecodedThingMesh& mesh,
                                                        std::string_view texture_stem,
                                                        const player_spawner::NodeIndexMap& joint_indices) {
    std::vector<RuntimeThingMeshGroup> out;
    for (const auto& submesh : mesh.submeshes) {
        RuntimeThingMeshGroup group;
        group.name = submesh.name;
        group.texture_name = std::string(texture_stem);
        group.node_index = rigid_joint(joint_indices, submesh.name);
        out.push_back(std::move(group));
    }
    return out;
}

}  // namespace yeln_client::npc_spawner
