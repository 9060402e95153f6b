#pragma once
// Measurements over time: each diagnostic keeps its last 120 samples and an
// exponentially smoothed value, so probes and overlays can show both.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class App;

class Diagnostic {
public:
    static constexpr std::size_t DEFAULT_HISTORY = 120;
    // The weight of a new sample in the smoothed value.
    static constexpr double DEFAULT_SMOOTHING = 2.0 / 21.0;

    explicit Diagnostic(std::string path, std::string suffix = {}, std::size_t history = DEFAULT_HISTORY)
        : path_(std::move(path)), suffix_(std::move(suffix)), max_history_(history == 0 ? 1 : history) {}

    // Non-finite samples are ignored: one bad frame must not poison the average.
    void add(double value);
    void clear();
    // The weight of a new sample in the smoothed value, from the next sample on.
    Diagnostic& set_smoothing(double factor) {
        smoothing_ = factor;
        return *this;
    }

    const std::string& path() const { return path_; }
    const std::string& suffix() const { return suffix_; }
    std::optional<double> value() const;     // the latest sample
    std::optional<double> average() const;   // over the history
    std::optional<double> smoothed() const;
    const std::deque<double>& history() const { return history_; }

private:
    std::string path_;
    std::string suffix_;
    std::size_t max_history_;
    std::deque<double> history_;
    double sum_ = 0.0;
    double smoothing_ = DEFAULT_SMOOTHING;
    std::optional<double> smoothed_;
};

// Every diagnostic by path ("fps", "frame_time", "entity_count", "render/draw_calls", …).
class DiagnosticsStore {
public:
    Diagnostic& add(std::string path, std::string suffix = {});
    Diagnostic* get(std::string_view path);
    const Diagnostic* get(std::string_view path) const;
    // Adds a sample, creating the diagnostic on first use.
    void record(std::string_view path, double value);
    const std::map<std::string, Diagnostic, std::less<>>& all() const { return diagnostics_; }

private:
    std::map<std::string, Diagnostic, std::less<>> diagnostics_;
};

inline constexpr std::string_view FPS = "fps";
inline constexpr std::string_view FRAME_TIME = "frame_time";  // milliseconds
inline constexpr std::string_view FRAME_COUNT = "frame_count";
inline constexpr std::string_view ENTITY_COUNT = "entity_count";

// Frame time, frames per second and the frame count, from the real clock, each frame.
void frame_time_diagnostics_plugin(App& app);
// The number of live entities, each frame.
void entity_count_diagnostics_plugin(App& app);

}  // namespace engine
