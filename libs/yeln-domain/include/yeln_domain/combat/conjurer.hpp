#pragma once
// Skill numbers of the conjurer skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_CONJURER_LEVEL_NUMBERS(X) \
    X(conjurer_wand_magic_attack_percent, Int, ZeroAtZero, 10, 1 + (L/2)) \
    X(dark_shield_dark_resistance_percent, Int, One, 6, 1 + L) \
    X(dark_shield_resistance_percent, Int, Any, 6, 2 + (L/2)) \
    X(delay_bomb_tick_count, Int, Any, 6, 2 + (L/2)) \
    X(devour_maximum_energy, Int, One, 10, 60 + 10*L)

namespace yeln_domain::combat::conjurer {

YELN_CONJURER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// None at level 0; else min(55 + 6·L, C) (L ≤ 10).
std::optional<std::uint32_t> conjurer_wand_maximum_level(std::uint32_t level, std::uint32_t character_level);

}  // namespace yeln_domain::combat::conjurer
