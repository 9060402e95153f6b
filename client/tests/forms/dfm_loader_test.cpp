// The form life in a headless app: start-up loading and the HUD, toggles,
// palettes, visibility, stacking and resizes, over forms built in code.

#include <gtest/gtest.h>

#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "form_test_kit.hpp"
#include "forms/dfm_loader.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace {

using form_test_kit::DfmObject;
using form_test_kit::FormApp;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace loader = yeln_client::dfm_loader;

// A form of 200 x 100 at left 40, top 30 unless told otherwise. Later tests compute their expected
// positions from these numbers, so a changed default moves the second backpack's top and the
// resize results as well.
DfmObject window_form(std::string name, double width = 200, double height = 100, double left = 40) {
    return DfmObject(std::move(name), "TFORM")
        .num("Width", width)
        .num("Height", height)
        .num("Left", left)
        .num("Top", 30);
}

// Every HUD form plus a few windows.
void add_standard_forms(FormApp& app) {
    // Walking the loader's own table means a form added to the HUD list is built here without a
    // change to this function.
    for (const auto& hud : loader::HUD_FORMS) {
        // The last four characters of the key, ".DFM", are cut off to give the object name, so
        // "FORMHERO.DFM" holds an object named "FORMHERO".
        std::string object(hud.key.substr(0, hud.key.size() - 4));
        app.add_form(window_form(object), std::string(hud.key));
    }
    app.add_form(window_form("FormEquip"), "FORMEQUIP.DFM");
    app.add_form(window_form("FormShop"), "FORMSHOP.DFM");
    app.add_form(window_form("FormSk2"), "FORMSK2.DFM");
    app.add_form(window_form("FormClass"), "FORMCLASS.DFM");
    // Its left of 400 and width of 300 are the inputs to the second backpack's expected place. No
    // file is added for FORMBACKPACKEX2.DFM, because the loader derives that form from this one.
    app.add_form(window_form("FormBackpackEx", 300, 200, 400), "FORMBACKPACKEX.DFM");
    // The height of 60 enters the palette's expected top, 400 - 60 - 4.
    app.add_form(window_form("FormEmote", 120, 60), "FORMEMOTE.DFM");
}

// Each test gets a fresh app. The forms must be added before start(), since start-up is when the
// archives are read and the HUD is spawned.
struct Forms : ::testing::Test {
    FormApp app;
    void SetUp() override {
        add_standard_forms(app);
        app.start();
    }
    // This sends a toggle, not an open request: on a window that is already showing it closes it.
    // The check covers only that an instance exists, so a test that cares about visibility must
    // ask shown() too.
    engine::Entity open(std::string_view name) {
        app.toggle(name);
        app.frame();
        const auto e = app.instance(name);
        EXPECT_TRUE(e.has_value()) << name;
        return e.value_or(engine::Entity{});
    }
    // False in three cases: the form was never spawned, its entity has lost its node (as after a
    // despawn), or the node's display is None. The node is tested before it is read, so a stale
    // instance does no harm here.
    bool shown(std::string_view name) {
        const auto e = app.instance(name);
        return e && app.world().get<engine::Node>(*e) && app.node(*e).display != engine::Display::None;
    }
    std::int32_t z(engine::Entity e) { return app.world().get<engine::ZIndex>(e)->value; }
    // The events pile up over the whole test, so this is a total, not a count for the last frame.
    // Names are compared exactly, and the events carry the upper-case key even when the toggle was
    // written in lower case.
    std::size_t opened_count(std::string_view name) {
        std::size_t n = 0;
        for (const auto& m : app.events().opened) n += m.form_name == name;
        return n;
    }
};

}  // namespace

