// Edit boxes: focus by click, typing rules (length, numbers, line breaks,
// repeats, input-method text), the captured keyboard, and what a box shows.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/widget/edit_input.hpp"

namespace {

namespace edit_input = yeln_dfm_client::widget::edit_input;
namespace focus = yeln_dfm_client::focus;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_dfm_client::widget::DfmEdit;

DfmObject box(std::string name, std::string cls, double top) {
    return DfmObject(std::move(name), std::move(cls)).num("Left", 10).num("Top", top).num("Width", 100).num("Height", 20);
}

struct EditScreen : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(DfmObject("FormInput", "TFORM")
                         .num("Width", 400)
                         .num("Height", 300)
                         .child(box("Short", "GUIEDIT", 10).num("MaxLength", 8).str("Text", "abcdefgh"))
                         .child(box("Number", "GUIEDITNUM", 40))
                         .child(box("Memo", "GUIMEMO", 70).num("MaxLength", 3))
                         .child(box("EditPassword", "GUIEDIT", 100)),
                     "FORMINPUT.DFM");
        app.start();
        app.open("FORMINPUT.DFM");
    }
    engine::Entity control(std::string_view name) { return app.control("FORMINPUT.DFM", name).value(); }
    const std::string& text(std::string_view name) { return app.world().get<DfmEdit>(control(name))->text; }
    std::optional<engine::Entity> focused() {
        return app.world().get_resource<focus::DfmFocusTarget>()->entity;
    }
    std::string shown(std::string_view name) {
        const auto children = app.world().children(control(name));
        for (auto child : children)
            if (const auto* t = app.world().get<engine::Text>(child)) return t->text;
        return "<none>";
    }
};

TEST_F(EditScreen, MaximumLengthBackspaceAndRepeats) {
    app.click(control("Short"));
    EXPECT_EQ(focused(), control("Short"));
    app.type("x");
    EXPECT_EQ(text("Short"), "abcdefgh");
    app.tap(engine::KeyCode::Backspace);
    app.type("x");
    EXPECT_EQ(text("Short"), "abcdefgx");
    // Holding Backspace: one character per repeat, releases do nothing.
    app.key_down(engine::KeyCode::Backspace);
    app.key_down(engine::KeyCode::Backspace, std::nullopt, true);
    app.key_down(engine::KeyCode::Backspace, std::nullopt, true);
    app.key_up(engine::KeyCode::Backspace);
    app.frame();
    EXPECT_EQ(text("Short"), "abcde");
    app.tap(engine::KeyCode::Delete);
    EXPECT_EQ(text("Short"), "");
}

TEST_F(EditScreen, NumericBoxTakesOnlyNumberCharacters) {
    app.click(control("Number"));
    app.type("-1a 2.5x");
    app.tap(engine::KeyCode::Enter);
    EXPECT_EQ(text("Number"), "-12.5");
}

TEST_F(EditScreen, MemoBreaksLinesWithinItsLength) {
    app.click(control("Memo"));
    app.type("a");
    app.tap(engine::KeyCode::Enter);
    app.type("b");
    app.tap(engine::KeyCode::Enter);  // full at three characters
    EXPECT_EQ(text("Memo"), "a\nb");
}

// A one-line box keeps a text longer than itself on its one line, focused or
// not (its end is cut at the box's edge); a memo breaks it into lines.
TEST_F(EditScreen, ALongTextStaysOnTheOneLineOfItsBox) {
    const std::string long_text = "newcomernewcomer@example.test";
    const auto text_node = [&](std::string_view name) {
        for (auto child : app.world().children(control(name)))
            if (app.world().has<engine::Text>(child)) return child;
        return control(name);
    };
    app.world().get_mut<DfmEdit>(control("Number")).write().text = "1234567890123456789012345678901234567890";
    app.click(control("EditPassword"));
    app.type(long_text);
    app.frames(2);
    const float one_line = app.size_of(text_node("EditPassword")).y;
    app.click_at({1275, 715});  // the focus leaves: the whole text is shown
    app.frames(2);
    EXPECT_EQ(shown("EditPassword"), std::string(long_text.size(), '*'));
    for (const auto* name : {"EditPassword", "Number"}) {
        SCOPED_TRACE(name);
        EXPECT_LE(app.size_of(text_node(name)).y, one_line + 0.5f);
        EXPECT_LE(app.size_of(text_node(name)).y, app.size_of(control(name)).y);
    }
    app.world().get_mut<DfmEdit>(control("Memo")).write().text = "a memo whose words are many more than its width holds";
    app.frames(2);
    EXPECT_GT(app.size_of(text_node("Memo")).y, 1.5f * one_line);
}

