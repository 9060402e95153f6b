#pragma once
// Skill numbers of the psychic skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_PSYCHIC_LEVEL_NUMBERS(X) \
    X(deep_fear_duration_seconds, Int, One, 4, 3 + 3*L) \
    X(deep_fear_outgoing_damage_penalty_percent, Real, One, 4, 5 + 5*L) \
    X(deep_fear_resistance_penalty_percent, Real, One, 4, 5 + 5*L) \
    X(deep_meditation_element_resistance_percent, Real, One, 6, L) \
    X(deep_meditation_max_mp_percent, Int, One, 6, 10*L) \
    X(deep_meditation_mp_recovery_percent, Real, One, 6, 5 + 5*L) \
    X(dream_spell_duration_seconds, Int, Any, 8, 6 + (L/2)) \
    X(dream_spirit_owner_resistance_percent, Real, One, 6, L) \
    X(eye_of_enchantment_magic_attack_percent, Int, One, 8, L) \
    X(heaven_walk_duration_seconds, Int, One, 6, 8 + 2*L) \
    X(heaven_walk_resistance_percent, Real, One, 6, 15 + 10*L) \
    X(intensify_potential_percent, Real, One, 8, 8 + 2*L) \
    X(mind_control_cooldown_seconds, Int, One, 8, 38 - L) \
    X(mind_control_duration_seconds, Int, Any, 6, 3 + (L/3))

namespace yeln_domain::combat::psychic {

YELN_PSYCHIC_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// C + L − 1 when C > 0, else L (1 ≤ L ≤ 6).
std::uint32_t dream_spirit_level(std::uint32_t owner_level, std::uint32_t level);

}  // namespace yeln_domain::combat::psychic
