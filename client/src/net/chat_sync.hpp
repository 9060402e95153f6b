#pragma once
// Chat forwarding: the lines the chat form queued go to the world server as
// chat messages, and the sit button of the misc-hotkey bar sends "/sit".

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "forms/dfm_loader.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::chat_sync {

inline constexpr std::string_view LOG_TARGET = "yeln_client::net::chat_sync";

// The sit button: "btnsit" by name, or component id 21 with tag 7, on the
// form named exactly "formmischotkey" in any letter case.
bool is_sit_button(const yeln_dfm_client::form::lifecycle::DfmControlActivated& activation);

yeln_net_client::SendWorldMessage chat_message(std::string channel_key, std::string text);

// Empties the chat form's outgoing queue into world messages, in queue order.
// A line sent puts the emote palette away: it stands over the log the line
// goes to, and its emotes were for the line just sent.
void chat_sync_system(engine::ResMut<yeln_dfm_client::controller::chat::DfmChatState> chat,
                      engine::MessageWriter<yeln_net_client::SendWorldMessage> out,
                      engine::ResMutOpt<dfm_loader::DfmFormRequests> forms);

void misc_hotkey_sit_listener(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> out);

void plugin(engine::App& app);

}  // namespace yeln_client::net::chat_sync
