/*
 * Runs two per-frame systems, each alone in a small app whose clock is moved by hand, and checks
 * what one or more frames do to the components. The first stops an animated body shortly before
 * the end of its clip; the second counts down a mined node's remaining time and hides it. The
 * clock has to be advanced before the update, since the systems take their step from it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/app/app.hpp"
#include "world_events/plugin.hpp"

using namespace yeln_client::net::server_event_apply;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;

namespace {

// One frame of `system` with the frame clock moved on by `delta`.
template <class F>
struct OneSystemApp {
    engine::App app;
    explicit OneSystemApp(F system) {
        app.insert_resource(engine::Time<>{});
        app.add_systems(engine::Update, engine::named("under_test", system));
    }
    void frame(std::chrono::nanoseconds delta) {
        app.world().get_resource_mut_untracked<engine::Time<>>()->advance_by(delta);
        ASSERT_TRUE(app.update());
    }
};

constexpr auto FRAME_16MS = std::chrono::microseconds(16000);

}  // namespace

TEST(HoldFrozenPlayerActions, StopsTheClipJustBeforeItsEnd) {
    struct Case {
        const char* what;
        float end, time, speed;
        float expected_time, expected_speed;
    } cases[] = {
        {"would pass the end this frame", 2.0f, 1.99f, 1.0f, 1.999f, 0.0f},
        {"far from the end", 2.0f, 1.5f, 1.0f, 1.5f, 1.0f},
        {"an end inside the first millisecond", 0.0005f, 0.0f, 1.0f, 0.0f, 0.0f},
        {"already stopped", 0.0f, 5.0f, 0.0f, 5.0f, 0.0f},
    };
    // A clip is stopped 1 ms before its end if this frame would carry it there: 1.99 + 0.016
    // passes 1.999, so the time is set to 1.999 and the speed to 0. For an end of 0.0005 that
    // point would be negative and is raised to 0. A stopped clip keeps its time, even past the
    // end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneSystemApp t(hold_frozen_player_actions);
        AnimatedThingInstance instance;
        instance.time = c.time;
        instance.speed = c.speed;
        const auto e = t.app.world().spawn(FreezePlayerActionAtEnd{c.end}, std::move(instance));
        t.frame(FRAME_16MS);
        const auto* after = t.app.world().get<AnimatedThingInstance>(e);
        EXPECT_NEAR(after->time, c.expected_time, 1e-6f);
        EXPECT_EQ(after->speed, c.expected_speed);
    }
}

TEST(TickMiningBreakPresentation, HidesTheNodeOnceItsTimeIsUp) {
    OneSystemApp t(tick_mining_break_presentation);
    const auto e = t.app.world().spawn(MiningBreakPresentation{0.05f}, engine::Visibility::Visible);
    // The time left is not held at zero; it falls below, and that is when the node is hidden.
    const float expected[] = {0.03f, 0.01f, -0.01f};
    for (int frame = 0; frame < 3; ++frame) {
        t.frame(std::chrono::milliseconds(20));
        EXPECT_NEAR(t.app.world().get<MiningBreakPresentation>(e)->remaining, expected[frame], 1e-6f);
        EXPECT_EQ(*t.app.world().get<engine::Visibility>(e),
                  frame < 2 ? engine::Visibility::Visible : engine::Visibility::Hidden);
    }
}
