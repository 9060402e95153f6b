/*
 * Defines the elder numbers from their level table and gives the divine power cost of two skills,
 * none for other ids.
 */
#include "yeln_domain/combat/elder.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::elder {

YELN_ELDER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::optional<std::uint32_t> divine_power_cost_for_elder_skill(std::int32_t skill_id, std::uint32_t level) {
    // Level 0 is accepted and leaves the base cost: 100 here, rising to 500 at level 8, and 25 to
    // 55 for the other skill.
    if (skill_id == 32313) return 100 + 50 * level_numbers::limit_level(level, level_numbers::Any, 8);
    if (skill_id == 32312) return 25 + 5 * level_numbers::limit_level(level, level_numbers::Any, 6);
    return std::nullopt;
}

}  // namespace yeln_domain::combat::elder
