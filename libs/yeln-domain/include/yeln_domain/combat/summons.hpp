#pragma once
// Skill numbers of the summons skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SUMMONS_LEVEL_NUMBERS(X) \
    X(summon_angel_element_resistance_percent, Int, One, 10, 2*L) \
    X(summon_angel_resistance_duration_seconds, Real, One, 10, 20 + 2*L)

namespace yeln_domain::combat::summons {

YELN_SUMMONS_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// max(1, ⌊(40 + 4·L)·A/100⌋, B·(3 + ⌊L/2⌋)) (1 ≤ L ≤ 10), at most 2147483647.
std::uint32_t summoned_guardian_attack(std::int32_t attack, std::uint32_t base, std::uint32_t level);
// max(C − 10, 0) + L (1 ≤ L ≤ 10), saturating.
std::uint32_t summoned_guardian_level(std::uint32_t owner_level, std::uint32_t level);

}  // namespace yeln_domain::combat::summons
