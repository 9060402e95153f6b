/*
 * Defines the assassin numbers from their level table and adds the hide chance, which depends on
 * two skill levels.
 */
#include "yeln_domain/combat/assassin.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::assassin {

YELN_ASSASSIN_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t hide_success_chance_percent(std::uint32_t level, std::uint32_t second_level) {
    // At the caps of 8 and 6 the chance is 33 + 32 + 30 = 95, so it stays below 100.
    return 33 + 4 * level_numbers::limit_level(level, level_numbers::One, 8) +
           5 * level_numbers::limit_level(second_level, level_numbers::Any, 6);
}

}  // namespace yeln_domain::combat::assassin
