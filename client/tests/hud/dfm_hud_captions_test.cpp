// The faceplate captions and the HUD tooltips: the numbers and lines shown,
// where the tooltips open near the window's edges, and headless: the target
// faceplate hides without a target, level captions follow the switch, and
// the experience tooltip opens over the experience bar only, above every form.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "hud/dfm_hud_captions.hpp"

namespace {

namespace caps = yeln_client::dfm_hud_composite;
namespace hud = yeln_dfm_client::controller::hud;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;

// Mana is fixed at 12.4 of 40, so every vitals case must contain the same "MP: 12 / 40" line and
// only health and rage vary.
hud::DfmHeroHudState hero_of(double hp, double max_hp, double rage, double max_rage) {
    hud::DfmHeroHudState hero;
    hero.hp = hp;
    hero.max_hp = max_hp;
    hero.mp = 12.4;
    hero.max_mp = 40;
    hero.rage = rage;
    hero.max_rage = max_rage;
    return hero;
}

// Numbers are rounded after being held between 0 and the maximum, and a maximum of 0 is shown as
// 1. The rage line exists only when there is a maximum for it.
TEST(TooltipText, VitalsLinesAndExperience) {
    struct Case {
        hud::DfmHeroHudState hero;
        std::vector<std::string> lines;
    };
    // The cases trace the clamp and the rounding: 120.5 of 100 shows as 100, -4 shows as 0, 2.5
    // rounds up to 3, and 500 rage of 100 shows as 100. The first and second cases have no maximum
    // rage, so they list two lines.
    const std::vector<Case> cases{
        {hero_of(0, 0, 0, 0), {"HP: 0 / 1", "MP: 12 / 40"}},
        {hero_of(120.5, 100, 0, 0), {"HP: 100 / 100", "MP: 12 / 40"}},
        {hero_of(-4, 100, 30, 100), {"HP: 0 / 100", "MP: 12 / 40", "Rage: 30 / 100"}},
        {hero_of(2.5, 10, 500, 100), {"HP: 3 / 10", "MP: 12 / 40", "Rage: 100 / 100"}},
    };
    for (const auto& c : cases) EXPECT_EQ(caps::vitals_lines(c.hero, caps::vitals_numbers(c.hero)), c.lines);
    // Unlike the vitals, experience above its span is not cut down to it: 12.6 of 0 reads "13 /
    // 1", with only the span raised to 1.
    EXPECT_EQ(caps::exp_tooltip_text({12.6, 0}), "EXP 13 / 1");
    EXPECT_EQ(caps::exp_tooltip_text({-3, 250.5}), "EXP 0 / 251");
    // A double too large for 64 bits must saturate, since converting it directly to an unsigned
    // integer is undefined behaviour.
    EXPECT_EQ(caps::shown_number(1e30), UINT64_MAX);
}

TEST(TooltipPlace, KeepsClearOfTheWindowEdges) {
    // Beside the panel, or on its left at the right edge, never nearer than 6 px.
    EXPECT_EQ(caps::vitals_tooltip_place({4, 4, 64, 64}, 1280, 720, 50), glm::vec2(74, 52));
    // The right side would start at 1200 + 64 + 6 = 1270 and run out of the window, so the tooltip
    // flips to the left: 1200 - 6 - 128 = 1066.
    EXPECT_EQ(caps::vitals_tooltip_place({1200, 4, 64, 64}, 1280, 720, 50), glm::vec2(1066, 52));
    // Neither side fits in a window 150 wide: the left side would start at 20 - 6 - 128 = -114, so
    // the margin of 6 wins.
    EXPECT_EQ(caps::vitals_tooltip_place({20, 4, 64, 64}, 150, 720, 50), glm::vec2(6, 52));
    // The last argument is the tooltip's height. Near the bottom the top edge is pulled up to 720
    // - 70 - 6 = 644.
    EXPECT_EQ(caps::vitals_tooltip_place({4, 680, 64, 64}, 1280, 720, 70), glm::vec2(74, 644));
    // The experience tooltip goes above the bar, or below it at the top.
    EXPECT_EQ(caps::exp_tooltip_place({0, 700, 1280, 11}, glm::vec2(1280, 720)), glm::vec2(8, 658));
    // A bar that starts near the right edge has its tooltip pulled left to 1100, while the
    // vertical place stays 42 above the bar's top.
    EXPECT_EQ(caps::exp_tooltip_place({1200, 700, 80, 11}, glm::vec2(1280, 720)), glm::vec2(1100, 658));
    // Above the bar would be 0 - 42, outside the window, so the tooltip goes under it: 11 for the
    // bar and 6 for the gap make 17.
    EXPECT_EQ(caps::exp_tooltip_place({0, 0, 1280, 11}, glm::vec2(1280, 720)), glm::vec2(8, 17));
    // Without a known window size no edge is checked, and the place above the bar stands even when
    // it is negative.
    EXPECT_EQ(caps::exp_tooltip_place({0, 0, 1280, 11}, std::nullopt), glm::vec2(8, -42));
}

// Runs the caption plugin on small made-up forms in a headless app. Each test starts with an empty
// target state, and with 40 of 100 experience.
struct Captions : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        // Both faceplates share one layout. LabelExpHint is there as a decoy: its name mentions
        // experience, but hovering it must open nothing.
        const auto face = [](const char* name, int left) {
            return DfmObject(name, "TFORM").num("Left", left).num("Width", 200).num("Height", 80)
                .child(DfmObject("panelportrait", "GUIPANEL").num("Width", 64).num("Height", 64))
                .child(DfmObject("LabelName", "GUILABEL").num("Left", 70).num("Width", 100).num("Height", 16))
                .child(DfmObject("LabelExpHint", "GUILABEL").num("Left", 70).num("Top", 30).num("Width", 100)
                           .num("Height", 16));
        };
        app.add_form(face("FormHero", 0), "FORMHERO.DFM");
        app.add_form(face("FormTarget", 300), "FORMTARGET.DFM");
        app.add_form(DfmObject("FormExpBar", "TFORM").num("Top", 600).num("Width", 400).num("Height", 11).child(
                         DfmObject("panelexp", "GUIPANEL").num("Width", 400).num("Height", 11)),
                     "FORMEXPBAR.DFM");
        auto& a = app.app();
        // The three HUD states are put in before the app starts, so the caption systems find them
        // from the first frame.
        a.insert_resource(hud::DfmHeroHudState{});
        a.insert_resource(hud::DfmTargetHudState{});
        a.insert_resource(hud::DfmExpState{40, 100});
        a.add_plugins(caps::caption_plugin);
        app.start();
        app.resize(1280, 720);
        app.frames(2);  // the HUD forms spawn at start-up
    }
    // The registry result is dereferenced unchecked, so the form must already have spawned; SetUp
    // runs two frames for that.
    engine::Entity root(const char* form) {
        return *app.world().get_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>()->get_instance(form);
    }
    std::vector<std::string> level_texts() {
        std::vector<std::string> out;
        for (auto [e, caption] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmCaption&,
                                               engine::With<caps::DfmLevelCaption>>(app.world()))
            out.push_back(caption.text);
        // Sorted so that the comparisons do not depend on the order in which the query visits the
        // entities.
        std::ranges::sort(out);
        return out;
    }
    // Returns the entities and not just their count, so a test can tell a tooltip that stayed from
    // one that was closed and opened again.
    std::vector<engine::Entity> exp_tooltips() {
        std::vector<engine::Entity> out;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<caps::DfmExpTooltipRoot>>(app.world()))
            out.push_back(e);
        return out;
    }
};

