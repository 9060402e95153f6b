#include "engine/window/window.hpp"
#include "engine/window/os_window.hpp"

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace window_test {

using namespace engine;

TEST(WindowResolution, ScaleFactorOverrideKeepsLogicalSize) {
    WindowResolution r(1280, 720);
    EXPECT_EQ(r.physical_width(), 1280u);
    r.set_scale_factor_override(2.0f);
    EXPECT_EQ(r.physical_width(), 2560u);
    EXPECT_FLOAT_EQ(r.width(), 1280.0f);
    EXPECT_FLOAT_EQ(r.scale_factor(), 2.0f);
    // Nonsense factors are ignored rather than dividing by zero.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        r.set_scale_factor_override(bad);
        EXPECT_FLOAT_EQ(r.scale_factor(), 2.0f);
        r.set_base_scale_factor(bad);
        EXPECT_FLOAT_EQ(r.base_scale_factor(), 1.0f);
    }
    r.set_scale_factor_override(std::nullopt);
    EXPECT_FLOAT_EQ(r.scale_factor(), 1.0f);
    EXPECT_FLOAT_EQ(r.width(), 1280.0f);
    // Sizes saturate instead of overflowing.
    r.set(1e30f, NAN);
    EXPECT_EQ(r.physical_width(), 16384u);
    EXPECT_EQ(r.physical_height(), 1u);
}

Entity primary(World& w) {
    return *query<Entity, With<PrimaryWindow>>(w).single();
}

TEST(WindowPlugin, CloseRequestDespawnsThePrimaryAndExits) {
    App app;
    app.add_plugins(InputPlugin{}, WindowPlugin{.backend = WindowBackend::None});
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(app.should_exit());
    Entity e = primary(app.world());
    EXPECT_FLOAT_EQ(app.world().get<Window>(e)->width(), 1280.0f);
    app.world().get_resource_mut<Messages<WindowCloseRequested>>()->write({e});
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(app.world().is_alive(e));
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.should_exit(), 0);
}

TEST(WindowPlugin, WithoutAutomaticCloseTheAppDecides) {
    App app;
    app.add_plugins(InputPlugin{}, WindowPlugin{.close_when_requested = false, .backend = WindowBackend::None});
    ASSERT_TRUE(app.update());
    Entity e = primary(app.world());
    app.world().get_resource_mut<Messages<WindowCloseRequested>>()->write({e});
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(app.world().is_alive(e));
    EXPECT_FALSE(app.should_exit());
}

// The pointer moved to (x, y) by dx across, as the window system reports it.
void push_motion(Uint32 window, int x, int y, int dx) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = window;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.xrel = dx;
    SDL_PushEvent(&ev);
}

void push_button(Uint32 window, Uint8 button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = window;
    ev.button.button = button;
    SDL_PushEvent(&ev);
}

// The offscreen driver: a real SDL window and GL context without a display.
struct Offscreen : ::testing::Test {
    App app;
    void SetUp() override {
        Window w;
        w.title = "test";
        w.resolution = WindowResolution(320, 200);
        app.add_plugins(InputPlugin{}, WindowPlugin{.primary_window = w, .backend = WindowBackend::Offscreen});
        ASSERT_TRUE(app.update());
        ASSERT_TRUE(app.world().contains_resource<PrimaryGlContext>());
    }
    World& w() { return app.world(); }
    SDL_Window* sdl_window() {
        // The offscreen driver numbers windows; ours is the newest.
        SDL_Window* found = nullptr;
        for (Uint32 id = 1; id < 64; ++id)
            if (auto* sw = SDL_GetWindowFromID(id)) found = sw;
        return found;
    }
    Uint32 window_id() { return SDL_GetWindowID(sdl_window()); }
};

