// One frame of the combat feedback in a crowded fight: 96 floating numbers
// placed, risen and faded under one camera, and 100 projectiles flown with
// their impact flashes, in a headless app. The target is 0.5 ms a frame in
// a release build.

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/app/app.hpp"
#include "hud/combat_projectiles.hpp"
#include "hud/combat_text.hpp"

namespace {

using namespace yeln_client::combat_feedback;

struct Fight {
    engine::App app;
    Fight() {
        auto& w = app.world();
        w.init_resource<engine::Time<>>();
        w.init_resource<PendingCombatFeedback>();
        w.init_resource<CombatFeedbackUiState>();
        w.init_resource<engine::Assets<engine::Image>>();
        w.init_resource<engine::Assets<engine::Mesh>>();
        w.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.add_message<yeln_client::scene_audio::PlaySfxEvent>();
        app.add_systems(engine::Update, engine::chain(tick_combat_feedback, tick_combat_projectiles));
        const auto cam = engine::Transform::from_xyz(0, 5, 30);
        w.spawn(yeln_client::MainCamera{}, engine::Projection{}, cam, engine::GlobalTransform::from(cam));
        w.spawn(engine::Window{});
    }
    // 96 long-lived numbers and 100 slow orbs, so every frame has the full load.
    void fill() {
        auto& pending = *app.world().get_resource_mut<PendingCombatFeedback>();
        for (int i = 0; i < 96; ++i)
            pending.damage.push_back({1000 + i, {static_cast<float>(i % 12) - 6.0f, 2.0f, static_cast<float>(i / 12)},
                                      0.0f, 0.0, yeln_protocol::combat::DamageKind::Physical});
        for (int i = 0; i < 100; ++i)
            pending.generic_projectiles.push_back(
                {{0.0f, 1.25f, 0.0f}, {static_cast<float>(i % 10) - 5.0f, 1.0f, -20.0f}, 1000.0f});
        frame();
    }
    void frame() {
        app.world().get_resource_mut<engine::Time<>>()->advance_by(std::chrono::microseconds(1));
        app.update();
    }
};

void BM_CombatFeedbackFrameWith96NumbersAnd100Projectiles(benchmark::State& state) {
    Fight fight;
    fight.fill();
    for (auto _ : state) fight.frame();
}
BENCHMARK(BM_CombatFeedbackFrameWith96NumbersAnd100Projectiles)->Unit(benchmark::kMicrosecond);

}  // namespace
