/*
 * Adds up call times per label and prints an average about once a second. A timed call ends in
 * `record`, which updates the label's entry under the mutex and hands a finished line to the sink.
 * A failure there turns the atomic switch off, after which new `profile` calls run their body
 * without reading the clock.
 */
#include "core/system_probe.hpp"

#include <fmt/format.h>

#include <exception>
#include <system_error>

#include "engine/core/env.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::system_probe {

namespace {
constexpr std::string_view LOG_TARGET = "yeln_client::system_probe";
}

bool switch_from(const std::optional<std::string>& system_probe, const std::optional<std::string>& fps_probe) {
    // Presence decides, not the value: "0" in the first with "1" in the second gives off.
    const auto& decider = system_probe ? system_probe : fps_probe;
    return decider && engine::env::is_switch_on(*decider);
}

std::string report_line(std::string_view label, std::chrono::nanoseconds total, std::uint64_t calls) {
    const double seconds = std::chrono::duration<double>(total).count();
    // 120 ms over 240 calls gives 0.500; zero calls give 0 instead of a division by zero.
    const double avg_ms = calls == 0 ? 0.0 : seconds * 1000.0 / static_cast<double>(calls);
    return fmt::format("[PROF] {:<28} {:>7.3f} ms avg over {:>5} calls", label, avg_ms, calls);
}

SystemProbe::SystemProbe(bool enabled, Now now, Sink sink)
    : enabled_(enabled), now_(std::move(now)), sink_(std::move(sink)) {}

void SystemProbe::switch_off(std::string_view reason) {
    // Only the first failure speaks; every later call already skips the probe.
    if (enabled_.exchange(false)) {
        engine::log::warn(LOG_TARGET, "[PROF] {}; the system probe is switched off", reason);
    }
}

void SystemProbe::record(std::string_view label, Clock::duration elapsed) {
    // Locking is deferred so that an exception from `lock` is caught here and does not reach the
    // timed system.
    std::unique_lock lock(mutex_, std::defer_lock);
    try {
        lock.lock();
    } catch (const std::system_error& e) {
        switch_off(std::string("system probe lock failed: ") + e.what());
        return;
    }
    // A thread that saw the probe on may arrive after another one failed. The flag is a plain bool
    // because it is touched only under the mutex.
    if (poisoned_) {
        lock.unlock();
        switch_off("system probe mutex poisoned");
        return;
    }
    try {
        const auto now = now_();
        auto [entry, inserted] = stats_.try_emplace(label);
        // The window starts at the first call; with the default time point that call would
        // normally report at once.
        if (inserted) entry->second.last_report = now;
        auto& s = entry->second;
        s.total += std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
        s.calls += 1;
        // This is tested only when a call is recorded, so a label that stops being called prints
        // nothing more.
        if (now - s.last_report >= std::chrono::seconds(1)) {
            // The sink runs with the mutex held, so it must not call back into this probe's
            // `record` or `stats_snapshot`.
            sink_(report_line(label, s.total, s.calls));
            s.calls = 0;
            s.total = std::chrono::nanoseconds{0};
            s.last_report = now;
        }
    } catch (...) {
        // The statistics may be half updated: trust them no more.
        poisoned_ = true;
        // The lock is released first, so the warning is written outside it.
        lock.unlock();
        switch_off("system probe mutex poisoned");
    }
}

StatsMap SystemProbe::stats_snapshot() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

SystemProbe& global() {
    // A function-local static: initialised once, other threads wait for it.
    static SystemProbe probe(switch_from(engine::env::var("YELN_SYSTEM_PROBE"), engine::env::var("YELN_FPS_PROBE")),
                             [] { return Clock::now(); }, [](std::string_view line) { engine::log::eprintln(line); });
    return probe;
}

}  // namespace yeln_client::system_probe