TEST_F(Offscreen, OpensAWindowWithAContext) {
    auto& gl = w().get_resource<PrimaryGlContext>()->context;
    EXPECT_TRUE(gl.make_current());
    auto [pw, ph] = gl.drawable_size();
    EXPECT_EQ(pw, 320u);
    EXPECT_EQ(ph, 200u);
    const Window* win = w().get<Window>(primary(w()));
    EXPECT_EQ(win->physical_width(), 320u);

    // Title and size changes reach the OS window.
    auto m = w().get_mut<Window>(primary(w()));
    m.write().title = "renamed";
    m.write().resolution.set(400, 300);
    m.write().present_mode = PresentMode::AutoNoVsync;
    ASSERT_TRUE(app.update());
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window()), "renamed");
    int sw = 0, sh = 0;
    SDL_GetWindowSize(sdl_window(), &sw, &sh);
    EXPECT_EQ(sw, 400);
    EXPECT_EQ(sh, 300);
}

// Titles are UTF-8 from end to end: the OS window gets exactly the bytes
// the app wrote, at creation and on every change.
TEST(OffscreenWindow, TitlesReachTheWindowAsTheSameUtf8) {
    const std::string title = "YELN \u2014 MAP\\10300.SCE";
    ASSERT_EQ(title.substr(5, 3), "\xE2\x80\x94");
    App app;
    Window w;
    w.title = title;
    app.add_plugins(InputPlugin{}, WindowPlugin{.primary_window = w, .backend = WindowBackend::Offscreen});
    ASSERT_TRUE(app.update());
    SDL_Window* sw = nullptr;
    for (Uint32 id = 1; id < 64; ++id)
        if (auto* candidate = SDL_GetWindowFromID(id)) sw = candidate;
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(sw)), title);
    // The X11 layer writes the UTF-8 window name only under a UTF-8 character
    // type; without it a window manager shows the bytes as Latin-1.
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(ctype, nullptr);
    EXPECT_TRUE(std::string(ctype).find("UTF-8") != std::string::npos ||
                std::string(ctype).find("utf8") != std::string::npos)
        << ctype;
    app.world().get_mut<Window>(primary(app.world())).write().title = "YELN \u2014 MAP\\100.SCE \u6F22\u5B57";
    ASSERT_TRUE(app.update());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(sw)), "YELN \u2014 MAP\\100.SCE \u6F22\u5B57");
}

TEST(OffscreenWindow, CreatedHiddenShownLaterAndSwitchedToBorderless) {
    App app;
    Window hidden;
    hidden.visible = false;
    app.add_plugins(InputPlugin{}, WindowPlugin{.primary_window = hidden, .backend = WindowBackend::Offscreen});
    ASSERT_TRUE(app.update());
    Entity e = primary(app.world());
    SDL_Window* sw = nullptr;
    for (Uint32 id = 1; id < 64; ++id)
        if (auto* candidate = SDL_GetWindowFromID(id)) sw = candidate;
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sw) & SDL_WINDOW_HIDDEN);
    app.world().get_mut<Window>(e).write().visible = true;
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(SDL_GetWindowFlags(sw) & SDL_WINDOW_SHOWN);
    app.world().get_mut<Window>(e).write().mode = WindowMode::BorderlessFullscreen;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(SDL_GetWindowFlags(sw) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(Offscreen, EventsBecomeInputAndWindowMessages) {
    Uint32 id = window_id();
    // The id the engine gives out is the one its own event translation expects.
    EXPECT_EQ(os_window_id(w(), primary(w())), std::optional<std::uint32_t>(id));
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = id;
    ev.key.keysym.scancode = SDL_SCANCODE_Q;
    ev.key.keysym.sym = 'a';  // an AZERTY layout puts 'a' there
    SDL_PushEvent(&ev);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "a");
    SDL_PushEvent(&text);
    SDL_Event ime{};
    ime.type = SDL_TEXTINPUT;
    ime.text.windowID = id;
    std::snprintf(ime.text.text, sizeof ime.text.text, "%s", "漢字");
    SDL_PushEvent(&ime);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.x = 10;
    motion.motion.y = 20;
    motion.motion.xrel = 3;
    SDL_PushEvent(&motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&wheel);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = id;
    click.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&click);
    ASSERT_TRUE(app.update());

    EXPECT_TRUE(w().get_resource<ButtonInput<KeyCode>>()->pressed(KeyCode::KeyQ));
    EXPECT_TRUE(w().get_resource<ButtonInput<Key>>()->pressed(Key::character("a")));
    // A click after typed keys is the next frame's.
    EXPECT_FALSE(w().get_resource<ButtonInput<MouseButton>>()->pressed(MouseButton::Right));
    EXPECT_EQ(w().get_resource<AccumulatedMouseScroll>()->delta.y, -1.5f);
    EXPECT_EQ(w().get_resource<AccumulatedMouseMotion>()->delta.x, 3.0f);

    const auto& keys = *w().get_resource<Messages<KeyboardInput>>();
    ASSERT_EQ(keys.len(), 1u);
    EXPECT_EQ(keys.at(keys.oldest_id())->text, std::optional<std::string>("a"));
    const auto& texts = *w().get_resource<Messages<Ime>>();
    ASSERT_EQ(texts.len(), 2u);
    EXPECT_EQ(texts.at(texts.oldest_id() + 1)->value, "漢字");
    auto pos = w().get<Window>(primary(w()))->physical_cursor_position();
    ASSERT_TRUE(pos);
    EXPECT_EQ(*pos, glm::vec2(10, 20));
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(w().get_resource<ButtonInput<MouseButton>>()->just_pressed(MouseButton::Right));

    // Losing focus releases held keys; leaving the window clears the cursor.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = id;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    SDL_Event leave = focus;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_PushEvent(&leave);
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(w().get_resource<ButtonInput<KeyCode>>()->pressed(KeyCode::KeyQ));
    EXPECT_FALSE(w().get<Window>(primary(w()))->physical_cursor_position());
}

