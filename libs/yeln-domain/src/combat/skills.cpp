/*
 * Turns a semicolon-separated target text into a list of groups and tests a target's group against
 * such a list. The parser's output feeds the check directly, and an empty list there means no
 * restriction.
 */
#include "yeln_domain/combat/skills.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/text.hpp"

namespace yeln_domain::combat::skills {

namespace {

// Keys must stay lower case, since the parser lower-cases each piece before comparing; a key with
// a capital would never match.
constexpr std::array<std::pair<std::string_view, SkillTargetGroup>, 14> TARGET_WORDS{{
    {"all", SkillTargetGroup::All},
    {"ally", SkillTargetGroup::Ally},
    {"allycorpse", SkillTargetGroup::AllyCorpse},
    {"dual", SkillTargetGroup::Dual},
    {"ebuild", SkillTargetGroup::EBuild},
    {"enemy", SkillTargetGroup::Enemy},
    {"enemycorpse", SkillTargetGroup::EnemyCorpse},
    {"hbuild", SkillTargetGroup::HBuild},
    {"neuter", SkillTargetGroup::Neuter},
    {"neutercorpse", SkillTargetGroup::NeuterCorpse},
    {"object", SkillTargetGroup::Object},
    {"obuild", SkillTargetGroup::OBuild},
    {"self", SkillTargetGroup::Self},
    {"wand", SkillTargetGroup::Wand},
}};

}  // namespace

// Pieces are trimmed and matched without regard to ASCII case; unknown ones are dropped, while
// order and duplicates are kept. " Enemy; SELF;foo" gives Enemy and Self.
std::vector<SkillTargetGroup> parse_skill_targets(std::string_view text) {
    std::vector<SkillTargetGroup> groups;
    if (engine::text::trim(text).empty()) return groups;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(';', start);
        // On the last piece end is npos, which substr takes as the rest of the text.
        const auto piece = engine::text::trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        // No non-ASCII letter lower-cases into one of the ASCII target words.
        const std::string word = engine::text::ascii_lower(piece);
        for (const auto& [name, group] : TARGET_WORDS) {
            if (name == word) groups.push_back(group);
        }
        // Must come before the next line: npos + 1 wraps to 0 and would start the scan again.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return groups;
}

// All, Dual and Wand each admit every target group, as does an empty list. Otherwise the group
// itself must be listed: {Enemy} rejects Ally.
bool is_target_group_allowed(const std::vector<SkillTargetGroup>& skill_groups, SkillTargetGroup target_group) {
    const auto has = [&](SkillTargetGroup g) { return std::ranges::find(skill_groups, g) != skill_groups.end(); };
    return skill_groups.empty() || has(SkillTargetGroup::All) || has(target_group) || has(SkillTargetGroup::Dual) ||
           has(SkillTargetGroup::Wand);
}

}  // namespace yeln_domain::combat::skills
