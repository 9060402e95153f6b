#pragma once
// Skill numbers of the reconstructed skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_RECONSTRUCTED_LEVEL_NUMBERS(X) \
    X(battle_will_gun_ignore_defense_chance_percent, Real, One, 8, 8.0F + 17.0F * static_cast<float>(L - 1) / 7.0F) \
    X(horror_arrow_debuff_duration_seconds, Real, One, 6, 3*L) \
    X(horror_arrow_mp_loss, Int, One, 6, 240 + 30*L) \
    X(horror_arrow_proc_chance_percent, Real, One, 6, 8.0F + 17.0F * static_cast<float>(L - 1) / 5.0F) \
    X(scholar_life_attack_heal_chance_percent, Real, One, 6, 10 + 3*(L - 1))

namespace yeln_domain::combat::reconstructed {

YELN_RECONSTRUCTED_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// max(1, ⌊A/4⌋).
std::uint32_t scholar_life_attack_heal_amount(std::int32_t damage);
// 100 when A ≥ B; else max(5, 100·0.9^(B − A)).
float transform_success_chance_percent(std::int32_t own_level, std::int32_t target_level);

}  // namespace yeln_domain::combat::reconstructed
