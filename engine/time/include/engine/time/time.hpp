#pragma once
// Frame clocks. Time<Real> follows the wall clock, Time<Virtual> is the game
// clock (pausable, scalable, with a clamp on long frames), and the generic
// Time<> is what systems read: the app copies the virtual clock into it at the
// start of every frame. Delta and elapsed are plain values, so tests set them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace engine {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;

// Seconds to a duration: NaN and negative values become zero, huge values
// saturate.
Duration duration_from_secs(double secs);
double duration_secs_f64(Duration d);
float duration_secs(Duration d);
// a + b without overflow; negative inputs count as zero.
Duration saturating_add(Duration a, Duration b);

// Context markers for Time<C>.
struct Real {
    Instant startup{};
    std::optional<Instant> first_update;
    std::optional<Instant> last_update;
};

struct Virtual {
    Duration max_delta = std::chrono::milliseconds(250);
    bool paused = false;
    double relative_speed = 1.0;
    double effective_speed = 1.0;
};

struct Generic {};

// Delta and elapsed shared by every clock.
class TimeBase {
public:
    Duration delta() const { return delta_; }
    float delta_secs() const { return delta_secs_; }
    double delta_secs_f64() const { return delta_secs_f64_; }
    Duration elapsed() const { return elapsed_; }
    float elapsed_secs() const { return elapsed_secs_; }
    double elapsed_secs_f64() const { return elapsed_secs_f64_; }

    // Moves the clock on by `delta` (negative counts as zero).
    void advance_by(Duration delta);
    // Moves the clock to `elapsed`; an earlier value leaves it where it is with
    // a zero delta, because clocks never run backwards.
    void advance_to(Duration elapsed);
    // For tests: puts the clock in any state.
    void set_delta_and_elapsed(Duration delta, Duration elapsed);

private:
    void refresh_secs();

    Duration delta_{0};
    Duration elapsed_{0};
    float delta_secs_ = 0.0f;
    double delta_secs_f64_ = 0.0;
    float elapsed_secs_ = 0.0f;
    double elapsed_secs_f64_ = 0.0;
};

template <class C = Generic>
class Time;

template <>
class Time<Generic> : public TimeBase {};

template <>
class Time<Real> : public TimeBase {
public:
    Time() : Time(std::chrono::steady_clock::now()) {}
    explicit Time(Instant startup) { context_.startup = startup; }

    Instant startup() const { return context_.startup; }
    std::optional<Instant> first_update() const { return context_.first_update; }
    std::optional<Instant> last_update() const { return context_.last_update; }

    // The first update only records the instant (delta zero); later ones move
    // on by the time since the previous update. An instant earlier than the
    // previous one gives a zero delta.
    void update_with_instant(Instant instant);
    void update() { update_with_instant(std::chrono::steady_clock::now()); }
    // Moves on by a given wall-clock delta, for manual stepping.
    void update_with_duration(Duration delta);

private:
    Real context_;
};

template <>
class Time<Virtual> : public TimeBase {
public:
    static constexpr Duration DEFAULT_MAX_DELTA = std::chrono::milliseconds(250);

    Duration max_delta() const { return context_.max_delta; }
    // A zero or negative maximum is refused (returns false) and changes nothing.
    bool set_max_delta(Duration max_delta);

    double relative_speed() const { return context_.relative_speed; }
    // The speed the last advance used: 0 while paused.
    double effective_speed() const { return context_.effective_speed; }
    // A negative or non-finite speed is refused (returns false) and changes nothing.
    bool set_relative_speed(double speed);

    void pause() { context_.paused = true; }
    void resume() { context_.paused = false; }
    bool is_paused() const { return context_.paused; }
    // Whether the last advance ran paused.
    bool was_paused() const { return context_.effective_speed == 0.0; }

    // Moves on by a real-clock delta: clamped to max_delta, then scaled by the
    // relative speed (zero while paused).
    void advance_with_raw_delta(Duration raw_delta);

    Time<Generic> as_generic() const;

private:
    Virtual context_;
};

// How the frame clock moves: from the wall clock, to given instants, or by a
// fixed step per frame (deterministic tests).
struct TimeUpdateAutomatic {};
struct TimeUpdateManualInstant {
    Instant instant;
};
struct TimeUpdateManualDuration {
    Duration delta;
};
using TimeUpdateStrategy = std::variant<TimeUpdateAutomatic, TimeUpdateManualInstant, TimeUpdateManualDuration>;

// The per-frame clock step the app runs first in each frame: the real clock
// moves, the virtual clock follows its delta, and the generic clock becomes a
// copy of the virtual one.
void update_time(Time<Real>& real, Time<Virtual>& virt, Time<>& time, Instant now);
void update_time(const TimeUpdateStrategy& strategy, Time<Real>& real, Time<Virtual>& virt, Time<>& time);

}  // namespace engine
