#pragma once
// Skill numbers of the warlock skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_WARLOCK_LEVEL_NUMBERS(X) \
    X(advanced_release_magic_attack_percent, Int, Any, 10, L) \
    X(advanced_release_mp_reduction_percent, Int, Any, 10, 10 + 3*L) \
    X(element_repel_duration_seconds, Real, Any, 4, 10 + 5*L) \
    X(element_repel_resistance_penalty_percent, Real, Any, 4, 5*L) \
    X(inferno_wolf_fire_and_war_damage_percent, Real, Any, 6, 27 + 8*L) \
    X(magic_master_magic_attack_percent, Int, Any, 8, L) \
    X(magic_master_mp_reduction_percent, Int, Any, 8, 4 + 2*L) \
    X(thunder_gods_cannon_hit_count, Int, Any, 6, 4 + (L/3)) \
    X(war_illusion_count, Int, Any, 6, 2 + (L/2)) \
    X(war_spell_cast_player_damage_percent, Real, Any, 10, 2*L) \
    X(warlock_deep_meditation_element_resistance_percent, Real, Any, 6, L) \
    X(warlock_deep_meditation_max_mp_percent, Int, Any, 6, 10*L) \
    X(warlock_deep_meditation_mp_recovery_percent, Real, Any, 6, 5 + 5*L)

namespace yeln_domain::combat::warlock {

YELN_WARLOCK_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// max(1, C + L − 1 when C > 0, else L) (L ≤ 6).
std::uint32_t inferno_wolf_level(std::uint32_t owner_level, std::uint32_t level);
// 0 when C < 1; else ⌈C·(100 − clamp(R, 0, 90))/100⌉.
std::uint32_t reduced_warlock_spell_mp_cost(std::int32_t cost, std::int32_t reduction_percent);
// The reduction of the two reducing skills' learned levels L (magic master) and M (advanced release).
std::uint32_t warlock_spell_mp_reduction_percent(std::uint32_t level, std::uint32_t second_level);

}  // namespace yeln_domain::combat::warlock
