/*
 * Produces the saint skills' level-dependent numbers as stateless functions generated from a
 * table, limiting the level before each formula is applied.
 */
#pragma once
// Skill numbers of the saint skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SAINT_LEVEL_NUMBERS(X) \
    X(berate_silence_duration_seconds, Real, Any, 8, 3 + (L/2)) \
    X(divine_intervention_attack_penalty_percent, Int, Any, 8, 20 + 5*L) \
    X(divine_intervention_heal_percent, Int, Any, 8, 20 + 10*L) \
    X(divine_intervention_time_stop_seconds, Real, Any, 8, 3 + (L/4)) \
    X(holy_amen_wave_count, Int, Any, 4, 2 + (L/2)) \
    X(holy_blessing_duration_seconds, Int, Any, 8, 7 + L) \
    X(reconstructed_holy_amen_hold_chance_percent, Int, One, 4, 5 + 5*L) \
    X(reconstructed_wheel_of_holy_light_double_damage_chance_percent, Int, One, 8, 5 + ((20*L + 7)/8)) \
    X(reinvigoration_resistance_percent, Real, Any, 6, 2*L) \
    X(sacred_bonus_attack_percent, Int, Any, 10, L) \
    X(sacred_bonus_critical_resistance_percent, Real, Any, 10, 2*L) \
    X(sacred_bonus_max_hp_mp_percent, Int, Any, 10, 10 + 5*L) \
    X(soul_calming_resistance_percent, Real, Any, 6, 20 + 5*L)

namespace yeln_domain::combat::saint {

// The + 7 before the division by 8 in
// reconstructed_wheel_of_holy_light_double_damage_chance_percent rounds 2.5 per level upwards:
// level 1 gives 5 + 27/8 = 8, level 2 gives 10, level 3 gives 13 and level 8 gives 25.
YELN_SAINT_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::saint