// A burst of input between two frames (a click on one box, typing, a click on
// another, typing) is taken in its order: each click with its own pointer
// position and the keys after it in a frame of their own, so what a frame's
// systems read is never a mix of before and after a click.
TEST_F(Offscreen, AClickAndWhatFollowsItComeInTheirOwnFrames) {
    const Uint32 id = window_id();
    const auto motion = [&](int x, int y) { push_motion(id, x, y, 0); };
    const auto button = [&](bool down) { push_button(id, SDL_BUTTON_LEFT, down); };
    const auto key = [&](SDL_Scancode code, const char* typed) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.windowID = id;
        ev.key.keysym.scancode = code;
        SDL_PushEvent(&ev);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = id;
        std::snprintf(text.text.text, sizeof text.text.text, "%s", typed);
        if (*typed != '\0') SDL_PushEvent(&text);
        ev.type = SDL_KEYUP;
        SDL_PushEvent(&ev);
    };
    motion(10, 10);
    button(true);
    button(false);
    key(SDL_SCANCODE_A, "a");
    key(SDL_SCANCODE_B, "b");
    motion(50, 60);
    button(true);
    button(false);
    key(SDL_SCANCODE_C, "c");
    motion(70, 80);  // typing then a move: one frame
    key(SDL_SCANCODE_RETURN, "");
    key(SDL_SCANCODE_D, "d");

    struct Frame {
        bool clicked;
        glm::vec2 cursor;
        std::vector<std::string> typed;
        bool enter = false;
    };
    const std::vector<Frame> frames = {
        {false, {10, 10}, {}},  // the move, then the click where it ended
        {true, {10, 10}, {}},
        {false, {50, 60}, {"a", "b"}},
        {true, {50, 60}, {}},
        {false, {70, 80}, {"c"}},
        {false, {70, 80}, {}, true},  // Enter between the text before it and after it
        {false, {70, 80}, {"d"}},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const std::uint64_t from = w().get_resource<Messages<KeyboardInput>>()->next_id();
        ASSERT_TRUE(app.update());
        EXPECT_EQ(w().get_resource<ButtonInput<MouseButton>>()->just_released(MouseButton::Left), frames[i].clicked);
        const auto pos = w().get<Window>(primary(w()))->physical_cursor_position();
        ASSERT_TRUE(pos);
        EXPECT_EQ(*pos, frames[i].cursor);
        std::vector<std::string> typed;
        const auto& keys = *w().get_resource<Messages<KeyboardInput>>();
        for (auto at = from; at < keys.next_id(); ++at)
            if (const auto* k = keys.at(at); k && k->state == ButtonState::Pressed && k->text)
                typed.push_back(*k->text);
        EXPECT_EQ(typed, frames[i].typed);
        EXPECT_EQ(w().get_resource<ButtonInput<KeyCode>>()->just_pressed(KeyCode::Enter), frames[i].enter);
    }
}

