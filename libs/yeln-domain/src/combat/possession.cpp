/*
 * Answers questions about possession skills: which ids count, how long they last and how likely
 * they are to work. Everything is computed from the arguments alone, and percentages are clamped
 * to 0 to 100.
 */
#include "yeln_domain/combat/possession.hpp"

#include <algorithm>
#include <cmath>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::possession {

// Level 0 means no effect, so callers must handle the empty result. A limited level of 6 gives
// {50, 15, 15, 60}.
std::optional<std::array<std::uint32_t, 4>> guardian_angel_effect(std::uint32_t level) {
    if (level == 0) return std::nullopt;
    const std::uint32_t l = level_numbers::limit_level(level, level_numbers::Any, 6);
    return std::array<std::uint32_t, 4>{50, 3 + 2 * l, 3 + 2 * l, 60};
}
// Level 0 counts as 1 and lasts 60 seconds; level 5 lasts 108. No upper level limit applies here,
// hence the 64-bit product.
std::uint32_t high_priest_possession_duration_seconds(std::uint32_t level) {
    return level_numbers::saturate_u32(48 + 12 * std::uint64_t{std::max<std::uint32_t>(level, 1)});
}
bool is_high_priest_possession_skill(std::int32_t skill_id) {
    switch (skill_id) {
        case 33209:
        case 33307:
        case 33309:
        case 33310:
        case 33311:
        case 33312:
        case 33313: return true;
        default: return false;
    }
}
// Reaches 100 at level 20; negative levels give 0.
std::uint32_t magic_flames_repeat_chance_percent(std::int32_t level) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(5 * std::int64_t{level}, 0, 100));
}
// The first hit is certain and each further one needs another repeat: level 10 is 50 percent, so
// three hits have probability 0.25. The early return also keeps hits - 1 from wrapping at 0.
double magic_flames_at_least_n_hits_probability(std::int32_t level, std::uint32_t hits) {
    if (hits < 2) return 1.0;
    const double p = static_cast<double>(magic_flames_repeat_chance_percent(level)) / 100.0;
    return std::pow(p, static_cast<double>(hits - 1));
}
// Starts at 50 for level 0 and reaches 100 at level 10.
std::uint32_t pious_possession_success_percent(std::int32_t level) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(50 + 5 * std::int64_t{level}, 0, 100));
}
// Skill 33209 has a fixed duration and ignores the level; any other id, listed above or not, uses
// the level formula.
std::uint32_t possession_duration_seconds(std::int32_t skill_id, std::uint32_t level) {
    return skill_id == 33209 ? 120 : high_priest_possession_duration_seconds(level);
}

}  // namespace yeln_domain::combat::possession
