/*
 * Limits the frame rate. The cap comes from YELN_FPS_CAP or else from the applied options, and
 * configured_mode turns it into a mode. apply_frame_limit carries that mode to the event loop and
 * the window's present mode, while pace_frame does the actual waiting at the end of each frame by
 * sleeping up to a deadline kept in FramePacer. Both work out the mode anew each frame, so a
 * changed option takes effect without a restart.
 */
#include "diagnostics/frame_limiter.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "diagnostics/probe_io.hpp"
#include "engine/app/quit_signal.hpp"
#include "engine/core/env.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::frame_limiter {

namespace {

constexpr std::string_view LOG = "yeln_client::frame_limiter";
constexpr double UNFOCUSED_CAP_HZ = 30.0;
// Longest frame the schedule can hold: deadlines are the clock's nanosecond
// count plus whole frames, and must stay far from its overflow.
constexpr double MAX_FRAME_NANOS = 4.0e18;

// Truncates to whole clock ticks. The value has to fit the clock's range, since converting an
// oversized double to an integer is undefined; parse_env_cap rejects such caps beforehand.
Clock::duration seconds_to_duration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The cap must be above zero. 60 Hz gives about 16.67 ms.
Clock::duration frame_duration(double cap_hz) { return seconds_to_duration(1.0 / cap_hz); }

// Warns once per distinct value: the variable is read every frame.
void warn_once_per_value(const std::string& value, std::string_view text) {
    static std::mutex mutex;
    static std::optional<std::string> warned;
    const std::lock_guard lock(mutex);
    // Only the latest value is remembered, so going back to an earlier one after a different one
    // warns again.
    if (warned == value) return;
    warned = value;
    engine::log::warn(LOG, "YELN_FPS_CAP={} {}", value, text);
}

// Sleeps until `deadline` in slices, stopping early once a quit is asked for.
void sleep_until(Clock::time_point deadline, const PacerClock& clock) {
    for (;;) {
        // Asked before every slice, so a quit request waits for one slice at most rather than for
        // the whole frame. A deadline already past returns without sleeping.
        if (clock.quit_requested && clock.quit_requested()) return;
        const auto now = clock.now();
        if (now >= deadline) return;
        clock.sleep(std::min<Clock::duration>(deadline - now, SLEEP_SLICE));
    }
}

}  // namespace

PacerClock PacerClock::real() {
    return PacerClock{.now = [] { return Clock::now(); },
                      .sleep = [](Clock::duration d) { std::this_thread::sleep_for(d); },
                      .quit_requested = [] { return engine::quit_signal_pending(); }};
}

// Unset or blank text returns an empty result with no flag, so it is passed over silently; a flag
// is set only when there is a value to warn about.
EnvCap parse_env_cap(const std::optional<std::string>& value) {
    if (!value || engine::text::trim(*value).empty()) return {};
    const auto parsed = engine::text::parse_f64(engine::text::trim(*value));
    // Writing it as !(x > 0) also rejects NaN. Infinity parses but is turned away by isfinite.
    if (!parsed || !std::isfinite(*parsed) || !(*parsed > 0.0)) return {.cap = std::nullopt, .not_positive = true};
    // A cap such as 1e-30 passes the parse but its frame would last longer
    // than any clock can count.
    if (!(1.0e9 / *parsed < MAX_FRAME_NANOS)) return {.cap = std::nullopt, .unusable_duration = true};
    // Slower than one frame a second leaves the client deaf for that long.
    if (*parsed < MIN_CAP_HZ) return {.cap = MIN_CAP_HZ, .raised = true};
    return {.cap = *parsed};
}

FrameLimitMode mode_for_index(std::uint8_t index) {
    switch (index) {
        case 0: return FrameLimitMode::capped(30.0);
        case 1: return FrameLimitMode::capped(60.0);
        case 2: return FrameLimitMode::capped(90.0);
        case 3: return FrameLimitMode::capped(120.0);
        case 4: return FrameLimitMode::capped(144.0);
        case 6: return FrameLimitMode::uncapped();
        // Index 5 and any index outside the list mean display refresh.
        default: return FrameLimitMode::display_refresh();
    }
}

