/*
 * Tests the free-flying diagnostic camera, first through its pure functions and then through the
 * plugin's systems in an engine app. The maths tests fix the conventions for angles, movement,
 * speed steps and the gate that decides whether flying is allowed. The app tests feed key presses
 * and mouse messages into the world, step time by hand and read back the camera's transform and
 * fly settings. Input and camera state carry over from frame to frame, so the order of steps
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>

#include "diagnostics/fly_camera.hpp"
#include "scene/scene_loader.hpp"

using namespace yeln_client;
using namespace yeln_client::fly_camera;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

namespace {

void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The four systems over one main camera, in the splash state (the gate open).
struct FlyApp {
    engine::App app;
    engine::Entity camera;
    explicit FlyApp(FlyCamera fly = {.yaw = 0.0f, .pitch = 0.0f, .speed = 10.0f}) {
        app.add_plugins(plugin);
        app.init_resource<engine::ButtonInput<engine::KeyCode>>();
        app.init_resource<engine::ButtonInput<engine::MouseButton>>();
        app.add_messages<engine::MouseMotion, engine::MouseWheel>();
        app.init_resource<engine::Time<>>();
        app.init_state<ClientState>();
        camera = app.world().spawn(MainCamera{}, fly, engine::Transform{});
        // Runs with zero elapsed time, so the state is entered and the camera oriented before a
        // test starts, without any movement.
        frame(0.0f);  // the state's first frame
    }
    void frame(float seconds) {
        auto& time = *app.world().get_resource_mut<engine::Time<>>();
        time.advance_by(std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(seconds)));
        // A fatal failure here leaves only this function; the calling test carries on.
        ASSERT_TRUE(app.update());
    }
    engine::World& world() { return app.world(); }
    const FlyCamera& fly() { return *world().get<FlyCamera>(camera); }
    const engine::Transform& transform() { return *world().get<engine::Transform>(camera); }
    // Nothing in this app releases keys by itself, so a held key stays down over later frames
    // until a test releases it.
    void hold(engine::KeyCode key) { world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(key); }
};

}  // namespace

TEST(FlyCamera, GateOpensOnlyOutsideTheGameProper) {
    const CameraMode free{0}, other{1};
    const DfmCurrentScreen gameplay{DfmScreenState::Gameplay}, login{DfmScreenState::Login};
    struct Case {
        const CameraMode* mode;
        const DfmCurrentScreen* screen;
        std::optional<ClientState> state;
        bool open;
    };
    // A null mode acts like mode 0, while mode 1 closes the gate even in states that would
    // otherwise open it. With the gameplay screen, Intro and Splash are open and InGame is closed.
    // With no state at all the gate stays shut.
    const Case cases[] = {
        {nullptr, nullptr, ClientState::Splash, true},
        {&free, nullptr, ClientState::Splash, true},
        {&other, nullptr, ClientState::Splash, false},
        {nullptr, nullptr, ClientState::LoginScreen, false},
        {nullptr, &login, ClientState::Splash, true},
        {nullptr, &login, ClientState::CharacterSelect, false},
        {nullptr, &gameplay, ClientState::Intro, true},
        {&other, &gameplay, ClientState::Intro, false},
        {nullptr, &gameplay, ClientState::InGame, false},
        {nullptr, &gameplay, ClientState::Splash, true},
        {nullptr, nullptr, std::nullopt, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gate_open(cases[i].mode, cases[i].screen, cases[i].state), cases[i].open);
    }
}

TEST(FlyCamera, LookMoveAndSpeedMaths) {
    // Yaw 0 looks along +z and a quarter turn looks along +x, so yaw equals atan2(x, z) of the
    // view. The route's camera test relies on the same convention.
    expect_near(view_direction(0.0f, 0.0f), {0, 0, 1});
    expect_near(view_direction(std::numbers::pi_v<float> / 2, 0.0f), {1, 0, 0});
    expect_near(left_of(view_direction(0.0f, 0.0f)), {1, 0, 0});
    // Looking straight up has no left side. The result must be a zero vector, since normalising a
    // zero cross product would give NaN.
    expect_near(left_of({0, 1, 0}), {0, 0, 0});

    const glm::vec3 f = view_direction(0.3f, -1.45f);
    expect_near(move_direction(f, {.forward = true, .back = true}), {0, 0, 0});
    // The sum is returned unnormalised, with a length other than 1. Scaling to the flying speed
    // comes later, as the W and Q test below shows.
    expect_near(move_direction(f, {.forward = true, .up = true}), f + glm::vec3(0, 1, 0));
    // Strafing stays horizontal however steep the view.
    const glm::vec3 strafe = move_direction(f, {.left = true});
    EXPECT_FLOAT_EQ(strafe.y, 0.0f);
    EXPECT_NEAR(glm::length(strafe), 1.0f, 1e-5f);

    // 100 pixels to the right lower the yaw by 0.4, which is 0.004 per pixel. The upward motion
    // would take the pitch beyond its limit, so it is clamped, keeping the view off the vertical.
    const FlyCamera turned_once = turned({.yaw = 1.0f, .pitch = 1.4f, .speed = 5.0f}, {100.0f, -100.0f});
    EXPECT_FLOAT_EQ(turned_once.yaw, 0.6f);
    EXPECT_FLOAT_EQ(turned_once.pitch, PITCH_LIMIT);
    EXPECT_EQ(turned_once.speed, 5.0f);

    // One step up multiplies the speed by 1.15, and results stay within 2 to 250: 240 * 1.15 = 276
    // becomes 250. Only the scroll's sign counts, as even -0.1 takes a full step, from 2.1 down to
    // the floor of 2.
    EXPECT_FLOAT_EQ(scrolled_speed(30.0f, 1.0f), 34.5f);
    EXPECT_FLOAT_EQ(scrolled_speed(240.0f, 3.0f), 250.0f);
    EXPECT_FLOAT_EQ(scrolled_speed(2.1f, -0.1f), 2.0f);
    EXPECT_EQ(scrolled_speed(30.0f, 0.0f), 30.0f);
    EXPECT_FLOAT_EQ(wheel_lines({.unit = engine::MouseScrollUnit::Pixel, .y = 40.0f}), 1.0f);
}

TEST(FlyCamera, PlaceOverFocusMatchesItsAngles) {
    FlyCamera fly{.yaw = 0.7f, .pitch = -0.55f, .speed = 30.0f};
    const auto transform = place_camera_over_focus(fly, {100.0f, 20.0f, 300.0f});
    // The camera sits 55 above the focus and 95 behind it on z. The pitch is therefore -atan(55 /
    // 95) = -0.5248.
    expect_near(transform.translation, {100, 75, 395});
    EXPECT_EQ(transform.scale, glm::vec3(1.0f));
    EXPECT_NEAR(fly.pitch, -0.5248f, 1e-4f);
    // The view runs along -z, where the yaw may come out as either plus or minus pi, so only its
    // size is compared.
    EXPECT_NEAR(std::abs(fly.yaw), std::numbers::pi_v<float>, 1e-4f);
    EXPECT_EQ(fly.speed, 30.0f);
    // The angles must be rewritten along with the transform; otherwise the orienting system would
    // turn the camera back to its old yaw and pitch.
    expect_near(view_direction(fly.yaw, fly.pitch), transform.forward());
}

TEST(FlyCamera, SystemsFlyTurnAndOrientTheMainCamera) {
    FlyApp fly;
    expect_near(fly.transform().forward(), {0, 0, 1});  // oriented from yaw 0

    fly.hold(engine::KeyCode::KeyW);
    fly.hold(engine::KeyCode::KeyQ);
    fly.frame(0.5f);
    // Forward and up together are normalised, so a diagonal is no faster than a single key: 10
    // units/s for 0.5 s is 5 units in total.
    expect_near(fly.transform().translation, glm::normalize(glm::vec3(0, 1, 1)) * 5.0f);

    // W and S cancel: the transform stays as it was.
    fly.hold(engine::KeyCode::KeyS);
    fly.world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->release(engine::KeyCode::KeyQ);
    const auto before = fly.transform();
    fly.frame(0.5f);
    EXPECT_EQ(fly.transform(), before);

    // Motion without the right button does not turn.
    fly.world().get_resource_mut<engine::Messages<engine::MouseMotion>>()->write({.delta = {50.0f, 0.0f}});
    fly.frame(0.1f);
    EXPECT_EQ(fly.fly().yaw, 0.0f);

    // +10 and -10 pixels cancel; one line notch speeds up by one step.
    auto& wheel = *fly.world().get_resource_mut<engine::Messages<engine::MouseWheel>>();
    wheel.write({.unit = engine::MouseScrollUnit::Pixel, .y = 10.0f});
    wheel.write({.unit = engine::MouseScrollUnit::Pixel, .y = -10.0f});
    fly.frame(0.1f);
    EXPECT_EQ(fly.fly().speed, 10.0f);
    fly.world().get_resource_mut<engine::Messages<engine::MouseWheel>>()->write({.y = 3.0f});
    fly.frame(0.1f);
    EXPECT_FLOAT_EQ(fly.fly().speed, 11.5f);

    // In game with the gameplay screen nothing moves or turns.
    fly.world().insert_resource(DfmCurrentScreen{DfmScreenState::Gameplay});
    fly.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::InGame);
    // The queued state takes effect during this frame. W and S are still both held and no time
    // passes, so the camera cannot move before the gate closes.
    fly.frame(0.0f);
    // Leaves W alone held. With the gate open, the next second would carry the camera 11.5 units
    // forward.
    fly.world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->release(engine::KeyCode::KeyS);
    const auto frozen = fly.transform();
    fly.frame(1.0f);
    EXPECT_EQ(fly.transform(), frozen);
}

TEST(FlyCamera, SceneLoaderPlacesTheCameraThroughThePluginsSeam) {
    FlyApp fly({.yaw = 0.7f, .pitch = -0.55f, .speed = 30.0f});
    fly.app.add_systems(engine::Update, [](engine::Commands commands, engine::Res<scene_loader::SceneLoaderSeams> seams,
                                           engine::Query<engine::Entity, engine::With<MainCamera>> cameras,
                                           engine::Local<bool> done) {
        // Places the camera once only. Repeating it each frame would hide a system that overwrites
        // the placement afterwards.
        if (*done) return;
        *done = true;
        for (auto camera : cameras) seams->place_camera_over_focus(commands, camera, {100.0f, 20.0f, 300.0f});
    });
    fly.frame(0.0f);
    // The seam works through deferred commands, so a second frame gives the changes time to land
    // and the orienting system a chance to run on the new angles.
    fly.frame(0.0f);
    expect_near(fly.transform().translation, {100, 75, 395});
    EXPECT_NEAR(fly.fly().pitch, -0.5248f, 1e-4f);
    EXPECT_EQ(fly.fly().speed, 30.0f);
    expect_near(fly.transform().forward(), glm::normalize(glm::vec3(0, -55, -95)));
}
