// The clip machine of other players' bodies: the standing threshold, the
// rate clamps on foot and mounted, actions cut short or played out, held
// bodies, and the freezing status that stops body and mount.
#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "world_events/remote_animation.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_client::npc_spawner::MountAnimationSet;
using yeln_client::npc_spawner::MountedPlayer;
using yeln_client::player_animation::PlayerAnimationMode;
using yeln_client::player_animation::PlayerAnimationSet;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;
using yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset;
using yeln_client::runtime_thing_asset::RuntimeAssetHandle;
using yeln_client::runtime_thing_asset::RuntimeAssetStore;

// The store has to be declared before the handles: members are initialised in the order of
// declaration, and each handle comes from adding a clip to the store.
struct Clips {
    RuntimeAssetStore store;
    RuntimeAssetHandle idle = store.add(RuntimeAnimatedThingAsset{.name = "IDLE"});
    RuntimeAssetHandle run = store.add(RuntimeAnimatedThingAsset{.name = "RUN"});
    RuntimeAssetHandle act = store.add(RuntimeAnimatedThingAsset{.name = "ACT"});

    // Without the run clip its handle stays empty, which is the case of a body that has nothing to
    // run with.
    PlayerAnimationSet set(bool with_run = true) const {
        PlayerAnimationSet s;
        s.idle_clip = idle;
        if (with_run) s.run_clip = run;
        return s;
    }
    // Starts from the full set, so idle and run clips are there for the moment the action ends. A
    // duration of 3600 stands for an endless action, a shorter one for an action that plays out.
    PlayerAnimationSet acting(float duration, float elapsed = 0.0f) const {
        PlayerAnimationSet s = set();
        s.mode = PlayerAnimationMode::Action;
        s.action_clip = act;
        s.action_duration = duration;
        s.action_elapsed = elapsed;
        return s;
    }
};

TEST(RemoteBodyAnimation, RateFollowsSpeedWithinItsBounds) {
    struct Case {
        float speed;
        bool mounted;
        float rate;
    };
    // On foot the rate is speed / 3.5, held between 0.75 and 1.6: 4.2 gives 1.2, 2.0 would give
    // 0.57 and is raised, 7.0 would give 2.0 and is lowered. Mounted, the same speed gives a
    // slower rate: 4.4 yields 0.8, where on foot it would be about 1.26. The upper bound is the
    // same for both.
    for (const Case c : {Case{2.0f, false, 0.75f}, Case{7.0f, false, 1.6f}, Case{4.4f, true, 0.8f},
                         Case{4.2f, false, 1.2f}, Case{100.0f, true, 1.6f}}) {
        SCOPED_TRACE(testing::Message() << c.speed << (c.mounted ? " mounted" : " on foot"));
        Clips clips;
        AnimatedThingInstance instance{clips.idle};
        auto set = clips.set();
        tick_remote_player_body_animation(instance, set, c.speed, c.mounted, false, 0.016f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Run);
        EXPECT_EQ(instance.asset, clips.run);
        EXPECT_FLOAT_EQ(instance.speed, c.rate);
    }
}

TEST(RemoteBodyAnimation, StandingRunningAndActions) {
    Clips clips;
    {
        SCOPED_TRACE("exactly the threshold is standing");
        // The last two values are the clip's time and speed. Both are set away from their resting
        // values so that the reset to 0 and 1 below can be seen.
        AnimatedThingInstance instance{clips.run, "", 0.4f, 1.3f};
        auto set = clips.set();
        set.mode = PlayerAnimationMode::Run;
        // The body counts as moving only above 0.35, so exactly this speed ends the run.
        tick_remote_player_body_animation(instance, set, 0.35f, false, false, 0.016f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Idle);
        EXPECT_EQ(instance.asset, clips.idle);
        EXPECT_EQ(instance.time, 0.0f);
        EXPECT_EQ(instance.speed, 1.0f);
    }
    {
        SCOPED_TRACE("no run clip: the idle clip stays, its rate follows the speed");
        AnimatedThingInstance instance{clips.idle};
        auto set = clips.set(false);
        // With no run clip the mode stays Idle as well, so mode and clip still agree, but the rate
        // is worked out as for running: 4.2 / 3.5 = 1.2.
        tick_remote_player_body_animation(instance, set, 4.2f, false, false, 0.016f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Idle);
        EXPECT_EQ(instance.asset, clips.idle);
        EXPECT_FLOAT_EQ(instance.speed, 1.2f);
    }
    {
        SCOPED_TRACE("an endless action while standing keeps playing");
        AnimatedThingInstance instance{clips.act, "", 0.0f, 0.01f};
        auto set = clips.acting(3600.0f);
        // While the body stands, only the elapsed time moves on. The clip's own slow speed of 0.01
        // must be left alone, or a held pose would start to play.
        tick_remote_player_body_animation(instance, set, 0.0f, false, false, 0.5f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Action);
        EXPECT_FLOAT_EQ(set.action_elapsed, 0.5f);
        EXPECT_FLOAT_EQ(instance.speed, 0.01f);
        SCOPED_TRACE("and moving cuts it short into the run");
        // Movement ends an endless action at once, since it would never end by itself and the
        // player would slide along in the held pose.
        tick_remote_player_body_animation(instance, set, 3.5f, false, false, 0.016f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Run);
        EXPECT_EQ(instance.asset, clips.run);
        // The action's fields are cleared with the mode, so no trace of the old action, such as
        // its endless duration, is left on a running body.
        EXPECT_FALSE(set.action_clip);
        EXPECT_EQ(set.action_duration, 0.0f);
    }
    {
        SCOPED_TRACE("a finite action plays on while moving, then ends into Idle and Run in one frame");
        AnimatedThingInstance instance{clips.act};
        auto set = clips.acting(1.0f);
        // A finite action is not cut short by movement: at 0.5 of 1.0 seconds it is still playing,
        // though the speed is well above standing.
        tick_remote_player_body_animation(instance, set, 3.5f, false, false, 0.5f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Action);
        EXPECT_EQ(instance.asset, clips.act);
        // The elapsed time reaches 1.1 and passes the duration. The body leaves the action and
        // picks the run clip in the same tick, with no frame of standing between; 3.5 / 3.5 gives
        // the rate of 1.0.
        tick_remote_player_body_animation(instance, set, 3.5f, false, false, 0.6f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Run);
        EXPECT_EQ(instance.asset, clips.run);
        EXPECT_FLOAT_EQ(instance.speed, 1.0f);
    }
    {
        SCOPED_TRACE("a held body only counts time");
        AnimatedThingInstance instance{clips.act, "", 0.7f, 0.0f};
        auto set = clips.acting(3600.0f);
        // The fifth argument marks the body as held. A speed of 5.0 would otherwise cut this
        // endless action short, as in the block above; here clip, time and speed stay as they are
        // and only the elapsed time grows.
        tick_remote_player_body_animation(instance, set, 5.0f, false, true, 0.25f);
        EXPECT_EQ(set.mode, PlayerAnimationMode::Action);
        EXPECT_FLOAT_EQ(set.action_elapsed, 0.25f);
        EXPECT_EQ(instance.asset, clips.act);
        EXPECT_EQ(instance.time, 0.7f);
        EXPECT_EQ(instance.speed, 0.0f);
    }
}

