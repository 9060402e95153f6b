// The notices over the local player's nameplate: how many spawn, where they
// sit as they age, how they fade, and that they expire even while they
// cannot be placed; and the level-up lines, sound and effect.

#include <gtest/gtest.h>

#include "../catalog_fixture.hpp"
#include "../support/entities_with.hpp"
#include "../support/message_log.hpp"
#include "hud/combat_effects.hpp"
#include "hud/combat_notices.hpp"
#include "hud/combat_projectiles.hpp"
#include "hud/level_up_feedback.hpp"
#include "world_events/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

using namespace yeln_client;
using namespace yeln_client::combat_notices;

namespace {

using test_support::entities_with;

struct NoticeApp {
    engine::App app;
    engine::Entity player, plate;
    // The clock goes in first because the plugin's systems run on it. The plate's left 400, top
    // 300 and width 100 are the numbers from which the expected positions below are worked out.
    NoticeApp() {
        app.insert_resource(engine::Time<>{});
        plugin(app);
        player = app.world().spawn(PlayerCharacter{}, engine::Transform{});
        plate = app.world().spawn(dfm_nameplate_ui::CharacterNameplate{player, 100.0f, 20.0f},
                                  engine::Node{.left = engine::px(400), .top = engine::px(300), .width = engine::px(100)},
                                  engine::Visibility::Visible);
    }
    engine::World& world() { return app.world(); }
    // The time is absolute, counted from the start and not from the previous call, so calls within
    // one test must not go backwards. Repeating a time runs another frame in which no time passes.
    void at(double seconds) {
        world().get_resource_mut<engine::Time<>>()->advance_to(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds)));
        app.update();
    }
    // The messages are just written here and take effect in the next at(). Their type must already
    // be registered, since the pointer is used without a check.
    template <class M>
    void notify(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) world().get_resource_mut<engine::Messages<M>>()->write({});
    }
    struct Shown {
        std::string text;
        engine::Node node;
        engine::Visibility visibility;
    };
    // Returns copies taken at this moment, so call it again after a frame. The order of the
    // entities is not fixed, and the tests count texts instead of indexing.
    std::vector<Shown> notices() {
        std::vector<Shown> out;
        for (const engine::Entity e : entities_with<CombatNotice>(world()))
            out.push_back({world().get<yeln_dfm_client::widget::DfmCaption>(e)->text, *world().get<engine::Node>(e),
                           *world().get<engine::Visibility>(e)});
        return out;
    }
};

}  // namespace

TEST(CombatNotices, OnePerMessageRisingOverTheNameplateAndFading) {
    NoticeApp t;
    t.notify<combat_feedback::InsufficientMpNotice>(2);
    t.notify<combat_feedback::ImmuneNotice>(1);
    t.at(0.0);
    t.at(0.0);  // the spawned captions are placed the next frame
    auto shown = t.notices();
    ASSERT_EQ(shown.size(), 3u);
    int mana = 0, immune = 0;
    for (const auto& n : shown) {
        // A comparison adds 1 when the text matches, so these count the notices by kind.
        mana += n.text == INSUFFICIENT_MP_TEXT;
        immune += n.text == IMMUNE_TEXT;
        // The plate's middle is 400 + 50 = 450 and the notice starts 135 px left of it, at 315.
        EXPECT_EQ(n.node.left, engine::px(315)) << "centred on the 100 px nameplate at 400";
        EXPECT_EQ(n.node.top, engine::px(261)) << "39 px above its top";
        EXPECT_EQ(n.visibility, engine::Visibility::Visible);
    }
    EXPECT_EQ(mana, 2) << "two notices of one frame overlap";
    EXPECT_EQ(immune, 1);

    // A notice lives 1.15 s and rises 19 px in its first second. At 1.0 s, 0.15 s of the 0.45 s
    // fade remain, which gives 0.15 / 0.45 = 0.333. At 0.7 s the fade is just about to begin, so
    // alpha is still 1.
    const NoticePlacement fresh = notice_placement(400, 300, 100, 0.0);
    const NoticePlacement old = notice_placement(400, 300, 100, 1.0);
    EXPECT_EQ(fresh.top - old.top, 19.0f);
    EXPECT_FLOAT_EQ(fresh.alpha, 1.0f);
    EXPECT_NEAR(old.alpha, 0.3333, 1e-3);
    EXPECT_FLOAT_EQ(notice_placement(400, 300, 100, 0.7).alpha, 1.0f) << "the fade is the last 0.45 s";

    t.at(1.2);
    EXPECT_TRUE(t.notices().empty()) << "gone after 1.15 s";
}

