// The radar's zoom and stacking, the path dots, the icon list and the round
// view, the clock's daylight saving and the realm emblems, on plain data.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "maps_pvp/radar_clock.hpp"
#include "maps_pvp/radar_map.hpp"

using namespace yeln_client::dfm_gameplay_map_ui;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

// Checks the radar and map rules by passing in plain values and comparing what comes back with
// numbers worked out by hand; no app or renderer runs, and the tests share no state. Two helpers
// build the inputs: one makes control events whose id and tag stay empty unless given, the other
// makes UTC times. Many cases sit just on either side of a limit, such as the last zoom level, the
// edge of the disc or the second of a clock change, so a shifted limit makes one of them fail.
DfmControlActivated press(std::string form, std::string name, std::optional<std::uint32_t> id = std::nullopt,
                          std::optional<std::uint32_t> tag = std::nullopt) {
    DfmControlActivated a;
    a.form_name = std::move(form);
    a.control_name = std::move(name);
    a.component_id = id;
    a.tag = tag;
    return a;
}

// Adds the time of day to the calendar date without applying any time zone, so the clock test
// states its instants in UTC.
std::chrono::sys_seconds utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

}  // namespace

TEST(RadarZoom, ButtonsByNameOrByIdStepWithinTheTable) {
    // Level 2 has a factor of 1 and shows the full 153 units. Level 4, reached below, has a factor
    // of 2 and shows half of that, 76.5.
    EXPECT_FLOAT_EQ(153.0f / zoom_factor(2), 153.0f);
    std::size_t level = 2;
    // Three steps out from level 2 give 3, 4 and 4 again, since the last level holds.
    for (int i = 0; i < 3; ++i) level = zoom_after(level, press("FORMRADAR", "BtnZoomOut"));
    EXPECT_EQ(level, 4u);
    EXPECT_FLOAT_EQ(153.0f / zoom_factor(level), 76.5f);
    // Names are compared without regard to case, and zooming in at level 0 stays at 0.
    EXPECT_EQ(zoom_after(0, press("formradar", "btnzoomin")), 0u);
    EXPECT_EQ(zoom_after(2, press("FORMRADAR", "Other", 11, 1)), 3u) << "ComponentId 11, Tag 1 zooms out";
    EXPECT_EQ(zoom_after(2, press("FORMRADAR", "Other", 11, 0)), 1u);
    EXPECT_EQ(zoom_after(2, press("FORMMAP", "btnzoomout", 11, 1)), 2u) << "another form's control";
    EXPECT_EQ(zoom_after(2, press("FORMRADAR", "Other", 11)), 2u) << "an id without a tag";
    // A level beyond the table gets the factor of the last level instead of reading past its end.
    EXPECT_FLOAT_EQ(zoom_factor(99), 2.0f);
    EXPECT_EQ(radar_control_z("panelRADAR"), 1);
    EXPECT_EQ(radar_control_z("PANELMAPNAME"), 5);
    EXPECT_EQ(radar_control_z("BtnRegion"), 4);
}

TEST(PathDots, EveryThreeAndAHalfUnitsAlongEachSegmentAtMost256) {
    struct Case {
        float length;
        std::vector<float> at;  // distances from the start
    };
    // At 7 units a dot falls exactly on the end point. At 8 the remaining unit gets none. A
    // segment of 2, shorter than the spacing, still gets one dot at its end.
    const Case cases[] = {{7.0f, {3.5f, 7.0f}}, {8.0f, {3.5f, 7.0f}}, {2.0f, {2.0f}}};
    for (const auto& c : cases) {
        // The height drops by 10 along the line but must not count. Measured in three dimensions
        // the 7 unit segment would be about 12.2 long and get a third dot.
        const std::vector<glm::vec3> line{{10.0f, 5.0f, 20.0f}, {10.0f + c.length, -5.0f, 20.0f}};
        const auto dots = path_dots(line);
        ASSERT_EQ(dots.size(), c.at.size()) << c.length;
        for (std::size_t i = 0; i < dots.size(); ++i) EXPECT_NEAR(dots[i].x, 10.0f + c.at[i], 1e-4f);
    }
    std::vector<glm::vec3> long_line;
    // 301 points make 300 segments of one dot each, which is cut off at 256.
    for (int i = 0; i <= 300; ++i) long_line.push_back({static_cast<float>(i) * 3.5f, 0.0f, 0.0f});
    EXPECT_EQ(path_dots(long_line).size(), 256u);
    // A repeated point adds nothing; a NaN segment is skipped rather than looping.
    EXPECT_EQ(path_dots(std::vector<glm::vec3>{{0, 0, 0}, {0, 9, 0}, {3.5f, 0, 0}}).size(), 1u);
    EXPECT_TRUE(path_dots(std::vector<glm::vec3>{{0, 0, 0}, {std::nanf(""), 0, 0}}).empty());
}

