// The station map's geometry and the legion screens' texts.

#include "social/legion_rules.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/text.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::dfm_legion_blueprint_ui {

namespace {

// Computes station map geometry, quest ids, tooltip text and the building list purely from
// arguments and the catalogue. cursor_to_map yields a centre that keeps a footprint on the map,
// and proposal_blocked tests a rectangle around a centre against the fixed areas and a resolved
// building list. Tooltip text is wrapped while the lines are built, so tooltip_height only has to
// count line breaks. apply_station_buildings alone changes state it is handed, swapping the stored
// list and raising its revision.
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
constexpr std::uint32_t DESCRIPTION_COLOR = 0xFFE6DCDCu;
constexpr std::uint32_t REQUIREMENT_COLOR = 0xFF2DEB32u;
constexpr std::size_t WRAP_AT = 44;

std::uint16_t unit_of(float v) {
    // Written as a negated comparison so that NaN also gives 0; the cast below then sees only
    // values that fit 16 bits, and drops the fraction.
    if (!(v > 0.0f)) return 0;
    return v >= 65535.0f ? 65535 : static_cast<std::uint16_t>(v);
}

}  // namespace

bool rects_overlap(const MapRect& a, const MapRect& b) {
    // Centre distances are doubled instead of halving the sizes, so odd sizes stay exact in
    // integers, and 64 bits keep the sums from overflowing. Two areas 8 wide at x 70 and 78 give
    // 16 > 16, no overlap; at 70 and 77 they give 16 > 14, an overlap.
    const std::int64_t dx = std::abs(static_cast<std::int64_t>(a.x) - b.x);
    const std::int64_t dy = std::abs(static_cast<std::int64_t>(a.y) - b.y);
    return static_cast<std::int64_t>(a.width) + b.width > 2 * dx &&
           static_cast<std::int64_t>(a.height) + b.height > 2 * dy;
}

bool proposal_blocked(const MapRect& proposal, std::span<const ResolvedLegionBuilding> buildings) {
    for (const auto& area : FIXED_STATION_AREAS)
        if (rects_overlap(proposal, area)) return true;
    for (const auto& b : buildings)
        if (rects_overlap(proposal, {b.world_x, b.world_z, b.width, b.height})) return true;
    return false;
}

bool footprint_fits(std::uint16_t width, std::uint16_t height) { return width <= 256 && height <= 256; }

std::optional<MapPoint> cursor_to_map(float offset_x, float offset_y, float size_x, float size_y,
                                      std::uint16_t footprint_width, std::uint16_t footprint_height) {
    // The footprint test must come before the clamp: a side over 256 would put the lower bound
    // above the upper one, which std::clamp does not allow. The size tests also keep zero and NaN
    // out of the divisions.
    if (!footprint_fits(footprint_width, footprint_height) || !(size_x > 0.0f) || !(size_y > 0.0f) ||
        !std::isfinite(offset_x) || !std::isfinite(offset_y))
        return std::nullopt;
    const float a = footprint_width / 2.0f, b = footprint_height / 2.0f;
    MapPoint p;
    // Half the footprint is kept free at each edge. At offset 208 of 416 the centre is 128; at
    // offset 0 a footprint 5 wide gives fx 2.5, and map_x becomes 2.
    p.fx = std::clamp(std::round(offset_x / size_x * MAP_UNITS), a, MAP_UNITS - a);
    p.fy = std::clamp(std::round(offset_y / size_y * MAP_UNITS), b, MAP_UNITS - b);
    p.map_x = unit_of(p.fx);
    p.map_y = unit_of(p.fy);
    return p;
}

std::string buy_blueprint_quest_id(std::string_view template_id) {
    return "legion:buy-blueprint:" + std::string(template_id);
}

std::string place_blueprint_quest_id(std::string_view key, std::string_view template_id, std::uint16_t x,
                                     std::uint16_t y) {
    return "legion:place-blueprint:" + std::string(key) + ":" + std::string(template_id) + ":" + std::to_string(x) +
           ":" + std::to_string(y);
}

