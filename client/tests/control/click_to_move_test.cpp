#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/click_to_move.hpp"
#include "expect_near.hpp"
#include "movement_fixture.hpp"

using namespace yeln_client;
using namespace yeln_client::click_to_move;
using glm::vec3;
using movement_fixture::expect_near;

TEST(ClickToMoveRules, PathRequestsSnapUnwalkableGoalsAndEndAtTheTarget) {
    const auto terrain = movement_fixture::terrain(50, 50);  // ground at 10
    const auto nav = movement_fixture::wall_navigation(110, 0, 200);   // a wall at x 110 with a way round
    const auto sealed = movement_fixture::wall_navigation(110, 0, 255);  // the same across the whole map
    ClickToMoveState s;

    request_path_to({105.3f, 99, 120.7f}, {100, 10, 100}, terrain, &nav, s);
    ASSERT_FALSE(s.waypoints.empty());
    expect_near(s.waypoints.back(), {105.3f, 10, 120.7f});  // the exact target, not its cell's centre
    expect_near(*s.destination, s.waypoints.back());
    ASSERT_EQ(s.display_path.size(), s.waypoints.size() + 1);
    expect_near(s.display_path.front(), {100, 10, 100});
    for (const vec3& p : s.waypoints) EXPECT_NEAR(p.y, 10.0f, 1e-4f);

    request_path_to({110.5f, 0, 50}, {100, 10, 100}, terrain, &nav, s);  // on the wall: the nearest free cell
    ASSERT_FALSE(s.waypoints.empty());
    EXPECT_NEAR(std::fabs(s.waypoints.back().x - 110.5f), 1.0f, 1e-3f);
    EXPECT_NEAR(s.waypoints.back().z, 50.5f, 1e-3f);

    request_path_to({150, 0, 100}, {100, 10, 100}, terrain, &sealed, s);  // behind the wall: unreachable
    EXPECT_EQ(s, ClickToMoveState{});

    // A thick block of wall: its middle is more than 16 cells from walkable ground.
    scene_navigation::SceneNavigation solid = sealed;
    for (int col = 60; col < 200; ++col)
        for (int row = 60; row < 200; ++row) solid.grid.cells[static_cast<std::size_t>(col + row * 256)] = 1;
    s.waypoints = {{1, 1, 1}};
    request_path_to({128, 0, 128}, {100, 10, 20}, terrain, &solid, s);
    EXPECT_EQ(s, ClickToMoveState{});

    request_path_to({300, 0, -5}, {100, 10, 100}, terrain, nullptr, s);  // no grid: one straight, clamped point
    ASSERT_EQ(s.waypoints.size(), 1u);
    expect_near(s.waypoints[0], {256, 10, 0});
}

TEST(ClickToMoveRules, RayToSegmentDistances) {
    const vec3 o{0, 0, 0}, d{0, 0, -1};
    struct Case {
        vec3 a, b;
        float distance;
    };
    const float far = std::numeric_limits<float>::max();
    const Case cases[] = {
        {{1, -1, -5}, {1, 1, -5}, 1.0f},      // beside the ray, ahead
        {{0, 2, -5}, {0, 4, -5}, 2.0f},       // nearest end of the segment
        {{0, -1, 5}, {0, 1, 5}, far},         // behind the origin: never hit
        {{0.3f, 0, -3}, {0.3f, 0, -3}, 0.3f}, // a point
        {{-1, 0, -2}, {1, 0, -2}, 0.0f},      // crossing the ray
        {{0, 0, -4}, {0, 0, -8}, 0.0f},       // along the ray
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ray_distance_to_segment(o, d, cases[i].a, cases[i].b), cases[i].distance, 1e-4f);
    }

    const engine::Ray3d ray{{0, 1, 10}, {0, 0, -1}};
    EXPECT_TRUE(ray_hits_actor(ray, {.players = {{0.4f, 0, 0}}}));
    EXPECT_FALSE(ray_hits_actor(ray, {.players = {{0.6f, 0, 0}}}));
    EXPECT_TRUE(ray_hits_actor(ray, {.monsters = {{0.9f, 0.5f, 0}}}));
    EXPECT_FALSE(ray_hits_actor(ray, {.monsters = {{0, 0.5f, 20}}}));  // behind
    EXPECT_FALSE(ray_hits_actor(ray, {.npcs = {{{1.0f, 0, 0}}}}));
    EXPECT_TRUE(ray_hits_actor(ray, {.npcs = {{{1.0f, 0, 0}, true}}}));
    EXPECT_TRUE(is_dundory_npc("", "npc_DunDory_2"));
    EXPECT_TRUE(is_dundory_npc("Old Dundory", "x"));
    EXPECT_FALSE(is_dundory_npc("Dun Dory", "x"));
}

TEST(ClickToMoveRules, GroundUnderTheCursorOnASlopeAndFromBelow) {
    const auto slope = [](float, float z) { return 0.5f * z; };
    struct Case {
        engine::Ray3d ray;
        std::optional<vec3> hit;
    };
    const vec3 down = glm::normalize(vec3{0, -1, 1});
    const Case cases[] = {
        {{{0, 20, 0}, down}, vec3{0, 20.0f / 3.0f, 40.0f / 3.0f}},  // meets y = 0.5 z at z = 13.33
        {{{3, -5, 10}, down}, vec3{3, -5, 10}},                      // under the ground: the camera itself
        {{{0, 2000, 0}, vec3{0, -1, 0}}, vec3{0, 0, 0}},             // beyond the march: the flat plane
        {{{0, 20, 0}, vec3{0, 1, 0}}, std::nullopt},                 // looking up
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto hit = ray_ground_point(cases[i].ray, slope);
        ASSERT_EQ(hit.has_value(), cases[i].hit.has_value());
        if (hit) expect_near(*hit, *cases[i].hit, 2e-3f);
    }
}

TEST(ClickToMoveRules, RadarFaceMapPanelAndCoordinateText) {
    const std::array<double, 2> centre{100.0, 50.0};
    const glm::vec2 middle{24 + 76.5f, 24 + 76.5f};
    struct Case {
        glm::vec2 local;
        std::optional<vec3> target;
    };
    const Case cases[] = {
        {middle, vec3{100, 0, 50}},                      // the player's own position
        {middle + glm::vec2{30, 0}, vec3{130, 0, 50}},   // one pixel, one unit
        {{24 + 5, 24 + 5}, std::nullopt},                // a corner outside the round face
        {{10, 100}, std::nullopt},                       // the frame around the face
        {middle + glm::vec2{0, -76.5f}, vec3{100, 0, 0}},  // clamped to the map
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto t = radar_point(cases[i].local, centre);
        ASSERT_EQ(t.has_value(), cases[i].target.has_value());
        if (t) expect_near(*t, *cases[i].target);
    }
    expect_near(world_map_point({50, 150}, {200, 300}), {64, 0, 128});

    struct Text {
        const char* text;
        std::optional<float> value;
    };
    for (const Text& t : {Text{" 12.5 ", 12.5f}, Text{"300", 256.0f}, Text{"-5", 0.0f}, Text{"", std::nullopt},
                          Text{"abc", std::nullopt}, Text{"inf", std::nullopt}, Text{"1e999", std::nullopt},
                          Text{"7x", std::nullopt}}) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(parse_map_coordinate(t.text), t.value);
    }
}
