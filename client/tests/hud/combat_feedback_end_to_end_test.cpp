// A cast at the loopback server's beast on the sample game directory: the
// sample attack's fireball flies from the effect table, its impact flares on
// arrival, and the server's hit rises as a number.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "../support/loopback_fight.hpp"
#include "control/combat_sync.hpp"
#include "engine/log/log.hpp"
#include "hud/combat_feedback_plugin.hpp"
#include "hud/combat_projectiles.hpp"
#include "hud/combat_text.hpp"
#include "scene/legacy_effect_material.hpp"
#include "world_objects/animated_thing_components.hpp"

using namespace yeln_client;

namespace {

constexpr std::uint32_t CLEAVE = test_support::SAMPLE_ATTACK;

struct Client : test_support::LoopbackFight {
    explicit Client(const std::filesystem::path& game_dir)
        : LoopbackFight(game_dir,
                        {"caster@example.test", "correct horse", "0a1b2c3d-0000-4000-8000-00000000007a", "Caster"},
                        [](engine::App& app) {
                            // The windowed client's renderer brings these stores; the effects are made in them.
                            app.init_resource<engine::Assets<engine::StandardMaterial>>();
                            app.init_resource<engine::Assets<legacy_effect_material::LegacyEffectMaterial>>();
                            app.add_plugins(combat_feedback::plugin);
                        }) {}

    void stand_by(engine::Entity beast) { LoopbackFight::stand_by(beast, 4.0f); }

    // What came into the world, recorded as it comes: a short flight can
    // start and land within one slow frame.
    struct Seen {
        std::set<std::string> flown, spawned;
        bool number = false;
    };
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    void watch() {
        world().on_add<combat_feedback::CombatSkillProjectile>([seen = seen](engine::World& w, engine::Entity e) {
            if (const auto* tag = w.get<animated_thing_spawner::MeshNameTag>(e)) seen->flown.insert(tag->name);
        });
        world().on_add<animated_thing_spawner::MeshNameTag>([seen = seen](engine::World& w, engine::Entity e) {
            seen->spawned.insert(w.get<animated_thing_spawner::MeshNameTag>(e)->name);
        });
        world().on_add<combat_feedback::CombatDamageText>(
            [seen = seen](engine::World&, engine::Entity) { seen->number = true; });
    }
};

}  // namespace

TEST(CombatFeedbackEndToEnd, ACastFliesItsFireballLandsItsImpactAndRaisesTheNumber) {
    const engine::log::Capture log{engine::log::Filter(engine::log::Level::Info)};
    test_support::TempDir game;
    ASSERT_TRUE(test_support::fill_sample_game_dir(game.path));
    Client c(game.path);
    const auto found = c.enter_with_sample_attack({.target = "Enemy", .action = "Attack", .range = 5u, .cd_time = 3u,
                                                   .cast_act_time = 0.8f, .x_fly = 2u, .x_hit = 1u});
    if (!found) return;
    const engine::Entity beast = *found;
    c.world().get_resource_mut<net::combat_sync::SelectedTarget>()->mob_id = yeln_test_game::PATROL_MONSTER_ID;
    c.stand_by(beast);
    c.frame();

    c.watch();
    c.world().get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = CLEAVE;
    const auto& seen = *c.seen;
    ASSERT_TRUE(c.frames_until([&] {
        c.stand_by(beast);
        return seen.flown.contains("SAMPLE_FIREBALL.obj") && seen.spawned.contains("SAMPLE_IMPACT") && seen.number &&
               log.count_containing("Authoritative SkillHit: skill 101") > 0;
    })) << "fireball " << seen.flown.contains("SAMPLE_FIREBALL.obj") << ", impact " << seen.spawned.contains("SAMPLE_IMPACT")
        << ", number " << seen.number << ", skill hit " << log.count_containing("Authoritative SkillHit: skill 101");
}
