/*
 * Turns one frame's key and mouse presses into a new selection, a planned mining walk or a message
 * to the server. The system copies the world's actors into plain views, then handles Tab, Escape,
 * the left click, the right click and the attack key in that order, so the attack reads the
 * selection as the earlier steps left it. SelectedTarget is shared with the skill cast and the
 * target HUD, which run later in the same chain. A click on a mining node only starts an approach
 * here; finish_pending_mining_approach strikes once the player is within reach.
 */
#include "control/combat_input.hpp"

#include <fmt/format.h>

#include "core/skill_readiness.hpp"
#include "control/transform_actions.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::net::combat_sync {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::net::combat_sync";

using yeln_protocol::client_to_server::ClientToServer;

void send_message(engine::MessageWriter<yeln_net_client::SendWorldMessage>& send, ClientToServer message) {
    send.write(yeln_net_client::SendWorldMessage{std::move(message)});
}

// Write access is taken only when an id is pending, so a call with nothing to forget leaves the
// resource untouched. The planned path stays; callers that also want the player to stop call
// clear_path.
void forget_mining(MiningApproachContext& mining) {
    if (mining.pending->mob_id) mining.pending.write().mob_id.reset();
}

void clear_path(MiningApproachContext& mining) {
    if (*mining.click_to_move != player_movement::ClickToMoveState{}) mining.click_to_move.write().clear();
}

// The pointer to member says which kind of id to set. Building from an empty SelectedTarget keeps
// the rule that one kind is selected at a time: choosing an NPC while mob_id is set leaves npc_id
// alone filled.
void select_only(engine::ResMut<SelectedTarget>& selected, std::optional<std::string> SelectedTarget::*field,
                 const std::string& id) {
    SelectedTarget next;
    next.*field = id;
    selected.set_if_neq(std::move(next));
}

struct Picked {
    enum class Kind { Player, Mob, Npc } kind;
    std::string id;
};

// Kinds are tried in a fixed order, player, monster, NPC, and the first hit wins; distances are
// not compared between kinds. None is also the answer without a single window or camera, or
// without a cursor ray, and the left click then treats it as a click on empty ground.
std::optional<Picked> pick_under_cursor(const CombatWorldQueries& world, std::span<const PlayerView> players,
                                        std::span<const MobView> mobs, std::span<const NpcView> npcs) {
    auto window = world.windows.single();
    auto camera = world.cameras.single();
    if (!window || !camera) return std::nullopt;
    const auto& [projection, camera_transform] = *camera;
    const auto ray = picking_ray(**window, projection, camera_transform);
    if (!ray) return std::nullopt;
    if (auto id = pick_remote_player_target(*ray, players)) return Picked{Picked::Kind::Player, std::move(*id)};
    if (auto id = pick_mob_target(*ray, mobs)) return Picked{Picked::Kind::Mob, std::move(*id)};
    if (auto id = pick_npc_target(*ray, npcs)) return Picked{Picked::Kind::Npc, std::move(*id)};
    return std::nullopt;
}

}  // namespace

std::vector<MobView> mob_views(const MobQuery& mobs) {
    std::vector<MobView> views;
    for (auto [transform, mob] : mobs)
        views.push_back(
            {mob.id, mob.display_name, mob.state, mob.mob_body_stem, mob.current_hp, transform.translation});
    return views;
}

// Players are placed by their global transform, while monsters and NPCs use their own Transform.
// The flag marks a player who is riding with a taxi host.
std::vector<PlayerView> player_views(const RemotePlayerQuery& players) {
    std::vector<PlayerView> views;
    for (auto [transform, player] : players)
        views.push_back({player.character_id, player.name, player.current_hp,
                         player.taxi_host_character_id.has_value(), transform.translation()});
    return views;
}

