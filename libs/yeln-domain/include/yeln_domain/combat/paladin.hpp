/*
 * Declares paladin bonuses, cooldowns and a wave count as functions of the skill level alone,
 * generated from one table. Most rows raise level 0 to 1, so an unlearned skill still yields its
 * first-level value and callers must test for level 0 themselves.
 */
#pragma once
// Skill numbers of the paladin skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_PALADIN_LEVEL_NUMBERS(X) \
    X(blessed_aura_debuff_resistance_percent, Real, One, 4, 2 + 2*L) \
    X(eye_of_truth_cooldown_seconds, Real, One, 4, 140 - 5*L) \
    X(eye_of_truth_wave_count, Int, Any, 4, 3 + (L/2)) \
    X(guardian_aura_resistance_percent, Real, One, 6, 3 + 2*L) \
    X(heart_of_sincerity_debuff_resistance_percent, Real, One, 10, 2*L) \
    X(heart_of_sincerity_physical_attack_percent, Int, One, 10, 2*L) \
    X(holy_cavalry_evil_damage_bonus_percent, Real, One, 6, 9 + L) \
    X(holy_cavalry_evil_damage_reduction_percent, Real, One, 6, 9 + L) \
    X(holy_cavalry_transform_resistance_percent, Real, One, 6, 40 + 10*L) \
    X(holy_knight_resistance_percent, Real, One, 10, 2*L) \
    X(lance_physical_attack_percent, Int, One, 10, L) \
    X(tactical_speed_charge_force_percent, Int, One, 6, 8 + 2*L) \
    X(tactical_speed_control_resistance_percent, Real, One, 6, 40 + 10*L) \
    X(thunder_flash_cooldown_seconds, Real, One, 8, 340 - 5*L)

namespace yeln_domain::combat::paladin {

// Cooldowns fall as the level rises: thunder_flash_cooldown_seconds goes from 335 at level 1 to
// 300 at level 8 and stays there.
YELN_PALADIN_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::paladin
