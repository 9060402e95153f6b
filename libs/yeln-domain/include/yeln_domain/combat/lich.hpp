#pragma once
// Skill numbers of the lich skills.

#include <utility>
#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_LICH_LEVEL_NUMBERS(X) \
    X(dark_ghost_dark_and_insane_damage_percent, Real, Any, 6, 27 + 8*L) \
    X(demon_alliance_duration_seconds, Real, Any, 8, 4 + 2*L) \
    X(demon_alliance_outgoing_damage_penalty_percent, Real, Any, 8, 15 + 5*L) \
    X(demon_alliance_resistance_penalty_percent, Real, Any, 8, 15 + 5*L) \
    X(demon_counter_duration_seconds, Real, Any, 6, 4 + 2*L) \
    X(demon_counter_reflect_count, Int, Any, 6, 3 + (L/2)) \
    X(demon_counter_reflect_percent, Real, Any, 6, 40 + 10*L) \
    X(demon_force_channel_capacity, Int, ZeroAtZero, 10, 20 + 10*L) \
    X(lich_deep_meditation_element_resistance_percent, Real, Any, 6, L) \
    X(lich_deep_meditation_max_mp_percent, Int, Any, 6, 10*L) \
    X(lich_deep_meditation_mp_recovery_percent, Real, Any, 6, 5 + 5*L) \
    X(phantom_touch_absorb_percent, Int, Any, 6, 10 + 5*L) \
    X(poison_soul_duration_seconds, Int, Any, 6, 30 + 5*L) \
    X(poison_soul_proc_chance_percent, Int, Any, 6, 30 + 5*L) \
    X(reconstructed_demon_force_wave_duration_seconds, Int, Any, 8, 3 + (L/2)) \
    X(reconstructed_phantom_touch_absorb_chance_percent, Int, Any, 6, 10 + 5*L) \
    X(reconstructed_soul_fire_duration_seconds, Real, Any, 4, 6 + 2*L) \
    X(reconstructed_soul_fire_proc_chance_percent, Int, Any, 4, 15 + 5*L) \
    X(reconstructed_soul_fire_resistance_penalty_percent, Real, Any, 4, 5 + 5*L) \
    X(soul_return_restore_hp_percent, Int, Any, 4, 60 + 10*L) \
    X(soul_stamina_dark_resistance_percent, Real, Any, 8, 10*L) \
    X(soul_stamina_physical_reflect_percent, Real, Any, 8, 3*L) \
    X(soul_stamina_physical_resistance_percent, Real, Any, 8, 4 + 2*L)

namespace yeln_domain::combat::lich {

YELN_LICH_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

// max(1, C + L − 1 when C > 0, else L) (L ≤ 6).
std::uint32_t dark_ghost_level(std::uint32_t owner_level, std::uint32_t level);
// 180·L (L ≤ 8) + A, at most 2147483647.
std::uint32_t demon_force_wave_mp_drain(std::uint32_t level, std::int32_t mana);
// (min(A, B), 10·(B − that)), negatives taken as 0, the second at most 2147483647.
std::pair<std::uint32_t, std::uint32_t> demon_force_wave_tick(std::int32_t current, std::int32_t maximum);
// ⌊A·(10 + 5·L)/100⌋ (L ≤ 6).
std::uint32_t phantom_touch_heal_amount(std::int32_t damage, std::uint32_t level);
// max(1, ⌊A/10⌋).
std::uint32_t reconstructed_poison_soul_tick_damage(std::int32_t attack);
// 132 + L·(366 + 3·⌊A/25⌋) (L ≤ 8).
std::uint32_t soul_return_magic_attack_bonus(std::uint32_t level, std::int32_t attack);

}  // namespace yeln_domain::combat::lich
