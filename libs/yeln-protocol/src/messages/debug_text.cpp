/*
 * Rewrites JSON text as a more readable debug line, turning quoted camelCase keys into bare
 * snake_case member names.
 */
#include "yeln_protocol/debug_text.hpp"

namespace yeln_protocol {

std::string member_name(std::string_view key) {
    // Matches the records that bind the key self to self_player.
    if (key == "self") return "self_player";
    std::string out;
    out.reserve(key.size() + 4);
    for (const char c : key) {
        if (c >= 'A' && c <= 'Z') {
            if (!out.empty()) out.push_back('_');
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string diagnostic_from_json(std::string_view json) {
    std::string out;
    out.reserve(json.size() + json.size() / 4);
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            std::size_t end = i + 1;
            while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
            // A trailing backslash can push end past the text, hence the clamp.
            end = std::min(end + 1, json.size());
            // For "currentHp":5 end is 11 here, the index of the colon, so the 9 characters from
            // index 1 give current_hp: 5.
            if (end < json.size() && json[end] == ':') {
                // Keys are plain record keys: no escapes to undo.
                out += member_name(json.substr(i + 1, end - i - 2));
                out += ": ";
                i = end + 1;
            } else {
                out.append(json.substr(i, end - i));
                i = end;
            }
            continue;
        }
        out.push_back(c);
        // Commas inside strings do not get here; the branch above consumes strings whole.
        if (c == ',') out.push_back(' ');
        ++i;
    }
    return out;
}

}  // namespace yeln_protocol
