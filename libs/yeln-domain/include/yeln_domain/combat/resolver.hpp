#pragma once
// Decides whether a skill may be used in the given situation.

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "yeln_domain/combat/skills.hpp"
#include "yeln_domain/error.hpp"

namespace yeln_domain::combat::resolver {

struct SkillUseContext {
    std::int32_t threshold_value = 0;
    bool fact_0 = false, fact_1 = false, fact_2 = false, fact_3 = false, fact_4 = false, fact_5 = false,
         fact_6 = false, fact_7 = false, fact_8 = false, fact_9 = false, fact_11 = false;
    bool mode_active = false;
    bool gate_13 = false, gate_14 = false, gate_15 = false;
    std::array<bool, 2> first_group{};
    std::array<bool, 5> second_group{};
};

// The only failure is DomainError::TargetNotFound; it does not say which rule failed.
std::expected<void, DomainError> validate_skill_use_rules(std::span<const skills::SkillLimitRule> rules,
                                                          const skills::SkillProhibitFlags& flags,
                                                          const SkillUseContext& context);

}  // namespace yeln_domain::combat::resolver
