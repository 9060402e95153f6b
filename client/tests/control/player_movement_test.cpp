#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

#include "expect_near.hpp"
#include "movement_fixture.hpp"

using namespace yeln_client;
using namespace movement_fixture;
using engine::KeyCode;
using glm::vec3;
using movement_fixture::expect_near;

namespace {

pm::ClickToMoveState path_of(std::vector<vec3> points) {
    pm::ClickToMoveState s;
    s.waypoints = points;
    s.display_path = points;
    s.destination = points.empty() ? std::nullopt : std::optional{points.back()};
    return s;
}

}  // namespace

TEST(PlayerMovementRules, NextDeltaSkipsReachedWaypointsAndClearsAtTheEnd) {
    struct Case {
        std::vector<vec3> points;
        std::optional<vec3> delta;
        std::size_t next;
        bool cleared;
    };
    const Case cases[] = {
        {{{5, 0, 0}}, vec3{5, 0, 0}, 0, false},
        {{{0.1f, 0, 0.1f}, {3, 0, 4}}, vec3{3, 0, 4}, 1, false},   // 0.141 away: reached
        {{{0.18f, 0, 0}, {0, 0, -2}}, vec3{0, 0, -2}, 1, false},  // exactly 0.18: reached
        {{{0.19f, 0, 0}}, vec3{0.19f, 0, 0}, 0, false},
        {{{0.1f, 0, 0}, {0, 0, 0.1f}}, std::nullopt, 0, true},    // all within reach
        {{}, std::nullopt, 0, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        pm::ClickToMoveState s = path_of(cases[i].points);
        const auto delta = s.next_delta(0.0f, 0.0f);
        ASSERT_EQ(delta.has_value(), cases[i].delta.has_value());
        if (delta) expect_near(*delta, *cases[i].delta);
        EXPECT_EQ(s.next_waypoint, cases[i].next);
        EXPECT_EQ(s == pm::ClickToMoveState{}, cases[i].cleared);
    }
}

TEST(PlayerMovementRules, WalkableMovementSlidesAlongWallsAndClampsToBounds) {
    // A wall in the cells at world x 110…111 from z 90 to 110.
    const auto nav = wall_navigation(110, 90, 110);
    struct Case {
        vec3 from;
        float dx, dz;
        bool with_nav;
        std::optional<vec3> to;
    };
    const Case cases[] = {
        {{100, 2, 100}, 1, 1, true, vec3{101, 2, 101}},
        {{109.5f, 2, 100}, 1, 1, true, vec3{109.5f, 2, 101}},      // into the wall: slides along z
        {{109.5f, 2, 100}, 1, 0, true, vec3{109.5f, 2, 100}},      // head on: the slide stands still
        {{109.5f, 2, 100}, 0.2f, 1, true, vec3{109.7f, 2, 101}},   // the radius just clears the wall
        {{110.5f, 2, 111.5f}, 0.5f, -1, true, vec3{111, 2, 111.5f}},  // past its end: slides along x
        {{109.85f, 2, 100}, 1, 1, true, vec3{109.5f, 2, 100.5f}},  // standing where the radius touches: back to
                                                                    // the cell's middle (see the test below)
        {{255, 2, 10}, 5, -20, false, vec3{256, 2, 0}},            // clamped, not refused
        {{255, 2, 10}, 5, -20, true, std::nullopt},                // the edge cell is off the grid
        {{109.5f, 2, 100}, 1, 0, false, vec3{110.5f, 2, 100}},     // no grid: anywhere in bounds
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const auto to = pm::resolve_walkable_movement(c.from, c.dx, c.dz, c.with_nav ? &nav : nullptr, 0.0f, 256.0f);
        ASSERT_EQ(to.has_value(), c.to.has_value());
        if (to) expect_near(*to, *c.to);
    }
}

// Off the walkable ground (a spawn on the terrain's corner, which lies past
// the grid's last column, or a correction into a wall) every step leads back:
// the keys' step when it ends nearer to walkable ground, else a step of its
// length towards the nearest walkable cell.
TEST(PlayerMovementRules, OffTheWalkableGroundEveryStepLeadsBackTowardsIt) {
    const auto open = wall_navigation(110, 90, 110);
    auto blocked = open;
    blocked.grid.cells.assign(blocked.grid.cells.size(), 1);
    struct Case {
        const yeln_client::scene_navigation::SceneNavigation* nav;
        vec3 from;
        float dx, dz;
        std::optional<vec3> to;
    };
    const Case cases[] = {
        {&open, {0, 2, 0}, 0, 0.1f, vec3{0, 2, 0.1f}},
        {&open, {0, 2, 0}, 0.1f, 0, vec3{0.1f, 2, 0}},
        {&open, {0, 2, 0}, 0.3f, 0.3f, vec3{0.3f, 2, 0.3f}},   // straight onto the ground
        {&open, {0, 2, 0}, -0.1f, -0.1f, vec3{0.1f, 2, 0.1f}},  // clamped in place: towards the cell
        {&open, {0.5f, 2, 0}, 0.1f, 0, vec3{0.5f, 2, 0.1f}},     // along the edge, away from the cell's middle
        {&open, {0, 2, 0.5f}, 0, 0.1f, vec3{0.1f, 2, 0.5f}},     // up the edge past the grid: in towards it
        {&open, {0, 2, 0.48f}, 0, 0, std::nullopt},               // no step, no move
        // Where the optimised build held a player running on the spot: the
        // key's step leads away, and x held at the edge is where he stands.
        {&open, {0, 2, 0.55214775f}, 0, 0.15546405f, vec3{0.15416f, 2, 0.53607f}},
        {&open, {110.2f, 2, 100}, -0.2f, 0, vec3{110, 2, 100}},  // out of the wall on its near side
        {&open, {110.2f, 2, 100}, 0.2f, 0, vec3{110.4f, 2, 100}},  // or on its far side
        {&blocked, {50, 2, 50}, 1, 1, vec3{51, 2, 51}},        // no ground near: nothing to keep to
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const auto to = pm::resolve_walkable_movement(c.from, c.dx, c.dz, c.nav, 0.0f, 256.0f);
        ASSERT_EQ(to.has_value(), c.to.has_value());
        if (to) expect_near(*to, *c.to);
    }
}

// Beyond the terrain's edge (a server that spawns at (-30, -30)) a step
// starts where the player stands: the bounds let it lead back in but never
// farther out, and never carry the player to the edge at once.
TEST(PlayerMovementRules, BeyondTheTerrainsEdgeEveryStepLeadsBackFromWhereThePlayerStands) {
    const auto open = wall_navigation(110, 90, 110);  // its nearest cell to the corner is centred at (0.5, 0.5)
    auto blocked = open;
    blocked.grid.cells.assign(blocked.grid.cells.size(), 1);
    const float back = 0.35f / std::sqrt(2.0f);  // one 0.35 step along the diagonal
    struct Case {
        const yeln_client::scene_navigation::SceneNavigation* nav;
        vec3 from;
        float dx, dz;
        vec3 to;
    };
    const Case cases[] = {
        {&open, {-30, 2, -30}, 0, -0.35f, vec3{-30 + back, 2, -30 + back}},  // away: towards the cell
        {&open, {-30, 2, -30}, 0.35f, 0, vec3{-29.65f, 2, -30}},         // in along x: as the key points
        {&open, {-30, 2, -30}, 0.25f, 0.25f, vec3{-29.75f, 2, -29.75f}},
        {nullptr, {-30, 2, -30}, -0.5f, 0.5f, vec3{-30, 2, -29.5f}},      // no grid: in, never farther out
        {&blocked, {-30, 2, -30}, 0, -0.35f, vec3{-30 + back, 2, -30 + back}},  // no ground: towards the edge
        {&open, {-1000, 2, 50}, 0, -0.35f, vec3{-999.65f, 2, 50}},       // beyond the search: the edge too
        {&open, {300, 2, 100.5f}, 0.35f, 0, vec3{299.65f, 2, 100.5f}},   // past the far edge, away: back in
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const auto to = pm::resolve_walkable_movement(c.from, c.dx, c.dz, c.nav, 0.0f, 256.0f);
        ASSERT_TRUE(to.has_value());
        expect_near(*to, c.to);
    }
}

TEST(PlayerMovementRules, PlatformsCarryThePlayerUnlessOverhead) {
    // A bridge plate 0.4 above a terrain at 10, a roof 3 above it, a plate below the ground.
    const auto plate = [](float y, float x0, float x1) {
        return std::array<vec3, 3>{vec3{x0, y, 0}, vec3{x1, y, 0}, vec3{x0, y, 10}};
    };
    static_thing_spawner::SceneCollisionPlatforms bridge{{plate(10.4f, 0, 10)}};
    static_thing_spawner::SceneCollisionPlatforms roof{{plate(13.0f, 0, 10)}};
    static_thing_spawner::SceneCollisionPlatforms under{{plate(8.0f, 0, 10)}};
    static_thing_spawner::SceneCollisionPlatforms stacked{{plate(10.4f, 0, 10), plate(12.0f, 0, 10)}};
    static_thing_spawner::SceneCollisionPlatforms sky{{plate(1200.0f, 0, 10)}};
    static_thing_spawner::SceneCollisionPlatforms edge_on{{{vec3{0, 5, 0}, vec3{5, 7, 0}, vec3{10, 9, 0}}}};
    struct Case {
        const static_thing_spawner::SceneCollisionPlatforms* plates;
        float x, z;
        std::optional<float> sample;
        float feet, stands;
    };
    const Case cases[] = {
        {&bridge, 2, 2, 10.4f, 10.0f, 10.4f},
        {&bridge, 2, 2, 10.4f, 10.4f, 10.4f},  // standing still keeps the plate height
        {&bridge, 8, 8, std::nullopt, 10.4f, 10.0f},  // off the hypotenuse
        {&bridge, 0, 0, 10.4f, 10.0f, 10.4f},          // on the corner
        {&roof, 2, 2, 13.0f, 10.0f, 10.0f},           // 3 above the feet: overhead
        {&under, 2, 2, 8.0f, 10.0f, 10.0f},           // never lowers the player
        {&stacked, 2, 2, 12.0f, 10.0f, 12.0f},        // highest plate, 2 above the feet
        {&sky, 2, 2, std::nullopt, 10.0f, 10.0f},     // above the ray's top
        {&edge_on, 2, 0, std::nullopt, 10.0f, 10.0f},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const auto sample = c.plates->sample_height(c.x, c.z);
        ASSERT_EQ(sample.has_value(), c.sample.has_value());
        if (sample) {
            EXPECT_NEAR(*sample, *c.sample, 1e-4f);
        }
        EXPECT_NEAR(pm::player_ground_height(10.0f, sample, c.feet), c.stands, 1e-4f);
    }
    // Under a ceiling a roof 3 above a bridge no longer hides the bridge.
    static_thing_spawner::SceneCollisionPlatforms roofed{{plate(10.4f, 0, 10), plate(13.4f, 0, 10)}};
    EXPECT_EQ(roofed.sample_height(2, 2), 13.4f);
    EXPECT_EQ(roofed.sample_height_below(2, 2, 12.9f), 10.4f);
    EXPECT_EQ(pm::player_ground_height(10.0f, std::numeric_limits<float>::quiet_NaN(), 10.0f), 10.0f);
}

TEST(PlayerMovementRules, TravelSpeedsOnFootMountedAndModified) {
    yeln_dfm_client::controller::pet::DfmPetState pets;
    pets.mounts.resize(2);
    pets.mounts[0].instance_id = "a";
    pets.mounts[0].speed = 800;
    pets.mounts[1].instance_id = "b";
    pets.mounts[1].speed = 0;
    struct Case {
        std::optional<std::string> active;
        bool mounted;
        std::uint32_t speed;
    };
    const Case cases[] = {
        {"a", false, 350}, {"a", true, 800}, {"b", true, 0}, {"c", true, 550}, {std::nullopt, true, 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        pets.active_mount_id = c.active;
        EXPECT_EQ(pm::local_player_travel_speed(pets, c.mounted), c.speed);
    }
    EXPECT_FLOAT_EQ(pm::movement_speed(350, 0), 3.5f);
    EXPECT_FLOAT_EQ(pm::movement_speed(350, 150), 5.0f);
    EXPECT_FLOAT_EQ(pm::movement_speed(350, -1000), 0.0f);  // never negative
    EXPECT_FLOAT_EQ(pm::movement_speed(4294967295u, 10), 42949672.95f);  // saturates

    dfm_buff_status_ui::DfmBuffStatusState buffs;
    buffs.own_buffs = {{.skill_id = 1, .expires_at = 5.0, .movement_speed_modifier = 100},
                       {.skill_id = 2, .expires_at = 1.0, .movement_speed_modifier = 1000}};
    buffs.own_debuffs = {{.skill_id = 3, .permanent = true, .movement_speed_modifier = -30}};
    EXPECT_EQ(buffs.active_movement_speed_modifier(2.0), 70);  // the expired one does not count
    buffs.own_buffs.push_back({.skill_id = 4, .permanent = true, .movement_speed_modifier = INT32_MAX});
    EXPECT_EQ(buffs.active_movement_speed_modifier(2.0), static_cast<std::int32_t>(0x80000000u + 69u));  // wraps
}

TEST(PlayerMovementRules, KeysWalkRelativeToTheCamera) {
    // A camera turned a quarter about y looks along −x; its right is −z.
    const engine::Transform turned =
        engine::Transform::from_rotation(glm::angleAxis(std::numbers::pi_v<float> / 2, vec3{0, 1, 0}));
    const engine::Transform straight{};
    const float h = std::sqrt(0.5f);
    struct Case {
        const engine::Transform* camera;
        bool w, a, s, d;
        glm::vec2 dir;
    };
    const Case cases[] = {
        {&straight, true, false, false, false, {0, -1}},
        {&straight, false, false, false, true, {1, 0}},
        {&straight, true, false, false, true, {h, -h}},
        {&straight, true, false, true, false, {0, 0}},  // W and S cancel
        {&straight, false, true, false, true, {0, 0}},
        {&turned, true, false, false, false, {-1, 0}},
        {&turned, false, false, false, true, {0, -1}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const glm::vec2 dir = pm::keyboard_walk_direction(*c.camera, c.w, c.a, c.s, c.d);
        EXPECT_NEAR(dir.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(dir.y, c.dir.y, 1e-5f);
    }
}

TEST(PlayerMovementSystem, KeysWalkAndTurnThePlayerAndCancelAPath) {
    MovementApp t;
    t.path() = path_of({{100, 0, 120}});
    t.hold(KeyCode::KeyW);
    t.frame(0.1f);
    expect_near(t.position(), {100, 0, 99.65f});  // 3.5 units a second along the camera's forward
    EXPECT_EQ(t.path(), pm::ClickToMoveState{});
    // Turned by atan2(dir.x, dir.z) + π: walking along −z is a full turn.
    const glm::quat r = t.world().get<engine::Transform>(t.player)->rotation;
    const vec3 facing = r * vec3{0, 0, 1};
    EXPECT_NEAR(facing.z, 1.0f, 1e-4f);
}

// A spawn beyond the terrain's edge: W (leading farther out) walks the player
// back at walking speed, one 0.35 step a 0.1 s frame, never to the edge at
// once, and the system messages say why, once.
TEST(PlayerMovementSystem, BeyondTheTerrainsEdgeTheKeysWalkBackAndTheScreenSaysWhyOnce) {
    MovementApp t({-30, 0, -30});
    t.world().insert_resource(wall_navigation(110, 90, 110));
    t.world().insert_resource(dfm_system_message_ui::DfmSystemMessageState{});
    t.hold(KeyCode::KeyW);
    glm::vec3 was = t.position();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        t.frame(0.1f);
        const glm::vec3 now = t.position();
        EXPECT_NEAR(glm::distance(glm::vec2(now.x, now.z), glm::vec2(was.x, was.z)), 0.35f, 1e-3f);
        EXPECT_LT(glm::distance(glm::vec2(now.x, now.z), glm::vec2(0.5f, 0.5f)),
                  glm::distance(glm::vec2(was.x, was.z), glm::vec2(0.5f, 0.5f)));
        was = now;
    }
    const auto& lines = t.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    EXPECT_EQ(std::ranges::count(lines, std::string(pm::OFF_TERRAIN_WORDS)), 1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(PlayerMovementSystem, PathIsFollowedWhileTypingAndStopsAtItsEnd) {
    MovementApp t;
    t.res<gm_npc_editor::GmNpcEditorState>().name_editing = true;
    t.path() = path_of({{100, 0, 101}});
    t.hold(KeyCode::KeyA);  // ignored while typing
    t.frame(0.1f);
    expect_near(t.position(), {100, 0, 100.35f});
    for (int i = 0; i < 5; ++i) t.frame(0.1f);
    expect_near(t.position(), {100, 0, 101});  // the last step is cut to the distance left
    t.frame(0.1f);
    EXPECT_EQ(t.path(), pm::ClickToMoveState{});
}

TEST(PlayerMovementSystem, BlockingStatesAndStatusesStopTheWalk) {
    enum class Block { Resurrection, Picker, Captured, Transform, Freeze, Locked, Taxi };
    struct Case {
        Block block;
        bool path_kept;
    };
    const Case cases[] = {
        {Block::Resurrection, false}, {Block::Picker, true}, {Block::Captured, true}, {Block::Transform, true},
        {Block::Freeze, false},       {Block::Locked, true}, {Block::Taxi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.block));
        MovementApp t;
        t.path() = path_of({{100, 0, 110}});
        switch (c.block) {
            case Block::Resurrection: t.res<dfm_resurrection_ui::ResurrectionUiState>().open = true; break;
            case Block::Picker: t.res<scene_state::ScenePickerState>().open = true; break;
            case Block::Captured: t.res<yeln_dfm_client::focus::DfmKeyboardCaptured>().captured = true; break;
            case Block::Transform:
                t.res<dfm_buff_status_ui::DfmBuffStatusState>().own_debuffs = {{.skill_id = 209, .permanent = true}};
                break;
            case Block::Freeze:
                t.res<dfm_buff_status_ui::DfmBuffStatusState>().own_debuffs = {{.skill_id = 2307, .permanent = true}};
                break;
            case Block::Locked: t.world().insert_resource(charge::MovementLocked{true}); break;
            case Block::Taxi: t.world().insert(t.player, taxi::TaxiPassenger{"host", 0}); break;
        }
        t.frame(0.1f);
        expect_near(t.position(), {100, 0, 100});
        EXPECT_EQ(t.path() != pm::ClickToMoveState{}, c.path_kept);
    }
}

TEST(PlayerMovementSystem, WalkingFollowsTheGroundAndClimbsARampedBridge) {
    MovementApp t;
    t.world().insert_resource(terrain(0, 255));  // 0 at z 0 up to 51 at z 256
    t.frame(0.1f);                                 // standing: placed on the ground
    EXPECT_NEAR(t.position().y, 51.0f * 100.0f / 256.0f, 1e-3f);
    t.path() = path_of({{100, 0, 103}});
    for (int i = 0; i < 12; ++i) t.frame(0.1f);
    expect_near(t.position(), {100, 51.0f * 103.0f / 256.0f, 103}, 1e-3f);

    // On flat ground, a ramp from 0.4 up to 2.4 over 8 units, and a roof 3 above its end.
    MovementApp b;
    static_thing_spawner::SceneCollisionPlatforms plates;
    plates.triangles = {{vec3{90, 0.4f, 101}, vec3{110, 0.4f, 101}, vec3{90, 2.4f, 109}},
                        {vec3{110, 0.4f, 101}, vec3{110, 2.4f, 109}, vec3{90, 2.4f, 109}},
                        {vec3{90, 2.4f, 109}, vec3{110, 2.4f, 109}, vec3{90, 2.4f, 120}},
                        {vec3{110, 2.4f, 109}, vec3{110, 2.4f, 120}, vec3{90, 2.4f, 120}},
                        {vec3{90, 5.5f, 115}, vec3{110, 5.5f, 115}, vec3{90, 5.5f, 125}}};
    b.world().insert_resource(plates);
    b.path() = path_of({{100, 0, 112}});
    for (int i = 0; i < 40; ++i) b.frame(0.1f);
    EXPECT_NEAR(b.position().y, 2.4f, 1e-3f);
    EXPECT_NEAR(b.position().z, 112.0f, 0.18f);  // within reach of the end
    b.path() = path_of({{100, 0, 117}});
    for (int i = 0; i < 20; ++i) b.frame(0.1f);
    EXPECT_NEAR(b.position().y, 2.4f, 1e-3f) << "the roof over the bridge neither lifts nor drops the player";
    EXPECT_NEAR(b.position().z, 117.0f, 0.18f);
}
