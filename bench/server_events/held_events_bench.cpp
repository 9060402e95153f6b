// A living world while the client's scene loads: 200 monster position
// records a frame (fifty monsters walking) go through the intake and wait
// behind the loading scene; at the bound the superseded positions are
// coalesced away. Bound on an optimised build: 0.2 ms a frame.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/server_event_fixture.hpp"

namespace {

namespace sea = yeln_client::net::server_event_apply;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr int MONSTERS = 50;
constexpr int RECORDS_PER_FRAME = 200;

void BM_HoldAndCoalesceWhileTheSceneLoads(benchmark::State& state) {
    engine::App app;
    server_event_fixture::build_app(app, yeln_client::client_state::ClientState::InGame, std::nullopt, std::nullopt);
    // The scene is on its way: every record of it waits without a log line.
    app.world().get_resource_mut_untracked<yeln_client::scene_state::PendingSceneLoad>()->path = SCENE;
    if (!app.update()) state.SkipWithError("app did not build");
    auto& messages = *app.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    std::vector<yeln_protocol::server_to_client::ServerToClient> frame;
    for (int i = 0; i < RECORDS_PER_FRAME; ++i)
        frame.push_back(server_event_fixture::mob_transform(SCENE, "wanderer-" + std::to_string(i % MONSTERS)));
    std::size_t most_held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : frame) messages.write(yeln_net_client::ServerWorldEvent{e});
        state.ResumeTiming();
        if (!app.update()) state.SkipWithError("frame failed");
        state.PauseTiming();
        most_held = std::max(most_held, app.world().get_resource<sea::DeferredWorldEvents>()->events.size());
        state.ResumeTiming();
    }
    if (most_held > sea::DeferredWorldEvents::MAX_EVENTS) state.SkipWithError("the held queue passed its bound");
    state.counters["most_held"] = static_cast<double>(most_held);
    state.SetItemsProcessed(state.iterations() * RECORDS_PER_FRAME);
}
// Enough frames to fill the queue to its bound and coalesce it many times.
BENCHMARK(BM_HoldAndCoalesceWhileTheSceneLoads)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