// NpcQuery already leaves out NPCs without an active visual, so those can be neither clicked nor
// selected through these views. The flag tells the picking that the NPC is mounted.
std::vector<NpcView> npc_views(const NpcQuery& npcs) {
    std::vector<NpcView> views;
    for (auto [transform, npc] : npcs)
        views.push_back({npc.id, npc.display_name, npc.mount_body_stem.has_value(), transform.translation});
    return views;
}

// Takes the first match of the query, and none while there is no player character; callers must
// test for that before measuring a distance.
std::optional<glm::vec3> local_player_position(const LocalPlayerQuery& players) {
    for (const engine::Transform& transform : players) return transform.translation;
    return std::nullopt;
}

bool game_keys_blocked(const scene_state::ScenePickerState& picker,
                       const yeln_dfm_client::focus::DfmKeyboardCaptured& captured, bool text_focus, bool in_game,
                       bool chat_focus) {
    return picker.open || captured.captured || text_focus || !in_game || chat_focus;
}

// The limit itself still attacks: 5.00 passes, while 5.25 is refused and logged as "5.25 > 5.00".
// The 5.00 in the text is written out, so it has to change together with BASIC_ATTACK_RANGE.
std::optional<Refusal> basic_attack_refusal(float distance) {
    if (distance > BASIC_ATTACK_RANGE)
        return Refusal{fmt::format("Basic Attack target is out of range ({:.2f} > 5.00) — attack skipped", distance),
                       TOO_FAR_WORDS};
    return std::nullopt;
}

