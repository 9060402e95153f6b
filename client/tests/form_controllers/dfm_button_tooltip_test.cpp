// Button tooltips: shown only for captions that overflow, sized by the
// caption, kept inside the window, one panel moved between buttons.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "form_controllers/dfm_button_tooltip.hpp"

namespace {

namespace tooltip = yeln_client::dfm_button_tooltip;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_dfm_client::widget::DfmCaption;

// The panel is measured by character count at 7 pixels each, not by drawn glyphs. A caption
// overflows when that exceeds the button's width plus 2.
TEST(TooltipRules, FitWidthAndClamping) {
    EXPECT_FALSE(tooltip::caption_overflows(8, 60.0f));  // 56 <= 62
    EXPECT_TRUE(tooltip::caption_overflows(9, 60.0f));   // 63 > 62
    // Nine characters need 63 pixels plus 12 of padding, which makes 75. Two would need 26 and are
    // raised to 48; fifty would need 362 and are held at 280.
    EXPECT_EQ(tooltip::tooltip_width(9), 75.0f);
    EXPECT_EQ(tooltip::tooltip_width(2), 48.0f);
    EXPECT_EQ(tooltip::tooltip_width(50), 280.0f);

    const std::pair<float, float> window{1280.0f, 720.0f};
    // Centred, its bottom 4 pixels above the button.
    EXPECT_EQ(tooltip::place_tooltip(400, 300, 20, 75, window), (tooltip::TooltipPlace{362.5f, 266.0f}));
    // At the top edge it overlaps the button; at the corners it stays in.
    EXPECT_EQ(tooltip::place_tooltip(400, 10, 20, 75, window).top, 4.0f);
    // Centring would give 5 - 37.5 = -32.5, so the 4 pixel margin takes over. On the right the
    // limit is the window's width less the panel and the margin, 1201 here.
    EXPECT_EQ(tooltip::place_tooltip(5, 300, 20, 75, window).left, 4.0f);
    EXPECT_EQ(tooltip::place_tooltip(1279, 300, 20, 75, window).left, 1280.0f - 75.0f - 4.0f);
    EXPECT_EQ(tooltip::place_tooltip(400, 2000, 20, 75, window).top, 720.0f - 20.0f - 4.0f);
    // A window narrower than the panel: held at the margin.
    EXPECT_EQ(tooltip::place_tooltip(10, 300, 20, 280, std::pair{100.0f, 50.0f}).left, 4.0f);
    // Without a window: unclamped.
    EXPECT_EQ(tooltip::place_tooltip(5, 10, 20, 75, std::nullopt), (tooltip::TooltipPlace{-32.5f, -24.0f}));
}

// Fixture with three buttons of equal size whose captions fall on either side of the overflow
// limit: 8, 9 and 21 characters on a width of 60.
struct Tooltips : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        const auto button = [](std::string name, std::string caption, double left) {
            return DfmObject(std::move(name), "GUIBUTTON").str("Caption", caption).num("Left", left).num("Top", 100)
                .num("Width", 60).num("Height", 20);
        };
        app.add_form(DfmObject("FormActivity", "TFORM")
                         .num("Width", 600)
                         .num("Height", 200)
                         .child(button("Fits", "Eight ch", 10))
                         .child(button("Long", "Nine char", 100))
                         .child(button("Longer", "A much longer caption", 200)),
                     "FORMACTIVITY.DFM");
        // The tooltip systems are added by hand and must be in place before the app starts.
        tooltip::add_systems(app.app());
        app.start();
        app.open("FORMACTIVITY.DFM");
    }
    const tooltip::DfmButtonTooltipOverlay& overlay() {
        return *app.world().get_resource<tooltip::DfmButtonTooltipOverlay>();
    }
    // Counts a panel that has not been created yet as not visible, so this may be asked at any
    // time. text() has no such check and needs an existing panel.
    bool visible() {
        return overlay().root && app.node(*overlay().root).display != engine::Display::None;
    }
    std::string text() { return app.world().get<DfmCaption>(*overlay().text)->text; }
    engine::Entity control(std::string_view name) { return *app.control("FORMACTIVITY.DFM", name); }
};

TEST_F(Tooltips, OnlyOverflowingCaptionsShowAndThePanelFollows) {
    app.hover(control("Fits"));
    app.frame();
    EXPECT_FALSE(visible());

    app.hover(control("Long"));
    app.frames(2);
    ASSERT_TRUE(visible());
    EXPECT_EQ(text(), "Nine char");
    const auto& node = app.node(*overlay().root);
    EXPECT_EQ(node.width, engine::px(75));
    const glm::vec2 centre = app.centre_of(control("Long"));
    // The panel is 75 wide, so half of it, 37.5, lies left of the button's centre.
    EXPECT_EQ(node.left, engine::px(centre.x - 37.5f));
    // From the centre, 10 is half the button's height and 24 is the panel's height of 20 plus the
    // gap of 4.
    EXPECT_EQ(node.top, engine::px(centre.y - 10 - 24));

    // The entity is remembered so that a panel destroyed and created anew for the next button
    // would be noticed.
    const auto root = *overlay().root;
    app.hover(control("Longer"));
    app.frames(2);
    EXPECT_EQ(*overlay().root, root);  // the same panel, refilled
    EXPECT_EQ(text(), "A much longer caption");

    // Pressed buttons show none; nor does empty space.
    app.press();
    EXPECT_FALSE(visible());
    app.release();
    app.move_cursor(glm::vec2{1275, 715});
    app.frames(2);
    EXPECT_FALSE(visible());
    // Leaving the buttons also forgets the last one, not just hides the panel.
    EXPECT_EQ(overlay().last_button, std::nullopt);
}

}  // namespace
