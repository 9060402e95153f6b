// One frame of 200 other players walking: their transform records through
// the intake and the dispatcher's player arm, the pose interpolation, the
// body clip machine and the taxi seats (every tenth player rides as a
// passenger of the one before it). Bodies are stand-ins with a clip set, so
// what is measured is this module's own work. Bound on an optimised build:
// 0.5 ms per frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "characters/npc_spawner/mounts.hpp"
#include "characters/player_animation.hpp"
#include "engine/app/app.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
#include "world_events/remote_interpolation.hpp"
#include "world_events/taxi_seats.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/server_event_fixture.hpp"

namespace {

namespace sea = yeln_client::net::server_event_apply;
using namespace yeln_client;
using yeln_protocol::server_to_client::ServerToClient;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr int PLAYERS = 200;

std::string id_of(int i) { return "player-" + std::to_string(i); }

struct Crowd {
    engine::App app;
    int frame = 0;

    Crowd() {
        server_event_fixture::build_app(app, client_state::ClientState::InGame, SCENE, std::nullopt);
        auto& w = app.world();
        auto& clips = *w.get_resource_mut_untracked<runtime_thing_asset::RuntimeAssetStore>();
        runtime_thing_asset::RuntimeAnimatedThingAsset mount_model;
        mount_model.nodes.resize(3);
        mount_model.nodes[2].name = "link_ride03";
        const auto idle = clips.add(runtime_thing_asset::RuntimeAnimatedThingAsset{.name = "IDLE"});
        const auto run = clips.add(runtime_thing_asset::RuntimeAnimatedThingAsset{.name = "RUN"});
        const auto mount_clip = clips.add(std::move(mount_model));
        auto& registry = *w.get_resource_mut_untracked<sea::RemotePlayerRegistry>();
        for (int i = 0; i < PLAYERS; ++i) {
            sea::RemotePlayerInterpolation interpolation;
            interpolation.push_sample(0.0, {float(i), 0, 0}, {});
            player_animation::PlayerAnimationSet set{.idle_clip = idle, .run_clip = run};
            const engine::Entity e =
                w.spawn(sea::RemotePlayer{.character_id = id_of(i)}, std::move(interpolation),
                        engine::Transform::from_xyz(float(i), 0, 0), runtime_thing_asset::AnimatedThingInstance{idle},
                        std::move(set));
            registry.entities[id_of(i)] = e;
            if (i % 10 == 0) {
                runtime_thing_asset::AnimatedThingPose pose{std::vector<glm::mat4>(3, glm::mat4(1.0f))};
                const engine::Entity mount = w.spawn(runtime_thing_asset::AnimatedThingInstance{mount_clip},
                                                     std::move(pose), engine::Transform{});
                w.insert(e, npc_spawner::MountedPlayer{mount, e});
            } else if (i % 10 == 1) {
                w.insert(e, taxi::TaxiPassenger{id_of(i - 1), 0});
            }
        }
    }

    // Every player moves 0.35 units a record, ten records a second.
    std::vector<ServerToClient> records() {
        std::vector<ServerToClient> out;
        out.reserve(PLAYERS);
        const float step = 0.35f * float(frame);
        for (int i = 0; i < PLAYERS; ++i) {
            yeln_protocol::presence::PlayerTransformEvent e;
            e.character_id = id_of(i);
            e.scene_path = SCENE;
            e.position = {float(i) + std::sin(step) * 3.0f, 0, std::cos(step) * 3.0f};
            out.push_back(ServerToClient{std::move(e)});
        }
        ++frame;
        return out;
    }
};

void BM_WalkingRemotePlayersFrame(benchmark::State& state) {
    Crowd crowd;
    auto& w = crowd.app.world();
    for (auto _ : state) {
        state.PauseTiming();
        auto& messages = *w.get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
        for (auto& e : crowd.records()) messages.write(yeln_net_client::ServerWorldEvent{std::move(e)});
        w.get_resource_mut_untracked<engine::Time<>>()->advance_by(std::chrono::milliseconds(100));
        state.ResumeTiming();
        if (!crowd.app.update()) state.SkipWithError("frame failed");
    }
    // The records must have reached the players: a walking body runs.
    std::size_t running = 0;
    for (const auto& set : engine::query<const player_animation::PlayerAnimationSet&>(w))
        running += set.mode == player_animation::PlayerAnimationMode::Run;
    if (running == 0) state.SkipWithError("no remote player walked");
    state.SetItemsProcessed(state.iterations() * PLAYERS);
}
BENCHMARK(BM_WalkingRemotePlayersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
