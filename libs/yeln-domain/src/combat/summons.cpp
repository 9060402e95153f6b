/*
 * Expands the summons level-number list and derives a guardian's attack and level from its owner's
 * stats and a limited skill level.
 */
#include "yeln_domain/combat/summons.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::summons {

YELN_SUMMONS_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t summoned_guardian_attack(std::int32_t attack, std::uint32_t base, std::uint32_t level) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 10);
    const std::uint64_t scaled = (40 + 4 * l) * level_numbers::non_negative(attack) / 100;
    const std::uint64_t flat = std::uint64_t{base} * (3 + l / 2);
    // The stronger formula wins. With l = 5, attack 1000 and base 100, scaled is 600 and flat is
    // 500, so the result is 600.
    return level_numbers::cap_i32(std::max<std::uint64_t>({1, scaled, flat}));
}
std::uint32_t summoned_guardian_level(std::uint32_t owner_level, std::uint32_t level) {
    // The comparison keeps the unsigned subtraction from wrapping for owners at level 10 or below.
    // Owner 50 with a limited level of 3 gives 43.
    const std::uint32_t above = owner_level > 10 ? owner_level - 10 : 0;
    return level_numbers::saturating_add(above, level_numbers::limit_level(level, level_numbers::One, 10));
}

}  // namespace yeln_domain::combat::summons
