/*
 * Tests the switch of the render phase probe, its averaged stage timing report and its line of
 * phase counts. Stage times are fed in as hand-made time points, so the printed figures are exact.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "diagnostics/render_phase_probe.hpp"

using namespace yeln_client::render_phase_probe;
using namespace std::chrono_literals;

TEST(RenderPhaseProbe, SwitchFallsBackToTheFpsProbe) {
    struct Case {
        std::optional<std::string> render_phase, fps_probe;
        bool on;
    };
    // Either variable can turn the probe on: "0" in the first does not overrule "1" in the second.
    // Upper-case ON is not accepted in the first.
    for (const auto& c : {Case{"0", "1", true}, Case{"On", std::nullopt, false}, Case{"ON", "0", false},
                          Case{" on ", std::nullopt, true}, Case{std::nullopt, " TRUE", true},
                          Case{std::nullopt, std::nullopt, false}}) {
        SCOPED_TRACE(c.render_phase.value_or("<unset>") + " / " + c.fps_probe.value_or("<unset>"));
        EXPECT_EQ(switch_from(c.render_phase, c.fps_probe), c.on);
    }
}

TEST(RenderPhaseProbe, StageReportAfterASecondOfFrames) {
    RenderStageTimings timings;
    const auto start = timings.last_report;
    timings.last_mark = start;
    // Two frames: 2 ms extracting and 4 ms rendering each, the rest instant.
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 2; ++frame) {
        auto at = start + frame * 1000ms;
        // Moving the mark keeps the idle gap between the two frames out of the first stage's time.
        timings.last_mark = at;
        for (std::size_t k = 0; k < STAGE_COUNT; ++k) {
            if (k == 0) at += 2ms;
            if (k == 7) at += 4ms + std::chrono::milliseconds(frame);
            add_stage(timings, k, at);
        }
    }
    const auto out = testing::internal::GetCapturedStderr();
    // The second frame renders for 5 ms, so the average is (4 + 5) / 2 = 4.5 with a maximum of 5;
    // with 2 ms of extracting the total is 6.5. The report comes once the second frame's stages
    // are in, at 1007 ms, and then clears the sums.
    EXPECT_EQ(out,
              "[RENDER-STAGES] total=6.500ms | extract_cmds=2.000ms(max=2.00) | assets=0.000ms(max=0.00) | "
              "meshes=0.000ms(max=0.00) | views_acquire=0.000ms(max=0.00) | queue=0.000ms(max=0.00) | "
              "sort=0.000ms(max=0.00) | prepare=0.000ms(max=0.00) | render_present=4.500ms(max=5.00) | "
              "cleanup=0.000ms(max=0.00) | post_cleanup=0.000ms(max=0.00)\n");
    EXPECT_EQ(timings.frames, 0u);
    EXPECT_EQ(timings.stage_sums[0], 0ns);

    EXPECT_EQ(phase_line(phase_counts(engine::RenderStats{.opaque_items = 5, .mask_items = 2, .transparent_items = 1}, 2)),
              "[RENDER-PHASE] opaque_views=2 opaque_bins=5 opaque_unbatchable=0 alpha_views=2 alpha_bins=2 "
              "alpha_unbatchable=0 transparent_views=2 transparent_items=1 transmissive_views=0 transmissive_items=0");
}
