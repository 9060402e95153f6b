/*
 * Checks Timer and Stopwatch by feeding them fixed ticks and comparing their state after each one.
 * A table covers counting, overshoot, wrapping and zero durations; the other tests walk single
 * objects through pausing, resetting and mode changes, where each step depends on the state left
 * by the one before.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/time/stopwatch.hpp"
#include "engine/time/timer.hpp"

namespace {

using engine::Duration;
using engine::Timer;
using engine::TimerMode;
using std::chrono::milliseconds;

constexpr Duration ms(long long v) { return milliseconds(v); }

// One tick and the state expected right after it. There is no column for just_finished, because it
// must equal times > 0.
struct TickExpect {
    long long tick_ms;
    bool finished;
    std::uint32_t times;
    long long elapsed_ms;
    float fraction;
};

// The ticks of one case are applied in sequence to the same timer; the name only labels failures.
struct TimerCase {
    const char* name;
    long long duration_ms;
    TimerMode mode;
    std::vector<TickExpect> ticks;
};

// In the repeating case 400 + 2700 = 3100 completes 3 laps and leaves 100. The later tick of 800
// lands exactly on 1000, so the timer has finished but already reads elapsed 0 and fraction 0. In
// the once case the third tick keeps finished true while the count drops to 0.
TEST(Timer, TickTable) {
    const TimerCase cases[] = {
        {"once",
         1000,
         TimerMode::Once,
         {{400, false, 0, 400, 0.4f}, {600, true, 1, 1000, 1.0f}, {500, true, 0, 1000, 1.0f}}},
        {"once overshoot stops at duration", 1000, TimerMode::Once, {{2500, true, 1, 1000, 1.0f}}},
        {"repeating wraps and counts laps",
         1000,
         TimerMode::Repeating,
         {{400, false, 0, 400, 0.4f}, {2700, true, 3, 100, 0.1f}, {100, false, 0, 200, 0.2f}, {800, true, 1, 0, 0.0f}}},
        {"zero-length once", 0, TimerMode::Once, {{0, true, 1, 0, 1.0f}, {10, true, 0, 0, 1.0f}}},
        {"zero-length repeating",
         0,
         TimerMode::Repeating,
         {{5, true, std::numeric_limits<std::uint32_t>::max(), 0, 1.0f}}},
        {"negative tick is zero", 100, TimerMode::Once, {{-50, false, 0, 0, 0.0f}}},
    };
    for (const auto& c : cases) {
        // A fresh timer for each case, so no state leaks from one case to the next.
        Timer timer(ms(c.duration_ms), c.mode);
        int i = 0;
        for (const auto& t : c.ticks) {
            timer.tick(ms(t.tick_ms));
            EXPECT_EQ(timer.finished(), t.finished) << c.name << " tick " << i;
            EXPECT_EQ(timer.just_finished(), t.times > 0) << c.name << " tick " << i;
            EXPECT_EQ(timer.times_finished_this_tick(), t.times) << c.name << " tick " << i;
            EXPECT_EQ(timer.elapsed(), ms(t.elapsed_ms)) << c.name << " tick " << i;
            EXPECT_FLOAT_EQ(timer.fraction(), t.fraction) << c.name << " tick " << i;
            EXPECT_FLOAT_EQ(timer.fraction_remaining(), 1.0f - t.fraction) << c.name << " tick " << i;
            ++i;
        }
    }
}

TEST(Timer, PauseResetAndMode) {
    Timer timer = Timer::from_seconds(1.0, TimerMode::Repeating);
    timer.tick(ms(1200));
    ASSERT_TRUE(timer.just_finished());
    timer.pause();
    timer.tick(ms(5000));
    EXPECT_FALSE(timer.finished()) << "a paused repeating timer finishes nothing";
    EXPECT_EQ(timer.times_finished_this_tick(), 0u);
    // The 1200 ms tick wrapped once and left 200; the 5000 ms tick while paused added nothing.
    EXPECT_EQ(timer.elapsed(), ms(200));
    timer.unpause();
    timer.tick(ms(300));
    // 200 + 300 = 500 of 1000 ms have passed.
    EXPECT_EQ(timer.remaining(), ms(500));
    EXPECT_FLOAT_EQ(timer.remaining_secs(), 0.5f);

    timer.reset();
    EXPECT_EQ(timer.elapsed(), Duration{0});
    EXPECT_FALSE(timer.finished());
    EXPECT_EQ(timer.mode(), TimerMode::Repeating);

    Timer once(ms(100), TimerMode::Once);
    once.tick(ms(150));
    ASSERT_TRUE(once.finished());
    once.reset();
    once.tick(ms(50));
    EXPECT_FALSE(once.finished()) << "reset starts a once timer over";
    // 50 + 50 meets the duration exactly, which already counts as finished.
    once.tick(ms(50));
    EXPECT_TRUE(once.just_finished());
    // The switch must discard the 100 ms held by the finished timer. Otherwise the 250 ms tick
    // below would reach 350 and count 3 laps instead of 2.
    once.set_mode(TimerMode::Repeating);
    EXPECT_EQ(once.elapsed(), Duration{0});
    once.tick(ms(250));
    EXPECT_EQ(once.times_finished_this_tick(), 2u);

    Timer bad = Timer::from_seconds(std::numeric_limits<double>::quiet_NaN(), TimerMode::Once);
    // NaN seconds turn into a zero duration, not into an error.
    EXPECT_EQ(bad.duration(), Duration{0});
}

TEST(Stopwatch, CountsWhileRunning) {
    engine::Stopwatch sw;
    // tick returns the stopwatch itself, so both calls add to the same object.
    sw.tick(ms(100)).tick(ms(50));
    EXPECT_EQ(sw.elapsed(), ms(150));
    sw.pause();
    sw.tick(ms(1000));
    EXPECT_EQ(sw.elapsed(), ms(150));
    EXPECT_TRUE(sw.is_paused());
    sw.reset();
    EXPECT_TRUE(sw.is_paused()) << "reset keeps the pause";
    sw.unpause();
    // The first tick fills the stopwatch to the largest Duration; the second must leave it there
    // and not wrap to a negative value.
    sw.tick(Duration::max()).tick(ms(1));
    EXPECT_EQ(sw.elapsed(), Duration::max());
    // Negative values are zeroed on setting as well, not only in tick.
    sw.set_elapsed(ms(-3));
    EXPECT_EQ(sw.elapsed(), Duration{0});
    sw.set_elapsed(ms(2500));
    EXPECT_FLOAT_EQ(sw.elapsed_secs(), 2.5f);
}

}  // namespace
