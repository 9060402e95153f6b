/*
 * Keeps the chat state that the forms draw from: a bounded message log, the current channel and
 * the set of enabled channels. Incoming lines are cut, given a canonical channel key, stored with
 * uniform line breaks and trimmed to the newest. The methods here that change the state raise a
 * revision counter.
 */
#include "yeln_dfm_client/controller/chat.hpp"

#include "engine/app/app.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::chat {

std::unordered_set<std::string> DfmChatState::all_channel_keys() {
    std::unordered_set<std::string> keys;
    for (const auto& c : CHAT_CHANNELS) keys.emplace(c.key);
    return keys;
}

// Folds case and aliases: "Nation" gives "kingdom" and an empty key gives "say". An unknown key
// comes back as a view of the caller's own bytes, so the result must not outlive them.
std::string_view canonical_channel_key(std::string_view key) {
    if (key.empty()) return "say";
    if (engine::text::ascii_iequals(key, "nation")) return "kingdom";
    if (engine::text::ascii_iequals(key, "precinct")) return "realm";
    for (const auto& c : CHAT_CHANNELS) {
        if (engine::text::ascii_iequals(key, c.key)) return c.key;
    }
    return key;
}

const DfmChatChannel* channel_by_key(std::string_view key) {
    const auto canonical = canonical_channel_key(key);
    for (const auto& c : CHAT_CHANNELS) {
        if (c.key == canonical) return &c;
    }
    return nullptr;
}

engine::gpu::Color chat_channel_color(std::string_view key) {
    const auto* c = channel_by_key(key);
    if (c == nullptr) return {1.0, 1.0, 1.0, 1.0};
    return {c->rgb[0] / 255.0, c->rgb[1] / 255.0, c->rgb[2] / 255.0, 1.0};
}

std::string normalize_chat_message_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        // Both "a\r\nb" and "a\rb" become "a\nb"; the newline of a pair is skipped so that it does
        // not count twice.
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

void cut_chat_line(std::string& line) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        // Reached at the first byte of the character after the limit, so a line of exactly the
        // limit stays whole and no UTF-8 sequence is split. The mark comes on top of the limit.
        if (characters++ == MAX_CHAT_LINE_CHARACTERS) {
            line.resize(i);
            line += CHAT_LINE_CUT_MARK;
            line.shrink_to_fit();
            return;
        }
    }
}

void trim_chat_messages(DfmChatState& state) {
    auto& m = state.messages;
    // New messages are added at the back, so the oldest go first.
    if (m.size() > MAX_CHAT_MESSAGES) m.erase(m.begin(), m.end() - static_cast<std::ptrdiff_t>(MAX_CHAT_MESSAGES));
}

void DfmChatState::push_incoming_message_with_flags(std::string_view channel_key, std::string line, double timestamp,
                                                    std::uint8_t flags) {
    // Cut before anything else walks it: a huge line would otherwise be
    // copied and laid out in full.
    cut_chat_line(line);
    messages.push_back({std::string(canonical_channel_key(channel_key)), normalize_chat_message_text(line), timestamp,
                        flags});
    trim_chat_messages(*this);
    ++revision;
}

void DfmChatState::clear_messages() {
    messages.clear();
    ++revision;
}

void DfmChatState::set_channel(std::string key) {
    channel = std::move(key);
    ++revision;
}

void DfmChatState::set_channel_enabled(std::string_view key, bool enabled) {
    // Enabling a key already in the set, or disabling one that is not, leaves the revision alone.
    const bool changed = enabled ? enabled_channels.emplace(key).second : enabled_channels.erase(std::string(key)) > 0;
    if (changed) ++revision;
}

void plugin(engine::App& app) {
    app.insert_resource(DfmChatState{});
}

}  // namespace yeln_dfm_client::controller::chat
