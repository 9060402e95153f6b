/*
 * Keeps the combat state in step with the world: it shows the selected target on the HUD, drops
 * targets that are gone, completes mining approaches and empties everything when a session or
 * character ends. It also registers the resources and the system order that the combat input and
 * the skill cast depend on. Within a frame the character is synced and resets run in PreUpdate,
 * then chat focus, input, charge, skill cast and HUD follow as a chain in Update. Resources are
 * mostly written only when a value really changes.
 */
#include "control/combat_sync.hpp"

#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "control/click_to_move.hpp"
#include "control/player_movement.hpp"
#include "control/skill_cast.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "skills/dfm_hotkey_drag.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"

namespace yeln_client::net::combat_sync {

namespace {

// About 2.2e-16, so ratios between 0 and 1 count as equal only when they are practically
// identical.
constexpr double EPSILON = std::numeric_limits<double>::epsilon();
using yeln_dfm_client::controller::hud::DfmTargetHudState;

// The negated test sends a NaN maximum to 0 along with those below 1. Examples: 30 of 120 gives
// 0.25, 150 of 120 gives 1, and -5 of 120 gives 0. NaN is tested separately because std::clamp
// would let it through.
double bar_ratio(double current, double maximum) {
    if (!(maximum >= 1.0)) return 0.0;
    const double ratio = current / maximum;
    return std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0);
}

DfmTargetHudState reset_faceplate() { return DfmTargetHudState{}; }

}  // namespace

// Focus on nothing, or on an entity without a DfmControl, counts as not chatting. The name
// comparison ignores ASCII case. It must run before client_combat_input_system, which reads the
// flag to hold back game keys.
void sync_chat_focus_state(engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus,
                           engine::Query<const yeln_dfm_client::widget::DfmControl&> controls,
                           engine::ResMut<ChatFocusState> chat_focus) {
    bool focused = false;
    if (focus->entity)
        if (const auto control = controls.get(*focus->entity))
            focused = engine::text::ascii_iequals((*control)->name, CHAT_EDIT_NAME);
    chat_focus.write().focused = focused;
}

// Decides whether the faceplate is rewritten, so a field added to DfmTargetHudState has to be
// compared here too, or a change in it alone would never be shown.
bool target_hud_differs(const DfmTargetHudState& a, const DfmTargetHudState& b) {
    return a.kind != b.kind || a.target_id != b.target_id || a.name != b.name || a.level != b.level ||
           a.portrait != b.portrait || a.secondary_text != b.secondary_text ||
           std::fabs(a.hp_ratio - b.hp_ratio) > EPSILON || std::fabs(a.mp_ratio - b.mp_ratio) > EPSILON;
}

// Changes nothing itself: it returns the selection to keep and, if the HUD must change, the new
// faceplate; an empty faceplate means leave it as it is. Ids are tested in the order player,
// monster, NPC, and the first one set settles the result.
TargetHudDecision decide_target_hud(const SelectedTarget& selected, const DfmTargetHudState& shown,
                                    std::optional<engine::Handle<engine::Image>> portrait, const MobQuery& mobs,
                                    const RemotePlayerQuery& players,
                                    const engine::Query<const server_event_apply::RemoteNpc&>& npcs) {
    TargetHudDecision decision{selected, std::nullopt};
    const auto reset_if_shown = [&] {
        if (shown.target_id) decision.faceplate = reset_faceplate();
    };
    // A target whose values have not moved yields no faceplate, so the HUD is not rewritten every
    // frame.
    const auto show = [&](DfmTargetHudState next) {
        next.portrait = portrait;
        if (target_hud_differs(next, shown)) decision.faceplate = std::move(next);
    };
    if (selected.player_id) {
        for (auto [transform, player] : players) {
            if (player.character_id != *selected.player_id) continue;
            // A player who has become a taxi passenger cannot stay selected, although the entity
            // still exists.
            if (player.taxi_host_character_id) {
                decision.selection.player_id.reset();
                decision.faceplate = reset_faceplate();
                return decision;
            }
            show({.kind = "player",
                  .name = player.name,
                  .secondary_text = std::nullopt,
                  .target_id = player.character_id,
                  .level = engine::saturating_int_cast<std::uint32_t>(player.level),
                  .hp_ratio = bar_ratio(player.current_hp, player.max_hp),
                  .mp_ratio = bar_ratio(player.current_mp, player.max_mp)});
            return decision;
        }
        // The loop ended without a match, so the player is no longer in the world. Only this id is
        // cleared; the monster and NPC branches below do the same with theirs.
        decision.selection.player_id.reset();
        reset_if_shown();
        return decision;
    }
    if (selected.mob_id) {
        for (auto [transform, mob] : mobs) {
            if (mob.id != *selected.mob_id) continue;
            // Monsters show an empty mana bar, as no mana is read for them here.
            show({.kind = "mob",
                  .name = mob.display_name,
                  .secondary_text = std::nullopt,
                  .target_id = mob.id,
                  .level = mob.level,
                  .hp_ratio = bar_ratio(mob.current_hp, mob.max_hp),
                  .mp_ratio = 0.0});
            return decision;
        }
        decision.selection.mob_id.reset();
        reset_if_shown();
        return decision;
    }
    if (selected.npc_id) {
        for (const server_event_apply::RemoteNpc& npc : npcs) {
            if (npc.id != *selected.npc_id) continue;
            // NPCs show no level, and both bars are fixed at full.
            show({.kind = "npc",
                  .name = npc.display_name,
                  .secondary_text = std::nullopt,
                  .target_id = npc.id,
                  .level = std::nullopt,
                  .hp_ratio = 1.0,
                  .mp_ratio = 1.0});
            return decision;
        }
        decision.selection.npc_id.reset();
        reset_if_shown();
        return decision;
    }
    // With nothing selected, a leftover kind is enough to force a reset, even if the target id is
    // already empty.
    if (shown.target_id || !shown.kind.empty()) decision.faceplate = reset_faceplate();
    return decision;
}

