/*
 * Declares the session arms and the contexts they work on. A context mostly holds references, so
 * it must not outlive the resources it was built from. Resources held as ResMutOpt may be absent,
 * and the arms test them before use and skip that part of the work.
 */
#pragma once
// The server's answers to scene transitions, chat lines, game-master grants,
// changes to NPC placements and the end of the world session.

#include <string_view>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "core/dfm_system_message.hpp"
#include "core/predicted_actions.hpp"
#include "core/selected_target.hpp"
#include "core/game_master.hpp"
#include "scene/scene_portals.hpp"
#include "world_events/arms/snapshot.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/npc_placements.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/social_state.hpp"

namespace yeln_client::net::server_event_apply {

// Given to the portals as the reason for the rejection, while the next text is the one shown to
// the player.
inline constexpr std::string_view AUTH_SCENE_REFUSAL = "Auth scene is not a gameplay teleport target.";
// Fixed text: the scene number is part of the literal and is not taken from the event.
inline constexpr std::string_view AUTH_SCENE_MESSAGE = "Teleport failed: Scene 100 is the login/auth scene.";

struct SceneTransitionArmContext {
    const engine::ResMutOpt<scene_portals::ScenePortals>& portals;
    const engine::ResMut<dfm_system_message_ui::DfmSystemMessageState>& system_messages;
    double now;  // engine seconds since start-up
    const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted;
};
// An accepted transition to the login scene is turned into a rejection; any other is passed on
// with the context's time.
void apply_scene_transition_accepted(const yeln_protocol::session::SceneTransitionAcceptedEvent& accepted,
                                     const SceneTransitionArmContext& ctx);
// The reason goes to the log and the portals. No system line is pushed, and the predicted actions
// stay as they are.
void apply_scene_transition_rejected(const yeln_protocol::session::SceneTransitionRejectedEvent& rejected,
                                     const SceneTransitionArmContext& ctx);

// Where the predicted local actions learn of a scene change and of the end
// of the world session.
void begin_predicted_scene_transition(const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted,
                                      std::uint32_t scene_id);
// Does nothing when the prediction resource is absent, like its counterpart above.
void reset_predicted_actions_on_world_close(
    const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted);

// The blocked list is only read. Without a chat resource the line is logged and dropped.
struct ChatArmContext {
    const engine::ResMutOpt<yeln_dfm_client::controller::chat::DfmChatState>& chat;
    const yeln_dfm_client::controller::dialog::DfmMsnState& msn;
};
// Whether a private line comes from a name on the blocked list.
bool chat_sender_blocked(const yeln_protocol::chat::WorldChatMessageDto& message,
                         const yeln_dfm_client::controller::dialog::DfmMsnState& msn);
// The name and the text are joined into one line, so "hi" from Ann is shown as "Ann: hi". A game
// master's line carries flag 1, others 0.
void apply_chat(const yeln_protocol::social_state::ChatEvent& chat, const ChatArmContext& ctx);

struct GameMasterArmContext {
    const engine::ResMut<game_master::GameMasterState>& game_master;
    const engine::ResMut<dfm_system_message_ui::DfmSystemMessageState>& system_messages;
};
// The arm only ever sets the two flags; no action clears them.
void apply_game_master_command(const yeln_protocol::session::GameMasterCommandEvent& command,
                               const GameMasterArmContext& ctx);

struct NpcPlacementArmContext {
    engine::Commands& commands;
    const ChildrenQuery& children;
    const RemoteNpcQuery& remote_npcs;
    const engine::ResMutOpt<combat_sync::SelectedTarget>& selected;
    const engine::ResMut<yeln_dfm_client::controller::hud::DfmTargetHudState>& target_hud;
    // Null skips this lookup and leaves only the query. When given, the map is changed: the
    // deleted placement's entry is removed.
    NpcSpawnsThisRun* spawned = nullptr;  // placements spawned earlier in this run
};
// An unknown placement changes nothing, not even the selection.
void apply_npc_placement_deleted(const yeln_protocol::session::NpcPlacementDeletedEvent& deleted,
                                 const NpcPlacementArmContext& ctx);

void apply_world_closed(const yeln_protocol::session::WorldClosedEvent& closed,
                        const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted);

}  // namespace yeln_client::net::server_event_apply
