#pragma once
// Skill numbers of the sword mage skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SWORD_MAGE_LEVEL_NUMBERS(X) \
    X(lightning_shield_electric_resistance_percent, Int, One, 4, 1 + L) \
    X(lightning_shield_reflection_percent, Int, One, 4, 2 + 2*L) \
    X(vacuum_slice_bleed_duration_seconds, Int, One, 8, 5*L) \
    X(vacuum_slice_bleed_tick_damage, Int, One, 8, 50*L)

namespace yeln_domain::combat::sword_mage {

YELN_SWORD_MAGE_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::sword_mage
