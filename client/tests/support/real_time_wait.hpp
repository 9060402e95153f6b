#pragma once
// Waiting in the end-to-end tests on work that runs in real time: the network
// thread and the loopback servers, the scene loader's background tasks, a
// client process drawing its frames. The wait is for the awaited state (the
// frames go on until it is reached); the bound is far past what any healthy
// run takes, so a loaded machine makes such a test slower, not red.

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

inline constexpr auto NO_HEALTHY_RUN_TAKES = std::chrono::minutes(5);
// A loaded machine draws a frame a second or slower; the wait also gives
// this many frames before it gives up, however long they take.
inline constexpr int NO_HEALTHY_RUN_NEEDS_FRAMES = 3000;

// Runs `frame` (then a short pause for the other threads) until `done`; it
// gives up only once both the time and the frame bound have passed.
inline bool frames_until(const std::function<bool()>& done, const std::function<void()>& frame,
                         std::chrono::milliseconds pause) {
    const auto until = std::chrono::steady_clock::now() + NO_HEALTHY_RUN_TAKES;
    for (int frames = 0; frames < NO_HEALTHY_RUN_NEEDS_FRAMES || std::chrono::steady_clock::now() < until; ++frames) {
        if (done()) return true;
        frame();
        std::this_thread::sleep_for(pause);
    }
    return done();
}

// Polls `done` with no frames to run (the server's side of a finished
// client, say) until it holds or the time bound passes.
inline bool polls_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + NO_HEALTHY_RUN_TAKES;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

}  // namespace test_support
