#pragma once
// Emotes in chat text: typed shortcuts (":D", "emote12") are rewritten into
// the stored form "[emote:N]" before a line is sent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace yeln_dfm_client::controller::emote