// A usable environment cap beats the options. An ignored one falls through to them, and with no
// options at all the cap is 30 Hz.
FrameLimitMode configured_mode_from(const std::optional<std::string>& env_value, const DfmOptionPlusState* options) {
    if (const auto env = parse_env_cap(env_value); env.cap) return FrameLimitMode::capped(*env.cap);
    if (!options) return FrameLimitMode::capped(30.0);
    return mode_for_index(options->settings.fps_cap_index);
}

// Adds the warnings to configured_mode_from, which stays free of side effects. Dereferencing value
// is valid because the flags are set only when it is present.
FrameLimitMode configured_mode(const DfmOptionPlusState* options) {
    const auto value = engine::env::var("YELN_FPS_CAP");
    const auto env = parse_env_cap(value);
    if (env.not_positive) warn_once_per_value(*value, "is not a positive number of frames a second; ignored");
    if (env.unusable_duration) warn_once_per_value(*value, "gives no usable frame duration; ignored");
    if (env.raised) warn_once_per_value(*value, fmt::format("is below {:.0f} Hz; capped at {:.0f} Hz", MIN_CAP_HZ, MIN_CAP_HZ));
    return configured_mode_from(value, options);
}

std::optional<double> configured_fps_cap_hz(const DfmOptionPlusState* options) {
    const auto mode = configured_mode(options);
    if (mode.kind != FrameLimitMode::Kind::Capped) return std::nullopt;
    return mode.cap_hz;
}

std::string limit_line(const FrameLimitMode& mode) {
    switch (mode.kind) {
        case FrameLimitMode::Kind::Capped:
            return fmt::format("[FPS-CAP] target={:.1f} frame_duration={:.2f}ms vsync=on", mode.cap_hz,
                               1000.0 / mode.cap_hz);
        case FrameLimitMode::Kind::DisplayRefresh: return "[FPS-CAP] target=display-refresh vsync=on";
        case FrameLimitMode::Kind::Uncapped: return "[FPS-CAP] target=uncapped vsync=off";
    }
    return {};
}

// A focused window runs continuously and leaves the limiting to pace_frame. An unfocused one waits
// at most one frame at 30 Hz or the cap, whichever is slower: a cap of 60 gives 33 ms, a cap of 10
// gives 100 ms.
engine::EventLoopSettings event_loop_settings(const FrameLimitMode& mode) {
    const double hz =
        mode.kind == FrameLimitMode::Kind::Capped ? std::min(mode.cap_hz, UNFOCUSED_CAP_HZ) : UNFOCUSED_CAP_HZ;
    const auto wait = std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(1.0 / hz));
    return engine::EventLoopSettings{.focused_mode = engine::UpdateMode::continuous(),
                                     .unfocused_mode = engine::UpdateMode::reactive(wait)};
}

engine::PresentMode present_mode(const FrameLimitMode& mode) {
    return mode.kind == FrameLimitMode::Kind::Uncapped ? engine::PresentMode::AutoNoVsync
                                                        : engine::PresentMode::AutoVsync;
}

// Unknown focus counts as focused. A cap of 60 becomes 30 only when focus is known to be lost, and
// a cap of 20 stays 20.
double effective_cap(double cap_hz, std::optional<bool> focused) {
    return focused && !*focused ? std::min(cap_hz, UNFOCUSED_CAP_HZ) : cap_hz;
}

