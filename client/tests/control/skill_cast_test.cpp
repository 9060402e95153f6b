// The skill cast in a headless app: each local test in its order refuses the
// request with nothing sent, a ready request in range is sent once and starts
// its cooldown, an out-of-range one becomes the active skill and walks, and a
// focused chat keeps the request waiting.

#include <gtest/gtest.h>

#include <variant>

#include "../support/message_log.hpp"
#include "control/charged_skills.hpp"
#include "control/skill_cast.hpp"

using namespace yeln_client;
using namespace yeln_client::net::combat_sync;
using yeln_dfm_client::controller::skill::DfmSkillState;
using yeln_net_client::SendWorldMessage;

namespace {

constexpr std::uint32_t CLEAVE = 101;
// The id comes from the charge code itself, so these tests keep hitting the looped-charge path if
// that constant changes.
constexpr std::uint32_t CHARGED = charge::LOOPED_CHARGE_SKILL;
// The text has to stay a parseable id: the result is dereferenced during static initialization,
// before the first test runs.
const auto CHARACTER = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000068");

// A small world with a player at the origin and one mob on either side of CLEAVE's reach. Frames
// run when a test calls `request` or `app.update()`, and the tests move the clock themselves with
// `advance_to`, so a test that leaves it alone stays at 0 s.
struct CastApp {
    engine::App app;
    engine::Entity player;
    explicit CastApp(bool with_charges = false) {
        app.insert_resource(engine::Time<>{});
        app.insert_state(client_state::ClientState::InGame);
        app.init_resource<DfmSkillState>();
        app.init_resource<SelectedTarget>();
        app.init_resource<party_ui::PartyUiState>();
        DfmSkillDataBundle data;
        data.definitions[CLEAVE] = {.target = "Enemy", .action = "Attack", .range = 5u, .cd_time = 3u};
        // No MP formula is given for 13103 or for 1303, its fallback id, so a refusal of this
        // skill cannot come from the MP test.
        data.definitions[13103] = {.target = "Enemy"};
        // A constant cost: 29 MP is one short, while the hero's default 100 below covers it.
        data.formulas.mp[CLEAVE] = "30";
        // The cast, fire and hit effects have different ids, so a test can tell from the number
        // which cue carried which effect.
        data.definitions[CHARGED] = {.target = "Enemy", .range = 10u, .cd_time = 6u, .x_sing = 5u,
                                     .x_sing_loop = 5u, .seq_time = 4u, .cast_act_time = 1.0f, .x_cast = 6u,
                                     .x_fire = 7u, .x_hit = 9u};
        app.insert_resource(std::move(data));
        LocalSkillCombatState combat;
        combat.character_id = CHARACTER;
        app.insert_resource(combat);
        app.add_message<SendWorldMessage>();
        app.add_message<combat_feedback::InsufficientMpNotice>();
        app.init_resource<ChatFocusState>();
        app.init_resource<scene_state::ScenePickerState>();
        app.init_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>();
        app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        yeln_dfm_client::controller::hud::DfmHeroHudState hero;
        hero.mp = 100.0;
        app.insert_resource(hero);
        app.init_resource<yeln_dfm_client::controller::pet::DfmPetState>();
        app.init_resource<combat_feedback::PendingCombatFeedback>();
        app.init_resource<combat_feedback::PendingLocalProjectileImpacts>();
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<net::movement_sync::PendingForcedMovementCorrection>();
        app.init_resource<runtime_thing_asset::RuntimeAssetStore>();
        app.init_resource<net::predicted_actions::PredictedLocalPlayerActions>();
        app.init_resource<player_movement::ClickToMoveState>();
        // The recorders' stores have to exist before the first frame, because the systems in
        // `Last` write into them.
        app.init_resource<test_support::Seen<SendWorldMessage>>();
        app.init_resource<test_support::Seen<combat_feedback::InsufficientMpNotice>>();
        if (with_charges) {
            app.init_resource<charge::ActiveCharge>();
            app.init_resource<charge::MovementLocked>();
            // The order matters. The interceptor must take a charged request before the cast
            // system sees it, or the skill would go out at once as a plain cast. The tick comes
            // last, so it works on the charge state as this frame left it.
            app.add_systems(engine::Update, engine::chain(charge::intercept_charge_skills, client_skill_cast_system,
                                                          charge::tick_active_charge));
        } else {
            app.add_systems(engine::Update, client_skill_cast_system);
        }
        // Recording in `Last` runs after `Update`, so whatever a frame sent can be read as soon as
        // `app.update()` returns.
        app.add_systems(engine::Last, test_support::record<SendWorldMessage>,
                        test_support::record<combat_feedback::InsufficientMpNotice>);
        // The entity is kept so that tests can move the player or add components to it later.
        player = app.world().spawn(PlayerCharacter{}, engine::Transform{});
        app.world().spawn(net::server_event_apply::RemoteMob{.id = "near"}, engine::Transform::from_xyz(5.5f, 0, 0));
        app.world().spawn(net::server_event_apply::RemoteMob{.id = "far"}, engine::Transform::from_xyz(40, 0, 0));
    }
    engine::World& world() { return app.world(); }
    // Sets the request and the target, then runs exactly one frame, so the outcome can be checked
    // on return. Passing `std::nullopt` clears the target.
    void request(std::uint32_t skill, std::optional<std::string> mob) {
        world().get_resource_mut<DfmSkillState>()->pending_skill = skill;
        world().get_resource_mut<SelectedTarget>()->mob_id = std::move(mob);
        app.update();
    }
    // Picks the skill uses out of the recorded world messages and skips other payloads. The record
    // builds up over the frames, so an unchanged size after another update means that nothing more
    // was sent.
    std::vector<std::uint32_t> sent() {
        std::vector<std::uint32_t> skills;
        for (const auto& m : world().get_resource<test_support::Seen<SendWorldMessage>>()->all)
            if (const auto* use = std::get_if<yeln_protocol::client_to_server::UseSkill>(&m.message.payload))
                skills.push_back(use->skill_id);
        return skills;
    }
    const LocalSkillCombatState& combat() { return *world().get_resource<LocalSkillCombatState>(); }
};

}  // namespace

