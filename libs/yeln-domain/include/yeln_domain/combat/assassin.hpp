/*
 * Declares the assassin skill numbers by expanding a table of level formulas. The hide success
 * chance stands apart because it depends on two levels, while a row has a single L. At both limits
 * it reaches 33 + 32 + 30 = 95.
 */
#pragma once
// Skill numbers of the assassin skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_ASSASSIN_LEVEL_NUMBERS(X) \
    X(anatomy_back_stab_damage_percent, Int, One, 8, 3 + L) \
    X(boiling_blood_absolute_damage_percent, Real, One, 4, 15 + 5*L) \
    X(boiling_blood_duration_seconds, Real, One, 4, 8 + 2*L) \
    X(crystal_confusion_cooldown_seconds, Real, One, 6, 42 - 2*L) \
    X(crystal_confusion_duration_seconds, Real, Any, 6, 3 + (L/3)) \
    X(fatal_blow_absolute_damage_percent, Int, One, 8, 4 + 2*L) \
    X(fatal_blow_chance_percent, Int, One, 8, 4 + 2*L) \
    X(fatal_blow_damage_percent, Int, One, 8, 100 + 10*L) \
    X(fervent_blade_duration_seconds, Real, One, 8, 90 + 15*L) \
    X(hide_failure_evasion_percent, Real, One, 8, 2 + L) \
    X(kiss_of_death_cooldown_seconds, Real, One, 8, 38 - L) \
    X(poisonous_attribute_penalty_percent, Int, One, 6, 5*L) \
    X(poisonous_duration_seconds, Real, One, 6, 30*L) \
    X(poisonous_hit_penalty_percent, Real, One, 6, 5*L) \
    X(shadow_stalk_evasion_percent, Real, One, 6, 2*L)

namespace yeln_domain::combat::assassin {

// The caps keep the falling cooldowns above zero: crystal confusion ends at 42 - 12 = 30 and kiss
// of death at 38 - 8 = 30. L/3 drops the remainder, so crystal confusion lasts 3 seconds at level
// 2 and 4 at level 3.
YELN_ASSASSIN_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// 33 + 4·L (1 ≤ L ≤ 8) + 5·M (M ≤ 6).
std::uint32_t hide_success_chance_percent(std::uint32_t level, std::uint32_t second_level);

}  // namespace yeln_domain::combat::assassin
