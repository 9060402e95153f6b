/*
 * Turns a player's actions into window state, injected input events and frames on top of FormApp.
 * Cursor moves are written to the window component, buttons and keys are injected as events, and
 * systems react to either only when a frame runs. Helpers that aim at a node use its last computed
 * layout, so the node must have been through a frame first. Held keys are remembered between press
 * and release, and the clock resource is moved here only by set_time().
 */
#include "screen_test_kit.hpp"

#include <gtest/gtest.h>

#include "engine/core/text.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"

namespace screen_test_kit {

// FormApp's constructor adds no clock, and systems that read engine::Time<> need one before the
// first frame.
ScreenApp::ScreenApp() { app().insert_resource(engine::Time<>{}); }

void ScreenApp::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

void ScreenApp::open(std::string_view form_name) {
    toggle(form_name);
    // Spawned in the first frame, laid out at its end; picking sees it in
    // the next.
    frames(2);
}

engine::Window& ScreenApp::window_component() { return world().get_mut<engine::Window>(window()).write(); }

void ScreenApp::resize(float logical_width, float logical_height) {
    // The component holds the size and the message announces it, so both are updated together. No
    // frame is run; the caller has to do that before checking the new layout.
    window_component().resolution.set(logical_width, logical_height);
    world().get_resource_mut<engine::Messages<engine::WindowResized>>()->write(
        {window(), logical_width, logical_height});
}

void ScreenApp::set_scale_factor(float factor) { window_component().resolution.set_scale_factor_override(factor); }

void ScreenApp::move_cursor(std::optional<glm::vec2> logical) {
    auto& w = window_component();
    if (logical) {
        // The window keeps the cursor in physical pixels: a logical x of 100 at a scale factor of
        // 2 is stored as 200.
        w.set_physical_cursor_position(*logical * w.scale_factor());
    } else {
        w.set_physical_cursor_position(std::nullopt);
    }
}

glm::vec2 ScreenApp::centre_of(engine::Entity node) {
    const auto* transform = world().get<engine::UiGlobalTransform>(node);
    const auto* computed = world().get<engine::ComputedNode>(node);
    EXPECT_TRUE(transform && computed) << "node not laid out yet";
    if (!transform || !computed) return {};
    // The layout's translation is in physical pixels, so 300 at a scale factor of 2 becomes 150. A
    // node without layout is reported as a test failure and gives (0, 0), and the caller carries
    // on with that point.
    return transform->translation * computed->inverse_scale_factor;
}

glm::vec2 ScreenApp::size_of(engine::Entity node) {
    const auto* computed = world().get<engine::ComputedNode>(node);
    EXPECT_TRUE(computed) << "node not laid out yet";
    return computed ? computed->logical_size() : glm::vec2{};
}

void ScreenApp::hover(engine::Entity node) {
    move_cursor(centre_of(node));
    frame();
}

void ScreenApp::press(engine::MouseButton button) {
    engine::inject_mouse_button(world(), button, engine::ButtonState::Pressed, window());
    frame();
}

void ScreenApp::release(engine::MouseButton button) {
    engine::inject_mouse_button(world(), button, engine::ButtonState::Released, window());
    frame();
}

void ScreenApp::click_here(engine::MouseButton button) {
    press(button);
    release(button);
}

void ScreenApp::click(engine::Entity node) { click_at(centre_of(node)); }

void ScreenApp::click_at(glm::vec2 logical) {
    move_cursor(logical);
    frame();
    click_here();
}

void ScreenApp::quick_click(engine::Entity node) {
    queue_quick_click(node);
    frame();
}

void ScreenApp::queue_quick_click(engine::Entity node, bool hover_first) {
    move_cursor(centre_of(node));
    if (hover_first) frame();
    // Both events are injected directly, since press() and release() run a frame each and would
    // split the click over two frames.
    engine::inject_mouse_button(world(), engine::MouseButton::Left, engine::ButtonState::Pressed, window());
    engine::inject_mouse_button(world(), engine::MouseButton::Left, engine::ButtonState::Released, window());
}

void ScreenApp::drag(engine::Entity node, glm::vec2 delta, int steps) {
    // Read once before the press, so the path stays fixed even if the node itself moves along with
    // the drag.
    const glm::vec2 start = centre_of(node);
    move_cursor(start);
    frame();
    press();
    for (int i = 1; i <= steps; ++i) {
        // A delta of (30, 0) in 3 steps visits 10, 20 and 30; the last fraction is exactly 1, so
        // the drag ends on start + delta. With 0 steps the button is pressed and released on the
        // spot.
        move_cursor(start + delta * (static_cast<float>(i) / static_cast<float>(steps)));
        frame();
    }
    release();
}

void ScreenApp::key_down(engine::KeyCode code, std::optional<std::string> text, bool repeat) {
    engine::Key logical = text ? engine::Key::character(*text) : engine::Key::unidentified();
    // These keys have a name, which takes precedence over a character made from the text; the text
    // itself is still sent along.
    if (code == engine::KeyCode::Escape) logical = engine::Key::of(engine::NamedKey::Escape);
    if (code == engine::KeyCode::Enter) logical = engine::Key::of(engine::NamedKey::Enter);
    if (code == engine::KeyCode::Backspace) logical = engine::Key::of(engine::NamedKey::Backspace);
    if (code == engine::KeyCode::Tab) logical = engine::Key::of(engine::NamedKey::Tab);
    if (code == engine::KeyCode::Delete) logical = engine::Key::of(engine::NamedKey::Delete);
    // Must come before the injection below, which moves the key away. A repeat simply stores the
    // key again.
    held_[code] = logical;
    engine::inject_key(world(), code, std::move(logical), engine::ButtonState::Pressed, std::move(text), repeat,
                       window());
}

void ScreenApp::key_up(engine::KeyCode code) {
    engine::Key logical = engine::Key::unidentified();
    // The key is copied out before its entry is erased. A release without a matching press is
    // still sent, as an unidentified key.
    if (auto it = held_.find(code); it != held_.end()) {
        logical = it->second;
        held_.erase(it);
    }
    engine::inject_key(world(), code, std::move(logical), engine::ButtonState::Released, std::nullopt, false,
                       window());
}

void ScreenApp::tap(engine::KeyCode code, std::optional<std::string> text) {
    key_down(code, std::move(text));
    key_up(code);
    frame();
}

engine::KeyCode key_code_for(char32_t c) {
    // Upper and lower case share one key: 'c' becomes 'C', two places after KeyA. This and the
    // digits rely on the key codes being consecutive in the enum.
    if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
    if (c >= U'A' && c <= U'Z')
        return static_cast<engine::KeyCode>(static_cast<std::uint16_t>(engine::KeyCode::KeyA) + (c - U'A'));
    if (c >= U'0' && c <= U'9')
        return static_cast<engine::KeyCode>(static_cast<std::uint16_t>(engine::KeyCode::Digit0) + (c - U'0'));
    if (c == U' ') return engine::KeyCode::Space;
    if (c == U'-') return engine::KeyCode::Minus;
    if (c == U'.') return engine::KeyCode::Period;
    return engine::KeyCode::Unidentified;
}

void ScreenApp::type(std::string_view utf8) {
    queue_typed(utf8);
    frame();
}

void ScreenApp::queue_typed(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const auto c = engine::text::decode_utf8(utf8, pos);
        // Decoding moves pos past the character, so start to pos spans its bytes, two for an
        // accented letter such as é. Invalid UTF-8 ends the typing without an error, and the keys
        // queued so far stay queued.
        if (!c) break;
        const engine::KeyCode code = key_code_for(*c);
        key_down(code, std::string(utf8.substr(start, pos - start)));
        key_up(code);
    }
}

void ScreenApp::ime_commit(std::string text) {
    // Composed text arrives without any key press or release, unlike the characters of
    // queue_typed().
    engine::inject_text(world(), std::move(text), window());
    frame();
}

void ScreenApp::set_time(double elapsed_secs) {
    // Going from 2.0 to 2.5 gives a delta of 0.5. Setting an earlier time moves the elapsed time
    // back but gives a delta of 0, never a negative one. Nothing in this class resets the delta
    // after a frame.
    const double delta = elapsed_secs > elapsed_ ? elapsed_secs - elapsed_ : 0.0;
    elapsed_ = elapsed_secs;
    world().get_resource_mut<engine::Time<>>()->set_delta_and_elapsed(engine::duration_from_secs(delta),
                                                                       engine::duration_from_secs(elapsed_secs));
}

void ScreenApp::advance_time(double secs) { set_time(elapsed_ + secs); }

void ScreenApp::set_interaction(engine::Entity node, engine::Interaction state) {
    // A node without an Interaction component is left alone, and no failure is reported.
    if (auto interaction = world().get_mut<engine::Interaction>(node)) interaction.write() = state;
}

}  // namespace screen_test_kit