TEST(SkillCast, EachLocalTestRefusesInItsOrderAndSendsNothing) {
    struct Case {
        const char* what;
        std::uint32_t skill;
        std::optional<std::string> mob;
        double mp;
        bool cooling;
        std::size_t notices;
    } cases[] = {
        // The cooldown is tested before the MP: no notice although the MP is short.
        {"cooling down", CLEAVE, "near", 0.0, true, 0},
        {"mount missing", 13103, "near", 100.0, false, 0},
        {"MP short, with one notice", CLEAVE, "near", 29.0, false, 1},
        {"no target", CLEAVE, std::nullopt, 100.0, false, 0},
    };
    for (const auto& c : cases) {
        // A fresh app for each row keeps cooldowns and recorded notices from leaking into the next
        // one.
        CastApp t;
        t.world().get_resource_mut<yeln_dfm_client::controller::hud::DfmHeroHudState>()->mp = c.mp;
        // The cooldown runs from 0 s to 3 s and the clock stands at 0, so the request falls inside
        // it.
        if (c.cooling) t.world().get_resource_mut<LocalSkillCombatState>()->start_skill_cooldown(c.skill, 0.0, 3.0);
        t.request(c.skill, c.mob);
        EXPECT_TRUE(t.sent().empty()) << c.what;
        EXPECT_FALSE(t.world().get_resource<DfmSkillState>()->pending_skill) << c.what << ": the request is consumed";
        // An active skill here would mean the request was put off until arrival instead of
        // refused.
        EXPECT_FALSE(t.combat().active_skill) << c.what;
        EXPECT_EQ(t.world().get_resource<test_support::Seen<combat_feedback::InsufficientMpNotice>>()->all.size(),
                  c.notices)
            << c.what;
    }
}

TEST(SkillCast, InRangeSendsOnceOutOfRangeBecomesTheActiveSkillAndChatKeepsTheRequest) {
    {
        CastApp t;
        t.request(CLEAVE, "near");  // 5.5 units: inside Range + 1
        EXPECT_EQ(t.sent(), std::vector<std::uint32_t>{CLEAVE});
        EXPECT_NEAR(t.combat().cooldown_remaining_seconds(CLEAVE, 0.0), 3.0, 1e-9);
        EXPECT_FALSE(t.combat().active_skill);
        // The clock has not moved, so the full 3 s are still left.
        t.request(CLEAVE, "near");
        EXPECT_EQ(t.sent().size(), 1u) << "the cooldown refuses the second";
    }
    {
        CastApp t;
        t.request(CLEAVE, "far");
        EXPECT_TRUE(t.sent().empty());
        EXPECT_EQ(t.combat().active_skill, CLEAVE) << "cast on arrival";
        EXPECT_DOUBLE_EQ(t.combat().cooldown_remaining_seconds(CLEAVE, 0.0), 0.0) << "no cooldown before the cast";
        // Arrived: the active skill casts, and repeats after its repeat time only.
        t.world().get_mut<engine::Transform>(t.player).write().translation = {36, 0, 0};
        t.app.update();
        EXPECT_EQ(t.sent(), std::vector<std::uint32_t>{CLEAVE});
        // Still at 0 s, so the repeat time has not passed and the active skill must stay quiet.
        t.app.update();
        EXPECT_EQ(t.sent().size(), 1u);
    }
    {
        CastApp t;
        t.world().get_resource_mut<ChatFocusState>()->focused = true;
        t.request(CLEAVE, "near");
        EXPECT_TRUE(t.sent().empty());
        EXPECT_EQ(t.world().get_resource<DfmSkillState>()->pending_skill, CLEAVE) << "waits while chat has focus";
        // The next frame runs without a new request, which shows that the kept one is cast.
        t.world().get_resource_mut<ChatFocusState>()->focused = false;
        t.app.update();
        EXPECT_EQ(t.sent(), std::vector<std::uint32_t>{CLEAVE});
    }
}

