/*
 * Turns a mount's body stem into archive paths, loads its skeleton, clips and meshes, and spawns
 * them as one animated entity tree with a seat for a rider. The body stem drives everything:
 * skeleton and clip names, the default texture and, when none is given, the armour stem are
 * derived from it. The spawn reports the seat node's index and its pose at the start of the idle
 * clip. After that, a per-frame pass reads the same node from the mount's live pose and writes the
 * rider's transform through the same seat conversion.
 */
#include "characters/npc_spawner/mounts.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <yeln_content/appearance_catalog.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

namespace yeln_client::npc_spawner {

namespace {

using engine::text::ascii_iequals;
using engine::text::ascii_upper;

constexpr std::string_view LOG_TARGET = "yeln_client::npc_spawner";
constexpr std::string_view MOUNT_FOLDER = "MESH\\BEING\\MOUNT\\";

// The search resumes behind the inserted text, so a replacement that contains the searched word,
// as "MOUNT_ARMOR" contains "MOUNT", is not matched again and the loop ends. `from` must not be
// empty.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Gives none both when the file is absent and when it does not decode, so the caller can go on
// without armour. The two failures are reported under separate keys for each path.
std::optional<DecodedThingMesh> read_armor(const yeln_archive::catalog::LpqCatalog& catalog, const std::string& stem) {
    const std::string path = std::string(MOUNT_FOLDER) + "ARMOR\\" + stem + ".ATM";
    engine::log::info(LOG_TARGET, "[MOUNT] Loading armor stem='{}' path='{}'", stem, path);
    const auto bytes = catalog.read_file_by_path(path);
    // A mount rebuilt again and again asks for the same armour: each failure is said once.
    if (!bytes) {
        if (catalog.first_report("mount armor", path))
            engine::log::warn(LOG_TARGET, "[MOUNT] Armor ATM not found at: {}", path);
        return std::nullopt;
    }
    engine::log::info(LOG_TARGET, "[MOUNT] Armor ATM loaded, {} bytes", bytes->size());
    auto mesh = yeln_thing::decoder::decode_thing_mesh(*bytes);
    if (!mesh) {
        if (catalog.first_report("mount armor decode", path))
            engine::log::warn(LOG_TARGET, "[MOUNT] Armor decode failed: {}", mesh.error().debug_string());
        return std::nullopt;
    }
    engine::log::info(LOG_TARGET, "[MOUNT] Armor decoded: {} submeshes, tex={}00", mesh->submeshes.size(), stem);
    return std::move(*mesh);
}

}  // namespace

// The whole stem is compared after trimming and upper-casing: " mount_body501 " gives 2,
// "MOUNT_BODY5010" gives 1.
float mount_body_model_scale(std::string_view body_stem) {
    const std::string stem = ascii_upper(engine::text::trim(body_stem));
    return stem == "MOUNT_BODY500" || stem == "MOUNT_BODY501" ? 2.0f : 1.0f;
}

engine::Transform mount_seat_transform(const glm::mat4& seat, float model_scale) {
    // A mirrored matrix cannot become a quaternion. Its reflection is moved into the X scale, so
    // dividing the columns by the scale leaves a proper rotation: diagonal (-2, 1, 1) gives scale
    // (-2, 1, 1) and an identity rotation.
    const float sign = glm::determinant(seat) < 0.0f ? -1.0f : 1.0f;
    const glm::vec3 scale(glm::length(seat[0]) * sign, glm::length(seat[1]), glm::length(seat[2]));
    glm::mat3 rotation(1.0f);
    for (int c = 0; c < 3; ++c) {
        // A collapsed or broken column keeps its unit axis: no NaN reaches the rider.
        const glm::vec3 column = glm::vec3(seat[c]) / scale[c];
        if (std::abs(scale[c]) > 1e-12f && std::isfinite(column.x) && std::isfinite(column.y) &&
            std::isfinite(column.z))
            rotation[c] = column;
    }
    engine::Transform out;
    out.rotation = glm::quat_cast(rotation);
    const float length = glm::length(out.rotation);
    out.rotation = std::isfinite(length) && length > 0.0f ? out.rotation / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Only the position takes the model scale: with scale 2, a seat at height 1.5 puts the rider
    // at 3, while the rider's own size follows the seat matrix alone.
    out.translation = model_scale * glm::vec3(seat[3]);
    // X ends up negative whichever sign the determinant gave, so the rider is mirrored on mirrored
    // and plain seats alike.
    out.scale = {-std::abs(scale.x), scale.y, scale.z};
    return out;
}

std::optional<std::string> mount_armor_stem(std::string_view body_stem, std::optional<std::string_view> armor_stem) {
    if (armor_stem) {
        std::string a = ascii_upper(*armor_stem);
        // "mount12" becomes "MOUNT_ARMOR12"; a stem already starting with "MOUNT_ARMOR", or not
        // with "MOUNT", is only upper-cased.
        if (a.size() >= 5 && a.starts_with("MOUNT") && !a.starts_with("MOUNT_ARMOR"))
            a = replace_all(std::move(a), "MOUNT", "MOUNT_ARMOR");
        return a;
    }
    auto derived = yeln_content::appearance_catalog::derive_mount_armor_stem(ascii_upper(body_stem));
    if (!derived) engine::log::info(LOG_TARGET, "[MOUNT] No armor stem provided");
    return derived;
}

// Checks presence, not whether the files decode. The paths are built as in spawn_mount and must
// change together with it.
std::optional<std::string> missing_mount_file(const yeln_archive::catalog::LpqCatalog& catalog,
                                              std::string_view body_stem) {
    const std::string body = ascii_upper(body_stem);
    const std::string skeleton =
        std::string(MOUNT_FOLDER) + "FRAME\\" + replace_all(body, "MOUNT_BODY", "MOUNT") + ".ATF";
    if (!catalog.has_file_by_path(skeleton)) return skeleton;
    const std::string mesh = std::string(MOUNT_FOLDER) + "BODY\\" + body + ".ATM";
    if (!catalog.has_file_by_path(mesh)) return mesh;
    return std::nullopt;
}

std::optional<SpawnedMount> spawn_mount(engine::Commands& commands, const MountStores& stores,
                                        const yeln_archive::catalog::LpqCatalog& catalog, std::string_view body_stem,
                                        std::optional<std::string_view> body_texture_stem,
                                        std::optional<std::string_view> armor_stem, engine::Entity parent) {
    const std::string body = ascii_upper(body_stem);
    // "mount_body500" reads the skeleton MOUNT500.ATF, the clips MOUNT500IDLE.ACT and
    // MOUNT500RUN.ACT, and the body MOUNT_BODY500.ATM with default texture MOUNT_BODY50000.
    const std::string frame = replace_all(body, "MOUNT_BODY", "MOUNT");
    const float model_scale = mount_body_model_scale(body_stem);
    const std::string frame_folder = std::string(MOUNT_FOLDER) + "FRAME\\";

    const auto atf = catalog.read_file_by_path(frame_folder + frame + ".ATF");
    if (!atf) return std::nullopt;
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    if (!tree) return std::nullopt;
    const auto& skeleton = tree->nodes;

    auto idle = read_act_clip(catalog, frame_folder + frame + "IDLE.ACT");
    // The idle clip is required further down, so a missing one is replaced by a static one built
    // from the skeleton; a missing run clip just stays absent.
    if (!idle) idle = build_static_animation(skeleton);
    auto run = read_act_clip(catalog, frame_folder + frame + "RUN.ACT");

    std::vector<BodyPartMesh> parts;
    if (auto mesh = read_part_mesh(catalog, std::string(MOUNT_FOLDER) + "BODY\\" + body + ".ATM"))
        parts.push_back({"mount_body", body_texture_stem ? ascii_upper(*body_texture_stem) : body + "00", true,
                         std::move(*mesh)});
    if (const auto armor = mount_armor_stem(body, armor_stem)) {
        const std::string a = ascii_upper(*armor);
        if (auto mesh = read_armor(catalog, a)) parts.push_back({"mount_armor", a + "00", false, std::move(*mesh)});
    }
    // The last failure exit: up to here no asset has been added and no entity queued, so giving up
    // leaves nothing behind.
    if (parts.empty()) return std::nullopt;

    std::vector<DecodedThingMesh> meshes;
    meshes.reserve(parts.size());
    // Copied rather than moved, because the segment request reads the meshes in `parts` again.
    for (const auto& part : parts) meshes.push_back(part.mesh);
    BodyBindData bind = build_body_bind_data(skeleton, meshes);
    const auto groups = build_body_mesh_groups(meshes, bind.joint_map);

    std::optional<std::size_t> seat_node;
    // The first match wins. Without such a node the mount still spawns, but with no seat node or
    // seat pose.
    for (std::size_t i = 0; i < skeleton.size() && !seat_node; ++i)
        if (ascii_iequals(skeleton[i].name, "link_ride01")) seat_node = i;

    const std::string label = "MOUNT_" + std::string(body_stem);
    auto idle_asset = build_runtime_asset(label, std::move(*idle), bind.pose_nodes, bind.parent_indexes, groups,
                                          bind.inverse_bind_matrices, ClipWindowChoice::First, 0);
    // Has to be worked out before the idle asset is moved into the store below. The matrix is left
    // unscaled; mount_seat_transform applies the model scale.
    std::optional<glm::mat4> seat_pose;
    if (seat_node) {
        std::vector<glm::mat4> pose(idle_asset.nodes.size(), glm::mat4(1.0f));
        thing_gpu_animation_system::resolve_gpu_pose_for_nodes_into(idle_asset, idle_asset.nodes, {},
                                                                    idle_asset.clip_start, pose);
        if (*seat_node < pose.size()) seat_pose = pose[*seat_node];
    }
    const auto idle_handle = stores.clips.add(std::move(idle_asset));
    std::optional<runtime_thing_asset::RuntimeAssetHandle> run_handle;
    if (run)
        run_handle = stores.clips.add(build_runtime_asset(label + "_RUN", std::move(*run), bind.pose_nodes,
                                                          bind.parent_indexes, groups, bind.inverse_bind_matrices,
                                                          ClipWindowChoice::First, 0));

    // Holds views of `parts`, `skeleton` and `bind`, which must outlive the call. Of the flags,
    // only the one hiding weapon submeshes is set.
    const SegmentRequest request{std::nullopt, parts, skeleton, bind.joint_map, skeleton.size(), {}, false, true,
                                 false};
    const auto segments = spawn_segments_for_decoded_meshes(commands, {stores.meshes, stores.materials, stores.images},
                                                            catalog, request);

    // The pose starts with one identity matrix per skeleton node, the same count the segments were
    // given as their joint count.
    const engine::Entity root =
        commands
            .spawn(engine::Transform::from_scale(glm::vec3(model_scale)), engine::Visibility::Inherited,
                   engine::InheritedVisibility{}, NpcVisualRoot{},
                   runtime_thing_asset::AnimatedThingInstance{
                       .asset = idle_handle, .mesh_name = label, .time = 0.0f, .speed = 1.0f},
                   MountAnimationSet{idle_handle, run_handle, false},
                   runtime_thing_asset::AnimatedThingPose{std::vector<glm::mat4>(skeleton.size(), glm::mat4(1.0f))},
                   engine::Name{label})
            .id();
    // Segments hang under the root and so inherit its model scale.
    for (engine::Entity segment : segments) commands.entity(root).add_child(segment);
    commands.entity(parent).add_child(root);
    return SpawnedMount{seat_pose, root, seat_node};
}

// `seat.mount` must be the entity carrying the pose, the root returned by spawn_mount. If that
// pose is gone or too short for the seat node, the rider keeps its last transform.
void tick_mount_seats(engine::Query<const runtime_thing_asset::AnimatedThingPose&> poses,
                      engine::Query<engine::Mut<engine::Transform>, const MountSeat&> riders) {
    for (auto [transform, seat] : riders) {
        const auto pose = poses.get(seat.mount);
        if (!pose) continue;
        const auto& matrices = (*pose)->node_world_matrices;
        if (seat.seat_node >= matrices.size()) continue;
        // Writes only on a difference, so a still mount does not flag its rider's transform as
        // changed every frame.
        transform.set_if_neq(mount_seat_transform(matrices[seat.seat_node], seat.model_scale));
    }
}

}  // namespace yeln_client::npc_spawner
