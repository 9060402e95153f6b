/*
 * Turns queued input messages into per-frame state. The inject functions put messages into the
 * world's queues, and the next PreUpdate run reads them into the button sets and the mouse totals.
 * Each run first drops what belonged to the previous frame, so Update systems see only the current
 * frame's changes. Releasing everything bypasses the queues and edits the button sets at once.
 */
#include "engine/input/input.hpp"

#include "engine/ecs/system_param.hpp"

#include <utility>

namespace engine {

namespace {

// Forgets last frame's just-* sets, marking the input changed only when there
// was something to forget.
template <class T>
void clear_just(const ResMut<ButtonInput<T>>& input) {
    if (!input->get_just_pressed().empty() || !input->get_just_released().empty()) input.write().clear();
}

void keyboard_input_system(ResMut<ButtonInput<KeyCode>> codes, ResMut<ButtonInput<Key>> keys,
                           MessageReader<KeyboardInput> events) {
    // Clearing must come before the read loop, which fills the same just-* sets for this frame.
    clear_just(codes);
    clear_just(keys);
    for (const auto& ev : events.read()) {
        // The repeat flag is not looked at: a repeat is one more press, which leaves a held key
        // out of the just-pressed set.
        if (ev.state == ButtonState::Pressed) {
            codes.write().press(ev.key_code);
            keys.write().press(ev.logical_key);
        } else {
            codes.write().release(ev.key_code);
            keys.write().release(ev.logical_key);
        }
    }
}

void mouse_button_input_system(ResMut<ButtonInput<MouseButton>> buttons, MessageReader<MouseButtonInput> events) {
    clear_just(buttons);
    // Messages apply in queue order, so a press and release in one frame end as not pressed, with
    // both just-* marks set.
    for (const auto& ev : events.read()) {
        if (ev.state == ButtonState::Pressed)
            buttons.write().press(ev.button);
        else
            buttons.write().release(ev.button);
    }
}

void accumulate_mouse(ResMut<AccumulatedMouseMotion> motion, ResMut<AccumulatedMouseScroll> scroll,
                      MessageReader<MouseMotion> motions, MessageReader<MouseWheel> wheels) {
    glm::vec2 delta{0.0f};
    for (const auto& m : motions.read()) delta += m.delta;
    // Stored even when no message came, so the last frame's motion falls back to zero.
    motion.set_if_neq(AccumulatedMouseMotion{delta});
    AccumulatedMouseScroll acc;
    for (const auto& w : wheels.read()) {
        // Mixed units within one frame: pixels win, since lines cannot be
        // turned into pixels here.
        if (w.unit != acc.unit && w.unit == MouseScrollUnit::Pixel) acc = {MouseScrollUnit::Pixel, {}};
        if (w.unit == acc.unit) acc.delta += glm::vec2(w.x, w.y);
    }
    scroll.set_if_neq(acc);
}

template <class T>
void write(World& world, T message) {
    // Without a registered queue for T the message is silently dropped, so the plugin must be
    // built before anything is injected.
    if (auto* m = world.get_resource_mut_untracked<Messages<T>>()) m->write(std::move(message));
}

}  // namespace

void InputPlugin::build(App& app) {
    app.init_resource<ButtonInput<KeyCode>>()
        .init_resource<ButtonInput<Key>>()
        .init_resource<ButtonInput<MouseButton>>()
        .init_resource<AccumulatedMouseMotion>()
        .init_resource<AccumulatedMouseScroll>()
        .add_message<KeyboardInput>()
        .add_message<Ime>()
        .add_message<MouseButtonInput>()
        .add_message<MouseMotion>()
        .add_message<MouseWheel>()
        .add_systems(PreUpdate, systems(keyboard_input_system, mouse_button_input_system, accumulate_mouse)
                                    .in_set<InputSystems>());
}

// Takes effect without an update. The just-released marks it leaves last until the next PreUpdate
// run clears them.
void release_all_input(World& world) {
    if (auto* k = world.get_resource_mut<ButtonInput<KeyCode>>()) k->release_all();
    if (auto* k = world.get_resource_mut<ButtonInput<Key>>()) k->release_all();
    if (auto* b = world.get_resource_mut<ButtonInput<MouseButton>>()) b->release_all();
}

void inject_key(World& world, KeyCode code, Key logical, ButtonState state, std::optional<std::string> text,
                bool repeat, Entity window) {
    write(world, KeyboardInput{code, std::move(logical), state, std::move(text), repeat, window});
}

// Sends only an Ime message, so no button state changes.
void inject_text(World& world, std::string text, Entity window) {
    write(world, Ime{Ime::Kind::Commit, std::move(text), std::nullopt, window});
}

void inject_mouse_button(World& world, MouseButton button, ButtonState state, Entity window) {
    write(world, MouseButtonInput{button, state, window});
}

void inject_mouse_motion(World& world, glm::vec2 delta) {
    write(world, MouseMotion{delta});
}

void inject_mouse_wheel(World& world, MouseScrollUnit unit, float x, float y, Entity window) {
    write(world, MouseWheel{unit, x, y, window});
}

}  // namespace engine
