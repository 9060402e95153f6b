#pragma once
// Skill numbers of the possession skills.

#include <array>
#include <cstdint>
#include <optional>

namespace yeln_domain::combat::possession {

// None at level 0; else 50, 3 + 2·L, 3 + 2·L, 60 (L ≤ 6).
std::optional<std::array<std::uint32_t, 4>> guardian_angel_effect(std::uint32_t level);
// 48 + 12·max(L, 1), no upper bound on the level (saturating).
std::uint32_t high_priest_possession_duration_seconds(std::uint32_t level);
bool is_high_priest_possession_skill(std::int32_t skill_id);
// Chance of at least N hits when every further hit repeats at clamp(5·L, 0, 100) %.
double magic_flames_at_least_n_hits_probability(std::int32_t level, std::uint32_t hits);
std::uint32_t magic_flames_repeat_chance_percent(std::int32_t level);
std::uint32_t pious_possession_success_percent(std::int32_t level);
// 120 for 33209; else 48 + 12·max(L, 1).
std::uint32_t possession_duration_seconds(std::int32_t skill_id, std::uint32_t level);

}  // namespace yeln_domain::combat::possession
