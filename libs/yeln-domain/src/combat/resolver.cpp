/*
 * Decides whether a skill may be used by checking its limit rules and then two prohibition groups
 * against a context the caller has filled in. Nothing is looked up or changed here. All checks
 * must pass, and each refusal returns the same target_not_found error, so a caller can't tell
 * which check failed.
 */
#include "yeln_domain/combat/resolver.hpp"

#include <algorithm>

namespace yeln_domain::combat::resolver {

namespace {

using skills::SkillLimitKind;

// Maps a rule to the context value that answers it. Most kinds read one fact; those that involve
// mode_active combine it differently, so the cases are not interchangeable.
bool passes(const skills::SkillLimitRule& rule, const SkillUseContext& c) {
    switch (rule.kind) {
        case SkillLimitKind::Kind0: return c.fact_0;
        case SkillLimitKind::Kind1: return c.fact_1;
        // An active mode satisfies this kind by itself; Kind10 is the reverse and fails while the
        // mode is active.
        case SkillLimitKind::Kind2: return c.mode_active || c.fact_2;
        case SkillLimitKind::Kind3: return c.fact_3;
        case SkillLimitKind::Kind4: return c.fact_4;
        case SkillLimitKind::Kind5: return c.fact_5;
        case SkillLimitKind::Kind6: return c.fact_6;
        case SkillLimitKind::Kind7: return c.fact_7;
        case SkillLimitKind::Kind8: return c.fact_8;
        case SkillLimitKind::Kind9: return c.fact_9;
        case SkillLimitKind::Kind10: return !c.mode_active;
        case SkillLimitKind::Kind11: return c.fact_11;
        // A rule without a threshold compares against 0. With threshold 5, a value of 5 passes and
        // 4 fails.
        case SkillLimitKind::Kind12: return c.threshold_value >= rule.threshold.value_or(0);
        case SkillLimitKind::Kind13: return c.gate_13 && c.mode_active;
        case SkillLimitKind::Kind14: return c.gate_14 && c.mode_active;
        case SkillLimitKind::Kind15: return c.gate_15 && c.mode_active;
    }
    // Reached only for a kind value outside the listed cases, which then refuses the skill.
    return false;
}

// False for an empty span, so a group without flags never blocks.
bool any(std::span<const bool> flags) { return std::ranges::any_of(flags, [](bool b) { return b; }); }

}  // namespace

std::expected<void, DomainError> validate_skill_use_rules(std::span<const skills::SkillLimitRule> rules,
                                                          const skills::SkillProhibitFlags& flags,
                                                          const SkillUseContext& context) {
    // Stops at the first failing rule; an empty rule list passes.
    for (const auto& rule : rules) {
        if (!passes(rule, context)) return std::unexpected(DomainError::target_not_found());
    }
    // Blocks only when some flag in the group is set and the skill does not permit that group.
    if (any(context.first_group) && !flags.first_group_allowed) return std::unexpected(DomainError::target_not_found());
    if (any(context.second_group) && !flags.second_group_allowed)
        return std::unexpected(DomainError::target_not_found());
    return {};
}

}  // namespace yeln_domain::combat::resolver