void sync_selected_target_hud(engine::ResMut<SelectedTarget> selected,
                              engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits, MobQuery mobs,
                              RemotePlayerQuery players, engine::Query<const server_event_apply::RemoteNpc&> npcs,
                              engine::ResMut<DfmTargetHudState> target_hud) {
    const std::optional<engine::Handle<engine::Image>> portrait =
        portraits ? std::optional(portraits->target_portrait) : std::nullopt;
    // The decision is worked out from the current values before either resource is written, so
    // selection and faceplate always come from the same look at the world.
    auto decision = decide_target_hud(*selected, *target_hud, portrait, mobs, players, npcs);
    selected.set_if_neq(std::move(decision.selection));
    if (decision.faceplate) target_hud.write() = std::move(*decision.faceplate);
}

// Each part is compared before it is written, so emptying an already empty state marks nothing as
// changed. New per-session combat state belongs here, since both the state transitions and the
// session end go through this function.
void empty_combat_state(CombatResetTargets& t) {
    // A set authoritative scene id is enough for a clear by itself, whatever the comparison with
    // an empty value says.
    if (*t.predicted != predicted_actions::PredictedLocalPlayerActions{} || t.predicted->authoritative_scene_id) {
        auto& predicted = t.predicted.write();
        predicted.clear_connection();
    }
    if (t.combat->active_skill || t.combat->next_repeat_at != 0.0 || t.combat->character_id) {
        auto& combat = t.combat.write();
        combat.active_skill.reset();
        combat.next_repeat_at = 0.0;
        combat.character_id.reset();
    }
    t.selected.set_if_neq(SelectedTarget{});
    t.active_charge.set_if_neq(charge::ActiveCharge{});
    t.movement_locked.set_if_neq(charge::MovementLocked{});
    // Only the pending cast is dropped; the rest of this resource is kept.
    if (t.skills->pending_skill) t.skills.write().pending_skill.reset();
    t.mining.set_if_neq(PendingMiningApproach{});
}

// The active skill and its repeat time belong to one character, so a different id, or none, starts
// both afresh. With an unchanged id nothing is written.
void sync_local_skill_combat_character(engine::Res<yeln_net_client::SelectedCharacterSession> session,
                                       engine::ResMut<LocalSkillCombatState> combat) {
    if (session->character_id == combat->character_id) return;
    auto& state = combat.write();
    state.character_id = session->character_id;
    state.active_skill.reset();
    state.next_repeat_at = 0.0;
}

void reset_combat_sync_state(CombatResetTargets targets) { empty_combat_state(targets); }

// Ends on a disconnect or on a change of the selected character. The outer optional in `seen` is
// empty until the first run, the inner one while no character is selected: the first run with
// character 7 resets nothing, while going from 7 to none does.
void reset_combat_state_on_session_end(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                       engine::Res<yeln_net_client::SelectedCharacterSession> session,
                                       engine::Local<std::optional<std::optional<yeln_types::CharacterId>>> seen,
                                       CombatResetTargets targets) {
    bool end = !disconnected.is_empty();
    // The messages are consumed here, so one disconnect causes one reset instead of repeating in
    // the next frame.
    disconnected.clear();
    if (*seen && **seen != session->character_id) end = true;
    seen->emplace(session->character_id);
    if (!end) return;
    // This also wipes the character id that sync_local_skill_combat_character set earlier in the
    // same PreUpdate, which is why it is put back below.
    empty_combat_state(targets);
    // The cooldowns that apply follow the selected character at once.
    if (targets.combat->character_id != session->character_id)
        targets.combat.write().character_id = session->character_id;
}

