#pragma once
// Skill numbers of the archbishop skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_ARCHBISHOP_LEVEL_NUMBERS(X) \
    X(element_sigil_attack_percent, Int, Any, 10, L) \
    X(element_sigil_element_resistance_percent, Real, Any, 10, 3 + L) \
    X(life_enhance_resistance_percent, Real, Any, 6, L) \
    X(lightning_sigil_duration_seconds, Real, Any, 6, 6 + 3*L) \
    X(purifying_mantra_element_resistance_percent, Real, Any, 6, 3 + 2*L) \
    X(reconstructed_archbishop_control_chance_percent, Int, One, 8, 9 + 2*L) \
    X(sigil_mantra_attack_percent, Int, Any, 8, L) \
    X(sigil_outbreak_dispel_count, Int, Any, NO_CAP, L < 4 ? 1 : 2) \
    X(soul_sigil_duration_seconds, Real, Any, 6, 3 + L)

namespace yeln_domain::combat::archbishop {

YELN_ARCHBISHOP_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// 100 + 10·L·N (1 ≤ L ≤ 4); saturates instead of wrapping for large N.
std::uint32_t sigil_outbreak_damage_percent(std::uint32_t level, std::uint32_t stacks);

}  // namespace yeln_domain::combat::archbishop
