// Widgets under the pointer: clicks, disabled controls, button groups, combo
// boxes and their dropdown lists, track bars, gray-when-up captions.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "engine/input/input.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"

namespace {

namespace interaction = yeln_dfm_client::widget::interaction;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::widget::DfmButton;
using yeln_dfm_client::widget::DfmButtonState;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::DfmComboBox;
using yeln_dfm_client::widget::DfmTrackBar;

// Sets the four geometry properties on a copy of the object and hands it back, so calls can nest
// inside child(). The default size is 60 x 20.
DfmObject at(DfmObject object, double left, double top, double width = 60, double height = 20) {
    return object.num("Left", left).num("Top", top).num("Width", width).num("Height", height);
}

// Builds one form with a control for each rule under test, placed so that none overlap. The combo
// ends at 390 of the form's 400, which leaves its list no room inside the form. The track bar runs
// from 0 to 100 over a width of 200, so its centre stands for 50.
DfmObject widget_form(std::string name) {
    return DfmObject(std::move(name), "TFORM")
        .num("Width", 500)
        .num("Height", 400)
        .child(at(DfmObject("Plain", "GUIBUTTON").str("Caption", "Go"), 10, 10))
        .child(at(DfmObject("Off", "GUIBUTTON").boolean("Enabled", false), 80, 10))
        .child(at(DfmObject("TabA", "GUIBUTTON").num("GroupIndex", 1).boolean("Down", true), 10, 40))
        .child(at(DfmObject("TabB", "GUIBUTTON").num("GroupIndex", 1), 80, 40))
        .child(at(DfmObject("Toggle", "GUIBUTTON").num("GroupIndex", 2).boolean("AllowAllUp", true), 150, 40))
        .child(at(DfmObject("Flip", "GUIBUTTON").boolean("Exclusive", true), 220, 40))
        .child(at(DfmObject("Gray", "GUIBUTTON").boolean("GrayWhenUp", true).str("Caption", "G")
                      .boolean("AllowAllUp", true), 290, 40))
        .child(at(DfmObject("Box", "GUIBUTTON").boolean("AllowAllUp", true), 10, 70, 16, 16))
        .child(at(DfmObject("BoxWords", "GUILABEL").str("Caption", "Tick me").raw("FocusControl", "Box"), 30, 70, 100))
        .child(at(DfmObject("OffBox", "GUIBUTTON").boolean("AllowAllUp", true).boolean("Enabled", false), 150, 70,
                  16, 16))
        .child(at(DfmObject("OffWords", "GUILABEL").str("FocusControl", "offbox"), 170, 70))
        .child(at(DfmObject("LostWords", "GUILABEL").raw("FocusControl", "Missing"), 240, 70))
        .child(at(DfmObject("Combo", "GUICOMBOBOX"), 10, 370, 100, 20))
        .child(at(DfmObject("Track", "GUITRACKBAR").num("Min", 0).num("Max", 100), 200, 100, 200, 20));
}

// Two forms with the same controls are registered, but only the stall form is opened here. The
// recorder is set up before the start, so no activation is missed.
struct Widgets : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(widget_form("FormStall"), "FORMSTALL.DFM");
        app.add_form(widget_form("FormOptionPlus"), "FORMOPTIONPLUS.DFM");
        app.record<DfmControlActivated>();
        // The start-up assembly adds this one, not the form plugin.
        app.app().add_systems(engine::Update, interaction::sync_gray_when_up_caption_colors);
        app.start();
        app.open("FORMSTALL.DFM");
    }
    // value() throws on an empty result, so a misspelt control name fails the test at once.
    engine::Entity control(std::string_view name, std::string_view form = "FORMSTALL.DFM") {
        return app.control(form, name).value();
    }
    // The record is never cleared, so names and counts add up over a whole test. Later checks
    // compare against the running total.
    std::vector<std::string> clicked() {
        std::vector<std::string> names;
        for (const auto& m : app.recorded<DfmControlActivated>()) names.push_back(m.control_name);
        return names;
    }
    bool down(std::string_view name) { return app.world().get<DfmButton>(control(name))->down; }
    // The form data gives the combo no items, so tests fill them in on the live component.
    void set_items(engine::Entity combo, std::vector<std::string> items) {
        app.world().get_mut<DfmComboBox>(combo).write().items = std::move(items);
    }
    std::size_t dropdown_count() {
        return engine::query<const interaction::DfmComboBoxDropdown&>(app.world()).count();
    }
};

