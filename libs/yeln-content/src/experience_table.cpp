/*
 * Parses a text table of experience levels into a map keyed by level, handling one row at a time
 * in a callback. An error from a row becomes the result in place of the table, so a caller never
 * receives a partly filled one.
 */
#include "yeln_content/experience_table.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "yeln_content/detail/lines.hpp"

namespace yeln_content::experience_table {

std::expected<ExperienceTable, ContentError> parse_experience_table(std::string_view text) {
    ExperienceTable table;
    auto failure = detail::for_each_table_row(
        text, [&](std::size_t line, const std::vector<std::string_view>& columns) -> std::optional<ContentError> {
            // Checked first because columns 0 to 2 are indexed below. Further columns are accepted
            // and ignored.
            if (columns.size() < 3) {
                return ContentError::parse(fmt::format(
                    "Malformed experience row at line {}: expected 3 columns, found {}", line, columns.size()));
            }
            const auto level = engine::text::parse_int_exact<std::uint32_t>(columns[0]);
            if (!level) return detail::invalid_column("level", line, level.error());
            const auto level_experience = engine::text::parse_int_exact<std::uint64_t>(columns[1]);
            if (!level_experience) return detail::invalid_column("levelExperience", line, level_experience.error());
            const auto cumulative = engine::text::parse_int_exact<std::uint64_t>(columns[2]);
            if (!cumulative) return detail::invalid_column("cumulativeExperience", line, cumulative.error());
            // A level that appears twice keeps the values of its last row.
            table.insert_or_assign(*level, ExperienceLevelRow{*level, *level_experience, *cumulative});
            return std::nullopt;
        });
    if (failure) return std::unexpected(std::move(*failure));
    return table;
}

}  // namespace yeln_content::experience_table