// A right press in the same burst as the move that brought the pointer
// there, a drag, and a release after it: each frame's motion is made with
// the buttons as that frame sees them, so the move before the press turns
// nothing and the drag's last stretch still counts as dragged.
TEST_F(Offscreen, AFramesMotionIsMadeWithTheButtonsItSees) {
    const Uint32 id = window_id();
    push_motion(id, 400, 300, 300);
    push_button(id, SDL_BUTTON_RIGHT, true);
    push_motion(id, 430, 300, 30);
    push_button(id, SDL_BUTTON_RIGHT, false);
    struct Frame {
        bool held;
        float moved;
    };
    const Frame frames[] = {{false, 300}, {true, 0}, {true, 30}, {false, 0}};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(app.update());
        EXPECT_EQ(w().get_resource<ButtonInput<MouseButton>>()->pressed(MouseButton::Right), frames[i].held);
        EXPECT_EQ(w().get_resource<AccumulatedMouseMotion>()->delta.x, frames[i].moved);
    }
}

TEST_F(Offscreen, CustomCursorsAreValidatedAndQuitClosesTheApp) {
    Entity e = primary(w());
    // Too few bytes for the stated size: refused with a warning, no crash.
    w().insert(e, CursorIcon{CustomCursor{{1, 2, 3}, 4, 4, 9, 9}});
    ASSERT_TRUE(app.update());
    w().insert(e, CursorIcon{CustomCursor{std::vector<std::uint8_t>(4 * 4 * 4, 255), 4, 4, 9, 9}});
    ASSERT_TRUE(app.update());
    w().insert(e, CursorIcon{SystemCursorIcon::Default});
    ASSERT_TRUE(app.update());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int code = -1;
    for (int i = 0; i < 5 && code < 0; ++i) {
        ASSERT_TRUE(app.update());
        if (auto c = app.should_exit()) code = *c;
    }
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(w().is_alive(e));
}

void exit_on_third_frame(Local<int> frames, MessageWriter<AppExit> exit) {
    if (++*frames == 3) exit.write(AppExit::error(7));
}

TEST(WindowRunner, LoopsUntilExitAndWaitsInReactiveMode) {
    App app;
    app.add_plugins(InputPlugin{}, WindowPlugin{.backend = WindowBackend::Offscreen});
    app.insert_resource(EventLoopSettings{UpdateMode::reactive(std::chrono::milliseconds(20)),
                                          UpdateMode::reactive(std::chrono::milliseconds(20))});
    app.add_systems(Update, exit_on_third_frame);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.run(), 7);
    // Window creation queues events that end the first wait early; once the
    // queue is drained, frames wait out the timeout.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

// Alt+F4 closes the window as the desktop's close button does; F4 alone, a
// held F4's repeats and a released F4 do not.
TEST_F(Offscreen, AltF4ClosesTheWindowAndNothingElseDoes) {
    const Uint32 id = window_id();
    const Entity e = primary(w());
    const auto f4 = [&](Uint32 type, Uint16 mod, Uint8 repeat) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.windowID = id;
        ev.key.repeat = repeat;
        ev.key.keysym.scancode = SDL_SCANCODE_F4;
        ev.key.keysym.sym = SDLK_F4;
        ev.key.keysym.mod = mod;
        SDL_PushEvent(&ev);
    };
    struct Case {
        const char* what;
        Uint32 type;
        Uint16 mod;
        Uint8 repeat;
    };
    for (const Case& c : {Case{"F4 alone", SDL_KEYDOWN, KMOD_NONE, 0}, Case{"Ctrl+F4", SDL_KEYDOWN, KMOD_LCTRL, 0},
                          Case{"a repeat", SDL_KEYDOWN, KMOD_LALT, 1}, Case{"F4 let go", SDL_KEYUP, KMOD_LALT, 0}}) {
        f4(c.type, c.mod, c.repeat);
        ASSERT_TRUE(app.update());
        EXPECT_TRUE(w().is_alive(e)) << c.what;
    }
    f4(SDL_KEYDOWN, KMOD_RALT, 0);
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(w().is_alive(e));
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.should_exit(), 0);
}

}  // namespace window_test
