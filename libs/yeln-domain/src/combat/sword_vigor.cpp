/*
 * Classifies skill ids into vigor groups and computes the vigor maximum from learned skill levels.
 * The id tests are independent of the level map; maximum_vigor carries its own id lists, so a
 * changed id may need editing in both places.
 */
#include "yeln_domain/combat/sword_vigor.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::sword_vigor {

bool is_condense_vigor_skill(std::int32_t skill_id) {
    return skill_id == 21103 || skill_id == 21203 || skill_id == 21303;
}
bool is_vigor_attack(std::int32_t skill_id) {
    switch (skill_id) {
        case 21104:
        case 21105:
        case 21108:
        case 21113:
        case 21208:
        case 21304:
        case 21308:
        case 21310:
        case 21313: return true;
        default: return false;
    }
}
bool is_vigor_stance(std::int32_t skill_id) {
    return skill_id == 21109 || skill_id == 21210 || skill_id == 21309;
}
// Sums three parts: with 21103 at 3, 21106 at 2 and 21207 at 4 that is 50 + 40 + 20 = 110. Skills
// absent from the map add nothing.
std::uint32_t maximum_vigor(const std::unordered_map<std::uint32_t, std::int32_t>& learned_levels) {
    const auto level_of = [&](std::uint32_t id) -> std::optional<std::int32_t> {
        const auto it = learned_levels.find(id);
        if (it == learned_levels.end()) return std::nullopt;
        return it->second;
    };
    // Levels come from the server: 64-bit sums so a huge level cannot wrap.
    const auto part = [](std::int32_t level) { return 20 + 10 * static_cast<std::uint64_t>(level); };
    std::uint64_t condense = 0;
    // The first id learned at level 1 or higher wins, even if a later one has a higher level.
    for (const std::uint32_t id : {21103U, 21203U, 21303U}) {
        const auto level = level_of(id);
        if (level && *level >= 1) {
            condense = part(*level);
            break;
        }
    }
    const auto focus = level_of(21106);
    // Testing for level 1 first keeps an unlearned skill from earning the base 20 and a negative
    // level from wrapping in the cast.
    const std::uint64_t focus_part = focus && *focus >= 1 ? part(*focus) : 0;
    std::int32_t stance = 0;
    // Unlike the condense skills, the highest of these three counts. Starting from 0 discards
    // negative levels.
    for (const std::uint32_t id : {21107U, 21207U, 21307U}) stance = std::max(stance, level_of(id).value_or(0));
    const std::uint64_t stance_part = 5 * std::uint64_t{level_numbers::non_negative(stance)};
    return level_numbers::saturate_u32(condense + focus_part + stance_part);
}
// A negative bonus becomes 0, so it never lowers damage.
std::uint32_t vigor_damage_bonus_percent(std::int32_t bonus) { return level_numbers::non_negative(bonus); }

}  // namespace yeln_domain::combat::sword_vigor
