#pragma once
// The chat log and the chat channels: the shared state other systems append
// incoming lines to and the chat form queues outgoing lines in, the fixed
// channel table, and the rules for channel keys and line text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/gpu/types.hpp"

namespace engine {
class App;
}

namespace yeln_dfm_client::controller::chat {

inline constexpr std::size_t MAX_CHAT_MESSAGES = 80;
// A shown line keeps this many characters at most; a longer one (only a
// hostile server sends such) is cut and ends in CHAT_LINE_CUT_MARK.
inline constexpr std::size_t MAX_CHAT_LINE_CHARACTERS = 500;
inline constexpr std::string_view CHAT_LINE_CUT_MARK = "\u2026";

struct DfmChatChannel {
    std::string_view key;            // as exchanged with the server
    std::string_view button;         // control choosing the channel for input
    std::string_view filter_button;  // control showing or hiding it in the log
    std::string_view label;          // caption of the current-channel button
    std::string_view menu_label;     // caption on the channel's own button
    std::array<std::uint8_t, 3> rgb;
};

// In the order the chat form walks them.
inline constexpr std::array<DfmChatChannel, 12> CHAT_CHANNELS{{
    {"tell", "BtnChannelTell", "BtnCheckChannelTell", "Tell", "Tell", {204, 153, 255}},
    {"say", "BtnChannelSay", "BtnCheckChannelSay", "Say", "Say", {255, 255, 255}},
    {"area", "BtnChannelArea", "BtnCheckChannelArea", "Area", "Area", {153, 204, 255}},
    {"party", "BtnChannelParty", "BtnCheckChannelParty", "Party", "Party", {0, 255, 0}},
    {"kingdom", "BtnChannelNation", "BtnCheckChannelNation", "Kingdom", "Kingdom", {255, 153, 204}},
    {"family", "BtnChannelFamily", "BtnCheckChannelFamily", "Guild", "Guild", {153, 204, 0}},
    {"army", "BtnChannelArmy", "BtnCheckChannelArmy", "Legion", "Legion", {0, 153, 255}},
    {"realm", "BtnChannelPrecinct", "BtnCheckChannelPrecinct", "Realm", "Realm", {255, 153, 0}},
    {"world", "BtnChannelWorld", "BtnCheckChannelWorld", "World", "World", {255, 255, 0}},
    {"friend", "BtnChannelFriend", "BtnCheckChannelFriend", "Friend", "Friend", {204, 255, 204}},
    {"career", "BtnChannelCareer", "BtnCheckChannelCareer", "Class", "Class", {0, 255, 255}},
    {"rumor", "BtnChannelRumor", "BtnCheckChannelRumor", "Rumor", "Rumor", {204, 153, 0}},
}};

struct DfmChatMessage {
    std::string channel;  // canonical key; may lie outside the table ("system")
    std::string text;     // normalised line
    double timestamp = 0.0;
    std::uint8_t flags = 0;  // server chat: 1 when a game master spoke
    bool operator==(const DfmChatMessage&) const = default;
};

struct DfmOutgoingChat {
    std::string channel;
    std::string text;
    bool operator==(const DfmOutgoingChat&) const = default;
};

// Marks the text node that shows the plain chat log.
struct DfmChatLogText {};

struct DfmChatState {
    std::vector<DfmChatMessage> messages;  // oldest first
    std::string channel = "say";
    std::string input_text;
    std::vector<DfmOutgoingChat> outgoing;
    std::unordered_set<std::string> enabled_channels = all_channel_keys();
    // Counts every change of the log and of the channel settings; readers
    // compare it with the value they saw last.
    std::uint64_t revision = 0;
    bool show_background = true;
    bool tall = false;
    bool wide = false;
    bool scroll_pending = false;
    std::uint8_t window_mode = 0;  // 0 left, 1 right, 2 wide

    // Appends one line under the canonical key, cut to its shown length and
    // normalised, keeping the newest MAX_CHAT_MESSAGES.
    void push_incoming_message_with_flags(std::string_view channel_key, std::string line, double timestamp,
                                          std::uint8_t flags);
    // The changes that count as a revision.
    void clear_messages();
    void set_channel(std::string key);
    void set_channel_enabled(std::string_view key, bool enabled);

    bool operator==(const DfmChatState&) const = default;

private:
    static std::unordered_set<std::string> all_channel_keys();
};

// Empty gives "say"; "nation" and "precinct" (any ASCII case) give "kingdom"
// and "realm"; a table key in any ASCII case gives the table's spelling;
// anything else comes back unchanged. The view points into the table or into
// the argument.
std::string_view canonical_channel_key(std::string_view key);
const DfmChatChannel* channel_by_key(std::string_view key);
// The channel's colour, opaque, sRGB components in 0..1; white for keys
// outside the table.
engine::gpu::Color chat_channel_color(std::string_view key);
// CR LF becomes LF, then every other CR becomes LF.
std::string normalize_chat_message_text(std::string_view text);
// Cuts a line of more than MAX_CHAT_LINE_CHARACTERS characters after that
// many, on a character boundary, and appends CHAT_LINE_CUT_MARK.
void cut_chat_line(std::string& line);
void trim_chat_messages(DfmChatState& state);

// Registers this module's resources; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::chat
