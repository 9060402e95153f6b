// Forms as windows: raising on a press, dragging within the usable area,
// forms that never move, the skill pair moving together, hotbar positions
// remembered, and the bounds after a resize.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace {

namespace window = yeln_dfm_client::window;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;

// Each form at its own place, so a press reaches only it.
DfmObject form(std::string name, double width = 300, double height = 200) {
    static int slot = 0;
    const int n = slot++ % 6;
    return DfmObject(std::move(name), "TFORM")
        .num("Left", 20 + 160 * (n % 3))
        .num("Top", 20 + 250 * (n / 3))
        .num("Width", width)
        .num("Height", height)
        .child(DfmObject("Ok", "GUIBUTTON").num("Left", 10).num("Top", 10).num("Width", 60).num("Height", 20))
        .child(DfmObject("Back", "GUIPANEL").num("Left", 100).num("Top", 100).num("Width", 60).num("Height", 60))
        .child(DfmObject("Slider", "GUITRACKBAR").num("Left", 10).num("Top", 40).num("Width", 120).num("Height", 20));
}

struct Windows : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(form("FormEquip"), "FORMEQUIP.DFM");
        app.add_form(form("FormBackpack"), "FORMBACKPACK.DFM");
        app.add_form(form("FormLogin"), "FORMLOGIN.DFM");
        app.add_form(form("FormClass"), "FORMCLASS.DFM");
        app.add_form(form("FormSk2"), "FORMSK2.DFM");
        app.add_form(form("FormLadder", 2000, 1000), "FORMLADDER.DFM");
        app.add_form(DfmObject("FormNewHotkey", "TFORM").num("Left", 400).num("Top", 500).num("Width", 300)
                         .num("Height", 40),
                     "FORMNEWHOTKEY.DFM");
        app.record<yeln_dfm_client::form::lifecycle::DfmControlActivated>();
        app.start();
    }
    engine::Entity root(std::string_view name) { return *app.instance(name); }
    glm::vec2 top_left(std::string_view name) { return app.centre_of(root(name)) - app.size_of(root(name)) / 2.0f; }
    int z(std::string_view name) { return app.world().get<engine::ZIndex>(root(name))->value; }
    void drag_control(std::string_view form_name, std::string_view control, glm::vec2 delta) {
        app.drag(*app.control(form_name, control), delta, 2);
        app.frames(2);
    }
};

TEST_F(Windows, PressRaisesAndDragsUnlessTheFormKeepsItsControls) {
    app.open("FORMEQUIP.DFM");
    app.open("FORMBACKPACK.DFM");
    const glm::vec2 equip = top_left("FORMEQUIP.DFM");
    drag_control("FORMEQUIP.DFM", "Ok", {40, 30});
    EXPECT_GT(z("FORMEQUIP.DFM"), z("FORMBACKPACK.DFM"));
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").x, equip.x + 40, 0.5);
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").y, equip.y + 30, 0.5);

    // A drag on a slider moves its knob, never the window.
    const glm::vec2 moved = top_left("FORMEQUIP.DFM");
    drag_control("FORMEQUIP.DFM", "Slider", {40, 0});
    EXPECT_EQ(top_left("FORMEQUIP.DFM"), moved);
    EXPECT_GT(app.world().get<yeln_dfm_client::widget::DfmTrackBar>(*app.control("FORMEQUIP.DFM", "Slider"))->position,
              50.0);

    const glm::vec2 backpack = top_left("FORMBACKPACK.DFM");
    drag_control("FORMBACKPACK.DFM", "Ok", {40, 30});
    EXPECT_GT(z("FORMBACKPACK.DFM"), z("FORMEQUIP.DFM"));
    EXPECT_EQ(top_left("FORMBACKPACK.DFM"), backpack);
}

