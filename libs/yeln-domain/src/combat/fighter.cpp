/*
 * Defines the fighter numbers from their level table and gives the rage cost of three skills, none
 * for other ids.
 */
#include "yeln_domain/combat/fighter.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::fighter {

YELN_FIGHTER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::optional<std::uint32_t> fighter_rage_cost(std::int32_t skill_id, std::uint32_t level) {
    // Limited once for all cases: at level 8 the costs are 65, 120 and 360.
    const std::uint32_t l = level_numbers::limit_level(level, level_numbers::One, 8);
    switch (skill_id) {
        case 11311: return 25 + 5 * l;
        case 11312: return 40 + 10 * l;
        case 11313: return 120 + 30 * l;
        default: return std::nullopt;
    }
}

}  // namespace yeln_domain::combat::fighter