TEST_F(Forms, StartupSpawnsTheHudWithItsBands) {
    auto& registry = *app.world().get_resource<lifecycle::DfmFormRegistry>();
    // The second backpack has a record though it has no file of its own; the object name shows
    // that the record was made from the first backpack's document.
    EXPECT_EQ(registry.record("FORMBACKPACKEX2.DFM")->object_name, "FORMBACKPACKEX");
    for (std::size_t i = 0; i < loader::HUD_FORMS.size(); ++i) {
        const auto& hud = loader::HUD_FORMS[i];
        const auto e = app.instance(hud.key);
        ASSERT_TRUE(e) << hud.key;
        // HUD forms stack in table order from 100 upward, so the fourth entry gets 103. The
        // loading form leaves that order and sits at 900, above the windows too.
        const std::int32_t expected = hud.key == "FORMLOADING.DFM" ? 900 : 100 + static_cast<std::int32_t>(i);
        EXPECT_EQ(z(*e), expected) << hud.key;
        EXPECT_FALSE(app.world().get<lifecycle::DfmFormRoot>(*e)->is_window);
        // Hidden HUD forms stay hidden through the first visibility pass.
        app.frame();
        EXPECT_EQ(shown(hud.key), !hud.hidden_at_start) << hud.key;
    }
    // The tooltip rises above every band.
    EXPECT_EQ(app.world().get<engine::GlobalZIndex>(*app.instance("FORMTOOLTIP.DFM"))->value,
              lifecycle::OVERLAY_GLOBAL_Z);
    // Window forms are only recorded at start-up; their first toggle spawns them.
    EXPECT_FALSE(app.instance("FORMEQUIP.DFM"));
}

// A bare app instead of the fixture, so that nearly every form is absent and start() can run while
// stderr is captured.
TEST(FormStartup, ReportsWhatItLoaded) {
    FormApp app;
    app.add_form(window_form("FormHero"), "FORMHERO.DFM");
    // Stored in lower case on purpose: the registry must still answer to FORMLOGIN.DFM below.
    app.add_form(window_form("FormLogin"), "formlogin.dfm");
    app.add_file("CONFIG\\UISKINFORMIMAGESET.NUT", "");
    ::testing::internal::CaptureStderr();
    app.start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The lines are matched as substrings. The count of language sections and the entity number
    // are left out, so the test does not depend on them.
    for (const char* line :
         {"[DFM-LOADER] Starting DFM form loading...\n",
          "[DFM] Loaded 0 skin-rect entries from UISKINFORMIMAGESET.NUT\n",
          "language sections for English from LANGUAGE_*.XML\n", "[DFM] Parsed 2 forms, 63 not found\n",
          "[DFM] WARNING: FORMTARGET.DFM not found in archives\n", "[DFM] Spawned FORMHERO.DFM as entity "}) {
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    }
    const auto& registry = *app.world().get_resource<lifecycle::DfmFormRegistry>();
    EXPECT_TRUE(registry.record("FORMLOGIN.DFM"));
    EXPECT_FALSE(registry.record("FORMBACKPACKEX2.DFM"));  // no first backpack, no second
    // Two forms were parsed but only the HUD form was spawned; the login form has a record and no
    // instance.
    EXPECT_EQ(registry.instances.size(), 1u);
    EXPECT_TRUE(app.world().get_resource<yeln_dfm_client::form::DfmSharedResources>());
}

TEST_F(Forms, ToggleOpensClosesAndRaises) {
    const auto equip = open("formequip.dfm");
    EXPECT_TRUE(app.world().get<lifecycle::DfmFormRoot>(equip)->is_window);
    // The first window raised takes 501 and the next 502, above the HUD's band from 100 and below
    // the loading form.
    EXPECT_EQ(z(equip), 501);
    EXPECT_EQ(opened_count("FORMEQUIP.DFM"), 1u);

    const auto shop = open("FORMSHOP.DFM");
    EXPECT_EQ(z(shop), 502);

    app.toggle("FORMEQUIP.DFM");
    app.frame();
    EXPECT_FALSE(shown("FORMEQUIP.DFM"));
    ASSERT_EQ(app.events().closed.size(), 1u);
    EXPECT_EQ(app.events().closed[0].form_name, "FORMEQUIP.DFM");
    // Closing hides the node and keeps the instance, and is_open still says true. Use the node's
    // display, as shown() does, to learn whether the player sees the form.
    EXPECT_TRUE(app.world().get_resource<lifecycle::DfmFormRegistry>()->is_open("FORMEQUIP.DFM"));

    EXPECT_EQ(open("FORMEQUIP.DFM"), equip);  // the same instance again, now above the shop
    EXPECT_GT(z(equip), z(shop));
    EXPECT_EQ(opened_count("FORMEQUIP.DFM"), 2u);
}

