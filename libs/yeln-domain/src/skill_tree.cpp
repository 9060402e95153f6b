/*
 * Class ids carry their ancestry in their decimal digits: 112 comes from 11, which comes from 1. A
 * skill can be learned if its class is in the character's lineage, or if it is one digit longer
 * and the level allows that promotion, in which case the promoted class is returned. Learnability
 * is just the presence of that result.
 */
#include "yeln_domain/skill_tree.hpp"

#include <algorithm>
#include <array>

namespace yeln_domain::skill_tree {

std::vector<std::uint32_t> class_lineage(std::uint32_t c) {
    std::vector<std::uint32_t> lineage;
    if (c >= 100) lineage = {c / 100, c / 10, c};
    else if (c >= 10) lineage = {c / 10, c};
    else lineage = {c};
    std::ranges::sort(lineage);
    lineage.erase(std::unique(lineage.begin(), lineage.end()), lineage.end());
    // Class 0 ends with an empty lineage, so even skill class 0 gives nullopt for it.
    std::erase(lineage, 0u);
    return lineage;
}

std::optional<std::uint32_t> promoted_class_for_skill(std::uint32_t class_id, std::uint32_t level,
                                                      std::uint32_t skill_class_id) {
    const auto lineage = class_lineage(class_id);
    if (std::ranges::find(lineage, skill_class_id) != lineage.end()) return class_id;
    if (class_id < 10) {
        if (skill_class_id / 10 == class_id && level >= SECOND_TIER_PROMOTION_LEVEL && skill_class_id >= 10 &&
            skill_class_id <= 99)
            return skill_class_id;
    } else if (class_id < 100) {
        if (level >= THIRD_TIER_PROMOTION_LEVEL && skill_class_id >= 100 && skill_class_id / 10 == class_id)
            return skill_class_id;
    }
    return std::nullopt;
}

bool can_learn_skill_class(std::uint32_t class_id, std::uint32_t level, std::uint32_t skill_class_id) {
    return promoted_class_for_skill(class_id, level, skill_class_id).has_value();
}

bool is_evil_secondary_class(std::uint32_t class_id) {
    constexpr std::array<std::uint32_t, 9> EVIL{112, 122, 132, 212, 222, 232, 312, 322, 332};
    return std::ranges::find(EVIL, class_id) != EVIL.end();
}

}  // namespace yeln_domain::skill_tree
