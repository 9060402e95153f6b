/*
 * Handles a new character's name at three points: sanitize_name_input filters raw text,
 * validate_character_name_for_create gives the canonical name or a message, and
 * map_create_network_error words a refused request. The first two rest on the shared rules in
 * yeln_domain. Messages are views of constants, so a returned one cannot dangle.
 */
#include "hud/character_name.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/text.hpp"
#include "yeln_domain/name_validation.hpp"

namespace yeln_client::character_name {

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

using Rule = std::pair<std::string_view, std::string_view>;

// The server's full name-error codes, looked for first.
constexpr Rule FULL_CODES[] = {
    {"character_name_duplicate", MSG_DUPLICATE}, {"character_name_forbidden", MSG_FORBIDDEN},
    {"forbidden_character", MSG_FORBIDDEN},      {"character_name_too_short", MSG_TOO_SHORT},
    {"character_name_too_long", MSG_TOO_LONG},   {"character_name_letters_only", MSG_LETTERS_ONLY},
};
// Their short forms, looked for only when no full code is there. A bare
// "forbidden" is not among them: it is also the reason phrase of an HTTP 403,
// which must not read as a refused name.
constexpr Rule SHORT_CODES[] = {
    {"duplicate", MSG_DUPLICATE},
    {"too_short", MSG_TOO_SHORT},
    {"too_long", MSG_TOO_LONG},
    {"letters_only", MSG_LETTERS_ONLY},
};

}  // namespace

std::expected<std::string, std::string_view> validate_character_name_for_create(
    std::string_view raw, std::span<const std::string> forbidden_terms,
    std::span<const yeln_protocol::character::CharacterDto> existing) {
    const std::string_view trimmed = engine::text::trim(raw);
    if (trimmed.empty()) return std::unexpected(MSG_EMPTY);
    auto normalized = yeln_domain::name_validation::normalize_character_name(trimmed, forbidden_terms);
    if (!normalized) {
        const auto& error = normalized.error();
        if (error.kind() == yeln_domain::DomainError::Kind::ForbiddenNameTerm)
            return std::unexpected(MSG_FORBIDDEN);
        if (error.code() == "character_name_too_long") return std::unexpected(MSG_TOO_LONG);
        if (error.code() == "character_name_too_short") return std::unexpected(MSG_TOO_SHORT);
        // Any other domain error lands here too, so a new error code reads as a letters-only
        // message until it gets its own branch.
        return std::unexpected(MSG_LETTERS_ONLY);
    }
    // Compares the canonical form without regard to ASCII case, so "TARIN" in the list blocks
    // "Tarin". Only the characters passed in are checked.
    const bool taken = std::ranges::any_of(existing, [&](const auto& character) {
        return engine::text::ascii_iequals(character.name, *normalized);
    });
    if (taken) return std::unexpected(MSG_DUPLICATE);
    return std::move(*normalized);
}

std::string sanitize_name_input(std::string_view raw) {
    std::string letters;
    for (const char c : raw) {
        // The limit counts kept letters, not input characters: "Ta-r1in" yields "Tarin", and the
        // skipped characters use up none of the 18.
        if (letters.size() == MAX_NAME_LETTERS) break;
        if (is_ascii_letter(c)) letters += c;
    }
    return yeln_domain::name_validation::canonicalize_character_name(letters);
}

std::string_view map_create_network_error(std::string_view error_text) {
    const std::string folded = engine::text::ascii_lower(error_text);
    // The whole list of full codes runs before the short forms, so a text holding both
    // "character_name_too_long" and a stray "duplicate" gives the length message.
    for (const auto& rules : {std::span<const Rule>(FULL_CODES), std::span<const Rule>(SHORT_CODES)}) {
        for (const auto& [code, message] : rules) {
            if (folded.find(code) != std::string::npos) return message;
        }
    }
    return MSG_CREATE_FAILED;
}

}  // namespace yeln_client::character_name