TEST_F(Widgets, PressAndReleaseOverTheButtonIsOneClick) {
    const auto plain = control("Plain");
    app.click(plain);
    app.frame();
    // This must be an ASSERT, because the next line reads element 0 and would run past an empty
    // record.
    ASSERT_EQ(clicked(), std::vector<std::string>{"Plain"});
    const auto& m = app.recorded<DfmControlActivated>()[0];
    EXPECT_EQ(m.form_name, "FORMSTALL");
    EXPECT_EQ(m.control, plain);
    EXPECT_EQ(m.owner, *app.instance("FORMSTALL.DFM"));

    // Released away from it: nothing.
    app.hover(plain);
    // The press lands on the button, but the pointer has left for the far corner by the time of
    // the release. The total stays at 1, and both state flags must be cleared so the button does
    // not look stuck.
    app.press();
    app.move_cursor(glm::vec2{1275, 715});
    app.frame();
    app.release();
    app.frame();
    EXPECT_EQ(clicked().size(), 1u);
    EXPECT_EQ(*app.world().get<DfmButtonState>(plain), DfmButtonState{});
}

TEST_F(Widgets, DisabledButtonStaysStillAndSilent) {
    const auto off = control("Off");
    app.click(off);
    app.frame();
    EXPECT_TRUE(clicked().empty());
    EXPECT_EQ(*app.world().get<DfmButtonState>(off), DfmButtonState{});
    // The fields are hovered, then pressed. Even with both set, a disabled control gets frame 1,
    // so being disabled outranks the pointer state.
    const DfmButtonState pressed{true, true};
    EXPECT_EQ(interaction::skin_frame(false, &pressed, nullptr), 1);
}

// Three ways of latching are compared. TabA and TabB share group 1 and exactly one stays down,
// Toggle may come up again because of AllowAllUp, and Flip toggles through Exclusive without any
// group. Plain has none of these and never stays down.
TEST_F(Widgets, GroupedButtonsLatchOneDown) {
    app.click(control("TabB"));
    // TabA starts down in the form data, so this click has to raise it as well as lower TabB.
    EXPECT_TRUE(down("TabB"));
    EXPECT_FALSE(down("TabA"));
    app.click(control("TabB"));  // again: stays down
    EXPECT_TRUE(down("TabB"));
    app.click(control("Toggle"));
    EXPECT_TRUE(down("Toggle"));
    app.click(control("Toggle"));  // allow-all-up: comes up, others untouched
    EXPECT_FALSE(down("Toggle"));
    // Toggle is in group 2, so its coming up must not touch the latch of group 1.
    EXPECT_TRUE(down("TabB"));
    app.click(control("Flip"));
    EXPECT_TRUE(down("Flip"));
    app.click(control("Flip"));
    EXPECT_FALSE(down("Flip"));
    app.click(control("Plain"));
    EXPECT_FALSE(down("Plain"));
}

// A click on a box's words is a click on the box: it flips and reports the
// box, never the label; words of a disabled box or of no control do nothing.
TEST_F(Widgets, ACaptionsClickIsItsControlsClick) {
    app.click(control("BoxWords"));
    app.frame();
    EXPECT_TRUE(down("Box"));
    ASSERT_EQ(clicked(), std::vector<std::string>{"Box"});
    EXPECT_EQ(app.recorded<DfmControlActivated>()[0].control, control("Box"));
    app.click(control("BoxWords"));
    app.frame();
    EXPECT_FALSE(down("Box"));
    // OffWords points at a disabled box and LostWords at a name the form does not have.
    for (const char* words : {"OffWords", "LostWords"}) {
        app.click(control(words));
        app.frame();
    }
    EXPECT_FALSE(down("OffBox"));
    // The two are the earlier clicks on BoxWords, one to set the box and one to clear it.
    EXPECT_EQ(clicked().size(), 2u);
}

