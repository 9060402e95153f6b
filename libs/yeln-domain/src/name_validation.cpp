/*
 * Validates and normalizes character, guild and legion names. Input is trimmed first, then checked
 * for length, letters and forbidden terms in that order, and the first failure is returned as a
 * DomainError. Character names come back in a canonical casing, whereas guild and legion names
 * keep the casing that was typed and have separate lower-case keys.
 */
#include "yeln_domain/name_validation.hpp"

#include <algorithm>

#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"

namespace yeln_domain::name_validation {

namespace {

// Plain range tests accept ASCII letters alone and do not depend on the locale, unlike
// std::isalpha.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    // The loop relies on decode_utf8 moving pos forward; count grows once per decoded character,
    // so a two-byte letter counts as one.
    for (std::size_t pos = 0; pos < text.size(); ++count) engine::text::decode_utf8(text, pos);
    return count;
}

bool contains_forbidden(std::string_view lower_name, std::span<const std::string> terms, bool lower_terms) {
    for (const auto& term : terms) {
        // An empty term would be found in any name and so forbid them all.
        if (term.empty()) continue;
        // Matching is by substring, so a term inside a longer name also counts. When lower_terms
        // is false the terms must already be lower-case, or they will never match.
        const std::string needle = lower_terms ? engine::unicode::to_lower(term) : term;
        if (lower_name.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

std::expected<std::string, DomainError> normalize_group_name(std::string_view name,
                                                             std::span<const std::string> terms,
                                                             std::size_t max_chars, std::string_view prefix) {
    const std::string_view trimmed = engine::text::trim(name);
    // Length is counted in characters, so a short non-ASCII name is reported for its letters and
    // not as too long.
    const std::size_t chars = character_count(trimmed);
    const auto fail = [&](std::string_view what) {
        return std::unexpected(DomainError::invalid_character_name(std::string(prefix) + std::string(what)));
    };
    if (chars == 0) return fail("_name_too_short");
    if (chars > max_chars) return fail("_name_too_long");
    if (!is_letters_only(trimmed)) return fail("_name_letters_only");
    if (contains_forbidden(engine::unicode::to_lower(trimmed), terms, true))
        return std::unexpected(DomainError::forbidden_name_term());
    return std::string(trimmed);
}

}  // namespace

std::string guild_name_key(std::string_view name) { return engine::unicode::to_lower(engine::text::trim(name)); }
std::string legion_name_key(std::string_view name) { return engine::unicode::to_lower(engine::text::trim(name)); }

// True for an empty text, so callers test for emptiness or length themselves.
bool is_letters_only(std::string_view text) { return std::ranges::all_of(text, is_letter); }

std::string canonicalize_character_name(std::string_view name) {
    const std::string_view trimmed = engine::text::trim(name);
    // Text with anything but letters is returned trimmed and otherwise unchanged; this function
    // reports no error.
    if (trimmed.empty() || !is_letters_only(trimmed)) return std::string(trimmed);
    std::string out = engine::text::ascii_lower(trimmed);
    // The first character is known to be a to z here, so the offset gives its capital: " aLICE "
    // becomes "Alice".
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

std::expected<std::string, DomainError> normalize_character_name(std::string_view name,
                                                                 std::span<const std::string> forbidden_terms) {
    const std::string_view trimmed = engine::text::trim(name);
    // Length is in bytes, which equals characters for names that pass the letter check. Accepted
    // names have 3 to 18 letters.
    if (trimmed.size() < 3) return std::unexpected(DomainError::invalid_character_name("character_name_too_short"));
    if (trimmed.size() > 18) return std::unexpected(DomainError::invalid_character_name("character_name_too_long"));
    if (!is_letters_only(trimmed))
        return std::unexpected(DomainError::invalid_character_name("character_name_letters_only"));
    std::string canonical = canonicalize_character_name(trimmed);
    if (contains_forbidden(engine::text::ascii_lower(canonical), forbidden_terms, false))
        return std::unexpected(DomainError::forbidden_name_term());
    return canonical;
}

std::expected<std::string, DomainError> normalize_guild_name(std::string_view name,
                                                             std::span<const std::string> forbidden_terms) {
    return normalize_group_name(name, forbidden_terms, 8, "guild");
}

std::expected<std::string, DomainError> normalize_legion_name(std::string_view name,
                                                              std::span<const std::string> forbidden_terms) {
    return normalize_group_name(name, forbidden_terms, 16, "legion");
}

}  // namespace yeln_domain::name_validation
