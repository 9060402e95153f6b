#pragma once
// Skill numbers of the dark priest skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_DARK_PRIEST_LEVEL_NUMBERS(X) \
    X(divine_bodyguard_merge_resistance_percent, Real, Any, 6, L) \
    X(heretical_conversion_duration_seconds, Real, Any, 6, 3 + (L/3)) \
    X(insane_god_worship_attack_percent, Int, Any, 8, L) \
    X(insane_god_worship_damage_percent, Real, Any, 8, 8 + 3*L) \
    X(maximum_divine_bodyguards, Int, Any, 6, 1 + (L/2)) \
    X(mind_storm_wave_count, Int, Any, 4, 2 + (L/2)) \
    X(tyam_spirit_attack_percent, Int, Any, 8, 3 + 2*L) \
    X(tyam_spirit_resistance_percent, Real, Any, 8, 3 + 2*L) \
    X(weapon_resistance_percent, Real, Any, 10, 5 + L)

namespace yeln_domain::combat::dark_priest {

YELN_DARK_PRIEST_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// C + L − 1 when C > 0, else L (1 ≤ L ≤ 6).
std::uint32_t divine_bodyguard_level(std::uint32_t owner_level, std::uint32_t level);
std::uint32_t ultimate_divine_bodyguard_level(std::uint32_t owner_level, std::uint32_t level);

}  // namespace yeln_domain::combat::dark_priest
