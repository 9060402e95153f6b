// The resurrection dialog: who counts as dead, its size and place in small
// and large windows, and in a headless world: it opens on death, each press
// asks again, and it goes when the hero lives or the world is left.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "hud/resurrection_ui.hpp"

namespace {

namespace res = yeln_client::dfm_resurrection_ui;
namespace hud = yeln_dfm_client::controller::hud;
using screen_test_kit::ScreenApp;
using yeln_client::client_state::ClientState;

TEST(ResurrectionRules, DeathNeedsTheWorldANameAndNoHitPoints) {
    hud::DfmHeroHudState hero;
    hero.name = "Wanderer";
    hero.hp = 0.0;
    EXPECT_TRUE(res::hero_is_dead(ClientState::InGame, hero));
    EXPECT_FALSE(res::hero_is_dead(ClientState::CharacterSelect, hero));
    // Anything at or below zero is dead, while 0.5 is still alive, so the value must not be
    // rounded before the test.
    hero.hp = -3.0;
    EXPECT_TRUE(res::hero_is_dead(ClientState::InGame, hero));
    hero.hp = 0.5;
    EXPECT_FALSE(res::hero_is_dead(ClientState::InGame, hero));
    // Resetting clears the name; hit points of zero alone must not open the dialog before the
    // hero's data has arrived.
    hero = {};
    hero.hp = 0.0;
    EXPECT_FALSE(res::hero_is_dead(ClientState::InGame, hero)) << "no name yet";
}

TEST(ResurrectionRules, DialogGeometry) {
    struct Case {
        float w, h;
        res::DialogRect want;
    };
    // At 1280 x 720 the dialog has its full 360 x 326 and is centred: (1280 - 360) / 2 = 460 and
    // (720 - 326) / 2 = 197. At 300 x 280 it shrinks to leave 6 on each side, 288 x 268. At 200 x
    // 200 it stops at 240 x 260 and sits at 0,0, running past the window instead of getting a
    // negative position.
    for (const auto& c : {Case{200, 200, {0, 0, 240, 260}}, Case{1280, 720, {460, 197, 360, 326}},
                          Case{300, 280, {6, 6, 288, 268}}}) {
        EXPECT_EQ(res::dialog_rect(c.w, c.h), c.want) << c.w << " x " << c.h;
    }
    // Only the lengths are compared, so a rewording of equal length passes.
    EXPECT_EQ(res::CHOICES[0].label.size(), 14u);
    EXPECT_EQ(res::BODY.size(), 248u);
}

struct Dialog : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        auto& a = app.app();
        a.insert_state(ClientState::InGame);
        a.insert_resource(hud::DfmHeroHudState{});
        a.add_message<yeln_net_client::SendWorldMessage>();
        a.add_plugins(res::plugin);
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
        // The size of the second geometry case, which is where the 460 and 360 expected of the
        // open dialog come from.
        app.resize(1280, 720);
        set_hp(100.0);
        app.frames(2);
    }
    void set_hp(double hp) {
        auto& hero = *app.world().get_resource_mut<hud::DfmHeroHudState>();
        // Set together with the hit points, since a hero without a name never counts as dead.
        hero.name = "Wanderer";
        hero.hp = hp;
    }
    std::vector<engine::Entity> roots() {
        std::vector<engine::Entity> out;
        for (auto [e, root] : engine::query<engine::Entity, const res::ResurrectionUiRoot&>(app.world())) out.push_back(e);
        return out;
    }
    // Finds a choice by the mode it sends. It is empty while the dialog is closed, so tests
    // dereference it only after checking that a root exists.
    std::optional<engine::Entity> button(std::string_view mode) {
        for (auto [e, choice] : engine::query<engine::Entity, const res::ResurrectionChoice&>(app.world()))
            if (choice.mode == mode) return e;
        return std::nullopt;
    }
    bool open() { return app.world().get_resource<res::ResurrectionUiState>()->open; }
    std::vector<std::string> modes() {
        std::vector<std::string> out;
        // Keeps only resurrect requests, in the order they were sent.
        for (const auto& m : app.recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* r = std::get_if<yeln_protocol::client_to_server::Resurrect>(&m.message.payload))
                out.push_back(r->mode);
        return out;
    }
};

TEST_F(Dialog, OpensOnDeathSendsEveryPressAndClosesWhenTheHeroLives) {
    EXPECT_TRUE(roots().empty());
    EXPECT_FALSE(open());
    set_hp(0.0);
    // The labels' computed sizes are read below, so layout has to have run after the dialog was
    // built.
    app.frames(3);
    ASSERT_EQ(roots().size(), 1u);
    EXPECT_TRUE(open());
    EXPECT_EQ(app.node(roots()[0]).left, engine::px(460));
    EXPECT_EQ(app.node(roots()[0]).width, engine::px(360));
    std::size_t laid_out_labels = 0;
    for (auto [label, computed] : engine::query<const engine::Text&, const engine::ComputedNode&,
                                                engine::With<res::ResurrectionChoiceLabel>>(app.world()))
        laid_out_labels += computed.size.x > 0.0f ? 1 : 0;
    EXPECT_EQ(laid_out_labels, 3u) << "every button's label is laid out";

    // The same button is pressed twice on purpose: the first press neither closes the dialog nor
    // blocks it, so a request that got no answer can be repeated.
    app.click(*button("weak"));
    app.click(*button("weak"));
    app.click(*button("healthy"));
    EXPECT_EQ(modes(), (std::vector<std::string>{"weak", "weak", "healthy"}));
    EXPECT_EQ(roots().size(), 1u) << "built once per death";

    set_hp(40.0);
    app.frames(2);
    EXPECT_TRUE(roots().empty());
    EXPECT_FALSE(open());
}

TEST_F(Dialog, LeavingTheWorldWhileDeadRemovesIt) {
    set_hp(0.0);
    app.frames(3);
    ASSERT_EQ(roots().size(), 1u);
    // The hit points stay at zero, so the change of state alone has to remove the dialog.
    app.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::CharacterSelect);
    app.frames(3);
    EXPECT_TRUE(roots().empty());
    EXPECT_FALSE(open());
}

}  // namespace
