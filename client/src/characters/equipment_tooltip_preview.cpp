/*
 * Builds a small model of an equipment item as one root entity with a child for each drawable
 * submesh. A stem is first turned into an archive path and a body-part flag, and that flag then
 * steers node translation, mirroring, fitting and rotation. Spawning makes two passes over the
 * submeshes: the first places the points and gathers the bounds, the second centres the points and
 * creates meshes and materials. The checks that can give up the preview run before the first
 * entity is spawned.
 */
#include "characters/equipment_tooltip_preview.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <engine/core/text.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_content/equipment_visuals.hpp>
#include <yeln_thing/decoder.hpp>

#include "characters/portrait_capture.hpp"

namespace yeln_client::equipment {

namespace {

struct BodyPartPrefix {
    std::string_view prefix;
    std::string_view directory;
};
// Matching is case-sensitive, so names must arrive upper-cased. No prefix begins another, so the
// order does not matter. tooltip_base_part tests the same prefixes by hand; a new part needs an
// entry in both.
constexpr std::array<BodyPartPrefix, 7> BODY_PART_PREFIXES{{{"M_BODY", "BODY"},
                                                            {"M_HAND", "HAND"},
                                                            {"M_FOOT", "FOOT"},
                                                            {"M_PANTS", "PANTS"},
                                                            {"M_CLOAK", "CLOAK"},
                                                            {"M_HEAD", "HEAD"},
                                                            {"M_HAIR", "HAIR"}}};

// Floor for measured extents, so a flat or single-point model does not cause a division by zero.
constexpr float MIN_EXTENT = 0.0001f;
// Largest width and height of a body part after scaling; its depth is not limited.
constexpr float BODY_FIT_WIDTH = 0.92f;
constexpr float BODY_FIT_HEIGHT = 1.52f;
// Length given to the longest side of any other item, measured before rotation.
constexpr float ITEM_FIT = 1.82f;
// Above 0.5 the gloves cannot overlap: the wider one reaches half its width inwards from a centre
// 0.6 widths out, leaving 0.1 widths to x = 0.
constexpr float HAND_FOLD_FACTOR = 0.6f;

// The two gloves of a hand model are pulled apart around their own centres.
struct HandFold {
    float centre_neg = 0.0f;
    float centre_pos = 0.0f;
    // Distance from x = 0 at which each glove's centre ends up.
    float fold = 0.0f;
};

// Splits the vertices of all submeshes by the sign of x and measures the x range of each side;
// none unless both sides hold vertices. Sides spanning -0.8 to -0.6 and 0.6 to 0.8 give centres
// -0.7 and 0.7 and a fold of 0.2 × 0.6 = 0.12.
std::optional<HandFold> hand_fold(const yeln_thing::types::DecodedThingMesh& model) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    float nmin = inf, nmax = -inf, pmin = inf, pmax = -inf;
    bool neg = false, pos = false;
    for (const auto& submesh : model.submeshes) {
        for (std::size_t i = 0; i + 3 <= submesh.positions.size(); i += 3) {
            const float x = submesh.positions[i];
            if (x < 0.0f) {
                neg = true;
                nmin = std::min(nmin, x);
                nmax = std::max(nmax, x);
            } else if (x >= 0.0f) {
                pos = true;
                pmin = std::min(pmin, x);
                pmax = std::max(pmax, x);
            }
        }
    }
    if (!neg || !pos || !std::isfinite(nmin) || !std::isfinite(pmin)) return std::nullopt;
    const float fold = std::max({nmax - nmin, pmax - pmin, MIN_EXTENT}) * HAND_FOLD_FACTOR;
    return HandFold{(nmin + nmax) / 2.0f, (pmin + pmax) / 2.0f, fold};
}

std::vector<glm::vec3> transformed_points(const yeln_thing::types::DecodedThingSubmesh& submesh, glm::vec3 t,
                                          const std::optional<HandFold>& fold, bool body_part) {
    std::vector<glm::vec3> out;
    out.reserve(submesh.positions.size() / 3);
    // One point per whole coordinate triple, in stored order, so the submesh's indices still fit
    // the result.
    for (std::size_t i = 0; i + 3 <= submesh.positions.size(); i += 3) {
        float x = submesh.positions[i] + t.x;
        // With the numbers from hand_fold, x = -0.6 becomes -0.6 + 0.7 - 0.12 = -0.02 and x = 0.6
        // becomes 0.02. The side is chosen after the translation, which agrees with hand_fold's
        // split as long as t.x is zero, as it is for body parts.
        if (fold) x = x < 0.0f ? x - fold->centre_neg - fold->fold : x - fold->centre_pos + fold->fold;
        // The half turn about y in tooltip_rotation negates x and z, so together with this mirror
        // x ends as stored and only z is flipped.
        if (body_part) x = -x;
        out.emplace_back(x, submesh.positions[i + 1] + t.y, submesh.positions[i + 2] + t.z);
    }
    return out;
}

// Exactly S and five digits, so a stem that already starts with SL or SR is not rewritten.
bool is_five_digit_shoulder(std::string_view name) {
    return name.size() == 6 && name.front() == 'S' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The half turn of a single-precision quaternion keeps this tiny w.
constexpr float HALF_TURN_W = -4.37114e-8f;

}  // namespace

// M_HAND01 gives MESH\BEING\PLAYER\HAND\M_HAND01.ATM, and S10203 gives MESH\EQUIPMENT\SL10203.OBJ.
// Whether the file exists only shows when the caller reads it.
TooltipModelPath tooltip_model_path(std::string_view name) {
    for (const auto& part : BODY_PART_PREFIXES)
        if (name.starts_with(part.prefix))
            return {"MESH\\BEING\\PLAYER\\" + std::string(part.directory) + "\\" + std::string(name) + ".ATM", true};
    // The left pad's model stands for a shoulder pair.
    if (is_five_digit_shoulder(name)) return {"MESH\\EQUIPMENT\\SL" + std::string(name.substr(1)) + ".OBJ", false};
    return {"MESH\\EQUIPMENT\\" + std::string(name) + ".OBJ", false};
}

std::optional<TooltipBasePart> tooltip_base_part(std::string_view model_stem,
                                                 const character_appearance::CharacterAppearanceRecipe& wearer) {
    const std::string name = engine::text::ascii_upper(engine::text::trim(model_stem));
    const auto own = [](const std::optional<std::string>& stem,
                        const std::optional<std::string>& texture) -> std::optional<TooltipBasePart> {
        // An empty stem counts as a missing part. Without a texture stem the model stem serves as
        // the texture name too.
        if (!stem || stem->empty()) return std::nullopt;
        return TooltipBasePart{*stem, texture.value_or(*stem)};
    };
    if (name.starts_with("M_BODY")) return own(wearer.body_stem, wearer.body_texture_stem);
    if (name.starts_with("M_HAND")) return own(wearer.hand_stem, wearer.hand_texture_stem);
    if (name.starts_with("M_FOOT")) return own(wearer.foot_stem, wearer.foot_texture_stem);
    if (name.starts_with("M_PANTS")) return own(wearer.pants_stem, wearer.pants_texture_stem);
    if (name.starts_with("M_CLOAK")) return own(wearer.cloak_stem, wearer.cloak_texture_stem);
    if (name.starts_with("M_HEAD")) return own(wearer.head_stem, wearer.head_texture_stem);
    if (name.starts_with("M_HAIR")) return own(wearer.hair_stem, wearer.hair_texture_stem);
    return std::nullopt;
}

glm::quat tooltip_rotation(std::string_view name, bool body_part) {
    const auto xyzw = [](float x, float y, float z, float w) { return glm::quat(w, x, y, z); };
    if (body_part) return xyzw(0.0f, 1.0f, 0.0f, HALF_TURN_W);
    // Must stay ahead of the general W test, which would also match these stems.
    if (name.size() >= 4 && name.starts_with("W20E")) return xyzw(0.0f, 0.0f, 1.0f, HALF_TURN_W);
    if (name.empty()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // About -27.5 degrees around z, since 2 × asin(0.237703) is roughly 27.5 degrees.
    if (name.starts_with('W')) return xyzw(0.0f, 0.0f, -0.237703f, 0.971338f);
    if (name.starts_with('H')) {
        // Grades up to 1 turn -90 degrees around x and grade 2 makes a half turn around y; any
        // other helmet falls through to the identity.
        const auto grade = yeln_content::equipment_visuals::helmet_model_grade(name);
        if (grade && *grade <= 1) return xyzw(-0.7071068f, 0.0f, 0.0f, 0.7071068f);
        if (grade && *grade == 2) return xyzw(0.0f, 1.0f, 0.0f, HALF_TURN_W);
    }
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

std::optional<engine::Entity> spawn_equipment_tooltip_preview(
    engine::Commands& commands, engine::Assets<engine::Mesh>& meshes, engine::Assets<SceneMeshMaterial>& materials,
    engine::Assets<engine::Image>& images, const LpqCatalog& catalog, std::string_view model_stem,
    std::string_view texture_stem, glm::vec3 translation) {
    const std::string name = engine::text::ascii_upper(engine::text::trim(model_stem));
    const TooltipModelPath model_path = tooltip_model_path(name);
    const auto bytes = catalog.read_file_by_path(model_path.path);
    if (!bytes) return std::nullopt;
    return spawn_equipment_tooltip_preview_from_model(commands, meshes, materials, images, catalog, name,
                                                      model_path.body_part, *bytes, texture_stem, translation);
}

std::optional<engine::Entity> spawn_equipment_tooltip_preview_from_model(
    engine::Commands& commands, engine::Assets<engine::Mesh>& meshes, engine::Assets<SceneMeshMaterial>& materials,
    engine::Assets<engine::Image>& images, const LpqCatalog& catalog, std::string_view name, bool body_part,
    std::span<const std::uint8_t> model_bytes, std::string_view texture_stem, glm::vec3 translation) {
    const auto model = yeln_thing::decoder::decode_thing_mesh(model_bytes);
    if (!model) return std::nullopt;
    // A node tree that does not decode is not fatal; the preview goes on with a null pointer.
    const auto tree = yeln_thing::node_tree::decode_thing_node_tree(model_bytes);
    const DecodedThingNodeTree* tree_ptr = tree ? &*tree : nullptr;

    const std::optional<HandFold> fold = name.starts_with("M_HAND") ? hand_fold(*model) : std::nullopt;
    std::vector<std::vector<glm::vec3>> points;
    points.reserve(model->submeshes.size());
    constexpr float inf = std::numeric_limits<float>::infinity();
    glm::vec3 lo(inf), hi(-inf);
    for (const auto& submesh : model->submeshes) {
        const glm::vec3 t =
            body_part ? glm::vec3(0.0f) : equipment_node_translation(tree_ptr, submesh.name);
        // Stored before the shadow-helper test so that points[s] keeps matching submeshes[s] in
        // the spawn loop.
        points.push_back(transformed_points(submesh, t, fold, body_part));
        // Shadow helpers are not drawn, so they must not widen the box that sets centre and scale.
        if (is_equipment_shadow_helper(submesh.name)) continue;
        for (const glm::vec3& p : points.back()) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // If no vertex was counted, the bounds are still infinite and the preview ends here.
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(lo[axis]) || !std::isfinite(hi[axis])) return std::nullopt;

    const glm::vec3 centre = (lo + hi) / 2.0f;
    const glm::vec3 size = hi - lo;
    // A body part takes the tighter of two fits: 0.5 wide and 1.9 high gives min(1.84, 0.8) = 0.8.
    // An item whose longest side is 0.91 gets 1.82 / 0.91 = 2.
    const float scale =
        body_part
            ? std::min(BODY_FIT_WIDTH / std::max(size.x, MIN_EXTENT), BODY_FIT_HEIGHT / std::max(size.y, MIN_EXTENT))
            : ITEM_FIT / std::max({size.x, size.y, size.z, MIN_EXTENT});
    engine::Transform root_transform;
    root_transform.translation = translation;
    root_transform.rotation = tooltip_rotation(name, body_part);
    root_transform.scale = glm::vec3(scale);
    const engine::Entity root = commands
                                    .spawn(engine::Name{"tooltip_equipment_" + std::string(name)}, root_transform,
                                           engine::Visibility::Inherited, engine::InheritedVisibility{})
                                    .id();

    for (std::size_t s = 0; s < model->submeshes.size(); ++s) {
        const auto& submesh = model->submeshes[s];
        if (submesh.vertex_count == 0 || submesh.index_count == 0 || is_equipment_shadow_helper(submesh.name))
            continue;
        std::vector<glm::vec3> positions = points[s];
        // Centring on the origin makes the root's rotation and scale act around the model's
        // middle, which then lands on `translation`.
        for (glm::vec3& p : positions) p -= centre;
        // The uvs as stored; positions and normals as placed for the preview.
        engine::Mesh mesh = submesh_vertices(submesh);
        mesh.insert_positions(positions);
        mesh.insert_normals(portrait_capture::preview_normals(submesh.normals, body_part));
        // submesh_vertices sets no indices, so they are added here in stored order.
        mesh.set_indices(std::vector<std::uint32_t>(submesh.indices.begin(), submesh.indices.end()));

        auto texture = resolve_equipment_texture(catalog, name, texture_stem, images);
        const auto mesh_handle = meshes.add(std::move(mesh));
        const auto material = materials.add(equipment_material(std::move(texture), images));
        const engine::Entity child =
            commands
                .spawn(engine::Name{"tooltip_equipment_part_" + submesh.name}, engine::Transform{},
                       engine::Visibility::Inherited, engine::InheritedVisibility{}, engine::Mesh3d{mesh_handle},
                       engine::MeshMaterial3d<SceneMeshMaterial>{material})
                .id();
        commands.entity(root).add_child(child);
    }
    return root;
}

}  // namespace yeln_client::equipment
