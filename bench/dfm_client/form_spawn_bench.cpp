// Spawning a form of 200 controls: the spawner's commands, applied to a world,
// and the same form spawned and then laid out once.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/ecs/commands.hpp"
#include "engine/ui/ui.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/form/renderer.hpp"

namespace {

// Buttons, labels, edits and panels in rows of ten, some nested one level.
yeln_dfm::DfmDocument form_of(int controls) {
    static const char* CLASSES[] = {"GUIBUTTON", "GUILABEL", "GUIEDIT", "GUIPANEL"};
    std::string text = "object FormBench: TFORM\n  Width = 1000\n  Height = 700\n";
    for (int i = 0; i < controls; ++i) {
        text += "  object C" + std::to_string(i) + ": " + CLASSES[i % 4] + "\n";
        text +=
            "    Left = " + std::to_string(i % 10 * 90) + "\n    Top = " + std::to_string(i / 10 * 30) + "\n";
        text += "    Width = 80\n    Height = 24\n    ComponentId = " + std::to_string(i) + "\n";
        text += "    Caption = \"Control " + std::to_string(i) + "\"\n  end\n";
    }
    text += "end\n";
    return *yeln_dfm::parse_dfm_document("INTERFACE\\FORMBENCH.DFM", text);
}

// Each iteration spawns into a fresh world; with `lay_out` the UI layout runs once over it.
void spawn_benchmark(benchmark::State& state, bool lay_out) {
    const auto document = form_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        engine::World world;
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        benchmark::DoNotOptimize(yeln_dfm_client::form::renderer::spawn_form(commands, document, true, {}));
        queue.apply(world);
        if (lay_out) engine::update_ui_layout(world);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SpawnForm(benchmark::State& state) {
    spawn_benchmark(state, false);
}
BENCHMARK(BM_SpawnForm)->Arg(200);

void BM_SpawnFormAndLayOut(benchmark::State& state) {
    spawn_benchmark(state, true);
}
BENCHMARK(BM_SpawnFormAndLayOut)->Arg(200);

}  // namespace
