/*
 * Provides the character growth formulas and finds the level that an experience total reaches.
 * Levels above MAX_CHARACTER_LEVEL are capped, and level 0 yields the same results as level 1.
 */
#include "yeln_domain/progression.hpp"

#include <algorithm>
#include <limits>

namespace yeln_domain::progression {

namespace {
std::uint32_t capped(std::uint32_t level) { return std::min(level, MAX_CHARACTER_LEVEL); }
}  // namespace

std::uint32_t normalize_character_level(std::uint32_t level) { return level == 0 ? 1 : capped(level); }
std::uint32_t get_earned_skill_points(std::uint32_t level) { return level == 0 ? 1 : capped(level); }
// Four points per level after the first: level 10 gives 40 - 4 = 36. Zero is handled apart because
// the unsigned subtraction would wrap.
std::uint32_t get_earned_attribute_points(std::uint32_t level) { return level == 0 ? 0 : 4 * capped(level) - 4; }
std::uint32_t get_character_max_hp_for_level(std::uint32_t level) {
    return level == 0 ? 300 : 50 * capped(level) + 250;
}
std::uint32_t get_character_max_mp_for_level(std::uint32_t level) { return level == 0 ? 100 : capped(level) + 99; }

std::int32_t normalize_base_attribute(std::int32_t value) { return std::max(value, 1); }
std::int32_t get_attribute_bonus(std::int32_t value) { return std::max(value, 1) - 1; }

std::int32_t get_spent_attribute_points(std::span<const std::int32_t> values) {
    // The 64-bit sum can take one more 32-bit bonus without overflowing before it is capped.
    std::int64_t total = 0;
    for (auto v : values) {
        total += get_attribute_bonus(v);
        // Bonuses are never negative, so the running sum only needs an upper cap.
        total = std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(total);
}

std::uint32_t get_level_for_experience(std::uint64_t experience,
                                       const yeln_content::experience_table::ExperienceTable& table) {
    if (table.empty()) return 1;
    std::uint32_t level = 1;
    while (level < MAX_CHARACTER_LEVEL) {
        auto it = table.find(level);
        // A row holds the total needed to leave its level: with 100 in row 1, 99 stays at level 1
        // and 100 moves on to row 2. A missing row ends the climb at that level.
        if (it == table.end() || experience < it->second.cumulative_experience) return level;
        ++level;
    }
    return MAX_CHARACTER_LEVEL;
}

}  // namespace yeln_domain::progression
