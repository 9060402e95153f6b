// Frames of a form-heavy screen on the offscreen window: 2,000 nodes (100
// windows of 20 nodes) with 300 text captions, laid out and drawn by a full
// app.update() per frame. Counters: nodes drawn per frame's draw calls and
// triangles.

#include "engine/render/render.hpp"
#include "engine/text/plugin.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace {

using namespace engine;

// Laid out ten to a row, which makes ten rows.
constexpr int WINDOWS = 100;
constexpr int NODES_PER_WINDOW = 20;  // the window itself and 19 children
// Gives 3 * 100 = 300 captions. The remaining 16 children of each window are pictures and plain
// boxes.
constexpr int CAPTIONS_PER_WINDOW = 3;

// Builds the whole form screen in its constructor; run() then times it, either still or moving. A
// scene serves one benchmark run.
struct UiScene {
    App app;
    // The index is the window number, from which run() works out the window's resting position
    // again.
    std::vector<Entity> roots;

    // The back end asked for, kept so that run() can compare it with the one that really started.
    gpu::Backend backend;

    explicit UiScene(gpu::Backend b = gpu::Backend::Gl) : backend(b) {
        Window win;
        win.resolution = WindowResolution(1280, 720);
        app.add_plugins(InputPlugin{},
                        WindowPlugin{.primary_window = win, .backend = WindowBackend::Offscreen},
                        TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{.backends = gpu::Backends{b}}, UiPlugin{});
        auto& w = app.world();
        auto frame = w.get_resource_mut<Assets<Image>>()->add(Image::solid(200, 180, 120));
        for (int i = 0; i < WINDOWS; ++i) {
            Node root;
            root.position_type = PositionType::Absolute;
            // Window 37 is column 7, row 3, so left = 840 and top = 210. The step of 120 x 70 is
            // smaller than the 160 x 90 window, so neighbours overlap. The last window ends at
            // 1240 x 720, just inside the screen.
            root.left = px(static_cast<float>((i % 10) * 120));
            root.top = px(static_cast<float>((i / 10) * 70));
            root.width = px(160);
            root.height = px(90);
            root.flex_wrap = FlexWrap::Wrap;
            root.padding = UiRect::all(px(3));
            root.border = UiRect::all(px(1));
            root.column_gap = px(2);
            root.row_gap = px(2);
            root.overflow = Overflow::clip();
            // A rising ZIndex gives the overlapping windows a definite order, with later ones on
            // top.
            Entity r = w.spawn(root, ZIndex{i}, BackgroundColor{{0.1, 0.1, 0.15, 0.9}},
                               BorderColor{{0.8, 0.7, 0.4, 1}});
            roots.push_back(r);
            // Starts at 1 because the window itself is the first of its 20 nodes.
            for (int c = 1; c < NODES_PER_WINDOW; ++c) {
                Node n;
                n.border_radius = BorderRadius::all(px(2));
                // Children 1 to 3 are captions, the multiples of four (4, 8, 12 and 16) are sliced
                // pictures, and the other 12 are coloured boxes.
                if (c <= CAPTIONS_PER_WINDOW) {
                    Text t(fmt::format("Caption {} of window {}", c, i));
                    t.font_size = 11;
                    w.spawn(n, std::move(t), ChildOf{r});
                } else if (c % 4 == 0) {
                    n.width = px(16);
                    n.height = px(16);
                    ImageNode img(frame);
                    img.image_mode = NodeImageMode::Sliced;
                    img.slicer = TextureSlicer{4, 4, 4, 4, true};
                    w.spawn(n, img, ChildOf{r});
                } else {
                    n.width = px(12);
                    n.height = px(12);
                    w.spawn(n, BackgroundColor{{0.3, 0.5, 0.2, 1}}, ChildOf{r});
                }
            }
        }
    }

    // Times the frames and fills the counters. Returns false when the scene cannot be measured
    // here, in which case no counters are set.
    bool run(benchmark::State& state, bool move_windows) {
        if (!app.world().contains_resource<PrimaryGlContext>()) {
            state.SkipWithError("no offscreen GL window");
            return false;
        }
        // One frame runs untimed before the adapter is examined, which also keeps first-frame work
        // out of the result.
        if (!app.update()) return false;
        // Without the comparison, a Vulkan run that ended up on another back end would report that
        // one's numbers under the Vulkan name.
        if (const auto* adapter = app.world().get_resource<RenderAdapter>(); !adapter || adapter->info.backend != backend) {
            state.SkipWithError("the requested back end does not start here");
            return false;
        }
        int frame = 0;
        for (auto _ : state) {
            if (move_windows) {
                // Every window moves: the whole tree lays out again.
                ++frame;
                // The offset cycles through 0 to 6, and two frames in a row never share one, so
                // each write is a real change. Left is worked out from the index each time, not
                // added to, so the windows do not drift.
                for (std::size_t i = 0; i < roots.size(); ++i)
                    if (auto n = app.world().get_mut<Node>(roots[i]))
                        n.write().left = px(static_cast<float>((i % 10) * 120 + (frame % 7)));
            }
            (void)app.update();
        }
        const auto* stats = app.world().get_resource<RenderStats>();
        if (stats) {
            state.counters["draw_calls"] = stats->draw_calls;
            state.counters["triangles"] = static_cast<double>(stats->triangles);
        }
        return true;
    }
};

