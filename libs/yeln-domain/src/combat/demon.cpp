/*
 * Defines the demon numbers from their level table and adds the rage costs and two attack-based
 * amounts, which treat negative inputs through non_negative and end in cap_i32.
 */
#include "yeln_domain/combat/demon.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::demon {

YELN_DEMON_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::optional<std::uint32_t> demon_rage_cost(std::int32_t skill_id, std::uint32_t level) {
    // The limit comes before the switch, so every cost uses a level of 1 to 10: skill 11213 costs
    // 75 to 210.
    const std::uint32_t l = level_numbers::limit_level(level, level_numbers::One, 10);
    switch (skill_id) {
        case 11204:
        case 11207:
        case 11211: return 15 + 5 * l;
        case 11212: return 20 + 5 * l;
        case 11213: return 60 + 15 * l;
        default: return std::nullopt;
    }
}
std::uint32_t devil_tackle_tick_damage(std::uint32_t level, std::int32_t attack, std::int32_t bonus) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 6);
    const std::uint64_t a = level_numbers::non_negative(attack);
    const std::uint64_t b = level_numbers::non_negative(bonus);
    // The bonus is multiplied before it is divided: 10 gives 350 / 6 = 58, whereas dividing first
    // would give 35.
    return level_numbers::cap_i32(262 * l + a / 3 + 35 * b / 6);
}
std::uint32_t immortal_devil_attack_bonus(std::uint32_t level, std::int32_t attack) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 10);
    // Level 10 with attack 1000 gives 124 + 30 * (114 + 40) = 4744. The attack is divided first,
    // so it counts in whole steps of 25.
    return level_numbers::cap_i32(124 + 3 * l * (114 + level_numbers::non_negative(attack) / 25));
}

}  // namespace yeln_domain::combat::demon
