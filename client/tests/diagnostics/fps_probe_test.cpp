/*
 * Tests the frame-rate probe: its switch, its sliding window of frame times, the statistics drawn
 * from that window and the text lines made from them. The functions are called directly with
 * synthetic samples, so no app, window or renderer has to run. Samples pass through push_sample
 * and report_due, then frame_stats or pacing_lines, and the formatters turn the results into log
 * lines. Those lines are compared as whole strings, so a change in wording, order or rounding
 * fails here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/fps_probe.hpp"

using namespace yeln_client::fps_probe;

namespace {

// Expands runs of (count, milliseconds) in the order given. The order matters for jitter, which
// compares neighbouring samples.
std::vector<float> window_of(std::initializer_list<std::pair<std::size_t, float>> runs) {
    std::vector<float> out;
    for (const auto& [count, ms] : runs) out.insert(out.end(), count, ms);
    return out;
}

}  // namespace

TEST(FpsProbe, SwitchTakesOnlyItsOwnWords) {
    for (const char* on : {"1", "yes", "YES", "true", "TRUE"}) EXPECT_TRUE(switch_from(std::string(on))) << on;
    // Stricter than the benchmark route's switch: nothing is trimmed, and "on" is not accepted.
    for (const char* off : {"on", "yes ", " 1", "Yes", "True", "0", ""}) EXPECT_FALSE(switch_from(std::string(off))) << off;
    EXPECT_FALSE(switch_from(std::nullopt));
}

TEST(FpsProbe, SlidingWindowAndReportCondition) {
    FpsProbeState state;
    // Leaves the window one sample short of 240. Even at 100 s no report is due, because a full
    // window is required as well as the elapsed time.
    for (int i = 0; i < 239; ++i) push_sample(state, static_cast<float>(i));
    EXPECT_FALSE(report_due(state, 100.0));  // never before the window is full
    push_sample(state, 239.0f);
    push_sample(state, 240.0f);
    ASSERT_EQ(state.frame_times_ms.size(), SAMPLE_WINDOW);
    // 241 samples were pushed into a window of 240, so the oldest, 0, has dropped out.
    EXPECT_EQ(state.frame_times_ms.front(), 1.0f);
    EXPECT_EQ(state.frame_times_ms.back(), 240.0f);
    EXPECT_TRUE(report_due(state, 1.0));
    state.last_report_secs = 4.5;
    // Reports are at least one second apart, with the limit included: 0.99 s after 4.5 is too
    // soon, 1.0 s is enough.
    EXPECT_FALSE(report_due(state, 5.49));
    EXPECT_TRUE(report_due(state, 5.5));

    // Percentile indexes 227 and 237 of the sorted window.
    std::vector<float> ramp;
    // Pushed in descending order, so the percentiles come out right only if frame_stats sorts.
    // Once sorted, each value equals its own index.
    for (int i = 239; i >= 0; --i) ramp.push_back(static_cast<float>(i));
    const auto stats = frame_stats(ramp);
    EXPECT_FLOAT_EQ(stats.avg, 119.5f);
    EXPECT_EQ(stats.p95, 227.0f);
    EXPECT_EQ(stats.p99, 237.0f);
    EXPECT_EQ(stats.max, 239.0f);
    // An average of zero must give 0 fps instead of a division by zero.
    EXPECT_EQ(frame_stats(window_of({{240, 0.0f}})).fps, 0.0f);
}

TEST(FpsProbe, PacingReportOnSyntheticWindows) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        FrameLimitMode mode;
        std::vector<std::string> lines;
    };
    // A spike is a frame strictly longer than 1.5 times the target. At 60 Hz that is 25 ms, so
    // 25.01 counts and 25.0 does not; at 30 Hz it is 50 ms. Just the capped modes add a budget
    // line. 40 spikes in 240 frames (16.7%) bring a diagnosis, while 24 (exactly 10%) do not. Bins
    // include their lower edge, so 33.0 falls in the last one. NaN lands there too, but adds
    // neither jitter nor a spike.
    const Case cases[] = {
        {"60 Hz cluster just above the target",
         window_of({{240, 16.7f}}),
         FrameLimitMode::capped(60.0),
         {"[FRAME-PACING] dist: <8ms=0 8-12ms=0 12-16ms=0 16-17ms=240 17-20ms=0 20-25ms=0 25-33ms=0 >33ms=0 | "
          "jitter_max=0.00ms spikes=0",
          "[FRAME-PACING] target=16.67ms (60 FPS cap) in_budget=0/240 (0.0%) over_budget=240",
          "[FRAME-PACING] diagnosis: most frames cluster near target (100% in 16-20ms band) \u2014 likely event-loop "
          "scheduling jitter from ReactiveLowPower, not work spikes"}},
        {"30 Hz with spikes",
         window_of({{200, 20.0f}, {40, 60.0f}}),
         FrameLimitMode::capped(30.0),
         {"[FRAME-PACING] dist: <8ms=0 8-12ms=0 12-16ms=0 16-17ms=0 17-20ms=0 20-25ms=200 25-33ms=0 >33ms=40 | "
          "jitter_max=40.00ms spikes=40",
          "[FRAME-PACING] target=33.33ms (30 FPS cap) in_budget=200/240 (83.3%) over_budget=40",
          "[FRAME-PACING] diagnosis: 16.7% of frames are spikes (>1.5x target) \u2014 investigate work spikes or "
          "render stalls"}},
        {"exactly 24 spikes",
         window_of({{216, 20.0f}, {24, 60.0f}}),
         FrameLimitMode::capped(30.0),
         {"[FRAME-PACING] dist: <8ms=0 8-12ms=0 12-16ms=0 16-17ms=0 17-20ms=0 20-25ms=216 25-33ms=0 >33ms=24 | "
          "jitter_max=40.00ms spikes=24",
          "[FRAME-PACING] target=33.33ms (30 FPS cap) in_budget=216/240 (90.0%) over_budget=24"}},
        {"display refresh judges spikes against 16.67 ms",
         window_of({{120, 25.0f}, {119, 25.01f}, {1, 7.0f}}),
         FrameLimitMode::display_refresh(),
         {"[FRAME-PACING] dist: <8ms=1 8-12ms=0 12-16ms=0 16-17ms=0 17-20ms=0 20-25ms=0 25-33ms=239 >33ms=0 | "
          "jitter_max=18.01ms spikes=119"}},
        {"bin edges and a NaN sample",
         {7.99f, 8.0f, 12.0f, 16.0f, 17.0f, 20.0f, 25.0f, 33.0f, std::nanf("")},
         FrameLimitMode::uncapped(),
         {"[FRAME-PACING] dist: <8ms=1 8-12ms=1 12-16ms=1 16-17ms=1 17-20ms=1 20-25ms=1 25-33ms=1 >33ms=2 | "
          "jitter_max=8.00ms spikes=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole list, so an extra or missing diagnosis line fails as well as a wrong
        // one.
        EXPECT_EQ(pacing_lines(c.samples, c.mode), c.lines);
    }
}

TEST(FpsProbe, ReportLines) {
    // 1000 / 16.7 gives the 59.9 fps expected below.
    const auto stats = frame_stats(window_of({{240, 16.7f}}));
    EXPECT_EQ(frame_line(stats, nullptr, true, SceneCounts{.mesh_visible = 3, .mesh_total = 5}),
              "[FPS] 59.9 fps  avg=16.70ms p95=16.70ms p99=16.70ms max=16.70ms  render=unknown tree_wind=on "
              "mesh_visible=3/5 animated_skeletons=0/0 npc_visuals=0/0");
    // With a renderer the line ends with the views it drew in the last frame.
    EXPECT_EQ(frame_line(stats, nullptr, true, SceneCounts{.views = 3}),
              "[FPS] 59.9 fps  avg=16.70ms p95=16.70ms p99=16.70ms max=16.70ms  render=unknown tree_wind=on "
              "mesh_visible=0/0 animated_skeletons=0/0 npc_visuals=0/0 views=3");

    engine::Window window;
    // The logical size is the physical size divided by this factor: 2560x1440 at 2.0 is reported
    // as 1280x720.
    window.resolution.set_scale_factor_override(2.0f);
    window.resolution.set_physical_resolution(2560, 1440);
    window.present_mode = engine::PresentMode::AutoNoVsync;
    EXPECT_EQ(config_line(&window, FrameLimitMode::capped(60.0), false),
              "[FPS-CONFIG] present_mode=AutoNoVsync physical=2560x1440 logical=1280x720 scale=2.00 mode=Windowed "
              "sample_window=240 frames fps_cap=60.0 tree_wind=off");
    // Without a window, a single marker replaces all the window fields, while the cap and wind
    // settings are still printed.
    EXPECT_EQ(config_line(nullptr, FrameLimitMode::uncapped(), true),
              "[FPS-CONFIG] window=unknown sample_window=240 frames fps_cap=none tree_wind=on");

    // With no timings there is no line at all, rather than a bare prefix.
    EXPECT_EQ(render_timings_line("gpu", {}), std::nullopt);
    std::vector<std::pair<std::string, double>> passes;
    // Times repeat with i % 5, giving five pairs of ties. The output runs from slowest to fastest
    // with pass4 ahead of pass9, drops the path around each name and leaves out the two zero-time
    // passes, ending with eight entries.
    for (int i = 0; i < 10; ++i) passes.emplace_back("render/pass" + std::to_string(i) + "/elapsed_gpu", i % 5);
    EXPECT_EQ(render_timings_line("gpu", passes),
              "[RENDER-TIME-gpu] pass4=4.000ms | pass9=4.000ms | pass3=3.000ms | pass8=3.000ms | pass2=2.000ms | "
              "pass7=2.000ms | pass1=1.000ms | pass6=1.000ms");

    AssetMutationCounters counters;
    // Totals are divided by the frame count: 2 / 4 = 0.5 and 10 / 4 = 2.5. Indexes 0 and 11 are
    // the first and last labels, so a shift between the counters and their names would show.
    counters.frames = 4;
    counters.modified[0] = 2;
    counters.modified[11] = 10;
    EXPECT_EQ(asset_mutations_line(counters),
              "[ASSET-MUTATIONS] standard=0.5/frame animated_scene=0.0 scene=0.0 gpu_anim=0.0 gpu_particles=0.0 "
              "legacy_fx=0.0 terrain=0.0 durizirir=0.0 water=0.0 images=0.0 meshes=0.0 storage=2.5");

    MainScheduleTiming timing;
    // Zero frames must print zeros, not the result of dividing by zero.
    EXPECT_EQ(main_stages_line(timing), "[MAIN-STAGES] schedule=0.000ms(max=0.00) interframe_wait=0.000ms(max=0.00)");
    timing.frames = 4;
    // 10 ms over 4 frames averages 2.5 ms, while the maximum is printed as it stands, 4500
    // microseconds as 4.50.
    timing.schedule_total = std::chrono::milliseconds(10);
    timing.schedule_max = std::chrono::microseconds(4500);
    EXPECT_EQ(main_stages_line(timing), "[MAIN-STAGES] schedule=2.500ms(max=4.50) interframe_wait=0.000ms(max=0.00)");
}
