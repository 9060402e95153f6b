#pragma once
// Skill numbers of the scholar skills.

#include <utility>
#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SCHOLAR_LEVEL_NUMBERS(X) \
    X(scholar_resurrection_restore_percent, Int, One, 10, 20 + 5*L)

namespace yeln_domain::combat::scholar {

YELN_SCHOLAR_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// With p = 20 + 5·L (1 ≤ L ≤ 10): (max(1, ⌊p·H/100⌋), ⌊p·M/100⌋).
std::pair<std::uint32_t, std::uint32_t> scholar_resurrection_restored_vitals(std::int32_t health, std::int32_t mana,
                                                                             std::uint32_t level);

}  // namespace yeln_domain::combat::scholar
