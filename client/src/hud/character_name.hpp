#pragma once
// What a new character's name must be, the sanitising of the name field, and
// the player's message for a refused creation.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "yeln_protocol/character.hpp"

namespace yeln_client::character_name {

inline constexpr std::string_view MSG_EMPTY = "Enter a character name.";
inline constexpr std::string_view MSG_TOO_LONG = "Name must be 18 letters or fewer.";
inline constexpr std::string_view MSG_TOO_SHORT = "Name must be at least 3 letters.";
inline constexpr std::string_view MSG_FORBIDDEN = "That name is not allowed.";
inline constexpr std::string_view MSG_LETTERS_ONLY = "Names may only contain letters (A\u2013Z).";
inline constexpr std::string_view MSG_DUPLICATE = "Name already used, please try another.";
inline constexpr std::string_view MSG_CREATE_FAILED = "Could not create character. Please try again.";

inline constexpr std::size_t MAX_NAME_LETTERS = 18;

// The canonical name ("Tarin"), or the message to show.
std::expected<std::string, std::string_view> validate_character_name_for_create(
    std::string_view raw, std::span<const std::string> forbidden_terms,
    std::span<const yeln_protocol::character::CharacterDto> existing);

// The ASCII letters of the text, at most 18, in canonical form.
std::string sanitize_name_input(std::string_view raw);

// The message for the error text of a refused create request.
std::string_view map_create_network_error(std::string_view error_text);

}  // namespace yeln_client::character_name
