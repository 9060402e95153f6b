#pragma once
// Character, guild and legion name rules.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "yeln_domain/error.hpp"

namespace yeln_domain::name_validation {

// Comparison keys: trimmed and fully lower-cased.
std::string guild_name_key(std::string_view name);
std::string legion_name_key(std::string_view name);

// Every character an ASCII letter (true for the empty text).
bool is_letters_only(std::string_view text);

// Trimmed; letters-only names come back as "Alice" (first upper, rest lower).
std::string canonicalize_character_name(std::string_view name);

std::expected<std::string, DomainError> normalize_character_name(std::string_view name,
                                                                 std::span<const std::string> forbidden_terms);
std::expected<std::string, DomainError> normalize_guild_name(std::string_view name,
                                                             std::span<const std::string> forbidden_terms);
std::expected<std::string, DomainError> normalize_legion_name(std::string_view name,
                                                              std::span<const std::string> forbidden_terms);

}  // namespace yeln_domain::name_validation
