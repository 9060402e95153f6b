/*
 * Splits a typed line such as "/w Bob hi" into the command word "w" and the rest "Bob hi".
 */
#include "yeln_domain/chat.hpp"

#include "yeln_content/detail/regex.hpp"

namespace yeln_domain::chat {

// The slash is optional, so "w Bob" parses as well; a lone "/w" gives none, because text must
// follow the word.
std::optional<ChatCommand> parse_chat_command(std::string_view line) {
    static const auto pattern = yeln_content::detail::compile("^/?([A-Za-z]{1,18})\\s+(.+)$");
    const auto groups = yeln_content::detail::first_match(*pattern, line);
    if (groups.size() < 3) return std::nullopt;
    return ChatCommand{groups[1], groups[2]};
}

}  // namespace yeln_domain::chat
