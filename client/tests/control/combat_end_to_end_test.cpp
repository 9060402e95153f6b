// A fight through the real network path on the sample game directory: Tab
// selects the loopback server's beast and its faceplate shows it, F sends a
// basic attack, a hotkey request casts a skill with its action clip, and the
// server's hits empty the faceplate's bar until the beast is taken away,
// and the kill's level-up is announced in the system messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/loopback_fight.hpp"
#include "control/combat_sync.hpp"
#include "core/dfm_system_message.hpp"
#include "engine/log/log.hpp"
#include "hud/level_up_feedback.hpp"
#include "scene/scene_loader.hpp"
#include "yeln_dfm_client/controller/hud.hpp"

using namespace yeln_client;

namespace {

constexpr std::uint32_t CLEAVE = test_support::SAMPLE_ATTACK;

struct Client : test_support::LoopbackFight {
    explicit Client(const std::filesystem::path& game_dir)
        : LoopbackFight(game_dir,
                        {"fighter@example.test", "correct horse", "0a1b2c3d-0000-4000-8000-00000000006a", "Fighter"},
                        [](engine::App& app) { app.add_plugins(level_up_feedback::plugin); }) {}

    void stand_by(engine::Entity beast) { LoopbackFight::stand_by(beast, 2.0f); }
    void key(engine::KeyCode code, engine::ButtonState state) {
        world().get_resource_mut<engine::Messages<engine::KeyboardInput>>()->write(
            engine::KeyboardInput{.key_code = code, .state = state});
    }
    void tap(engine::KeyCode code, engine::Entity beast, float distance = 2.0f) {
        key(code, engine::ButtonState::Pressed);
        LoopbackFight::stand_by(beast, distance);
        frame();
        key(code, engine::ButtonState::Released);
        LoopbackFight::stand_by(beast, distance);
        frame();
    }
    bool said(const std::string& line) {
        const auto& lines = world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::size_t times_said(const std::string& line) {
        const auto& lines = world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
        return static_cast<std::size_t>(std::ranges::count(lines, line));
    }
    std::size_t sent(std::string_view type) {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find("\"type\":\"" + std::string(type) + "\"") != std::string::npos;
        return n;
    }
    const yeln_dfm_client::controller::hud::DfmTargetHudState& faceplate() {
        return *world().get_resource<yeln_dfm_client::controller::hud::DfmTargetHudState>();
    }
};

}  // namespace

TEST(CombatEndToEnd, TabSelectsTheBeastFAttacksAHotkeyCastsAndTheHitsEmptyItsBar) {
    const engine::log::Capture log{engine::log::Filter(engine::log::Level::Info)};
    test_support::TempDir game;
    ASSERT_TRUE(test_support::fill_sample_game_dir(game.path));
    Client c(game.path);
    const auto found = c.enter_with_sample_attack(
        {.target = "Enemy", .action = "Attack", .range = 5u, .cd_time = 3u, .cast_act_time = 0.8f, .x_hit = 1u});
    if (!found) return;
    const engine::Entity beast = *found;

    // Refused keys are told in the system messages in a player's words; the log keeps its own lines.
    c.tap(engine::KeyCode::KeyF, beast);
    EXPECT_TRUE(c.said("No target."));
    EXPECT_EQ(log.count_containing("Cannot attack: No monster currently targeted. Press TAB to select a target."), 1u);
    c.world().get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = CLEAVE;
    c.stand_by(beast);
    c.frame();
    EXPECT_EQ(c.times_said("No target."), 2u) << "the skill without a target is refused in the same words";
    EXPECT_EQ(log.count_containing("Skill 101 needs a target but none is selected \u2014 cast skipped"), 1u);
    c.tap(engine::KeyCode::Tab, beast, 100.0f);
    EXPECT_TRUE(c.said("No target nearby."));
    EXPECT_EQ(log.count_containing("Tab Targeting: no attackable targets within 35 units."), 1u);

    c.tap(engine::KeyCode::Tab, beast);
    const auto* selected = c.world().get_resource<net::combat_sync::SelectedTarget>();
    ASSERT_EQ(selected->mob_id, yeln_test_game::PATROL_MONSTER_ID) << "Tab picks the nearest monster";
    EXPECT_EQ(c.faceplate().kind, "mob");
    EXPECT_EQ(c.faceplate().name, "Bristleback");
    EXPECT_EQ(c.faceplate().target_id, yeln_test_game::PATROL_MONSTER_ID);
    EXPECT_DOUBLE_EQ(c.faceplate().hp_ratio, 1.0);

    c.tap(engine::KeyCode::KeyF, beast, 8.0f);
    EXPECT_TRUE(c.said("Too far away."));
    EXPECT_EQ(log.count_containing("Basic Attack target is out of range (8."), 1u);
    EXPECT_EQ(c.sent("basicAttack"), 0u);
    // A skill out of reach where no walk can take the player there (no
    // ground to walk) is refused in the same words, once.
    {
        auto terrain = c.world().remove_resource<scene_loader::SceneTerrain>();
        ASSERT_TRUE(terrain) << "the scene has no terrain";
        for (int i = 0; i < 2; ++i) {
            c.world().get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = CLEAVE;
            c.test_support::LoopbackFight::stand_by(beast, 8.0f);
            c.frame();
        }
        EXPECT_EQ(c.times_said("Too far away."), 2u);
        EXPECT_EQ(log.count_containing("Skill 101 target is out of range — no terrain for auto-approach"), 1u);
        EXPECT_EQ(c.sent("useSkill"), 0u);
        c.world().get_resource_mut<net::combat_sync::LocalSkillCombatState>()->active_skill.reset();
        c.world().insert_resource(std::move(*terrain));
    }

    c.tap(engine::KeyCode::KeyF, beast);
    ASSERT_TRUE(c.frames_until([&] {
        c.stand_by(beast);
        return c.sent("basicAttack") == 1 && c.faceplate().hp_ratio < 1.0;
    })) << "the basic attack never landed";
    const double after_attack = c.faceplate().hp_ratio;
    EXPECT_NEAR(after_attack, 35.0 / 60.0, 1e-9);

    // The hotkey bar leaves its request where the cast takes it.
    c.world().get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = CLEAVE;
    c.stand_by(beast);
    c.frame();
    EXPECT_FALSE(c.world().get_resource<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill)
        << "the request is consumed";
    const auto* combat = c.world().get_resource<net::combat_sync::LocalSkillCombatState>();
    EXPECT_GT(combat->cooldown_remaining_seconds(CLEAVE, c.world().get_resource<engine::Time<>>()->elapsed_secs_f64()),
              2.0)
        << "its cooldown started";
    ASSERT_TRUE(c.frames_until([&] {
        c.stand_by(beast);
        return c.sent("useSkill") == 1 && (c.faceplate().hp_ratio == 0.0 || !c.world().is_alive(beast));
    })) << "the skill's hit never emptied the bar";
    ASSERT_TRUE(c.frames_until([&] { return !c.world().is_alive(beast); })) << "the dead beast was never taken away";
    EXPECT_TRUE(c.frames_until([&] { return log.count_containing("Authoritative SkillHit: skill 101") > 0; }))
        << "the killing skill's own hit report follows the monster's";
    c.frame();  // the faceplate's sync sees the loss in the next frame
    EXPECT_FALSE(c.world().get_resource<net::combat_sync::SelectedTarget>()->mob_id)
        << "a selection whose monster is gone is dropped";
    EXPECT_FALSE(c.faceplate().target_id) << "and the faceplate is reset";

    // The kill raised the player a level, and the system messages say so.
    const auto& messages = c.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Your level has increased!"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Skill points + 1"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Maximum HP + 12"), messages.end());
}
