#pragma once
// Counts down a duration once or repeatedly. Tick it with the frame delta and
// ask whether it finished in that tick.

#include <cstdint>

#include "engine/time/stopwatch.hpp"
#include "engine/time/time.hpp"

namespace engine {

enum class TimerMode { Once, Repeating };

class Timer {
public:
    Timer() = default;
    Timer(Duration duration, TimerMode mode);
    static Timer from_seconds(double secs, TimerMode mode) { return Timer(duration_from_secs(secs), mode); }

    // A once timer stops at its duration and stays finished; a repeating one
    // wraps and counts every lap completed by this tick. Nothing moves while
    // paused, and a paused tick finishes nothing.
    Timer& tick(Duration delta);

    // A once timer: whether its duration has been reached. A repeating timer:
    // whether it wrapped in the last tick.
    bool finished() const { return finished_; }
    // Whether the last tick reached the end (at least once).
    bool just_finished() const { return times_finished_this_tick_ > 0; }
    std::uint32_t times_finished_this_tick() const { return times_finished_this_tick_; }

    Duration elapsed() const { return stopwatch_.elapsed(); }
    float elapsed_secs() const { return stopwatch_.elapsed_secs(); }
    double elapsed_secs_f64() const { return stopwatch_.elapsed_secs_f64(); }
    // Sets the elapsed time without finishing anything; the next tick decides.
    void set_elapsed(Duration elapsed) { stopwatch_.set_elapsed(elapsed); }

    Duration duration() const { return duration_; }
    void set_duration(Duration duration);
    Duration remaining() const;
    float remaining_secs() const { return duration_secs(remaining()); }
    // Elapsed over duration in [0, 1]; a zero-length timer reads 1.
    float fraction() const;
    float fraction_remaining() const { return 1.0f - fraction(); }

    TimerMode mode() const { return mode_; }
    // A finished once timer that becomes repeating starts its next lap at zero.
    void set_mode(TimerMode mode);

    void pause() { stopwatch_.pause(); }
    void unpause() { stopwatch_.unpause(); }
    bool is_paused() const { return stopwatch_.is_paused(); }

    // Back to zero and not finished; pause and mode stay.
    void reset();

private:
    Stopwatch stopwatch_;
    Duration duration_{0};
    TimerMode mode_ = TimerMode::Once;
    bool finished_ = false;
    std::uint32_t times_finished_this_tick_ = 0;
};

}  // namespace engine
