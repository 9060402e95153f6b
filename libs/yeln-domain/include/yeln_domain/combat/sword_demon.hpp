#pragma once
// Skill numbers of the sword demon skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SWORD_DEMON_LEVEL_NUMBERS(X) \
    X(bird_chop_evasion_proc_chance_percent, Int, One, 8, 5 + ((20*L + 7)/8)) \
    X(burst_impale_proc_chance_percent, Int, One, 4, 5 + 5*L) \
    X(magic_clang_failure_chance_percent, Real, One, 6, 3 + 4*L) \
    X(sword_spirit_block_chance_percent, Real, One, 8, 5 + 2*L) \
    X(sword_spirit_counter_chance_percent, Real, One, 8, 10 + 3*L)

namespace yeln_domain::combat::sword_demon {

YELN_SWORD_DEMON_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// r = 3 + 4·L (1 ≤ L ≤ 6); min(2·r, 100) against class 123, else r.
float magic_clang_failure_chance_against_class_percent(std::uint32_t level, std::uint32_t class_id);
// max(1, ⌊A/20⌋).
std::uint32_t meteor_shower_burn_tick_damage(std::int32_t attack);

}  // namespace yeln_domain::combat::sword_demon
