/*
 * Expands the sorcerer level-number list and computes a companion level, an absorbed share of
 * damage and an energy capacity.
 */
#include "yeln_domain/combat/sorcerer.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::sorcerer {

YELN_SORCERER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t changeling_level(std::uint32_t owner_level, std::uint32_t level) {
    return level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::One, 6));
}
// Absorbs a tenth, at least 1 for any positive damage: 9 gives 1 and 250 gives 25.
std::uint32_t reconstructed_counterflow_absorb_amount(std::int32_t damage) {
    if (damage <= 0) return 0;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(damage) / 10);
}
// Level 0 adds nothing, not even the base 20. The parts peak at 120 and 80, so the sum is at most
// 200.
std::uint32_t sorcerer_elemental_energy_capacity(std::uint32_t level, std::uint32_t second_level) {
    const std::uint32_t first = level == 0 ? 0 : 20 + 10 * std::min<std::uint32_t>(level, 10);
    const std::uint32_t second = second_level == 0 ? 0 : 20 + 10 * std::min<std::uint32_t>(second_level, 6);
    return first + second;
}

}  // namespace yeln_domain::combat::sorcerer
