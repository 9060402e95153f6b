#pragma once
// The follow camera's state and the pose it gives the main camera around a
// focus: the world entry places the camera with it, and the camera tracking
// turns and zooms it with the mouse.

#include <glm/vec3.hpp>

#include "engine/transform/transform.hpp"

namespace yeln_client::third_person_camera {

inline constexpr float MIN_PITCH = 0.08726646f;  // 5°
inline constexpr float MAX_PITCH = 1.4835298f;   // 85°
inline constexpr float MIN_DISTANCE = 2.0f;
inline constexpr float MAX_DISTANCE = 30.0f;
inline constexpr float FOCUS_HEIGHT = 1.5f;

struct ThirdPersonCameraState {
    float yaw = 0.0f;            // radians about the world y axis, unbounded
    float pitch = 0.34906584f;   // radians above the horizon
    float distance = 8.0f;
    bool operator==(const ThirdPersonCameraState&) const = default;
};

// Mouse motion while the right button is held: yaw −= dx · 0.005, pitch += dy · 0.005 (clamped).
void apply_mouse_look(ThirdPersonCameraState& state, float dx, float dy);
// One wheel message: distance −= y · 0.5, within 2 … 30.
void apply_zoom(ThirdPersonCameraState& state, float wheel_y);
// The camera at the state's distance from the focus raised by 1.5, looking at it.
engine::Transform camera_transform(glm::vec3 focus, const ThirdPersonCameraState& state);

}  // namespace yeln_client::third_person_camera
