/*
 * Supplies sage durations, resistances, chances and hit counts, each computed from a skill level
 * by a function generated from a table row. Nearly all rows accept level 0 unchanged, which leaves
 * the constant part of the formula rather than zero.
 */
#pragma once
// Skill numbers of the sage skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SAGE_LEVEL_NUMBERS(X) \
    X(dark_and_light_duration_seconds, Real, Any, 10, 3 + 2*L) \
    X(dark_and_light_magic_resistance_percent, Real, Any, 10, 10 + 3*L) \
    X(dark_and_light_physical_resistance_penalty_percent, Real, Any, 10, 10 + 3*L) \
    X(element_countercharge_duration_seconds, Real, Any, 8, 30 + 5*L) \
    X(element_countercharge_reflect_percent, Real, Any, 8, 10 + 5*L) \
    X(element_countercharge_resistance_percent, Real, Any, 8, 3 + L) \
    X(firm_belief_duration_seconds, Real, Any, 8, 30 + 5*L) \
    X(firm_belief_resistance_percent, Real, Any, 8, 3 + L) \
    X(light_of_evasion_duration_seconds, Real, Any, 6, 4 + L) \
    X(light_of_evasion_percent, Real, Any, 6, 30 + 5*L) \
    X(mechanism_control_duration_seconds, Real, Any, 6, 8 + 2*L) \
    X(reconstructed_sage_holy_amen_hold_chance_percent, Int, One, 4, 5 + 5*L) \
    X(sage_holy_amen_wave_count, Int, Any, 4, 2 + (L/2)) \
    X(wisemans_advice_duration_seconds, Real, Any, 6, 3 + (L/3)) \
    X(wisemans_heart_heart_resistance_percent, Real, Any, 6, 30 + 5*L) \
    X(wisemans_heart_magical_resistance_percent, Real, Any, 6, 3 + 2*L) \
    X(wisemans_light_hit_count, Int, Any, 6, 4 + (L/3))

namespace yeln_domain::combat::sage {

// A Real result does not make the division fractional, because the formula runs on unsigned
// integers before the cast: wisemans_advice_duration_seconds at level 5 is 3 + 5/3 = 4.0 seconds.
YELN_SAGE_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::sage
