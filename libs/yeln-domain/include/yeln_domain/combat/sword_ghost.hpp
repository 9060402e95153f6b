#pragma once
// Skill numbers of the sword ghost skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SWORD_GHOST_LEVEL_NUMBERS(X) \
    X(forces_combine_hit_rate_proc_chance_percent, Int, One, 8, 5 + ((20*L + 7)/8)) \
    X(magic_sword_genius_attack_percent, Int, One, 6, L) \
    X(yin_and_yang_hold_chance_percent, Int, One, 8, 5 + ((20*L + 7)/8))

namespace yeln_domain::combat::sword_ghost {

YELN_SWORD_GHOST_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::sword_ghost
