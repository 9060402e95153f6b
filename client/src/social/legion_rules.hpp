#pragma once
// The legion screens' plain rules: the station map's occupied areas and the
// overlap test, cursor to map units, the blueprint tooltip's lines, the
// quest decisions they send, and the station's building list from a guild
// snapshot.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "social/building_catalog.hpp"
#include "statics/static_thing_spawner.hpp"
#include "yeln_protocol/guild.hpp"

namespace yeln_client::dfm_legion_blueprint_ui {

using static_thing_spawner::LegionStationBuildingState;
using static_thing_spawner::ResolvedLegionBuilding;

inline constexpr float MAP_UNITS = 256.0f;
inline constexpr float PIXELS_PER_UNIT = 1.625f;
inline constexpr std::uint16_t DEFAULT_FOOTPRINT = 4;

// A rectangle on the station map by its centre and size, in map units.
struct MapRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

inline constexpr std::array<MapRect, 9> FIXED_STATION_AREAS{{{76, 150, 8, 8},
                                                             {155, 77, 16, 16},
                                                             {178, 116, 8, 8},
                                                             {70, 80, 8, 8},
                                                             {70, 110, 8, 8},
                                                             {70, 130, 8, 8},
                                                             {105, 135, 8, 8},
                                                             {130, 105, 16, 16},
                                                             {130, 145, 8, 8}}};

// Strict on both axes: rectangles that only touch do not overlap.
bool rects_overlap(const MapRect& a, const MapRect& b);
// Over a fixed area or any of the station's buildings.
bool proposal_blocked(const MapRect& proposal, std::span<const ResolvedLegionBuilding> buildings);

// A footprint that fits on the map at all (each side at most 256 units).
bool footprint_fits(std::uint16_t width, std::uint16_t height);

// Where the cursor points on the map: the unrounded centre (for the
// proposal node) and the map units sent to the server.
struct MapPoint {
    float fx = 0.0f, fy = 0.0f;
    std::uint16_t map_x = 0, map_y = 0;
};
// `offset` is the cursor relative to the map's top-left corner and `size`
// the map's size, both in logical pixels; the footprint must fit.
std::optional<MapPoint> cursor_to_map(float offset_x, float offset_y, float size_x, float size_y,
                                      std::uint16_t footprint_width, std::uint16_t footprint_height);

std::string buy_blueprint_quest_id(std::string_view template_id);
std::string place_blueprint_quest_id(std::string_view key, std::string_view template_id, std::uint16_t x,
                                     std::uint16_t y);

// Words separated by one blank, a new line before a word that would make a
// line of 44 bytes or more.
std::string wrap_tooltip_description(std::string_view description);

struct TooltipLine {
    std::string text;
    std::uint32_t color = 0;
};
std::vector<TooltipLine> blueprint_tooltip_lines(std::string_view display_name, std::string_view description,
                                                 std::optional<std::uint64_t> required_funds);
// 18 plus 16 per line of text.
float tooltip_height(std::span<const TooltipLine> lines);

// The station's buildings of a snapshot's legion that the catalogue knows,
// sorted by id; the size travels along for the overlap test.
std::vector<ResolvedLegionBuilding> resolve_station_buildings(const std::optional<yeln_protocol::guild::LegionDto>& legion,
                                                              const BuildingCatalog& catalog);

// Replaces the list when it differs and counts the change; false when equal.
bool apply_station_buildings(LegionStationBuildingState& state, std::vector<ResolvedLegionBuilding> buildings);

}  // namespace yeln_client::dfm_legion_blueprint_ui
