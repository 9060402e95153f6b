/*
 * Checks how the third-person camera answers mouse look, zoom, button holds, a taxi ride and the
 * interface under the pointer. The first test calls the look and zoom functions on a bare state.
 * The others run the tracking system in a small app: a test writes input messages, buttons or
 * resources into the world, runs a frame, then reads the camera state or transform back. Input has
 * to be in place before the frame that should see it, and the camera state carries over from frame
 * to frame.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <glm/geometric.hpp>

#include "control/camera_tracking.hpp"
#include "engine/app/app.hpp"

using namespace yeln_client;
using namespace yeln_client::player_movement;
using client_state::ClientState;
using third_person_camera::apply_mouse_look;
using third_person_camera::apply_zoom;

TEST(CameraTracking, PitchAndZoomStayInTheirRanges) {
    ThirdPersonCameraState s;
    // Ten notches end on 3.0 and the next takes off 0.5. Of the two after that, the first reaches
    // 2.0 and the second would give 1.5, so it shows the near limit.
    for (int i = 0; i < 10; ++i) apply_zoom(s, 1.0f);
    EXPECT_FLOAT_EQ(s.distance, 3.0f);
    apply_zoom(s, 1.0f);
    EXPECT_FLOAT_EQ(s.distance, 2.5f);
    apply_zoom(s, 1.0f);
    apply_zoom(s, 1.0f);
    EXPECT_FLOAT_EQ(s.distance, 2.0f);
    // An oversized step lands on the far limit instead of being ignored.
    apply_zoom(s, -100.0f);
    EXPECT_FLOAT_EQ(s.distance, 30.0f);

    apply_mouse_look(s, 0.0f, -1000.0f);
    EXPECT_FLOAT_EQ(s.pitch, 0.08726646f);  // 5°
    apply_mouse_look(s, 0.0f, 1000.0f);
    EXPECT_FLOAT_EQ(s.pitch, 1.4835298f);  // 85°
    // Yaw moves by -0.005 radians per unit of motion: each call adds 5, ten add 50, almost eight
    // full turns.
    for (int i = 0; i < 10; ++i) apply_mouse_look(s, -1000.0f, 0.0f);
    EXPECT_FLOAT_EQ(s.yaw, 50.0f);  // no wrapping
    // NaN fails every comparison, so a plain clamp would let it through and spoil the pitch for
    // good; the last good value must stay.
    apply_mouse_look(s, 0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.pitch, 1.4835298f);
}

namespace {

struct CameraApp {
    engine::App app;
    engine::Entity player, camera;
    CameraApp() {
        app.init_resource<engine::ButtonInput<engine::MouseButton>>();
        app.add_messages<engine::MouseMotion, engine::MouseWheel, engine::PointerPress>();
        app.insert_state(ClientState::InGame);
        app.init_resource<CameraMode>();
        app.init_resource<ThirdPersonCameraState>();
        app.add_systems(engine::Update, camera_tracking_system);
        player = app.world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(10, 0, 10));
        camera = app.world().spawn(MainCamera{}, engine::Transform{});
    }
    // ASSERT_TRUE returns only from this helper, so a failed update marks the test as failed but
    // its remaining lines still run.
    void frame() { ASSERT_TRUE(app.update().has_value()); }
    void motion(float dx, float dy) { engine::inject_mouse_motion(app.world(), {dx, dy}); }
    // Returns a copy, so a value taken before a frame can be compared with the one after it.
    ThirdPersonCameraState state() { return *app.world().get_resource<ThirdPersonCameraState>(); }
    glm::vec3 camera_at() { return app.world().get<engine::Transform>(camera)->translation; }
};

}  // namespace

TEST(CameraTracking, OrbitsThePlayerAndTurnsOnlyWithTheRightButton) {
    CameraApp t;
    t.motion(50, 0);  // no button: consumed without effect
    t.frame();
    EXPECT_FLOAT_EQ(t.state().yaw, 0.0f);
    EXPECT_EQ(t.app.world().get_resource<CameraMode>()->value, 1);
    const ThirdPersonCameraState s = t.state();
    // The focus is 1.5 above the player's origin. At yaw 0 the offset has no x part: the pitch's
    // sine lifts the camera and its cosine moves it back along +z.
    const glm::vec3 expected = glm::vec3(10, 1.5f, 10) + s.distance * glm::vec3(0, std::sin(s.pitch), std::cos(s.pitch));
    EXPECT_NEAR(glm::distance(t.camera_at(), expected), 0.0f, 1e-4f);
    const glm::vec3 look = t.app.world().get<engine::Transform>(t.camera)->forward();
    EXPECT_NEAR(glm::dot(look, glm::normalize(glm::vec3(10, 1.5f, 10) - expected)), 1.0f, 1e-5f);

    t.app.world().get_resource_mut<engine::ButtonInput<engine::MouseButton>>()->press(engine::MouseButton::Right);
    t.frame();  // the earlier motion is not replayed
    EXPECT_FLOAT_EQ(t.state().yaw, 0.0f);
    t.motion(-100, 0);
    t.frame();
    EXPECT_FLOAT_EQ(t.state().yaw, 0.5f);
}

// A right-button drag turns the camera only when its press fell on the
// world: one a panel took keeps the camera still for the whole hold, even
// after the pointer leaves the panel; the next press over the world turns it.
TEST(CameraTracking, ADragThatStartsOnAPanelDoesNotTurnTheCamera) {
    CameraApp t;
    auto& buttons = *t.app.world().get_resource_mut<engine::ButtonInput<engine::MouseButton>>();
    t.app.world().get_resource_mut<engine::Messages<engine::PointerPress>>()->write(
        {t.camera, engine::MouseButton::Right, {300, 300}, true});
    buttons.press(engine::MouseButton::Right);
    t.motion(-100, 0);
    t.frame();
    // Ends the press edge but leaves the button held, so the next frame sees a continued hold. The
    // fixture has no system that does this between frames.
    t.app.world().get_resource_mut<engine::ButtonInput<engine::MouseButton>>()->clear();
    t.motion(-100, 0);
    t.frame();
    EXPECT_FLOAT_EQ(t.state().yaw, 0.0f) << "the panel's press";

    auto& input = *t.app.world().get_resource_mut<engine::ButtonInput<engine::MouseButton>>();
    input.release(engine::MouseButton::Right);
    // The release gets its own frame, so the refused hold ends before the new press begins.
    t.frame();
    input.clear();
    input.press(engine::MouseButton::Right);
    t.motion(-100, 0);
    t.frame();
    // Only the last of the three motions counts: -100 gives 0.5, where all three would give 1.5.
    EXPECT_FLOAT_EQ(t.state().yaw, 0.5f) << "a press over the world";
}

TEST(CameraTracking, FollowsTheTaxiHostWhenItIsThere) {
    CameraApp t;
    t.app.world().insert(t.player, taxi::TaxiPassenger{"host", 1});
    t.frame();  // the host is not spawned yet: the local player is the focus
    // At yaw 0 the camera's x equals its focus's x, so this one coordinate tells who is followed.
    EXPECT_NEAR(t.camera_at().x, 10.0f, 1e-3f);
    // A decoy spawned first: the host must be found by its character id, not by being the first
    // remote player.
    t.app.world().spawn(net::server_event_apply::RemotePlayer{.character_id = "other"},
                        engine::Transform::from_xyz(-50, 0, 0));
    t.app.world().spawn(net::server_event_apply::RemotePlayer{.character_id = "host"},
                        engine::Transform::from_xyz(50, 0, 0));
    t.frame();
    EXPECT_NEAR(t.camera_at().x, 50.0f, 1e-3f);
}

// The wheel zooms over the world only: where the interface draws under the
// pointer (a form's control, a window's node) it belongs to the interface; a
// form's empty part lets it through to the camera.
TEST(CameraTracking, TheWheelOverWhatTheInterfaceDrawsDoesNotZoom) {
    CameraApp t;
    engine::Window window;
    window.set_physical_cursor_position(glm::vec2(100, 600));
    t.app.world().spawn(std::move(window), engine::PrimaryWindow{});
    // Scrolls one line outwards and returns the growth in distance. The distance carries over
    // between cases, so each is measured against its own start; at the far limit of 30 it could
    // not grow.
    const auto turn = [&] {
        const float before = t.state().distance;
        t.app.world().get_resource_mut<engine::Messages<engine::MouseWheel>>()->write(
            {engine::MouseScrollUnit::Line, 0, -1, engine::Entity{}});
        t.frame();
        return t.state().distance - before;
    };
    using panel_covers::PanelCovers;
    // The box spans x 0 to 250 and y 507 to 692, so the cursor at (100, 600) is inside it.
    const PanelCovers chat_log{{{{0, 507}, {250, 692}}}, {}};
    struct Case {
        const char* where;
        PanelCovers covers;
        bool blocked;
        bool zooms;
    };
    const Case cases[] = {
        {"over the chat log's drawn list", chat_log, false, false},
        {"over a window's node", {}, true, false},
        {"over a form's empty part, its whole box a label cover", {{{{0, 0}, {50, 50}}}, {{{0, 400}, {400, 700}}}}, false,
         true},
        {"with nothing gathered", {}, false, true},
    };
    for (const auto& c : cases) {
        t.app.world().insert_resource(c.covers);
        t.app.world().insert_resource(engine::HoveredNode{std::nullopt, c.blocked});
        EXPECT_EQ(turn() > 0.0f, c.zooms) << c.where;
    }
    // The cover stays and only the cursor moves: x 800 is past the box's edge at 250, so the wheel
    // zooms again.
    t.app.world().insert_resource(chat_log);
    t.app.world().insert_resource(engine::HoveredNode{});
    for (auto w : engine::query<engine::Mut<engine::Window>>(t.app.world())) w.write().set_physical_cursor_position(glm::vec2(800, 300));
    EXPECT_GT(turn(), 0.0f) << "over the world";
}
