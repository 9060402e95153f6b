#pragma once
// Skill numbers of the sword vigor skills.

#include <unordered_map>
#include <cstdint>
#include <optional>

namespace yeln_domain::combat::sword_vigor {

bool is_condense_vigor_skill(std::int32_t skill_id);
bool is_vigor_attack(std::int32_t skill_id);
bool is_vigor_stance(std::int32_t skill_id);
// From the learned levels by skill id: condense part + 21106 part + stance part.
std::uint32_t maximum_vigor(const std::unordered_map<std::uint32_t, std::int32_t>& learned_levels);
// max(A, 0).
std::uint32_t vigor_damage_bonus_percent(std::int32_t bonus);

}  // namespace yeln_domain::combat::sword_vigor
