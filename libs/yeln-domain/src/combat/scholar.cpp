/*
 * Expands the scholar level-number list and computes the health and mana given back by a
 * resurrection.
 */
#include "yeln_domain/combat/scholar.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::scholar {

YELN_SCHOLAR_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

std::pair<std::uint32_t, std::uint32_t> scholar_resurrection_restored_vitals(std::int32_t health, std::int32_t mana,
                                                                             std::uint32_t level) {
    // One percentage serves both vitals, held in 64 bits so the products below cannot wrap.
    const std::uint64_t p = scholar_resurrection_restore_percent(level);
    const auto hp = static_cast<std::uint32_t>(p * level_numbers::non_negative(health) / 100);
    const auto mp = static_cast<std::uint32_t>(p * level_numbers::non_negative(mana) / 100);
    // Only health has a minimum: at 30 percent, 3 health restores 1 while 3 mana restores 0.
    return {std::max<std::uint32_t>(1, hp), mp};
}

}  // namespace yeln_domain::combat::scholar
