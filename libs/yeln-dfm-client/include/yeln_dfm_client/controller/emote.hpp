#pragma once
// Emotes in chat text: typed shortcuts (":D", "emote12") are rewritten into
// the stored form "[emote:N]" before a line is sent; the emote palette's
// grid of buttons puts that form into the chat edit box.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::emote {

// Emote n is EMOTE_SHORTCUTS[n - 1]; matched in this order, byte for byte.
extern const std::array<std::string_view, 50> EMOTE_SHORTCUTS;

struct EmoteMatch {
    std::uint32_t number = 0;
    std::size_t length = 0;  // bytes the shortcut covers
    bool operator==(const EmoteMatch&) const = default;
};

// `word` (five letters, ASCII case ignored) followed by one or two digits
// worth 1 to 50 at the start of the text.
std::optional<EmoteMatch> numeric_emote_shortcut_at(std::string_view text, std::string_view word);
// An emote starting at the first byte of the text.
std::optional<EmoteMatch> chat_emote_shortcut_at(std::string_view text);
std::string normalize_chat_emote_shortcuts(std::string_view text);

using PaletteChildren = engine::Query<const engine::Children&>;
using PaletteControls = engine::Query<const widget::DfmControl&>;

// Spawns the palette's grid of buttons unless the form already has one.
void ensure_palette_buttons(engine::Commands& commands, engine::Entity form_root, const PaletteChildren& children,
                            const PaletteControls& controls, std::string_view kind, std::uint32_t count,
                            std::uint32_t columns, std::uint32_t rows);

void tick_chat_palette_controller(
    engine::Commands commands,
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const engine::Node&,
                  engine::Opt<const engine::ZIndex&>>
        roots,
    PaletteChildren children, PaletteControls controls,
    engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
    engine::Query<const widget::DfmControl&, engine::Mut<widget::DfmEdit>> edits);

// Registers this module's systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::emote
