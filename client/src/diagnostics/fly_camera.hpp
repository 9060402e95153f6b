#pragma once
// The free-fly controller of the main camera: the mouse turns it while the
// right button is held, W A S D Q E move it and the wheel sets its speed. It
// acts only outside the game proper and while no other controller owns the
// camera.

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "core/camera.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

namespace yeln_client::fly_camera {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;


inline constexpr float LOOK_SENSITIVITY = 0.004f;
inline constexpr float PITCH_LIMIT = 1.45f;
inline constexpr float SPEED_STEP = 1.15f;
inline constexpr float MIN_SPEED = 2.0f;
inline constexpr float MAX_SPEED = 250.0f;
inline constexpr float PIXELS_PER_WHEEL_LINE = 40.0f;

// Whether the fly camera may act: the free camera mode (or no mode at all),
// and outside the game proper: with the gameplay screen any state but
// InGame, otherwise only the splash.
bool gate_open(const CameraMode* mode, const DfmCurrentScreen* screen, std::optional<ClientState> state);

glm::vec3 view_direction(float yaw, float pitch);
// Horizontal left of a view direction; zero when it looks straight up or down.
glm::vec3 left_of(glm::vec3 forward);

struct MoveKeys {
    bool forward = false, back = false, left = false, right = false, up = false, down = false;
};
// The unnormalised sum of the held directions.
glm::vec3 move_direction(glm::vec3 forward, const MoveKeys& keys);

FlyCamera turned(FlyCamera camera, glm::vec2 mouse_delta);
// One step per frame whatever the amount; `amount` is in wheel lines.
float scrolled_speed(float speed, float amount);
float wheel_lines(const engine::MouseWheel& wheel);

// A transform at `eye`, scale 1, looking along `direction` with +Y up.
engine::Transform looking_along(glm::vec3 eye, glm::vec3 direction);
// Yaw and pitch of a transform's forward vector; speed stays.
void match_angles(FlyCamera& camera, const engine::Transform& transform);

// Looks down on `focus` from 55 up and 95 towards +Z; sets yaw and pitch to match.
engine::Transform place_camera_over_focus(FlyCamera& camera, glm::vec3 focus);

// What every system checks first.
struct FlyGate {
    engine::ResOpt<CameraMode> mode;
    engine::ResOpt<DfmCurrentScreen> screen;
    engine::ResOpt<engine::State<ClientState>> state;
};
bool is_open(const FlyGate& gate);

using MainFlyCameras = engine::Query<engine::Mut<FlyCamera>, engine::With<MainCamera>>;
using MainFlyTransforms = engine::Query<const FlyCamera&, engine::Mut<engine::Transform>, engine::With<MainCamera>>;

void fly_mouse_look(FlyGate gate, engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
                    engine::MessageReader<engine::MouseMotion> motion, MainFlyCameras cameras);
void fly_keyboard_move(FlyGate gate, engine::Res<engine::Time<>> time,
                       engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                       engine::ResOpt<scene_state::ScenePickerState> picker, MainFlyTransforms cameras);
void fly_scroll_adjust_speed(FlyGate gate, engine::MessageReader<engine::MouseWheel> wheel, MainFlyCameras cameras);
void apply_fly_orientation(FlyGate gate, MainFlyTransforms cameras);

void plugin(engine::App& app);

}  // namespace yeln_client::fly_camera
