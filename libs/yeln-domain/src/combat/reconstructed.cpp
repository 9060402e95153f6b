/*
 * Expands the reconstructed level-number list and adds two formulas with a lower bound, one for
 * healing and one for a success chance.
 */
#include "yeln_domain/combat/reconstructed.hpp"

#include <algorithm>
#include <cmath>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::reconstructed {

YELN_RECONSTRUCTED_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t scholar_life_attack_heal_amount(std::int32_t damage) {
    // A quarter of the damage, but at least 1 even for zero or negative damage.
    return std::max<std::uint32_t>(1, level_numbers::non_negative(damage) / 4);
}
// Each level the target is ahead multiplies the chance by 0.9: 90 for one level, 81 for two. From
// a gap of 29 the floor of 5 applies.
float transform_success_chance_percent(std::int32_t own_level, std::int32_t target_level) {
    if (own_level >= target_level) return 100.0F;
    // Subtracting in 64 bits avoids signed overflow for levels at opposite extremes.
    const std::int64_t gap = std::min<std::int64_t>(std::int64_t{target_level} - own_level, 2147483647);
    return std::max(5.0F, 100.0F * std::pow(0.9F, static_cast<float>(gap)));
}

}  // namespace yeln_domain::combat::reconstructed
