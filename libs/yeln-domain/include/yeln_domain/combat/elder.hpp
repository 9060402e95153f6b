#pragma once
// Skill numbers of the elder skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_ELDER_LEVEL_NUMBERS(X) \
    X(dedication_attack_percent, Int, Any, 8, L) \
    X(dedication_max_hp_percent, Int, Any, 8, 2 + 2*L) \
    X(dedication_maximum_divine_power, Int, Any, 8, 1000 + 500*L) \
    X(holy_light_comfort_resistance_percent, Real, Any, 6, L) \
    X(holy_light_redeem_duration_seconds, Real, Any, 6, 3 + (L/3)) \
    X(holy_light_repentance_cost, Int, Any, 8, 100 + 50*L) \
    X(personal_favour_absorb_percent, Real, Any, 6, 20 + 6*L) \
    X(quiet_mind_max_mp_percent, Int, Any, 10, 3*L) \
    X(quiet_mind_mp_recovery_percent, Real, Any, 10, 5 + 5*L) \
    X(quiet_mind_resistance_percent, Real, Any, 10, 3 + L) \
    X(reconstructed_holy_light_splash_proc_chance_percent, Int, One, 8, 8 + (17 * L + 4) / 8) \
    X(self_sacrifice_cost, Int, Any, 6, 25 + 5*L) \
    X(self_sacrifice_duration_seconds, Real, Any, 6, 40 + 10*L) \
    X(stamina_attack_penalty_percent, Int, Any, 4, 20 - 5*L) \
    X(stamina_duration_seconds, Real, Any, 4, 5 + L)

namespace yeln_domain::combat::elder {

YELN_ELDER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// 32313: 100 + 50·L (L ≤ 8); 32312: 25 + 5·L (L ≤ 6); none for other skills.
std::optional<std::uint32_t> divine_power_cost_for_elder_skill(std::int32_t skill_id, std::uint32_t level);

}  // namespace yeln_domain::combat::elder
