/*
 * Checks the bounded history and smoothing on a bare Diagnostic, then runs both plugins in an App
 * whose clock advances by a fixed 20 ms, so the expected values are exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/app/core_plugins.hpp"
#include "engine/diagnostics/diagnostics.hpp"
#include "engine/time/time.hpp"

using namespace engine;

TEST(Diagnostics, HistoryIsBoundedAndSmoothingFollowsTheSamples) {
    Diagnostic d("fps");
    EXPECT_FALSE(d.value());
    for (int i = 1; i <= 200; ++i) d.add(i);
    EXPECT_EQ(d.history().size(), Diagnostic::DEFAULT_HISTORY);
    // Of the samples 1 to 200 the last 120 remain, so the oldest is 200 - 120 + 1 = 81 and the
    // average is 140.5.
    EXPECT_EQ(d.history().front(), 81.0);
    EXPECT_EQ(d.value(), 200.0);
    EXPECT_DOUBLE_EQ(*d.average(), (81.0 + 200.0) / 2.0);
    EXPECT_GT(*d.smoothed(), 180.0);  // follows a rising series closely
    EXPECT_LT(*d.smoothed(), 200.0);
    d.add(std::nan(""));
    d.add(INFINITY);
    EXPECT_EQ(d.value(), 200.0);  // bad samples are ignored
    d.clear();
    EXPECT_FALSE(d.smoothed());

    // A chosen weight: the first sample starts the value, each next one moves it by that share.
    d.set_smoothing(0.25);
    // clear() left no smoothed value, so this sample seeds it; the next adds 0.25 * (200 - 100).
    d.add(100.0);
    d.add(200.0);
    EXPECT_DOUBLE_EQ(*d.smoothed(), 125.0);
}

TEST(Diagnostics, PluginsRecordFramesAndEntities) {
    App app;
    app.add_plugins(core_plugins, frame_time_diagnostics_plugin, entity_count_diagnostics_plugin);
    app.insert_resource(TimeUpdateStrategy{TimeUpdateManualDuration{std::chrono::milliseconds(20)}});
    app.world().spawn();
    app.world().spawn();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app.update());
    const auto& store = *app.world().get_resource<DiagnosticsStore>();
    ASSERT_TRUE(store.get(FRAME_TIME)->value());
    EXPECT_NEAR(*store.get(FRAME_TIME)->value(), 20.0, 1e-6);
    // 1 / 0.02 s is 50, and smoothing equal samples leaves them unchanged.
    EXPECT_NEAR(*store.get(FPS)->smoothed(), 50.0, 1e-6);
    EXPECT_EQ(store.get(FRAME_COUNT)->value(), 5.0);
    EXPECT_EQ(store.get(ENTITY_COUNT)->value(), 2.0);
    EXPECT_EQ(store.get(FRAME_TIME)->suffix(), "ms");
}
