/*
 * Holds wizard combat formulas in integer arithmetic, with level limits delegated to level_numbers
 * and a macro that generates further level-based functions.
 */
#include "yeln_domain/combat/wizard.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::wizard {

YELN_WIZARD_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t elemental_energy_damage_bonus_percent(std::int32_t energy, std::int32_t maximum_energy) {
    if (energy <= 0 || maximum_energy <= 0) return 0;
    // Energy above the maximum counts as full, so the result stays within 0 to 25; 50 of 80 gives
    // 1250 / 80 = 15. The product is 64-bit because 25 times a large energy overflows 32 bits.
    return static_cast<std::uint32_t>(25 * std::int64_t{std::min(energy, maximum_energy)} / maximum_energy);
}
std::uint32_t soul_reave_mp_drain(std::int32_t mana, std::uint32_t level) {
    const std::uint64_t l = level_numbers::limit_level(level, level_numbers::One, 8);
    return static_cast<std::uint32_t>(level_numbers::non_negative(mana) * (8 + 2 * l) / 100);
}
std::optional<std::uint32_t> wizard_wand_maximum_level(std::uint32_t level, std::uint32_t character_level) {
    return level_numbers::wand_maximum_level(level, character_level);
}

}  // namespace yeln_domain::combat::wizard