TEST(MapPixels, TheRadarKeepsOnlyItsRoundViewAndTheAreaMapScales) {
    const std::array<double, 2> player{100.0, 100.0};
    // The player sits at the view's centre, 76.5, and the icon is 60 units further along x, which
    // gives 136.5.
    const auto kept = map_pixel(false, {160.0f, 100.0f}, player, 1.0f);
    ASSERT_TRUE(kept);
    EXPECT_FLOAT_EQ(kept->x, 136.5f);
    EXPECT_FALSE(map_pixel(false, {200.0f, 100.0f}, player, 1.0f)) << "beyond 153";
    EXPECT_TRUE(map_pixel(false, {150.0f, 150.0f}, player, 1.0f)) << "70.7 from the centre";
    // An offset of 70 on both axes lands at 146.5, still inside the 153 square, but it is about 99
    // from the centre and the disc's radius is 76.5.
    EXPECT_FALSE(map_pixel(false, {170.0f, 170.0f}, player, 1.0f)) << "inside the square, outside the disc";
    // The area map ignores the player and only scales: 256 becomes 416, a factor of 1.625.
    EXPECT_EQ(map_pixel(true, {256.0f, 0.0f}, player, 1.0f), glm::vec2(416.0f, 0.0f));
}

TEST(MapIcons, NpcsUseTheirMapPointAxisByAxisThenPortals) {
    // A zero means no map point on that axis, and the position is used there. The first NPC has 0
    // and 90, so x comes from the position and it lands at (30, 90); the second has 50 and 0 and
    // lands at (50, 2).
    const std::vector<NpcPlacement> npcs{{{30.0f, 0.0f, 40.0f}, 0, 90}, {{1.0f, 0.0f, 2.0f}, 50, 0}};
    std::vector<yeln_client::scene_portals::ScenePortal> portals(1);
    // The portal's coordinates are taken over unclamped, so -20 stays -20; its height is dropped.
    portals[0].source_position = {300.0f, 5.0f, -20.0f};
    const auto icons = map_icons(npcs, portals);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0], (MapIcon{30.0f, 90.0f, NPC_ICON_CELL, false}));
    EXPECT_EQ(icons[1], (MapIcon{50.0f, 2.0f, NPC_ICON_CELL, false}));
    EXPECT_EQ(icons[2], (MapIcon{300.0f, -20.0f, PORTAL_ICON_CELL, true}));
    // Cells are 12 pixels square: 16 and 13 are three cells apart in the same row, and their left
    // edges, 60 and 24, differ by 36.
    EXPECT_EQ(icon_cell_rect(16), (engine::ImageRect{{60, 12}, {72, 24}}));
    EXPECT_EQ(icon_cell_rect(13), (engine::ImageRect{{24, 12}, {36, 24}}));
    EXPECT_TRUE(icon_drawn(icons[0], true, true));
    EXPECT_FALSE(icon_drawn(icons[0], true, false)) << "the radar shows portals only";
    EXPECT_TRUE(icon_drawn(icons[2], true, false));
    EXPECT_FALSE(icon_drawn({0, 0, 41, true}, true, true));
    EXPECT_TRUE(icon_drawn({0, 0, 41, true}, false, true)) << "without the atlas only cell 0 is dropped";
    EXPECT_FALSE(icon_drawn({0, 0, 0, true}, false, true));
}

