// A hostile server floods 100,000 monster spawns, each with an id of its own,
// into the intake and the monster arms, with the real body builder on the
// sample game directory's monster. Two deliveries: all at once in one frame,
// and a second's share (2048) per simulated second. Reported: the heap the
// app holds after the flood beyond what it held before (allocated bytes, as
// the sanitizer's allocator or glibc count them, mapped blocks included), the
// monsters alive, the heap one body takes, and how long the app takes to go
// down afterwards.
// A third measure holds a crowd of 1,000 monsters and one at the live cap and
// times a frame with them, with every body loading its own assets and with
// bodies of one model sharing theirs.
// Bound: after 100,000 spawns the app holds under 600 MB more than before
// (the live cap of 1024 monsters at the body's cost); before the bound it
// grew by the body's cost for every spawn.
// At the bound, with the player standing among them and a target far off:
// a frame with one arrival (one spawn and one eviction) or 64 of them against
// a frame with none gives the cost of one spawn and one eviction; and a
// steady flood of 500 a second for three simulated minutes, a frame each
// sixtieth of a second, reports the mean frame of the first minute's last ten
// seconds and of the third's, and the heap held, the entities and the body
// assets alive at 60 s and at 180 s: flat once the bound is reached.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "scene/scene_state.hpp"
#include "characters/npc_spawner/body_asset_cache.hpp"
#include "core/party_ui_state.hpp"
#include "core/selected_target.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_markers.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
#include "world_events/record_bounds.hpp"
#include "yeln_sample/sample_game_dir.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/client_process.hpp"
#include "../../client/tests/support/server_event_fixture.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace sea = yeln_client::net::server_event_apply;
using namespace yeln_client;
using yeln_protocol::server_to_client::ServerToClient;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr std::size_t FLOOD = 100000;

std::size_t allocated_bytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks glibc maps on their own (large vectors, tables) count too.
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Written once per process, removed when it ends.
const std::filesystem::path& sample_dir() {
    static const test_support::TempDir dir;
    static const bool written = [] {
        const auto summary = yeln_sample::write_sample_game_dir(dir.path);
        if (!summary) std::fprintf(stderr, "sample game directory: %s\n", summary.error().c_str());
        return summary.has_value();
    }();
    if (!written) std::exit(1);
    return dir.path;
}

std::unique_ptr<engine::App> world_with_bodies() {
    auto catalog = scene_state::load_game_catalog(sample_dir());
    if (!catalog) return nullptr;
    auto app = std::make_unique<engine::App>();
    server_event_fixture::build_app(*app, client_state::ClientState::InGame, SCENE, std::nullopt);
    // As in the client, a body's assets are freed once its last handle goes.
    app->init_asset<engine::Mesh>();
    app->init_asset<engine::Image>();
    app->init_asset<runtime_thing_asset::RuntimeAnimatedThingAsset>();
    app->init_asset<gpu_animated_thing_material::GpuAnimatedThingMaterial>();
    app->insert_resource(std::move(*catalog));
    if (!app->update()) return nullptr;
    return app;
}

ServerToClient spawn(std::size_t i, std::string_view prefix = "flood-") {
    yeln_protocol::snapshot::MobSpawnedEvent e;
    e.mob.id = std::string(prefix) + std::to_string(i);
    e.mob.display_name = "Flood";
    e.mob.mob_body_stem = "mob_01000001";
    e.mob.position = {static_cast<float>(i % 100), 0.0f, static_cast<float>((i / 100) % 100)};
    e.mob.scene_path = SCENE;
    e.mob.state = "idle";
    e.mob.current_hp = e.mob.max_hp = 100;
    return ServerToClient{std::move(e)};
}

void advance(engine::App& app, double seconds) {
    app.world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
}

