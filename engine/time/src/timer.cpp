/*
 * Implements a timer on top of a Stopwatch, which holds the elapsed time and the pause flag. Each
 * tick first clears or refuses what must not move, then advances the stopwatch, compares it with
 * the duration and finally wraps or clips the elapsed time.
 */
#include "engine/time/timer.hpp"

#include <limits>

#include "engine/core/num.hpp"

namespace engine {

// Goes through set_duration so that a negative duration becomes zero here too.
Timer::Timer(Duration duration, TimerMode mode) : mode_(mode) { set_duration(duration); }

void Timer::set_duration(Duration duration) { duration_ = duration.count() < 0 ? Duration{0} : duration; }

Timer& Timer::tick(Duration delta) {
    if (is_paused()) {
        times_finished_this_tick_ = 0;
        // For a repeating timer finished means "wrapped in this tick", so a paused tick clears it.
        // A once timer keeps its finished state.
        if (mode_ == TimerMode::Repeating) finished_ = false;
        return *this;
    }
    if (mode_ == TimerMode::Once && finished_) {
        times_finished_this_tick_ = 0;
        return *this;
    }
    stopwatch_.tick(delta);
    finished_ = elapsed() >= duration_;
    if (!finished_) {
        times_finished_this_tick_ = 0;
        return *this;
    }
    if (mode_ == TimerMode::Repeating) {
        // With a duration of 1000 and an elapsed time of 3100, e / d counts 3 laps and e % d
        // carries 100 into the next one. Zero is handled apart because it cannot be a divisor.
        const auto d = duration_.count();
        const auto e = elapsed().count();
        // A zero-length repeating timer finishes as often as can be counted.
        times_finished_this_tick_ = d == 0 ? std::numeric_limits<std::uint32_t>::max()
                                           : saturating_int_cast<std::uint32_t>(e / d);
        stopwatch_.set_elapsed(Duration{d == 0 ? 0 : e % d});
    } else {
        times_finished_this_tick_ = 1;
        stopwatch_.set_elapsed(duration_);
    }
    return *this;
}

// The check is needed because set_elapsed and set_duration can leave elapsed beyond the duration,
// where the subtraction would go negative.
Duration Timer::remaining() const { return elapsed() >= duration_ ? Duration{0} : duration_ - elapsed(); }

float Timer::fraction() const {
    if (duration_.count() == 0) return 1.0f;
    const double f = static_cast<double>(elapsed().count()) / static_cast<double>(duration_.count());
    return static_cast<float>(f > 1.0 ? 1.0 : f);
}

void Timer::set_mode(TimerMode mode) {
    if (mode_ == TimerMode::Once && mode == TimerMode::Repeating && finished_) {
        stopwatch_.reset();
        // Finished changes meaning with the mode: it stays true only if the last tick was the one
        // that reached the end, not if the timer ended some ticks ago.
        finished_ = just_finished();
    }
    mode_ = mode;
}

void Timer::reset() {
    stopwatch_.reset();
    finished_ = false;
    times_finished_this_tick_ = 0;
}

}  // namespace engine
