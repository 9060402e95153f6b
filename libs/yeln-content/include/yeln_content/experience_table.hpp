#pragma once
// The experience table: per level, the experience of the level and the total
// at which the level is left for the next.

#include <cstdint>
#include <expected>
#include <string_view>
#include <unordered_map>

#include "yeln_content/error.hpp"

namespace yeln_content::experience_table {

struct ExperienceLevelRow {
    std::uint32_t level = 0;
    std::uint64_t level_experience = 0;
    std::uint64_t cumulative_experience = 0;
    bool operator==(const ExperienceLevelRow&) const = default;
};

using ExperienceTable = std::unordered_map<std::uint32_t, ExperienceLevelRow>;

// "level, levelExperience, cumulativeExperience" rows; the first bad line fails
// the whole table.
std::expected<ExperienceTable, ContentError> parse_experience_table(std::string_view text);

}  // namespace yeln_content::experience_table
