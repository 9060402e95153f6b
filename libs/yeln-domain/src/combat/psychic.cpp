/*
 * Expands the psychic level-number list and derives the dream spirit's level from its owner's
 * level and a limited skill level.
 */
#include "yeln_domain/combat/psychic.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::psychic {

YELN_PSYCHIC_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t dream_spirit_level(std::uint32_t owner_level, std::uint32_t level) {
    return level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::One, 6));
}

}  // namespace yeln_domain::combat::psychic
