/*
 * Moves the main camera around its focus each frame. Mouse motion and wheel steps change a copy of
 * the orbit state, and the camera's pose is computed from that state and the focus point.
 * CameraDrag remembers between frames whether the current right-button hold began in the world.
 */
#include "control/camera_tracking.hpp"

#include <vector>

namespace yeln_client::player_movement {

using client_state::ClientState;

// A blocking node under the pointer decides at once; otherwise the visible forms of the primary
// window are tested. Without such a window the wheel goes to the camera.
bool wheel_over_ui(const WheelTargets& targets) {
    if (targets.hovered && targets.hovered->blocked) return true;
    const auto window = targets.windows.single();
    return window && ui_press::cursor_over_visible_form(**window, targets.covers ? &*targets.covers : nullptr);
}

void camera_tracking_system(engine::MessageReader<engine::MouseMotion> motion,
                            engine::MessageReader<engine::MouseWheel> wheel,
                            engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
                            engine::Res<engine::State<ClientState>> state, engine::ResMut<CameraMode> mode,
                            engine::ResMut<ThirdPersonCameraState> camera_state, TrackedPlayerQuery players,
                            TrackedRemoteQuery remotes, TrackingCameraQuery cameras, WheelTargets wheel_targets,
                            ui_press::UiPressCover ui, engine::Local<CameraDrag> drag) {
    // Read every frame, so that a press is never taken for a later frame's.
    const auto taken = ui_press::presses_taken_by_ui(ui);
    // Written only in the frame of the press, so the answer holds for the whole drag. It comes
    // before the state check so that a press made outside the game is recorded too.
    if (buttons->just_pressed(engine::MouseButton::Right)) drag->world_press = !taken.taken(engine::MouseButton::Right);
    if (state->get() != ClientState::InGame) return;
    mode.set_if_neq(CameraMode{1});
    // Motion and wheel read past now, so nothing of a stopped frame is replayed later.
    std::vector<glm::vec2> motions;
    for (const engine::MouseMotion& m : motion.read()) motions.push_back(m.delta);
    std::vector<float> wheels;
    for (const engine::MouseWheel& w : wheel.read()) wheels.push_back(w.y);
    // One test covers the whole frame: over the interface, all its wheel steps are dropped.
    if (!wheels.empty() && wheel_over_ui(wheel_targets)) wheels.clear();
    auto player_it = players.begin();
    if (player_it == players.end()) return;
    auto camera = cameras.single();
    if (!camera) return;
    const auto [player_transform, passenger] = *player_it;

    ThirdPersonCameraState next = *camera_state;
    if (buttons->pressed(engine::MouseButton::Right) && drag->world_press)
        for (glm::vec2 d : motions) third_person_camera::apply_mouse_look(next, d.x, d.y);
    for (float y : wheels) third_person_camera::apply_zoom(next, y);
    camera_state.set_if_neq(next);

    // The player remains the focus when a passenger's host is not among the remote players.
    glm::vec3 focus = player_transform.translation;
    if (passenger) {
        for (auto [remote, transform] : remotes) {
            if (remote.character_id == passenger->host_character_id) {
                focus = transform.translation;
                break;
            }
        }
    }
    const engine::Transform pose = third_person_camera::camera_transform(focus, next);
    // Starts from the current transform so that the camera's scale is kept; only translation and
    // rotation are replaced.
    engine::Transform placed = **camera;
    placed.translation = pose.translation;
    placed.rotation = pose.rotation;
    camera->set_if_neq(placed);
}

}  // namespace yeln_client::player_movement