// `per_frame` spawns a frame, one simulated second apart.
void flood(benchmark::State& state, std::size_t per_frame) {
    // Each spawn logs a line; the flood's own log is not what is measured.
    engine::log::set_filter(engine::log::Filter(engine::log::Level::Error));
    for (auto _ : state) {
        state.PauseTiming();
        auto app = world_with_bodies();
        if (!app) {
            state.SkipWithError("the sample game directory did not load");
            return;
        }
        const std::size_t before = allocated_bytes();
        state.ResumeTiming();

        std::size_t body_bytes = 0;
        for (std::size_t sent = 0; sent < FLOOD;) {
            std::vector<ServerToClient> batch;
            for (std::size_t n = 0; n < per_frame && sent < FLOOD; ++n) batch.push_back(spawn(sent++));
            advance(*app, 1.0);
            if (!server_event_fixture::send_world_events(*app, std::move(batch))) {
                state.SkipWithError("a frame failed");
                return;
            }
            const std::size_t live = app->world().get_resource<sea::RemoteMobRegistry>()->entities.size();
            if (body_bytes == 0 && live > 0) body_bytes = (allocated_bytes() - before) / live;
        }

        state.PauseTiming();
        const std::size_t after = allocated_bytes();
        const auto live = app->world().get_resource<sea::RemoteMobRegistry>()->entities.size();
        const auto down_from = std::chrono::steady_clock::now();
        app.reset();
        const std::chrono::duration<double, std::milli> down = std::chrono::steady_clock::now() - down_from;
        state.counters["held_mb"] = static_cast<double>(after > before ? after - before : 0) / (1024.0 * 1024.0);
        state.counters["live_mobs"] = static_cast<double>(live);
        state.counters["body_kb"] = static_cast<double>(body_bytes) / 1024.0;
        state.counters["teardown_ms"] = down.count();
        state.ResumeTiming();
    }
}

