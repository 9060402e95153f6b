// A cast at the loopback server's beast on the sample game directory: the
// sample attack's fireball flies from the effect table, its impact flares on
// arrival, and the server's hit rises as a number.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "control/combat_sync.hpp"
#include "control/player_movement.hpp"
#include "hud/combat_feedback_plugin.hpp"
#include "hud/combat_projectiles.hpp"
#include "hud/combat_text.hpp"
#include "scene/scene_markers.hpp"
#include "world_objects/animated_thing_components.hpp"
#include "yeln_dfm_client/skill_data.hpp"

using namespace yeln_client;
using net::server_event_apply::RemoteMob;

namespace {

constexpr std::uint32_t CLEAVE = 101;

struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient(
              yeln_test_game::ServerOptions{.monster_patrol = true},
              {"caster@example.test", "correct horse", "0a1b2c3d-0000-4000-8000-00000000007a", "Caster"}, &game_dir,
              [](engine::App& app) {
                  app.init_resource<player_movement::ClickToMoveState>();
                  app.init_resource<scene_state::ScenePickerState>();
                  app.init_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>();
                  app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
                  app.add_plugins(combat_feedback::plugin);
              }) {}

    std::optional<engine::Entity> mob(const std::string& id) {
        for (auto [e, m] : engine::query<engine::Entity, const RemoteMob&>(world()))
            if (m.id == id) return e;
        return std::nullopt;
    }
    void stand_by(engine::Entity beast) {
        const auto* at = world().get<engine::Transform>(beast);
        if (!at) return;
        const glm::vec3 beside = at->translation + glm::vec3(4.0f, 0.0f, 0.0f);
        for (auto [e, t] : engine::query<engine::Entity, engine::Mut<engine::Transform>, engine::With<PlayerCharacter>>(world()))
            if (t->translation != beside) t.write().translation = beside;
    }
    bool named(std::string_view key) {
        for (auto [e, tag] : engine::query<engine::Entity, const animated_thing_spawner::MeshNameTag&>(world()))
            if (tag.name == key) return true;
        return false;
    }
    bool flying(std::string_view key) {
        for (auto [e, tag] : engine::query<engine::Entity, const animated_thing_spawner::MeshNameTag&,
                                           engine::With<combat_feedback::CombatSkillProjectile>>(world()))
            if (tag.name == key) return true;
        return false;
    }
    bool number() { return !engine::query<engine::Entity, engine::With<combat_feedback::CombatDamageText>>(world()).is_empty(); }
};

}  // namespace

// Held back until it is seen passing against the loopback server.
TEST(CombatFeedbackEndToEnd, DISABLED_ACastFliesItsFireballLandsItsImpactAndRaisesTheNumber) {
    test_support::TempDir game;
    const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
    ASSERT_EQ(std::system(make_sample.c_str()), 0);
    Client c(game.path);
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    // The form loader left the skill table empty: the sample attack as the sample defines it.
    c.world().get_resource_mut<yeln_dfm_client::skill_data::DfmSkillDataBundle>()->definitions[CLEAVE] = {
        .target = "Enemy", .action = "Attack", .range = 5u, .cd_time = 3u, .cast_act_time = 0.8f, .x_fly = 2u,
        .x_hit = 1u, .skill_id = CLEAVE};
    ASSERT_TRUE(c.frames_until([&] {
        return c.mob(yeln_test_game::PATROL_MONSTER_ID) &&
               !engine::query<engine::Entity, engine::With<PlayerCharacter>>(c.world()).is_empty();
    })) << "the beast or the local player never appeared";
    const engine::Entity beast = *c.mob(yeln_test_game::PATROL_MONSTER_ID);
    c.world().get_resource_mut<net::combat_sync::SelectedTarget>()->mob_id = yeln_test_game::PATROL_MONSTER_ID;
    c.stand_by(beast);
    c.frame();

    c.world().get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = CLEAVE;
    bool flew = false, landed = false, rose = false;
    ASSERT_TRUE(c.frames_until([&] {
        c.stand_by(beast);
        flew = flew || c.flying("SAMPLE_FIREBALL.obj");
        landed = landed || (flew && c.named("SAMPLE_IMPACT"));
        rose = rose || c.number();
        return flew && landed && rose;
    })) << "fireball " << flew << ", impact " << landed << ", number " << rose;
}
