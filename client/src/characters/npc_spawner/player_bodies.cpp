/*
 * Builds a complete player-style body from a request of part stems, and keeps cloak visibility in
 * step with the options. The request is first reduced to names: a frame prefix selects the clips,
 * and a list of slots gives the mesh and texture of each part. spawn_npc_player_body then loads
 * everything, computes the bind data once, and shares it between the clips, mesh segments,
 * nameplate and equipment. On foot one entity is both root and body; a mounted character has a
 * wrapper as root, with the body placed beneath it and the mount spawned on it.
 */
#include "characters/npc_spawner/player_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/equipment.hpp"
#include "characters/mount_effects.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "characters/player_animation.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/combat_feedback_anchor.hpp"
#include "core/nameplate_anchor.hpp"
#include "core/said_once.hpp"

namespace yeln_client::npc_spawner {

namespace {

using engine::text::ascii_upper;
using equipment::EquipmentSocketKind;

constexpr std::string_view LOG_TARGET = "yeln_client::npc_spawner";
constexpr std::string_view FRAME_FOLDER = "MESH\\BEING\\PLAYER\\FRAME\\";
// Applied to the root's transform, so sizes meant in world units have to be divided by it when
// they are handed to something placed under that root.
constexpr float BODY_SCALE = 0.23f;
// The height of a stand-in mount, in world units.

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would find a
    // match at every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The animation set of a weapon code "W" + two digits + A..E, or none.
std::optional<std::uint16_t> weapon_animation_set(const std::optional<std::string>& weapon) {
    // More than three characters are required because index 3 is read below. Text after the letter
    // is allowed.
    if (!weapon || weapon->size() <= 3) return std::nullopt;
    const std::string& w = *weapon;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Clearing bit 0x20 turns an ASCII lower-case letter into upper case, so 'b' and 'B' both pass
    // the range test.
    const char letter = static_cast<char>(w[3] & ~0x20);
    if ((w[0] != 'w' && w[0] != 'W') || !digit(w[1]) || !digit(w[2]) || letter < 'A' || letter > 'E')
        return std::nullopt;
    // The two digits count in sixteens and the letter adds 1 to 5: "W05A" is 5 * 16 + 1 = 81,
    // which belongs to set 200, and "W18A" is 18 * 16 + 1 = 289, set 800. A well-formed code that
    // is in no list still returns 100, unlike a malformed one, which returns none.
    const int value = ((w[1] - '0') * 10 + (w[2] - '0')) * 16 + (letter - 'A' + 1);
    return original_weapon_animation_set(static_cast<std::uint16_t>(value));
}

// Falls back to the whole clip when there are no windows. The lower bound keeps the result
// positive even for an empty or reversed window.
float first_window_length(const DecodedActAnimation& clip) {
    const float length = clip.action_windows.empty()
                             ? clip.duration
                             : clip.action_windows.front().end_time - clip.action_windows.front().start_time;
    return std::max(length, 1e-6f);
}

// Attaches the requested pieces to the body entity. It needs the finished bind data, because each
// socket is given the joint map and rest matrices of the same skeleton.
void attach_equipment(engine::Commands& commands, const PlayerBodyStores& stores,
                      const yeln_archive::catalog::LpqCatalog& catalog, engine::Entity body,
                      const PlayerBodyRequest& r, const BodyBindData& bind) {
    // The optional view points into the request's own string, which outlives the call.
    const auto attach = [&](EquipmentSocketKind kind, const std::string& stem, const std::string& default_texture,
                            const std::optional<std::string>& override_texture) {
        std::optional<std::string_view> texture;
        if (override_texture) texture = *override_texture;
        equipment::spawn_socketed_equipment(commands, stores.body.meshes, stores.equipment_materials,
                                            stores.body.images, catalog, body, kind, stem, default_texture, texture,
                                            bind.joint_map, bind.rest_matrices);
    };
    // Shoulders differ from the rest: their texture is passed as the default, not as an override,
    // and falls back to the stem plus "02". The other pieces use the bare stem as default.
    if (r.shoulder_stem)
        attach(EquipmentSocketKind::Shoulders, *r.shoulder_stem, r.shoulder_texture.value_or(*r.shoulder_stem + "02"),
               std::nullopt);
    if (r.helmet_stem) attach(EquipmentSocketKind::Helmet, *r.helmet_stem, *r.helmet_stem, r.helmet_texture);
    if (r.weapon_stem) attach(EquipmentSocketKind::Weapon, *r.weapon_stem, *r.weapon_stem, r.weapon_texture);
    if (r.back_stem) attach(EquipmentSocketKind::Back, *r.back_stem, *r.back_stem, r.back_texture);
    if (r.shield_stem) attach(EquipmentSocketKind::Shield, *r.shield_stem, *r.shield_stem, std::nullopt);
}

}  // namespace

// Looks at the seventh character: "M_BODY2001" gives '2'. A short stem or any other character
// gives '1', so the result can be put into a file name without a check.
char player_gender_digit(std::string_view body_stem) {
    return body_stem.size() > 6 && body_stem[6] == '2' ? '2' : '1';
}

// Picks the clip family from what is held. On foot, "W05A" belongs to set 200 and gives "PH102",
// and set 1100 gives "PH111"; with no weapon the number stays 01, even if a shield is held. An
// override is returned unchanged.
std::string player_frame_prefix(const PlayerBodyRequest& r) {
    if (r.frame_prefix_override) return *r.frame_prefix_override;
    const char g = player_gender_digit(r.body_stem);
    const auto set = weapon_animation_set(r.weapon_stem);
    unsigned n = 1;
    if (!r.mount_body_stem) {
        // Weapon and shield together give 04 whatever the weapon is. No weapon set is numbered
        // 400, so on foot this is the one way to reach that number.
        if (r.weapon_stem && r.shield_stem) return fmt::format("PH{}04", g);
        if (set) n = *set / 100u;
        return fmt::format("PH{}{:02}", g, n);
    }
    // On a mount any weapon or shield means 02. Only the four listed sets have their own number,
    // and only without a shield: set 900 gives "PM109", but "PM102" once a shield is added.
    if (r.weapon_stem) {
        n = 2;
        if (!r.shield_stem && set && (*set == 600 || *set == 900 || *set == 1000 || *set == 1100)) n = *set / 100u;
    } else if (r.shield_stem) {
        n = 2;
    }
    return fmt::format("PM{}{:02}", g, n);
}

// The stem is upper-cased but the folder is used as given, so callers pass it in upper case.
std::string player_part_mesh_path(std::string_view folder, std::string_view stem) {
    return "MESH\\BEING\\PLAYER\\" + std::string(folder) + "\\" + ascii_upper(stem) + ".ATM";
}

// Lists the parts to load, each with the worn files and, where the request has one, a base part to
// use in their place. The body is added unconditionally, so the list is never empty; other parts
// appear when their stem is set. Nothing is checked against the archive here.
std::vector<PlayerPartSlot> player_part_slots(const PlayerBodyRequest& r) {
    std::vector<PlayerPartSlot> out;
    const auto file = [](std::string_view folder, const std::string& stem, const std::optional<std::string>& texture,
                         std::string default_texture, std::string_view forcing_prefix) {
        // The forcing test sees only a texture the request really names. A default texture filled
        // in by value_or therefore never sets the flag, even if it begins with the prefix.
        std::optional<std::string_view> given;
        if (texture) given = *texture;
        return PlayerPartSlot::Base{player_part_mesh_path(folder, stem), texture.value_or(std::move(default_texture)),
                                    should_force_player_part_texture(given, forcing_prefix)};
    };
    const auto add = [&](std::string_view part, const PlayerPartSlot::Base& worn,
                         std::optional<PlayerPartSlot::Base> base = std::nullopt) {
        out.push_back({std::string(part), worn.mesh_path, worn.texture_stem, worn.force_part_texture, std::move(base)});
    };
    // Shape of an ordinary base part, whose default texture is its stem plus "01".
    const auto plain = [&](std::string_view folder, const std::string& stem, const std::optional<std::string>& texture,
                           std::string_view forcing_prefix) {
        return file(folder, stem, texture, stem + "01", forcing_prefix);
    };
    // A hand or foot stem names its A half; the B half and the shared texture follow from it.
    const auto halves = [&](std::string_view part, std::string_view folder, const std::string& given_stem,
                            const std::optional<std::string>& texture, const std::optional<BasePart>& base,
                            std::string_view a, std::string_view b, std::string_view shared,
                            std::string_view forcing_prefix) {
        const auto half = [&](const std::string& any_stem, const std::optional<std::string>& any_texture,
                              bool second) {
            // Upper-casing comes before the replacements because they match case. "m_handa1001"
            // gives the meshes "M_HANDA1001" and "M_HANDB1001", and both halves default to the
            // texture "M_HAND100101".
            const std::string stem = ascii_upper(any_stem);
            const std::string default_texture = replace_all(stem, a, shared) + "01";
            return file(folder, second ? replace_all(stem, a, b) : stem, any_texture, default_texture,
                        forcing_prefix);
        };
        // The base is split the same way, so the first half falls back to the first half of the
        // base and the second to the second. Each half can fall back on its own.
        for (const bool second : {false, true}) {
            std::optional<PlayerPartSlot::Base> under;
            if (base) under = half(base->stem, base->texture, second);
            add(std::string(part) + (second ? "b" : "a"), half(given_stem, texture, second), std::move(under));
        }
    };
    const auto base_of = [&](const std::optional<BasePart>& base, std::string_view folder,
                             std::string_view forcing_prefix) -> std::optional<PlayerPartSlot::Base> {
        if (!base) return std::nullopt;
        return plain(folder, ascii_upper(base->stem), base->texture, forcing_prefix);
    };
    add("body", file("BODY", ascii_upper(r.body_stem), r.body_texture, r.body_stem + "01", "M_BODY"),
        base_of(r.base_body, "BODY", "M_BODY"));
    // Head and hair carry no base, so a missing file leaves that part out.
    if (r.head_stem) add("head", file("HEAD", ascii_upper(*r.head_stem), r.head_texture, *r.head_stem + "01", "M_HEAD"));
    if (r.hair_stem) add("hair", file("HAIR", ascii_upper(*r.hair_stem), r.hair_texture, *r.hair_stem + "01", "M_HAIR"));
    if (r.hand_stem) halves("hand", "HAND", *r.hand_stem, r.hand_texture, r.base_hand, "HANDA", "HANDB", "HAND", "M_HAND");
    if (r.foot_stem) halves("foot", "FOOT", *r.foot_stem, r.foot_texture, r.base_foot, "FOOTA", "FOOTB", "FOOT", "M_FOOT");
    if (r.pants_stem)
        add("pants", file("PANTS", ascii_upper(*r.pants_stem), r.pants_texture, *r.pants_stem + "01", "M_PANTS"),
            base_of(r.base_pants, "PANTS", "M_PANTS"));
    if (r.cloak_stem) {
        // Unlike the other parts, a cloak's default texture is the stem itself, without "01".
        const std::string stem = ascii_upper(*r.cloak_stem);
        add("cloak", file("CLOAK", stem, r.cloak_texture, stem, "M_CLOAK"));
    }
    return out;
}

// A base is useful only when something is worn over it, so both stems must be present. The texture
// may be absent; the slot builder then fills in the default for the base stem.
std::optional<BasePart> base_part_under(const std::optional<std::string>& worn_stem,
                                        const std::optional<std::string>& own_stem,
                                        const std::optional<std::string>& own_texture) {
    if (!worn_stem || !own_stem) return std::nullopt;
    return BasePart{*own_stem, own_texture};
}

// Does its loading first: each early return comes before the first clip is stored or entity
// spawned, so a failed call leaves nothing to remove. A missing or undecodable skeleton, a missing
// idle clip, or a body without one readable part makes it return none. Once past those checks it
// returns the root entity.
std::optional<engine::Entity> spawn_npc_player_body(engine::Commands& commands, const PlayerBodyStores& stores,
                                                    const yeln_archive::catalog::LpqCatalog& catalog,
                                                    const PlayerBodyRequest& r) {
    const std::string prefix = player_frame_prefix(r);
    const char g = player_gender_digit(r.body_stem);
    // The skeleton depends only on the digit of the body stem, so all weapon stances of that digit
    // share it.
    const auto atf = catalog.read_file_by_path(fmt::format("{}PH{}.ATF", FRAME_FOLDER, g));
    if (!atf) return std::nullopt;
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    if (!tree) return std::nullopt;
    const auto& skeleton = tree->nodes;
    // The idle clip is required; the second idle and the run clip may be missing.
    auto idle = read_act_clip(catalog, fmt::format("{}{}IDLE.ACT", FRAME_FOLDER, prefix));
    if (!idle) return std::nullopt;
    const bool mounted = r.mount_body_stem.has_value();
    std::optional<DecodedActAnimation> idle02, run;
    // A mounted body is given neither a second idle nor a run clip.
    if (!mounted) {
        idle02 = read_act_clip(catalog, fmt::format("{}{}IDLE02.ACT", FRAME_FOLDER, prefix));
        run = read_act_clip(catalog, fmt::format("{}{}RUN.ACT", FRAME_FOLDER, prefix));
        // Falls back to the run of the empty-handed set: without "PH111RUN.ACT", "PH101RUN.ACT" is
        // tried.
        if (!run) run = read_act_clip(catalog, fmt::format("{}PH{}01RUN.ACT", FRAME_FOLDER, g));
    }

    std::vector<BodyPartMesh> parts;
    for (PlayerPartSlot& slot : player_part_slots(r)) {
        // The base replaces mesh, texture and force flag together, since a texture chosen for the
        // worn mesh would not belong to the base mesh. The part name stays the same.
        if (!catalog.has_file_by_path(slot.mesh_path) && slot.base) {
            // Said once a run, not at every rebuild of every body that wears it.
            if (said_once::first_time(slot.mesh_path))
                engine::log::warn(LOG_TARGET, "Worn part model {} is not in the game archives; the base part is shown.",
                                  slot.mesh_path);
            slot.mesh_path = std::move(slot.base->mesh_path);
            slot.texture_stem = std::move(slot.base->texture_stem);
            slot.force_part_texture = slot.base->force_part_texture;
        }
        // Tested again because the path may now be that of the base. A part missing in both forms
        // is skipped and the rest of the body is still built.
        if (!catalog.has_file_by_path(slot.mesh_path)) {
            engine::log::debug(LOG_TARGET, "NPC player body part missing: {}", slot.mesh_path);
            continue;
        }
        if (auto mesh = read_part_mesh(catalog, slot.mesh_path))
            parts.push_back({std::move(slot.part_name), std::move(slot.texture_stem), slot.force_part_texture,
                             std::move(*mesh)});
    }
    if (parts.empty()) return std::nullopt;

    std::vector<DecodedThingMesh> meshes;
    meshes.reserve(parts.size());
    // Copied rather than moved, because the anchor height and the segments below still read the
    // meshes inside parts.
    for (const auto& part : parts) meshes.push_back(part.mesh);
    // Bind data and groups are computed from the same mesh list, so the group numbers follow the
    // order of the parts that were loaded.
    const BodyBindData bind = build_body_bind_data(skeleton, meshes);
    const auto groups = build_body_mesh_groups(meshes, bind.joint_map);
    const std::string name = "NPC_PB_" + r.body_stem;
    // Each clip becomes its own asset with a copy of the same poses, parents, groups and bind
    // matrices, so the animation can switch between them on one skeleton. The final 0 has no
    // effect with First.
    const auto build = [&](std::string label, DecodedActAnimation clip) {
        return stores.body.clips.add(build_runtime_asset(label, std::move(clip), bind.pose_nodes, bind.parent_indexes,
                                                         groups, bind.inverse_bind_matrices, ClipWindowChoice::First,
                                                         0));
    };
    const auto idle_handle = build(name, std::move(*idle));
    const auto anchor_height = combat_anchor_height(parts);

    player_animation::PlayerAnimationSet animations;
    animations.idle_clip = idle_handle;
    animations.bored_countdown = 10.0f;
    // The length must be read here, since the next statement moves the clip away. Without a second
    // idle the duration is 1 second and no bored clip is set.
    animations.bored_duration = idle02 ? first_window_length(*idle02) : 1.0f;
    if (idle02) animations.bored_clip = build(name + "_IDLE02", std::move(*idle02));
    if (run) animations.run_clip = build(name + "_RUN", std::move(*run));

    const SegmentRequest request{std::nullopt,        parts, skeleton, bind.joint_map, skeleton.size(),
                                 r.hidden_mesh_names, false, !r.show_weapon, false};
    // The segments are created before the body entity exists and are made its children further
    // down.
    const auto segments = spawn_segments_for_decoded_meshes(
        commands, {stores.body.meshes, stores.body.materials, stores.body.images}, catalog, request);

    // Rotation about the vertical axis, w first, using half the angle in radians: a quarter turn
    // gives about 0.707 for both w and y.
    const glm::quat rotation(std::cos(r.yaw / 2.0f), 0.0f, std::sin(r.yaw / 2.0f), 0.0f);
    engine::Transform placed = engine::Transform::from_translation(r.position);
    placed.rotation = rotation;
    // Legacy bodies are authored mirrored in x; a rider takes its mirror from the seat.
    placed.scale = mounted ? glm::vec3(BODY_SCALE) : glm::vec3(-BODY_SCALE, BODY_SCALE, BODY_SCALE);

    // Holds the components both layouts need, so a body on foot and a rider differ only in their
    // transform and in the root marker.
    const auto body_components = [&](engine::Transform transform) {
        // The pose starts with one identity matrix per skeleton node, giving it the right size
        // before the first animation update.
        return std::tuple{transform,
                          engine::Visibility::Inherited,
                          engine::InheritedVisibility{},
                          runtime_thing_asset::AnimatedThingInstance{
                              .asset = idle_handle, .mesh_name = name, .time = 0.0f, .speed = 1.0f},
                          animations,
                          player_animation::PlayerFramePrefix{prefix},
                          runtime_thing_asset::AnimatedThingPose{
                              std::vector<glm::mat4>(skeleton.size(), glm::mat4(1.0f))},
                          engine::Name{name}};
    };
    // On foot the two names refer to one entity. When mounted, root is the wrapper that carries
    // position, yaw, scale and the NpcVisualRoot marker, and the body starts with an identity
    // transform below it, so the scale is not applied twice.
    engine::Entity root, body;
    if (!mounted) {
        root = body = std::apply([&](auto&&... c) { return commands.spawn(std::move(c)..., NpcVisualRoot{}).id(); },
                                 body_components(placed));
    } else {
        root = commands
                   .spawn(placed, engine::Visibility::Inherited, engine::InheritedVisibility{}, NpcVisualRoot{},
                          engine::Name{"NPC_MOUNT_WRAPPER_" + r.body_stem})
                   .id();
        body = std::apply([&](auto&&... c) { return commands.spawn(std::move(c)...).id(); },
                          body_components(engine::Transform{}));
    }
    // Goes on the root, which exists in both layouts. It is left out when no height could be
    // worked out from the parts.
    if (anchor_height)
        commands.entity(root).insert(combat_feedback::CombatFeedbackAnchor{{0.0f, *anchor_height, 0.0f}});
    for (engine::Entity segment : segments) commands.entity(body).add_child(segment);

    if (mounted) {
        commands.entity(root).add_child(body);
        std::optional<std::string_view> texture, armor;
        if (r.mount_texture) texture = *r.mount_texture;
        if (r.mount_armor_stem) armor = *r.mount_armor_stem;
        if (const auto mount = spawn_mount(commands, stores.body, catalog, *r.mount_body_stem, texture, armor, root)) {
            // Without an explicit texture the key is the mount stem plus "00", so "mount_body130"
            // gives "MOUNT_BODY13000".
            const std::string texture_key =
                r.mount_texture ? ascii_upper(*r.mount_texture) : ascii_upper(*r.mount_body_stem) + "00";
            commands.entity(mount->root).insert(
                mount_effects::MountBornEffectSource::make(*r.mount_body_stem, texture_key));
            // Needs both the pose and the node of the seat. The transform seats the rider at once,
            // and MountSeat records what is needed to find the seat again; without them the rider
            // keeps the identity transform under the wrapper.
            if (mount->seat_pose && mount->seat_node) {
                const float scale = mount_body_model_scale(*r.mount_body_stem);
                commands.entity(body).insert(mount_seat_transform(*mount->seat_pose, scale),
                                             MountSeat{mount->root, *mount->seat_node, scale});
            }
            // Recorded on the root so that both the mount and the rider can be reached from the
            // entity returned to the caller.
            commands.entity(root).insert(MountedPlayer{mount->root, body});
        } else {
            // The rider keeps a mount to sit on: a stand-in as tall as a horse's back.
            if (said_once::first_time("mount " + *r.mount_body_stem))
                engine::log::warn(LOG_TARGET, "Mount body {} could not be spawned; a stand-in is shown.",
                                  *r.mount_body_stem);
            // Dividing the height by BODY_SCALE cancels the scale of the root: a height of 1.15
            // would be passed as 5 and shown as 1.15 again.
            stand_in_figure::spawn_stand_in_shape(
                commands, {stores.body.meshes, stores.equipment_materials, stores.body.images}, root,
                stand_in_figure::MOUNT_FIGURE_HEIGHT / BODY_SCALE, stand_in_figure::MOUNT_FIGURE_WIDTH);
        }
    }
    // A skeleton without this joint gets no nameplate anchor. The component sits on the body but
    // names the root as its anchor, and it starts disabled.
    if (const auto head = bind.joint_map.find("Bip01_Head"); head != bind.joint_map.end())
        commands.entity(body).insert(dfm_nameplate_ui::CharacterNameplateAnchor{
            .anchor = root,
            .offset = dfm_nameplate_ui::nameplate_anchor_offset_from_rest_pose(bind.rest_matrices, head->second),
            .enabled = false});
    // Comes last because it needs the body entity as well as the bind data.
    attach_equipment(commands, stores, catalog, body, r, bind);
    return root;
}

void sync_player_cloak_visibility(
    engine::Res<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
    engine::Query<engine::Mut<engine::Visibility>, engine::Entity, const PlayerCloakMesh&> cloaks,
    engine::Query<const engine::ChildOf&> parents, engine::Query<engine::Entity, engine::With<PlayerCharacter>> players) {
    // Read once, as the same toggle applies to all cloaks in this pass.
    const bool own_cloak_shown = options->settings.display_toggles[2];
    for (auto [visibility, entity, cloak] : cloaks) {
        // A cloak with no player character above it keeps this value, so the option does not touch
        // the cloaks of other bodies.
        bool shown = true;
        // Bounded walk: a broken parent chain cannot loop forever.
        std::optional<engine::Entity> at = entity;
        // Starts at the cloak entity itself and climbs one parent at a time, looking at no more
        // than 256 entities. The nearest player character settles the matter; the walk also ends
        // at an entity without a parent.
        for (int depth = 0; at && depth < 256; ++depth) {
            if (players.contains(*at)) {
                shown = own_cloak_shown;
                break;
            }
            const auto link = parents.get(*at);
            at = link ? std::optional((*link)->parent) : std::nullopt;
        }
        // Applied after the option, so a cloak hidden by the rules stays hidden even when the
        // toggle is on.
        if (!cloak.shown_by_rules) shown = false;
        // Written only when the value differs, so an unchanged cloak is not marked as changed on
        // each run.
        visibility.set_if_neq(shown ? engine::Visibility::Inherited : engine::Visibility::Hidden);
    }
}

}  // namespace yeln_client::npc_spawner
