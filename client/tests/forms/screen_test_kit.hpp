#pragma once
// Screens driven like a player would: a form app (the form test kit) with a
// fake cursor on its window, scripted mouse and keyboard input, a manual
// clock, and helpers that set a node's pointer state directly.
//
//   ScreenApp app;
//   app.add_form(DfmObject("FormLogin", "TFORM").child(DfmObject("EditID", "GUIEDIT")), "FORMLOGIN.DFM");
//   app.record<DfmControlActivated>();     // before start()
//   app.start();
//   app.open("FORMLOGIN.DFM");             // toggle, then frames until laid out
//   app.click(*app.control("FORMLOGIN.DFM", "EditID"));
//   app.type("player@example.com");
//   EXPECT_EQ(app.recorded<DfmControlActivated>().size(), 0u);
//
// Picking works on last frame's layout, so every helper that moves or
// presses runs the frames the engine needs to see it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/interaction.hpp"
#include "form_test_kit.hpp"

namespace screen_test_kit {

using form_test_kit::DfmObject;

// Every message of one type written during the run, in order.
template <class T>
struct Recorded {
    std::vector<T> messages;
};

template <class T>
void record_messages(engine::MessageReader<T> reader, engine::ResMut<Recorded<T>> recorded) {
    for (const auto& m : reader.read()) recorded.write().messages.push_back(m);
}

class ScreenApp : public form_test_kit::FormApp {
  public:
    ScreenApp();

    // Keeps every message of type T from now on; call before start().
    template <class T>
    void record() {
        app().init_resource<Recorded<T>>();
        app().add_systems(engine::Last, record_messages<T>);
    }
    template <class T>
    const std::vector<T>& recorded() {
        return world().get_resource<Recorded<T>>()->messages;
    }
    template <class T>
    void clear_recorded() {
        world().get_resource_mut<Recorded<T>>()->messages.clear();
    }

    // Toggles a form and runs frames until it is spawned and laid out.
    void open(std::string_view form_name);
    void frames(int count);

    // The window: logical size and scale factor.
    void resize(float logical_width, float logical_height);
    void set_scale_factor(float factor);
    engine::Window& window_component();

    // The cursor, in logical window pixels; none takes it out of the window.
    void move_cursor(std::optional<glm::vec2> logical);
    // A node's centre and size from the last layout, in logical pixels.
    glm::vec2 centre_of(engine::Entity node);
    glm::vec2 size_of(engine::Entity node);
    // Moves onto the node and runs a frame so it is hovered.
    void hover(engine::Entity node);

    void press(engine::MouseButton button = engine::MouseButton::Left);
    void release(engine::MouseButton button = engine::MouseButton::Left);
    // Press then release at the cursor, a frame each.
    void click_here(engine::MouseButton button = engine::MouseButton::Left);
    // Onto the node, press, release: one engine click.
    void click(engine::Entity node);
    void click_at(glm::vec2 logical);
    // Onto the node, then press and release in one frame, as a fast click
    // gives them.
    void quick_click(engine::Entity node);
    // The same, with the press and release queued for the next frame
    // (nothing runs until frame()), so keys can share that frame; without
    // `hover_first` the move onto the node shares it too.
    void queue_quick_click(engine::Entity node, bool hover_first = true);
    // Press on the node, move by `delta` in `steps` frames, release.
    void drag(engine::Entity node, glm::vec2 delta, int steps = 1);

    // Key events, queued for the next frame (nothing runs until frame()).
    void key_down(engine::KeyCode code, std::optional<std::string> text = std::nullopt, bool repeat = false);
    void key_up(engine::KeyCode code);
    // Down and up in the next frame, then runs it.
    void tap(engine::KeyCode code, std::optional<std::string> text = std::nullopt);
    // One key per character (a letter's key code where there is one), the
    // character as its text, then one frame.
    void type(std::string_view utf8);
    // The same keys queued for the next frame, as a fast typist gives several
    // in one frame (nothing runs until frame()).
    void queue_typed(std::string_view utf8);
    // Text committed by an input method (composed characters), then a frame.
    void ime_commit(std::string text);

    // The manual clock the systems read as engine::Time<>.
    void set_time(double elapsed_secs);
    void advance_time(double secs);
    double time() const { return elapsed_; }

    // Sets a node's pointer state without the picking (a "changed" state
    // that the next frame's systems see); picking overwrites it again when
    // the pointer moves over other nodes.
    void set_interaction(engine::Entity node, engine::Interaction state);

  private:
    double elapsed_ = 0.0;
    // What each held key produced, so its release names the same key.
    std::map<engine::KeyCode, engine::Key> held_;
};

// The key a character is typed with, Unidentified for most non-letters.
engine::KeyCode key_code_for(char32_t c);

}  // namespace screen_test_kit
