/*
 * Measures frame times while the client runs and writes text reports on them through probe_io, at
 * most about once a second. plugin registers nothing unless YELN_FPS_PROBE is on. tick_fps_probe
 * adds one sample a frame to FpsProbeState and, once report_due agrees, counts the scene and hands
 * plain values to the line builders, which turn them into text and keep no state. mark_frame_start
 * and report_main_stages share MainScheduleTiming and must run in that order at the two ends of a
 * frame, so that schedule time and the wait between frames stay apart. report_asset_mutations
 * works alone on counters local to the system.
 */
#include "diagnostics/fps_probe.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "core/env_switch.hpp"
#include "diagnostics/probe_io.hpp"
#include "engine/core/env.hpp"
#include "scene/animated_scene_material.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/legacy_effect_material.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/terrain_material.hpp"
#include "scene/terrain_water.hpp"
#include "world_objects/gpu_thing_particle_material.hpp"

namespace yeln_client::fps_probe {

namespace {

// Display refresh and uncapped are judged against 60 Hz.
constexpr float DEFAULT_TARGET_MS = 16.67f;
// The event-loop mode an unfocused window waits in.
constexpr std::string_view REACTIVE_MODE_NAME = "ReactiveLowPower";

// Keeps the fraction, so a span of 1500 microseconds gives 1.5 rather than 1.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest-rank index into n sorted samples. For n = 240, q = 0.95 gives round(227.05) = 227 and q
// = 0.99 gives round(236.61) = 237. n must be at least 1, because n - 1 is unsigned and would
// wrap; frame_stats returns early on empty input for this reason.
std::size_t percentile_index(std::size_t n, float q) {
    const float at = std::round(q * static_cast<float>(n - 1));
    return std::min(n - 1, static_cast<std::size_t>(at));
}

std::string render_size(const engine::Window* window) {
    if (!window) return "unknown";
    return fmt::format("{}x{}", window->physical_width(), window->physical_height());
}

std::string_view on_off(bool on) { return on ? "on" : "off"; }

// The single primary window, or none.
const engine::Window* single_window(const PrimaryWindow& windows) {
    const auto window = windows.single();
    return window ? *window : nullptr;
}

// Counts the Modified events of one asset type and ignores the other kinds. The cursor belongs to
// the caller and is passed by reference, so each asset type needs its own and it has to outlive
// the call.
template <class T>
std::uint64_t count_modified(const engine::World& world, std::uint64_t& cursor) {
    std::uint64_t n = 0;
    for (const auto& e : engine::asset_events<T>(world, cursor))
        if (e.kind == engine::AssetEventKind::Modified) ++n;
    return n;
}

}  // namespace

bool switch_from(const std::optional<std::string>& value) {
    return env_switch::switch_in(value, false, {"1", "yes", "YES", "true", "TRUE"});
}

void push_sample(FpsProbeState& state, float ms) {
    state.frame_times_ms.push_back(ms);
    // Trims by distance from the end, so the newest sample_window entries survive even if the
    // window was made smaller between calls. In the steady state this drops exactly one sample per
    // frame.
    if (state.frame_times_ms.size() > state.sample_window)
        state.frame_times_ms.erase(state.frame_times_ms.begin(),
                                   state.frame_times_ms.end() - static_cast<std::ptrdiff_t>(state.sample_window));
}

// Needs both a second since the last report and a full window. At 60 fps the first report
// therefore comes after about 4 seconds, when 240 samples are in; later ones come every second and
// share about three quarters of their samples with the one before. The empty check matters for a
// sample_window of 0, where the size test alone would pass with no data.
bool report_due(const FpsProbeState& state, double elapsed_secs) {
    return elapsed_secs - state.last_report_secs >= 1.0 && state.frame_times_ms.size() >= state.sample_window &&
           !state.frame_times_ms.empty();
}

// The rate comes from the mean frame time, not from a mean of per-frame rates: an average of 16 ms
// gives 1000 / 16 = 62.5 fps. Empty input returns zeros, and a zero average gives 0 fps instead of
// a division by zero.
FrameStats frame_stats(std::span<const float> samples) {
    FrameStats s;
    if (samples.empty()) return s;
    float sum = 0.0f;
    for (const float v : samples) sum += v;
    s.avg = sum / static_cast<float>(samples.size());
    s.fps = s.avg > 0.0f ? 1000.0f / s.avg : 0.0f;
    // Sorts a copy because the caller's samples must stay in time order: pacing_lines later reads
    // the same buffer and compares neighbouring frames.
    std::vector<float> sorted(samples.begin(), samples.end());
    // NaN samples sort last, so they never hide a real percentile.
    std::sort(sorted.begin(), sorted.end(), [](float a, float b) {
        // A plain < is false both ways for NaN, which would make it equivalent to every number and
        // break the strict weak ordering std::sort requires. Ranking NaN above all numbers
        // restores a valid order.
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    s.p95 = sorted[percentile_index(sorted.size(), 0.95f)];
    s.p99 = sorted[percentile_index(sorted.size(), 0.99f)];
    s.max = *std::max_element(samples.begin(), samples.end());
    return s;
}

std::string window_description(const engine::Window* window) {
    if (!window) return "window=unknown";
    const float scale = window->scale_factor();
    // Only two names are printed for each setting: what is not AutoVsync shows as AutoNoVsync, and
    // what is not Windowed shows as BorderlessFullscreen.
    const auto present = window->present_mode == engine::PresentMode::AutoVsync ? "AutoVsync" : "AutoNoVsync";
    const auto mode = window->mode == engine::WindowMode::Windowed ? "Windowed" : "BorderlessFullscreen";
    return fmt::format("present_mode={} physical={}x{} logical={:.0f}x{:.0f} scale={:.2f} mode={}", present,
                       window->physical_width(), window->physical_height(), window->width(), window->height(), scale,
                       mode);
}

std::string config_line(const engine::Window* window, const FrameLimitMode& mode, bool wind) {
    // Display refresh and uncapped both print "none" here; the limiter's own [FPS-CAP] line tells
    // them apart.
    const std::string cap =
        mode.kind == FrameLimitMode::Kind::Capped ? fmt::format("{:.1f}", mode.cap_hz) : std::string("none");
    return fmt::format("[FPS-CONFIG] {} sample_window={} frames fps_cap={} tree_wind={}", window_description(window),
                       SAMPLE_WINDOW, cap, on_off(wind));
}

// The views field is left out altogether when no count is set, so a reader of the log can tell "no
// renderer" from "zero views".
std::string frame_line(const FrameStats& s, const engine::Window* window, bool wind, const SceneCounts& c) {
    return fmt::format(
        "[FPS] {:.1f} fps  avg={:.2f}ms p95={:.2f}ms p99={:.2f}ms max={:.2f}ms  render={} tree_wind={} "
        "mesh_visible={}/{} animated_skeletons={}/{} npc_visuals={}/{}{}",
        s.fps, s.avg, s.p95, s.p99, s.max, render_size(window), on_off(wind), c.mesh_visible, c.mesh_total,
        c.skeletons_visible, c.skeletons_total, c.npc_active, c.npc_known,
        c.views ? fmt::format(" views={}", *c.views) : std::string());
}

std::string mesh_materials_line(const MaterialCounts& c) {
    return fmt::format(
        "[MESH-MATERIALS] standard_visible={}/{} unique_visible_materials={} opaque={} mask={} blend={} premul={} "
        "atc={} add={} multiply={} missing={}",
        c.visible, c.total, c.unique_visible, c.opaque, c.mask, c.blend, c.premul, c.atc, c.add, c.multiply,
        c.missing);
}

std::optional<std::string> render_timings_line(std::string_view label,
                                               std::vector<std::pair<std::string, double>> timings) {
    if (timings.empty()) return std::nullopt;
    // The stable sort keeps passes with equal times in their incoming order, and the cut to eight
    // has to follow it so that the slowest ones remain.
    std::stable_sort(timings.begin(), timings.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (timings.size() > 8) timings.resize(8);
    // Strips the parts each path shares with the rest of the line. With label "cpu",
    // "render/shadows/elapsed_cpu" prints as "shadows"; a path without the prefix or suffix keeps
    // that end unchanged.
    const std::string suffix = "/elapsed_" + std::string(label);
    std::string joined;
    for (const auto& [path, value] : timings) {
        std::string_view name = path;
        if (name.starts_with("render/")) name.remove_prefix(7);
        if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
        if (!joined.empty()) joined += " | ";
        joined += fmt::format("{}={:.3f}ms", name, value);
    }
    return fmt::format("[RENDER-TIME-{}] {}", label, joined);
}

std::vector<std::string> pacing_lines(std::span<const float> samples, const FrameLimitMode& mode) {
    const bool capped = mode.kind == FrameLimitMode::Kind::Capped;
    // Without a fixed cap this target only serves the spike test below, since the function returns
    // before the budget lines.
    const float target = capped ? static_cast<float>(1000.0 / mode.cap_hz) : DEFAULT_TARGET_MS;
    std::array<std::uint64_t, 8> bins{};
    // Exclusive upper edges of the first seven bins, in ascending order, which the first-match
    // search relies on. A 16.67 ms frame fails v < 16 and passes v < 17, so it lands in bin 3;
    // exactly 12.0 goes to bin 2. The labels in the histogram line must change along with these
    // edges.
    constexpr std::array<float, 7> EDGES = {8.0f, 12.0f, 16.0f, 17.0f, 20.0f, 25.0f, 33.0f};
    float jitter = 0.0f;
    std::uint64_t spikes = 0, in_budget = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = samples[i];
        std::size_t bin = EDGES.size();  // 33 and above, and NaN
        for (std::size_t b = 0; b < EDGES.size(); ++b)
            if (v < EDGES[b]) {
                bin = b;
                break;
            }
        ++bins[bin];
        // Jitter is the largest change between two consecutive frames, so the first sample has
        // nothing to compare with. If either is NaN, std::max keeps the earlier value, because the
        // comparison with NaN is false.
        if (i > 0) jitter = std::max(jitter, std::abs(v - samples[i - 1]));
        // With a 60 Hz cap a spike is a frame above 25 ms, and at 30 Hz one above 50 ms. The
        // budget test is strict, so a frame of exactly the target length counts as over budget.
        if (v > 1.5f * target) ++spikes;
        if (v < target) ++in_budget;
    }
    std::vector<std::string> lines;
    lines.push_back(fmt::format(
        "[FRAME-PACING] dist: <8ms={} 8-12ms={} 12-16ms={} 16-17ms={} 17-20ms={} 20-25ms={} 25-33ms={} >33ms={} "
        "| jitter_max={:.2f}ms spikes={}",
        bins[0], bins[1], bins[2], bins[3], bins[4], bins[5], bins[6], bins[7], jitter, spikes));
    if (!capped) return lines;
    const std::uint64_t n = samples.size();
    // Raised to at least 1 so that an empty span gives 0% instead of dividing by zero.
    const double count = static_cast<double>(std::max<std::uint64_t>(n, 1));
    const double share = static_cast<double>(in_budget) / count * 100.0;
    lines.push_back(fmt::format("[FRAME-PACING] target={:.2f}ms ({:.0f} FPS cap) in_budget={}/{} ({:.1f}%) over_budget={}",
                                target, mode.cap_hz, in_budget, n, share, n - in_budget));
    // Share of frames from 16 up to 20 ms, taken from bins 3 and 4 whatever the cap is.
    const double band = static_cast<double>(bins[3] + bins[4]) / count * 100.0;
    // The scheduling diagnosis is tested first and excludes the spike one, so at most one is
    // printed. The spike branch divides as integers: for 240 samples n / 10 is 24, and it takes 25
    // spikes to trigger.
    if (share < 90.0 && band > 50.0) {
        lines.push_back(fmt::format(
            "[FRAME-PACING] diagnosis: most frames cluster near target ({:.0f}% in 16-20ms band) \u2014 likely "
            "event-loop scheduling jitter from {}, not work spikes",
            band, REACTIVE_MODE_NAME));
    } else if (spikes > n / 10) {
        lines.push_back(fmt::format(
            "[FRAME-PACING] diagnosis: {:.1f}% of frames are spikes (>1.5x target) \u2014 investigate work spikes or "
            "render stalls",
            static_cast<double>(spikes) / count * 100.0));
    }
    return lines;
}

// Averages the waits over their own count, because the first frame has no earlier frame end and so
// records no wait. Both divisors are at least 1, which keeps a report without frames or waits at
// zero.
std::string main_stages_line(const MainScheduleTiming& t) {
    const double frames = static_cast<double>(std::max<std::uint64_t>(t.frames, 1));
    const double waits = static_cast<double>(std::max<std::uint64_t>(t.waits, 1));
    return fmt::format("[MAIN-STAGES] schedule={:.3f}ms(max={:.2f}) interframe_wait={:.3f}ms(max={:.2f})",
                       ms(t.schedule_total) / frames, ms(t.schedule_max), ms(t.wait_total) / waits, ms(t.wait_max));
}

std::string asset_mutations_line(const AssetMutationCounters& c) {
    const double frames = static_cast<double>(std::max<std::uint64_t>(c.frames, 1));
    std::string line = "[ASSET-MUTATIONS]";
    for (std::size_t i = 0; i < ASSET_KINDS.size(); ++i) {
        line += fmt::format(" {}={:.1f}", ASSET_KINDS[i], static_cast<double>(c.modified[i]) / frames);
        // The unit is written once, after the first kind, but applies to all of them: "
        // standard=2.0/frame animated_scene=0.5" means both are averages per frame.
        if (i == 0) line += "/frame";
    }
    return line;
}

bool tree_wind(const DfmOptionPlusState* options) { return !options || options->settings.display_toggles[5]; }

// Opens the frame and closes the gap since report_main_stages last stored last_frame_end. On the
// very first frame that is empty, so only frame_start is set.
void mark_frame_start(engine::ResMut<MainScheduleTiming> timing) {
    const auto now = Clock::now();
    auto& t = timing.write();
    if (t.last_frame_end) {
        const auto wait = now - *t.last_frame_end;
        t.wait_total += wait;
        t.wait_max = std::max(t.wait_max, wait);
        ++t.waits;
    }
    t.frame_start = now;
}

// Closes the span opened by mark_frame_start. The time is read once at the top, so writing the
// report below falls into the next inter-frame wait and not into the schedule time.
void report_main_stages(engine::ResMut<MainScheduleTiming> timing) {
    const auto now = Clock::now();
    auto& t = timing.write();
    const auto span = now - t.frame_start;
    t.schedule_total += span;
    t.schedule_max = std::max(t.schedule_max, span);
    t.last_frame_end = now;
    ++t.frames;
    if (now - t.last_report < std::chrono::seconds(1)) return;
    probe_io::write_line(main_stages_line(t));
    // Only the sums, maxima and counts start over. last_frame_end has to survive, or the first
    // wait after each report would be lost.
    t.schedule_total = t.schedule_max = t.wait_total = t.wait_max = Clock::duration{0};
    t.frames = t.waits = 0;
    t.last_report = now;
}

// Adds up modifications every frame and reports once a second of game time has passed. The index
// used for each asset type must match its place in ASSET_KINDS, since the printed name is looked
// up by that index alone. Events are read on every frame, not just on reporting ones.
void report_asset_mutations(engine::World& world, engine::Local<AssetMutationCounters> counters) {
    auto& c = *counters;
    ++c.frames;
    // Kinds whose stores do not exist in this build count nothing.
    c.modified[0] += count_modified<engine::StandardMaterial>(world, c.cursors[0]);
    c.modified[1] += count_modified<animated_scene_material::AnimatedSceneMaterial>(world, c.cursors[1]);
    c.modified[2] += count_modified<scene_mesh_material::SceneMeshMaterial>(world, c.cursors[2]);
    c.modified[3] += count_modified<gpu_animated_thing_material::GpuAnimatedThingMaterial>(world, c.cursors[3]);
    c.modified[4] += count_modified<thing_particle::GpuThingParticleMaterial>(world, c.cursors[4]);
    c.modified[5] += count_modified<legacy_effect_material::LegacyEffectMaterial>(world, c.cursors[5]);
    c.modified[6] += count_modified<terrain_material::TerrainMaterial>(world, c.cursors[6]);
    c.modified[8] += count_modified<terrain_water::TerrainWaterMaterial>(world, c.cursors[8]);
    c.modified[9] += count_modified<engine::Image>(world, c.cursors[9]);
    c.modified[10] += count_modified<engine::Mesh>(world, c.cursors[10]);
    c.modified[11] += count_modified<engine::ShaderStorageBuffer>(world, c.cursors[11]);
    // Without a time resource the seconds never advance, so counting goes on but no line is
    // written.
    if (const auto* time = world.get_resource<engine::Time<>>()) c.seconds += time->delta_secs();
    if (c.seconds < 1.0f) return;
    probe_io::write_line(asset_mutations_line(c));
    // The cursors are carried over the reset; zeroing them with the counts would lose the reading
    // position in each event stream.
    const auto cursors = c.cursors;
    c = AssetMutationCounters{};
    c.cursors = cursors;
}

void tick_fps_probe(engine::Res<engine::Time<>> time, engine::ResMut<FpsProbeState> state,
                    engine::ResOpt<DfmOptionPlusState> options, PrimaryWindow windows, SceneView scene) {
    const DfmOptionPlusState* opts = options ? &*options : nullptr;
    const engine::Window* window = single_window(windows);
    const bool wind = tree_wind(opts);
    auto& s = state.write();
    // Logged on the first tick rather than in plugin, because the window and the options are only
    // at hand inside a system.
    if (!s.config_logged) {
        probe_io::write_line(config_line(window, frame_limiter::configured_mode(opts), wind));
        s.config_logged = true;
    }
    push_sample(s, static_cast<float>(time->delta_secs_f64() * 1000.0));
    const double now = time->elapsed_secs_f64();
    // Everything below walks the scene, so it is done only on reporting frames; the sample above
    // is taken on every frame.
    if (!report_due(s, now)) return;

    SceneCounts counts;
    for (const auto* seen : scene.meshes) {
        ++counts.mesh_total;
        // An entity without a visibility component still counts towards the total, but never as
        // visible.
        if (seen && seen->visible) ++counts.mesh_visible;
    }
    for (const auto* inherited : scene.skeletons) {
        ++counts.skeletons_total;
        if (inherited && inherited->visible) ++counts.skeletons_visible;
    }
    if (scene.render) counts.views = scene.render->views;
    if (scene.npc_metrics) {
        counts.npc_active = scene.npc_metrics->active_visuals;
        counts.npc_known = scene.npc_metrics->indexed_npcs;
    }
    probe_io::write_line(frame_line(frame_stats(s.frame_times_ms), window, wind, counts));

    MaterialCounts materials;
    std::set<engine::AssetId<engine::StandardMaterial>> unique;
    for (auto [seen, material] : scene.standard) {
        ++materials.total;
        if (!seen.visible) continue;
        ++materials.visible;
        // Inserted before the lookup, so a handle whose asset is missing still counts as a
        // material in use. Three visible meshes sharing one handle give visible = 3 and unique =
        // 1.
        unique.insert(material.handle.id());
        const auto* m = scene.materials ? scene.materials->get(material.handle.id()) : nullptr;
        if (!m) {
            ++materials.missing;
            continue;
        }
        switch (m->alpha_mode) {
            case engine::AlphaMode::Opaque: ++materials.opaque; break;
            case engine::AlphaMode::Mask: ++materials.mask; break;
            case engine::AlphaMode::Blend: ++materials.blend; break;
            case engine::AlphaMode::Premultiplied: ++materials.premul; break;
            case engine::AlphaMode::Add:
            // Lighten has no column of its own and is counted under add.
            case engine::AlphaMode::Lighten: ++materials.add; break;
            case engine::AlphaMode::Multiply: ++materials.multiply; break;
        }
    }
    materials.unique_visible = unique.size();
    probe_io::write_line(mesh_materials_line(materials));

    std::vector<std::pair<std::string, double>> cpu, gpu;
    if (scene.diagnostics) {
        for (const auto& [path, diagnostic] : scene.diagnostics->all()) {
            const auto value = diagnostic.value();
            // Passes that have no measurement yet are skipped, so they do not show up as 0 ms.
            if (!value || !path.starts_with("render/")) continue;
            if (path.ends_with("/elapsed_cpu")) cpu.emplace_back(path, *value);
            else if (path.ends_with("/elapsed_gpu")) gpu.emplace_back(path, *value);
        }
    }
    // An empty list yields no line at all, for instance when there are no GPU timings.
    if (auto line = render_timings_line("cpu", std::move(cpu))) probe_io::write_line(*line);
    if (auto line = render_timings_line("gpu", std::move(gpu))) probe_io::write_line(*line);

    for (const auto& line : pacing_lines(s.frame_times_ms, frame_limiter::configured_mode(opts)))
        probe_io::write_line(line);
    // Stores the time read at the top of this tick, so the next report is due one second after
    // this frame.
    s.last_report_secs = now;
}

// The switch is read once, here, so changing the variable later has no effect. The resources go in
// together with the systems that require them. First and Last bracket the frame, which is what the
// schedule timing depends on.
void plugin(engine::App& app) {
    if (!switch_from(engine::env::var("YELN_FPS_PROBE"))) return;
    app.insert_resource(FpsProbeState{});
    app.insert_resource(MainScheduleTiming{});
    app.add_systems(engine::First, mark_frame_start);
    app.add_systems(engine::Update, tick_fps_probe);
    app.add_systems(engine::Last, report_main_stages, report_asset_mutations);
}

}  // namespace yeln_client::fps_probe