TEST_F(Captions, TargetFaceplateAndLevelsFollowTheTarget) {
    EXPECT_EQ(app.node(root("FORMTARGET.DFM")).display, engine::Display::None);
    EXPECT_EQ(level_texts(), (std::vector<std::string>{"1"})) << "the hero's level always shows";
    auto& target = *app.world().get_resource_mut<hud::DfmTargetHudState>();
    target.target_id = "beast";
    app.frames(2);
    EXPECT_EQ(app.node(root("FORMTARGET.DFM")).display, engine::Display::None) << "an id without a kind";
    // The id and the kind are both needed before the faceplate switches from None to Flex.
    target.kind = "mob";
    target.name = "Beast";
    target.level = 7;
    app.frames(2);
    EXPECT_EQ(app.node(root("FORMTARGET.DFM")).display, engine::Display::Flex);
    EXPECT_EQ(level_texts(), (std::vector<std::string>{"1", "7"}));
    // Only the level is cleared here; the target stays. Its level caption must go, leaving the
    // hero's "1".
    app.world().get_resource_mut<hud::DfmTargetHudState>()->level.reset();
    app.frames(2);
    EXPECT_EQ(level_texts(), (std::vector<std::string>{"1"}));
}

TEST_F(Captions, TheExperienceTooltipOpensOverTheBarOnlyAndKeepsItsNumbers) {
    app.hover(*app.control("FORMHERO.DFM", "LabelExpHint"));
    app.frames(2);
    EXPECT_TRUE(exp_tooltips().empty()) << "a control that merely says EXP";
    app.hover(*app.control("FORMEXPBAR.DFM", "panelexp"));
    app.frames(2);
    ASSERT_EQ(exp_tooltips().size(), 1u);
    // The entity is kept for the check below: if the tooltip were rebuilt for the new experience
    // value, its entity would differ.
    const engine::Entity tooltip = exp_tooltips()[0];
    EXPECT_GT(app.world().get<engine::GlobalZIndex>(tooltip)->value, 0) << "above every form band";
    app.world().get_resource_mut<hud::DfmExpState>()->current = 90;
    app.frames(2);
    ASSERT_EQ(exp_tooltips().size(), 1u);
    EXPECT_EQ(exp_tooltips()[0], tooltip) << "not refreshed while the pointer stays";
    // This point is clear of the bar, which is 400 wide and 11 high at 600 down, so the tooltip
    // must close.
    app.move_cursor(glm::vec2(900, 300));
    app.frames(2);
    EXPECT_TRUE(exp_tooltips().empty());
}

}  // namespace
