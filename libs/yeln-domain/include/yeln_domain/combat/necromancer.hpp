#pragma once
// Skill numbers of the necromancer skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_NECROMANCER_LEVEL_NUMBERS(X) \
    X(corpse_bind_duration_seconds, Int, Any, 8, 4 + (L/2)) \
    X(energy_splurge_capacity, Int, ZeroAtZero, 10, 20 + 10*L) \
    X(energy_splurge_magic_attack_percent, Int, Any, 10, L) \
    X(energy_storm_hit_count, Int, Any, 8, 1 + (L/4)) \
    X(iron_corpse_hp_percent, Int, Any, 4, 5*L) \
    X(iron_corpse_resistance_percent, Real, ZeroAtZero, 4, 4 + 4*L) \
    X(maximum_zombies, Int, Any, 8, 1 + (L/2)) \
    X(necromancer_deep_meditation_element_resistance_percent, Real, Any, 6, L) \
    X(necromancer_deep_meditation_max_mp_percent, Int, Any, 6, 10*L) \
    X(necromancer_deep_meditation_mp_recovery_percent, Real, ZeroAtZero, 6, 5 + 5*L) \
    X(revival_spell_duration_seconds, Real, One, 6, 10*L) \
    X(revival_spell_restore_percent, Int, One, 4, 60 + 10*L) \
    X(zombie_attack_bonus_percent, Int, ZeroAtZero, 6, 5 + 5*L)

namespace yeln_domain::combat::necromancer {

YELN_NECROMANCER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// A + 6 + 3·L (1 ≤ L ≤ 8), saturating.
std::uint32_t zombie_base_attack_level(std::uint32_t attack_level, std::uint32_t level);
// C + L − 1 when C > 0, else L (1 ≤ L ≤ 8).
std::uint32_t zombie_level(std::uint32_t owner_level, std::uint32_t level);

}  // namespace yeln_domain::combat::necromancer
