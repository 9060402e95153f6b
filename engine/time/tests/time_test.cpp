/*
 * Checks the conversions and the three clocks, mostly with instants built by hand from a default
 * Instant, so the expected deltas are exact. The first tests take each clock alone; the FrameClock
 * tests drive all three through update_time and compare how far they have moved apart. Within a
 * test the steps build on each other, so inserting or reordering one changes the later
 * expectations. Only the last step of ManualStrategies reads the wall clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/time/time.hpp"

namespace {

using engine::Duration;
using engine::Instant;
using std::chrono::milliseconds;

constexpr Duration ms(long long v) { return milliseconds(v); }

// Covers the edges of the conversion: ordinary, zero, negative, NaN, infinite and too large input.
// The failing row is identified by the seconds value printed after it.
TEST(TimeConversions, SecondsToDurationSaturates) {
    struct Case {
        double secs;
        Duration expected;
    };
    const Case cases[] = {
        {1.5, ms(1500)},
        {0.0, Duration{0}},
        {-2.0, Duration{0}},
        {std::numeric_limits<double>::quiet_NaN(), Duration{0}},
        {std::numeric_limits<double>::infinity(), Duration::max()},
        {1e30, Duration::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::duration_from_secs(c.secs), c.expected) << c.secs;
    EXPECT_EQ(engine::saturating_add(Duration::max(), ms(1)), Duration::max());
    // The negative operand is zeroed before the sum, so the result is 3 ms and not -2 ms.
    EXPECT_EQ(engine::saturating_add(ms(-5), ms(3)), ms(3));
}

TEST(TimeBase, AdvanceAndSetByHand) {
    engine::Time<> t;
    t.advance_by(ms(250));
    t.advance_by(ms(-100));  // negative counts as zero
    EXPECT_EQ(t.delta(), Duration{0});
    EXPECT_EQ(t.elapsed(), ms(250));
    t.advance_to(ms(1000));
    // The jump from 250 to 1000 is reported as the delta.
    EXPECT_EQ(t.delta(), ms(750));
    EXPECT_FLOAT_EQ(t.elapsed_secs(), 1.0f);
    t.advance_to(ms(400));  // never backwards
    EXPECT_EQ(t.delta(), Duration{0});
    EXPECT_EQ(t.elapsed(), ms(1000));
    // Sets both values at once, without the delta being added to elapsed: 5000 stays 5000. The
    // seconds checked next prove that the cached values are refreshed as well.
    t.set_delta_and_elapsed(ms(16), ms(5000));
    EXPECT_FLOAT_EQ(t.delta_secs(), 0.016f);
    EXPECT_DOUBLE_EQ(t.elapsed_secs_f64(), 5.0);
}

TEST(RealTime, DeltaIsTimeBetweenUpdates) {
    const Instant start{};
    engine::Time<engine::Real> real(start);
    real.update_with_instant(start + ms(30));
    EXPECT_EQ(real.delta(), Duration{0}) << "the first update only records the instant";
    EXPECT_EQ(real.first_update(), start + ms(30));
    real.update_with_instant(start + ms(46));
    EXPECT_EQ(real.delta(), ms(16));
    real.update_with_instant(start + ms(40));  // clock went backwards
    EXPECT_EQ(real.delta(), Duration{0});
    EXPECT_EQ(real.last_update(), start + ms(46));
    real.update_with_instant(start + ms(50));
    // Measured from 46, the newest instant seen, and not from the rejected 40, which would give 10
    // and count 6 ms twice.
    EXPECT_EQ(real.delta(), ms(4));
    // The four updates add 0 + 16 + 0 + 4; the 30 ms before the first update are left out.
    EXPECT_EQ(real.elapsed(), ms(20));
}

// The first call only records the smallest instant, so the second measures the widest possible
// gap, which must stop at the largest Duration.
TEST(RealTime, FarApartInstantsSaturate) {
    engine::Time<engine::Real> real(Instant::min());
    real.update_with_instant(Instant::min());
    real.update_with_instant(Instant::max());
    EXPECT_EQ(real.delta(), Duration::max());
    real.update_with_duration(Duration::max());  // would overflow the instant
    EXPECT_EQ(real.elapsed(), Duration::max());
}

// One frame of virtual time: an optional control change, then a raw delta.
enum class Op { None, Pause, Resume, Speed, MaxDelta };
// speed_or_max_ms is a factor for Op::Speed, milliseconds for Op::MaxDelta and ignored for the
// other operations.
struct VirtualStep {
    Op op;
    double speed_or_max_ms;
    long long raw_ms;
    long long expected_delta_ms;
    long long expected_elapsed_ms;
    bool expected_paused;
};

// All rows run on one clock, so speed, limit and pause carry over to the rows below. The MaxDelta
// row shows this: raw 80 is cut to the new limit 50, then doubled by the speed 2 set one row
// earlier, giving 100 and moving elapsed from 811 to 911.
TEST(VirtualTime, PauseSpeedAndClamp) {
    const VirtualStep steps[] = {
        {Op::None, 0, 16, 16, 16, false},
        {Op::Pause, 0, 16, 0, 16, true},
        {Op::None, 0, 100, 0, 16, true},
        {Op::Resume, 0, 20, 20, 36, false},
        {Op::Speed, 2.0, 10, 20, 56, false},
        {Op::Speed, 0.5, 10, 5, 61, false},
        {Op::Speed, 1.0, 1000, 250, 311, false},  // default clamp
        {Op::Speed, 2.0, 1000, 500, 811, false},  // clamp before scaling
        {Op::MaxDelta, 50, 80, 100, 911, false},
        {Op::Speed, 0.0, 30, 0, 911, false},  // zero speed stops time without pausing
    };
    engine::Time<engine::Virtual> virt;
    int frame = 0;
    for (const auto& s : steps) {
        switch (s.op) {
            case Op::Pause: virt.pause(); break;
            case Op::Resume: virt.resume(); break;
            case Op::Speed: ASSERT_TRUE(virt.set_relative_speed(s.speed_or_max_ms)); break;
            case Op::MaxDelta: ASSERT_TRUE(virt.set_max_delta(milliseconds(static_cast<long long>(s.speed_or_max_ms)))); break;
            case Op::None: break;
        }
        // The control change comes first, so it already affects this frame's delta.
        virt.advance_with_raw_delta(ms(s.raw_ms));
        EXPECT_EQ(virt.delta(), ms(s.expected_delta_ms)) << "frame " << frame;
        EXPECT_EQ(virt.elapsed(), ms(s.expected_elapsed_ms)) << "frame " << frame;
        EXPECT_EQ(virt.is_paused(), s.expected_paused) << "frame " << frame;
        ++frame;
    }
    // The last row ran at speed zero. was_paused looks at the effective speed, so it is true here
    // although is_paused is false.
    EXPECT_TRUE(virt.was_paused());
}

TEST(VirtualTime, RefusesBadSettings) {
    engine::Time<engine::Virtual> virt;
    for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(virt.set_relative_speed(bad)) << bad;
    }
    // The starting speed must survive all three refused values.
    EXPECT_DOUBLE_EQ(virt.relative_speed(), 1.0);
    EXPECT_FALSE(virt.set_max_delta(Duration{0}));
    EXPECT_FALSE(virt.set_max_delta(ms(-1)));
    EXPECT_EQ(virt.max_delta(), engine::Time<engine::Virtual>::DEFAULT_MAX_DELTA);
    // A huge speed saturates instead of overflowing.
    ASSERT_TRUE(virt.set_relative_speed(1e300));
    // 10 ms are 1e7 ns; times 1e300 this is 1e307, still finite as a double but far beyond a
    // Duration, so the conversion has to saturate.
    virt.advance_with_raw_delta(ms(10));
    EXPECT_EQ(virt.delta(), Duration::max());
}

// The raw deltas are 0, 10, 20, 30 and 40 ms. Pausing before frame 2 and resuming before frame 4
// drops 20 and 30 from the virtual clock, while the real clock counts all 100. The paused time is
// not made up on resume.
TEST(FrameClock, RealRunsOnWhileVirtualIsPaused) {
    const Instant start{};
    engine::Time<engine::Real> real(start);
    engine::Time<engine::Virtual> virt;
    engine::Time<> time;
    const long long frames_ms[] = {0, 10, 30, 60, 100};
    for (int i = 0; i < 5; ++i) {
        if (i == 2) virt.pause();
        if (i == 4) virt.resume();
        engine::update_time(real, virt, time, start + ms(frames_ms[i]));
    }
    EXPECT_EQ(real.elapsed(), ms(100));
    EXPECT_EQ(virt.elapsed(), ms(10 + 40)) << "frames 2 and 3 were paused";
    EXPECT_EQ(time.elapsed(), virt.elapsed());
    EXPECT_EQ(time.delta(), ms(40));
}

TEST(FrameClock, ManualStrategies) {
    engine::Time<engine::Real> real(Instant{});
    engine::Time<engine::Virtual> virt;
    engine::Time<> time;
    const engine::TimeUpdateStrategy step = engine::TimeUpdateManualDuration{ms(20)};
    // The first step only records the instant at 20 ms. The other three add 60 ms and leave the
    // last update at 80 ms.
    for (int i = 0; i < 4; ++i) engine::update_time(step, real, virt, time);
    EXPECT_EQ(time.delta(), ms(20));
    EXPECT_EQ(time.elapsed(), ms(60)) << "the first frame has a zero delta";

    engine::update_time(engine::TimeUpdateManualInstant{Instant{} + ms(1000)}, real, virt, time);
    // From 80 to 1000 ms; the real clock reports the whole gap, unclamped.
    EXPECT_EQ(real.delta(), ms(920));
    EXPECT_EQ(time.delta(), ms(250)) << "a long stall is clamped on the game clock";

    engine::update_time(engine::TimeUpdateAutomatic{}, real, virt, time);  // wall clock: far later than the fake epoch
    // The real clock stood at 60 + 920 = 980 ms, so the test passes only if the steady clock reads
    // later than 1000 ms after its epoch.
    EXPECT_GT(real.elapsed(), ms(980));
}

}  // namespace
