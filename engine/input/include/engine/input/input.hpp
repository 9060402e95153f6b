#pragma once
// Keyboard and mouse state and messages. The window back end feeds them;
// tests inject through the same functions (`inject_*`).

#include "engine/app/app.hpp"
#include "engine/ecs/entity.hpp"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Pressed / just pressed / just released state of a set of buttons. The
// just-* sets hold for the frame the change arrived in.
template <class T>
class ButtonInput {
  public:
    void press(const T& b) {
        if (!contains(pressed_, b)) {
            pressed_.push_back(b);
            just_pressed_.push_back(b);
        }
    }
    void release(const T& b) {
        if (erase(pressed_, b)) just_released_.push_back(b);
    }
    void release_all() {
        for (auto& b : pressed_) just_released_.push_back(b);
        pressed_.clear();
    }
    bool pressed(const T& b) const { return contains(pressed_, b); }
    bool just_pressed(const T& b) const { return contains(just_pressed_, b); }
    bool just_released(const T& b) const { return contains(just_released_, b); }
    template <class R>
    bool any_pressed(const R& bs) const {
        return std::any_of(std::begin(bs), std::end(bs), [&](const T& b) { return pressed(b); });
    }
    template <class R>
    bool all_pressed(const R& bs) const {
        return std::all_of(std::begin(bs), std::end(bs), [&](const T& b) { return pressed(b); });
    }
    template <class R>
    bool any_just_pressed(const R& bs) const {
        return std::any_of(std::begin(bs), std::end(bs), [&](const T& b) { return just_pressed(b); });
    }
    // Consumes a press so later systems do not act on it again.
    bool clear_just_pressed(const T& b) { return erase(just_pressed_, b); }
    bool clear_just_released(const T& b) { return erase(just_released_, b); }
    const std::vector<T>& get_pressed() const { return pressed_; }
    const std::vector<T>& get_just_pressed() const { return just_pressed_; }
    const std::vector<T>& get_just_released() const { return just_released_; }
    // Frame boundary: forgets the just-* sets.
    void clear() {
        just_pressed_.clear();
        just_released_.clear();
    }
    void reset_all() {
        pressed_.clear();
        clear();
    }

  private:
    static bool contains(const std::vector<T>& v, const T& b) { return std::find(v.begin(), v.end(), b) != v.end(); }
    static bool erase(std::vector<T>& v, const T& b) {
        auto it = std::find(v.begin(), v.end(), b);
        if (it == v.end()) return false;
        v.erase(it);
        return true;
    }
    std::vector<T> pressed_, just_pressed_, just_released_;
};

enum class ButtonState : std::uint8_t { Pressed, Released };

// Physical keys, named after the key at that place on a US layout.
enum class KeyCode : std::uint16_t {
    Unidentified,
    KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
    KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Escape, Enter, Tab, Space, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
    ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
    CapsLock, NumLock, ScrollLock, PrintScreen, Pause, ContextMenu,
    Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Backquote, Comma, Period, Slash,
    IntlBackslash,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter,
};

// Keys that have a name rather than a character.
enum class NamedKey : std::uint16_t {
    Escape, Enter, Tab, Space, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Shift, Control, Alt, Super, CapsLock,
    NumLock, ScrollLock, PrintScreen, Pause, ContextMenu,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// The layout-aware key: a named key, the character the layout puts there,
// or unidentified.
struct Key {
    enum class Kind : std::uint8_t { Unidentified, Named, Character };
    Kind kind = Kind::Unidentified;
    NamedKey named = NamedKey::Escape;
    std::string text;  // Character only

    static Key character(std::string_view text) { return Key{Kind::Character, NamedKey::Escape, std::string(text)}; }
    static Key of(NamedKey n) { return Key{Kind::Named, n, {}}; }
    static Key unidentified() { return Key{}; }
    bool operator==(const Key& o) const {
        if (kind != o.kind) return false;
        if (kind == Kind::Named) return named == o.named;
        return kind == Kind::Unidentified || text == o.text;
    }
};

// One key change. A held key repeats as further presses with `repeat` set.
struct KeyboardInput {
    KeyCode key_code = KeyCode::Unidentified;
    Key logical_key;
    ButtonState state = ButtonState::Pressed;
    std::optional<std::string> text;  // what the key produced, if anything
    bool repeat = false;
    Entity window;
};

// Text from the input method: committed text (typed characters, CJK from an
// IME) and the composition in progress.
struct Ime {
    enum class Kind : std::uint8_t { Preedit, Commit, Enabled, Disabled };
    Kind kind = Kind::Commit;
    std::string value;
    std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte range, preedit only
    Entity window;
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct MouseButtonInput {
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Pressed;
    Entity window;
};

// Raw relative motion, not clamped to the window.
struct MouseMotion {
    glm::vec2 delta{0.0f};
};

enum class MouseScrollUnit : std::uint8_t { Line, Pixel };

struct MouseWheel {
    MouseScrollUnit unit = MouseScrollUnit::Line;
    float x = 0.0f;
    float y = 0.0f;  // positive away from the user
    Entity window;
};

// Sum of this frame's motion and wheel, for code that wants one number.
struct AccumulatedMouseMotion {
    glm::vec2 delta{0.0f};
    bool operator==(const AccumulatedMouseMotion&) const = default;
};
struct AccumulatedMouseScroll {
    MouseScrollUnit unit = MouseScrollUnit::Line;
    glm::vec2 delta{0.0f};
    bool operator==(const AccumulatedMouseScroll&) const = default;
};

// Runs in PreUpdate: turns this frame's messages into the ButtonInput states.
struct InputSystems {};

// ButtonInput<KeyCode>, ButtonInput<Key>, ButtonInput<MouseButton>, the
// messages above and the accumulators.
struct InputPlugin {
    void build(App& app);
};

// Losing focus releases every key and button, so none stays stuck down.
void release_all_input(World& world);

// Test and back-end entry points: write the message the window would write.
void inject_key(World& world, KeyCode code, Key logical, ButtonState state, std::optional<std::string> text = {},
                bool repeat = false, Entity window = {});
void inject_text(World& world, std::string text, Entity window = {});
void inject_mouse_button(World& world, MouseButton button, ButtonState state, Entity window = {});
void inject_mouse_motion(World& world, glm::vec2 delta);
void inject_mouse_wheel(World& world, MouseScrollUnit unit, float x, float y, Entity window = {});

}  // namespace engine
