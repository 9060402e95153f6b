/*
 * Expands the necromancer level-number list and derives zombie levels from the owner's numbers and
 * a limited skill level.
 */
#include "yeln_domain/combat/necromancer.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::necromancer {

YELN_NECROMANCER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t zombie_base_attack_level(std::uint32_t attack_level, std::uint32_t level) {
    // Adds 6 plus 3 per limited level: attack level 50 with a limited level of 2 gives 62.
    return level_numbers::saturating_add(attack_level,
                                         6 + 3 * level_numbers::limit_level(level, level_numbers::One, 8));
}
std::uint32_t zombie_level(std::uint32_t owner_level, std::uint32_t level) {
    return level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::One, 8));
}

}  // namespace yeln_domain::combat::necromancer
