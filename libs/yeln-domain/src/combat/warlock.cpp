/*
 * Expands the warlock level-number list and computes a wolf companion's level and spell mana
 * costs. The reduction is worked out from two skill levels, in a form that fits the percentage the
 * cost function takes.
 */
#include "yeln_domain/combat/warlock.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::warlock {

YELN_WARLOCK_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::uint32_t inferno_wolf_level(std::uint32_t owner_level, std::uint32_t level) {
    return std::max<std::uint32_t>(
        1, level_numbers::companion_level(owner_level, level_numbers::limit_level(level, level_numbers::Any, 6)));
}
// Rounds up and caps the reduction at 90, so a positive cost never drops to 0. A cost of 37
// reduced by 25 percent becomes 28.
std::uint32_t reduced_warlock_spell_mp_cost(std::int32_t cost, std::int32_t reduction_percent) {
    if (cost < 1) return 0;
    const std::uint64_t keep = 100 - static_cast<std::uint64_t>(std::clamp(reduction_percent, 0, 90));
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(cost) * keep + 99) / 100);
}
// Level 0 gives no base bonus. The parts peak at 20 and 40, and their total of 60 stays under the
// 90 cap above.
std::uint32_t warlock_spell_mp_reduction_percent(std::uint32_t level, std::uint32_t second_level) {
    const std::uint32_t first = level == 0 ? 0 : 4 + 2 * std::min<std::uint32_t>(level, 8);
    const std::uint32_t second = second_level == 0 ? 0 : 10 + 3 * std::min<std::uint32_t>(second_level, 10);
    return first + second;
}

}  // namespace yeln_domain::combat::warlock
