#pragma once
// The system-message sink: lines for the player from the server and the
// client, the newest 80 kept. The generation moves on each clear so the
// message window knows to start over. The window itself lands with the chat
// screens; until then the lines wait here.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace yeln_client::dfm_system_message_ui {

struct DfmSystemMessageState {
    static constexpr std::size_t MAX_LINES = 80;
    std::deque<std::string> lines;
    std::uint64_t generation = 0;

    void push(std::string_view text) {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
        lines.emplace_back(text);
        while (lines.size() > MAX_LINES) lines.pop_front();
    }
    void clear() {
        lines.clear();
        ++generation;
    }
    bool operator==(const DfmSystemMessageState&) const = default;
};

}  // namespace yeln_client::dfm_system_message_ui