// Three toggles obeyed one by one would also leave the window open, after open, close, open. The
// single opened event is what proves they were merged, and that the three spellings count as one
// form.
TEST_F(Forms, RepeatedTogglesInOneFrameCountOnce) {
    app.toggle("FORMEQUIP.DFM");
    app.toggle("formequip.dfm");
    app.toggle("FormEquip.dfm");
    app.frame();
    EXPECT_TRUE(shown("FORMEQUIP.DFM"));
    EXPECT_EQ(opened_count("FORMEQUIP.DFM"), 1u);
}

TEST_F(Forms, UnknownFormsAreReportedOnce) {
    ::testing::internal::CaptureStderr();
    // A frame runs between the toggles, so it is not the merging within one frame that keeps the
    // warning single.
    for (int i = 0; i < 3; ++i) {
        app.toggle("INTERFACE\\FORMCHAT.DFM");
        app.frame();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line = "[DFM] Toggle requested for unknown form: INTERFACE\\FORMCHAT.DFM\n";
    // Fatal, because the next check searches from one past the first match; with no match, npos +
    // 1 would wrap to 0 and mean nothing.
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
}

TEST_F(Forms, SkillWindowBringsTheClassWindowAlong) {
    // With both windows in the same state, a toggle of the skill window moves the class window
    // with it.
    app.toggle("FORMSK2.DFM");
    app.frame();
    EXPECT_TRUE(shown("FORMSK2.DFM"));
    EXPECT_TRUE(shown("FORMCLASS.DFM"));

    app.toggle("FORMCLASS.DFM");  // alone: only the class window
    app.frame();
    EXPECT_TRUE(shown("FORMSK2.DFM"));
    EXPECT_FALSE(shown("FORMCLASS.DFM"));

    app.toggle("FORMSK2.DFM");  // states differ: the skill window alone closes
    app.frame();
    EXPECT_FALSE(shown("FORMSK2.DFM"));
    EXPECT_FALSE(shown("FORMCLASS.DFM"));

    // The skill key asks for both in one frame: with one open they do not swap.
    app.toggle("FORMSK2.DFM");
    // Both are closed here. The class window is asked for twice, by its own toggle and as the
    // skill window's companion, and must not open and close again in the same frame.
    app.toggle("FORMCLASS.DFM");
    app.frame();
    EXPECT_TRUE(shown("FORMSK2.DFM"));
    EXPECT_TRUE(shown("FORMCLASS.DFM"));
    const auto skill_key = [&] {
        app.toggle("FORMSK2.DFM");
        app.toggle("FORMCLASS.DFM");
        app.frame();
    };
    // From both open, this leaves the skill window alone, the first of the two uneven states the
    // key is tried in.
    app.toggle("FORMCLASS.DFM");
    app.frame();
    skill_key();  // the skill window alone open: it closes, the class window stays shut
    EXPECT_FALSE(shown("FORMSK2.DFM"));
    EXPECT_FALSE(shown("FORMCLASS.DFM"));
    // From both closed, this leaves the class window alone, the other uneven state.
    app.toggle("FORMCLASS.DFM");
    app.frame();
    skill_key();  // the class window alone open: the skill window joins it
    EXPECT_TRUE(shown("FORMSK2.DFM"));
    EXPECT_TRUE(shown("FORMCLASS.DFM"));
}

TEST_F(Forms, AStaleInstanceIsSpawnedAgain) {
    const auto first = open("FORMEQUIP.DFM");
    // Despawned behind the registry's back, which still holds the old entity. The next toggle has
    // to notice this and spawn a new one rather than try to show the dead one.
    app.world().despawn(first);
    const auto second = open("FORMEQUIP.DFM");
    EXPECT_NE(first, second);
    EXPECT_TRUE(shown("FORMEQUIP.DFM"));
    EXPECT_EQ(app.events().opened.back().entity, second);
}

TEST_F(Forms, WindowCounterNeverReachesTheLoadingBand) {
    const auto shop = open("FORMSHOP.DFM");
    const auto equip = open("FORMEQUIP.DFM");
    // Each round closes the shop and opens it again, which raises it. Starting from 502, a counter
    // that only grew would reach 952 after 450 rounds, past the loading form at 900, so the values
    // must be brought down on the way.
    for (int i = 0; i < 450; ++i) {
        app.toggle("FORMSHOP.DFM");
        app.frame();
        app.toggle("FORMSHOP.DFM");
        app.frame();
        ASSERT_LT(z(shop), lifecycle::LOADING_FORM_Z) << i;
    }
    // Bringing the values down must keep the order: the shop was raised last and stays above the
    // equipment window, and that one stays above the windows' base.
    EXPECT_GT(z(shop), z(equip));
    EXPECT_GT(z(equip), lifecycle::WINDOW_Z_BASE);
    EXPECT_LT(app.world().get_resource<lifecycle::DfmWindowZCounter>()->value, 400);
}

TEST_F(Forms, VisibilityRestoresOnlyWhatItHid) {
    open("FORMEQUIP.DFM");
    open("FORMSHOP.DFM");
    // Closed before the interface is hidden, so the hiding pass does not count it among the forms
    // to bring back.
    app.toggle("FORMSHOP.DFM");  // closed by the player
    app.frame();
    // Writing the flag changes nothing yet; the forms react in the frame that follows.
    app.world().get_resource_mut<loader::DfmUiVisibility>()->visible = false;
    app.frame();
    EXPECT_FALSE(shown("FORMEQUIP.DFM"));
    EXPECT_FALSE(shown("FORMHERO.DFM"));

    app.world().get_resource_mut<loader::DfmUiVisibility>()->visible = true;
    app.frame();
    EXPECT_TRUE(shown("FORMEQUIP.DFM"));
    EXPECT_TRUE(shown("FORMHERO.DFM"));
    EXPECT_FALSE(shown("FORMSHOP.DFM"));
    // These two were already hidden when the flag went off, so showing the interface again must
    // leave them alone.
    EXPECT_FALSE(shown("FORMPARTY.DFM"));
    EXPECT_FALSE(shown("FORMLOADING.DFM"));
}

// Unlike a toggle, an open or close request names the wanted state, so a caller may repeat it
// every frame. Only the first request that changes something sends an event.
TEST_F(Forms, RequestsRepeatedEveryFrameOpenOnce) {
    for (int i = 0; i < 4; ++i) {
        app.world().get_resource_mut<loader::DfmFormRequests>()->open("formequip.dfm");
        app.frame();
        EXPECT_TRUE(shown("FORMEQUIP.DFM")) << i;
    }
    EXPECT_EQ(opened_count("FORMEQUIP.DFM"), 1u);
    for (int i = 0; i < 3; ++i) {
        app.world().get_resource_mut<loader::DfmFormRequests>()->close("FORMEQUIP.DFM");
        app.frame();
        EXPECT_FALSE(shown("FORMEQUIP.DFM")) << i;
    }
    EXPECT_EQ(app.events().closed.size(), 1u);
}

TEST_F(Forms, PaletteWaitsForItsAnchorsLayout) {
    // With a scale of 2, physical and logical pixels differ. A palette placed from physical
    // numbers would land at left 200 instead of 100.
    app.world()
        .get_mut<engine::Window>(app.window())
        .write()
        .resolution.set_scale_factor_override(2.0f);  // logical 1280 x 720 stays
    const auto button = app.world().spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                                       .left = engine::px(100),
                                                       .top = engine::px(400),
                                                       .width = engine::px(40),
                                                       .height = engine::px(20)});
    app.toggle("FORMEMOTE.DFM", button);
    app.frame();  // the button is laid out only at the end of this frame
    const auto palette = *app.instance("FORMEMOTE.DFM");
    // The instance already exists but is kept hidden, so the player never sees the palette at an
    // unplaced position.
    EXPECT_EQ(app.node(palette).display, engine::Display::None);
    EXPECT_EQ(app.world().get_resource<loader::PendingAnchoredFormPlacements>()->entries.size(), 1u);

    app.frame();
    EXPECT_EQ(app.node(palette).display, engine::Display::Flex);
    // Left edges line up; the palette's bottom is 4 pixels above the button, in logical pixels.
    EXPECT_EQ(app.node(palette).left, engine::px(100));
    EXPECT_EQ(app.node(palette).top, engine::px(400 - 60 - 4));
    // The entry is used once; if it stayed, the palette would be placed again in later frames.
    EXPECT_TRUE(app.world().get_resource<loader::PendingAnchoredFormPlacements>()->entries.empty());
}

