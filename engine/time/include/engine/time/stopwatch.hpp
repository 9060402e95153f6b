#pragma once
// Counts up while ticked and not paused.

#include "engine/time/time.hpp"

namespace engine {

class Stopwatch {
public:
    Duration elapsed() const { return elapsed_; }
    float elapsed_secs() const { return duration_secs(elapsed_); }
    double elapsed_secs_f64() const { return duration_secs_f64(elapsed_); }
    void set_elapsed(Duration elapsed) { elapsed_ = elapsed.count() < 0 ? Duration{0} : elapsed; }

    // Adds `delta` unless paused; a negative delta counts as zero.
    Stopwatch& tick(Duration delta) {
        if (!paused_) elapsed_ = saturating_add(elapsed_, delta);
        return *this;
    }

    void pause() { paused_ = true; }
    void unpause() { paused_ = false; }
    bool is_paused() const { return paused_; }
    // Back to zero; a paused stopwatch stays paused.
    void reset() { elapsed_ = Duration{0}; }

private:
    Duration elapsed_{0};
    bool paused_ = false;
};

}  // namespace engine
