#pragma once
// The list of terms that character, guild and legion names must not contain.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_content/error.hpp"

namespace yeln_content::forbidden_terms {

// One term a line; blank lines and "#" comments skipped. Terms come back lower
// case, unique and longest first (equal lengths in byte order). Never fails.
std::expected<std::vector<std::string>, ContentError> parse_forbidden_terms(std::string_view text);

}  // namespace yeln_content::forbidden_terms
