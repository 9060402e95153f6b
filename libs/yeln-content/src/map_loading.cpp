/*
 * Parses a table of portals that lead from a point in one scene to a point in another. Each row
 * also has two trigger corners, which are turned into minimum and maximum bounds. Columns are read
 * from left to right, so the leftmost bad one decides the row's error, and an error replaces the
 * whole result.
 */
#include "yeln_content/map_loading.hpp"

#include <array>
#include <cmath>
#include <span>
#include <tuple>
#include <string>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "yeln_content/detail/lines.hpp"

namespace yeln_content::map_loading {

namespace {

constexpr std::size_t COLUMNS = 13;

// The smaller and larger of two corner values; a NaN side yields to the other.
std::pair<float, float> ordered(float a, float b) {
    // Comparing with NaN is false, so without these tests a NaN would end up as one of the bounds.
    // If both values are NaN, both bounds are NaN.
    if (std::isnan(a)) return {b, b};
    if (std::isnan(b)) return {a, a};
    return a <= b ? std::pair{a, b} : std::pair{b, a};
}

}  // namespace

std::expected<std::vector<MapLoadingPortal>, ContentError> parse_map_loading_portals(std::string_view text) {
    std::vector<MapLoadingPortal> rows;
    auto failure = detail::for_each_table_row(
        text, [&](std::size_t line, const std::vector<std::string_view>& columns) -> std::optional<ContentError> {
            // Guards the direct indexing below, which goes up to column 12.
            if (columns.size() < COLUMNS) {
                return ContentError::parse(fmt::format(
                    "Malformed portal row at line {}: expected at least 13 columns, found {}", line, columns.size()));
            }
            MapLoadingPortal row;
            std::array<float, 4> trigger{};
            // Pairs a column with its name for error messages and the variable to fill. The
            // pointers refer to row and trigger, locals that outlive each read.
            struct FloatColumn {
                std::size_t index;
                std::string_view name;
                float* out;
            };
            const auto read_floats = [&](std::span<const FloatColumn> wanted) -> std::optional<ContentError> {
                for (const auto& c : wanted) {
                    auto v = engine::text::parse_f32_exact(columns[c.index]);
                    // Stops at the first bad number. The half-filled row is then dropped, since it
                    // is stored only after the last check.
                    if (!v) return detail::invalid_column(c.name, line, v.error());
                    *c.out = *v;
                }
                return std::nullopt;
            };
            auto source = engine::text::parse_int_exact<std::uint32_t>(columns[0]);
            if (!source) return detail::invalid_column("sourceSceneId", line, source.error());
            row.sourceSceneId = *source;
            const FloatColumn source_point[] = {{1, "sourceX", &row.sourceX}, {2, "sourceZ", &row.sourceZ}};
            if (auto e = read_floats(source_point)) return e;
            auto target = engine::text::parse_int_exact<std::uint32_t>(columns[3]);
            if (!target) return detail::invalid_column("targetSceneId", line, target.error());
            row.targetSceneId = *target;
            // Columns 7 and 8 are not read, though they count towards the required 13.
            const FloatColumn rest[] = {
                {4, "targetX", &row.targetX},          {5, "targetZ", &row.targetZ},
                {6, "targetYawDegrees", &row.targetYawDegrees},
                {9, "triggerStartX", &trigger[0]},     {10, "triggerStartZ", &trigger[1]},
                {11, "triggerEndX", &trigger[2]},      {12, "triggerEndZ", &trigger[3]},
            };
            if (auto e = read_floats(rest)) return e;
            // X and Z are ordered separately, so the two corners may come in either order: start X
            // 30 and end X 10 give a minimum of 10 and a maximum of 30.
            std::tie(row.triggerMinX, row.triggerMaxX) = ordered(trigger[0], trigger[2]);
            std::tie(row.triggerMinZ, row.triggerMaxZ) = ordered(trigger[1], trigger[3]);
            rows.push_back(row);
            return std::nullopt;
        });
    if (failure) return std::unexpected(std::move(*failure));
    return rows;
}

}  // namespace yeln_content::map_loading