TEST_F(Widgets, GrayWhenUpCaptionFollowsTheDownFlag) {
    // Gray has no Down value and so starts up. AllowAllUp lets the click below latch it, which is
    // what changes the colour.
    const auto gray = control("Gray");
    app.frame();
    const auto caption_of = [&] {
        // The caption sits on a child entity of the button, not on the button, so the children are
        // searched. The 0 after the loop means no caption was found.
        for (auto child : app.world().children(gray))
            if (const auto* c = app.world().get<DfmCaption>(child)) return c->color;
        return 0u;
    };
    EXPECT_EQ(caption_of(), interaction::GRAY_UP_CAPTION);
    app.click(gray);
    app.frame();
    EXPECT_EQ(caption_of(), interaction::WHITE_CAPTION);
}

TEST_F(Widgets, ComboBoxOpensItsListAndAnItemPressSelects) {
    const auto combo = control("Combo");
    set_items(combo, {"Low", "High"});
    // The items were changed behind the widget's back, so two frames pass before the click.
    app.frames(2);
    app.click(combo);
    EXPECT_TRUE(app.world().get<DfmComboBox>(combo)->open);
    EXPECT_EQ(dropdown_count(), 1u);
    // Opening the list is not an activation; only the choice of an item is reported, under the
    // combo's own name.
    EXPECT_TRUE(clicked().empty());
    app.frame();  // the list is laid out; it hangs below the form's edge
    const auto items = engine::query<engine::Entity, const interaction::DfmComboBoxDropdownItem&>(app.world());
    std::optional<engine::Entity> second;
    // The item is found by its index, as a query promises no order. Index 1 is "High".
    for (auto [e, item] : items)
        if (item.index == 1) second = e;
    ASSERT_TRUE(second);
    // The form is 400 high, so 200 below its centre is its bottom edge. The item lies past that
    // and must still take the press.
    EXPECT_GT(app.centre_of(*second).y, app.centre_of(*app.instance("FORMSTALL.DFM")).y + 200.0f);
    app.hover(*second);
    // The choice is made on the press. All the checks below run while the button is still held,
    // and the release comes only at the end.
    app.press();
    app.frame();
    EXPECT_EQ(app.world().get<DfmComboBox>(combo)->selected, 1u);
    EXPECT_FALSE(app.world().get<DfmComboBox>(combo)->open);
    EXPECT_EQ(dropdown_count(), 0u);
    EXPECT_EQ(clicked(), std::vector<std::string>{"Combo"});
    app.release();
}

TEST_F(Widgets, OutsideClickAndEscapeCloseLists) {
    const auto combo = control("Combo");
    set_items(combo, {"Low", "High"});
    app.frames(2);
    app.click(combo);
    // The point is in the far corner of the window, away from both the form and the list.
    app.click_at({1275, 715});
    app.frame();
    EXPECT_FALSE(app.world().get<DfmComboBox>(combo)->open);
    EXPECT_EQ(dropdown_count(), 0u);

    app.click(combo);
    // A click on the combo's own box must count as a toggle. If it were treated as an outside
    // click first, the list would close and open again at once.
    app.click(combo);  // its own box toggles it shut
    EXPECT_FALSE(app.world().get<DfmComboBox>(combo)->open);
    app.click(combo);
    app.tap(engine::KeyCode::Escape);
    app.frame();
    EXPECT_FALSE(app.world().get<DfmComboBox>(combo)->open);
    EXPECT_EQ(dropdown_count(), 0u);

    // The list of a closed window keeps its last box: a click there is outside it.
    app.click(combo);
    // single() gives a result only if exactly one list exists, so this also shows that the earlier
    // ones left none behind.
    const auto list = engine::query<engine::Entity, engine::With<interaction::DfmComboBoxDropdown>>(app.world()).single();
    ASSERT_TRUE(list);
    // The point is saved while the window is still open, because the test needs the place where
    // the list was last laid out.
    const glm::vec2 at = app.centre_of(*list);
    // Toggling an open form closes it. The click that follows hits the old place of the list, and
    // the combo must end up closed with no list entity left.
    app.toggle("FORMSTALL.DFM");
    app.frames(2);
    app.click_at(at);
    app.frame();
    EXPECT_FALSE(app.world().get<DfmComboBox>(combo)->open);
    EXPECT_EQ(dropdown_count(), 0u);
}

