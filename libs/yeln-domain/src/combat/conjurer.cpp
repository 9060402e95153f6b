/*
 * Defines the conjurer numbers from their level table and forwards the wand level limit to the
 * rule in level_numbers, passing on a none result.
 */
#include "yeln_domain/combat/conjurer.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::conjurer {

YELN_CONJURER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::optional<std::uint32_t> conjurer_wand_maximum_level(std::uint32_t level, std::uint32_t character_level) {
    return level_numbers::wand_maximum_level(level, character_level);
}

}  // namespace yeln_domain::combat::conjurer
