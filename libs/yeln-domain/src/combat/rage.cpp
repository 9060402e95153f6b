/*
 * Computes rage capacity, gains, costs and bonuses from levels and stats, without keeping a rage
 * total itself. Saturating or 64-bit steps stop large inputs from wrapping.
 */
#include "yeln_domain/combat/rage.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::rage {

// Base 5 plus value percent of the summed inputs: 20 and 30 with value 50 give 5 + 25 = 30.
std::uint32_t berserk_attack_and_defense_percent(std::int32_t value, std::uint32_t first, std::uint32_t second) {
    const std::uint64_t sum = level_numbers::saturating_add(first, second);
    return level_numbers::cap_i32(5 + sum * level_numbers::non_negative(value) / 100);
}
// Each point of the combined inputs is worth 50, so 2 and 3 give 250.
std::uint32_t max_rage(std::uint32_t first, std::uint32_t second) {
    return level_numbers::cap_i32(level_numbers::saturating_mul(50, level_numbers::saturating_add(first, second)));
}
// One percent of health, rounded up, with a minimum of 1: 250 health costs 3.
std::uint32_t rage_focus_hp_cost(std::int32_t health) {
    const std::uint64_t h = std::max<std::int32_t>(health, 1);
    return static_cast<std::uint32_t>((h + 99) / 100);
}
// Grants rage in thousandths of maximum health lost, rounded up, so any real hit gives at least 1;
// 50 damage out of 1000 gives 50. The guard also prevents division by zero.
std::uint32_t rage_from_injury(std::int32_t damage, std::int32_t maximum_health) {
    if (damage < 1 || maximum_health < 1) return 0;
    const std::uint64_t d = static_cast<std::uint64_t>(damage);
    const std::uint64_t h = static_cast<std::uint64_t>(maximum_health);
    return level_numbers::cap_i32((1000 * d + h - 1) / h);
}
RageMoraleEffect rage_morale_effect(std::uint32_t level, std::int32_t attack) {
    const std::uint32_t l = level_numbers::limit_level(level, level_numbers::One, 8);
    // At most 8 · 85899407: the 32-bit product cannot wrap.
    const std::uint32_t product = l * (62 + level_numbers::non_negative(attack) / 25);
    // The factor 50 can push the product past 32 bits, so it is widened first. With l = 2 and
    // attack 100 the product is 132 and the result {14, 6672, 2}.
    return {12 + l, level_numbers::cap_i32(72 + 50 * std::uint64_t{product}), l};
}

}  // namespace yeln_domain::combat::rage
