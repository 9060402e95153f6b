#pragma once
// Once a second, how long each stage of the renderer's frame takes on the CPU
// and how many items its main 3D phases hold, on standard error. Switched on
// by YELN_RENDER_PHASE_PROBE, else by YELN_FPS_PROBE.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/render.hpp"

namespace yeln_client::render_phase_probe {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t STAGE_COUNT = 10;
// The renderer's stages, each measured from the end of the one before. This
// renderer uploads meshes while extracting and has nothing after its clean-up,
// so "meshes" and "post_cleanup" measure the hand-over between two sets.
inline constexpr std::array<std::string_view, STAGE_COUNT> STAGE_NAMES = {
    "extract_cmds", "assets", "meshes", "views_acquire", "queue", "sort", "prepare", "render_present", "cleanup",
    "post_cleanup"};

struct RenderStageTimings {
    std::uint64_t frames = 0;
    std::array<Clock::duration, STAGE_COUNT> stage_sums{};
    std::array<Clock::duration, STAGE_COUNT> stage_max{};
    Clock::time_point last_mark = Clock::now();
    Clock::time_point last_report = last_mark;
};

struct RenderPhaseReportClock {
    Clock::time_point last_report = Clock::now();
};

struct PhaseCounts {
    std::uint64_t opaque_views = 0, opaque_bins = 0, opaque_unbatchable = 0;
    std::uint64_t alpha_views = 0, alpha_bins = 0, alpha_unbatchable = 0;
    std::uint64_t transparent_views = 0, transparent_items = 0;
    std::uint64_t transmissive_views = 0, transmissive_items = 0;
};

// On when YELN_RENDER_PHASE_PROBE is on, else when YELN_FPS_PROBE is; each
// trimmed, "1", "on", "yes", "YES", "true" or "TRUE".
bool switch_from(const std::optional<std::string>& render_phase, const std::optional<std::string>& fps_probe);

// Adds one stage's time; the last stage counts the frame.
void add_stage(RenderStageTimings& timings, std::size_t stage, Clock::time_point now);
std::string stage_report_line(const RenderStageTimings& timings);
std::string phase_line(const PhaseCounts& counts);

// The counts of this renderer, which keeps items per alpha mode and does
// not bin: a bin is one item, and views are the active cameras.
PhaseCounts phase_counts(const engine::RenderStats& stats, std::uint64_t active_cameras);

void mark_frame_start(engine::ResMut<RenderStageTimings> timings);
template <std::size_t K>
void mark_stage_end(engine::ResMut<RenderStageTimings> timings);
void report_render_phases(engine::ResMut<RenderPhaseReportClock> clock, engine::ResOpt<engine::RenderStats> stats,
                          engine::Query<const engine::Camera&> cameras);

void plugin(engine::App& app);

}  // namespace yeln_client::render_phase_probe
