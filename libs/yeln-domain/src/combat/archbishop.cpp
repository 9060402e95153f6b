/*
 * Defines the archbishop numbers from their level table and computes the sigil outbreak damage.
 */
#include "yeln_domain/combat/archbishop.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::archbishop {

YELN_ARCHBISHOP_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t sigil_outbreak_damage_percent(std::uint32_t level, std::uint32_t stacks) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 4);
    // Level 4 with 5 stacks gives 100 + 200 = 300. The 64-bit product cannot wrap before it is
    // saturated.
    return level_numbers::saturate_u32(100 + 10 * l * stacks);
}

}  // namespace yeln_domain::combat::archbishop
