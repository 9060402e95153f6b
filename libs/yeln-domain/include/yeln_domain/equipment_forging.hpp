#pragma once
// The numbers of equipment forging: a stat at a star level, and the chance
// and soul-crown cost of a mithril forging step.

#include <cstdint>
#include <optional>

namespace yeln_domain::equipment_forging {

inline constexpr std::uint32_t MAX_STAR_LEVEL = 12;

// Curve 0 is A, 1 is B, any other value the mean of both; stars above 12 count as 12.
std::int32_t forged_flat_stat(std::int32_t base, std::uint32_t star_level, std::uint8_t curve);
// None unless the target star is 1 to 12 and the grade 1 to 4; at most 100.
std::optional<std::uint32_t> mithril_success_percent(std::uint32_t target_star_level, std::uint32_t grade,
                                                     std::uint32_t bonus_percent);
// None unless the target star is 1 to 12; a level of 0 counts as 1.
std::optional<std::uint64_t> mithril_forge_cost_soul_crowns(std::uint32_t level, std::uint32_t target_star_level);

}  // namespace yeln_domain::equipment_forging
