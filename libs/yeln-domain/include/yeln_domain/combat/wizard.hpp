#pragma once
// Skill numbers of the wizard skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_WIZARD_LEVEL_NUMBERS(X) \
    X(element_overlap_maximum_energy, Int, One, 10, 60 + 10*L) \
    X(elemental_concentration_damage_percent, Int, One, 4, 2 + 2*L) \
    X(ice_spike_armour_reflection_percent, Int, One, 6, 2 + 2*L) \
    X(ice_spike_armour_water_resistance_percent, Int, One, 6, 1 + L) \
    X(magic_field_damage_to_mp_percent, Int, One, 6, 6 + 2*L) \
    X(magic_field_player_damage_reduction_percent, Int, One, 6, 2*L) \
    X(petrification_duration_seconds, Int, One, 6, 4 + L) \
    X(wizard_wand_magic_attack_percent, Int, ZeroAtZero, 10, 1 + (L/2))

namespace yeln_domain::combat::wizard {

YELN_WIZARD_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// 0 when E ≤ 0 or M ≤ 0; else ⌊25·min(E, M)/M⌋.
std::uint32_t elemental_energy_damage_bonus_percent(std::int32_t energy, std::int32_t maximum_energy);
// ⌊A·(8 + 2·L)/100⌋ (1 ≤ L ≤ 8).
std::uint32_t soul_reave_mp_drain(std::int32_t mana, std::uint32_t level);
// None at level 0; else min(55 + 6·L, C) (L ≤ 10).
std::optional<std::uint32_t> wizard_wand_maximum_level(std::uint32_t level, std::uint32_t character_level);

}  // namespace yeln_domain::combat::wizard