TEST_F(EditScreen, InputMethodTextArrivesOnceWhetherComposedOrTyped) {
    app.click(control("Memo"));
    // A plain key: its text comes on the key and again as a commit.
    app.key_down(engine::KeyCode::KeyA, std::string("a"));
    engine::inject_text(app.world(), "a", app.window());
    app.frame();
    // Composed text committed with Enter: the Enter key carries it.
    app.key_down(engine::KeyCode::Enter, std::string("\xe4\xbd\xa0"));
    engine::inject_text(app.world(), "\xe4\xbd\xa0", app.window());
    app.frame();
    EXPECT_EQ(text("Memo"), "a\n\xe4\xbd\xa0");
}

TEST_F(EditScreen, ClickElsewhereDropsFocusAndKeysGoToTheGame) {
    app.click(control("Short"));
    app.tap(engine::KeyCode::Delete);
    app.click_at({1275, 715});  // outside every form
    EXPECT_EQ(focused(), std::nullopt);
    app.type("zz");
    app.click(control("Short"));
    app.frame();
    EXPECT_EQ(text("Short"), "");
}

// A quick click on a box and the keys typed right after it can arrive in one
// frame on a slow machine, with or without the move onto the box: the keys
// belong to the box just clicked.
TEST_F(EditScreen, KeysInTheFrameOfAQuickClickGoToTheBoxClicked) {
    for (const bool hover_first : {true, false}) {
        SCOPED_TRACE(hover_first ? "hovered first" : "moved in the same frame");
        app.click(control("Memo"));
        app.tap(engine::KeyCode::Backspace);
        app.tap(engine::KeyCode::Backspace);
        app.click(control("Number"));
        app.tap(engine::KeyCode::Backspace);
        app.tap(engine::KeyCode::Backspace);
        app.queue_quick_click(control("Memo"), hover_first);
        app.queue_typed("ab");
        app.frame();
        EXPECT_EQ(focused(), control("Memo"));
        EXPECT_EQ(text("Memo"), "ab");
        EXPECT_EQ(text("Number"), "");
    }
}

TEST_F(EditScreen, CapturedKeyboardKeysNeverReachTheBox) {
    app.click(control("Short"));
    app.tap(engine::KeyCode::Delete);
    app.world().get_resource_mut<focus::DfmKeyboardCaptured>()->captured = true;
    app.type("abc");
    app.world().get_resource_mut<focus::DfmKeyboardCaptured>()->captured = false;
    app.frame();
    EXPECT_EQ(text("Short"), "");
}

TEST_F(EditScreen, PasswordShowsOneStarPerCharacterAndTheCaretBlinks) {
    app.click(control("EditPassword"));
    app.type("h\xc3\xa9llo");
    app.set_time(0.25);
    app.frame();
    EXPECT_EQ(shown("EditPassword"), "*****|");
    app.set_time(0.75);
    app.frame();
    EXPECT_EQ(shown("EditPassword"), "*****");
    // Without focus: the whole text, no caret.
    app.click_at({1275, 715});
    app.frame();
    EXPECT_EQ(shown("EditPassword"), "*****");
}

TEST(EditDisplay, FocusedTailFitsTheBoxWidth) {
    struct Case {
        float width;
        bool caret;
        const char* expected;
    };
    const std::string text = "abcdefghijklmnop";  // 16 characters
    const Case cases[] = {
        {100.0f, true, "fghijklmnop|"},  // capacity 12, keep 11
        {100.0f, false, "efghijklmnop"},
        {20.0f, true, "p|"},             // capacity 1, keep raised to 1
        {20.0f, false, "p"},
        {0.0f, true, "abcdefghijklmnop|"},  // not laid out: nothing cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit_input::display_text(text, false, true, c.caret, c.width), c.expected) << c.width;
    EXPECT_EQ(edit_input::display_text(text, false, false, true, 20.0f), text);
}

TEST(EditKeys, BackspaceRemovesOneScalarValue) {
    DfmEdit edit{.text = "a\xc3\xa9\xf0\x9f\x98\x80"};
    edit_input::apply_key(edit, engine::KeyCode::Backspace, std::nullopt);
    EXPECT_EQ(edit.text, "a\xc3\xa9");
    edit_input::apply_key(edit, engine::KeyCode::Backspace, std::nullopt);
    EXPECT_EQ(edit.text, "a");
    edit_input::apply_key(edit, engine::KeyCode::Backspace, std::nullopt);
    edit_input::apply_key(edit, engine::KeyCode::Backspace, std::nullopt);
    EXPECT_EQ(edit.text, "");
}

}  // namespace
