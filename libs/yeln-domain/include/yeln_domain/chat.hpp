#pragma once
// Recognises chat commands: an optional "/", a word of 1 to 18 ASCII letters,
// white space, then the rest of the line.

#include <optional>
#include <string_view>

namespace yeln_domain::chat {

struct ChatCommand {
    std::string_view command;  // views into the given line
    std::string_view rest;
};

std::optional<ChatCommand> parse_chat_command(std::string_view line);

}  // namespace yeln_domain::chat
