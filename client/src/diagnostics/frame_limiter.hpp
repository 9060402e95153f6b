#pragma once
// Holds the client to a frame rate: a fixed cap, the display's refresh or
// none. YELN_FPS_CAP (read every frame) overrides the saved option.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/window/window.hpp"
#include "session/gameplay_leave.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace yeln_client::frame_limiter {

using yeln_dfm_client::controller::option_plus::DfmOptionPlusState;
using Clock = std::chrono::steady_clock;

struct FrameLimitMode {
    enum class Kind : std::uint8_t { Capped, DisplayRefresh, Uncapped };
    Kind kind = Kind::Capped;
    double cap_hz = 30.0;  // finite and above zero; 0 unless Capped

    static FrameLimitMode capped(double hz) { return {Kind::Capped, hz}; }
    static FrameLimitMode display_refresh() { return {Kind::DisplayRefresh, 0.0}; }
    static FrameLimitMode uncapped() { return {Kind::Uncapped, 0.0}; }
    bool operator==(const FrameLimitMode&) const = default;
};

// The mode last applied; empty until the first application.
struct AppliedFrameLimit {
    std::optional<FrameLimitMode> mode;
    bool operator==(const AppliedFrameLimit&) const = default;
};

// The deadline schedule of a capped rate; empty while not capped.
struct FramePacer {
    std::optional<double> cap_hz;  // after the unfocused lowering
    std::optional<Clock::time_point> next_deadline;
    bool operator==(const FramePacer&) const = default;
};

// Where the pacer reads the time, how it sleeps and whether a quit was asked
// for (tests put a fake here; no quit check: never).
struct PacerClock {
    std::function<Clock::time_point()> now;
    std::function<void(Clock::duration)> sleep;
    std::function<bool()> quit_requested;
    static PacerClock real();
};

// The lowest cap: a frame never lasts longer than a second.
inline constexpr double MIN_CAP_HZ = 1.0;
// The longest single sleep of a wait: a quit is noticed within it.
inline constexpr Clock::duration SLEEP_SLICE = std::chrono::milliseconds(50);

// What YELN_FPS_CAP says: a cap, nothing (unset or blank), a value that is
// no positive number (zero, negative, infinite, not a number, a word) or a
// number that gives no usable frame duration; the last two are ignored with
// a warning. A usable cap below MIN_CAP_HZ is raised to it (with a warning).
struct EnvCap {
    std::optional<double> cap;
    bool not_positive = false;
    bool unusable_duration = false;
    bool raised = false;
};
EnvCap parse_env_cap(const std::optional<std::string>& value);

// The saved `fps_cap_index` as a mode: 0..4 are 30, 60, 90, 120 and 144 Hz,
// 6 is uncapped, anything else follows the display.
FrameLimitMode mode_for_index(std::uint8_t index);

// The mode from the variable's value and the applied options (absent: 30 Hz).
FrameLimitMode configured_mode_from(const std::optional<std::string>& env_value, const DfmOptionPlusState* options);

// The same from the process environment, afresh on every call; an unusable
// or raised value is warned about once per distinct value.
FrameLimitMode configured_mode(const DfmOptionPlusState* options);
std::optional<double> configured_fps_cap_hz(const DfmOptionPlusState* options);

// "[FPS-CAP] target=60.0 frame_duration=16.67ms vsync=on" and the two others.
std::string limit_line(const FrameLimitMode& mode);

// The event loop runs continuously while focused; unfocused it waits for
// input or at most 1 / min(cap, 30) s (1/30 s when not capped).
engine::EventLoopSettings event_loop_settings(const FrameLimitMode& mode);
engine::PresentMode present_mode(const FrameLimitMode& mode);

// A cap above 30 Hz drops to 30 Hz while the only primary window has no focus
// (`focused` is empty without exactly one primary window).
double effective_cap(double cap_hz, std::optional<bool> focused);

// One frame's wait: sleeps to the deadline, in slices of at most SLEEP_SLICE
// that end the wait once a quit is asked for, and moves the schedule on by one
// frame, or starts it afresh after a change of cap or a frame that fell more
// than a whole frame behind. No cap empties the schedule.
void pace(FramePacer& pacer, std::optional<double> effective_cap_hz, const PacerClock& clock);

// Whether a leave from the world is under way: its frames are hidden behind
// the frozen frame, so neither the cap nor the unfocused wait holds them.
bool leaving_world(const engine::ResOpt<gameplay_leave::GameplayLeaveTransition>& leave);

using PrimaryWindows = engine::Query<engine::Mut<engine::Window>, engine::With<engine::PrimaryWindow>>;

void apply_frame_limit(engine::ResOpt<DfmOptionPlusState> options, engine::ResMut<AppliedFrameLimit> applied,
                       engine::ResMutOpt<engine::EventLoopSettings> loop, PrimaryWindows windows,
                       engine::ResOpt<gameplay_leave::GameplayLeaveTransition> leave);
void pace_frame(engine::ResOpt<DfmOptionPlusState> options,
                engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
                engine::ResMut<FramePacer> pacer, engine::Res<PacerClock> clock,
                engine::ResOpt<gameplay_leave::GameplayLeaveTransition> leave);

void plugin(engine::App& app);

}  // namespace yeln_client::frame_limiter
