/*
 * Implements the arithmetic and the stepping of the real, virtual and generic clocks. One frame
 * runs in a fixed order: the real clock turns an instant into a delta, the virtual clock clamps
 * and scales that delta, and the generic clock is overwritten with the result. The clocks share
 * the TimeBase state, kept non-negative in integer nanoseconds, with seconds derived from it after
 * each change. Sums and conversions stop at the largest Duration instead of wrapping.
 */
#include "engine/time/time.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/num.hpp"

namespace engine {

namespace {
constexpr Duration::rep MAX_NS = std::numeric_limits<Duration::rep>::max();

// Negative input becomes zero here, which lets the callers below subtract from MAX_NS without
// overflow.
Duration non_negative(Duration d) { return d.count() < 0 ? Duration{0} : d; }

Duration::rep since_epoch(Instant t) { return std::chrono::duration_cast<Duration>(t.time_since_epoch()).count(); }

// later - earlier for later >= earlier, saturated (instants given by hand may be far apart).
Duration span_between(Instant earlier, Instant later) {
    // Unsigned subtraction gives the exact distance even where the signed one would overflow: from
    // -5 to 3 it yields 8. A distance above MAX_NS is then cut to MAX_NS.
    const auto diff = static_cast<std::uint64_t>(since_epoch(later)) - static_cast<std::uint64_t>(since_epoch(earlier));
    return Duration{saturating_int_cast<Duration::rep>(diff)};
}

// t + d for d >= 0, saturated at the largest instant.
Instant saturating_later(Instant t, Duration d) {
    const auto base = since_epoch(t);
    const auto step = non_negative(d).count();
    // The test is rearranged so that it cannot overflow itself: step is at least 0, so MAX_NS -
    // step is valid, also when base lies before the epoch and is negative.
    const auto sum = base > MAX_NS - step ? MAX_NS : base + step;
    return Instant{std::chrono::duration_cast<Instant::duration>(Duration{sum})};
}
}  // namespace

Duration duration_from_secs(double secs) {
    // Written as a negated comparison because every comparison with NaN is false; `secs <= 0.0`
    // would let NaN through to the cast.
    if (!(secs > 0.0)) return Duration{0};  // NaN, zero, negative
    return Duration{saturating_cast<Duration::rep>(secs * 1e9)};
}

double duration_secs_f64(Duration d) { return static_cast<double>(d.count()) / 1e9; }

// Divides in double and rounds to float once, at the end.
float duration_secs(Duration d) { return static_cast<float>(duration_secs_f64(d)); }

Duration saturating_add(Duration a, Duration b) {
    const auto x = non_negative(a).count();
    const auto y = non_negative(b).count();
    return Duration{x > MAX_NS - y ? MAX_NS : x + y};
}

void TimeBase::advance_by(Duration delta) {
    delta_ = non_negative(delta);
    // Adds the cleaned delta_, not the argument, so delta and elapsed agree. At saturation elapsed
    // stays at the maximum while delta still reports the full step.
    elapsed_ = saturating_add(elapsed_, delta_);
    refresh_secs();
}

void TimeBase::advance_to(Duration elapsed) {
    // The difference of two non-negative values cannot overflow.
    const Duration target = non_negative(elapsed);
    // Must come before elapsed_ is overwritten, since the delta is measured from the old value.
    delta_ = target > elapsed_ ? target - elapsed_ : Duration{0};
    elapsed_ = target > elapsed_ ? target : elapsed_;
    refresh_secs();
}

void TimeBase::set_delta_and_elapsed(Duration delta, Duration elapsed) {
    delta_ = non_negative(delta);
    elapsed_ = non_negative(elapsed);
    refresh_secs();
}

// Has to run after every write to delta_ or elapsed_, or the seconds getters return values from
// the previous step.
void TimeBase::refresh_secs() {
    delta_secs_f64_ = duration_secs_f64(delta_);
    delta_secs_ = static_cast<float>(delta_secs_f64_);
    elapsed_secs_f64_ = duration_secs_f64(elapsed_);
    elapsed_secs_ = static_cast<float>(elapsed_secs_f64_);
}

void Time<Real>::update_with_instant(Instant instant) {
    // Without a previous update there is nothing to measure from, so time between startup and the
    // first update is not counted in elapsed.
    if (!context_.last_update) {
        context_.first_update = instant;
        context_.last_update = instant;
        advance_by(Duration{0});
        return;
    }
    const Instant last = *context_.last_update;
    if (instant < last) {
        // A clock that went backwards: no time passes and the newest instant is kept.
        advance_by(Duration{0});
        return;
    }
    advance_by(span_between(last, instant));
    context_.last_update = instant;
}

void Time<Real>::update_with_duration(Duration delta) {
    // Before any update the step starts at startup, but that call then counts as the first update
    // and yields a zero delta. Later steps start at the last recorded instant.
    const Instant last = context_.last_update.value_or(context_.startup);
    update_with_instant(saturating_later(last, delta));
}

bool Time<Virtual>::set_max_delta(Duration max_delta) {
    if (max_delta.count() <= 0) return false;
    context_.max_delta = max_delta;
    return true;
}

bool Time<Virtual>::set_relative_speed(double speed) {
    if (!std::isfinite(speed) || speed < 0.0) return false;
    context_.relative_speed = speed;
    return true;
}

void Time<Virtual>::advance_with_raw_delta(Duration raw_delta) {
    // Clamping precedes scaling, so the limit applies to real time: with a 250 ms maximum and
    // speed 2, a 1000 ms stall becomes 500 ms.
    const Duration clamped = std::min(non_negative(raw_delta), context_.max_delta);
    const double speed = context_.paused ? 0.0 : context_.relative_speed;
    Duration delta = clamped;
    // At normal speed the integer count is kept as it is; a trip through double could round counts
    // above 2^53.
    if (speed != 1.0) {
        delta = Duration{saturating_cast<Duration::rep>(static_cast<double>(clamped.count()) * speed)};
    }
    context_.effective_speed = speed;
    advance_by(delta);
}

Time<Generic> Time<Virtual>::as_generic() const {
    Time<Generic> out;
    out.set_delta_and_elapsed(delta(), elapsed());
    return out;
}

void update_time(Time<Real>& real, Time<Virtual>& virt, Time<>& time, Instant now) {
    // Order matters: the next line reads the delta that this call has just set.
    real.update_with_instant(now);
    virt.advance_with_raw_delta(real.delta());
    time = virt.as_generic();
}

void update_time(const TimeUpdateStrategy& strategy, Time<Real>& real, Time<Virtual>& virt, Time<>& time) {
    // A fixed step has no instant of its own. The real clock derives one from its last update, so
    // this branch cannot go through the overload taking `now`.
    if (const auto* manual = std::get_if<TimeUpdateManualDuration>(&strategy)) {
        real.update_with_duration(manual->delta);
        virt.advance_with_raw_delta(real.delta());
        time = virt.as_generic();
        return;
    }
    const Instant now = std::holds_alternative<TimeUpdateManualInstant>(strategy)
                            ? std::get<TimeUpdateManualInstant>(strategy).instant
                            : std::chrono::steady_clock::now();
    update_time(real, virt, time, now);
}

}  // namespace engine