// A window takes every press inside it: a click on the top window where a
// button of the window below lies neither presses nor activates that button,
// and a drag from there moves the top window alone.
TEST_F(Windows, APressOnAWindowNeverReachesTheWindowBelow) {
    app.open("FORMBACKPACK.DFM");
    app.open("FORMEQUIP.DFM");
    const auto hidden = *app.control("FORMBACKPACK.DFM", "Ok");
    const glm::vec2 at = app.centre_of(hidden);
    ASSERT_GT(z("FORMEQUIP.DFM"), z("FORMBACKPACK.DFM"));
    const glm::vec2 equip = top_left("FORMEQUIP.DFM"), backpack = top_left("FORMBACKPACK.DFM");
    ASSERT_LT(equip.x, at.x);  // the equipment window lies over the button
    app.click_at(at);
    app.frames(2);
    for (const auto& a : app.recorded<yeln_dfm_client::form::lifecycle::DfmControlActivated>())
        EXPECT_NE(a.control, hidden) << "the covered button was clicked";
    EXPECT_FALSE(app.world().get<yeln_dfm_client::widget::DfmButtonState>(hidden)->pressed);

    app.move_cursor(at);
    app.frame();
    app.press();
    app.move_cursor(at + glm::vec2(0, 100));
    app.frame();
    app.release();
    app.frames(2);
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").y, equip.y + 100, 0.5);
    EXPECT_EQ(top_left("FORMBACKPACK.DFM"), backpack);
    EXPECT_GT(z("FORMEQUIP.DFM"), z("FORMBACKPACK.DFM"));
    for (const auto& a : app.recorded<yeln_dfm_client::form::lifecycle::DfmControlActivated>())
        EXPECT_NE(a.control, hidden) << "the covered button was clicked";
}

TEST_F(Windows, LoginFormComesToTheFrontButNeverMoves) {
    app.open("FORMLOGIN.DFM");
    app.open("FORMEQUIP.DFM");
    const glm::vec2 login = top_left("FORMLOGIN.DFM");
    drag_control("FORMLOGIN.DFM", "Back", {50, 50});
    EXPECT_GT(z("FORMLOGIN.DFM"), z("FORMEQUIP.DFM"));
    EXPECT_EQ(top_left("FORMLOGIN.DFM"), login);
}

TEST_F(Windows, DragStopsAtTheUsableArea) {
    app.open("FORMEQUIP.DFM");
    drag_control("FORMEQUIP.DFM", "Ok", {2000, 2000});
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").x, 1280 - 300, 0.5);
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").y, 720 - 11 - 200, 0.5);
    drag_control("FORMEQUIP.DFM", "Ok", {-3000, -3000});
    EXPECT_EQ(top_left("FORMEQUIP.DFM"), glm::vec2(0, 0));
}

TEST_F(Windows, SkillPairMovesTogether) {
    app.open("FORMCLASS.DFM");
    app.open("FORMSK2.DFM");
    const glm::vec2 cls = top_left("FORMCLASS.DFM"), sk = top_left("FORMSK2.DFM");
    drag_control("FORMSK2.DFM", "Back", {-20, 25});
    EXPECT_NEAR(top_left("FORMSK2.DFM").x - sk.x, -20, 0.5);
    EXPECT_NEAR(top_left("FORMCLASS.DFM").x - cls.x, -20, 0.5);
    EXPECT_NEAR(top_left("FORMCLASS.DFM").y - cls.y, 25, 0.5);
}

// A click starts no drag that outlives it (the pair docks again), and a later
// drag of the pointer over something else moves neither window.
TEST_F(Windows, AClickOnAWindowEndsItsDragAtTheRelease) {
    app.open("FORMCLASS.DFM");
    app.open("FORMSK2.DFM");
    app.click(*app.control("FORMSK2.DFM", "Ok"));
    app.frames(2);
    EXPECT_FALSE(app.world().get_resource<window::DfmActiveDrag>()->form);
    const glm::vec2 cls = top_left("FORMCLASS.DFM"), sk = top_left("FORMSK2.DFM");
    // The hotbar's body starts no drag of its own.
    app.drag(root("FORMNEWHOTKEY.DFM"), {30, 30}, 2);
    app.frames(2);
    EXPECT_EQ(top_left("FORMSK2.DFM"), sk);
    EXPECT_EQ(top_left("FORMCLASS.DFM"), cls);
}

TEST_F(Windows, FormsOutsideTheUsableAreaArePushedBackAndOversizedOnesPinned) {
    app.open("FORMEQUIP.DFM");
    app.resize(800, 600);
    app.frames(2);
    // Wherever a form ends up (a screen moved it, the window shrank), the
    // next frames bring it back inside, clear of the bottom strip.
    auto node = app.world().get_mut<engine::Node>(root("FORMEQUIP.DFM"));
    node.write().left = engine::px(1200);
    node.write().top = engine::px(900);
    app.frames(3);
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").x, 800 - 300, 0.5);
    EXPECT_NEAR(top_left("FORMEQUIP.DFM").y, 600 - 11 - 200, 0.5);
    app.open("FORMLADDER.DFM");
    app.frames(2);
    EXPECT_EQ(top_left("FORMLADDER.DFM"), glm::vec2(0, 0));
}

