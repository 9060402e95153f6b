/*
 * Tests the benchmark camera route on two levels: the pure functions for parsing, keyframes,
 * easing and poses are called directly, and the driving system runs inside a small engine app. In
 * the app tests a scene terrain goes in as a resource, frames are stepped by hand-set times, and
 * each frame's stderr text and the stored route are checked. The route lives in the world between
 * frames, so the steps within a test depend on the ones before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "diagnostics/benchmark_route.hpp"
#include "scene/scene_loader.hpp"

using namespace yeln_client;
using namespace yeln_client::benchmark_route;

namespace {

// A failure is reported at these lines, not at the caller's, so with several calls in one test the
// printed values have to tell which one failed.
void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Uses the same bounds and heights as scene_terrain(), so the pure and the system tests describe
// one route. Both expected values below follow from a size of 1024 and a height range of 80.
const RouteTerrain TERRAIN{.world_min = -512.0f,
                           .world_max = 512.0f,
                           .world_size = 1024.0f,
                           .height_offset = 0.0f,
                           .min_height = 10.0f,
                           .max_height = 90.0f};

// A loaded scene over -512..512 with heights 10 and 90, or none at all.
scene_loader::SceneTerrain scene_terrain(std::string path, bool heights = true) {
    scene_loader::SceneTerrain t;
    t.scene_path = std::move(path);
    t.extent = {1.0f, -512.0f, 512.0f, 1024.0f};
    t.terrain.heightmap.dis_world_heights = std::vector<float>{};
    if (heights) {
        t.terrain.heightmap.heights = {0, 0};
        t.terrain.heightmap.dis_world_heights = std::vector<float>{10.0f, 90.0f};
    }
    return t;
}

// Holds just a clock, one main camera and the route system. Time moves only through frame(), which
// keeps the reported seconds exact.
struct RouteApp {
    engine::App app;
    engine::Entity camera;
    RouteApp() {
        app.init_resource<engine::Time<>>();
        app.add_systems(engine::PreUpdate, drive_benchmark_route);
        camera = app.world().spawn(MainCamera{}, fly_camera::FlyCamera{.speed = 30.0f}, engine::Transform{});
    }
    std::string frame(float seconds) {
        auto& time = *app.world().get_resource_mut<engine::Time<>>();
        time.advance_by(std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds)));
        // Capture has to start before the update and end after it, since gtest allows one stderr
        // capture at a time. The check between them is non-fatal, so the capture is closed even
        // when the update fails.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(app.update());
        return testing::internal::GetCapturedStderr();
    }
    // Null until a route has been built. The pointer is looked up afresh on each call because a
    // rebuild may replace the resource.
    const BenchmarkRoute* route() { return app.world().get_resource<BenchmarkRoute>(); }
};

}  // namespace

TEST(BenchmarkRoute, SwitchAndDuration) {
    for (const char* on : {"1", " on ", "ON", "yes", "YES", "true", "TRUE"}) EXPECT_TRUE(switch_from(std::string(on))) << on;
    // Spaces are trimmed but mixed case is refused: "ON" counts, "On" does not.
    for (const char* off : {"On", "0", "Yes", ""}) EXPECT_FALSE(switch_from(std::string(off))) << off;
    struct Case {
        std::optional<std::string> value;
        float seconds;
    };
    // 8 is accepted while 7.9 gives the default 48, so a value that is too short is replaced, not
    // raised to the minimum. Non-finite numbers and plain words fall back in the same way.
    for (const auto& c : {Case{"8", 8.0f}, Case{"7.9", 48.0f}, Case{"soon", 48.0f}, Case{" 60 ", 60.0f},
                          Case{"inf", 48.0f}, Case{"nan", 48.0f}, Case{std::nullopt, 48.0f}}) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        EXPECT_EQ(route_duration_from(c.value), c.seconds);
    }
}

TEST(BenchmarkRoute, KeyframesAndEasing) {
    const auto keyframes = route_keyframes(TERRAIN);
    ASSERT_TRUE(keyframes);
    EXPECT_EQ((*keyframes)[0].name, "overview_south");
    // Offsets scale with the terrain: 327.68 is 0.32 of the size 1024, and the target height 22 is
    // 10 plus 0.15 of the range 80.
    expect_near((*keyframes)[0].position, {0.0f, 158.0f, -327.68f});
    expect_near((*keyframes)[0].target, {0.0f, 22.0f, 0.0f});
    EXPECT_EQ((*keyframes)[4].name, "diagonal_ne");
    expect_near((*keyframes)[4].position, {327.68f, 74.0f, 327.68f});
    expect_near((*keyframes)[4].target, {-204.8f, 22.0f, -204.8f});
    expect_near((*keyframes)[2].position, {0.0f, 42.0f, 286.72f});

    // A terrain without heights has an infinite range: no route.
    RouteTerrain flat = TERRAIN;
    flat.min_height = INFINITY;
    flat.max_height = -INFINITY;
    EXPECT_FALSE(route_keyframes(flat));

    EXPECT_EQ(smoothstep(0.0f), 0.0f);
    EXPECT_EQ(smoothstep(0.5f), 0.5f);
    EXPECT_EQ(smoothstep(1.0f), 1.0f);
    // Six keyframes over 48 s make 8 s segments. At 2 s the fraction is 0.25, and 3 * 0.25^2 - 2 *
    // 0.25^3 gives the ease 0.15625.
    const auto at_two = route_pose(*keyframes, 2.0f, 48.0f);
    EXPECT_EQ(at_two.segment, 0u);
    EXPECT_FLOAT_EQ(at_two.ease, 0.15625f);
    expect_near(at_two.eye, (*keyframes)[0].position * (1.0f - 0.15625f) + (*keyframes)[1].position * 0.15625f);
    // The last segment leads back to the first viewpoint.
    const auto closing = route_pose(*keyframes, 46.0f, 48.0f);
    EXPECT_EQ(closing.segment, 5u);
    expect_near(route_pose(*keyframes, 47.9999f, 48.0f).eye, (*keyframes)[0].position, 0.05f);
}

TEST(BenchmarkRoute, DrivesTheCameraAroundTheLoop) {
    RouteApp r;
    EXPECT_EQ(r.frame(0.1f), "");  // no scene, no route
    r.app.world().insert_resource(scene_terrain("MAP\\10300.SCE"));
    EXPECT_EQ(r.frame(0.1f), "[BENCH-ROUTE] scene=MAP\\10300.SCE keyframes=6 world=[-512.0,512.0] height=[10.0,90.0]\n");
    ASSERT_TRUE(r.route());
    EXPECT_EQ(r.route()->elapsed_seconds, 0.0f);

    // The building frame did not advance the route, so this one lands on exactly 2.0 s. It falls
    // in slot 0 and still reports, so a new route must not start with slot 0 marked as reported.
    EXPECT_EQ(r.frame(2.0f),
              "[BENCH-ROUTE] t=2.0s phase=overview_south pos=(-51.2,143.3,-276.5) target=(51.2,22.0,0.0)\n");
    const auto& transform = *r.app.world().get<engine::Transform>(r.camera);
    const auto& fly = *r.app.world().get<fly_camera::FlyCamera>(r.camera);
    EXPECT_NEAR(std::atan2(transform.forward().x, transform.forward().z), fly.yaw, 1e-5f);
    EXPECT_EQ(fly.speed, 30.0f);
    EXPECT_EQ(r.frame(1.0f), "");  // same four-second slot

    // Past the end of the loop: wraps round, slot 11 back to 0, a new line.
    r.app.world().get_resource_mut<BenchmarkRoute>()->elapsed_seconds = 46.0f;
    // 46 / 4 puts the route in slot 11. Adding 3 s gives 49, which wraps to 1 s and slot 0; a test
    // for a larger slot instead of a different one would stay silent here.
    r.app.world().get_resource_mut<BenchmarkRoute>()->last_report_slot = 11;
    const auto wrapped = r.frame(3.0f);
    EXPECT_TRUE(wrapped.starts_with("[BENCH-ROUTE] t=1.0s phase=overview_south")) << wrapped;
    EXPECT_EQ(r.route()->last_report_slot, 0);

    // Two main cameras: the route holds still.
    r.app.world().spawn(MainCamera{}, fly_camera::FlyCamera{}, engine::Transform{});
    EXPECT_EQ(r.frame(5.0f), "");
    EXPECT_FLOAT_EQ(r.route()->elapsed_seconds, 1.0f);
}

TEST(BenchmarkRoute, SceneChangeRebuildsAndFlatTerrainIsSkipped) {
    RouteApp r;
    r.app.world().insert_resource(scene_terrain("MAP\\1.SCE"));
    r.frame(0.1f);
    r.frame(5.0f);
    r.app.world().insert_resource(scene_terrain("MAP\\2.SCE", false));
    // Warned once, never built, and the old route stays idle.
    const auto skipped = r.frame(0.1f);
    EXPECT_NE(skipped.find("no route over MAP\\2.SCE"), std::string::npos) << skipped;
    EXPECT_EQ(skipped.find("[BENCH-ROUTE] scene="), std::string::npos);
    EXPECT_EQ(r.frame(0.1f), "");
    EXPECT_EQ(r.route()->scene, "MAP\\1.SCE");
    r.app.world().insert_resource(scene_terrain("MAP\\3.SCE"));
    EXPECT_TRUE(r.frame(0.1f).starts_with("[BENCH-ROUTE] scene=MAP\\3.SCE keyframes=6"));
    // The 5 s frame had taken the first route into a later slot. Reading 0.1 s here shows that a
    // rebuild starts both the clock and the reporting again.
    const auto first = r.frame(0.1f);
    EXPECT_TRUE(first.starts_with("[BENCH-ROUTE] t=0.1s phase=overview_south")) << first;
}
