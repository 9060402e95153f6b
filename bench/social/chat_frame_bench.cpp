// Frames of the chat panel, laid out and drawn on the offscreen window, with
// 200 lines pushed (the log keeps its newest 80 and shows 50): one set of
// ordinary lines, and the same with one 16 MiB line from a hostile server
// among the shown ones. The long line is cut when it arrives, so both the idle frame
// and the frame in which the rows are built again stay within a few percent of
// each other (on an optimised build: idle well under 1 ms, a new line a few
// ms); laid out whole, the long line made every frame take over a second.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/render/render.hpp"
#include "engine/text/plugin.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "social/dfm_chat_palette_ui.hpp"
#include "yeln_dfm_client/controller/chat_form.hpp"
#include "yeln_dfm_client/focus.hpp"

namespace {

using namespace yeln_client;
namespace chat = yeln_dfm_client::controller::chat;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using yeln_dfm_client::widget::DfmControl;
using yeln_dfm_client::widget::DfmControlOwner;

constexpr std::size_t HUGE_LINE = std::size_t{16} << 20;

struct ChatPanel {
    engine::App app;
    int said = 0;
    explicit ChatPanel(bool with_huge_line) {
        engine::Window win;
        win.resolution = engine::WindowResolution(1280, 720);
        app.add_plugins(engine::InputPlugin{},
                        engine::WindowPlugin{.primary_window = win, .backend = engine::WindowBackend::Offscreen},
                        engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{engine::gpu::Backend::Gl}},
                        engine::UiPlugin{});
        app.insert_resource(engine::Time<>{});
        app.init_resource<chat::DfmChatState>();
        app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        app.init_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>();
        app.init_resource<dfm_scrollbar::VerticalScrollDragState>();
        app.add_message<lifecycle::DfmControlActivated>();
        app.add_plugins(dfm_chat_palette_ui::plugin, yeln_dfm_client::controller::chat_form::plugin);
        app.add_systems(engine::Update, dfm_scrollbar::tick_vertical_scrollbars);
        auto& w = app.world();
        engine::Node form;
        form.position_type = engine::PositionType::Absolute;
        form.left = engine::px(4);
        form.top = engine::px(474);
        form.width = engine::px(450);
        form.height = engine::px(234);
        const engine::Entity root = w.spawn(lifecycle::DfmFormRoot{"FORMCHAT.DFM", "FORMCHAT", true}, form);
        engine::Node layout;
        layout.position_type = engine::PositionType::Absolute;
        w.spawn(DfmControl{"GUIPANEL", "LayoutChat", {}, {}}, DfmControlOwner{root}, layout, engine::ChildOf{root});
        for (int i = 0; i < 200; ++i) {
            if (with_huge_line && i == 150) {
                push("Stranger: " + std::string(HUGE_LINE, 'x'));
                continue;
            }
            say();
        }
        for (int i = 0; i < 3; ++i) (void)app.update();
    }
    void push(std::string line) {
        app.world().get_resource_mut<chat::DfmChatState>()->push_incoming_message_with_flags("say", std::move(line), 0,
                                                                                           0);
    }
    void say() {
        const int n = said++;
        push("Traveller" + std::to_string(n % 7) + ": the gate hums at dusk, line " + std::to_string(n));
    }
    bool ready(benchmark::State& state) {
        if (app.world().contains_resource<engine::PrimaryGlContext>()) return true;
        state.SkipWithError("no offscreen GL window");
        return false;
    }
};

// Nothing new: the panel as it stands. Argument: 1 with the huge line.
void BM_ChatPanelIdleFrame(benchmark::State& state) {
    ChatPanel panel(state.range(0) == 1);
    if (!panel.ready(state)) return;
    for (auto _ : state)
        if (!panel.app.update()) state.SkipWithError("frame failed");
}
BENCHMARK(BM_ChatPanelIdleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every frame the rows are built again, as for a new line; a filter of an
// empty channel turned on and off keeps the same 50 lines (the huge one
// among them) on show.
void BM_ChatPanelRebuildFrame(benchmark::State& state) {
    ChatPanel panel(state.range(0) == 1);
    if (!panel.ready(state)) return;
    bool world = true;
    for (auto _ : state) {
        world = !world;
        panel.app.world().get_resource_mut<chat::DfmChatState>()->set_channel_enabled("world", world);
        if (!panel.app.update()) state.SkipWithError("frame failed");
    }
}
BENCHMARK(BM_ChatPanelRebuildFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
