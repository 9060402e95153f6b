#pragma once
// The server's party and trade events kept in PartyUiState, the invitation
// dialog in the shared message box, and the trade and watch-player windows.

#include <string_view>

#include "characters/portrait_capture.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "core/remote_player.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "social/party_context_menu.hpp"
#include "social/party_rules.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_party_ui {

inline constexpr std::string_view TRADE_FORM = "FORMP2P.DFM";
inline constexpr std::string_view WATCH_FORM = "FORMWATCHPLAYER.DFM";

struct ObservePreviewImage {};

// Applies one server event to the state; true when it was a party or trade event.
bool apply_party_event(const yeln_protocol::server_to_client::ServerToClient& message, PartyUiState& state,
                       yeln_dfm_client::controller::chat::DfmChatState& chat, double now);

void receive_party_events(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                          engine::ResMut<PartyUiState> state,
                          engine::ResMut<yeln_dfm_client::controller::chat::DfmChatState> chat,
                          engine::Res<engine::Time<>> time,
                          engine::Res<engine::State<client_state::ClientState>> client_state);

struct FormControlQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Mut<engine::Node>> nodes;
};

void sync_party_invite_dialog(engine::Commands commands, engine::ResMut<PartyUiState> state,
                              engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                              engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                              engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                              engine::Res<yeln_dfm_client::form::DfmResources> resources, FormControlQueries q,
                              engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                              engine::Local<InviteDialogMemory> memory);

void sync_social_interaction_forms(
    engine::Commands commands, engine::ResMut<PartyUiState> state,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Res<yeln_dfm_client::form::DfmResources> resources,
    engine::ResOpt<yeln_dfm_client::controller::hud::DfmHeroHudState> hero,
    engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
    engine::Query<const net::server_event_apply::RemotePlayer&> remote_players, FormControlQueries q,
    engine::Query<engine::Entity, engine::With<ObservePreviewImage>> previews,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

// What the player is told on pressing the trade window's gold button.
inline constexpr std::string_view TRADE_GOLD_REFUSAL = "Gold cannot be offered in a trade.";
// What the trade and watch windows show when opened from the bar with nobody
// to trade with or watch.
inline constexpr std::string_view TRADE_NOBODY = "Nobody yet: right-click a player and choose Deal.";
inline constexpr std::string_view WATCH_NOBODY = "Nobody is watched.";
inline constexpr std::string_view WATCH_HOW = "Right-click a player and choose Observation.";

// The trade window's buttons. The world connection has no message for goods,
// gold or the end of a trade, so none is sent: "Cancel Trade" and the
// confirm button (its caption "Close" in the game's texts) close the window,
// and the gold button tells the player gold cannot be offered. The peer
// stays for the next opening.
void handle_trade_window_buttons(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Query<const engine::Node&> nodes,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages);

}  // namespace yeln_client::dfm_party_ui