TEST_F(Windows, HotbarDraggedByItsHandleIsRememberedOtherFormsAreNot) {
    app.open("FORMEQUIP.DFM");
    drag_control("FORMEQUIP.DFM", "Ok", {30, 30});
    const auto& prefs = *app.world().get_resource<yeln_dfm_client::form::layout_preferences::DfmUiLayoutPreferences>();
    EXPECT_FALSE(prefs.position("FORMEQUIP.DFM"));

    // The hotbar screens give the compact hotbar its handle.
    const auto hotbar = root("FORMNEWHOTKEY.DFM");
    const auto handle = app.world().spawn(
        window::DfmWindowDragHandle{}, engine::Interaction::None,
        engine::Node{.position_type = engine::PositionType::Absolute, .left = engine::px(0), .top = engine::px(0),
                     .width = engine::px(20), .height = engine::px(40)},
        engine::ChildOf{hotbar});
    app.frames(2);
    const glm::vec2 before = top_left("FORMNEWHOTKEY.DFM");
    app.drag(handle, {-100, -50}, 2);
    app.frames(2);
    EXPECT_NEAR(top_left("FORMNEWHOTKEY.DFM").x, before.x - 100, 0.5);
    EXPECT_NEAR(top_left("FORMNEWHOTKEY.DFM").y, before.y - 50, 0.5);
    EXPECT_TRUE(prefs.position("FORMNEWHOTKEY.DFM"));

    // A hidden bar's handle keeps its last box: a drag started there moves nothing.
    app.world().insert(hotbar, engine::Visibility::Hidden);
    app.frames(2);
    const glm::vec2 hidden = top_left("FORMNEWHOTKEY.DFM");
    app.drag(handle, {50, 40}, 2);
    app.frames(2);
    EXPECT_EQ(top_left("FORMNEWHOTKEY.DFM"), hidden);
}

TEST(WindowBounds, CompactHotbarKeepsItsRowsInView) {
    const window::DragBounds area{true, 1280, 709};
    const auto box = window::window_bounds("FORMNEWHOTKEY.DFM", {400, 40}, area, 3);
    EXPECT_EQ(box.min, glm::vec2(16, 72));
    EXPECT_EQ(box.max, glm::vec2(1280 - 400 - 16, 709 - 40));
    const auto plain = window::window_bounds("FORMEQUIP.DFM", {2000, 40}, area, 3);
    EXPECT_EQ(plain.min, glm::vec2(0, 0));
    EXPECT_EQ(plain.max, glm::vec2(0, 669));
}

TEST(WindowBounds, CompactGripStrips) {
    // 400 x 40 at scale 1 with 3 rows: the top strip spans -92..-82, the
    // bottom edge 14..24.
    const struct {
        glm::vec2 local;
        bool on;
    } cases[] = {{{0, -90}, true}, {{0, -80}, false}, {{0, 15}, true}, {{0, 25}, false}, {{201, 15}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(window::on_compact_grip(c.local, {400, 40}, 1.0f, 3), c.on) << c.local.x << "," << c.local.y;
}

TEST(WindowDrag, MayDragRules) {
    namespace lifecycle = yeln_dfm_client::form::lifecycle;
    const window::DfmWindowCapabilities yes{}, no{.can_drag = false};
    EXPECT_TRUE(window::may_drag({"FORMEQUIP.DFM", "FORMEQUIP", true}, yes));
    EXPECT_FALSE(window::may_drag({"FORMEQUIP.DFM", "FORMEQUIP", true}, no));
    EXPECT_FALSE(window::may_drag({"FORMSERVERLIST.DFM", "FORMSERVERLIST", true}, yes));
    EXPECT_FALSE(window::may_drag({"FORMX.DFM", "FORMCHANGECHATMENU", true}, yes));
    EXPECT_FALSE(window::may_drag({"FORMMAIN.DFM", "FORMMAIN", false}, yes));
    EXPECT_TRUE(window::may_drag({"FORMNUMHOTKEY.DFM", "FORMNUMHOTKEY", false}, yes));
}

}  // namespace
