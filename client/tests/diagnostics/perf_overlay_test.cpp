/*
 * Tests the performance panel and the smaller FPS readout: the switches that enable diagnostics,
 * the text built from given figures, and, in a running app, how the readout follows the options
 * state. The readout has its own option and works while the big overlay is off.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "diagnostics/perf_overlay.hpp"

using namespace yeln_client;
using namespace yeln_client::perf_overlay;

TEST(PerfOverlay, SwitchesAndDiagnosticsPlan) {
    for (const char* on : {"1", " on ", "yes", "true"}) EXPECT_TRUE(overlay_switch(std::string(on))) << on;
    for (const char* off : {"ON", "TRUE", "YES", "0"}) EXPECT_FALSE(overlay_switch(std::string(off))) << off;
    // Both switches trim, but only this one takes YES in full upper case.
    EXPECT_TRUE(fps_probe_switch(std::string(" YES ")));
    EXPECT_FALSE(fps_probe_switch(std::string("On")));

    // The first flag turns on both kinds of diagnostics; the second alone needs only the render
    // part.
    EXPECT_EQ(diagnostics_plan(false, false), (DiagnosticsPlan{.entity_count = false, .render = false}));
    EXPECT_EQ(diagnostics_plan(false, true), (DiagnosticsPlan{.entity_count = false, .render = true}));
    EXPECT_EQ(diagnostics_plan(true, false), (DiagnosticsPlan{.entity_count = true, .render = true}));
}

TEST(PerfOverlay, PanelTexts) {
    EXPECT_EQ(overlay_text({}),
              "FPS: 0.0  |  Frame: 0.00ms  |  Entities: 0\n"
              "Trees: 0/0 visible (B:0 F:0 L:0 C:0)\n"
              "NPC visuals: 0/0  |  Animated skeletons: 0/0\n"
              "Time: 0.0s");
    // The tree total is the sum of the four part counts, 2 + 3 + 4 + 5 = 14, while the visible 6
    // is given separately.
    EXPECT_EQ(overlay_text({.fps = 59.94, .frame_time_ms = 16.683, .entities = 1234.4, .branches = 2, .fronds = 3,
                            .mesh_leaves = 4, .card_leaves = 5, .tree_parts_visible = 6, .skeletons_visible = 1,
                            .skeletons_total = 2, .elapsed_secs = 12.34}),
              "FPS: 59.9  |  Frame: 16.68ms  |  Entities: 1234\n"
              "Trees: 6/14 visible (B:2 F:3 L:4 C:5)\n"
              "NPC visuals: 0/0  |  Animated skeletons: 1/2\n"
              "Time: 12.3s");
    // A numeric cap adds the suffix; display refresh and uncapped show the plain rate.
    EXPECT_EQ(fps_only_text(59.87, FrameLimitMode::capped(60.0)), "FPS: 59.9 (60 cap)");
    EXPECT_EQ(fps_only_text(144.0, FrameLimitMode::display_refresh()), "FPS: 144.0");
    EXPECT_EQ(fps_only_text(0.0, FrameLimitMode::uncapped()), "FPS: 0.0");
}

TEST(PerfOverlay, FpsReadoutFollowsTheOptionWhileTheOverlayIsOff) {
    engine::App app;
    app.init_resource<engine::Time<>>();
    app.init_resource<engine::Time<engine::Real>>();
    app.add_plugins(plugin);
    app.add_systems(engine::Update, [](engine::ResMut<engine::DiagnosticsStore> store) {
        store.bypass_change_detection().record(engine::FPS, 59.87);
    });
    auto& world = app.world();
    // With no readout root this returns Inherited, so a check for Hidden also proves that the root
    // was spawned.
    const auto readout = [&] {
        for (auto [visibility, root] :
             engine::query<const engine::Visibility&, const FpsOnlyOverlayRoot&>(world))
            return visibility;
        return engine::Visibility::Inherited;
    };
    const auto text = [&] {
        for (auto [t, label] : engine::query<const engine::Text&, const FpsOnlyOverlayText&>(world)) return t.text;
        return std::string();
    };
    ASSERT_TRUE(app.update());
    EXPECT_EQ(readout(), engine::Visibility::Hidden);  // no options state
    EXPECT_EQ(text(), "FPS: 0.0");

    DfmOptionPlusState options;
    options.settings.show_fps_overlay = true;
    // Index 1 is the 60 Hz cap, which is where the (60 cap) suffix comes from; 59.87 is shown with
    // one decimal.
    options.settings.fps_cap_index = 1;
    world.insert_resource(options);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(readout(), engine::Visibility::Inherited);
    EXPECT_EQ(text(), "FPS: 59.9 (60 cap)");

    world.get_resource_mut<DfmOptionPlusState>()->settings.show_fps_overlay = false;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(readout(), engine::Visibility::Hidden);
    EXPECT_EQ(text(), "FPS: 59.9 (60 cap)");  // keeps its last value
}
