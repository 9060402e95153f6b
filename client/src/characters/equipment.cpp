/*
 * Hangs gear on an animated character as child entities of its root and keeps each piece on its
 * bone. Spawning turns a kind and a stem into one or two models, decodes them, and gives each
 * non-empty submesh a mesh, a material with a texture probed from the catalog, and a tracker with
 * the root, a bone index and a fixed offset. The tick step then needs only that tracker and the
 * root's pose. The bone map, the rest matrices and the pose's node matrices must therefore share
 * one node order, since the same index is used in all three.
 */
#include "characters/equipment.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <yeln_thing/decoder.hpp>

#include "characters/portrait_capture.hpp"
#include "scene/scene_material_lighting.hpp"
#include "statics/dds_images.hpp"

namespace yeln_client::equipment {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::equipment";

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Keeps the order of first arrival, which the texture search relies on as its priority; a
// duplicate would only repeat hundreds of catalog probes.
void push_unique(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

std::string debug_optional(const std::optional<std::string>& value) {
    return value ? fmt::format("Some(\"{}\")", *value) : std::string("None");
}

}  // namespace

// Shoulders give two models, one for each upper arm and with no fallback bone, so a skeleton
// lacking that bone loses the pad. The other kinds give one model with an upper-cased stem and a
// second bone to try when the first is absent.
std::vector<EquipmentSpec> equipment_specs(EquipmentSocketKind kind, std::string_view stem) {
    switch (kind) {
        case EquipmentSocketKind::Shoulders: {
            // The leading S is dropped so the side letter can follow it: "S012" leaves "012" and
            // gives "SL012" and "SR012". Capitals go first and small letters second, and the rest
            // keeps its case.
            std::string_view rest = stem;
            while (rest.starts_with('S')) rest.remove_prefix(1);
            while (rest.starts_with('s')) rest.remove_prefix(1);
            return {{"SL" + std::string(rest), "Bip01_L_UpperArm", std::nullopt},
                    {"SR" + std::string(rest), "Bip01_R_UpperArm", std::nullopt}};
        }
        case EquipmentSocketKind::Helmet: return {{engine::text::ascii_upper(stem), "k_weapon09", "Bip01_Head"}};
        case EquipmentSocketKind::Weapon: return {{engine::text::ascii_upper(stem), "k_weapon01", "Bip01_R_Hand"}};
        case EquipmentSocketKind::Shield: return {{engine::text::ascii_upper(stem), "k_weapon02", "Bip01_L_Hand"}};
        case EquipmentSocketKind::Back: return {{engine::text::ascii_upper(stem), "Bip01_Spine1", "Bip01_Spine"}};
    }
    // A value outside the enum gives no specs, so spawning does nothing for it.
    return {};
}

// Built on the first call and kept for the whole run, so the returned span stays valid. The order
// is the search priority: the bare name, the plain numbers, the same numbers with "_S", and last
// "_S" alone, 402 in all.
std::span<const std::string> equipment_texture_suffixes() {
    static const std::vector<std::string> suffixes = [] {
        std::vector<std::string> out;
        out.reserve(402);
        out.emplace_back();
        for (int n = 0; n < 100; ++n) out.push_back(fmt::format("{:02}", n));
        for (int n = 900; n < 1000; ++n) out.push_back(fmt::format("{}", n));
        for (int n = 0; n < 100; ++n) out.push_back(fmt::format("{:02}_S", n));
        for (int n = 900; n < 1000; ++n) out.push_back(fmt::format("{}_S", n));
        out.emplace_back("_S");
        return out;
    }();
    return suffixes;
}

// The names to try, best first: the asked texture, then one derived from the model, then the asked
// stem without its two-digit ending. For model "SL01" and texture "S05" the list starts "S05",
// "SL05", "S01".
std::vector<std::string> equipment_texture_candidates(std::string_view model_stem, std::string_view texture_stem) {
    std::vector<std::string> out;
    const std::string texture = engine::text::ascii_upper(texture_stem);
    push_unique(out, texture);

    const std::string model = engine::text::ascii_upper(model_stem);
    if (model.size() >= 2 && (starts_with(model, "SL") || starts_with(model, "SR"))) {
        // A shared shoulder texture is also tried under the model's own side, so the left pad can
        // find an "SL" file and the right pad an "SR" one.
        if (starts_with(texture, "S")) push_unique(out, model.substr(0, 2) + texture.substr(1));
        push_unique(out, "S" + model.substr(2));
    } else if (starts_with(model, "W")) {
        // A model starting with W has its texture looked up under M: "W012" tries "M012".
        push_unique(out, "M" + model.substr(1));
    } else {
        push_unique(out, model);
    }

    const std::string_view trimmed = engine::text::trim(texture_stem);
    // "B01203" also tries "B012", to which the suffix list then adds its own numbers. The length
    // check comes first because the digit tests read the last two characters. This candidate is
    // cut from the stem as given, not from the upper-cased copy.
    if (trimmed.size() >= 3 && std::string_view("BHSbhs").find(trimmed.front()) != std::string_view::npos &&
        is_ascii_digit(trimmed[trimmed.size() - 1]) && is_ascii_digit(trimmed[trimmed.size() - 2]))
        push_unique(out, std::string(trimmed.substr(0, trimmed.size() - 2)));
    return out;
}

// The directory is the outermost loop, so any match in an earlier directory beats a better-ranked
// name in a later one. A file that cannot be read or decoded does not end the search; none is
// returned only after every combination has failed.
std::optional<engine::Handle<engine::Image>> resolve_equipment_texture(const LpqCatalog& catalog,
                                                                       std::string_view model_stem,
                                                                       std::string_view texture_stem,
                                                                       engine::Assets<engine::Image>& images) {
    const auto candidates = equipment_texture_candidates(model_stem, texture_stem);
    std::string path;
    for (std::string_view directory : EQUIPMENT_TEXTURE_DIRECTORIES) {
        for (const std::string& candidate : candidates) {
            for (const std::string& suffix : equipment_texture_suffixes()) {
                path.assign(directory).append("\\").append(candidate).append(suffix).append(".DDS");
                // A hash probe first: most of the ~8,000 paths do not exist.
                if (!catalog.has_file_by_path(path)) continue;
                const auto bytes = catalog.read_file_by_path(path);
                if (!bytes) continue;
                if (auto image = dds_images::dds_to_engine_image_with_class(*bytes, images, {&catalog, path}))
                    return std::move(image->first);
            }
        }
    }
    return std::nullopt;
}

// Finds the node by name in any letter case. A submesh without a node of its own takes the first
// node that is not "scene_root", and a missing tree or one without such a node gives zero.
glm::vec3 equipment_node_translation(const DecodedThingNodeTree* tree, std::string_view name) {
    if (!tree) return glm::vec3(0.0f);
    const auto to_vec = [](const std::array<float, 3>& t) { return glm::vec3(t[0], t[1], t[2]); };
    for (const auto& node : tree->nodes)
        if (engine::text::ascii_iequals(node.name, name)) return to_vec(node.translation);
    for (const auto& node : tree->nodes)
        if (!engine::text::ascii_iequals(node.name, "scene_root")) return to_vec(node.translation);
    return glm::vec3(0.0f);
}

bool is_equipment_shadow_helper(std::string_view name) {
    return engine::text::ascii_lower(name).find("shadow") != std::string::npos;
}

// The fixed matrix applied after the bone's own: a piece ends up at bone matrix times offset.
// Where the rest matrix's inverse is included, it cancels the bone's rest pose, so only the
// movement away from that pose carries the piece. A bone index outside the rest matrices gives
// identity.
glm::mat4 equipment_offset(EquipmentSocketKind kind, glm::vec3 t, std::size_t bone,
                           std::span<const glm::mat4> rest_matrices) {
    if (bone >= rest_matrices.size()) return glm::mat4(1.0f);
    const glm::mat4 inverse = glm::inverse(rest_matrices[bone]);
    const auto translation = [](glm::vec3 v) { return glm::translate(glm::mat4(1.0f), v); };
    switch (kind) {
        case EquipmentSocketKind::Shoulders: {
            glm::mat4 out = inverse;
            // Clearing the translation undoes only the rest orientation. In the rest pose the pad
            // sits at the bone's origin with the model's own axes, and the node translation is not
            // used.
            out[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            return out;
        }
        case EquipmentSocketKind::Helmet:
            // With a far translation the rest pose cancels out and the helmet lands at t in the
            // skeleton's space; a near one is a small shift within the bone. The limit of 1.0 must
            // match the one that picks the head bone when spawning.
            return glm::length(t) > 1.0f ? inverse * translation(t) : translation(t);
        case EquipmentSocketKind::Weapon: return translation(t);
        case EquipmentSocketKind::Shield: return translation({t.x, t.y, t.z + 0.52f});
        // The node's y and z are swapped and x is negated: (1, 2, 3) becomes (-1, 3, 2).
        case EquipmentSocketKind::Back: return inverse * translation({-t.x, t.z, t.y});
    }
    return glm::mat4(1.0f);
}

SceneMeshMaterial equipment_material(std::optional<engine::Handle<engine::Image>> texture,
                                     engine::Assets<engine::Image>& images) {
    SceneMeshMaterial m;
    if (texture) {
        m.color_texture = std::move(*texture);
        m.uniform.base_color = glm::vec4(1.0f);
    } else {
        // Without a texture the piece still shows, as a flat bluish grey from the white pixel
        // times the base color.
        m.color_texture = scene_mesh_material::white_pixel_texture(images);
        m.uniform.base_color = glm::vec4(0.6f, 0.6f, 0.65f, 1.0f);
    }
    m.uniform.fog_color = glm::vec4(0.0f);
    m.uniform.fog_params = glm::vec4(0.0f, 0.0f, 1.0f, 0.3f);
    m.uniform.lighting = scene_material_lighting::default_lighting();
    m.alpha_mode = engine::AlphaMode::Mask;
    // Both sides are drawn, so triangles whose winding is turned by the shoulder pads' mirror are
    // not culled.
    m.double_sided = true;
    return m;
}

engine::Mesh submesh_vertices(const yeln_thing::types::DecodedThingSubmesh& submesh) {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    // The arrays are flat floats, and an incomplete group at the end is dropped: seven floats give
    // two positions. Adding to i, rather than subtracting from the size, keeps an empty array from
    // wrapping the unsigned bound.
    for (std::size_t i = 0; i + 3 <= submesh.positions.size(); i += 3)
        positions.emplace_back(submesh.positions[i], submesh.positions[i + 1], submesh.positions[i + 2]);
    for (std::size_t i = 0; i + 3 <= submesh.normals.size(); i += 3)
        normals.emplace_back(submesh.normals[i], submesh.normals[i + 1], submesh.normals[i + 2]);
    for (std::size_t i = 0; i + 2 <= submesh.uvs.size(); i += 2) uvs.emplace_back(submesh.uvs[i], submesh.uvs[i + 1]);
    engine::Mesh mesh;
    mesh.insert_positions(positions);
    mesh.insert_normals(normals);
    mesh.insert_uvs(uvs);
    return mesh;
}

engine::Mesh equipment_mesh(const yeln_thing::types::DecodedThingSubmesh& submesh, EquipmentSocketKind kind) {
    engine::Mesh mesh = submesh_vertices(submesh);
    // The kind is passed as its number, so renumbering the enum changes what the index function
    // receives.
    mesh.set_indices(portrait_capture::equipment_triangle_indices(submesh.indices, static_cast<std::uint8_t>(kind)));
    return mesh;
}

// A failure skips only the model concerned, so one shoulder pad can appear without the other. The
// root must carry the animated pose for the pieces to follow it, and the bone indexes must fit
// both its matrices and the rest matrices.
void spawn_socketed_equipment(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                              engine::Assets<SceneMeshMaterial>& materials, engine::Assets<engine::Image>& images,
                              const LpqCatalog& catalog, engine::Entity root, EquipmentSocketKind kind,
                              std::string_view stem, std::string_view default_texture_stem,
                              std::optional<std::string_view> explicit_texture_stem,
                              const player_spawner::NodeIndexMap& bones, std::span<const glm::mat4> rest_matrices) {
    for (const EquipmentSpec& item : equipment_specs(kind, stem)) {
        const std::string path = "MESH\\EQUIPMENT\\" + item.model_stem + ".OBJ";
        const auto bytes = catalog.read_file_by_path(path);
        // A body rebuilt again and again asks for the same model each time: each failure is said once.
        if (!bytes) {
            if (catalog.first_report("equipment model", path))
                engine::log::warn(LOG_TARGET, "[EQUIP] OBJ not found: {}", path);
            continue;
        }
        auto model = yeln_thing::decoder::decode_thing_mesh(*bytes);
        if (!model) {
            if (catalog.first_report("equipment model decode", path))
                engine::log::warn(LOG_TARGET, "[EQUIP] OBJ decode failed: {}", path);
            continue;
        }
        // A failed node tree is not fatal: the submeshes are then placed with a zero translation.
        const auto tree = yeln_thing::node_tree::decode_thing_node_tree(*bytes);
        const DecodedThingNodeTree* tree_ptr = tree ? &*tree : nullptr;

        auto found = bones.find(item.socket_bone);
        std::string_view found_name = item.socket_bone;
        if (found == bones.end() && item.fallback_bone) {
            found = bones.find(*item.fallback_bone);
            found_name = *item.fallback_bone;
        }
        if (found == bones.end()) {
            // The key joins model and bone, so the same model missing a different bone is still
            // reported.
            if (catalog.first_report("equipment socket", path + "|" + item.socket_bone))
                engine::log::warn(LOG_TARGET, "[EQUIP] Bones not found: {} or {}", item.socket_bone,
                                  debug_optional(item.fallback_bone));
            continue;
        }
        engine::log::info(LOG_TARGET, "[EQUIP] Spawning {} \u2192 socket {} (idx {}), {} submeshes", item.model_stem,
                          found_name, found->second, model->submeshes.size());

        const auto head = bones.find("Bip01_Head");
        for (const auto& submesh : model->submeshes) {
            if (submesh.vertex_count == 0 || submesh.index_count == 0) continue;
            const glm::vec3 t = equipment_node_translation(tree_ptr, submesh.name);
            std::size_t bone = found->second;
            // A helmet placed far from its socket is authored in head space.
            if (kind == EquipmentSocketKind::Helmet && glm::length(t) > 1.0f && head != bones.end())
                bone = head->second;
            const glm::mat4 offset = equipment_offset(kind, t, bone, rest_matrices);

            // The caller's explicit texture wins, even over the model's own; next comes the
            // submesh's first token if it is not empty, and last the default.
            std::string_view texture_stem = default_texture_stem;
            if (explicit_texture_stem)
                texture_stem = *explicit_texture_stem;
            else if (!submesh.texture_tokens.empty() && !submesh.texture_tokens.front().empty())
                texture_stem = submesh.texture_tokens.front();
            auto texture = resolve_equipment_texture(catalog, item.model_stem, texture_stem, images);

            const auto mesh = meshes.add(equipment_mesh(submesh, kind));
            const auto material = materials.add(equipment_material(std::move(texture), images));
            // The negative x scale does more than mirror the pad at spawn: the tracker update
            // reads its sign back to know that this piece is mirrored.
            const float scale_x = kind == EquipmentSocketKind::Shoulders ? -1.0f : 1.0f;
            const auto piece =
                commands
                    .spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<SceneMeshMaterial>{material},
                           engine::Transform::from_scale({scale_x, 1.0f, 1.0f}), engine::Visibility::Inherited,
                           engine::InheritedVisibility{},
                           EquipmentBoneTracker{.offset = offset, .bone_index = bone, .root = root},
                           engine::Name{"equip_" + item.model_stem})
                    .id();
            // As a child of the root, the piece has its transform read in the root's space, which
            // is where the bone matrices are applied.
            commands.entity(root).add_child(piece);
        }
    }
}

// Splits a matrix into translation, rotation and scale, taking the column lengths as the scale.
// Any shear is lost, as a transform of these three parts cannot hold it.
engine::Transform decompose_bone_matrix(const glm::mat4& m) {
    engine::Transform out;
    glm::vec3 scale(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
    // Lengths are never negative, so a mirror shows only in the determinant. Giving its sign to x
    // leaves a proper rotation for the quaternion: a matrix with diagonal (-1, 1, 1) gives scale
    // (-1, 1, 1) and no rotation.
    if (glm::determinant(glm::mat3(m)) < 0.0f) scale.x = -scale.x;
    glm::mat3 rotation(1.0f);
    for (int c = 0; c < 3; ++c)
        rotation[c] = scale[c] != 0.0f ? glm::vec3(m[c]) / scale[c] : glm::vec3(0.0f);
    out.rotation = glm::normalize(glm::quat_cast(rotation));
    out.translation = glm::vec3(m[3]);
    out.scale = scale;
    return out;
}

// Has to run after the poses are updated for pieces to match the body in the same frame. A piece
// whose root has no pose, or whose bone lies beyond the pose's matrices, keeps its last transform.
void tick_equipment_bone_trackers(
    engine::Query<engine::Mut<engine::Transform>, const EquipmentBoneTracker&,
                  engine::Without<runtime_thing_asset::AnimatedThingPose>>
        trackers,
    engine::Query<const runtime_thing_asset::AnimatedThingPose&> poses) {
    for (auto [transform, tracker] : trackers) {
        const auto pose = poses.get(tracker.root);
        if (!pose) continue;
        const auto& matrices = (*pose)->node_world_matrices;
        if (tracker.bone_index >= matrices.size()) continue;
        engine::Transform next = decompose_bone_matrix(matrices[tracker.bone_index] * tracker.offset);
        // The mirrored shoulder pads keep their mirror through every update.
        if (std::signbit(transform->scale.x)) next.scale.x = -next.scale.x;
        transform.set_if_neq(next);
    }
}

}  // namespace yeln_client::equipment