void pace(FramePacer& pacer, std::optional<double> effective_cap_hz, const PacerClock& clock) {
    if (!effective_cap_hz) {
        // Forgets the old deadline, so a cap that returns later starts with a fresh frame.
        pacer = FramePacer{};
        return;
    }
    const auto frame = frame_duration(*effective_cap_hz);
    const auto now = clock.now();
    Clock::time_point deadline;
    // A deadline computed for another cap is dropped, since its spacing no longer fits.
    if (pacer.cap_hz == effective_cap_hz) {
        deadline = pacer.next_deadline.value_or(now + frame);
    } else {
        pacer.cap_hz = effective_cap_hz;
        deadline = now + frame;
    }
    sleep_until(deadline, clock);
    const auto woke = clock.now();
    // Counts from the deadline, not from the waking time, so small oversleeps do not add up. With
    // 10 ms frames and a deadline at 100, waking at 104 sets the next one to 110; waking at 113 is
    // past 110 and sets it to 123.
    auto next = deadline + frame;
    // More than a whole frame late: start afresh instead of a burst of short frames.
    if (woke > next) next = woke + frame;
    pacer.next_deadline = next;
}

bool leaving_world(const engine::ResOpt<gameplay_leave::GameplayLeaveTransition>& leave) {
    return leave && leave->phase != gameplay_leave::LeavePhase::Idle;
}

void apply_frame_limit(engine::ResOpt<DfmOptionPlusState> options, engine::ResMut<AppliedFrameLimit> applied,
                       engine::ResMutOpt<engine::EventLoopSettings> loop, PrimaryWindows windows,
                       engine::ResOpt<gameplay_leave::GameplayLeaveTransition> leave) {
    const auto mode = configured_mode(options ? &*options : nullptr);
    // Comes before the early return below because a leave can begin or end while the mode stays
    // the same.
    if (loop) {
        // An unfocused window would wait for input before each frame of the leave.
        auto settings = event_loop_settings(mode);
        if (leaving_world(leave)) settings.unfocused_mode = engine::UpdateMode::continuous();
        // Compares first, so the settings are written only when they differ.
        if (loop->focused_mode != settings.focused_mode || loop->unfocused_mode != settings.unfocused_mode)
            loop.write() = settings;
    }
    // From here on the work is done only when the mode changes, which also keeps the [FPS-CAP]
    // line from repeating every frame.
    if (applied->mode == mode) return;
    if (auto window = windows.single()) {
        auto w = *window;
        if (w->present_mode != present_mode(mode)) w.write().present_mode = present_mode(mode);
    }
    probe_io::write_line(limit_line(mode));
    applied.write().mode = mode;
}

void pace_frame(engine::ResOpt<DfmOptionPlusState> options,
                engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
                engine::ResMut<FramePacer> pacer, engine::Res<PacerClock> clock,
                engine::ResOpt<gameplay_leave::GameplayLeaveTransition> leave) {
    const auto mode = configured_mode(options ? &*options : nullptr);
    std::optional<double> cap;
    // While leaving the world, or without a fixed cap, cap stays empty and pace returns without
    // sleeping.
    if (mode.kind == FrameLimitMode::Kind::Capped && !leaving_world(leave)) {
        std::optional<bool> focused;
        if (const auto window = windows.single()) focused = (*window)->focused;
        cap = effective_cap(mode.cap_hz, focused);
    }
    // Paces a copy and stores it only if it differs from the current state.
    FramePacer next = *pacer;
    pace(next, cap, *clock);
    pacer.set_if_neq(next);
}

void plugin(engine::App& app) {
    app.insert_resource(AppliedFrameLimit{});
    app.insert_resource(FramePacer{});
    // A clock inserted before this plugin is kept, which lets time and sleeping be replaced.
    app.insert_resource_if_absent(PacerClock::real());
    app.add_systems(engine::Startup, apply_frame_limit);
    app.add_systems(engine::Update, apply_frame_limit);
    // Runs in Last so that the sleep follows the frame's Update work and the deadline covers it.
    app.add_systems(engine::Last, pace_frame);
}

}  // namespace yeln_client::frame_limiter