// A mounted remote player: the rider root with its seated body as a child
// and its mount, walking at 4.4 units/s.
struct RiderApp {
    engine::App app;
    Clips clips;
    engine::Entity rider, body, mount;
    explicit RiderApp(bool frozen) {
        app.insert_resource(engine::Time<>{});
        PendingObservedPlayerStatuses statuses;
        // Statuses are looked up by character id. The walker below has the same id as the rider,
        // so this one entry freezes both.
        if (frozen) statuses.by_character["rider"] = {{.skill_id = FREEZING_SKILL_ID}};
        app.insert_resource(std::move(statuses));
        app.add_systems(engine::Update, tick_remote_player_animations);
        auto& w = app.world();
        mount = w.spawn(AnimatedThingInstance{clips.idle}, MountAnimationSet{clips.idle, clips.run, false});
        RemotePlayerInterpolation i;
        i.speed = 4.4f;
        RemotePlayer p;
        p.character_id = "rider";
        // Having an active mount is what makes the rider count as mounted, and so gives the slower
        // rate for the same speed.
        p.active_mount = yeln_protocol::items::CharacterMountDto{};
        rider = w.spawn(p, i, MountedPlayer{mount, engine::Entity{}});
        // The seated body has no speed of its own; the system has to take it from the rider, its
        // parent.
        body = w.spawn(AnimatedThingInstance{clips.idle}, clips.set(), engine::ChildOf{rider});
        // A lone remote body walking on foot.
        walker = w.spawn(AnimatedThingInstance{clips.idle}, clips.set(), RemotePlayer{.character_id = "rider"},
                         RemotePlayerInterpolation{.speed = 7.0f});
    }
    engine::Entity walker;
    const AnimatedThingInstance& instance(engine::Entity e) { return *app.world().get<AnimatedThingInstance>(e); }
};

TEST(RemoteBodyAnimationSystem, DrivesTheSeatedBodyAndTheMount) {
    RiderApp t(false);
    // The clock is never advanced, so the frame has a step of zero. Clip and rate follow from the
    // speed alone and change all the same.
    ASSERT_TRUE(t.app.update());
    EXPECT_EQ(t.instance(t.body).asset, t.clips.run);
    // The body's rate of 0.8 is the mounted one for 4.4; on foot it would be about 1.26.
    EXPECT_FLOAT_EQ(t.instance(t.body).speed, 0.8f);
    EXPECT_EQ(t.instance(t.mount).asset, t.clips.run);
    EXPECT_FLOAT_EQ(t.instance(t.mount).speed, 0.8f) << "the mount's run starts at its rate, not 1.0";
    // The flag has to follow the clip, as it records whether the mount is already running.
    EXPECT_TRUE(t.app.world().get<MountAnimationSet>(t.mount)->running);
    // On foot 7.0 / 3.5 gives 2.0, which is held to 1.6.
    EXPECT_FLOAT_EQ(t.instance(t.walker).speed, 1.6f);
}

TEST(RemoteBodyAnimationSystem, TheFreezingStatusStopsBodyAndMount) {
    RiderApp t(true);
    ASSERT_TRUE(t.app.update());
    // The same speeds as in the test above would start the run clip on all three, so the unchanged
    // idle clip shows that the status comes before movement.
    for (const engine::Entity e : {t.body, t.mount, t.walker}) {
        EXPECT_EQ(t.instance(e).speed, 0.0f);
        EXPECT_EQ(t.instance(e).asset, t.clips.idle) << "no clip changes while frozen";
    }
    // The flag stays false because the mount never got its run clip; a true here would disagree
    // with the clip it shows.
    EXPECT_FALSE(t.app.world().get<MountAnimationSet>(t.mount)->running);
}

}  // namespace