// Works on press edges, so a held key or button acts once. An early return ends the whole frame's
// input, not just the step it stands in, which matters when adding a step further down.
void client_combat_input_system(engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                                engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                engine::ResMut<SelectedTarget> selected, ClientCombatInputGuards guards,
                                CombatWorldQueries world,
                                engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                                MiningApproachContext mining, engine::ResMut<party_ui::PartyUiState> party,
                                engine::ResMut<realm_invasion_ui::RealmInvasionUiState> realm_invasion,
                                engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages) {
    // A refusal of the player's key is said where the player reads, in a
    // player's words; the log keeps its own line.
    const auto refuse = [&](engine::log::Level level, const Refusal& refusal) {
        engine::log::log(level, LOG_TARGET, "{}", refusal.log_line);
        // The message resource is optional; without it the refusal still reaches the log.
        if (messages) messages.write().push(refusal.words);
    };
    // Read every frame, so that a press is never taken for a later frame's.
    const auto ui = ui_press::presses_taken_by_ui(guards.ui);
    if (game_keys_blocked(*guards.picker, *guards.keyboard_captured,
                          yeln_dfm_client::focus::text_input_has_focus(*guards.focus, guards.edits),
                          guards.client_state->get() == client_state::ClientState::InGame,
                          guards.chat_focus->focused))
        return;
    const bool tab = keys->just_pressed(engine::KeyCode::Tab);
    const bool escape = keys->just_pressed(engine::KeyCode::Escape);
    const bool left = mouse->just_pressed(engine::MouseButton::Left);
    const bool right = mouse->just_pressed(engine::MouseButton::Right);
    const bool attack = keys->just_pressed(engine::KeyCode::Digit1) || keys->just_pressed(engine::KeyCode::KeyF);
    // Leaves before the views are built, so a frame without a relevant press copies no actors.
    if (!tab && !escape && !left && !right && !attack) return;

    const auto player = local_player_position(world.local_player);
    const std::vector<MobView> mobs = mob_views(world.mobs);
    const std::vector<PlayerView> players = player_views(world.remote_players);

    const bool over_ui = click_to_move::cursor_over_interactive_ui(world.buttons, world.hotkey_slots);
    // Hovering a button or hotkey slot rules out both mouse buttons, whereas a press the interface
    // took is tracked per button: a left press on a panel does not cancel a right press.
    const bool left_is_ui = over_ui || ui.taken(engine::MouseButton::Left);
    const bool right_is_ui = over_ui || ui.taken(engine::MouseButton::Right);

    if (tab) {
        if (!player) return;
        if (auto next = next_tab_target(*player, *selected, mobs, players)) {
            // Starts from an empty value, so ids of the other kinds do not survive the switch.
            SelectedTarget chosen;
            apply_tab_target(chosen, *next);
            selected.set_if_neq(std::move(chosen));
        } else {
            // A Tab that finds nobody also drops the old selection, so a following attack key
            // answers that there is no target.
            if (selected->any()) selected.write() = SelectedTarget{};
            refuse(engine::log::Level::Info,
                   {fmt::format("Tab Targeting: no attackable targets within {:.0f} units.", TAB_TARGET_RANGE),
                    NO_TARGET_NEARBY_WORDS});
        }
    }
    // Without a selection Escape does nothing here, and a pending mining approach stays. With one,
    // the approach is dropped but the path already planned is left alone.
    if (escape && selected->any()) {
        forget_mining(mining);
        selected.write() = SelectedTarget{};
        engine::log::info(LOG_TARGET, "Cleared selected target.");
    }

    // Decides only whether the extra log lines below are written; no skill is cast from here.
    const auto repeating_right_button_skill = [&] {
        return guards.combat->active_skill && is_right_button_skill(*guards.combat->active_skill, *guards.skill_data);
    };
    // NPC views are gathered only for a click that reached the world. If both buttons were pressed
    // in one frame, the left click is handled first and a right-click hit then replaces its
    // selection.
    if ((left && !left_is_ui) || (right && !right_is_ui)) {
        const std::vector<NpcView> npcs = npc_views(world.npcs);
        if (left && !left_is_ui) {
            const auto picked = pick_under_cursor(world, players, mobs, npcs);
            if (!picked) {
                if (selected->any()) {
                    forget_mining(mining);
                    selected.write() = SelectedTarget{};
                    engine::log::info(LOG_TARGET, "Cleared selected target from empty click.");
                }
            } else if (picked->kind == Picked::Kind::Npc) {
                forget_mining(mining);
                // Talking to an NPC stops a walk under way.
                clear_path(mining);
                select_only(selected, &SelectedTarget::npc_id, picked->id);
                engine::log::info(LOG_TARGET, "Selected NPC target: {}", picked->id);
                if (picked->id == realm_invasion_ui::REALM_INVASION_NPC_ID) {
                    // Edits a copy and compares it, so clicking again while the request is still
                    // set changes nothing. This NPC gets no QuestInteract; the request flag takes
                    // its place.
                    auto wanted = *realm_invasion;
                    wanted.requested = true;
                    realm_invasion.set_if_neq(wanted);
                }
                else
                    send_message(send, ClientToServer{yeln_protocol::client_to_server::QuestInteract{picked->id}});
            } else if (picked->kind == Picked::Kind::Mob) {
                select_only(selected, &SelectedTarget::mob_id, picked->id);
                engine::log::info(LOG_TARGET, "Selected mob target: {}", picked->id);
                // The pick carries only an id, so the view is looked up again for the body stem
                // and position that the mining test and the walk need.
                const MobView* node = nullptr;
                for (const MobView& mob : mobs)
                    if (mob.id == picked->id) {
                        node = &mob;
                        break;
                    }
                if (node && is_mining_node(node->body_stem)) {
                    // The approach is remembered even when no walk can be planned for lack of a
                    // player or terrain; the strike then comes once the player is in reach by
                    // other means. Missing navigation is passed on as null.
                    mining.pending.set_if_neq(PendingMiningApproach{picked->id});
                    if (player && mining.terrain)
                        request_mining_approach(*player, node->position, *mining.terrain,
                                                mining.navigation ? &*mining.navigation : nullptr,
                                                mining.click_to_move.write());
                } else {
                    // Choosing an ordinary monster cancels an earlier approach; otherwise passing
                    // the old node would still strike it.
                    forget_mining(mining);
                }
                if (repeating_right_button_skill())
                    engine::log::info(LOG_TARGET, "Active combat skill will repeat on selected mob target.");
            } else {
                forget_mining(mining);
                select_only(selected, &SelectedTarget::player_id, picked->id);
                engine::log::info(LOG_TARGET, "Selected remote player target: {}", picked->id);
                if (repeating_right_button_skill())
                    engine::log::info(LOG_TARGET, "Active combat skill will repeat on selected player target.");
            }
        }
        if (right && !right_is_ui) {
            // Any right click on the world ends a pending approach, even one that hits nothing.
            // Unlike the left click, an empty right click keeps the selection, an NPC is not
            // spoken to and a mining node is selected without a walk.
            forget_mining(mining);
            const auto picked = pick_under_cursor(world, players, mobs, npcs);
            if (picked && picked->kind == Picked::Kind::Npc) {
                select_only(selected, &SelectedTarget::npc_id, picked->id);
                engine::log::info(LOG_TARGET, "Selected NPC target for active skill: {}", picked->id);
            } else if (picked && picked->kind == Picked::Kind::Mob) {
                select_only(selected, &SelectedTarget::mob_id, picked->id);
                engine::log::info(LOG_TARGET, "Selected mob target for active skill: {}", picked->id);
            } else if (picked) {
                select_only(selected, &SelectedTarget::player_id, picked->id);
                engine::log::info(LOG_TARGET, "Selected remote player target for active skill: {}", picked->id);
                // The context menu opens only while no skill is active, because the right button
                // otherwise aims that skill. It is placed at the cursor and is left out when the
                // window reports none.
                if (!guards.combat->active_skill) {
                    auto window = world.windows.single();
                    const auto cursor = window ? (*window)->cursor_position() : std::nullopt;
                    for (auto [transform, remote] : world.remote_players) {
                        if (remote.character_id != picked->id) continue;
                        if (cursor)
                            party.write().open_player_context_menu(remote.character_id, remote.name, cursor->x,
                                                                   cursor->y);
                        break;
                    }
                }
            }
        }
    }

    if (!attack) return;
    // Riding and control statuses are tested before the target, so an attack they stop writes a
    // log line but shows no words on screen.
    if (!guards.taxi.is_empty()) {
        engine::log::info(LOG_TARGET, "Basic attack suppressed locally while riding as a taxi passenger");
        return;
    }
    if (!transform_actions::ordinary_action_is_allowed(*guards.buff_status, guards.time->elapsed_secs_f64())) {
        engine::log::info(LOG_TARGET, "Basic attack suppressed locally by an active control status");
        return;
    }
    // Only a monster counts: with a player or an NPC selected, the key is still answered with the
    // no-target words.
    if (!selected->mob_id) {
        refuse(engine::log::Level::Warn,
               {"Cannot attack: No monster currently targeted. Press TAB to select a target.", NO_TARGET_WORDS});
        return;
    }
    if (!player) return;
    // The id can outlive its monster, since sync_selected_target_hud clears a vanished target only
    // at the end of the chain. A failed lookup here therefore means the target was lost.
    const MobView* target = nullptr;
    for (const MobView& mob : mobs)
        if (mob.id == *selected->mob_id) {
            target = &mob;
            break;
        }
    if (!target) {
        refuse(engine::log::Level::Warn, {"Cannot attack: selected monster is no longer visible.", TARGET_LOST_WORDS});
        return;
    }
    // Height counts in this distance: a monster 3 units away on the ground and 4 units up is at
    // exactly 5.00 and is attacked. The mining reach, by contrast, uses x and z alone.
    if (auto refusal = basic_attack_refusal(glm::distance(*player, target->position))) {
        refuse(engine::log::Level::Info, *refusal);
        return;
    }
    engine::log::info(LOG_TARGET, "Triggering Basic Attack on targeted monster ID: {}...", target->id);
    send_message(send, ClientToServer{yeln_protocol::client_to_server::BasicAttack{std::string(target->id)}});
}

}  // namespace yeln_client::net::combat_sync
