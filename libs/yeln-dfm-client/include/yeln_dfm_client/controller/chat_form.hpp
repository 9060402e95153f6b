#pragma once
// The chat form's controller: its buttons change the chat state, Enter in
// the chat box queues the typed line, and a plain text node shows the
// newest lines of the enabled channels.

#include <array>
#include <string>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/gpu/types.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::chat_form {

inline constexpr std::size_t CHAT_LOG_LINES = 12;

struct ChatLog {
    std::string text;  // "[CHANNEL] line", newest last
    engine::gpu::Color color{1.0, 1.0, 1.0, 1.0};
    bool operator==(const ChatLog&) const = default;
};

// The newest lines of the enabled channels and the newest one's colour.
ChatLog build_chat_log(const chat::DfmChatState& state);

struct ChatQueries {
    engine::Query<engine::Entity, const widget::DfmControl&, engine::Mut<widget::DfmEdit>,
                  const widget::DfmControlOwner&>
        edits;
    engine::Query<const widget::DfmControl&, engine::Mut<widget::DfmButton>> buttons;
    engine::Query<engine::Entity, const widget::DfmControl&, engine::Without<widget::DfmEdit>> controls;
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<engine::Text>, engine::With<chat::DfmChatLogText>> log_texts;
    engine::Query<engine::Entity, const widget::DfmControl&, const widget::DfmControlOwner&,
                  engine::Opt<const engine::ZIndex&>, engine::Opt<const engine::BackgroundColor&>,
                  engine::Opt<engine::Mut<engine::ScrollPosition>>, engine::Opt<const engine::ComputedNode&>>
        layout;
    engine::Query<engine::Mut<widget::DfmCaption>> captions;
};

// Puts a centred caption with this text and colour on the control's first
// caption child, spawning the child when there is none.
void upsert_caption_on_control(engine::Commands& commands, engine::Entity control, ChatQueries& q,
                               std::string_view text, std::array<std::uint8_t, 3> rgb);

// The log panel's size and place for the state's panel settings.
struct ChatPanelLayout {
    float width = 250, height = 185, left = 0;
    bool operator==(const ChatPanelLayout&) const = default;
};
ChatPanelLayout chat_panel_layout(const chat::DfmChatState& state);

void tick_chat_controller(engine::Commands commands, engine::Res<engine::ButtonInput<engine::KeyCode>> codes,
                          engine::ResMut<chat::DfmChatState> chat,
                          engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                          engine::ResMut<focus::DfmFocusTarget> target,
                          engine::Res<focus::DfmKeyboardCaptured> captured, ChatQueries q);

// Registers this module's systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::chat_form
