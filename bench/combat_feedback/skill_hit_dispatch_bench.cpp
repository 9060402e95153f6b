// One frame in which 200 skill hits arrive: the intake's stagger pass and the
// dispatcher's skill-hit arm, half on monsters and half on the local player
// and others, half of them with effect cues, each queueing its projectile or
// cast and its numbers. The target is 0.5 ms for the 200 in a release build.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "hud/combat_feedback.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
#include "yeln_dfm_client/skill_data.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/server_event_fixture.hpp"

namespace {

namespace combat = yeln_protocol::combat;
using yeln_protocol::server_to_client::ServerToClient;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr const char* LOCAL_ID = "0a1b2c3d-0000-4000-8000-000000000069";
constexpr int HITS = 200;

std::vector<ServerToClient> skill_hits() {
    std::vector<ServerToClient> events;
    for (int i = 0; i < HITS; ++i) {
        combat::SkillHitEvent e;
        e.caster_character_id = "caster-" + std::to_string(i % 20);
        e.skill_id = i % 2 == 0 ? 700u : 999u;  // with cues, without
        if (i % 2 == 0) e.target.value = combat::SkillHitTarget::Mob{"mob-" + std::to_string(i % 50)};
        else e.target.value = combat::SkillHitTarget::Player{i % 10 == 1 ? LOCAL_ID : "player-" + std::to_string(i % 30)};
        e.damage = 10 + i;
        e.current_hp = 500;
        e.max_hp = 1000;
        e.position = {static_cast<float>(i % 17), 0.0f, static_cast<float>(i % 13)};
        if (i % 7 == 0) e.extra_damage_components = {{3, combat::DamageKind::ElementFire}};
        events.emplace_back(std::move(e));
    }
    return events;
}

void BM_DispatchTwoHundredSkillHits(benchmark::State& state) {
    engine::App app;
    server_event_fixture::build_app(app, yeln_client::client_state::ClientState::InGame, SCENE,
                                    yeln_types::CharacterId::parse(LOCAL_ID));
    app.init_resource<yeln_client::combat_feedback::PendingLocalProjectileImpacts>();
    yeln_dfm_client::skill_data::DfmSkillDataBundle data;
    data.definitions[700] = {.target = "Enemy", .cast_act_time = 0.8f, .x_cast = 6u, .x_fly = 8u, .x_hit = 9u};
    data.definitions[999] = {.target = "Enemy"};
    app.insert_resource(std::move(data));
    if (!app.update()) state.SkipWithError("app did not build");
    const auto frame = skill_hits();
    auto& messages = *app.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    std::size_t queued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        *app.world().get_resource_mut<yeln_client::combat_feedback::PendingCombatFeedback>() = {};
        for (const auto& e : frame) messages.write(yeln_net_client::ServerWorldEvent{e});
        state.ResumeTiming();
        if (!app.update()) state.SkipWithError("frame failed");
        const auto& feedback = *app.world().get_resource<yeln_client::combat_feedback::PendingCombatFeedback>();
        queued = feedback.skill_casts.size() + feedback.generic_projectiles.size() + feedback.damage.size();
    }
    if (queued == 0) state.SkipWithError("the hits queued nothing");
    state.SetItemsProcessed(state.iterations() * HITS);
}
BENCHMARK(BM_DispatchTwoHundredSkillHits)->Unit(benchmark::kMicrosecond);

}  // namespace
