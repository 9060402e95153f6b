/*
 * Carries windows from creation to app exit. The plugin registers the messages and systems, opens
 * the optional primary window and starts the back end; its runner then drives the frames. Closing
 * travels as messages: in Last, a close request becomes a despawn plus WindowClosed, and the exit
 * check turns the loss of a window into AppExit. A pending quit signal feeds the same path from
 * First. The runner stops once the app reports an exit code or a frame fails.
 */
#include "engine/window/window.hpp"

#include "backend.hpp"
#include "engine/app/quit_signal.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/log/log.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

namespace {

constexpr const char* TARGET = "engine::window";

// Halves round away from zero: 101 logical at 1.5 is 151.5, giving 152.
std::uint32_t to_physical(float logical, float scale) {
    double v = std::round(static_cast<double>(logical) * scale);
    if (!(v >= 1.0)) return 1;  // also catches NaN
    // Clamped before the cast, because converting an out-of-range double or infinity to an integer
    // is undefined.
    if (v > 16384.0) return 16384;
    return static_cast<std::uint32_t>(v);
}

bool valid_factor(float f) { return std::isfinite(f) && f > 0.0f; }

void close_when_requested(Commands commands, MessageReader<WindowCloseRequested> requests,
                          MessageWriter<WindowClosed> closed, Query<Entity, With<Window>> windows) {
    for (const auto& r : requests.read()) {
        // A request whose entity no longer has a Window yields neither a despawn nor a
        // WindowClosed.
        if (!windows.contains(r.window)) continue;
        commands.entity(r.window).try_despawn();
        closed.write(WindowClosed{r.window});
    }
}

// What the previous run saw, so the exit check reacts to a window disappearing and not to an app
// that never had one.
struct HadWindows {
    bool seeded = false;
    bool primary = false;
    bool any = false;
};

// `spawned_primary`: the plugin opened a primary window, which counts as had
// even when it closes before this system first runs.
void exit_when_closed(ExitCondition condition, bool spawned_primary, Query<Entity, With<Window>> windows,
                      Query<Entity, With<PrimaryWindow>, With<Window>> primaries, Local<HadWindows> had,
                      MessageWriter<AppExit> exit) {
    if (!had->seeded) {
        had->seeded = true;
        had->primary = had->any = spawned_primary;
    }
    bool has_primary = !primaries.is_empty();
    bool has_any = !windows.is_empty();
    bool lost = false;
    if (condition == ExitCondition::OnPrimaryClosed) lost = had->primary && !has_primary;
    if (condition == ExitCondition::OnAllClosed) lost = had->any && !has_any;
    // Updated after the comparison, so one loss writes one AppExit and a window opened later arms
    // the check again.
    had->primary = has_primary;
    had->any = has_any;
    if (lost) {
        log::info(TARGET, "[WINDOW] last window closed, exiting");
        exit.write(AppExit::success());
    }
}

struct QuitSignalState {
    bool closing = false;
    bool exiting = false;
};

// A quit signal closes the primary windows, as the player would, so the app's
// own closing runs; a frame later, or at once when there is no window to
// close, the app exits whatever became of the windows.
void exit_on_quit_signal(Query<Entity, With<PrimaryWindow>, With<Window>> primaries, Local<QuitSignalState> state,
                         MessageWriter<WindowCloseRequested> close, MessageWriter<AppExit> exit) {
    if (!quit_signal_pending() || state->exiting) return;
    if (!state->closing && !primaries.is_empty()) {
        log::info(TARGET, "[WINDOW] quit signal: closing the window");
        for (Entity e : primaries) close.write(WindowCloseRequested{e});
        state->closing = true;
        // Returning leaves this frame's later systems time to handle the close; the next run finds
        // `closing` set and exits even if a window remains.
        return;
    }
    log::info(TARGET, "[WINDOW] quit signal: exiting");
    exit.write(AppExit::success());
    state->exiting = true;
}

// The longest single wait between frames, so a quit signal is seen soon.
constexpr std::chrono::milliseconds WAIT_SLICE{50};

// Returns on a quit signal, at the deadline, or when the waiter reports true. With no events a 120
// ms wait is split into about 50, 50 and 20 ms; a remainder under 1 ms truncates to zero and ends
// it.
void wait_for_events(const detail::WindowWaiter& waiter, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (quit_signal_pending()) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (waiter.wait(std::min(left, WAIT_SLICE))) return;
    }
}

}  // namespace

