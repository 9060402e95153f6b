#pragma once
// Skill numbers of the devil skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_DEVIL_LEVEL_NUMBERS(X) \
    X(atomize_damage_transfer_percent, Real, Any, 8, 5*L) \
    X(atomize_evasion_percent, Real, Any, 8, 24 + 2*L) \
    X(command_the_dead_attack_percent, Int, Any, 8, 3 + 4*L) \
    X(command_the_dead_heal_percent, Int, Any, 8, 20 + 10*L) \
    X(dark_monarch_duration_seconds, Real, Any, 4, 40 + 20*L) \
    X(dark_monarch_resistance_percent, Real, Any, 4, 20 + 5*L) \
    X(demon_appease_bonus_levels, Int, Any, 8, 3*L) \
    X(demon_essence_defense_percent, Int, Any, 10, 5 + 5*L) \
    X(demon_essence_holy_damage_reduction_percent, Real, Any, 10, 2*L) \
    X(devil_rampage_combo_count, Int, Any, 6, 4 + L) \
    X(reconstructed_death_curse_proc_chance_percent, Int, One, 8, 7 + ((18*L + 7)/8)) \
    X(reconstructed_death_curse_resistance_penalty_percent, Real, One, 8, 8 + 2*L) \
    X(reconstructed_stigmata_double_damage_chance_percent, Int, One, 8, 7 + ((18*L + 7)/8))

namespace yeln_domain::combat::devil {

YELN_DEVIL_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// max(1, max(A − 2, 0) + 2·max(B, 1) + 3·L) (L ≤ 8), sums saturating.
std::uint32_t devil_summon_level(std::int32_t owner_level, std::int32_t bonus, std::uint32_t level);

}  // namespace yeln_domain::combat::devil
