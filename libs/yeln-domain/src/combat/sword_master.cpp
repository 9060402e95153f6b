/*
 * Expands the sword master level-number list and computes a revival amount and a bleed tick, both
 * at least 1.
 */
#include "yeln_domain/combat/sword_master.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::sword_master {

YELN_SWORD_MASTER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t resurrection_slash_restored_vitals(std::int32_t health, std::int32_t /*unused*/, std::int32_t percent) {
    // Percent is held to 0 to 100, so no more than the given health comes back: 30 percent of 250
    // is 75.
    const std::uint64_t p = std::min<std::uint32_t>(level_numbers::non_negative(percent), 100);
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(p * level_numbers::non_negative(health) / 100));
}
// A tenth of attack, rounded down: 95 bleeds for 9.
std::uint32_t starburst_bleed_tick_damage(std::int32_t attack) {
    return std::max<std::uint32_t>(1, level_numbers::non_negative(attack) / 10);
}

}  // namespace yeln_domain::combat::sword_master
