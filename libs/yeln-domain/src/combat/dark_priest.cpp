/*
 * Defines the dark priest numbers from their level table and derives the levels of two companions
 * from the owner's level and the skill level.
 */
#include "yeln_domain/combat/dark_priest.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::dark_priest {

YELN_DARK_PRIEST_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t divine_bodyguard_level(std::uint32_t owner_level, std::uint32_t level) {
    return level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::One, 6));
}
// Same calculation as divine_bodyguard_level, including the limit of 1 to 6, so a change to one
// does not reach the other.
std::uint32_t ultimate_divine_bodyguard_level(std::uint32_t owner_level, std::uint32_t level) {
    return level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::One, 6));
}

}  // namespace yeln_domain::combat::dark_priest
