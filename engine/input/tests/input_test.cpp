/*
 * Drives the input plugin through whole frames: a test injects messages, calls update, then checks
 * the resources. A collecting system in Update records the text and key messages that reach an
 * ordinary reader. The last two tests need no app and check the button set and key equality
 * directly.
 */
#include "engine/input/input.hpp"

#include "engine/ecs/system_param.hpp"

#include <gtest/gtest.h>

namespace input_test {

using namespace engine;

// Grows over the whole test and is never cleared, so a message delivered twice would show up as an
// extra entry.
struct Seen {
    std::vector<std::string> texts;
    std::vector<bool> repeats;
};

void collect(ResMut<Seen> seen, MessageReader<Ime> ime, MessageReader<KeyboardInput> keys) {
    for (const auto& t : ime.read())
        if (t.kind == Ime::Kind::Commit) seen.write().texts.push_back(t.value);
    // Presses and releases both add an entry.
    for (const auto& k : keys.read()) seen.write().repeats.push_back(k.repeat);
}

struct InputApp : ::testing::Test {
    App app;
    void SetUp() override {
        app.add_plugins(InputPlugin{});
        app.init_resource<Seen>();
        app.add_systems(Update, collect);
    }
    World& w() { return app.world(); }
    // Dereferences without a check, which holds because SetUp has added the plugin that creates
    // the resource.
    const ButtonInput<KeyCode>& codes() { return *w().get_resource<ButtonInput<KeyCode>>(); }
};

TEST_F(InputApp, KeysArePressedJustPressedAndReleasedAcrossFrames) {
    inject_key(w(), KeyCode::KeyA, Key::character("a"), ButtonState::Pressed, "a");
    // ASSERT rather than EXPECT: the checks below mean nothing if the frame did not run.
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(codes().pressed(KeyCode::KeyA));
    EXPECT_TRUE(codes().just_pressed(KeyCode::KeyA));
    EXPECT_TRUE(w().get_resource<ButtonInput<Key>>()->just_pressed(Key::character("a")));
    EXPECT_FALSE(w().get_resource<ButtonInput<Key>>()->pressed(Key::character("b")));

    // Held: still pressed, no longer just pressed. A repeat arrives as a press.
    inject_key(w(), KeyCode::KeyA, Key::character("a"), ButtonState::Pressed, "a", true);
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(codes().pressed(KeyCode::KeyA));
    // The mark from the first frame was cleared before the repeat was read, and the repeat did not
    // set it again.
    EXPECT_FALSE(codes().just_pressed(KeyCode::KeyA));

    inject_key(w(), KeyCode::KeyA, Key::character("a"), ButtonState::Released);
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(codes().pressed(KeyCode::KeyA));
    EXPECT_TRUE(codes().just_released(KeyCode::KeyA));
    // A frame with no messages must still clear the just-released mark.
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(codes().just_released(KeyCode::KeyA));
    // One entry per message: the first press, the repeat, then the release, which leaves the
    // repeat argument at its default.
    EXPECT_EQ(w().get_resource<Seen>()->repeats, (std::vector<bool>{false, true, false}));
}

// A click shorter than a frame must not be lost: the button ends up not held, yet both marks
// remain for that frame.
TEST_F(InputApp, PressAndReleaseInOneFrameAreBothSeen) {
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);
    ASSERT_TRUE(app.update());
    const auto& b = *w().get_resource<ButtonInput<MouseButton>>();
    EXPECT_TRUE(b.just_pressed(MouseButton::Left));
    EXPECT_TRUE(b.just_released(MouseButton::Left));
    EXPECT_FALSE(b.pressed(MouseButton::Left));
}

TEST_F(InputApp, CommittedTextReachesReadersOnce) {
    inject_text(w(), "你好");
    inject_text(w(), "é");
    ASSERT_TRUE(app.update());
    // The second frame injects nothing; it is there to show that the reader does not get the same
    // text again.
    ASSERT_TRUE(app.update());
    EXPECT_EQ(w().get_resource<Seen>()->texts, (std::vector<std::string>{"你好", "é"}));
}

TEST_F(InputApp, MotionAndWheelAccumulatePerFrame) {
    inject_mouse_motion(w(), {1, 2});
    inject_mouse_motion(w(), {3, -1});
    inject_mouse_wheel(w(), MouseScrollUnit::Line, 0, 1);
    inject_mouse_wheel(w(), MouseScrollUnit::Line, 0, 2);
    ASSERT_TRUE(app.update());
    // The sums are 1 + 3 and 2 - 1 for the motion, and 1 + 2 for the wheel.
    EXPECT_EQ(w().get_resource<AccumulatedMouseMotion>()->delta, glm::vec2(4, 1));
    EXPECT_EQ(w().get_resource<AccumulatedMouseScroll>()->delta, glm::vec2(0, 3));
    ASSERT_TRUE(app.update());
    EXPECT_EQ(w().get_resource<AccumulatedMouseMotion>()->delta, glm::vec2(0, 0));

    inject_mouse_wheel(w(), MouseScrollUnit::Line, 0, 1);
    // Changing to pixels discards the line already added, so the total is 40 and not 41.
    inject_mouse_wheel(w(), MouseScrollUnit::Pixel, 0, 40);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(w().get_resource<AccumulatedMouseScroll>()->unit, MouseScrollUnit::Pixel);
    EXPECT_EQ(w().get_resource<AccumulatedMouseScroll>()->delta, glm::vec2(0, 40));
}

TEST_F(InputApp, ReleaseAllUnsticksHeldKeys) {
    inject_key(w(), KeyCode::ShiftLeft, Key::of(NamedKey::Shift), ButtonState::Pressed);
    ASSERT_TRUE(app.update());
    // No update follows, since the next one would clear the just-released mark checked below.
    release_all_input(w());
    EXPECT_FALSE(codes().pressed(KeyCode::ShiftLeft));
    EXPECT_TRUE(codes().just_released(KeyCode::ShiftLeft));
}

TEST(ButtonInput, ConsumingAPressHidesItFromLaterReaders) {
    ButtonInput<KeyCode> b;
    b.press(KeyCode::Enter);
    // Returns true because the press was still fresh. Only the just-pressed mark goes; the key
    // itself stays held.
    EXPECT_TRUE(b.clear_just_pressed(KeyCode::Enter));
    EXPECT_FALSE(b.just_pressed(KeyCode::Enter));
    EXPECT_TRUE(b.pressed(KeyCode::Enter));
    // Only Enter is held, which tells the any check from the all check.
    const KeyCode both[] = {KeyCode::Enter, KeyCode::Tab};
    EXPECT_TRUE(b.any_pressed(both));
    EXPECT_FALSE(b.all_pressed(both));
    // A second press of a held key is not a new press.
    b.press(KeyCode::Enter);
    EXPECT_FALSE(b.just_pressed(KeyCode::Enter));
}

TEST(Key, EqualityComparesTheMeaningfulField) {
    EXPECT_EQ(Key::character("a"), Key::character("a"));
    // Characters compare by case, and a character key never equals a named one, as the next check
    // shows.
    EXPECT_NE(Key::character("a"), Key::character("A"));
    EXPECT_NE(Key::character("a"), Key::of(NamedKey::Enter));
    EXPECT_EQ(Key::unidentified(), Key::unidentified());
}

}  // namespace input_test
