#pragma once
// Skill numbers of the fighter skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_FIGHTER_LEVEL_NUMBERS(X) \
    X(fighter_potion_god_resistance_percent, Real, One, 8, L) \
    X(fighter_potion_recovery_bonus_percent, Int, One, 8, 10*L) \
    X(locked_enemy_proc_chance_percent, Int, One, 10, 5 + 2*L) \
    X(mighty_blow_evasion_percent, Real, One, 6, L) \
    X(mighty_blow_nameless_god_damage_percent, Real, One, 6, 4 + L) \
    X(mighty_blow_strength_percent, Int, One, 6, 8 + 2*L) \
    X(powerful_blow_physical_attack_percent, Int, One, 6, L) \
    X(rage_armour_defense_percent, Int, One, 6, 5 + 5*L) \
    X(rage_armour_resistance_percent, Real, One, 6, L) \
    X(wind_walk_maximum_avoids, Int, One, 4, 6 + L) \
    X(world_dictator_cooldown_seconds, Real, One, 8, 340 - 5*L)

namespace yeln_domain::combat::fighter {

YELN_FIGHTER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// Rage cost of 11311, 11312 and 11313 (1 ≤ L ≤ 8); none for other skills.
std::optional<std::uint32_t> fighter_rage_cost(std::int32_t skill_id, std::uint32_t level);

}  // namespace yeln_domain::combat::fighter
