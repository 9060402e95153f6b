// One busy frame of a crowded scene: 500 monster and 200 player transform
// events through the intake's gate and the dispatcher, in game with their
// scene loaded.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/server_event_fixture.hpp"

namespace {

namespace sea = yeln_client::net::server_event_apply;
using yeln_protocol::server_to_client::ServerToClient;

// Builds the 700 events once, then writes a copy of them to the app's message queue for each
// iteration and times the update that handles them. The first update runs before the loop, which
// keeps the app's start-up out of the figures.
constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr int MONSTER_EVENTS = 500;
constexpr int PLAYER_EVENTS = 200;

std::vector<ServerToClient> crowded_frame() {
    std::vector<ServerToClient> events;
    for (int i = 0; i < MONSTER_EVENTS; ++i) {
        events.push_back(server_event_fixture::mob_transform(SCENE, "mob-" + std::to_string(i)));
    }
    for (int i = 0; i < PLAYER_EVENTS; ++i) {
        // Players name the scene in lower case with a forward slash, monsters in the form of
        // SCENE, so both spellings go through the gate.
        events.push_back(server_event_fixture::player_transform("map/10300.sce", "player-" + std::to_string(i)));
    }
    return events;
}

void BM_DispatchCrowdedFrame(benchmark::State& state) {
    engine::App app;
    server_event_fixture::build_app(app, yeln_client::client_state::ClientState::InGame, SCENE, std::nullopt);
    if (!app.update()) state.SkipWithError("app did not build");
    const auto frame = crowded_frame();
    auto& messages = *app.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    for (auto _ : state) {
        // Copying 700 events with their strings is kept out of the measured time.
        state.PauseTiming();
        for (const auto& e : frame) messages.write(yeln_net_client::ServerWorldEvent{e});
        state.ResumeTiming();
        if (!app.update()) state.SkipWithError("frame failed");
    }
    // An event still held here was not dispatched, and the time would then describe waiting events
    // rather than a handled frame.
    if (!app.world().get_resource<sea::DeferredWorldEvents>()->events.empty()) state.SkipWithError("events were held");
    state.SetItemsProcessed(state.iterations() * (MONSTER_EVENTS + PLAYER_EVENTS));
}
BENCHMARK(BM_DispatchCrowdedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