// The form has the same controls as the stall form, so the missing list is a rule of this form.
// Each click moves the selection on by one and reports it.
TEST_F(Widgets, OptionsFormComboCyclesWithoutAList) {
    app.open("FORMOPTIONPLUS.DFM");
    const auto combo = control("Combo", "FORMOPTIONPLUS.DFM");
    set_items(combo, {"a", "b", "c"});
    app.frames(2);
    std::vector<std::size_t> seen;
    for (int i = 0; i < 4; ++i) {
        app.click(combo);
        // 99 marks a combo with nothing selected and is no valid index here. Selection starts
        // empty, so the first click gives 0, and the fourth wraps from 2 back to 0.
        seen.push_back(app.world().get<DfmComboBox>(combo)->selected.value_or(99));
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 0}));
    EXPECT_EQ(dropdown_count(), 0u);
    EXPECT_EQ(clicked().size(), 4u);
}

TEST_F(Widgets, TrackBarFollowsTheHeldPointerWithinItsEnds) {
    const auto track = control("Track");
    const glm::vec2 centre = app.centre_of(track);
    app.hover(track);
    app.press();
    app.frame();
    // The pointer is at the centre of the bar, halfway between 0 and 100.
    EXPECT_DOUBLE_EQ(app.world().get<DfmTrackBar>(track)->position, 50.0);
    // The press may already have reported a change, so the moves below are counted from here.
    const auto moves = clicked().size();
    // Half the bar is 100 wide, so 250 to either side is well past its end. The bar keeps
    // following the held pointer outside its box, and the position stops at 100 or 0.
    app.move_cursor(centre + glm::vec2{250, 0});
    app.frame();
    EXPECT_DOUBLE_EQ(app.world().get<DfmTrackBar>(track)->position, 100.0);
    app.move_cursor(centre - glm::vec2{250, 0});
    app.frame();
    EXPECT_DOUBLE_EQ(app.world().get<DfmTrackBar>(track)->position, 0.0);
    EXPECT_EQ(clicked().size(), moves + 2);
    app.frame();  // no move, no message
    // The button is still held, but the position has not changed, so the count must not grow with
    // each frame.
    EXPECT_EQ(clicked().size(), moves + 2);
    app.release();
    app.move_cursor(centre);
    app.frame();
    // After the release the pointer is back over the centre, which would give 50 if the bar were
    // still held.
    EXPECT_DOUBLE_EQ(app.world().get<DfmTrackBar>(track)->position, 0.0);
}

TEST_F(Widgets, SkinImagesFollowTheControlState) {
    using yeln_dfm_client::widget::DfmControl;
    using yeln_dfm_client::widget::DfmSkinPaint;
    // A control with one fixed skin image of two stacked 40 x 20 frames.
    const auto owner = *app.instance("FORMSTALL.DFM");
    // The control is put together by hand, so its size and frames are known exactly. The image is
    // a child of the control, and the skin system has to take the state from that parent.
    const auto control = app.world().spawn(DfmControl{.class_name = "GUIBUTTON", .name = "Skinned", .enabled = false},
                                           yeln_dfm_client::widget::DfmControlOwner{owner}, DfmButton{},
                                           DfmButtonState{}, engine::ChildOf{owner});
    const auto image = app.world().spawn(
        DfmSkinPaint{.frames = {2, false}, .frame_width = 40, .frame_height = 20}, engine::ImageNode{},
        engine::ChildOf{control});
    app.frame();
    const auto* node = app.world().get<engine::ImageNode>(image);
    // Two frames leave none for the disabled look, so the control shows its first frame, faded by
    // the tint.
    EXPECT_FLOAT_EQ(static_cast<float>(node->color.a), interaction::DISABLED_TINT_ALPHA);
    EXPECT_EQ(node->rect, (engine::ImageRect{{0, 0}, {40, 20}}));

    // Both flags are written straight into the components, without a pointer event, so the result
    // depends on the skin system alone.
    app.world().get_mut<DfmControl>(control).write().enabled = true;
    app.world().get_mut<DfmButtonState>(control).write().hovered = true;
    app.frame();
    // The component is looked up again after the frame instead of trusting the pointer from before
    // it.
    node = app.world().get<engine::ImageNode>(image);
    EXPECT_FLOAT_EQ(static_cast<float>(node->color.a), 1.0f);
    // The frames are stacked, so the hover frame starts one frame height down: y runs from 20 to
    // 40 while x stays 0 to 40.
    EXPECT_EQ(node->rect, (engine::ImageRect{{0, 20}, {40, 40}}));
}

