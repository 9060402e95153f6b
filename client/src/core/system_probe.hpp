#pragma once
// Times chosen per-frame systems. A system runs its whole body through
// `profile` under a short label of its own:
//
//     void tick_scrolling_uvs(...) {
//         system_probe::profile("scrolling_uv", [&] { /* the system's work */ });
//     }
//
// When YELN_SYSTEM_PROBE (or, when unset, YELN_FPS_PROBE) is on, each label
// prints its average time per call to standard error once a second:
// "[PROF] scrolling_uv                   0.500 ms avg over   240 calls".
// When off, `profile` just runs the body.

#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace yeln_client::system_probe {

using Clock = std::chrono::steady_clock;

struct SystemStats {
    std::uint64_t calls = 0;  // since the last report
    std::chrono::nanoseconds total{0};
    Clock::time_point last_report;  // or when the entry was made
};

// Labels are static texts; equal texts share one entry.
using StatsMap = std::unordered_map<std::string_view, SystemStats>;

// A label is a literal, so the map can keep a view of it without copying and
// the view never outlives its text.
class Label {
public:
    template <std::size_t N>
    consteval Label(const char (&text)[N]) : text_(text, N - 1) {}
    constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// The switch: YELN_SYSTEM_PROBE decides when set (even to an off value), else
// YELN_FPS_PROBE; on for exactly "1", "on", "yes" or "true" once Unicode white
// space is trimmed (case-sensitive). None: unset or not valid UTF-8.
bool switch_from(const std::optional<std::string>& system_probe, const std::optional<std::string>& fps_probe);

// "[PROF] " + label (left, 28 wide) + " " + ms per call (right, 7 wide, 3
// decimals) + " ms avg over " + calls (right, 5 wide) + " calls".
std::string report_line(std::string_view label, std::chrono::nanoseconds total, std::uint64_t calls);

// One probe's state: the switch, the clock, the statistics behind one lock,
// and where lines go. The process has one (`global`); tests make their own.
class SystemProbe {
public:
    using Now = std::function<Clock::time_point()>;
    using Sink = std::function<void(std::string_view line)>;

    SystemProbe(bool enabled, Now now, Sink sink);

    bool enabled() const { return enabled_.load(std::memory_order_relaxed); }

    template <class Body>
    decltype(auto) profile(Label label, Body&& body) {
        if (!enabled()) return std::forward<Body>(body)();
        const auto start = now_();
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            std::forward<Body>(body)();
            record(label.text(), now_() - start);
        } else {
            decltype(auto) result = std::forward<Body>(body)();
            record(label.text(), now_() - start);
            return result;
        }
    }

    // The statistics under their lock (a copy, for tests and tools).
    StatsMap stats_snapshot() const;

    // A probe whose lock failed, or whose bookkeeping failed while holding it,
    // switches itself off with one warning and the client runs on untimed.
    void switch_off(std::string_view reason);

private:
    // The bookkeeping after one timed call: add it, and print the label's line
    // once its one-second window has run out.
    void record(std::string_view label, Clock::duration elapsed);

    std::atomic<bool> enabled_;
    Now now_;
    Sink sink_;
    mutable std::mutex mutex_;
    StatsMap stats_;
    bool poisoned_ = false;
};

// The process-wide probe: the switch is read from the environment on first
// use and kept; lines go to standard error.
SystemProbe& global();
inline bool enabled() { return global().enabled(); }

// Runs `body` once, timing it when the probe is on; returns what it returns.
template <class Body>
decltype(auto) profile(Label label, Body&& body) {
    return global().profile(label, std::forward<Body>(body));
}

}  // namespace yeln_client::system_probe
