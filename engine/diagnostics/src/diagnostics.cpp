/*
 * Keeps a bounded sample history per named diagnostic and feeds it from systems that run in the
 * Last schedule. The plugins create the shared DiagnosticsStore resource and register those
 * systems; each frame they call record(), which finds or creates the entry and passes the sample
 * to Diagnostic::add().
 */
#include "engine/diagnostics/diagnostics.hpp"

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/time/time.hpp"

namespace engine {

void Diagnostic::add(double value) {
    if (!std::isfinite(value)) return;
    history_.push_back(value);
    sum_ += value;
    if (history_.size() > max_history_) {
        // The running sum drops the evicted sample, so average() needs no pass over the history.
        sum_ -= history_.front();
        history_.pop_front();
    }
    // The first sample seeds the value; later ones move it by a share of the distance. With weight
    // 0.25, going from 100 to 200 gives 125.
    smoothed_ = smoothed_ ? *smoothed_ + smoothing_ * (value - *smoothed_) : value;
}

void Diagnostic::clear() {
    history_.clear();
    sum_ = 0.0;
    smoothed_.reset();
}

std::optional<double> Diagnostic::value() const {
    if (history_.empty()) return std::nullopt;
    return history_.back();
}

std::optional<double> Diagnostic::average() const {
    if (history_.empty()) return std::nullopt;
    return sum_ / static_cast<double>(history_.size());
}

std::optional<double> Diagnostic::smoothed() const { return smoothed_; }

Diagnostic& DiagnosticsStore::add(std::string path, std::string suffix) {
    auto it = diagnostics_.find(path);
    // An existing entry is returned as it is, and the suffix passed in is ignored.
    if (it != diagnostics_.end()) return it->second;
    // The key is copied first because `path` is moved from in the emplace call.
    const std::string key = path;
    return diagnostics_.emplace(key, Diagnostic(std::move(path), std::move(suffix))).first->second;
}

Diagnostic* DiagnosticsStore::get(std::string_view path) {
    auto it = diagnostics_.find(path);
    return it == diagnostics_.end() ? nullptr : &it->second;
}

const Diagnostic* DiagnosticsStore::get(std::string_view path) const {
    auto it = diagnostics_.find(path);
    return it == diagnostics_.end() ? nullptr : &it->second;
}

void DiagnosticsStore::record(std::string_view path, double value) { add(std::string(path)).add(value); }

namespace {

void record_frame_time(Res<Time<Real>> real, ResMut<DiagnosticsStore> store, Local<std::uint64_t> frames) {
    ++*frames;
    auto& out = store.write();
    out.record(FRAME_COUNT, static_cast<double>(*frames));
    const double delta = real->delta_secs_f64();
    if (delta <= 0.0) return;  // the first frame has no duration yet
    out.record(FRAME_TIME, delta * 1000.0);
    out.record(FPS, 1.0 / delta);
}

void record_entity_count(World& world) {
    if (auto* store = world.get_resource_mut<DiagnosticsStore>()) {
        store->record(ENTITY_COUNT, static_cast<double>(world.entity_count()));
    }
}

}  // namespace

void frame_time_diagnostics_plugin(App& app) {
    app.init_resource<DiagnosticsStore>();
    // Registered up front for the "ms" suffix: record() would create the entry without one.
    app.world().get_resource_mut<DiagnosticsStore>()->add(std::string(FRAME_TIME), "ms");
    app.world().get_resource_mut<DiagnosticsStore>()->add(std::string(FPS));
    app.add_systems(Last, named("engine::diagnostics::record_frame_time", record_frame_time));
}

void entity_count_diagnostics_plugin(App& app) {
    app.init_resource<DiagnosticsStore>();
    app.add_systems(Last, named("engine::diagnostics::record_entity_count", record_entity_count));
}

}  // namespace engine
