#pragma once
// Skill numbers of the warlord skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_WARLORD_LEVEL_NUMBERS(X) \
    X(armour_transform_defense_percent, Int, One, 6, 5 + 5*L) \
    X(armour_transform_resistance_percent, Real, One, 6, L) \
    X(combat_intuition_evasion_percent, Real, One, 10, L) \
    X(combat_intuition_evil_damage_percent, Real, One, 10, 2*L) \
    X(combat_intuition_hit_percent, Real, One, 10, L) \
    X(immortal_rage_restore_percent, Int, One, 4, 60 + 10*L) \
    X(potion_recovery_bonus_percent, Int, One, 8, 10*L) \
    X(potion_strengthen_god_resistance_percent, Real, One, 8, L) \
    X(rage_of_power_cooldown_seconds, Real, One, 8, 38 - L) \
    X(rage_of_power_hit_count, Int, Any, 6, 4 + (L/3)) \
    X(steady_anger_hit_percent, Real, One, 6, L) \
    X(steady_anger_strength_percent, Int, One, 6, 8 + 2*L) \
    X(steady_anger_war_god_damage_percent, Real, One, 6, 24 + 6*L) \
    X(tactical_roar_absolute_damage_percent, Real, One, 6, 5*L)

namespace yeln_domain::combat::warlord {

YELN_WARLORD_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// 124 + 3·L·(114 + ⌊A/25⌋) (1 ≤ L ≤ 8).
std::uint32_t immortal_rage_attack_bonus(std::uint32_t level, std::int32_t attack);
// min(132 + 100·L·(122 + ⌊A/25⌋), 2147483647) (1 ≤ L ≤ 4).
std::uint32_t life_armour_hp_bonus(std::uint32_t level, std::int32_t attack);
// Rage cost of 11104, 11109, 11111 and 11113 (1 ≤ L ≤ 8); none for other skills.
std::optional<std::uint32_t> warlord_rage_cost(std::int32_t skill_id, std::uint32_t level);

}  // namespace yeln_domain::combat::warlord
