/*
 * Expands the sword demon level-number list and adds a class-dependent failure chance and a burn
 * tick.
 */
#include "yeln_domain/combat/sword_demon.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::sword_demon {

YELN_SWORD_DEMON_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

float magic_clang_failure_chance_against_class_percent(std::uint32_t level, std::uint32_t class_id) {
    // A limited level of 6 gives 27 percent, doubled to 54 against class 123.
    const std::uint32_t r = 3 + 4 * level_numbers::limit_level(level, level_numbers::One, 6);
    return static_cast<float>(class_id == 123 ? std::min<std::uint32_t>(2 * r, 100) : r);
}
// One twentieth of attack, at least 1: attack 200 burns for 10, attack 19 for 1.
std::uint32_t meteor_shower_burn_tick_damage(std::int32_t attack) {
    return std::max<std::uint32_t>(1, level_numbers::non_negative(attack) / 20);
}

}  // namespace yeln_domain::combat::sword_demon
