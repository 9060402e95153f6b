/*
 * Computes lich skill numbers as pure functions of levels and stats, with no state between calls.
 * Levels pass through limit_level and signed stats through non_negative before the arithmetic.
 * Where a product could outgrow 32 bits it is formed in 64 and narrowed at the end.
 */
#include "yeln_domain/combat/lich.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::lich {

YELN_LICH_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t dark_ghost_level(std::uint32_t owner_level, std::uint32_t level) {
    // The outer max keeps the ghost's level at 1 or more.
    return std::max<std::uint32_t>(
        1, level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::Any, 6)));
}
// With a limited level of 3 and 500 mana this is 540 + 500 = 1040.
std::uint32_t demon_force_wave_mp_drain(std::uint32_t level, std::int32_t mana) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::Any, 8);
    return level_numbers::cap_i32(180 * l + level_numbers::non_negative(mana));
}
// Capping current at maximum first keeps b - first from wrapping below zero. For 300 of 1000 the
// pair is {300, 7000}.
std::pair<std::uint32_t, std::uint32_t> demon_force_wave_tick(std::int32_t current, std::int32_t maximum) {
    const std::uint32_t b = level_numbers::non_negative(maximum);
    const std::uint32_t first = std::min(level_numbers::non_negative(current), b);
    return {first, level_numbers::cap_i32(10 * std::uint64_t{b - first})};
}
// Heals 10 + 5 * l percent of the damage, rounded down: 30 percent at l = 4, so 50 damage heals 15
// and 3 damage heals nothing.
std::uint32_t phantom_touch_heal_amount(std::int32_t damage, std::uint32_t level) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::Any, 6);
    return static_cast<std::uint32_t>(level_numbers::non_negative(damage) * (10 + 5 * l) / 100);
}
std::uint32_t reconstructed_poison_soul_tick_damage(std::int32_t attack) {
    return std::max<std::uint32_t>(1, level_numbers::non_negative(attack) / 10);
}
// Attack is divided by 25 before scaling, so remainders are lost: l = 2 and attack 99 give 132 + 2
// * (366 + 9) = 882.
std::uint32_t soul_return_magic_attack_bonus(std::uint32_t level, std::int32_t attack) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::Any, 8);
    return level_numbers::saturate_u32(132 + l * (366 + 3 * std::uint64_t{level_numbers::non_negative(attack) / 25}));
}

}  // namespace yeln_domain::combat::lich