TEST(CombatNotices, UnplaceableNoticesHideOrWaitButStillExpire) {
    // Both cases expect Hidden for different reasons: with a hidden plate the notice follows it,
    // and with two players it keeps the state it was spawned in because no plate can be chosen.
    struct Case {
        const char* what;
        bool hide_plate, second_player;
        engine::Visibility while_waiting;
    } cases[] = {
        {"a hidden nameplate hides them", true, false, engine::Visibility::Hidden},
        {"two local players leave them as spawned", false, true, engine::Visibility::Hidden},
    };
    for (const auto& c : cases) {
        NoticeApp t;
        if (c.hide_plate) t.world().get_mut<engine::Visibility>(t.plate).write() = engine::Visibility::Hidden;
        if (c.second_player) t.world().spawn(PlayerCharacter{}, engine::Transform{});
        t.notify<combat_feedback::ImmuneNotice>(1);
        t.at(0.0);
        // The second frame falls within the 1.15 s life, so the notice must still exist here
        // although it could not be placed.
        t.at(0.5);
        ASSERT_EQ(t.notices().size(), 1u) << c.what;
        EXPECT_EQ(t.notices()[0].visibility, c.while_waiting) << c.what;
        t.at(1.2);
        EXPECT_TRUE(t.notices().empty()) << c.what << ": they expire on time all the same";
    }
}

TEST(CombatNotices, TheManaNoticeTakesTheLanguageText) {
    yeln_dfm_client::form::DfmResources resources;
    // Without resources, and with resources that lack the entry, the built-in English text is
    // used. The language text replaces it once entry 205 of GENERAL exists.
    EXPECT_EQ(insufficient_mp_text(nullptr), "Insufficient MP");
    EXPECT_EQ(insufficient_mp_text(&resources), "Insufficient MP");
    resources.bundle.sections["GENERAL"][205] = "Mana zu gering";
    EXPECT_EQ(insufficient_mp_text(&resources), "Mana zu gering");
}

namespace lu = yeln_client::level_up_feedback;

TEST(LevelUpFeedback, OnlyARiseOfTheSameCharacterCounts) {
    using yeln_protocol::character::CharacterDto;
    const auto record = [](std::string id, std::uint32_t level) {
        CharacterDto c;
        c.id = std::move(id);
        c.level = level;
        return c;
    };
    // One state runs through all the steps, so their order matters. It remembers a single
    // character: after "b" was seen, "a" at 14 counts as first seen again, although 14 is above
    // its last level 13.
    net::server_event_apply::AuthoritativeLevelState state;
    struct Step {
        CharacterDto record;
        bool level_up;
    } steps[] = {
        {record("a", 10), false},  // first seen
        {record("a", 11), true},
        {record("a", 11), false},
        {record("a", 13), true},  // two levels at once: once
        {record("b", 20), false},  // another character seeds again
        {record("a", 14), false},
    };
    for (const auto& s : steps)
        EXPECT_EQ(state.observe_increase(s.record), s.level_up) << s.record.id << " " << s.record.level;
}