// Frame numbers are 0 for normal, 2 for hover, 3 for pressed and 4 for latched down. Pressed wins
// over latched, and latched wins over hover. Missing state and button components count as a plain
// button that is up.
TEST(SkinFrames, FrameTable) {
    const DfmButtonState none{}, hovered{true, false}, pressed{true, true};
    const DfmButton up{}, latched{.down = true};
    EXPECT_EQ(interaction::skin_frame(true, nullptr, nullptr), 0);
    EXPECT_EQ(interaction::skin_frame(true, &hovered, &up), 2);
    EXPECT_EQ(interaction::skin_frame(true, &pressed, &latched), 3);
    EXPECT_EQ(interaction::skin_frame(true, &hovered, &latched), 4);
    EXPECT_EQ(interaction::skin_frame(true, &none, &latched), 4);
}

TEST(SkinFrames, SourceRectanglesFollowTheFrame) {
    using yeln_dfm_client::widget::DfmHorzSegment;
    using yeln_dfm_client::widget::DfmSkinKind;
    using yeln_dfm_client::widget::DfmSkinPaint;
    using yeln_dfm_client::widget::DfmSkinState;
    // Three plain frames of 30 x 20 side by side from (10, 5).
    DfmSkinPaint strip{.frames = {3, true}, .frame_x = 10, .frame_y = 5, .frame_width = 30, .frame_height = 20};
    // The strip has fewer frames than there are states, so some share one. Disabled uses the first
    // frame at x 10, Down shares the hover frame at 10 + 30 = 40, and Pressed takes the third at
    // 10 + 2 * 30 = 70.
    const struct {
        DfmSkinState state;
        float x;
    } fixed[] = {{DfmSkinState::Normal, 10}, {DfmSkinState::Disabled, 10}, {DfmSkinState::Hover, 40},
                 {DfmSkinState::Pressed, 70}, {DfmSkinState::Down, 40}};
    for (const auto& c : fixed) {
        const auto rect = interaction::skin_rect(strip, nullptr, c.state);
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->min, glm::vec2(c.x, 5)) << static_cast<int>(c.state);
        EXPECT_EQ(rect->max, glm::vec2(c.x + 30, 25));
    }
    // A bar of caps 4 and 6 around a middle of 10, two frames stacked.
    DfmSkinPaint bar{.slices = yeln_dfm_client::widget::DfmHorzSlices{4, 10, 6, 8},
                     .frames = {2, false}, .frame_x = 0, .frame_y = 0, .frame_width = 20, .frame_height = 8,
                     .kind = DfmSkinKind::HorizontalSlice};
    const DfmHorzSegment right = DfmHorzSegment::Right, middle = DfmHorzSegment::Middle;
    // The right cap starts after the left cap and the middle, at 4 + 10 = 14, and ends at 14 + 6 =
    // 20. Hover is the second stacked frame, so y runs from 8 to 16.
    EXPECT_EQ(*interaction::skin_rect(bar, &right, DfmSkinState::Hover), (engine::ImageRect{{14, 8}, {20, 16}}));
    EXPECT_EQ(*interaction::skin_rect(bar, &middle, DfmSkinState::Normal), (engine::ImageRect{{4, 0}, {14, 8}}));
    // A sliced skin has no single rectangle for the whole bar, so without a segment the result is
    // empty.
    EXPECT_FALSE(interaction::skin_rect(bar, nullptr, DfmSkinState::Hover));
}

}  // namespace
