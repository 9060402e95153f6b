#pragma once
// Frame-rate and frame-pacing reports on standard error, switched on by
// YELN_FPS_PROBE: a configuration line, then about once a second the last
// 240 frame times (rate, percentiles, a pacing histogram and a diagnosis),
// scene and material counts and the slowest render passes; plus once-a-second
// lines on update time against inter-frame time and on asset modifications.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/frame_limiter.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/diagnostics/diagnostics.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/window/window.hpp"
#include "characters/npc_activation.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::fps_probe {

using frame_limiter::Clock;
using frame_limiter::DfmOptionPlusState;
using frame_limiter::FrameLimitMode;

inline constexpr std::size_t SAMPLE_WINDOW = 240;

struct FpsProbeState {
    std::vector<float> frame_times_ms;  // oldest first, at most sample_window
    std::size_t sample_window = SAMPLE_WINDOW;
    double last_report_secs = 0.0;
    bool config_logged = false;
};

struct MainScheduleTiming {
    std::optional<Clock::time_point> last_frame_end;
    std::uint64_t frames = 0;
    std::uint64_t waits = 0;
    Clock::time_point frame_start = Clock::now();
    Clock::duration schedule_total{0};
    Clock::duration schedule_max{0};
    Clock::duration wait_total{0};
    Clock::duration wait_max{0};
    Clock::time_point last_report = frame_start;
};

// The asset kinds whose modifications are counted, in report order.
inline constexpr std::array<std::string_view, 12> ASSET_KINDS = {
    "standard", "animated_scene", "scene", "gpu_anim", "gpu_particles", "legacy_fx",
    "terrain",  "durizirir",      "water", "images",   "meshes",        "storage"};

struct AssetMutationCounters {
    std::uint64_t frames = 0;
    std::array<std::uint64_t, ASSET_KINDS.size()> modified{};
    float seconds = 0.0f;
    std::array<std::uint64_t, ASSET_KINDS.size()> cursors{};  // message cursors, one per kind
};

// Exactly "1", "yes", "YES", "true" or "TRUE", untrimmed.
bool switch_from(const std::optional<std::string>& value);

// Appends a sample and drops the oldest beyond the window.
void push_sample(FpsProbeState& state, float ms);
bool report_due(const FpsProbeState& state, double elapsed_secs);

struct FrameStats {
    float avg = 0.0f;
    float fps = 0.0f;
    float p95 = 0.0f;
    float p99 = 0.0f;
    float max = 0.0f;
};
FrameStats frame_stats(std::span<const float> samples);

struct SceneCounts {
    std::uint64_t mesh_visible = 0, mesh_total = 0;
    std::uint64_t skeletons_visible = 0, skeletons_total = 0;
    std::uint64_t npc_active = 0, npc_known = 0;
    // Views the renderer drew in the last frame; none without a renderer.
    std::optional<std::uint32_t> views;
};

struct MaterialCounts {
    std::uint64_t visible = 0, total = 0, unique_visible = 0;
    std::uint64_t opaque = 0, mask = 0, blend = 0, premul = 0, atc = 0, add = 0, multiply = 0, missing = 0;
};

// "present_mode=… physical=WxH logical=WxH scale=1.00 mode=…", or
// "window=unknown" without exactly one primary window.
std::string window_description(const engine::Window* window);
std::string config_line(const engine::Window* window, const FrameLimitMode& mode, bool tree_wind);
std::string frame_line(const FrameStats& stats, const engine::Window* window, bool tree_wind, const SceneCounts& counts);
std::string mesh_materials_line(const MaterialCounts& counts);
// "[RENDER-TIME-cpu] pass=1.234ms | …": the eight largest; none when empty.
std::optional<std::string> render_timings_line(std::string_view label,
                                               std::vector<std::pair<std::string, double>> timings);
// The histogram line, then for a fixed cap the target line and a diagnosis
// when one applies.
std::vector<std::string> pacing_lines(std::span<const float> samples, const FrameLimitMode& mode);
std::string main_stages_line(const MainScheduleTiming& timing);
std::string asset_mutations_line(const AssetMutationCounters& counters);

// The tree-wind toggle of the applied options; on without them.
bool tree_wind(const DfmOptionPlusState* options);

using PrimaryWindow = engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>>;

// What one report reads of the scene.
struct SceneView {
    engine::Query<engine::Opt<const engine::ViewVisibility&>, engine::With<engine::Mesh3d>> meshes;
    engine::Query<engine::Opt<const engine::InheritedVisibility&>,
                  engine::With<runtime_thing_asset::AnimatedThingInstance>>
        skeletons;
    engine::Query<const engine::ViewVisibility&, const engine::MeshMaterial3d<engine::StandardMaterial>&> standard;
    engine::ResOpt<engine::Assets<engine::StandardMaterial>> materials;
    engine::ResOpt<engine::DiagnosticsStore> diagnostics;
    engine::ResOpt<engine::RenderStats> render;
    engine::ResOpt<npc_activation::NpcActivationMetrics> npc_metrics;
};

void mark_frame_start(engine::ResMut<MainScheduleTiming> timing);
void tick_fps_probe(engine::Res<engine::Time<>> time, engine::ResMut<FpsProbeState> state,
                    engine::ResOpt<DfmOptionPlusState> options, PrimaryWindow windows, SceneView scene);
void report_main_stages(engine::ResMut<MainScheduleTiming> timing);
void report_asset_mutations(engine::World& world, engine::Local<AssetMutationCounters> counters);

void plugin(engine::App& app);

}  // namespace yeln_client::fps_probe
