/*
 * Turns queued chat lines and presses of the sit button into world messages. The sit command
 * travels as an ordinary line on the "normal" channel, built by the same chat_message as typed
 * text.
 */
#include "net/chat_sync.hpp"

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::net::chat_sync {

namespace c2s = yeln_protocol::client_to_server;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

bool is_sit_button(const DfmControlActivated& activation) {
    // Exactly the form's name: an activation that carries ".DFM" is not this form.
    if (!engine::text::ascii_iequals(activation.form_name, "formmischotkey")) return false;
    if (engine::text::ascii_iequals(activation.control_name, "btnsit")) return true;
    // The id and the tag must both match; component 21 with another tag is not the sit button.
    return activation.component_id == 21u && activation.tag == 7u;
}

yeln_net_client::SendWorldMessage chat_message(std::string channel_key, std::string text) {
    return yeln_net_client::SendWorldMessage{c2s::ClientToServer{c2s::Chat{std::move(channel_key), std::move(text)}}};
}

void chat_sync_system(engine::ResMut<yeln_dfm_client::controller::chat::DfmChatState> chat,
                      engine::MessageWriter<yeln_net_client::SendWorldMessage> out,
                      engine::ResMutOpt<dfm_loader::DfmFormRequests> forms) {
    // Leaves before any write access, so an empty queue neither marks the chat state as changed
    // nor closes the emote form.
    if (chat->outgoing.empty()) return;
    if (forms) forms.write().close("FORMEMOTE.DFM");
    auto lines = std::move(chat.write().outgoing);
    // A moved-from container is not in general promised to be empty; clearing it makes sure no
    // line is sent twice.
    chat.write().outgoing.clear();
    for (auto& line : lines) {
        // Whispers and private channels pass here too, and the log reaches
        // crash reports: the channel and the length only, never the words.
        engine::log::info(LOG_TARGET, "Forwarding local chat message: [{}] ({} bytes)", line.channel, line.text.size());
        // Moves the strings out of the line, so it has to come after the log call that reads them.
        out.write(chat_message(std::move(line.channel), std::move(line.text)));
    }
}

void misc_hotkey_sit_listener(engine::MessageReader<DfmControlActivated> activations,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> out) {
    for (const auto& activation : activations.read()) {
        if (is_sit_button(activation)) out.write(chat_message("normal", "/sit"));
    }
}

void plugin(engine::App& app) {
    app.add_systems(engine::Update, chat_sync_system);
    app.add_systems(engine::Update, misc_hotkey_sit_listener);
}

}  // namespace yeln_client::net::chat_sync
