#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "engine/log/log.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"
#include "scene/embedded_assets.hpp"
#include "session/engine_splash.hpp"

using namespace yeln_client;
using engine_splash::EngineSplashState;

namespace {

// Runs the timeline at a fixed step until it finishes (or 30 s pass) and
// notes when the login screen was asked for, when the fade began, and when
// the splash ended.
struct Timeline {
    std::optional<float> login_at, fade_at, end_at;
    int warnings = 0;
};

Timeline run(float step, const std::function<bool(float t)>& scene_ready, const std::function<bool(float t)>& frame_ready) {
    EngineSplashState state;
    Timeline out;
    for (int i = 0; i < 100000 && !out.end_at; ++i) {
        const float t = state.elapsed + step;
        const auto s = engine_splash::advance_splash(state, step, scene_ready(t), frame_ready(t));
        if (s.request_login) {
            EXPECT_FALSE(out.login_at) << "the login screen is asked for once";
            out.login_at = state.elapsed;
        }
        if (s.warn_timed_out) ++out.warnings;
        if (s.fading && !out.fade_at) out.fade_at = state.elapsed;
        if (s.finished) out.end_at = state.elapsed;
    }
    return out;
}

}  // namespace

TEST(BootSplash, TimelineOnAFakeClock) {
    const float step = 1.0f / 60.0f;
    const auto always = [](float) { return true; };
    const auto never = [](float) { return false; };
    struct Case {
        const char* what;
        std::function<bool(float)> scene, frame;
        float login, fade, end;
        int warnings;
    } cases[] = {
        // Ready at once: not before the 6 s minimum, then 0.75 s of fade.
        {"all ready", always, always, step, 6.0f, 6.75f, 0},
        // The scene is there but the camera never is: login early, fade at the limit with the warning.
        {"camera never ready", always, never, step, 20.0f, 20.75f, 1},
        // Nothing ever ready: the login screen comes with the fallback.
        {"nothing ready", never, never, 20.0f, 20.0f, 20.75f, 1},
        // Ready from 19.9 s: not 30 frames by 20 s, yet a ready frame starts the fade without the warning.
        {"ready just before the limit", always, [](float t) { return t >= 19.9f; }, step, 20.0f, 20.75f, 0},
    };
    for (const auto& c : cases) {
        const auto t = run(step, c.scene, c.frame);
        ASSERT_TRUE(t.login_at && t.fade_at && t.end_at) << c.what;
        EXPECT_NEAR(*t.login_at, c.login, 2 * step) << c.what;
        EXPECT_NEAR(*t.fade_at, c.fade, 2 * step) << c.what;
        EXPECT_NEAR(*t.end_at, c.end, 2 * step) << c.what;
        EXPECT_EQ(t.warnings, c.warnings) << c.what;
    }
}

TEST(BootSplash, ReadyFramesResetAndClocksIgnoreNegativeDeltas) {
    EngineSplashState state;
    for (int i = 0; i < 29; ++i) engine_splash::advance_splash(state, 0.25f, true, true);
    EXPECT_EQ(state.ready_frames, 29u);
    // One frame with the login form hidden starts the count again.
    engine_splash::advance_splash(state, 0.25f, true, false);
    EXPECT_EQ(state.ready_frames, 0u);
    const float elapsed = state.elapsed;
    const auto s = engine_splash::advance_splash(state, -3.0f, true, true);
    EXPECT_FLOAT_EQ(state.elapsed, elapsed);
    EXPECT_FALSE(s.fading);
    // 30 in a row after 6 s: the fade starts and its alpha falls with the clock.
    for (int i = 0; i < 28; ++i) engine_splash::advance_splash(state, 0.01f, true, true);
    const auto fade = engine_splash::advance_splash(state, 0.375f, true, true);
    EXPECT_TRUE(fade.fading);
    EXPECT_NEAR(fade.alpha, 0.5f, 1e-4f);
    state.ready_frames = std::numeric_limits<std::uint32_t>::max();
    engine_splash::advance_splash(state, 0.0f, true, true);
    EXPECT_EQ(state.ready_frames, std::numeric_limits<std::uint32_t>::max());
}

// The splash alone in a headless app, driven frame by frame on a fake clock.
struct SplashApp {
    engine::App app;
    SplashApp() {
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Assets<engine::Image>>();
        app.world().get_resource_mut<engine::Assets<engine::Image>>()->insert(embedded_assets::engine_logo().id(),
                                                                               engine::Image{});
        app.init_state<client_state::ClientState>();
        app.add_plugins(engine_splash::plugin);
    }
    void frame(float dt) {
        app.world().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt)));
        ASSERT_TRUE(app.update());
    }
};

TEST(BootSplash, HeadlessAppShowsTheWindowFadesAndRemovesItself) {
    SplashApp splash;
    auto& w = splash.app.world();
    engine::Window hidden;
    hidden.visible = false;
    const auto window = w.spawn(std::move(hidden), engine::PrimaryWindow{});
    const auto frame = [&](float dt) { splash.frame(dt); };
    frame(0.0f);
    EXPECT_TRUE(w.get<engine::Window>(window)->visible);
    ASSERT_NE(w.get_resource<EngineSplashState>(), nullptr);
    const auto roots = [&] { return engine::query<const engine::BackgroundColor&, engine::With<engine_splash::EngineSplashRoot>>(w).count(); };
    EXPECT_EQ(roots(), 1u);
    EXPECT_EQ((engine::query<const engine::ImageNode&, engine::With<engine_splash::EngineSplashLogo>>(w).count()), 1u);
    // Nothing is ever ready here: at 20 s the fade starts and the login screen is asked for.
    const auto alpha = [&] {
        for (const auto& c : engine::query<const engine::BackgroundColor&, engine::With<engine_splash::EngineSplashRoot>>(w))
            return c.color.a;
        return -1.0;
    };
    for (int i = 0; i < 20 * 4; ++i) frame(0.25f);
    EXPECT_NEAR(alpha(), 1.0 - 0.25 / 0.75, 1e-4);
    frame(0.25f);
    EXPECT_EQ(w.get_resource<engine::State<client_state::ClientState>>()->get(), client_state::ClientState::LoginScreen);
    EXPECT_NEAR(alpha(), 1.0 - 0.5 / 0.75, 1e-4);
    frame(0.25f);
    EXPECT_EQ(w.get_resource<EngineSplashState>(), nullptr);
    EXPECT_EQ(roots(), 0u);
}

TEST(BootSplash, ALoginBehindTheSplashEndsItWithoutTheFallback) {
    // Typed ahead while the splash still covers the login form, the login
    // goes through and the form is gone: the splash fades at its minimum.
    SplashApp splash;
    auto& w = splash.app.world();
    w.spawn(engine::Window{}, engine::PrimaryWindow{});
    engine::log::Capture capture;
    const auto frame = [&](float dt) { splash.frame(dt); };
    frame(0.0f);
    w.get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::CharacterSelect);
    for (int i = 0; i < 4 * 15 && w.get_resource<EngineSplashState>() != nullptr; ++i) frame(0.25f);
    EXPECT_EQ(w.get_resource<EngineSplashState>(), nullptr) << "the splash waited for a form that had gone";
    EXPECT_EQ(capture.count_containing("Splash readiness timed out"), 0u);
}
