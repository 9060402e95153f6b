/*
 * Renders a message in a quoted, struct-like debug form, putting a backslash before double quotes
 * and backslashes only.
 */
#include "yeln_archive/error.hpp"

namespace yeln_archive::detail {

std::string MessageText::debug_form(std::string_view type_name) const {
    std::string out{type_name};
    out += " { message: \"";
    for (char c : message_) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\" }";
    return out;
}

}  // namespace yeln_archive::detail
