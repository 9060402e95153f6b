#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include <yeln_fixture/blk.hpp>

#include "scene/scene_navigation.hpp"

using namespace yeln_client::scene_navigation;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Row r of the grid is rows[r]; '#' is blocked.
SceneNavigation navigation(std::vector<std::string_view> rows, float mirror_x) {
    SceneNavigation nav;
    nav.grid.cells = yeln_fixture::blk_cells_from_ascii(rows);
    nav.grid.size = static_cast<std::uint32_t>(rows.size());
    nav.mirror_x = mirror_x;
    return nav;
}

}  // namespace

TEST(SceneNavigation, WorldPointsMapToMirroredCells) {
    const auto nav = navigation({"..#.", "....", "....", "...."}, 10.0f);
    struct Case {
        float x, z, radius;
        bool walkable;
    };
    const Case cases[] = {
        {9.5f, 0.5f, 0.0f, true},     // cell (0, 0)
        {10.01f, 0.5f, 0.0f, false},  // column -1
        {7.5f, 0.5f, 0.0f, false},    // cell (2, 0) is blocked
        {9.5f, 4.5f, 0.0f, false},    // row 4 is past the grid
        {NaN, 0.5f, 0.0f, false},     // NaN is not ground anywhere
        {9.5f, NaN, 0.2f, false},
        {std::numeric_limits<float>::infinity(), 0.5f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z);
        EXPECT_EQ(nav.is_walkable(c.x, c.z, c.radius), c.walkable);
    }
    EXPECT_FALSE(nav.is_native_coordinate_walkable(NaN, 0.0f));
    EXPECT_TRUE(nav.is_native_coordinate_walkable(0.0f, 0.0f));
    EXPECT_EQ(grid_index(NaN), 0);
    EXPECT_EQ(grid_index(3e9f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(grid_index(-3e9f), std::numeric_limits<std::int32_t>::min());
}

TEST(SceneNavigation, RadiusChecksAxisNeighboursThenCorners) {
    struct Case {
        const char* name;
        std::vector<std::string_view> rows;
        float a, b;  // grid-space point
    };
    const Case cases[] = {
        {"axis", {"....", ".#..", "....", "...."}, 1.5f, 0.1f},
        {"corner", {"....", "....", "..#.", "...."}, 1.9f, 1.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto nav = navigation(c.rows, 10.0f);
        EXPECT_TRUE(nav.is_walkable(10.0f - c.a, c.b, 0.0f));
        EXPECT_FALSE(nav.is_walkable(10.0f - c.a, c.b, 0.2f));
    }
}

TEST(SceneNavigation, PathsSnapTheGoalWithinSixteenCells) {
    const auto nav = navigation({".....", ".....", "....#", ".....", "....."}, 5.0f);
    // Goal in the blocked cell (4, 2): the search ends at a walkable neighbour.
    const auto path = nav.find_world_path({4.5f, 0.0f, 0.5f}, {0.5f, 3.0f, 2.5f});
    ASSERT_TRUE(path);
    ASSERT_FALSE(path->empty());
    EXPECT_EQ(path->front(), cell_centre_world(5.0f, 0, 0));
    for (const auto& p : *path) EXPECT_EQ(p.y, 0.0f);
    EXPECT_TRUE(nav.is_walkable(path->back().x, path->back().z, 0.0f));

    // A goal more than sixteen cells from any walkable cell yields no path.
    std::vector<std::string> rows(40, std::string(40, '#'));
    rows[0][0] = '.';
    const std::vector<std::string_view> views(rows.begin(), rows.end());
    const auto walled = navigation(views, 40.0f);
    EXPECT_FALSE(walled.find_world_path(cell_centre_world(40.0f, 0, 0), cell_centre_world(40.0f, 39, 39)));
    EXPECT_FALSE(nav.find_world_path({NaN, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}));

    // Ties go to the first cell in row-major order: (4, 1) before (3, 2) and (4, 3).
    EXPECT_EQ(nav.nearest_walkable_world(0.5f, 2.5f, 2), cell_centre_world(5.0f, 4, 1));
    EXPECT_FALSE(walled.nearest_walkable_world(0.5f, 39.5f, 16));
}

TEST(SceneNavigation, ClampKeepsPointsInsideTheExtent) {
    const TerrainExtent extent{5.0f, -128.0f, 384.0f, 512.0f};
    EXPECT_EQ(clamp_world_point(-500.0f, 1000.0f, extent), std::make_pair(-128.0f, 384.0f));
    EXPECT_EQ(clamp_world_point(10.0f, 20.0f, extent), std::make_pair(10.0f, 20.0f));
    // A reversed extent never comes from the terrain data; the point is left alone.
    EXPECT_EQ(clamp_world_point(10.0f, 20.0f, {5.0f, 9.0f, 1.0f, 0.0f}), std::make_pair(10.0f, 20.0f));
}