TEST(SkillCast, TheLoopedChargeHoldsThePlayerReleasesAtItsEndAndSendsOnce) {
    // SEQTime 4 and CastActTime 1: the release cue comes at 3 s, the release
    // action and the one cast at the full 4 s.
    CastApp t(true);
    // Returns a copy of the cue list. Nothing in this app empties the list, so the counts below
    // are running totals.
    const auto casts = [&] { return t.world().get_resource<combat_feedback::PendingCombatFeedback>()->skill_casts; };
    // The explicit reference return type avoids a copy, so every call reads the charge as it is at
    // that moment.
    const auto& charge_state = [&]() -> const charge::ActiveCharge& {
        return *t.world().get_resource<charge::ActiveCharge>();
    };
    const auto locked = [&] { return t.world().get_resource<charge::MovementLocked>()->locked; };
    // The charge begins at 0 s, so the times in the steps below are also the seconds charged.
    t.request(CHARGED, "near");
    EXPECT_TRUE(t.sent().empty()) << "nothing is sent while charging";
    EXPECT_FALSE(t.world().get_resource<DfmSkillState>()->pending_skill);
    ASSERT_TRUE(charge_state().running());
    EXPECT_EQ(charge_state().skill_id, CHARGED);
    EXPECT_FLOAT_EQ(charge_state().charge_seconds, 4.0f);
    EXPECT_TRUE(locked());
    // An assertion rather than an expectation, because the next line indexes the list.
    ASSERT_EQ(casts().size(), 1u);
    EXPECT_EQ(casts()[0].loop_effects, std::vector<std::uint32_t>{5}) << "the sing loop begins";

    // A second request while charging is dropped, not cast.
    t.request(CLEAVE, "near");
    EXPECT_TRUE(t.sent().empty());
    EXPECT_FALSE(t.world().get_resource<DfmSkillState>()->pending_skill);

    // `at` is an absolute time and `cues` a running total. One app carries its state through all
    // rows, so they must stay in ascending order.
    struct Step {
        double at;
        std::size_t cues;
        bool release_started, sent, running;
    } steps[] = {
        {2.75, 1, false, false, true},
        {3.0, 2, false, false, true},  // the release cue, one cast-action time early
        {3.75, 2, false, false, true},
        {4.0, 3, true, true, false},  // the looped charge releases only at its end
        {6.0, 3, true, true, false},
    };
    for (const auto& step : steps) {
        // A floating-point duration does not convert implicitly to an integer one, hence the cast.
        t.world().get_resource_mut<engine::Time<>>()->advance_to(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(step.at)));
        t.app.update();
        EXPECT_EQ(casts().size(), step.cues) << "at " << step.at;
        EXPECT_EQ(t.sent().size(), step.sent ? 1u : 0u) << "at " << step.at;
        EXPECT_EQ(charge_state().running(), step.running) << "at " << step.at;
        EXPECT_EQ(locked(), step.running) << "at " << step.at;
        // Compared only while the charge runs; in the last two rows it has ended.
        if (step.running) EXPECT_EQ(charge_state().release_started_at.has_value(), step.release_started) << step.at;
    }
    // The cues come in order: index 0 is the sing loop, 1 the release cue at 3 s, and 2 the
    // release action with its fire and hit effects at 4 s.
    EXPECT_EQ(casts()[1].cast_effects, std::vector<std::uint32_t>{6});
    EXPECT_EQ(casts()[2].fire_effects, std::vector<std::uint32_t>{7});
    EXPECT_EQ(casts()[2].hit_effects, std::vector<std::uint32_t>{9});
    // Read at 4 s, a cooldown counted from the request at 0 s would have only 2 s left, not 6.
    EXPECT_NEAR(t.combat().cooldown_remaining_seconds(CHARGED, 4.0), 6.0, 1e-6) << "the cooldown runs from the release";
}

TEST(SkillCast, AChargeIsCancelledWhenThePlayerBoardsATaxiAndSendsNothing) {
    CastApp t(true);
    t.request(CHARGED, "near");
    ASSERT_TRUE(t.world().get_resource<charge::ActiveCharge>()->running());
    t.world().insert(t.player, taxi::TaxiPassenger{});
    // 5 s is past the 4 s charge, so a charge that had survived boarding would release and send
    // now.
    t.world().get_resource_mut<engine::Time<>>()->advance_to(std::chrono::seconds(5));
    t.app.update();
    // A second frame shows that nothing is released late either.
    t.app.update();
    EXPECT_FALSE(t.world().get_resource<charge::ActiveCharge>()->running());
    EXPECT_FALSE(t.world().get_resource<charge::MovementLocked>()->locked);
    EXPECT_TRUE(t.sent().empty());
    // A 6 s cooldown started at the request would still have 1 s left here.
    EXPECT_DOUBLE_EQ(t.combat().cooldown_remaining_seconds(CHARGED, 5.0), 0.0) << "a cancelled charge costs no cooldown";
}