std::string wrap_tooltip_description(std::string_view description) {
    std::string out;
    std::size_t line = 0;
    std::size_t pos = 0;
    while (pos < description.size()) {
        // Words are runs between Unicode white space.
        std::size_t start = pos;
        while (start < description.size()) {
            const std::size_t before = start;
            std::size_t probe = start;
            const auto cp = engine::text::decode_utf8(description, probe);
            const std::string_view ch = description.substr(before, probe - before);
            // Trimming a single character leaves it empty only if it is white space. Bytes that do
            // not decode end the skipping here and count as part of the word.
            if (!cp || engine::text::trim(ch).size() == ch.size()) break;
            start = probe;
        }
        std::size_t end = start;
        while (end < description.size()) {
            std::size_t probe = end;
            const auto cp = engine::text::decode_utf8(description, probe);
            const std::string_view ch = description.substr(end, probe - end);
            if (cp && engine::text::trim(ch).empty()) break;
            end = probe;
        }
        pos = end;
        if (end == start) continue;
        const std::string_view word = description.substr(start, end - start);
        // A word too long for a line is never split, and the first word never gets a break before
        // it. After 37 bytes a word of 5 stays (37 + 1 + 5 = 43), while one of 6 reaches 44 and
        // moves down.
        if (line > 0 && line + 1 + word.size() >= WRAP_AT) {
            out += '\n';
            line = 0;
        } else if (!out.empty()) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
    }
    return out;
}

std::vector<TooltipLine> blueprint_tooltip_lines(std::string_view display_name, std::string_view description,
                                                 std::optional<std::uint64_t> required_funds) {
    std::vector<TooltipLine> lines{{std::string(display_name), WHITE},
                                   {wrap_tooltip_description(description), DESCRIPTION_COLOR}};
    // Presence is what counts, so a requirement of 0 funds still gets its line.
    if (required_funds) lines.push_back({"Requires funds: " + std::to_string(*required_funds), REQUIREMENT_COLOR});
    lines.push_back({"Requires level Legion Commander", REQUIREMENT_COLOR});
    return lines;
}

float tooltip_height(std::span<const TooltipLine> lines) {
    std::size_t count = 0;
    // An entry counts as one line even when its text is empty. A name, a description wrapped onto
    // two lines and the commander line make 4, so the height is 18 + 64 = 82.
    for (const auto& l : lines) count += 1 + static_cast<std::size_t>(std::ranges::count(l.text, '\n'));
    return 18.0f + 16.0f * static_cast<float>(count);
}

std::vector<ResolvedLegionBuilding> resolve_station_buildings(const std::optional<yeln_protocol::guild::LegionDto>& legion,
                                                              const BuildingCatalog& catalog) {
    std::vector<ResolvedLegionBuilding> out;
    if (!legion) return out;
    out.reserve(legion->buildings.size());
    for (const auto& b : legion->buildings) {
        const auto def = blueprint_definition(b.item_template_id, catalog);
        if (!def) continue;
        out.push_back(ResolvedLegionBuilding{def->model, def->mesh_class, b.map_x, b.map_y, b.rotation_quarter_turns,
                                             b.id, def->width, def->height});
    }
    // A fixed order matters to apply_station_buildings, whose comparison would otherwise take the
    // same buildings in another order for a change.
    std::ranges::stable_sort(out, {}, &ResolvedLegionBuilding::id);
    return out;
}

bool apply_station_buildings(LegionStationBuildingState& state, std::vector<ResolvedLegionBuilding> buildings) {
    // The revision must move only on a real difference, so the comparison comes before the list is
    // moved in.
    if (buildings == state.buildings) return false;
    state.buildings = std::move(buildings);
    ++state.revision;
    return true;
}

}  // namespace yeln_client::dfm_legion_blueprint_ui