// A crowd of `range(0)` monsters of the one sample model, spawned in one
// frame; each iteration is one frame with the crowd alive. `range(1)` 1: the
// bodies share their model's assets; 0: the shared store is taken out of the
// app, so every body loads its own copy (as before the store existed).
void BM_MobCrowdFrame(benchmark::State& state) {
    engine::log::set_filter(engine::log::Filter(engine::log::Level::Error));
    const auto crowd = static_cast<std::size_t>(state.range(0));
    auto app = world_with_bodies();
    if (!app) {
        state.SkipWithError("the sample game directory did not load");
        return;
    }
    if (state.range(1) == 0) app->world().remove_resource<npc_spawner::BodyAssetCache>();
    const std::size_t before = allocated_bytes();
    std::vector<ServerToClient> batch;
    for (std::size_t n = 0; n < crowd; ++n) batch.push_back(spawn(n));
    advance(*app, 1.0);
    if (!server_event_fixture::send_world_events(*app, std::move(batch)) || !app->update()) {
        state.SkipWithError("a frame failed");
        return;
    }
    const std::size_t after = allocated_bytes();
    const auto live = app->world().get_resource<sea::RemoteMobRegistry>()->entities.size();
    for (auto _ : state) {
        advance(*app, 1.0 / 60.0);
        if (!app->update()) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    state.counters["live_mobs"] = static_cast<double>(live);
    state.counters["held_mb"] = static_cast<double>(after > before ? after - before : 0) / (1024.0 * 1024.0);
    state.counters["body_kb"] =
        live ? static_cast<double>(after > before ? after - before : 0) / static_cast<double>(live) / 1024.0 : 0.0;
}

// The player stands at the square's corner with a far monster as the target
// and a party member; the app holds the live cap of monsters.
std::unique_ptr<engine::App> world_at_the_bound() {
    auto app = world_with_bodies();
    if (!app) return nullptr;
    auto& w = app->world();
    w.spawn(PlayerCharacter{}, engine::Transform::from_xyz(99, 0, 99));
    w.insert_resource(net::combat_sync::SelectedTarget{.mob_id = "flood-0"});
    yeln_protocol::party::WorldPartySnapshotDto party;
    party.members.resize(1);
    party.members[0].character.id = "friend";
    w.insert_resource(party_ui::PartyUiState{.party = party});
    std::vector<ServerToClient> crowd;
    for (std::size_t i = 0; i < sea::MAX_REMOTE_MOBS; ++i) crowd.push_back(spawn(i));
    advance(*app, 1.0);
    if (!server_event_fixture::send_world_events(*app, std::move(crowd)) || !app->update()) return nullptr;
    return app;
}

// Each iteration is one frame at the bound that brings `range(0)` new
// monsters, each pushing one out; 0 is the frame alone.
void BM_ArrivalsAtTheBound(benchmark::State& state) {
    engine::log::set_filter(engine::log::Filter(engine::log::Level::Error));
    const auto per_frame = static_cast<std::size_t>(state.range(0));
    auto app = world_at_the_bound();
    if (!app) {
        state.SkipWithError("the sample game directory did not load");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ServerToClient> batch;
        for (std::size_t n = 0; n < per_frame; ++n) batch.push_back(spawn(next++, "arrival-"));
        advance(*app, 1.0);
        state.ResumeTiming();
        if (!server_event_fixture::send_world_events(*app, std::move(batch))) {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    const auto& registry = *app->world().get_resource<sea::RemoteMobRegistry>();
    state.counters["live_mobs"] = static_cast<double>(registry.entities.size());
    state.counters["target_kept"] = registry.entities.contains("flood-0") ? 1.0 : 0.0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(per_frame));
}

// The assets a body holds: its segments' materials, meshes and images.
std::size_t body_assets(engine::App& app) {
    const auto& w = app.world();
    std::size_t n = 0;
    if (const auto* a = w.get_resource<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>()) n += a->len();
    if (const auto* a = w.get_resource<engine::Assets<engine::Mesh>>()) n += a->len();
    if (const auto* a = w.get_resource<engine::Assets<engine::Image>>()) n += a->len();
    return n;
}

// 500 new monsters a second for three simulated minutes, a frame each
// sixtieth of a second (the arrivals of a frame spread as a server's are).
void BM_SteadyFloodThreeMinutes(benchmark::State& state) {
    engine::log::set_filter(engine::log::Filter(engine::log::Level::Error));
    constexpr std::size_t PER_SECOND = 500, FPS = 60, SECONDS = 180;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = world_at_the_bound();
        if (!app) {
            state.SkipWithError("the sample game directory did not load");
            return;
        }
        const std::size_t before = allocated_bytes();
        std::size_t held_60 = 0, entities_60 = 0, assets_60 = 0;
        double minute_1 = 0.0, minute_3 = 0.0;  // seconds spent in the last ten of each
        std::size_t sent = 0;
        for (std::size_t frame = 1; frame <= FPS * SECONDS; ++frame) {
            std::vector<ServerToClient> batch;
            for (const std::size_t due = PER_SECOND * frame / FPS; sent < due; ++sent)
                batch.push_back(spawn(sent, "stream-"));
            advance(*app, 1.0 / FPS);
            const auto from = std::chrono::steady_clock::now();
            if (!server_event_fixture::send_world_events(*app, std::move(batch))) {
                state.SkipWithError("a frame failed");
                return;
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - from;
            const std::size_t second = (frame - 1) / FPS;
            if (second >= 50 && second < 60) minute_1 += took.count();
            if (second >= 170) minute_3 += took.count();
            if (frame == FPS * 60) {
                held_60 = allocated_bytes();
                entities_60 = app->world().entity_count();
                assets_60 = body_assets(*app);
            }
        }
        const std::size_t held_180 = allocated_bytes();
        const auto& registry = *app->world().get_resource<sea::RemoteMobRegistry>();
        const auto mb = [&](std::size_t at) {
            return static_cast<double>(at > before ? at - before : 0) / (1024.0 * 1024.0);
        };
        state.counters["frame_ms_minute_1"] = minute_1 * 1000.0 / (10.0 * FPS);
        state.counters["frame_ms_minute_3"] = minute_3 * 1000.0 / (10.0 * FPS);
        state.counters["held_mb_60s"] = mb(held_60);
        state.counters["held_mb_180s"] = mb(held_180);
        state.counters["live_mobs"] = static_cast<double>(registry.entities.size());
        state.counters["target_kept"] = registry.entities.contains("flood-0") ? 1.0 : 0.0;
        state.counters["entities_60s"] = static_cast<double>(entities_60);
        state.counters["entities_180s"] = static_cast<double>(app->world().entity_count());
        state.counters["assets_60s"] = static_cast<double>(assets_60);
        state.counters["assets_180s"] = static_cast<double>(body_assets(*app));
        app.reset();
        state.ResumeTiming();
    }
}

void BM_MobFloodAllAtOnce(benchmark::State& state) { flood(state, FLOOD); }
void BM_MobFloodASecondsShareAFrame(benchmark::State& state) { flood(state, sea::MAX_NEW_MOBS_PER_SECOND); }

BENCHMARK(BM_MobFloodAllAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MobFloodASecondsShareAFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
// 1,000 monsters, and the live cap; own assets, then shared.
BENCHMARK(BM_MobCrowdFrame)
    ->ArgsProduct({{1000, static_cast<std::int64_t>(sea::MAX_REMOTE_MOBS)}, {0, 1}})
    ->ArgNames({"mobs", "shared"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// A frame at the bound with no arrival, one, and 64.
BENCHMARK(BM_ArrivalsAtTheBound)->Arg(0)->Arg(1)->Arg(64)->ArgName("arrivals")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyFloodThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
