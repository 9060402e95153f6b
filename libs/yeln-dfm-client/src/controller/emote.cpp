#include "yeln_dfm_client/controller/emote.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::emote {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A shortcut must not run on into a word or a number.
bool ends_cleanly(std::string_view text, std::size_t length) {
    return length >= text.size() || !is_ascii_alnum(text[length]);
}

// Bytes of the UTF-8 character starting here; a stray byte counts as one.
std::size_t character_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return n <= text.size() ? n : 1;
}

}  // namespace

const std::array<std::string_view, 50> EMOTE_SHORTCUTS = {
    ":|",  ":D",  "(K)", ":*",  "=P~", "(?)", "(C)", "(F)",  "(P)", ";)",  ":x",  ":L",   ":$",
    ":~",  ">@",  "3-|", ":+",  ":p",  ":O",  "(B)", ":@",   ":'(", "$-)", "(S)", ":bq:", ":-&",
    "(L)", "(@)", "(I)", "3$",  ":-?", "(N)", "b-(", "l-",   ":)]", "(Y)", ":-w", ">]",   "]:)",
    "8D",  "+o(", "^o)", ":-D", ":P",  "/bye", "(M)", "[-X", "/><", "@@~", ":Q",
};

std::optional<EmoteMatch> numeric_emote_shortcut_at(std::string_view text, std::string_view word) {
    if (text.size() < 6 || !engine::text::ascii_iequals(text.substr(0, 5), word) || !is_ascii_digit(text[5]))
        return std::nullopt;
    std::uint32_t value = static_cast<std::uint32_t>(text[5] - '0');
    std::size_t length = 6;
    if (text.size() > 6 && is_ascii_digit(text[6])) {
        value = value * 10 + static_cast<std::uint32_t>(text[6] - '0');
        length = 7;
    }
    if (value < 1 || value > 50 || !ends_cleanly(text, length)) return std::nullopt;
    return EmoteMatch{value, length};
}

std::optional<EmoteMatch> chat_emote_shortcut_at(std::string_view text) {
    for (std::string_view word : {"emoji", "emote"})
        if (auto m = numeric_emote_shortcut_at(text, word)) return m;
    for (std::size_t i = 0; i < EMOTE_SHORTCUTS.size(); ++i) {
        const std::string_view shortcut = EMOTE_SHORTCUTS[i];
        if (text.starts_with(shortcut) && ends_cleanly(text, shortcut.size()))
            return EmoteMatch{static_cast<std::uint32_t>(i + 1), shortcut.size()};
    }
    return std::nullopt;
}

std::string normalize_chat_emote_shortcuts(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        if (auto m = chat_emote_shortcut_at(text)) {
            out += fmt::format("[emote:{}]", m->number);
            text.remove_prefix(m->length);
        } else {
            const std::size_t n = character_length(text);
            out.append(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
    return out;
}

}  // namespace yeln_dfm_client::controller::emote
