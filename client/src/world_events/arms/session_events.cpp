/*
 * Applies the server's session-level events: scene transition answers, chat, game-master grants,
 * NPC placement deletions and the closing of the world. Each arm works on the resources in its
 * context and keeps no state of its own. Accepted transitions and the world close also pass
 * through the two prediction helpers at the top, which keep the predicted actions in step with the
 * scene and the connection.
 */
#include "world_events/arms/session_events.hpp"

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "core/game_keys.hpp"
#include "scene/scene_state.hpp"
#include "world_events/resources.hpp"

namespace yeln_client::net::server_event_apply {

void begin_predicted_scene_transition(const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted,
                                      std::uint32_t scene_id) {
    if (predicted) predicted.write().begin_scene_transition(scene_id);
}

void reset_predicted_actions_on_world_close(
    const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted) {
    if (predicted) predicted.write().clear_connection();
}

void apply_scene_transition_accepted(const yeln_protocol::session::SceneTransitionAcceptedEvent& accepted,
                                     const SceneTransitionArmContext& ctx) {
    engine::log::info(LOG_TARGET, "Scene transition accepted for transition ID: {}", accepted.transition_id);
    // This check comes before any state changes, so a login scene never reaches the predicted
    // actions. The portals get a rejection for the same transition ID, and the player gets a
    // system line.
    if (scene_state::scene_paths_match(accepted.scene_path, game_keys::LOGIN_SCENE_PATH)) {
        engine::log::error(LOG_TARGET,
                           "Scene transition accepted auth scene {} during gameplay transition; canceling to avoid "
                           "loading-screen deadlock.",
                           accepted.scene_path);
        if (ctx.portals) ctx.portals.write().reject_server_transition(accepted.transition_id, AUTH_SCENE_REFUSAL);
        ctx.system_messages.write().push(AUTH_SCENE_MESSAGE);
        return;
    }
    // The predicted actions learn of the new scene even when there is no portal resource.
    begin_predicted_scene_transition(ctx.predicted, accepted.scene_id);
    if (ctx.portals) ctx.portals.write().accept_server_transition(accepted, ctx.now);
}

void apply_scene_transition_rejected(const yeln_protocol::session::SceneTransitionRejectedEvent& rejected,
                                     const SceneTransitionArmContext& ctx) {
    engine::log::error(LOG_TARGET, "Scene transition rejected: {} (ID: {})", rejected.reason, rejected.transition_id);
    if (ctx.portals) ctx.portals.write().reject_server_transition(rejected.transition_id, rejected.reason);
}

bool chat_sender_blocked(const yeln_protocol::chat::WorldChatMessageDto& message,
                         const yeln_dfm_client::controller::dialog::DfmMsnState& msn) {
    // Only private lines are filtered. A blocked name still gets through on other channels.
    if (!engine::text::ascii_iequals(message.channel_key, "tell")) return false;
    // The sender's name is trimmed and compared without regard to ASCII case, so " Bob " matches a
    // blocked entry "bob".
    const std::string_view from = engine::text::trim(message.from);
    for (const auto& entry : msn.blocked)
        if (engine::text::ascii_iequals(entry.name, from)) return true;
    return false;
}

void apply_chat(const yeln_protocol::social_state::ChatEvent& chat, const ChatArmContext& ctx) {
    const auto& m = chat.message;
    engine::log::info(LOG_TARGET, "Received chat message on channel {}.", m.channel_key);
    // A blocked line has already been logged by now, but it does not reach the chat window.
    if (chat_sender_blocked(m, ctx.msn) || !ctx.chat) return;
    ctx.chat.write().push_incoming_message_with_flags(m.channel_key, m.from + ": " + m.text, 0.0,
                                                      m.is_game_master ? 1 : 0);
}

void apply_game_master_command(const yeln_protocol::session::GameMasterCommandEvent& command,
                               const GameMasterArmContext& ctx) {
    // The change is made on a copy, so set_if_neq can skip the write when nothing differs. An
    // action other than the two below leaves the state alone, yet its message is still shown.
    auto state = *ctx.game_master;
    if (command.action == "granted") {
        state.game_master = true;
    } else if (command.action == "openTeleport") {
        // Opening the panel also grants the status, so no earlier "granted" is needed.
        state.game_master = true;
        state.teleport_panel_open = true;
    }
    ctx.game_master.set_if_neq(state);
    ctx.system_messages.write().push(command.message);
}

void apply_npc_placement_deleted(const yeln_protocol::session::NpcPlacementDeletedEvent& deleted,
                                 const NpcPlacementArmContext& ctx) {
    engine::log::info(LOG_TARGET, "Received NpcPlacementDeleted for NPC {}", deleted.placement_id);
    std::optional<engine::Entity> found;
    if (ctx.spawned) {
        // An NPC spawned earlier in this run is looked up here first. Its entry is erased so that
        // the map does not keep an entity that is about to be despawned.
        if (const auto it = ctx.spawned->find(deleted.placement_id); it != ctx.spawned->end()) {
            found = it->second;
            ctx.spawned->erase(it);
        }
    }
    // The query is searched only if the map gave no entity, and the search stops at the first
    // match.
    for (auto [entity, transform, npc, visual] : ctx.remote_npcs) {
        if (found) break;
        if (npc->id == deleted.placement_id) found = entity;
    }
    if (!found) return;
    despawn_entity_tree(ctx.commands, ctx.children, *found);
    // The selection and the target display are cleared only if they belong to the deleted NPC;
    // another target stays selected.
    if (!ctx.selected || ctx.selected->npc_id != deleted.placement_id) return;
    ctx.selected.write().npc_id.reset();
    ctx.target_hud.set_if_neq(yeln_dfm_client::controller::hud::DfmTargetHudState{});
}

void apply_world_closed(const yeln_protocol::session::WorldClosedEvent& closed,
                        const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted) {
    // The world close changes nothing here but the predicted actions; the code and the reason are
    // only logged.
    reset_predicted_actions_on_world_close(predicted);
    engine::log::warn(LOG_TARGET, "World closed by server. Code: {}, Reason: {}", closed.code, closed.reason);
}

}  // namespace yeln_client::net::server_event_apply
