// Other players replay the server's poses 0.15 s behind the clock: the
// sampler between and past the samples, the queue's append rule, and the
// speed estimate of the transform system.
#include <cmath>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/app/app.hpp"
#include "world_events/remote_interpolation.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;

// The angle is in radians about the vertical y axis; yaw(0) is the identity rotation, and a
// positive angle turns +z towards +x.
glm::quat yaw(float radians) { return glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f)); }

// A sample is given as rotation, time, position. The two rotations differ by one radian, so
// sampling between them has a real turn to blend and not two equal rotations.
PoseQueue two_samples(double t0, glm::vec3 p0, double t1, glm::vec3 p1) {
    return {PoseSample{yaw(0.0f), t0, p0}, PoseSample{yaw(1.0f), t1, p1}};
}

struct SampleCase {
    const char* name;
    PoseQueue queue;
    double t;
    glm::vec3 expected;
};

TEST(RemotePoseSampler, InterpolatesHoldsAndExtrapolatesAtMostTheHorizon) {
    // At 10.05 s a quarter of the 0.2 s has passed, so x is 0.5. At 10.25 s the pose runs on for
    // 0.05 s at 10 units/s, giving 2.5. At 10.5 s the run stops after 0.1 s, giving 3.0, so the
    // horizon is a tenth of a second.
    const PoseQueue walk = two_samples(10.0, {0, 0, 0}, 10.2, {2, 0, 0});  // 10 units/s
    const SampleCase cases[] = {
        {"a quarter of the way", walk, 10.05, {0.5f, 0, 0}},
        {"past the newest by 0.05 s", walk, 10.25, {2.5f, 0, 0}},
        {"past the newest by more than the horizon", walk, 10.5, {3.0f, 0, 0}},
        {"before the oldest", walk, 9.0, {0, 0, 0}},
        {"one sample whatever the time", PoseQueue{PoseSample{yaw(0), 5.0, {7, 1, 2}}}, 99.0, {7, 1, 2}},
        {"equal times give the first of the pair", two_samples(3.0, {0, 0, 0}, 3.0, {4, 0, 0}), 3.0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pose = sample_remote_player_pose(c.queue, c.t);
        ASSERT_TRUE(pose);
        EXPECT_NEAR(pose->first.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(pose->first.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(pose->first.z, c.expected.z, 1e-4f);
        EXPECT_TRUE(std::isfinite(pose->second.w));
    }
    // An empty queue has no pose to show, so the sampler returns nothing and a caller has to test
    // the result before using it.
    EXPECT_FALSE(sample_remote_player_pose({}, 1.0));
}

TEST(RemotePoseSampler, EqualTimesPastTheNewestStayFinite) {
    // The velocity divisor is bounded, so a repeated timestamp cannot blow up.
    const auto pose = sample_remote_player_pose(two_samples(3.0, {0, 0, 0}, 3.0, {4, 0, 0}), 3.05);
    // The pair is 4 units apart in zero seconds, so a plain division would give an infinite speed.
    // The test asks for a finite x and leaves its value open.
    ASSERT_TRUE(pose);
    EXPECT_TRUE(std::isfinite(pose->first.x));
}

TEST(RemotePoseSampler, OppositeHemispheresTurnTheShortWay) {
    // +170° and -170° lie in opposite hemispheres: the midpoint faces 180°, not 0°.
    const glm::quat a = yaw(glm::radians(170.0f));
    const glm::quat b = yaw(glm::radians(-170.0f));
    // The dot product of the two is the cosine of half the 340° between them, about -0.98. A blend
    // that did not flip one of them would pass through 0°; the test is meaningless unless this
    // sign is negative.
    ASSERT_LT(glm::dot(a, b), 0.0f);
    const PoseQueue q{PoseSample{a, 0.0, {}}, PoseSample{b, 1.0, {}}};
    const auto pose = sample_remote_player_pose(q, 0.5);
    ASSERT_TRUE(pose);
    const glm::vec3 forward = pose->second * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.z, -1.0f, 1e-3f);
    // Rotations at the ends are the samples' own.
    EXPECT_NEAR(std::abs(glm::dot(sample_remote_player_pose(q, 1.0)->second, b)), 1.0f, 1e-5f);
}

TEST(RemotePoseQueue, KeepsEightAndRestartsOnlyBeyondEightUnits) {
    RemotePlayerInterpolation i;
    // The nine samples lie 0.1 units apart, far below the jump limit, so the bound of eight is
    // what shortens the queue: times 0 to 8 go in and 1 to 8 remain.
    for (int n = 0; n < 9; ++n) i.push_sample(n, {static_cast<float>(n) * 0.1f, 0, 0}, yaw(0));
    ASSERT_EQ(i.samples.size(), 8u);
    EXPECT_EQ(i.samples.front().time, 1.0) << "the ninth append drops the oldest";

    struct Jump {
        float distance;
        std::size_t samples_after;
    };
    for (const Jump jump : {Jump{8.0f, 2}, Jump{8.01f, 1}}) {
        SCOPED_TRACE(jump.distance);
        RemotePlayerInterpolation q;
        q.push_sample(0.0, {0, 0, 0}, yaw(0));
        // The speed is set by hand so that the restart has something to clear; after the 8.01 unit
        // jump it must be back at zero and the presented position must already be the new place.
        q.speed = 3.0f;
        q.push_sample(0.1, {jump.distance, 0, 0}, yaw(0));
        EXPECT_EQ(q.samples.size(), jump.samples_after);
        if (jump.samples_after == 1) {
            EXPECT_EQ(q.presented_position, glm::vec3(jump.distance, 0, 0));
            EXPECT_EQ(q.speed, 0.0f);
        }
    }
    // Times are not compared: an older sample still goes to the back.
    RemotePlayerInterpolation late;
    late.push_sample(5.0, {}, yaw(0));
    late.push_sample(4.0, {}, yaw(0));
    EXPECT_EQ(late.samples.back().time, 4.0);
}

// Runs the transform system on one remote player with a single pose at time 0. The clock is
// inserted here and moves only through step(), so the render times in the tests are exact.
struct InterpolationApp {
    engine::App app;
    engine::Entity player;
    InterpolationApp() {
        app.insert_resource(engine::Time<>{});
        app.add_systems(engine::Update, interpolate_remote_player_transforms);
        RemotePlayerInterpolation i;
        i.push_sample(0.0, {1, 0, 1}, yaw(0));
        i.presented_position = {1, 0, 1};
        player = app.world().spawn(RemotePlayer{}, std::move(i), engine::Transform::from_xyz(1, 0, 1));
    }
    RemotePlayerInterpolation& interpolation() {
        // Gives write access without marking the component as changed, so a test can add samples
        // or read the speed and leave no trace of its own in change detection.
        return app.world().get_mut<RemotePlayerInterpolation>(player).bypass_change_detection();
    }
    const engine::Transform& transform() { return *app.world().get<engine::Transform>(player); }
    void step(double seconds) {
        // The clock moves before the update, so the system already sees the new time in the same
        // step.
        app.world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
};

TEST(RemoteTransformSystem, StandsAtTheSpawnThenWalksAtTheEstimatedSpeed) {
    InterpolationApp t;
    t.step(0.1);
    EXPECT_EQ(t.transform().translation, glm::vec3(1, 0, 1)) << "one sample: the spawn pose";
    EXPECT_EQ(t.interpolation().speed, 0.0f);

    // 2 units/s along x; the render time trails by 0.15 s.
    for (int n = 1; n <= 5; ++n) t.interpolation().push_sample(0.1 * n, {1.0f + 0.2f * n, 0, 1}, yaw(0));
    // Render time 0.25 lies halfway between the samples at 0.2 s (x = 1.4) and 0.3 s (x = 1.6),
    // hence 1.5. The next step shows x = 1.7 at 0.35, and 0.2 units in 0.1 s is the expected speed
    // of 2.
    t.step(0.3);  // clock 0.4, render 0.25
    EXPECT_NEAR(t.transform().translation.x, 1.5f, 1e-3f);
    t.step(0.1);  // render 0.35
    EXPECT_NEAR(t.interpolation().speed, 2.0f, 1e-2f);
    EXPECT_LE(t.interpolation().samples.size(), 8u);
    EXPECT_GE(t.interpolation().samples.size(), 1u);
}

TEST(RemoteTransformSystem, AJumpOfNineUnitsReportsNoSpeed) {
    InterpolationApp t;
    t.step(0.1);
    // A teleport restarts the queue at the new place (its presented position too).
    auto& i = t.interpolation();
    i.samples = {PoseSample{yaw(0), 0.0, {10, 0, 1}}};
    // The body goes from x = 1 to x = 10 within one step of 0.1 s. Read as walking that would be
    // 90 units/s; a step this long has to count as no movement at all.
    t.step(0.1);
    EXPECT_EQ(t.transform().translation, glm::vec3(10, 0, 1));
    EXPECT_EQ(t.interpolation().speed, 0.0f);
}

}  // namespace
