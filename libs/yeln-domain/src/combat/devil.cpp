/*
 * Defines the devil numbers from their level table and computes the level of a summoned devil.
 */
#include "yeln_domain/combat/devil.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::devil {

YELN_DEVIL_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t devil_summon_level(std::int32_t owner_level, std::int32_t bonus, std::uint32_t level) {
    // Owner level 50, bonus 0 and skill level 8 give 48 + 2 + 24 = 74. Owner levels up to 2 add
    // nothing, and a bonus below 1 counts as 1.
    const std::uint64_t base = owner_level > 2 ? static_cast<std::uint64_t>(std::int64_t{owner_level} - 2) : 0;
    const std::uint64_t b = bonus > 1 ? static_cast<std::uint64_t>(bonus) : 1;
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::Any, 8);
    return std::max<std::uint32_t>(1, level_numbers::saturate_u32(base + 2 * b + 3 * l));
}

}  // namespace yeln_domain::combat::devil
