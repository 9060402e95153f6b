// Something to walk about in the world scenes: a navigation wall across the
// ground in front of the huts (the player walks round its ends), a low
// bridge whose collision plate carries the player one unit above the ground,
// and the game's mouse pointer (an arrow on the dark-green colour key).

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <yeln_fixture/blk.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "sample_parts.hpp"
#include "scenery_kit.hpp"
#include "yeln_sample/sample_game_dir.hpp"

namespace yeln_sample {

namespace {

const std::string MAP = "map.bhl";
const std::string UI = "interface.bhl";
constexpr std::uint32_t GRID = 256;
constexpr std::uint32_t BRIDGE_DEFINITION = 40;
constexpr std::uint32_t BRIDGE_INSTANCE = 40;

// The wall: world x 118 … 126 at world z 116 (between the spawn and the huts).
constexpr int WALL_X0 = 118, WALL_X1 = 126, WALL_Z = 116;
// The bridge's middle, east of the spawn.
constexpr float BRIDGE_X = 140.0f, BRIDGE_Z = 110.0f;

// The bridge's height on the slope, in the SCE's units: a placement's height
// is its own, not the ground's.
std::int32_t bridge_height() { return static_cast<std::int32_t>(std::lround(5.0f * scenery::ground_at(BRIDGE_X))); }

std::vector<std::uint8_t> walk_grid() {
    std::vector<std::uint8_t> cells(std::size_t{GRID} * GRID, 0);
    for (int x = WALL_X0; x <= WALL_X1; ++x) {
        const int column = static_cast<int>(GRID) - 1 - x;  // world x runs opposite to the columns
        cells[static_cast<std::size_t>(column) + std::size_t{WALL_Z} * GRID] = 1;
    }
    return yeln_fixture::blk_file(GRID, cells);
}

// A 16 × 6 unit deck (five model units to one world unit), two units deep.
// Models stand 2.5 model units below their origin on their spot, so the box
// runs from -2.5 to 7.5: one unit into the ground and its top one unit above
// it. Its "m_hd" plate is the same box, walked on but not drawn.
void add_bridge(Archives& archives) {
    const auto deck = yeln_fixture::lit_box_geometry({-40, -2.5f, -15}, {40, 7.5f, 15});
    yeln_fixture::AtmSection visible{"m_bridge", deck};
    visible.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_wood")});
    yeln_fixture::AtmSection plate{"m_hd", deck};
    plate.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_wood")});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_BRIDGE.OBJ", yeln_fixture::atm_file(visible, {plate}));
}

// A 16 × 16 arrow pointing up-left from its tip at (1, 1), on the colour key.
std::vector<std::uint8_t> cursor_pixels() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool arrow = x >= 1 && y >= 1 && x <= y && x + y < 22;
            const bool edge = arrow && (x == 1 || x == y || x + y == 21);
            const std::array<std::uint8_t, 4> px = !arrow ? std::array<std::uint8_t, 4>{0, 64, 0, 255}
                                                   : edge ? std::array<std::uint8_t, 4>{20, 20, 20, 255}
                                                          : std::array<std::uint8_t, 4>{250, 235, 180, 255};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    }
    return rgba;
}

}  // namespace

void add_walk_course_placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>& definitions,
                                std::vector<yeln_fixture::SceObjectPlacementSpec>& placements) {
    definitions.push_back({BRIDGE_DEFINITION, 0, 0, "m_sample_bridge"});
    yeln_fixture::SceObjectPlacementSpec bridge;
    bridge.instance_id = BRIDGE_INSTANCE;
    bridge.definition_id = BRIDGE_DEFINITION;
    bridge.x = scenery::sce_x(BRIDGE_X);
    bridge.y = bridge_height();
    bridge.z = static_cast<std::int32_t>(5.0f * BRIDGE_Z);
    placements.push_back(bridge);
}

SampleBridge sample_bridge() {
    const float placed = static_cast<float>(bridge_height()) / 5.0f;
    return {BRIDGE_X, BRIDGE_Z, placed + 1.0f, scenery::ground_at(BRIDGE_X)};
}

void add_walk_course(Archives& archives) {
    const auto grid = walk_grid();
    for (const char* blk : {"MAP\\10100.BLK", "MAP\\10300.BLK"}) archives.add(MAP, blk, grid);
    add_bridge(archives);
    const auto pixels = cursor_pixels();
    archives.add(UI, "INTERFACE\\GCGENERAL\\SC.DDS", yeln_fixture::rgba_dds(16, 16, pixels));
}

}  // namespace yeln_sample
