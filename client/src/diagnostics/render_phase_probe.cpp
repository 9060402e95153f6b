/*
 * Times the renderer's stages and counts its phase items, writing a line for each to standard
 * error about once a second. The plugin adds two resources and places systems around the render
 * sets of the Last schedule. mark_frame_start sets the first time mark, then the mark_stage_end
 * systems run in index order, each charging the time since the previous mark to its stage through
 * add_stage. The last of them closes the frame and may print the report. report_render_phases
 * works apart from this chain, with its own clock.
 */
#include "diagnostics/render_phase_probe.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/env_switch.hpp"
#include "diagnostics/probe_io.hpp"
#include "engine/core/env.hpp"

namespace yeln_client::render_phase_probe {

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool switch_word(const std::optional<std::string>& value) {
    return env_switch::switch_in(value, true, {"1", "on", "yes", "YES", "true", "TRUE"});
}

}  // namespace

bool switch_from(const std::optional<std::string>& render_phase, const std::optional<std::string>& fps_probe) {
    return switch_word(render_phase) || switch_word(fps_probe);
}

// The stage must be below STAGE_COUNT, as it indexes the arrays unchecked. Moving last_mark to now
// makes the next stage start where this one ended, so no time between two marks is lost.
void add_stage(RenderStageTimings& t, std::size_t stage, Clock::time_point now) {
    const auto d = now - t.last_mark;
    t.stage_sums[stage] += d;
    t.stage_max[stage] = std::max(t.stage_max[stage], d);
    t.last_mark = now;
    // Reports wait for the last stage, so the sums printed cover whole frames and divide evenly by
    // the frame count.
    if (stage + 1 != STAGE_COUNT) return;
    ++t.frames;
    if (now - t.last_report < std::chrono::seconds(1)) return;
    probe_io::write_line(stage_report_line(t));
    // The next second counts from this frame's end: a report at 1.016 s is followed by one at
    // 2.016 s or later.
    t.last_report = now;
    t.stage_sums.fill(Clock::duration{0});
    t.stage_max.fill(Clock::duration{0});
    t.frames = 0;
}

std::string stage_report_line(const RenderStageTimings& t) {
    // The sums become averages per frame, while max stays the longest single frame: 100 ms over 50
    // frames prints 2.000ms. At least 1 is used, so a report before the first whole frame does not
    // divide by zero.
    const double n = static_cast<double>(std::max<std::uint64_t>(t.frames, 1));
    Clock::duration total{0};
    std::string entries;
    for (std::size_t k = 0; k < STAGE_COUNT; ++k) {
        total += t.stage_sums[k];
        if (k > 0) entries += " | ";
        entries += fmt::format("{}={:.3f}ms(max={:.2f})", STAGE_NAMES[k], ms(t.stage_sums[k]) / n, ms(t.stage_max[k]));
    }
    return fmt::format("[RENDER-STAGES] total={:.3f}ms | {}", ms(total) / n, entries);
}

std::string phase_line(const PhaseCounts& c) {
    return fmt::format(
        "[RENDER-PHASE] opaque_views={} opaque_bins={} opaque_unbatchable={} alpha_views={} alpha_bins={} "
        "alpha_unbatchable={} transparent_views={} transparent_items={} transmissive_views={} transmissive_items={}",
        c.opaque_views, c.opaque_bins, c.opaque_unbatchable, c.alpha_views, c.alpha_bins, c.alpha_unbatchable,
        c.transparent_views, c.transparent_items, c.transmissive_views, c.transmissive_items);
}

// Fields not named here keep their default of 0, so the unbatchable and transmissive counts print
// as zeros.
PhaseCounts phase_counts(const engine::RenderStats& stats, std::uint64_t active_cameras) {
    return PhaseCounts{.opaque_views = active_cameras,
                       .opaque_bins = stats.opaque_items,
                       .alpha_views = active_cameras,
                       .alpha_bins = stats.mask_items,
                       .transparent_views = active_cameras,
                       .transparent_items = stats.transparent_items};
}

// Without this fresh mark, the first stage would also be charged the time since the previous
// frame's last mark.
void mark_frame_start(engine::ResMut<RenderStageTimings> timings) {
    timings.write().last_mark = Clock::now();
}

template <std::size_t K>
void mark_stage_end(engine::ResMut<RenderStageTimings> timings) {
    add_stage(timings.write(), K, Clock::now());
}

void report_render_phases(engine::ResMut<RenderPhaseReportClock> clock, engine::ResOpt<engine::RenderStats> stats,
                          engine::Query<const engine::Camera&> cameras) {
    const auto now = Clock::now();
    // Cameras are counted after this check, so the frames between two reports skip that loop.
    if (now - clock->last_report < std::chrono::seconds(1)) return;
    std::uint64_t active = 0;
    for (const auto& camera : cameras)
        if (camera.is_active) ++active;
    // Without RenderStats the line still prints, with zeros throughout, even for the views.
    probe_io::write_line(phase_line(stats ? phase_counts(*stats, active) : PhaseCounts{}));
    clock.write().last_report = now;
}

void plugin(engine::App& app) {
    if (!switch_from(engine::env::var("YELN_RENDER_PHASE_PROBE"), engine::env::var("YELN_FPS_PROBE"))) return;
    // Without the renderer there is nothing to time.
    if (!app.world().get_resource<engine::RenderStats>()) return;
    namespace stage = engine::render_stage;
    using engine::set;
    using engine::system;
    app.insert_resource(RenderPhaseReportClock{});
    app.insert_resource(RenderStageTimings{});
    app.add_systems(engine::Last, system(report_render_phases).after(set<stage::Sort>()).before(set<stage::Prepare>()));
    // Each K must match its place in STAGE_NAMES. The before bounds matter as much as the after
    // ones: a mark that ran late would charge the next set's work to its own stage. Marks 2 and 9
    // have no set of their own and simply follow marks 1 and 8.
    app.add_systems(
        engine::Last, system(mark_frame_start).before(set<stage::Extract>()),
        system(mark_stage_end<0>).after(set<stage::Extract>()).before(set<stage::PrepareAssets>()),
        system(mark_stage_end<1>).after(set<stage::PrepareAssets>()).before(set<stage::ManageViews>()),
        system(mark_stage_end<2>).after(&mark_stage_end<1>).before(set<stage::ManageViews>()),
        system(mark_stage_end<3>).after(set<stage::ManageViews>()).before(set<stage::Queue>()),
        system(mark_stage_end<4>).after(set<stage::Queue>()).before(set<stage::Sort>()),
        system(mark_stage_end<5>).after(set<stage::Sort>()).before(set<stage::Prepare>()),
        system(mark_stage_end<6>).after(set<stage::Prepare>()).before(set<stage::Render>()),
        system(mark_stage_end<7>).after(set<stage::Render>()).before(set<stage::Cleanup>()),
        system(mark_stage_end<8>).after(set<stage::Cleanup>()),
        system(mark_stage_end<9>).after(&mark_stage_end<8>));
}

}  // namespace yeln_client::render_phase_probe
