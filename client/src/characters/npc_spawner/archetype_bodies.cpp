#include "characters/npc_spawner/archetype_bodies.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include <engine/log/log.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "characters/mob_appearance.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/combat_feedback_anchor.hpp"
#include "core/nameplate_anchor.hpp"

namespace yeln_client::npc_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::npc_spawner";
constexpr float ARCHETYPE_SCALE = 0.23f;

std::string archetype_base_path(std::string_view kind, std::string_view name) {
    return "MESH\\BEING\\" + std::string(kind) + "\\" + std::string(name);
}

}  // namespace

std::optional<std::string> missing_archetype_file(const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view kind, std::string_view name) {
    const std::string base = archetype_base_path(kind, name);
    for (const char* extension : {".ATF", ".ATM"})
        if (!catalog.has_file_by_path(base + extension)) return base + extension;
    return std::nullopt;
}

std::optional<engine::Entity> spawn_archetype_internal(engine::Commands& commands, const ArchetypeStores& stores,
                                                       const yeln_archive::catalog::LpqCatalog& catalog,
                                                       const ArchetypeRequest& request) {
    const std::string name(request.name);
    const std::string base = archetype_base_path(request.kind, name);
    const auto atf = catalog.read_file_by_path(base + ".ATF");
    if (!atf) return std::nullopt;
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    if (!tree) return std::nullopt;
    auto mesh = read_part_mesh(catalog, base + ".ATM");
    if (!mesh) return std::nullopt;
    const auto& skeleton = tree->nodes;
    auto clip = read_act_clip(catalog, base + ".ACT");
    if (!clip) {
        engine::log::debug(LOG_TARGET, "Archetype {} has no ACT file, using static pose", name);
        clip = build_static_animation(skeleton);
    }
    const std::string texture =
        request.texture_stem && !request.texture_stem->empty() ? std::string(*request.texture_stem) : name + "00";
    const std::string label = std::string(request.kind) + "_" + name;
    const bool mob = request.kind == "MOB";

    const BodyBindData bind = build_body_bind_data(skeleton, std::span(&*mesh, 1));
    auto asset = build_runtime_asset(label, std::move(*clip), bind.pose_nodes, bind.parent_indexes,
                                     mesh_groups_for_part(*mesh, texture, bind.joint_map), bind.inverse_bind_matrices,
                                     request.action_index ? ClipWindowChoice::ByIndex : ClipWindowChoice::First,
                                     request.action_index.value_or(0));
    const auto handle = stores.clips.add(std::move(asset));

    const std::vector<BodyPartMesh> parts{{mob ? "mob_body" : "body", texture, mob, std::move(*mesh)}};
    const auto anchor_height = combat_anchor_height(parts);
    std::optional<std::string> family;
    if (mob) family = name;
    const SegmentRequest segments_request{family,
                                          parts,
                                          skeleton,
                                          bind.joint_map,
                                          skeleton.size(),
                                          request.hidden_submesh_names,
                                          request.hide_equipment_groups,
                                          !(request.show_weapons && *request.show_weapons),
                                          request.ghost};
    const auto segments = spawn_segments_for_decoded_meshes(
        commands, {stores.meshes, stores.materials, stores.images}, catalog, segments_request);

    engine::Transform transform = engine::Transform::from_translation(request.position);
    transform.rotation = glm::quat(std::cos(request.yaw / 2.0f), 0.0f, std::sin(request.yaw / 2.0f), 0.0f);
    transform.scale = glm::vec3(ARCHETYPE_SCALE);
    const engine::Entity root =
        commands
            .spawn(transform, engine::Visibility::Inherited, engine::InheritedVisibility{}, NpcVisualRoot{},
                   runtime_thing_asset::AnimatedThingInstance{
                       .asset = handle, .mesh_name = label, .time = 0.0f, .speed = 1.0f},
                   runtime_thing_asset::AnimatedThingPose{std::vector<glm::mat4>(skeleton.size(), glm::mat4(1.0f))},
                   engine::Name{label})
            .id();
    if (anchor_height)
        commands.entity(root).insert(combat_feedback::CombatFeedbackAnchor{{0.0f, *anchor_height, 0.0f}});
    for (engine::Entity segment : segments) commands.entity(root).add_child(segment);
    if (const auto head = bind.joint_map.find("Bip01_Head"); head != bind.joint_map.end())
        commands.entity(root).insert(dfm_nameplate_ui::CharacterNameplateAnchor{
            .anchor = root,
            .offset = dfm_nameplate_ui::nameplate_anchor_offset_from_rest_pose(bind.rest_matrices, head->second),
            .enabled = false});
    return root;
}

std::optional<engine::Entity> spawn_mob_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                                  const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view model, std::optional<std::string_view> texture_stem,
                                                  glm::vec3 position, float yaw,
                                                  std::optional<std::string_view> action, bool ghost) {
    std::optional<std::size_t> action_index;
    if (action) action_index = get_mob_action_index(model, *action);
    return spawn_archetype_internal(commands, stores, catalog,
                                    {.name = model,
                                     .texture_stem = texture_stem,
                                     .hidden_submesh_names = {},
                                     .hide_equipment_groups = mob_appearance::correction_for_mob(model, texture_stem),
                                     .show_weapons = std::nullopt,
                                     .position = position,
                                     .yaw = yaw,
                                     .kind = "MOB",
                                     .action_index = action_index,
                                     .ghost = ghost});
}

std::optional<engine::Entity> spawn_npc_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                                  const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view name, std::optional<std::string_view> texture_stem,
                                                  std::span<const std::string> hidden_submesh_names,
                                                  std::optional<bool> show_weapons, glm::vec3 position, float yaw) {
    return spawn_archetype_internal(commands, stores, catalog,
                                    {.name = name,
                                     .texture_stem = texture_stem,
                                     .hidden_submesh_names = hidden_submesh_names,
                                     .hide_equipment_groups = false,
                                     .show_weapons = show_weapons,
                                     .position = position,
                                     .yaw = yaw,
                                     .kind = "NPC",
                                     .action_index = std::nullopt,
                                     .ghost = false});
}

}  // namespace yeln_client::npc_spawner
