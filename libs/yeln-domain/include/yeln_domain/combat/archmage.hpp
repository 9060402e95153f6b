/*
 * Declares the archmage skill numbers from one table of level formulas. The table takes a macro X
 * and applies it to each row, so the same list can serve more than one expansion. Inside a
 * formula, L already lies within the row's floor and cap.
 */
#pragma once
// Skill numbers of the archmage skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_ARCHMAGE_LEVEL_NUMBERS(X) \
    X(archmage_deep_meditation_element_resistance_percent, Real, Any, 6, L) \
    X(archmage_deep_meditation_max_mp_percent, Int, Any, 6, 10*L) \
    X(archmage_deep_meditation_mp_recovery_percent, Real, Any, 6, 5 + 5*L) \
    X(body_of_time_hp_recovery_percent, Real, Any, 10, 3*L) \
    X(body_of_time_magic_attack_percent, Int, Any, 10, L) \
    X(body_of_time_max_hp_percent, Int, Any, 10, 5*L) \
    X(door_of_space_maximum_markers, Int, Any, 8, 1 + (L/2)) \
    X(eternal_heart_magic_attack_percent, Int, Any, 6, L) \
    X(illusion_body_duration_seconds, Real, Any, 8, 5 + 3*L) \
    X(merciless_years_duration_seconds, Real, Any, 4, 3 + 3*L) \
    X(merciless_years_penalty_percent, Real, Any, 4, 5 + 5*L) \
    X(reconstructed_dimension_blade_double_damage_chance_percent, Int, One, 6, 10 + ((15*L + 5)/6)) \
    X(reconstructed_merciless_years_movement_penalty, SignedInt, Any, 4, -static_cast<std::int32_t>(5 + 5*L)) \
    X(space_time_jump_debuff_count, Int, Any, 8, 1 + (L/4)) \
    X(time_reverse_duration_seconds, Int, Any, 8, 2 + L)

namespace yeln_domain::combat::archmage {

// Whole-number division drops the remainder: the dimension blade chance is 10 + 20/6 = 13 at L = 1
// and 10 + 95/6 = 25 at L = 6. The movement penalty is cast before it is negated, so the minus
// acts on a signed value; L = 4 gives -25.
YELN_ARCHMAGE_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::archmage
