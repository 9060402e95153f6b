#pragma once
// Skills on the loopback server: every character starts knowing the sample's
// first attack, with it on the first hotkey slot, and a few points to spend.
// "learnSkill" raises a sample skill while a point is left and always answers
// with the character's record, so a refused raise is undone on the client;
// "setHotkeyAssignments" is stored with the character; "summonCommand" is
// logged here and answered by the summons (summons.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "yeln_protocol/character.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_test_game {

// The attack every character knows and finds on slot 0.
inline constexpr std::uint32_t STARTING_SKILL = 101;
// The level a new character starts at: its total of skill points.
inline constexpr std::uint32_t STARTING_LEVEL = 5;

void give_starting_skills(yeln_protocol::character::CharacterDto& character);

// The frame types answered here.
bool is_skill_request(std::string_view type);

// Applies one request to the stored character (none: unknown character) and
// gives the frames to send back. `self` is the character as the world shows
// it, its record replaced by the changed one before it is sent.
std::optional<std::string> answer_skill_request(std::string_view type, std::string_view frame,
                                                yeln_protocol::character::CharacterDto* character,
                                                yeln_protocol::world::WorldPlayerDto self);

}  // namespace yeln_test_game
