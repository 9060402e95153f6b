#pragma once
// Skill numbers of the demon skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_DEMON_LEVEL_NUMBERS(X) \
    X(bondage_defense_bonus_percent, Int, One, 8, 20 + 10*L) \
    X(bondage_duration_seconds, Real, Any, 8, 6 + (L/2)) \
    X(demon_rampage_cooldown_seconds, Real, One, 8, 38 - L) \
    X(demon_rampage_hit_count, Int, Any, 6, 4 + (L/3)) \
    X(devil_being_critical_damage_percent, Real, One, 8, 20 + 10*L) \
    X(devil_being_critical_rate_percent, Real, One, 8, 8 + 4*L) \
    X(devil_breath_duration_seconds, Real, One, 4, 8 + 2*L) \
    X(devil_breath_penalty_percent, Real, One, 4, 15 + 5*L) \
    X(devil_pawn_critical_rate_percent, Real, One, 6, L) \
    X(devil_pawn_insane_god_damage_percent, Real, One, 6, 4 + L) \
    X(devil_pawn_strength_percent, Int, One, 6, 8 + 2*L) \
    X(devil_tackle_duration_seconds, Real, Any, 6, 4 + (L/2)) \
    X(howling_absolute_damage_percent, Real, One, 6, 5*L) \
    X(immortal_devil_restore_percent, Int, One, 4, 60 + 10*L) \
    X(reconstructed_bondage_proc_chance_percent, Int, One, 8, 8 + (17*L/8)) \
    X(reconstructed_corpse_cannibal_restore_percent, Int, One, 8, 2*L) \
    X(shock_horror_duration_seconds, Real, One, 6, 8 + 2*L) \
    X(shock_horror_hit_penalty_percent, Real, One, 6, 10 + 5*L)

namespace yeln_domain::combat::demon {

YELN_DEMON_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// Rage cost of 11204, 11207, 11211, 11212 and 11213 (1 ≤ L ≤ 10); none for other skills.
std::optional<std::uint32_t> demon_rage_cost(std::int32_t skill_id, std::uint32_t level);
// 262·L (1 ≤ L ≤ 6) + ⌊A/3⌋ + ⌊35·B/6⌋, at most 2147483647.
std::uint32_t devil_tackle_tick_damage(std::uint32_t level, std::int32_t attack, std::int32_t bonus);
// 124 + 3·L·(114 + ⌊A/25⌋) (1 ≤ L ≤ 10), at most 2147483647.
std::uint32_t immortal_devil_attack_bonus(std::uint32_t level, std::int32_t attack);

}  // namespace yeln_domain::combat::demon
