#pragma once
// Class lineage (a class id carries its ancestors in its digits) and the rule
// deciding under which class a character may learn a skill.

#include <cstdint>
#include <optional>
#include <vector>

namespace yeln_domain::skill_tree {

inline constexpr std::uint32_t SECOND_TIER_PROMOTION_LEVEL = 50;
inline constexpr std::uint32_t THIRD_TIER_PROMOTION_LEVEL = 120;

// The class and its ancestors, ascending, without 0.
std::vector<std::uint32_t> class_lineage(std::uint32_t class_id);

std::optional<std::uint32_t> promoted_class_for_skill(std::uint32_t class_id, std::uint32_t level,
                                                      std::uint32_t skill_class_id);
bool can_learn_skill_class(std::uint32_t class_id, std::uint32_t level, std::uint32_t skill_class_id);
bool is_evil_secondary_class(std::uint32_t class_id);

}  // namespace yeln_domain::skill_tree
