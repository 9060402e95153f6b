/*
 * Works out what forging does to an item: the stat at a star level, the chance of reaching a
 * target star and the price of the attempt. Fixed tables indexed by star level drive all three.
 * The stat function caps a star level that is too high, while chance and cost return an empty
 * optional for a target outside 1 to MAX_STAR_LEVEL.
 */
#include "yeln_domain/equipment_forging.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace yeln_domain::equipment_forging {

namespace {

// Stat factors in 1/10000 by star level 0 to 12.
constexpr std::array<std::int64_t, 13> CURVE_A = {10000, 10207, 10414, 10621, 11000, 11450, 11950,
                                                  12500, 13103, 13800, 14550, 15350, 16200};
constexpr std::array<std::int64_t, 13> CURVE_B = {10000, 10337, 10562, 10843, 11250, 11700, 12250,
                                                  12850, 13483, 14200, 15000, 15850, 16800};
// By the target star level 1 to 12 (index 0 unused).
constexpr std::array<std::uint32_t, 13> BASE_SUCCESS_PERCENT = {0, 100, 100, 97, 93, 89, 85, 81, 77, 71, 63, 51, 35};
constexpr std::array<std::uint64_t, 13> COST_FACTOR = {0,    442,  618,  808,  999,  1189, 1379,
                                                       1569, 1759, 1949, 2139, 2329, 2519};

bool is_step(std::uint32_t target) { return target >= 1 && target <= MAX_STAR_LEVEL; }

}  // namespace

std::int32_t forged_flat_stat(std::int32_t base, std::uint32_t star_level, std::uint8_t curve) {
    const std::size_t star = std::min(star_level, MAX_STAR_LEVEL);
    // Curve values other than 0 and 1 take the mean of both tables; at star 1 that is (10207 +
    // 10337) / 2 = 10272.
    const std::int64_t factor = curve == 0   ? CURVE_A[star]
                                : curve == 1 ? CURVE_B[star]
                                             : (CURVE_A[star] + CURVE_B[star]) / 2;
    const std::int64_t product = std::int64_t{base} * factor;
    // Rounds to nearest with halves away from zero, mirrored for negative stats: base 1 at factor
    // 16200 gives 21200 / 10000 = 2, and base -1 gives -2.
    const std::int64_t rounded = product >= 0 ? (product + 5000) / 10000 : -((5000 - product) / 10000);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::uint32_t> mithril_success_percent(std::uint32_t target_star_level, std::uint32_t grade,
                                                     std::uint32_t bonus_percent) {
    if (!is_step(target_star_level) || grade < 1 || grade > 4) return std::nullopt;
    // Grade 1 costs 24 points, and each further grade takes 8 off, down to 0 at grade 4. Target 12
    // at grade 1 therefore starts from 35 - 24 = 11 percent.
    const std::uint32_t penalty = 32 - 8 * grade;
    const std::uint32_t base = BASE_SUCCESS_PERCENT[target_star_level];
    const std::uint64_t with_bonus = std::uint64_t{base > penalty ? base - penalty : 0} + bonus_percent;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(with_bonus, 100));
}

std::optional<std::uint64_t> mithril_forge_cost_soul_crowns(std::uint32_t level, std::uint32_t target_star_level) {
    if (!is_step(target_star_level)) return std::nullopt;
    const std::uint64_t l = std::max<std::uint32_t>(level, 1);
    // Adding 17 before dividing by 35 rounds to nearest: level 1 to star 1 is (442 + 17) / 35 =
    // 13. Level 0 is priced as level 1.
    return (l * COST_FACTOR[target_star_level] + 17) / 35;
}

}  // namespace yeln_domain::equipment_forging