TEST_F(Forms, SecondBackpackOpensBesideTheFirst) {
    const auto second = open("FORMBACKPACKEX2.DFM");
    EXPECT_EQ(app.node(second).left, engine::px(708));  // 400 + 300 + 8 fits within 1280 - 300
    EXPECT_EQ(app.node(second).top, engine::px(30));
}

TEST(WindowFormPlacement, SecondBackpackFollowsItsRule) {
    struct Case {
        float design_left, window_width, left;
    };
    // 400 + 300 + 8 = 708 does not fit within 1000 - 300, so the backpack goes left.
    const Case cases[] = {{400, 1000, 92}, {650, 1000, 342}, {100, 1000, 408}, {50, 500, 0}};
    // The other cases: 650 + 308 does not fit either, so 650 - 308 = 342; 100 + 308 = 408 fits; at
    // width 500 neither side has room, as 50 - 308 is negative, and the left is held at 0. The top
    // of -5 is held at 0 in all four.
    for (const auto& c : cases) {
        yeln_dfm::DfmFormPlacement placement{.left = c.design_left, .top = -5, .width = 300, .height = 200};
        engine::Node node;
        loader::place_window_form(node, loader::SECOND_BACKPACK_FORM, placement, c.window_width, 600);
        EXPECT_EQ(node.left, engine::px(c.left)) << c.design_left << " " << c.window_width;
        EXPECT_EQ(node.top, engine::px(0));
        EXPECT_TRUE(node.right.is_auto());
    }
}

