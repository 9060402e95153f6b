/*
 * Tests how a frame limit is chosen from the YELN_FPS_CAP variable or the saved option index, and
 * how that limit becomes a present mode, event loop settings, a console line and per-frame waits.
 * Some tests call the plain functions directly; others run the plugin inside an engine::App and
 * change resources between updates. Waiting goes through a PacerClock, so FakeClock can record
 * each sleep and move time by hand without real waiting. Tests that set the variable clear it
 * again, because the whole process shares it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/frame_limiter.hpp"
#include "engine/log/log.hpp"
#include "session/gameplay_leave.hpp"

using namespace yeln_client::frame_limiter;
using namespace std::chrono_literals;

namespace {

DfmOptionPlusState options_with_index(std::uint8_t index) {
    DfmOptionPlusState state;
    state.settings.fps_cap_index = index;
    return state;
}

// A clock that moves only when told to: sleeping advances it by the sleep
// plus a chosen oversleep, and frames add their own work time.
struct FakeClock {
    Clock::time_point now{std::chrono::seconds(100)};
    Clock::duration oversleep{0};
    std::vector<Clock::duration> sleeps;
    // A quit is asked for once this many sleeps have passed.
    std::optional<std::size_t> quit_after;
    // The returned functions capture this, so the FakeClock must stay alive and in place for as
    // long as the PacerClock is used. Copies of the PacerClock still share this one clock.
    PacerClock pacer() {
        return PacerClock{.now = [this] { return now; },
                          .sleep = [this](Clock::duration d) {
                              // Records the length asked for, not the time that passed, so an
                              // oversleep shows up only in now and in the sleeps that follow.
                              sleeps.push_back(d);
                              now += d + oversleep;
                          },
                          .quit_requested = [this] { return quit_after && sleeps.size() >= *quit_after; }};
    }
};

// The cast drops the fraction of a clock tick, and the tests compare sleeps and deadlines exactly,
// so the pacer has to cut its frame length the same way.
Clock::duration frame_of(double hz) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

}  // namespace

// A positive finite number in the variable wins over the saved option. Refused values fall through
// to the index: "-30" with index 5 gives display refresh, and "0" with index 1 gives 60 Hz.
// Indexes past 6 are read as display refresh, while having no options state at all means 30 Hz.
TEST(FrameLimiter, ConfiguredModeFromVariableAndSavedOption) {
    struct Case {
        std::optional<std::string> env;
        std::optional<std::uint8_t> index;  // none: no options state
        FrameLimitMode mode;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, FrameLimitMode::capped(30.0)},
        {std::nullopt, 0, FrameLimitMode::capped(30.0)},
        {std::nullopt, 1, FrameLimitMode::capped(60.0)},
        {std::nullopt, 2, FrameLimitMode::capped(90.0)},
        {std::nullopt, 3, FrameLimitMode::capped(120.0)},
        {std::nullopt, 4, FrameLimitMode::capped(144.0)},
        {std::nullopt, 5, FrameLimitMode::display_refresh()},
        {std::nullopt, 6, FrameLimitMode::uncapped()},
        {std::nullopt, 7, FrameLimitMode::display_refresh()},
        {std::nullopt, 255, FrameLimitMode::display_refresh()},
        {" 75\t", 6, FrameLimitMode::capped(75.0)},
        {"59.94", std::nullopt, FrameLimitMode::capped(59.94)},
        {"+120", 6, FrameLimitMode::capped(120.0)},
        {"1e300", 6, FrameLimitMode::capped(1e300)},
        {"0", 1, FrameLimitMode::capped(60.0)},
        {"-30", 5, FrameLimitMode::display_refresh()},
        {"fast", 6, FrameLimitMode::uncapped()},
        {"inf", 1, FrameLimitMode::capped(60.0)},
        {"nan", std::nullopt, FrameLimitMode::capped(30.0)},
        {"", 1, FrameLimitMode::capped(60.0)},
        // Passes the parse, but a frame of 1e30 s is no duration: ignored.
        {"1e-30", 6, FrameLimitMode::uncapped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.value_or("<unset>") + " index " + (c.index ? std::to_string(*c.index) : "none"));
        const auto options = c.index ? std::optional(options_with_index(*c.index)) : std::nullopt;
        EXPECT_EQ(configured_mode_from(c.env, options ? &*options : nullptr), c.mode);
    }
    EXPECT_TRUE(parse_env_cap("1e-30").unusable_duration);
    EXPECT_FALSE(parse_env_cap("abc").unusable_duration);
}

// configured_mode reads the variable itself on each call, so it has to remember which value it
// already warned about. Each refused case uses a different value, so its warning is still due.
// Unset, empty and blank values bring no warning.
TEST(FrameLimiter, ARefusedCapIsWarnedAboutOncePerValue) {
    struct Case {
        std::optional<std::string> env;
        bool warned;
    };
    const Case cases[] = {
        {"0", true}, {"-1", true}, {"nan", true}, {"inf", true}, {"fast", true},
        {std::nullopt, false}, {"", false}, {"  ", false}, {"75", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.value_or("<unset>"));
        engine::log::Capture capture;
        if (c.env) ::setenv("YELN_FPS_CAP", c.env->c_str(), 1);
        else ::unsetenv("YELN_FPS_CAP");
        // Read every frame; the saved option decides while the value is refused.
        const auto options = options_with_index(1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(configured_mode(&options), c.warned ? FrameLimitMode::capped(60.0)
                                                          : configured_mode_from(c.env, &options));
        ::unsetenv("YELN_FPS_CAP");
        // Counting the bare prefix catches a warning in other wording too, so the silent cases
        // prove more than the absence of one exact sentence.
        EXPECT_EQ(capture.count_containing("YELN_FPS_CAP="), c.warned ? 1u : 0u);
        if (c.warned)
            EXPECT_EQ(capture.count_containing("YELN_FPS_CAP=" + *c.env + " is not a positive number"), 1u);
    }
}

TEST(FrameLimiter, ConsoleLinesAndEventLoop) {
    // The cap is printed with one decimal but the duration comes from the full value: 1000 / 59.94
    // is 16.683, shown as 16.68 ms, where the rounded 59.9 would give 16.69.
    EXPECT_EQ(limit_line(FrameLimitMode::capped(75.0)), "[FPS-CAP] target=75.0 frame_duration=13.33ms vsync=on");
    EXPECT_EQ(limit_line(FrameLimitMode::capped(59.94)), "[FPS-CAP] target=59.9 frame_duration=16.68ms vsync=on");
    EXPECT_EQ(limit_line(FrameLimitMode::capped(30.0)), "[FPS-CAP] target=30.0 frame_duration=33.33ms vsync=on");
    EXPECT_EQ(limit_line(FrameLimitMode::display_refresh()), "[FPS-CAP] target=display-refresh vsync=on");
    EXPECT_EQ(limit_line(FrameLimitMode::uncapped()), "[FPS-CAP] target=uncapped vsync=off");

    EXPECT_EQ(present_mode(FrameLimitMode::uncapped()), engine::PresentMode::AutoNoVsync);
    EXPECT_EQ(present_mode(FrameLimitMode::display_refresh()), engine::PresentMode::AutoVsync);
    EXPECT_EQ(present_mode(FrameLimitMode::capped(60.0)), engine::PresentMode::AutoVsync);

    // The wait of an unfocused window is at least 33 ms in these cases. A 20 Hz cap has a 50 ms
    // frame and stretches the wait to that, while the short frame of 144 Hz, about 7 ms, leaves it
    // at 33 ms.
    const auto slow = event_loop_settings(FrameLimitMode::capped(20.0));
    EXPECT_EQ(slow.focused_mode, engine::UpdateMode::continuous());
    EXPECT_EQ(slow.unfocused_mode, engine::UpdateMode::reactive(50ms));
    EXPECT_EQ(event_loop_settings(FrameLimitMode::capped(144.0)).unfocused_mode, engine::UpdateMode::reactive(33ms));
    EXPECT_EQ(event_loop_settings(FrameLimitMode::uncapped()).unfocused_mode, engine::UpdateMode::reactive(33ms));

    // Without focus the cap is lowered to 30 Hz but not raised, so 20 stays 20. An unknown focus
    // state is treated like a focused window.
    EXPECT_EQ(effective_cap(144.0, false), 30.0);
    EXPECT_EQ(effective_cap(20.0, false), 20.0);
    EXPECT_EQ(effective_cap(144.0, true), 144.0);
    EXPECT_EQ(effective_cap(144.0, std::nullopt), 144.0);
}

// Follows one pacer through a whole run, so each step depends on the clock and deadline left by
// the one before. After a wait, next_deadline already names the end of the coming frame.
TEST(FrameLimiter, PacerHoldsDeadlinesOneFrameApart) {
    FakeClock clock;
    clock.oversleep = 1ms;
    const auto pacer_clock = clock.pacer();
    FramePacer pacer;
    const auto frame = frame_of(60.0);
    const auto start = clock.now;

    // A fresh schedule waits one whole frame from its start.
    pace(pacer, 60.0, pacer_clock);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], frame);
    EXPECT_EQ(pacer.next_deadline, start + 2 * frame);

    // The oversleep is made up by the next wait: deadlines stay on the grid.
    clock.now += 2ms;  // the frame's work
    pace(pacer, 60.0, pacer_clock);
    // The first wait ended 1 ms late and the work took 2 ms, so 3 ms of this frame are already
    // gone when pace is called.
    EXPECT_EQ(clock.sleeps[1], frame - 3ms);
    EXPECT_EQ(pacer.next_deadline, start + 3 * frame);

    // A frame 50 ms late does not buy a burst of short frames.
    clock.now += 50ms;
    // Now is 51 ms past the second deadline, beyond the next three 16.67 ms grid points. Keeping
    // the grid would let those frames through without a wait, so the schedule restarts from
    // late_end.
    const auto late_end = clock.now;
    pace(pacer, 60.0, pacer_clock);
    EXPECT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(pacer.next_deadline, late_end + frame);

    // Losing focus lowers the cap: a new schedule, one full 30 Hz frame.
    pace(pacer, 30.0, pacer_clock);
    EXPECT_EQ(pacer.cap_hz, 30.0);
    EXPECT_EQ(clock.sleeps.back(), frame_of(30.0));

    // Not capped: the pacer empties and does not wait.
    const auto sleeps = clock.sleeps.size();
    pace(pacer, std::nullopt, pacer_clock);
    EXPECT_EQ(pacer, FramePacer{});
    EXPECT_EQ(clock.sleeps.size(), sleeps);

    // Back to a cap: fresh again.
    pace(pacer, 144.0, pacer_clock);
    EXPECT_EQ(clock.sleeps.back(), frame_of(144.0));
}

// The first update applies the mode and prints its line; the second finds the mode unchanged and
// prints nothing, which is why one line is expected for two updates.
TEST(FrameLimiter, AppliesOnlyChangesAndPacesThroughTheApp) {
    engine::App app;
    FakeClock clock;
    app.insert_resource(clock.pacer());
    app.add_plugins(plugin);
    engine::Window focused;
    // With focus the 60 Hz cap below holds in full; an unfocused window would be paced at 30 Hz
    // and the single sleep would be twice as long.
    focused.focused = true;
    auto window = app.world().spawn(focused, engine::PrimaryWindow{});
    app.insert_resource(engine::EventLoopSettings{});
    app.insert_resource(options_with_index(6));

    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(app.update());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FPS-CAP] target=uncapped vsync=off\n");
    EXPECT_EQ(app.world().get<engine::Window>(window)->present_mode, engine::PresentMode::AutoNoVsync);
    EXPECT_EQ(*app.world().get_resource<AppliedFrameLimit>(), AppliedFrameLimit{FrameLimitMode::uncapped()});
    EXPECT_TRUE(clock.sleeps.empty());

    app.world().get_resource_mut<DfmOptionPlusState>()->settings.fps_cap_index = 1;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.update());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FPS-CAP] target=60.0 frame_duration=16.67ms vsync=on\n");
    EXPECT_EQ(app.world().get<engine::Window>(window)->present_mode, engine::PresentMode::AutoVsync);
    EXPECT_EQ(app.world().get_resource<engine::EventLoopSettings>()->unfocused_mode,
              engine::UpdateMode::reactive(33ms));
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], frame_of(60.0));
    EXPECT_EQ(app.world().get_resource<FramePacer>()->cap_hz, 60.0);
}

// Caps below 1 Hz are lifted to 1 and flagged as raised, while exactly 1 is left alone and not
// flagged. This differs from 1e-30, whose frame length cannot be represented and which is ignored
// altogether.
TEST(FrameLimiter, TinyCapsAreRaisedToOneFrameASecondWithOneWarning) {
    struct Case {
        const char* env;
        FrameLimitMode mode;
        bool raised;
    };
    const Case cases[] = {
        {"0.0001", FrameLimitMode::capped(1.0), true},
        {"0.5", FrameLimitMode::capped(1.0), true},
        {"1", FrameLimitMode::capped(1.0), false},
        {"2.5", FrameLimitMode::capped(2.5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        EXPECT_EQ(configured_mode_from(std::string(c.env), nullptr), c.mode);
        EXPECT_EQ(parse_env_cap(std::string(c.env)).raised, c.raised);
    }

    // Read every frame, warned about once.
    engine::log::Capture capture;
    ::setenv("YELN_FPS_CAP", "0.0001", 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(configured_mode(nullptr), FrameLimitMode::capped(1.0));
    ::unsetenv("YELN_FPS_CAP");
    EXPECT_EQ(capture.count_containing("YELN_FPS_CAP=0.0001"), 1u);
}

// A wait is cut into sleeps of at most 50 ms, so one second takes 20 or more, and the quit is
// checked between them. The lengths add up to exactly one frame because this clock does not
// oversleep.
TEST(FrameLimiter, LongWaitsSleepInSlicesAndEndAtAQuit) {
    FakeClock clock;
    FramePacer pacer;
    // One frame a second: no single sleep holds the thread for long.
    pace(pacer, 1.0, clock.pacer());
    ASSERT_GT(clock.sleeps.size(), 1u);
    Clock::duration slept{0};
    for (auto d : clock.sleeps) {
        EXPECT_LE(d, std::chrono::milliseconds(50));
        slept += d;
    }
    EXPECT_EQ(slept, frame_of(1.0));

    // A quit asked for mid-wait ends the wait at the next slice.
    FakeClock quitting;
    quitting.quit_after = 2;
    FramePacer fresh;
    pace(fresh, 1.0, quitting.pacer());
    EXPECT_EQ(quitting.sleeps.size(), 2u);
}

// Leaving the world runs its frames behind the frozen frame: the cap and the
// unfocused window's wait for input hold none of them, and both come back
// once the leave is over.
TEST(FrameLimiter, ALeaveFromTheWorldIsNeitherCappedNorWaitedFor) {
    using yeln_client::gameplay_leave::GameplayLeaveTransition;
    using yeln_client::gameplay_leave::LeavePhase;
    engine::App app;
    FakeClock clock;
    app.insert_resource(clock.pacer());
    app.add_plugins(plugin);
    app.world().spawn(engine::Window{}, engine::PrimaryWindow{});  // unfocused
    app.insert_resource(engine::EventLoopSettings{});
    app.insert_resource(options_with_index(0));
    app.insert_resource(GameplayLeaveTransition{});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.update());
    (void)testing::internal::GetCapturedStderr();
    ASSERT_EQ(clock.sleeps.size(), 1u);
    const auto waiting = engine::UpdateMode::reactive(33ms);
    EXPECT_EQ(app.world().get_resource<engine::EventLoopSettings>()->unfocused_mode, waiting);

    // The sleep count stays at the 1 from the update before the leave, and the continuous mode
    // keeps frames coming even without input, so both holds are lifted in each phase.
    for (const LeavePhase phase : {LeavePhase::Capturing, LeavePhase::LoadingScene, LeavePhase::Presenting}) {
        app.world().get_resource_mut<GameplayLeaveTransition>()->phase = phase;
        ASSERT_TRUE(app.update());
        EXPECT_EQ(clock.sleeps.size(), 1u) << "phase " << int(phase);
        EXPECT_EQ(app.world().get_resource<engine::EventLoopSettings>()->unfocused_mode,
                  engine::UpdateMode::continuous())
            << "phase " << int(phase);
    }

    app.world().get_resource_mut<GameplayLeaveTransition>()->phase = LeavePhase::Idle;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.world().get_resource<engine::EventLoopSettings>()->unfocused_mode, waiting);
    ASSERT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(clock.sleeps[1], frame_of(30.0)) << "a fresh schedule after the leave";
}
