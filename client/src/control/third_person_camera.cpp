/*
 * Turns mouse motion and wheel steps into a yaw, pitch and distance, and places the camera by them
 * on a sphere around the raised focus.
 */
#include "control/third_person_camera.hpp"

#include <algorithm>
#include <cmath>

namespace yeln_client::third_person_camera {

namespace {
constexpr float LOOK_PER_PIXEL = 0.005f;
constexpr float ZOOM_PER_NOTCH = 0.5f;

// std::clamp keeps a NaN; a NaN input leaves the old value instead.
float clamped_or(float value, float lo, float hi, float previous) {
    return std::isnan(value) ? previous : std::clamp(value, lo, hi);
}
}  // namespace

void apply_mouse_look(ThirdPersonCameraState& state, float dx, float dy) {
    const float yaw = state.yaw - dx * LOOK_PER_PIXEL;
    // Yaw has no range to be clamped to, so a NaN or infinite result is dropped; once stored, it
    // would spoil each later sum.
    if (std::isfinite(yaw)) state.yaw = yaw;
    state.pitch = clamped_or(state.pitch + dy * LOOK_PER_PIXEL, MIN_PITCH, MAX_PITCH, state.pitch);
}

void apply_zoom(ThirdPersonCameraState& state, float wheel_y) {
    state.distance = clamped_or(state.distance - wheel_y * ZOOM_PER_NOTCH, MIN_DISTANCE, MAX_DISTANCE, state.distance);
}

engine::Transform camera_transform(glm::vec3 focus, const ThirdPersonCameraState& state) {
    const glm::vec3 target = focus + glm::vec3(0.0f, FOCUS_HEIGHT, 0.0f);
    // Yaw 0 and pitch 0 put the camera on the +z side. MAX_PITCH stays below 90°, which keeps the
    // view direction off the up vector.
    const glm::vec3 offset(std::sin(state.yaw) * std::cos(state.pitch), std::sin(state.pitch),
                           std::cos(state.yaw) * std::cos(state.pitch));
    return engine::Transform::from_translation(target + state.distance * offset).looking_at(target, {0.0f, 1.0f, 0.0f});
}

}  // namespace yeln_client::third_person_camera
