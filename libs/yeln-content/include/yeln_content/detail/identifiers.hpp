#pragma once
// Blank text and identifiers as the content documents define them: blank is
// empty after trimming Unicode white space; an identifier is non-blank, at
// most 120 bytes (surrounding spaces counted) and holds no white space.

#include <cstddef>
#include <string_view>

namespace yeln_content::detail {

inline constexpr std::size_t MAX_IDENTIFIER_BYTES = 120;

bool is_blank(std::string_view text);
// Malformed UTF-8 bytes count as ordinary characters.
bool contains_whitespace(std::string_view text);
bool is_identifier(std::string_view text);

}  // namespace yeln_content::detail