TEST(WindowFormPlacement, PaletteStaysInsideTheWindow) {
    engine::Node node{.width = engine::px(300), .height = engine::px(100)};
    // The anchor comes as a centre and a size. Its left edge is 1250 - 20 = 1230, but a palette
    // 300 wide must start at 980 or less. The top would be 50 - 10 - 4 - 100 = -64, so it is held
    // at 0.
    loader::place_above_anchor(node, {.centre_x = 1250, .centre_y = 50, .width = 40, .height = 20}, 1280,
                               720);
    EXPECT_EQ(node.left, engine::px(980));
    EXPECT_EQ(node.top, engine::px(0));
}

TEST_F(Forms, WindowFormsFollowAResize) {
    const auto equip = open("FORMEQUIP.DFM");
    // A centred window form, re-placed on the new size.
    auto& registry = *app.world().get_resource_mut<lifecycle::DfmFormRegistry>();
    // The anchor is added to the registry's document after the window was spawned, so the new
    // place can come only from re-reading that document, not from the node.
    registry.forms.at("FORMEQUIP.DFM")
        .document.root.properties.push_back({"AnchorKind", yeln_dfm::DfmValue::raw("[akCenter]")});
    auto& resized = *app.world().get_resource_mut<engine::Messages<engine::WindowResized>>();
    // Two sizes arrive in one frame and the last one counts. The 800 x 600 message alone would
    // give a left of -72 instead of 28.
    resized.write({app.window(), 800, 600});
    resized.write({app.window(), 1000, 700});
    app.frame();
    // left = (40 - round((1024 - 200) / 2)) + 1000 / 2 - 200 / 2
    EXPECT_EQ(app.node(equip).left, engine::px(40 - 412 + 500 - 100));
    // This comes to -4: a centred window is not pulled back inside the screen on a resize.
    EXPECT_EQ(app.node(equip).top, engine::px(30 - 334 + 350 - 50));
}
