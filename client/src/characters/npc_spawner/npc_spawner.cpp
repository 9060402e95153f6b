/*
 * Turns the names and decoded meshes of characters into what a body spawner needs: texture
 * handles, bind data, mesh groups and packed clips. Texture lookup expands a bare stem into
 * candidates and probes the archive until one file decodes. For a body, build_body_bind_data comes
 * first: its joint map feeds build_body_mesh_groups, and its pose nodes, parents and inverse bind
 * matrices go with the groups and a clip into build_runtime_asset. These lists share the
 * skeleton's order, so an index means the same node in each. The remaining functions are string
 * and number rules that keep no state between calls.
 */
#include "characters/npc_spawner/npc_spawner.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/core/text.hpp>

namespace yeln_client::npc_spawner {

namespace {

using engine::text::ascii_lower;
using engine::text::ascii_upper;

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// The size test comes first because stepping the end iterator back past the start of a short text
// would be undefined.
bool ends_with_digits(std::string_view text, std::size_t count) {
    return text.size() >= count &&
           std::all_of(text.end() - static_cast<std::ptrdiff_t>(count), text.end(), is_ascii_digit);
}

// Removes one pair of zeros at most, so "13000" becomes "130" and "0000" becomes "00". The result
// is a view into the caller's text and lives no longer than that text.
std::string_view without_trailing_00(std::string_view text) {
    if (text.size() >= 2 && text.ends_with("00")) text.remove_suffix(2);
    return text;
}

// Keeps the position of the first occurrence, which matters because the order of the candidates is
// the order of the search.
void push_unique(std::vector<std::string>& list, std::string value) {
    if (std::ranges::find(list, value) == list.end()) list.push_back(std::move(value));
}

// Three lettered variants: "A", "B" or "C" before the last two characters.
void push_lettered_variants(std::vector<std::string>& list, std::string_view stem) {
    // The stem must have at least two characters, or the unsigned subtraction wraps and substr
    // throws; both callers check for three trailing digits first. "MOUNT_ARMOR130" splits into
    // "MOUNT_ARMOR1" and "30", which gives "MOUNT_ARMOR1A30", "MOUNT_ARMOR1B30" and
    // "MOUNT_ARMOR1C30".
    const std::string_view head = stem.substr(0, stem.size() - 2);
    const std::string_view tail = stem.substr(stem.size() - 2);
    for (const char letter : {'A', 'B', 'C'})
        push_unique(list, std::string(head) + letter + std::string(tail));
}

// One exact-match rule for a mount submesh. Rows are compared without folding case, so part and
// submesh must be written in lower case and series in upper case, the forms the resolver produces
// before it searches.
struct MountTextureRow {
    std::string_view part;
    std::string_view series;
    std::string_view submesh;
    std::string_view texture;
};

// Series "133" wears the textures of "132", and the body rows of "130" name armour textures.
constexpr MountTextureRow MOUNT_TEXTURES[] = {
    {"mount_body", "130", "m_body", "MOUNT_BODY130"},
    {"mount_body", "130", "m_body0", "MOUNT_ARMOR130A"},
    {"mount_body", "130", "m_body1", "MOUNT_ARMOR130B"},
    {"mount_body", "130", "m_body2", "MOUNT_ARMOR130C"},
    {"mount_body", "131", "m_body", "MOUNT_BODY131"},
    {"mount_body", "131", "m_body00", "MOUNT_BODY131A"},
    {"mount_body", "131", "m_body01", "MOUNT_BODY131B"},
    {"mount_body", "131", "m_body02", "MOUNT_BODY131C"},
    {"mount_body", "132", "m_body", "MOUNT_BODY132"},
    {"mount_body", "132", "m_body00", "MOUNT_BODY132A"},
    {"mount_body", "132", "m_body01", "MOUNT_BODY132B"},
    {"mount_body", "132", "m_body02", "MOUNT_BODY132C"},
    {"mount_body", "133", "m_body", "MOUNT_BODY132"},
    {"mount_body", "133", "m_body00", "MOUNT_BODY132A"},
    {"mount_body", "133", "m_body01", "MOUNT_BODY132B"},
    {"mount_body", "133", "m_body02", "MOUNT_BODY132C"},
    {"mount_armor", "130", "m_armor", "MOUNT_ARMOR130A"},
    {"mount_armor", "130", "m_armor1", "MOUNT_ARMOR130B"},
    {"mount_armor", "130", "m_armor2", "MOUNT_ARMOR130C"},
    {"mount_armor", "131", "m_armor", "MOUNT_ARMOR131A"},
    {"mount_armor", "131", "m_armor01", "MOUNT_ARMOR131B"},
    {"mount_armor", "131", "m_armor02", "MOUNT_ARMOR131C"},
    {"mount_armor", "132", "m_armor", "MOUNT_ARMOR132A"},
    {"mount_armor", "132", "m_armor01", "MOUNT_ARMOR132B"},
    {"mount_armor", "132", "m_armor02", "MOUNT_ARMOR132C"},
    {"mount_armor", "133", "m_armor", "MOUNT_ARMOR132A"},
    {"mount_armor", "133", "m_armor01", "MOUNT_ARMOR132B"},
    {"mount_armor", "133", "m_armor02", "MOUNT_ARMOR132C"},
};

// Series whose submeshes, when no row above fits, take the plain prefix and series as texture
// instead of a numbered variant.
constexpr std::string_view NAMED_MOUNT_SERIES[] = {"130", "131", "132", "133"};

// Some mount bodies share the textures of a sibling body.
std::string_view mount_replacement_base(std::string_view base) {
    // Expects an upper-case base already cut to its three-digit series. It returns either a
    // literal or the view it was given, so the result is valid as long as the argument is.
    if (base == "MOUNT_BODY421" || base == "MOUNT_BODY422") return "MOUNT_BODY420";
    if (base == "MOUNT_BODY451" || base == "MOUNT_BODY452") return "MOUNT_BODY450";
    if (base == "MOUNT_BODY461" || base == "MOUNT_BODY462") return "MOUNT_BODY460";
    return base;
}

// Local matrix of one node, applied to a point as scale, then rotation, then translation.
glm::mat4 pose_node_matrix(const RuntimePoseNode& node) {
    const glm::vec3 t{node.translation[0], node.translation[1], node.translation[2]};
    // The pose stores its quaternion as x, y, z, w, while the glm constructor takes w first, hence
    // index 3 in front.
    const glm::quat r{node.rotation[3], node.rotation[0], node.rotation[1], node.rotation[2]};
    const glm::vec3 s{node.scale[0], node.scale[1], node.scale[2]};
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

}  // namespace

// Builds the search list from most to least specific: the stem itself stays first so that an exact
// file wins over an alias. "mount_body130" gives "MOUNT_BODY130" and "MOUNT_ARMOR130"; "m_body001"
// gives itself, then "M_BODY0A01", "M_BODY0B01" and "M_BODY0C01".
std::vector<std::string> npc_texture_candidates(std::string_view stem) {
    const std::string n = ascii_upper(stem);
    std::vector<std::string> out{n};
    // Ten is the length of "MOUNT_BODY", so whatever follows it is carried over to the armour
    // name. The lettered variants below test the original stem, so a body stem gets the armour
    // alias without letters.
    if (n.size() >= 10 && n.starts_with("MOUNT_BODY")) push_unique(out, "MOUNT_ARMOR" + n.substr(10));
    if (n.size() >= 11 && n.starts_with("MOUNT_ARMOR") && ends_with_digits(n, 3))
        push_lettered_variants(out, n);
    if (n.starts_with("M_BODY") && ends_with_digits(n, 3)) push_lettered_variants(out, n);
    return out;
}

std::optional<dds_images::ImageHandle> load_npc_texture(const yeln_archive::catalog::LpqCatalog& catalog,
                                                        std::string_view stem,
                                                        dds_images::ImageStore& images) {
    // The candidates are built once, outside the loops. With 11 folders and 9 suffixes, a stem
    // with a single candidate costs up to 99 archive lookups before it is given up, and a mount
    // body stem with two costs 198.
    const std::vector<std::string> candidates = npc_texture_candidates(stem);
    std::string path;
    for (const std::string_view folder : NPC_TEXTURE_FOLDERS) {
        for (const std::string& candidate : candidates) {
            for (const std::string_view suffix : NPC_TEXTURE_SUFFIXES) {
                // The same string is refilled for each probe, so its buffer can be reused. Within
                // a folder, all suffixes of one candidate are tried before the next candidate.
                path.assign(folder).append("\\").append(candidate).append(suffix).append(".DDS");
                const auto bytes = catalog.read_file_by_path(path);
                if (!bytes) continue;
                // A file that is present but does not decode does not end the search; the next
                // suffix is tried.
                if (auto image = dds_images::dds_to_engine_image_with_class(*bytes, images, {&catalog, path}))
                    return std::move(image->first);
            }
        }
    }
    return std::nullopt;
}

// A name equal to the family yields an empty string, which callers must keep apart from the empty
// optional that means the name is of another family.
std::optional<std::string> mob_texture_variant_tail(std::string_view family, std::string_view name) {
    if (!engine::text::ascii_istarts_with(name, family)) return std::nullopt;
    return std::string(name.substr(family.size()));
}

std::optional<std::string> mob_embedded_texture_family(std::span<const std::string> texture_names) {
    for (const std::string& name : texture_names)
        if (engine::text::ascii_istarts_with(name, "MOB_")) return name;
    return std::nullopt;
}

// Only the texture is upper-cased, so the prefix has to be passed in upper case. An absent or
// blank texture never forces anything.
bool should_force_player_part_texture(std::optional<std::string_view> part_texture, std::string_view prefix) {
    if (!part_texture) return false;
    const std::string_view trimmed = engine::text::trim(*part_texture);
    return !trimmed.empty() && ascii_upper(trimmed).starts_with(prefix);
}

// The bare family stem expects "m_wea2", and a number after it picks another submesh:
// "MOB_07005005W12" leaves "2" and expects "m_wea22". A stem outside the family is not rejected
// here; it is held to "m_wea2" as well.
bool dark_ghost_weapon_submesh_matches(std::string_view model_stem, std::string_view submesh_name) {
    constexpr std::string_view FAMILY = "MOB_07005005W1";
    const std::string upper = ascii_upper(model_stem);
    std::string_view expected = "m_wea2";
    if (upper.size() > FAMILY.size() && upper.starts_with(FAMILY)) {
        const std::string_view rest = std::string_view(upper).substr(FAMILY.size());
        // A tail that is not a number, or a number other than 1 to 3, leaves the default "m_wea2"
        // in place.
        const auto number = engine::text::parse_int<std::uint8_t>(rest);  // '+' allowed, at most 255
        if (number == 1) expected = "m_wea21";
        if (number == 2) expected = "m_wea22";
        if (number == 3) expected = "m_wea23";
    }
    return ascii_lower(submesh_name) == expected;
}

// Tries three rules in turn: an exact table row, then the plain name of a listed series, then a
// base name with a two-digit variant. "MOUNT_BODY13300" with submesh "m_body01" is cut to series
// "133", finds its row and gives "MOUNT_BODY132B".
std::string resolve_mount_submesh_texture_stem(std::string_view part_name, std::string_view texture_stem,
                                               std::string_view submesh_name) {
    std::string u = ascii_upper(texture_stem);
    const std::string part = ascii_lower(part_name);
    const bool body = part == "mount_body";
    if (!body && part != "mount_armor") return u;

    const std::string_view prefix = body ? "MOUNT_BODY" : "MOUNT_ARMOR";
    const std::string submesh = ascii_lower(submesh_name);
    if (u.starts_with(prefix)) {
        // The series is a view into u, so u must stay unchanged from here on.
        const std::string_view series = without_trailing_00(std::string_view(u).substr(prefix.size()));
        for (const MountTextureRow& row : MOUNT_TEXTURES)
            if (row.part == part && row.series == series && row.submesh == submesh)
                return std::string(row.texture);
        // Reached when the series is listed but the submesh has no row, for example
        // "MOUNT_BODY13000" with an unlisted submesh, which gives "MOUNT_BODY130".
        if (std::ranges::find(NAMED_MOUNT_SERIES, series) != std::end(NAMED_MOUNT_SERIES))
            return std::string(prefix) + std::string(series);
    }

    // General rule for the other series. "MOUNT_BODY42100" with submesh "m_body1" is cut to
    // "MOUNT_BODY421", replaced by "MOUNT_BODY420", and ends as "MOUNT_BODY42001".
    std::string_view base = without_trailing_00(u);
    // Length 13 is the ten-letter prefix plus three digits, the only form the sibling table knows.
    // Armour keeps its own base.
    if (body && base.size() == 13 && base.starts_with("MOUNT_BODY") && ends_with_digits(base, 3))
        base = mount_replacement_base(base);
    // Just the last character decides, so an empty name and any ending other than 1 or 2 fall to
    // "00". The empty case is tested because back() on an empty string is undefined.
    const char last = submesh.empty() ? '\0' : submesh.back();
    const std::string_view variant = last == '1' ? "01" : last == '2' ? "02" : "00";
    return std::string(base) + std::string(variant);
}

// ---- body assets -------------------------------------------------------------------

std::vector<RuntimePoseNode> pose_nodes_from_local_binds(
    std::span<const DecodedThingNode> skeleton,
    const std::unordered_map<std::string, engine::Transform>& local_bind_transforms) {
    // Gives one pose per node in skeleton order, including nodes without a bind, because the
    // callers index poses, parents and matrices alike.
    std::vector<RuntimePoseNode> out;
    out.reserve(skeleton.size());
    for (const DecodedThingNode& node : skeleton) {
        RuntimePoseNode pose;
        pose.name = node.name;
        pose.flag = node.node_flags;
        if (const auto bind = local_bind_transforms.find(node.name); bind != local_bind_transforms.end()) {
            const engine::Transform& t = bind->second;
            // Stored as x, y, z, w, the order pose_node_matrix reads back.
            pose.rotation = {t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w};
            pose.translation = {t.translation.x, t.translation.y, t.translation.z};
            pose.scale = {t.scale.x, t.scale.y, t.scale.z};
        } else {
            // Without a known bind only the translation is set; rotation and scale keep the
            // defaults of RuntimePoseNode.
            pose.translation = node.translation;
        }
        out.push_back(std::move(pose));
    }
    return out;
}

// The steps depend on each other: the joint map is needed to derive the local binds and to find
// parents, the local binds give the poses, and poses with parents give the rest matrices.
BodyBindData build_body_bind_data(std::span<const DecodedThingNode> skeleton,
                                  std::span<const DecodedThingMesh> parts) {
    BodyBindData out;
    for (std::size_t i = 0; i < skeleton.size(); ++i) out.joint_map.insert_or_assign(skeleton[i].name, i);
    out.bind_map = player_spawner::collect_inverse_bind_matrices(parts);
    out.local_bind_transforms =
        player_spawner::derive_local_bind_transforms(skeleton, out.joint_map, out.bind_map);

    out.pose_nodes = pose_nodes_from_local_binds(skeleton, out.local_bind_transforms);
    out.parent_indexes.reserve(skeleton.size());
    // A node without a parent name, or with one the joint map does not hold, gets no parent and is
    // treated as a root.
    for (const DecodedThingNode& node : skeleton) {
        std::optional<std::size_t> parent;
        if (node.parent_name)
            if (const auto it = out.joint_map.find(*node.parent_name); it != out.joint_map.end())
                parent = it->second;
        out.parent_indexes.push_back(parent);
    }

    // Both lists get their full size before the loop, so a parent index is in range even when that
    // parent has not been composed yet.
    out.rest_matrices.assign(skeleton.size(), glm::mat4(1.0f));
    out.inverse_bind_matrices.assign(skeleton.size(), glm::mat4(1.0f));
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        const glm::mat4 local = pose_node_matrix(out.pose_nodes[i]);
        // A parent later in the list is still the identity here.
        const auto& parent = out.parent_indexes[i];
        // Parent first, then local: a root moved up by 2 and a child moved up by 3 put the child's
        // rest position at 5, if neither rotates or scales.
        out.rest_matrices[i] = parent ? out.rest_matrices[*parent] * local : local;
        // A matrix collected from the meshes wins. Other nodes use the inverse of their rest
        // matrix, so that the two cancel out in the rest pose.
        const auto bind = out.bind_map.find(skeleton[i].name);
        out.inverse_bind_matrices[i] =
            bind != out.bind_map.end() ? bind->second : glm::inverse(out.rest_matrices[i]);
    }
    return out;
}

std::vector<RuntimeThingMeshGroup> build_body_mesh_groups(std::span<const DecodedThingMesh> parts,
                                                          const player_spawner::NodeIndexMap& joint_map) {
    std::vector<RuntimeThingMeshGroup> out;
    for (const DecodedThingMesh& part : parts) {
        for (const auto& submesh : part.submeshes) {
            RuntimeThingMeshGroup group;
            group.name = submesh.name;
            // The bone name derived from the submesh is tried first, the submesh's own name
            // second; index 0 is the last resort when neither is a joint.
            auto node = joint_map.find(std::string(player_spawner::get_bone_name_for_submesh(submesh.name)));
            if (node == joint_map.end()) node = joint_map.find(submesh.name);
            group.node_index = node != joint_map.end() ? node->second : 0;
            // Taken before the push, so it equals the group's own index across all parts: parts
            // with 3 and 2 submeshes are numbered 0 to 4. Reordering or dropping parts therefore
            // renumbers the groups.
            group.position = out.size();
            out.push_back(std::move(group));
        }
    }
    return out;
}

// Takes its lists by value and moves them in, so a caller building several clips for one body
// passes copies and each asset owns its data.
RuntimeAnimatedThingAsset build_runtime_asset(std::string_view name, DecodedActAnimation clip,
                                              std::vector<RuntimePoseNode> pose_nodes,
                                              std::vector<std::optional<std::size_t>> parent_indexes,
                                              std::vector<RuntimeThingMeshGroup> mesh_groups,
                                              std::vector<glm::mat4> inverse_bind_matrices,
                                              ClipWindowChoice choice, std::size_t window_index) {
    RuntimeAnimatedThingAsset asset;
    asset.name = std::string(name);
    asset.nodes = std::move(pose_nodes);
    asset.parents = std::move(parent_indexes);
    asset.animation = std::move(clip);
    // Runs after nodes, parents and animation have been filled in, since the asset is all it is
    // given to work on.
    runtime_thing_asset::bind_animation(asset);
    asset.mesh_groups = std::move(mesh_groups);
    asset.inverse_bind_matrices = std::move(inverse_bind_matrices);
    // Reads asset.animation because clip has been moved from by now. With First no index is passed
    // on, and window_index is ignored.
    const auto range = runtime_thing_asset::clip_window_range(
        asset.animation, choice == ClipWindowChoice::ByIndex ? std::optional(window_index) : std::nullopt);
    asset.clip_start = range.start;
    asset.clip_end = range.end;
    return asset;
}

// Each node gets its name and a duration but no keys are added.
DecodedActAnimation build_static_animation(std::span<const DecodedThingNode> skeleton) {
    constexpr float ONE_FRAME = 0.001f;
    DecodedActAnimation out;
    out.nodes.reserve(skeleton.size());
    for (const DecodedThingNode& node : skeleton) {
        yeln_act::DecodedActNodeAnimation animation;
        animation.name = node.name;
        animation.duration = ONE_FRAME;
        out.nodes.push_back(std::move(animation));
    }
    // The window spans the whole clip, tick 0 to 1 and 0 to 0.001 seconds. Its end and the clip's
    // duration use the same constant, so they agree and the length is not zero.
    yeln_act::DecodedActActionWindow window;
    window.index = 0;
    window.start_tick = 0;
    window.end_tick = 1;
    window.start_time = 0.0f;
    window.end_time = ONE_FRAME;
    out.action_windows.push_back(window);
    out.duration = ONE_FRAME;
    return out;
}

// ---- monster and costume names ---------------------------------------------------

std::uint8_t get_mob_action_index(std::string_view /*model_name*/, std::string_view action_name) {
    struct ActionRow {
        std::string_view name;
        std::uint8_t index;
    };
    static constexpr ActionRow ROWS[] = {
        {"walk", 4},           {"chase", 4},   {"run", 5},         {"mining_hit", 7},
        {"mining_hit_alt", 8}, {"die", 10},    {"dead", 10},       {"death", 10},
        {"mining_break", 10},  {"attack", 12}, {"skill_flip", 19},
    };
    // The whole name has to match after lower-casing: "Chase" gives 4 like "walk", while "attack2"
    // matches no row and gives 0.
    const std::string lower = ascii_lower(action_name);
    for (const ActionRow& row : ROWS)
        if (row.name == lower) return row.index;
    return 0;
}

std::optional<std::uint8_t> mob_equipment_group(std::string_view submesh_name) {
    const std::string lower = ascii_lower(submesh_name);
    // The length test guards the reads at positions 4 and 5. Text after the digits is ignored, so
    // "M_EQ07_a" gives 7, and the largest result, 99, fits the return type.
    if (lower.size() < 6 || !lower.starts_with("m_eq") || !is_ascii_digit(lower[4]) ||
        !is_ascii_digit(lower[5]))
        return std::nullopt;
    return static_cast<std::uint8_t>((lower[4] - '0') * 10 + (lower[5] - '0'));
}

// The embedded family must be strictly longer than the given one, and the texture must begin with
// all of it. With "MOB_01", embedded "MOB_0102" and texture "mob_010203" this holds; with embedded
// "MOB_01" it does not.
bool special_mob_family_matches(std::string_view family, std::string_view texture_stem,
                                std::string_view embedded_family) {
    const std::string f = ascii_upper(family);
    const std::string e = ascii_upper(embedded_family);
    return e.size() > f.size() && e.starts_with(f) && ascii_upper(texture_stem).starts_with(e);
}

// Any seventh character other than '2', or a shorter stem, counts as '1'. "M_BODY2001" gives
// "PH201" on foot and "PM202" when mounted.
std::string costume_weapon_frame_prefix(std::string_view body_stem, bool mounted) {
    const char digit = body_stem.size() >= 7 && body_stem[6] == '2' ? '2' : '1';
    return mounted ? std::string("PM") + digit + "02" : std::string("PH") + digit + "01";
}

// Maps a weapon type to its set, with 100 for types not listed. The lists do not overlap, so their
// order has no effect, but they are not plain ranges: 179 and 181 belong to 200 while 180 belongs
// to 700. Callers that build frame names divide the set by 100, so new sets should stay multiples
// of 100.
std::uint16_t original_weapon_animation_set(std::uint16_t weapon_type) {
    static constexpr std::uint16_t SET_200[] = {81, 82, 83, 114, 115, 145, 146, 147, 177, 178, 179, 181};
    static constexpr std::uint16_t SET_300[] = {97, 129, 130, 161, 162, 163, 259};
    static constexpr std::uint16_t SET_500[] = {209};
    static constexpr std::uint16_t SET_600[] = {337, 338, 339};
    static constexpr std::uint16_t SET_700[] = {180};
    static constexpr std::uint16_t SET_800[] = {289};
    static constexpr std::uint16_t SET_900[] = {353};
    static constexpr std::uint16_t SET_1000[] = {273};
    static constexpr std::uint16_t SET_1100[] = {369, 370, 371};
    static constexpr std::pair<std::uint16_t, std::span<const std::uint16_t>> SETS[] = {
        {200, SET_200}, {300, SET_300}, {500, SET_500},   {600, SET_600},   {700, SET_700},
        {800, SET_800}, {900, SET_900}, {1000, SET_1000}, {1100, SET_1100},
    };
    for (const auto& [set, types] : SETS)
        if (std::ranges::find(types, weapon_type) != types.end()) return set;
    return 100;
}

}  // namespace yeln_client::npc_spawner