TEST(LevelUpFeedback, LinesSoundAndAnEffectThatFollowsThePlayer) {
    engine::App app;
    app.insert_resource(engine::Time<>{});
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.init_resource<test_support::Seen<scene_audio::PlaySfxEvent>>();
    lu::plugin(app);
    app.add_systems(engine::Update, combat_feedback::tick_combat_projectiles);  // ages and carries the effect
    app.add_systems(engine::Last, test_support::record<scene_audio::PlaySfxEvent>);
    auto& w = app.world();
    const engine::Entity player = w.spawn(PlayerCharacter{}, engine::Transform::from_xyz(3, 0, 4), engine::GlobalTransform{});

    // The lines show the growth as new minus previous: 500 - 500 = 0 for HP, which is still
    // printed, and 200 - 180 = 20 for MP.
    lu::LocalLevelUp up;
    up.record.character.stats.max_hp = 500;
    up.record.character.stats.max_mp = 200;
    up.previous_max_hp = 500;  // did not grow
    up.previous_max_mp = 180;
    up.local_player = player;
    up.local_position = glm::vec3(3, 0, 4);
    w.get_resource_mut<engine::Messages<lu::LocalLevelUp>>()->write(up);
    // No game catalog has been inserted yet, so this frame covers the lines and the sound without
    // the effect.
    app.update();
    const auto& lines = w.get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    const std::vector<std::string> expected{"Congratulations!", "Your level has increased!",
                                            "Character attributes + 2", "Skill points + 1", "Maximum HP + 0",
                                            "Maximum MP + 20"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);
    const auto& sounds = w.get_resource<test_support::Seen<scene_audio::PlaySfxEvent>>()->all;
    ASSERT_EQ(sounds.size(), 1u) << "without a scene the sound still plays";
    EXPECT_EQ(sounds[0].path, "AUDIO\\SFX\\LEVEL_UP.WAV");
    EXPECT_FALSE(sounds[0].position);

    // With a scene the effect spawns at the player and follows it for 4 s.
    auto catalog = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"DATA\\PLACEHOLDER.TXT", {1}}}));
    scene_state::DurizIrirCatalog game;
    game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
    w.insert_resource(std::move(game));
    w.init_resource<engine::Assets<engine::Mesh>>();
    w.init_resource<engine::Assets<engine::StandardMaterial>>();
    w.init_resource<engine::Assets<engine::Image>>();
    std::vector<std::string> asked;
    // This stands in for the real model spawner: it notes the path and makes a bare entity at the
    // requested place. It captures asked by reference, so asked must live through the later
    // updates.
    w.insert_resource(lu::LevelUpEffectSpawner{[&](engine::Commands& commands, auto, const auto&,
                                                   const animated_thing_spawner::SingleThingRequest& request) {
        asked.emplace_back(request.asset_path);
        return std::optional(commands.spawn(engine::Transform::from_translation(request.position)).id());
    }});
    w.get_resource_mut<engine::Messages<lu::LocalLevelUp>>()->write(up);
    app.update();
    // Comparing the whole list also shows that the first message, sent before the scene existed,
    // did not spawn a late effect.
    EXPECT_EQ(asked, std::vector<std::string>{"EFFECT\\EFM\\LEVEL_UP.OBJ"});
    const auto count = [&] { return entities_with<combat_feedback::TransientCombatEffect>(w).size(); };
    ASSERT_EQ(count(), 1u);
    const engine::Entity effect = entities_with<combat_feedback::TransientCombatEffect>(w).front();
    // The age is still 0 because the clock has not been moved since the app was made.
    EXPECT_EQ(*w.get<combat_feedback::TransientCombatEffect>(effect), (combat_feedback::TransientCombatEffect{0.0f, 4.0f}))
        << "the model gives no life of its own";
    EXPECT_EQ(w.get<combat_feedback::AttachedCombatEffect>(effect)->target, player);
    // Only the player is moved. The effect reaches the new place through its attachment when the
    // tick system runs in the next update.
    w.get_mut<engine::Transform>(player).write().translation = {8, 0, 9};
    auto* time = w.get_resource_mut<engine::Time<>>();
    time->advance_by(std::chrono::seconds(1));
    app.update();
    EXPECT_EQ(w.get<engine::Transform>(effect)->translation, glm::vec3(8, 0, 9));
    // Together with the second above this makes 5 s, past the 4 s life, and the effect is removed
    // along the way.
    for (int frame = 0; frame < 4; ++frame) {
        w.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::seconds(1));
        app.update();
    }
    EXPECT_EQ(count(), 0u) << "gone after its 4 s";
}
