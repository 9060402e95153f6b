/*
 * Checks identifiers: not blank, no Unicode whitespace, at most MAX_IDENTIFIER_BYTES bytes.
 */
#include "yeln_content/detail/identifiers.hpp"

#include "engine/core/text.hpp"

namespace yeln_content::detail {

bool is_blank(std::string_view text) { return engine::text::trim(text).empty(); }

bool contains_whitespace(std::string_view text) {
    std::size_t pos = 0;
    // The loop relies on decode_utf8 moving pos forward; a position that yields no code point
    // doesn't count as whitespace.
    while (pos < text.size()) {
        const auto cp = engine::text::decode_utf8(text, pos);
        if (cp && engine::text::is_unicode_whitespace(*cp)) return true;
    }
    return false;
}

bool is_identifier(std::string_view text) {
    return !is_blank(text) && text.size() <= MAX_IDENTIFIER_BYTES && !contains_whitespace(text);
}

}  // namespace yeln_content::detail