TEST(RadarClock, CentralEuropeanTimeSwitchesAtOneInTheMorningUtc) {
    struct Case {
        std::chrono::sys_seconds at;
        const char* text;
    };
    // The first two pairs are one second apart. In March the clock jumps from 01:59 to 03:00, in
    // October it falls back from 02:59 to 02:00. The January case passes midnight, and the July
    // one shows the two hour summer offset and the leading zeros.
    const Case cases[] = {
        {utc(2026, 3, 29, 0, 59, 59), "01:59"}, {utc(2026, 3, 29, 1, 0, 0), "03:00"},
        {utc(2026, 10, 25, 0, 59, 59), "02:59"}, {utc(2026, 10, 25, 1, 0, 0), "02:00"},
        {utc(2026, 1, 14, 23, 30, 0), "00:30"}, {utc(2026, 7, 4, 6, 5, 0), "08:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(radar_clock_text(c.at), c.text);
}

TEST(RealmEmblem, IndexesClampAndMapToTheirColumns) {
    // Columns are 32 pixels wide and index 0 starts at 32, so index 3 starts at 128. Below, -2 is
    // clamped to 0 and 9 to 5, whose column starts at 192.
    EXPECT_EQ(realm_emblem_rect(clamp_realm(3)), (engine::ImageRect{{128, 24}, {160, 64}}));
    EXPECT_EQ(realm_emblem_rect(clamp_realm(-2)), (engine::ImageRect{{32, 24}, {64, 64}}));
    EXPECT_EQ(realm_emblem_rect(clamp_realm(9)), (engine::ImageRect{{192, 24}, {224, 64}}));
}

TEST(RadarFragment, TheDiscItsRimAndTheMapsEdges) {
    // The sampler returns red everywhere, so any other colour must come from the fragment function
    // itself.
    const auto red = [](glm::vec2) { return glm::vec4(1, 0, 0, 1); };
    const glm::vec4 params{128.0f, 128.0f, 256.0f, 256.0f};  // the whole map across the disc
    EXPECT_EQ(radar_map_fragment({0.0f, 0.0f}, params, red), glm::vec4(0.0f)) << "outside the disc";
    EXPECT_EQ(radar_map_fragment({0.5f, 0.5f}, params, red), glm::vec4(1, 0, 0, 0.94f));
    const glm::vec4 rim = radar_map_fragment({0.5f, 0.004f}, params, red);  // d = 0.496, half way through the rim
    // The rim fades from full strength at 0.492 to nothing at the disc's edge, 0.5. Half way
    // through, 0.94 has dropped to 0.47.
    EXPECT_NEAR(rim.a, 0.94f * 0.5f, 1e-3f);
    // The player at the map's corner (0, 0): m = 0 at uv 0.5 samples; a hair beyond is dark.
    const glm::vec4 corner{0.0f, 0.0f, 100.0f, 256.0f};
    EXPECT_EQ(radar_map_fragment({0.5f, 0.5f}, corner, red), glm::vec4(1, 0, 0, 0.94f));
    // The sampled point is the player's position plus the offset from 0.5 times the span: 0 -
    // 0.001 * 100 = -0.1. That is off the map, so the dark fill with its own alpha of 0.72 is
    // used.
    EXPECT_EQ(radar_map_fragment({0.499f, 0.5f}, corner, red), glm::vec4(0.02f, 0.04f, 0.06f, 0.72f));
    const glm::vec4 far{256.0f, 256.0f, 100.0f, 256.0f};
    EXPECT_EQ(radar_map_fragment({0.5f, 0.5f}, far, red), glm::vec4(1, 0, 0, 0.94f)) << "m = 256 is on the map";
    // The same sum at the far edge gives 256 + 0.1, just outside, so both edges themselves still
    // belong to the map.
    EXPECT_EQ(radar_map_fragment({0.501f, 0.5f}, far, red).a, 0.72f);
}
