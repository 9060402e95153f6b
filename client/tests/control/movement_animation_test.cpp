/*
 * Steps the body and mount animations by hand with chosen frame lengths, without an app. Each tick
 * changes the playing instance and the animation set together, so the tests compare clip, mode and
 * speed after it. Starting an action overrides idle and run, and the ticks that follow decide when
 * it gives way.
 */
#include <gtest/gtest.h>

#include "control/movement_animation.hpp"
#include "engine/assets/assets.hpp"

using namespace yeln_client;
using namespace yeln_client::player_movement;
using Mode = player_animation::PlayerAnimationMode;

namespace {

// A body with distinct idle, bored (2 s), run and action clips.
struct Body {
    // Declared first because members are initialised in order: the handles come from the store,
    // and the instance and set then copy the handles. The four handles differ, so the instance's
    // asset tells which clip is playing.
    runtime_thing_asset::RuntimeAssetStore store;
    RuntimeAssetHandle idle = store.add({}), bored = store.add({}), run = store.add({}), action = store.add({});
    AnimatedThingInstance instance{.asset = idle};
    PlayerAnimationSet set{.idle_clip = idle, .bored_clip = bored, .run_clip = run, .bored_duration = 2.0f};
    void tick(bool moving, float delta, float speed = 1.2f) {
        tick_player_animation_state(instance, set, moving, delta, speed);
    }
};

}  // namespace

TEST(MovementAnimation, BoredAndRunTransitions) {
    Body b;
    // 99 ticks make 9.9 s, just short of the 10 s of standing that start the bored clip.
    for (int i = 0; i < 99; ++i) b.tick(false, 0.1f);
    EXPECT_EQ(b.set.mode, Mode::Idle);
    b.tick(false, 0.1f);  // 10 s of standing
    EXPECT_EQ(b.set.mode, Mode::Bored);
    EXPECT_EQ(b.instance.asset, b.bored);
    b.tick(false, 1.9f);
    EXPECT_EQ(b.set.mode, Mode::Bored);
    b.tick(false, 0.1f);  // the bored clip's 2 s are over
    EXPECT_EQ(b.set.mode, Mode::Idle);
    // The wait starts again in full once the bored clip has ended.
    EXPECT_FLOAT_EQ(b.set.bored_countdown, 10.0f);
    b.tick(true, 0.1f, 1.4f);
    EXPECT_EQ(b.set.mode, Mode::Run);
    EXPECT_EQ(b.instance.asset, b.run);
    EXPECT_FLOAT_EQ(b.instance.speed, 1.4f);
    // The tick passes the default speed of 1.2, yet the clip returns to 1.0: a standing body
    // ignores the movement's speed.
    b.tick(false, 0.1f);
    EXPECT_EQ(b.set.mode, Mode::Idle);
    EXPECT_FLOAT_EQ(b.instance.speed, 1.0f);

    // Without a run clip the body keeps its clip while moving, at the movement's speed.
    Body still;
    still.set.run_clip.reset();
    still.tick(true, 0.1f, 0.75f);
    EXPECT_EQ(still.set.mode, Mode::Idle);
    EXPECT_FLOAT_EQ(still.instance.speed, 0.75f);
}

TEST(MovementAnimation, ActionsHoldTheBodyUntilTheyEndOrMovementEndsThem) {
    struct Case {
        float duration, speed;
        bool moving;
        float run_for;
        Mode after;
    };
    const Case cases[] = {
        {1.2f, 1.0f, true, 1.1f, Mode::Action},    // a one-shot keeps playing while walking
        {1.2f, 1.0f, true, 1.3f, Mode::Run},       // then the run starts in the same frame
        {1.2f, 1.0f, false, 1.3f, Mode::Idle},
        {3600.0f, 1.0f, true, 0.1f, Mode::Run},    // a held pose ends at the first move
        {3600.0f, 1.0f, false, 100.0f, Mode::Action},
        {0.0f, 0.0f, false, 0.06f, Mode::Idle},    // held for 0.05 s at least
        {0.0f, 0.0f, false, 0.04f, Mode::Action},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Body b;
        play_player_action_animation(b.instance, b.set, b.action, c.duration, c.speed);
        EXPECT_EQ(b.set.mode, Mode::Action);
        // A speed of 0 is raised to 0.001, so an action clip never gets a zero speed.
        EXPECT_FLOAT_EQ(b.instance.speed, c.speed > 0.001f ? c.speed : 0.001f);
        const int steps = 10;
        // The time is split over ten ticks, so the end falls inside one of them. With 1.3 s each
        // tick is 0.13 s: nine reach 1.17 s and the tenth passes 1.2 s. Run is expected right
        // after that tick, with no idle tick between.
        for (int s = 0; s < steps; ++s) b.tick(c.moving, c.run_for / steps);
        EXPECT_EQ(b.set.mode, c.after);
        // The action clip has to be cleared together with the mode, or a finished action would
        // leave its handle behind.
        EXPECT_EQ(b.set.action_clip.has_value(), c.after == Mode::Action);
    }
}

TEST(MovementAnimation, SwitchToTheSameModeAndTheMountRule) {
    Body b;
    b.instance.time = 0.7f;
    // The body is already idle, so the request is ignored even though it names another clip.
    // Restarting would set the time back from 0.7.
    switch_player_animation(b.instance, b.set, Mode::Idle, b.run);
    EXPECT_EQ(b.instance.asset, b.idle);  // nothing changes
    EXPECT_FLOAT_EQ(b.instance.time, 0.7f);

    npc_spawner::MountAnimationSet mount{.idle = b.idle, .run = b.run};
    AnimatedThingInstance ridden{.asset = b.idle};
    tick_mount_animation_state(ridden, mount, true, 1.3f);
    EXPECT_TRUE(mount.running);
    EXPECT_EQ(ridden.asset, b.run);
    EXPECT_FLOAT_EQ(ridden.speed, 1.3f);
    // As with the body, standing resets the speed to 1.0 although 1.3 is passed.
    tick_mount_animation_state(ridden, mount, false, 1.3f);
    EXPECT_EQ(ridden.asset, b.idle);
    EXPECT_FLOAT_EQ(ridden.speed, 1.0f);
    mount.run.reset();
    tick_mount_animation_state(ridden, mount, true, 1.5f);
    EXPECT_FALSE(mount.running);  // no run clip: idle stays, the speed follows
    EXPECT_FLOAT_EQ(ridden.speed, 1.5f);

    EXPECT_FLOAT_EQ(movement_animation_playback_speed(3.5f, false), 1.0f);
    // Standing still gives 0.75, not 0, so the clip never freezes.
    EXPECT_FLOAT_EQ(movement_animation_playback_speed(0.0f, false), 0.75f);
    EXPECT_FLOAT_EQ(movement_animation_playback_speed(11.0f, true), 1.6f);
}
