#pragma once
// Skill numbers of the sword master skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SWORD_MASTER_LEVEL_NUMBERS(X) \
    X(heart_slash_double_damage_chance_percent, Int, One, 8, 6 + 3*L) \
    X(resurrection_slash_restore_percent, Int, One, 4, 60 + 10*L)

namespace yeln_domain::combat::sword_master {

YELN_SWORD_MASTER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// max(1, ⌊min(P, 100)·H/100⌋); the second argument is not used.
std::uint32_t resurrection_slash_restored_vitals(std::int32_t health, std::int32_t unused, std::int32_t percent);
// max(1, ⌊A/10⌋).
std::uint32_t starburst_bleed_tick_damage(std::int32_t attack);

}  // namespace yeln_domain::combat::sword_master
