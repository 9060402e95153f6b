/*
 * Expands the warlord level-number list and computes attack and health bonuses and the rage cost
 * of a few skills.
 */
#include "yeln_domain/combat/warlord.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::warlord {

YELN_WARLORD_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t immortal_rage_attack_bonus(std::uint32_t level, std::int32_t attack) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 8);
    // With l = 2 and attack 100 this is 124 + 6 * 118 = 832.
    return level_numbers::saturate_u32(124 + 3 * l * (114 + level_numbers::non_negative(attack) / 25));
}
std::uint32_t life_armour_hp_bonus(std::uint32_t level, std::int32_t attack) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 4);
    // With l = 2 and attack 100 this is 132 + 200 * 126 = 25332.
    return level_numbers::cap_i32(132 + 100 * l * (122 + level_numbers::non_negative(attack) / 25));
}
// An id without a cost here gives an empty result, not 0. At a limited level of 3, 11104 costs 30
// and 11113 costs 105.
std::optional<std::uint32_t> warlord_rage_cost(std::int32_t skill_id, std::uint32_t level) {
    const std::uint32_t l = level_numbers::limit_level(level, level_numbers::One, 8);
    switch (skill_id) {
        case 11104:
        case 11109:
        case 11111: return 15 + 5 * l;
        case 11113: return 60 + 15 * l;
        default: return std::nullopt;
    }
}

}  // namespace yeln_domain::combat::warlord
