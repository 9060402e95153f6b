/*
 * Lets mouse and keyboard fly the main camera while the gate is open. Yaw, pitch and speed live in
 * FlyCamera: mouse look and the wheel change them, the keys move the transform along the resulting
 * view direction, and apply_fly_orientation then rebuilds the rotation from the angles. Code that
 * sets the rotation directly must therefore also update the angles, for which match_angles exists.
 * The plugin also gives the scene loader a callback that places the camera over a new scene.
 */
#include "diagnostics/fly_camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "scene/scene_loader.hpp"

namespace yeln_client::fly_camera {

namespace {
using yeln_dfm_client::controller::screen_state::DfmScreenState;
}  // namespace

// A missing mode does not block the camera, but a missing client state does. Without the gameplay
// screen, any state other than Splash keeps the gate shut.
bool gate_open(const CameraMode* mode, const DfmCurrentScreen* screen, std::optional<ClientState> state) {
    if (mode && mode->value != 0) return false;
    if (!state) return false;
    if (screen && screen->screen == DfmScreenState::Gameplay) return *state != ClientState::InGame;
    return *state == ClientState::Splash;
}

bool is_open(const FlyGate& gate) {
    std::optional<ClientState> state;
    if (gate.state) state = gate.state->get();
    return gate_open(gate.mode ? &*gate.mode : nullptr, gate.screen ? &*gate.screen : nullptr, state);
}

// Yaw 0 looks along +Z and a quarter turn along +X; positive pitch looks up. The result has unit
// length, and match_angles is the inverse.
glm::vec3 view_direction(float yaw, float pitch) {
    return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
}

glm::vec3 left_of(glm::vec3 forward) {
    // This is +Y crossed with forward: looking along +Z gives +X. Normalising keeps the sideways
    // part at full strength when the view is steep.
    const glm::vec3 left{forward.z, 0.0f, -forward.x};
    const float length = glm::length(left);
    return length > 0.0f ? left / length : glm::vec3(0.0f);
}

// Forward and back follow the pitch, so W climbs when looking up, while up and down use the
// world's vertical axis. Opposite keys cancel out.
glm::vec3 move_direction(glm::vec3 forward, const MoveKeys& keys) {
    const glm::vec3 left = left_of(forward);
    glm::vec3 d{0.0f};
    if (keys.forward) d += forward;
    if (keys.back) d -= forward;
    if (keys.left) d += left;
    if (keys.right) d -= left;
    if (keys.up) d += glm::vec3(0.0f, 1.0f, 0.0f);
    if (keys.down) d += glm::vec3(0.0f, -1.0f, 0.0f);
    return d;
}

FlyCamera turned(FlyCamera camera, glm::vec2 mouse_delta) {
    camera.yaw -= mouse_delta.x * LOOK_SENSITIVITY;
    // The limit lies just short of a right angle (about 1.571), so the view cannot be turned onto
    // the vertical, where +Y no longer fixes the camera's roll. Moving the mouse by 100 changes an
    // angle by 0.4 radians.
    camera.pitch = std::clamp(camera.pitch - mouse_delta.y * LOOK_SENSITIVITY, -PITCH_LIMIT, PITCH_LIMIT);
    return camera;
}

// Steps multiply, so they feel alike at low and high speed: 100 becomes 115, while 240 stops at
// the maximum of 250.
float scrolled_speed(float speed, float amount) {
    if (amount > 0.0f) return std::min(speed * SPEED_STEP, MAX_SPEED);
    if (amount < 0.0f) return std::max(speed / SPEED_STEP, MIN_SPEED);
    return speed;
}

float wheel_lines(const engine::MouseWheel& wheel) {
    return wheel.unit == engine::MouseScrollUnit::Pixel ? wheel.y / PIXELS_PER_WHEEL_LINE : wheel.y;
}

engine::Transform looking_along(glm::vec3 eye, glm::vec3 direction) {
    return engine::Transform::from_translation(eye).looking_at(eye + direction);
}

void match_angles(FlyCamera& camera, const engine::Transform& transform) {
    const glm::vec3 f = transform.forward();
    camera.yaw = std::atan2(f.x, f.z);
    // Rounding can push the component slightly past 1, where asin would return NaN; hence the
    // clamp.
    camera.pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
}

engine::Transform place_camera_over_focus(FlyCamera& camera, glm::vec3 focus) {
    const glm::vec3 eye = focus + glm::vec3(0.0f, 55.0f, 95.0f);
    // The direction is (0, -55, -95), which gives a yaw of half a turn and a pitch of about -0.52.
    const auto transform = looking_along(eye, focus - eye);
    match_angles(camera, transform);
    return transform;
}

void fly_mouse_look(FlyGate gate, engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
                    engine::MessageReader<engine::MouseMotion> motion, MainFlyCameras cameras) {
    if (!is_open(gate) || !buttons->pressed(engine::MouseButton::Right)) return;
    glm::vec2 sum{0.0f};
    for (const auto& m : motion.read()) sum += m.delta;
    if (sum == glm::vec2(0.0f)) return;
    auto camera = cameras.single();
    if (!camera) return;
    camera->set_if_neq(turned(**camera, sum));
}

void fly_keyboard_move(FlyGate gate, engine::Res<engine::Time<>> time,
                       engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                       engine::ResOpt<scene_state::ScenePickerState> picker, MainFlyTransforms cameras) {
    if (!is_open(gate) || (picker && picker->open)) return;
    auto camera = cameras.single();
    if (!camera) return;
    auto& [fly, transform] = *camera;
    using engine::KeyCode;
    const MoveKeys held{.forward = keys->pressed(KeyCode::KeyW),
                        .back = keys->pressed(KeyCode::KeyS),
                        .left = keys->pressed(KeyCode::KeyA),
                        .right = keys->pressed(KeyCode::KeyD),
                        .up = keys->pressed(KeyCode::KeyQ),
                        .down = keys->pressed(KeyCode::KeyE)};
    const glm::vec3 d = move_direction(view_direction(fly.yaw, fly.pitch), held);
    // Also stops when held keys cancel out, as with W and S together; normalising a zero vector
    // would put NaN into the position.
    if (!(glm::dot(d, d) > 0.0f)) return;
    // Normalising first makes diagonal flight no faster than straight flight. A speed of 20 over a
    // 0.05-second frame moves the camera by 1 unit.
    transform.write().translation += glm::normalize(d) * fly.speed * time->delta_secs();
}

void fly_scroll_adjust_speed(FlyGate gate, engine::MessageReader<engine::MouseWheel> wheel, MainFlyCameras cameras) {
    if (!is_open(gate)) return;
    float sum = 0.0f;
    for (const auto& w : wheel.read()) sum += wheel_lines(w);
    if (sum == 0.0f) return;
    auto camera = cameras.single();
    if (!camera) return;
    FlyCamera next = **camera;
    next.speed = scrolled_speed(next.speed, sum);
    camera->set_if_neq(next);
}

void apply_fly_orientation(FlyGate gate, MainFlyTransforms cameras) {
    if (!is_open(gate)) return;
    for (auto [fly, transform] : cameras) {
        // Starts from a copy, so that translation and scale survive and only the rotation is
        // replaced.
        engine::Transform next = *transform;
        next.rotation = looking_along(next.translation, view_direction(fly.yaw, fly.pitch)).rotation;
        transform.set_if_neq(next);
    }
}

void plugin(engine::App& app) {
    app.configure_sets(engine::Update, engine::set<FlyCameraSystems>());
    // The order matters: the keys move along the direction the mouse has just set, and the
    // rotation is rebuilt last from the final angles and position.
    app.add_systems(engine::Update,
                    engine::chain(fly_mouse_look, fly_keyboard_move, fly_scroll_adjust_speed, apply_fly_orientation)
                        .in_set<FlyCameraSystems>());
    // The scene loader looks down on each freshly loaded scene through this.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    app.world().get_resource_mut<scene_loader::SceneLoaderSeams>()->place_camera_over_focus =
        [](engine::Commands& commands, engine::Entity camera, glm::vec3 focus) {
            // The change is queued, so the camera may have lost its components, or be gone, by the
            // time it runs; the null check then leaves everything as it is.
            commands.queue([camera, focus](engine::World& world) {
                auto fly = world.get_mut<FlyCamera>(camera);
                auto transform = world.get_mut<engine::Transform>(camera);
                if (!fly || !transform) return;
                // The copy carries the current speed through, since only yaw and pitch are
                // replaced.
                FlyCamera angles = *fly;
                transform.set_if_neq(place_camera_over_focus(angles, focus));
                fly.set_if_neq(angles);
            });
        };
}

}  // namespace yeln_client::fly_camera