// Second half of a click on a mining node: waits frame by frame until the player is in reach, then
// stops, turns and strikes once. The approach stays pending while there is no player character.
void finish_pending_mining_approach(engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                                    engine::Res<engine::State<client_state::ClientState>> client_state,
                                    engine::ResMut<PendingMiningApproach> pending,
                                    engine::ResMut<player_movement::ClickToMoveState> click_to_move,
                                    engine::Query<engine::Mut<engine::Transform>, engine::With<PlayerCharacter>> players,
                                    MobQuery mobs, engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    if (!pending->mob_id) return;
    using engine::KeyCode;
    // Steering by hand or leaving the game cancels the strike. The path is not touched in this
    // branch.
    if (client_state->get() != client_state::ClientState::InGame || keys->pressed(KeyCode::KeyW) ||
        keys->pressed(KeyCode::KeyA) || keys->pressed(KeyCode::KeyS) || keys->pressed(KeyCode::KeyD)) {
        pending.write().mob_id.reset();
        return;
    }
    const std::string id = *pending->mob_id;
    std::optional<glm::vec3> node;
    // The node is searched for again every frame, because it may vanish or stop being a mining
    // node during the walk. In that case the approach and the path are both dropped.
    for (auto [transform, mob] : mobs)
        if (mob.id == id && is_mining_node(mob.mob_body_stem)) {
            node = transform.translation;
            break;
        }
    const auto clear_path = [&] {
        if (*click_to_move != player_movement::ClickToMoveState{}) click_to_move.write().clear();
    };
    if (!node) {
        pending.write().mob_id.reset();
        clear_path();
        return;
    }
    for (auto transform : players) {
        const glm::vec3 p = transform->translation;
        // Measured on the ground plane, so a node higher or lower on a slope does not put it out
        // of reach.
        const glm::vec2 offset{node->x - p.x, node->z - p.z};
        if (glm::length(offset) > MINING_REACH) return;
        clear_path();
        const float length = glm::length(offset);
        // Standing exactly on the node gives a length of 0, and dividing by it would put NaN into
        // the rotation; the player then keeps the present facing and still strikes.
        if (length > 0.0f && std::isfinite(length)) {
            const glm::vec2 d = offset / length;
            auto next = *transform;
            // d.y holds the world z. The added half turn makes the model's -z side face the node:
            // for a node straight along +z, atan2(0, 1) is 0 and the rotation is pi, which carries
            // -z onto +z.
            next.rotation = glm::angleAxis(std::atan2(d.x, d.y) + glm::pi<float>(), glm::vec3(0, 1, 0));
            transform.write() = next;
        }
        send.write(yeln_net_client::SendWorldMessage{
            yeln_protocol::client_to_server::ClientToServer{yeln_protocol::client_to_server::BasicAttack{id}}});
        // Cleared right after sending, so one click gives one strike.
        pending.write().mob_id.reset();
        return;
    }
}

void plugin(engine::App& app) {
    app.init_resource<SelectedTarget>();
    app.init_resource<ChatFocusState>();
    app.init_resource<PendingMiningApproach>();
    app.init_resource<LocalSkillCombatState>();
    app.init_resource<predicted_actions::PredictedLocalPlayerActions>();
    app.init_resource<charge::ActiveCharge>();
    app.init_resource<charge::MovementLocked>();
    app.init_resource<party_ui::PartyUiState>();
    app.init_resource<realm_invasion_ui::RealmInvasionUiState>();
    app.init_resource<combat_feedback::PendingCombatFeedback>();
    app.init_resource<combat_feedback::PendingLocalProjectileImpacts>();
    app.add_message<combat_feedback::InsufficientMpNotice>();
    app.add_systems(engine::PreUpdate, sync_local_skill_combat_character);
    // Runs after the character sync so that the id it restores is the last word for the frame.
    app.add_systems(engine::PreUpdate, engine::system(reset_combat_state_on_session_end)
                                           .after(sync_local_skill_combat_character));
    namespace hotkey = yeln_dfm_client::controller::hotkey;
    // The order carries meaning: chat focus is fresh before keys are read, charge skills are
    // intercepted before the ordinary cast, and the HUD comes last to show this frame's selection.
    // Running after handle_click_to_move lets a mining approach or an NPC click override the path
    // set by the same press.
    app.add_systems(engine::Update,
                    engine::chain(sync_chat_focus_state, client_combat_input_system,
                                  engine::system(charge::intercept_charge_skills)
                                      .after(engine::optional_target(hotkey::tick_hotkey_controller))
                                      .after(engine::optional_target(hotkey::tick_hotkey_activations))
                                      .after(engine::optional_target(dfm_hotkey_ui::tick_skill_to_hotkey_drag_drop)),
                                  client_skill_cast_system, sync_selected_target_hud)
                        .after(engine::optional_target(click_to_move::handle_click_to_move)));
    // Placed after movement so that the reach is tested against the position the player has just
    // moved to.
    app.add_systems(engine::Update, engine::system(finish_pending_mining_approach)
                                        .after(client_combat_input_system)
                                        .after(engine::optional_target(player_movement::player_movement_system)));
    // Reset on both entering and leaving the game, so nothing from a previous stay carries over.
    // The character id is emptied as well; sync_local_skill_combat_character fills it in again at
    // its next run.
    app.add_systems(engine::OnEnter{client_state::ClientState::InGame}, reset_combat_sync_state);
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, reset_combat_sync_state);
}

}  // namespace yeln_client::net::combat_sync
