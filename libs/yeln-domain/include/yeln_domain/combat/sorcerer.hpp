#pragma once
// Skill numbers of the sorcerer skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_SORCERER_LEVEL_NUMBERS(X) \
    X(changeling_damage_transfer_percent, Real, Any, 6, 2*L) \
    X(devil_absorb_element_resistance_percent, Real, Any, 6, L) \
    X(devil_absorb_max_mp_percent, Int, Any, 6, 10*L) \
    X(devil_absorb_mp_recovery_percent, Real, ZeroAtZero, 6, 6 + 6*L) \
    X(devil_circulate_energy_capacity, Int, ZeroAtZero, 10, 20 + 10*L) \
    X(devil_circulate_magic_attack_percent, Int, Any, 10, L) \
    X(devil_door_energy_capacity, Int, ZeroAtZero, 6, 20 + 10*L) \
    X(devil_roam_reflect_percent, Real, Any, 8, 3*L) \
    X(faerie_fire_duration_seconds, Real, ZeroAtZero, 4, 6 + L) \
    X(faerie_fire_magic_resistance_penalty_percent, Real, ZeroAtZero, 4, 5 + 5*L) \
    X(monstrous_protection_magic_attack_percent, Int, Any, 8, L) \
    X(monstrous_protection_magic_resistance_percent, Real, Any, 8, L) \
    X(reconstructed_devil_burst_proc_chance_percent, Int, One, 8, 10 + 2*L)

namespace yeln_domain::combat::sorcerer {

YELN_SORCERER_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// C + L − 1 when C > 0, else L (1 ≤ L ≤ 6).
std::uint32_t changeling_level(std::uint32_t owner_level, std::uint32_t level);
// 0 when A ≤ 0; else max(1, ⌊A/10⌋).
std::uint32_t reconstructed_counterflow_absorb_amount(std::int32_t damage);
// Capacity of two skills: 20 + 10·min(L, 10) and 20 + 10·min(M, 6), each 0 at level 0.
std::uint32_t sorcerer_elemental_energy_capacity(std::uint32_t level, std::uint32_t second_level);

}  // namespace yeln_domain::combat::sorcerer
