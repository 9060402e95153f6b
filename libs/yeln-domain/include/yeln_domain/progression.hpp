#pragma once
// Character progression: level cap, points earned by level, base maxima and
// the level reached with an amount of experience.

#include <cstdint>
#include <span>

#include "yeln_content/experience_table.hpp"

namespace yeln_domain::progression {

inline constexpr std::uint32_t MAX_CHARACTER_LEVEL = 215;

std::uint32_t normalize_character_level(std::uint32_t level);
std::uint32_t get_earned_skill_points(std::uint32_t level);
std::uint32_t get_earned_attribute_points(std::uint32_t level);
std::uint32_t get_character_max_hp_for_level(std::uint32_t level);
std::uint32_t get_character_max_mp_for_level(std::uint32_t level);

std::int32_t normalize_base_attribute(std::int32_t value);
// Points spent above the starting 1.
std::int32_t get_attribute_bonus(std::int32_t value);
// Sum of the bonuses, capped at 2147483647.
std::int32_t get_spent_attribute_points(std::span<const std::int32_t> values);

std::uint32_t get_level_for_experience(std::uint64_t experience,
                                       const yeln_content::experience_table::ExperienceTable& table);

}  // namespace yeln_domain::progression
