// Layout alone: 2,000 nodes in 20 form-like windows with 300 text captions,
// laid out again every frame.

#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// A negative height leaves n.height at the Node default, which is how the caption cells avoid a
// fixed height.
Node sized(float w, float h) {
    Node n;
    n.width = px(w);
    if (h >= 0) n.height = px(h);
    return n;
}

struct Scene {
    App app;
    std::vector<Entity> windows;

    Scene() {
        app.add_plugins(InputPlugin{});
        app.add_plugins(UiPlugin{.draw = false});
        World& w = app.world();
        w.spawn(Window{}, PrimaryWindow{});
        // Two running totals shared by all forms: nodes drives the top-up loop at the end,
        // captions enforces the cap of 300.
        int nodes = 0, captions = 0;
        for (int f = 0; f < 20; ++f) {
            Node style;
            style.position_type = PositionType::Absolute;
            style.left = px(20.0f * static_cast<float>(f));
            style.top = px(10.0f * static_cast<float>(f));
            style.width = px(300);
            style.height = px(400);
            style.flex_direction = FlexDirection::Column;
            style.padding = UiRect::all(px(4));
            style.row_gap = px(2);
            Entity form = w.spawn(style, ZIndex{f});
            ++nodes;
            // 9 rows of 10 cells plus the row itself: 99 nodes per form.
            for (int r = 0; r < 9; ++r) {
                Node row_style;
                // A row with four captions needs 4 × 80 + 6 × 26 + 9 × 2 = 494 px, more than the
                // 300 px form, so wrapping has real work to do.
                row_style.flex_wrap = FlexWrap::Wrap;
                row_style.column_gap = px(2);
                Entity row = w.spawn(ChildOf{form}, row_style);
                ++nodes;
                for (int c = 0; c < 10; ++c) {
                    Entity cell = w.spawn(ChildOf{row}, sized(26, 18));
                    ++nodes;
                    // Columns 0, 3, 6 and 9 qualify, giving 36 captions per form, so the cap is
                    // reached in the ninth form and later forms hold plain cells only.
                    if (captions < 300 && c % 3 == 0) {
                        w.insert(cell, sized(80, -1), Text("Caption " + std::to_string(captions)));
                        ++captions;
                    }
                }
            }
            windows.push_back(form);
        }
        // Each form adds 1 + 9 × 11 = 100 nodes, so 20 forms give exactly 2,000; this fills the
        // gap if the counts above are lowered.
        for (; nodes < 2000; ++nodes) w.spawn(ChildOf{windows.back()}, sized(1, 1));
        // Runs the first layout here, so the timed loops start from a tree that has already been
        // laid out.
        update_ui_layout(w);
    }
};

void BM_UiLayoutStatic(benchmark::State& state) {
    Scene s;
    // The scene is built before the loop and stays unchanged, so the timing covers repeated layout
    // of identical input.
    for (auto _ : state) update_ui_layout(s.app.world());
}
BENCHMARK(BM_UiLayoutStatic)->Unit(benchmark::kMillisecond);

void BM_UiLayoutMovingWindows(benchmark::State& state) {
    Scene s;
    float t = 0.0f;
    for (auto _ : state) {
        // Growing t gives every form a new left on each pass, replacing the staggered start
        // positions; the 20 writes are part of the measured time.
        t += 1.0f;
        for (Entity f : s.windows) s.app.world().get_mut<Node>(f).write().left = px(t);
        update_ui_layout(s.app.world());
    }
}
BENCHMARK(BM_UiLayoutMovingWindows)->Unit(benchmark::kMillisecond);

}  // namespace
