#pragma once
// A world session on the sample game directory against the loopback server's
// patrolling beast: the client with the plugins a fight needs, the sample
// attack defined after the start-up, and the local player kept beside the
// walking beast.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "client_process.hpp"
#include "world_session_client.hpp"
#include "control/player_movement.hpp"
#include "scene/scene_markers.hpp"
#include "core/remote_mob.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace test_support {

// The sample class's first skill, on hotkey slot 0.
inline constexpr std::uint32_t SAMPLE_ATTACK = 101;

// Writes the sample game directory into `dir`.
inline ::testing::AssertionResult fill_sample_game_dir(const std::filesystem::path& dir) {
    const std::string make = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + dir.string() + " > /dev/null";
    if (std::system(make.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the sample game directory could not be made";
}

struct LoopbackFight : WorldSessionClient {
    LoopbackFight(const std::filesystem::path& game_dir, WorldSessionAccount who,
                  const std::function<void(engine::App&)>& plugins)
        : WorldSessionClient(yeln_test_game::ServerOptions{.monster_patrol = true}, std::move(who), &game_dir,
                             [plugins](engine::App& app) {
                                 using namespace yeln_client;
                                 app.init_resource<player_movement::ClickToMoveState>();
                                 app.init_resource<scene_state::ScenePickerState>();
                                 app.init_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>();
                                 app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
                                 if (plugins) plugins(app);
                             }) {}

    std::optional<engine::Entity> mob(const std::string& id) {
        for (auto [e, m] : engine::query<engine::Entity, const yeln_client::net::server_event_apply::RemoteMob&>(world()))
            if (m.id == id) return e;
        return std::nullopt;
    }

    // Keeps the local player `distance` units beside the walking beast.
    void stand_by(engine::Entity beast, float distance) {
        const auto* at = world().get<engine::Transform>(beast);
        if (!at) return;
        const glm::vec3 beside = at->translation + glm::vec3(distance, 0.0f, 0.0f);
        for (auto [e, t] : engine::query<engine::Entity, engine::Mut<engine::Transform>,
                                         engine::With<yeln_client::PlayerCharacter>>(world()))
            if (t->translation != beside) t.write().translation = beside;
    }

    // Logs in, defines the sample attack (the form loader left the skill table
    // empty at start-up) and waits for the beast and the local player; the
    // beast, or nothing after a failure.
    std::optional<engine::Entity> enter_with_sample_attack(yeln_dfm_client::skill_data::SkillDefinition attack) {
        log_in_and_play();
        if (::testing::Test::HasFatalFailure()) return std::nullopt;
        attack.skill_id = SAMPLE_ATTACK;
        world().get_resource_mut<yeln_dfm_client::skill_data::DfmSkillDataBundle>()->definitions[SAMPLE_ATTACK] =
            std::move(attack);
        const bool met = frames_until([&] {
            return mob(yeln_test_game::PATROL_MONSTER_ID) &&
                   !engine::query<engine::Entity, engine::With<yeln_client::PlayerCharacter>>(world()).is_empty();
        });
        EXPECT_TRUE(met) << "the beast or the local player never appeared";
        if (!met) return std::nullopt;
        return mob(yeln_test_game::PATROL_MONSTER_ID);
    }
};

}  // namespace test_support
