/*
 * Turns a table of level-scaled holy fighter percentages, counts and times into one free function
 * per row, each taking a raw skill level. The results depend on nothing but that level, so no
 * state is shared and calls may come in any order.
 */
#pragma once
// Skill numbers of the holy fighter skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_HOLY_FIGHTER_LEVEL_NUMBERS(X) \
    X(angel_tears_enemy_attack_penalty_percent, Int, One, 8, 5*L) \
    X(angel_tears_heal_percent, Int, One, 8, 2*L) \
    X(fasting_absolute_damage_percent, Real, One, 6, 5*L) \
    X(furious_thunder_hit_count, Int, Any, 8, 2 + (L/4)) \
    X(furious_thunder_magic_resistance_penalty_percent, Int, One, 8, 3*L) \
    X(holy_immortality_attack_penalty_percent, Int, One, 4, 20 - 5*L) \
    X(holy_immortality_cooldown_seconds, Real, One, 4, 76 - 2*L) \
    X(holy_immortality_duration_seconds, Real, One, 4, 5 + L) \
    X(justice_defender_attack_defense_percent, Int, One, 6, 9 + L) \
    X(leadership_attack_defense_percent, Int, One, 10, 8 + L) \
    X(mirror_image_attack_percent, Int, One, 6, 50 + 15*L) \
    X(mirror_image_count, Int, Any, NO_CAP, L < 5 ? 1 : 2) \
    X(protective_holy_light_defense_percent, Int, One, 8, 5 + 5*L) \
    X(protective_holy_light_evil_damage_reduction_percent, Real, One, 8, 2*L) \
    X(reconstructed_thunder_light_shield_resistance_percent, Real, One, 8, L) \
    X(spiritual_protection_magic_resistance_percent, Real, One, 6, L) \
    X(spiritual_protection_missile_resistance_percent, Real, One, 6, 10 + 5*L) \
    X(spiritual_protection_nullify_chance_percent, Int, Any, 6, 2 + (L/2)) \
    X(thunder_light_shield_block_percent, Real, One, 8, L) \
    X(thunder_light_shield_defense_percent, Int, One, 8, 5*L)

namespace yeln_domain::combat::holy_fighter {

// Only the name and result columns reach these declarations; floor, cap and formula take effect in
// YELN_DEFINE_LEVEL_NUMBER. The cap on holy_immortality_attack_penalty_percent also keeps its
// unsigned subtraction from wrapping: levels 1 to 4 give 15, 10, 5 and 0, and level 9 is limited
// to 4, again 0.
YELN_HOLY_FIGHTER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::holy_fighter