// Nothing changes between frames: layout's caches and the draw.
// Argument "vulkan": 0 on GL, 1 on Vulkan.
void BM_UiFrameStatic(benchmark::State& state) {
    // Only the value 1 selects Vulkan.
    UiScene s(state.range(0) == 1 ? gpu::Backend::Vulkan : gpu::Backend::Gl);
    s.run(state, false);
}
BENCHMARK(BM_UiFrameStatic)->ArgName("vulkan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every window moves each frame.
void BM_UiFrameMovingWindows(benchmark::State& state) {
    UiScene s;
    s.run(state, true);
}
BENCHMARK(BM_UiFrameMovingWindows)->Unit(benchmark::kMillisecond);

// Drawing alone: the same counts placed by hand (no layout), so the cost of
// extraction, batching and the pass shows on its own.
void BM_UiDrawHandPlaced(benchmark::State& state) {
    App app;
    Window win;
    win.resolution = WindowResolution(1280, 720);
    // UiPlugin is left out on purpose of the measurement: the line after this adds just the
    // drawing half, and TextPlugin provides the font resources used below.
    app.add_plugins(InputPlugin{}, WindowPlugin{.primary_window = win, .backend = WindowBackend::Offscreen},
                    TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{}, text::TextPlugin{});
    detail::build_ui_draw(app);
    auto& w = app.world();
    if (!w.contains_resource<PrimaryGlContext>()) {
        state.SkipWithError("no offscreen GL window");
        return;
    }
    auto& fonts = *w.get_resource_mut<Assets<text::Font>>();
    auto font = fonts.add(*text::Font::embedded(text::TAHOMA_FILE));
    auto face = *w.get_resource_mut<text::FontAtlasSet>()->face(font.id(), *fonts.get(font.id()));
    auto frame = w.get_resource_mut<Assets<Image>>()->add(Image::solid(200, 180, 120));
    // Counts up with each placed node. A window is placed before its children, so it gets the
    // lower index and they are drawn over it.
    std::uint32_t stack = 0;
    // Fills in by hand what layout would have computed. The transform holds the centre of the
    // node, not its corner: a 160 x 90 window at (0, 0) gets the translation (80, 45).
    auto place = [&](glm::vec2 min, glm::vec2 size) {
        return w.spawn(ComputedNode{.size = size, .border_radius = glm::vec4(2.0f), .stack_index = stack++},
                       UiGlobalTransform{.translation = min + size * 0.5f});
    };
    for (int i = 0; i < WINDOWS; ++i) {
        glm::vec2 at(static_cast<float>((i % 10) * 120), static_cast<float>((i / 10) * 70));
        Entity r = place(at, {160, 90});
        w.insert(r, BackgroundColor{{0.1, 0.1, 0.15, 0.9}}, BorderColor{{0.8, 0.7, 0.4, 1}});
        // Set separately because place() leaves the border at its default; the width matches the 1
        // px border of UiScene.
        w.get_mut<ComputedNode>(r).write().border = glm::vec4(1.0f);
        // The clip equals the window's own rectangle and is given to its children, not to the
        // window.
        CalculatedClip clip{UiClipRect{at, at + glm::vec2(160, 90)}};
        for (int c = 1; c < NODES_PER_WINDOW; ++c) {
            // Eight cells to a row, 19 px apart. Child 13 is column 5, row 1, so its offset is
            // (99, 23), and the extra 44 px added below makes it (99, 67).
            glm::vec2 cell =
                at + glm::vec2(4 + static_cast<float>((c % 8) * 19), 4 + static_cast<float>((c / 8) * 19));
            if (c <= CAPTIONS_PER_WINDOW) {
                std::string caption = fmt::format("Caption {} of window {}", c, i);
                // The caption is laid out once here, before timing, so the loop only draws the
                // finished result.
                ComputedTextLayout layout;
                layout.faces = {face};
                layout.pixel_size = 11;
                text::LayoutOptions o;
                o.pixel_size = 11;
                layout.layout = text::layout_text(layout.faces, caption, o);
                // The three lines take up y offsets 4 to 46, which leaves them above the boxes,
                // whose first row starts at 48.
                Entity e = place(at + glm::vec2(4, 4 + 14 * static_cast<float>(c - 1)), {150, 14});
                w.insert(e, Text(caption), std::move(layout), clip);
            } else if (c % 4 == 0) {
                ImageNode img(frame);
                img.image_mode = NodeImageMode::Sliced;
                img.slicer = TextureSlicer{4, 4, 4, 4, true};
                w.insert(place(cell + glm::vec2(0, 44), {16, 16}), img, clip);
            } else {
                // Children 16 to 19 are in the third row, at offset 86, and reach past the 90 px
                // window, so the clip cuts them off.
                w.insert(place(cell + glm::vec2(0, 44), {12, 12}), BackgroundColor{{0.3, 0.5, 0.2, 1}}, clip);
            }
        }
    }
    // The first frame runs outside the timed loop.
    if (!app.update()) return;
    for (auto _ : state) (void)app.update();
    const auto& stats = *w.get_resource<RenderStats>();
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
}
BENCHMARK(BM_UiDrawHandPlaced)->Unit(benchmark::kMillisecond);

}  // namespace
