// One frame of 500 moving monsters: their transform records through the
// intake and the dispatcher's monster arm, each with a state word that picks
// its clip (walking, then running every few frames, with a new action serial
// now and then), and the pose interpolation. Bodies are stand-ins that share
// one clip asset, so what is measured is this module's own work. The NPC
// placements under activation are measured on their own; together the bound
// on an optimised build is 1 ms per frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
#include "world_events/remote_mobs.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/server_event_fixture.hpp"

namespace {

namespace sea = yeln_client::net::server_event_apply;
using namespace yeln_client;
using yeln_protocol::server_to_client::ServerToClient;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr int MOBS = 500;

std::string id_of(int i) { return "mob-" + std::to_string(i); }

struct Herd {
    engine::App app;
    int frame = 0;

    Herd() {
        server_event_fixture::build_app(app, client_state::ClientState::InGame, SCENE, std::nullopt);
        auto& w = app.world();
        auto& clips = *w.get_resource_mut_untracked<runtime_thing_asset::RuntimeAssetStore>();
        runtime_thing_asset::RuntimeAnimatedThingAsset model;
        for (std::size_t i = 0; i < 13; ++i) {
            yeln_act::DecodedActActionWindow window;
            window.index = i;
            window.start_time = float(i);
            window.end_time = float(i) + 0.8f;
            model.animation.action_windows.push_back(window);
        }
        const auto shared = clips.add(std::move(model));
        auto& registry = *w.get_resource_mut_untracked<sea::RemoteMobRegistry>();
        for (int i = 0; i < MOBS; ++i) {
            sea::RemoteMob mob{.id = id_of(i), .display_name = "Boar", .mob_body_stem = "mob_01000001"};
            mob.push_sample(0.0, {float(i % 25), 0, float(i / 25)}, {}, false);
            const engine::Entity e = w.spawn(std::move(mob), engine::Transform::from_xyz(float(i % 25), 0, float(i / 25)),
                                             runtime_thing_asset::AnimatedThingInstance{shared});
            registry.entities[id_of(i)] = e;
        }
    }

    // Every monster moves 0.3 units a record, ten records a second.
    std::vector<ServerToClient> records() {
        std::vector<ServerToClient> out;
        out.reserve(MOBS);
        const float step = 0.1f * float(frame);
        for (int i = 0; i < MOBS; ++i) {
            yeln_protocol::snapshot::MobTransformEvent e;
            e.mob_id = id_of(i);
            e.scene_path = SCENE;
            e.position = {float(i % 25) + std::sin(step) * 3.0f, 0, float(i / 25) + std::cos(step) * 3.0f};
            e.yaw_degrees = step * 57.29578f;
            e.state = (frame / 5 + i) % 2 == 0 ? "walk" : "run";
            e.action_serial = static_cast<std::uint32_t>(frame / 20);
            out.push_back(ServerToClient{std::move(e)});
        }
        ++frame;
        return out;
    }
};

void BM_MovingMonstersFrame(benchmark::State& state) {
    Herd herd;
    auto& w = herd.app.world();
    for (auto _ : state) {
        state.PauseTiming();
        auto& messages = *w.get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
        for (auto& e : herd.records()) messages.write(yeln_net_client::ServerWorldEvent{std::move(e)});
        w.get_resource_mut_untracked<engine::Time<>>()->advance_by(std::chrono::milliseconds(100));
        state.ResumeTiming();
        if (!herd.app.update()) state.SkipWithError("frame failed");
    }
    // The records must have reached the monsters: they moved and took their clips.
    std::size_t moved = 0;
    for (auto [transform, instance] :
         engine::query<const engine::Transform&, const runtime_thing_asset::AnimatedThingInstance&>(w))
        moved += instance.clip_range.has_value() && transform.translation != glm::vec3(0.0f);
    if (moved < MOBS / 2) state.SkipWithError("the monsters did not follow their records");
    state.SetItemsProcessed(state.iterations() * MOBS);
}
BENCHMARK(BM_MovingMonstersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
