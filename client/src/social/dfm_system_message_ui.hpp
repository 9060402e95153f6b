#pragma once
// The system-message lines shown to the player (why a character switch was
// refused, why an entry was given up). Only the record lives here so far;
// the panel that draws it comes with the chat and social screens.

#include <cstddef>
#include <deque>
#include <string>

namespace yeln_client::dfm_system_message_ui {

inline constexpr std::size_t MAX_SYSTEM_MESSAGES = 80;

struct DfmSystemMessageState {
    std::deque<std::string> lines;

    // Appends one line, keeping the last 80; blank text is ignored.
    void push(std::string text);
    bool operator==(const DfmSystemMessageState&) const = default;
};

}  // namespace yeln_client::dfm_system_message_ui