// Only physical pixels are stored, converted with the factor in force now, so a change of factor
// must set the logical size again.
void WindowResolution::set(float width, float height) {
    physical_width_ = to_physical(width, scale_factor());
    physical_height_ = to_physical(height, scale_factor());
}

void WindowResolution::set_scale_factor_override(std::optional<float> factor) {
    if (factor && !valid_factor(*factor)) return;
    // Read under the old factor: 800 logical at 1 becomes 1600 physical once the override is 2. An
    // empty factor passes the check above and clears the override.
    float w = width(), h = height();
    override_ = factor;
    set(w, h);
}

void WindowResolution::set_base_scale_factor(float factor) {
    if (!valid_factor(factor)) return;
    float w = width(), h = height();
    base_scale_factor_ = factor;
    // Under an override the new base is only remembered, and the size stays as it is.
    if (!override_) set(w, h);
}

void WindowPlugin::build(App& app) {
    app.add_message<WindowResized>()
        .add_message<WindowCloseRequested>()
        .add_message<WindowClosed>()
        .add_message<WindowFocused>()
        .add_message<WindowScaleFactorChanged>()
        .add_message<CursorMoved>()
        .add_message<CursorEntered>()
        .add_message<CursorLeft>()
        .init_resource<EventLoopSettings>();
    if (primary_window) app.world().spawn(Window(*primary_window), PrimaryWindow{});
    app.add_systems(First, exit_on_quit_signal);
    // The bare name here is the plugin's flag; the qualified one is the system function.
    if (close_when_requested) app.add_systems(Last, system(engine::close_when_requested).in_set<WindowSystems>());
    if (exit_condition != ExitCondition::DontExit) {
        // Copied so that the lambda holds values and does not refer back to the plugin object.
        auto condition = exit_condition;
        const bool spawned_primary = primary_window.has_value();
        app.add_systems(
            Last, named("engine::exit_when_closed",
                        [condition, spawned_primary](Query<Entity, With<Window>> windows,
                                                     Query<Entity, With<PrimaryWindow>, With<Window>> primaries,
                                                     Local<HadWindows> had, MessageWriter<AppExit> exit) {
                            exit_when_closed(condition, spawned_primary, windows, primaries, had, exit);
                        })
                      .after(optional_target(engine::close_when_requested)));
    }
    if (backend != WindowBackend::None) {
        // Before the back end starts, so the handlers are the engine's own.
        install_quit_signal_handlers();
        if (!detail::install_sdl_backend(app, backend == WindowBackend::Offscreen, graphics))
            log::error(TARGET, "[WINDOW] no window back end; windows stay virtual");
    }
    app.set_runner(window_runner);
}

int window_runner(App& app) {
    install_quit_signal_handlers();
    for (;;) {
        auto& world = app.world();
        // Looked up again each frame, since an update may change the world; without either
        // resource the loop runs frames without waiting.
        const auto* settings = world.get_resource<EventLoopSettings>();
        const auto* waiter = world.get_resource<detail::WindowWaiter>();
        if (settings && waiter) {
            bool focused = false;
            // One focused window is enough for the focused mode; with no windows the unfocused
            // mode applies.
            for (const auto& w : query<const Window&>(world)) focused = focused || w.focused;
            UpdateMode mode = focused ? settings->focused_mode : settings->unfocused_mode;
            if (mode.kind == UpdateMode::Kind::Reactive) wait_for_events(*waiter, mode.wait);
        }
        if (auto r = app.update(); !r) {
            log::error(TARGET, "[WINDOW] frame failed: {}", r.error());
            return 1;
        }
        if (auto code = app.should_exit()) return *code;
    }
}

}  // namespace engine
