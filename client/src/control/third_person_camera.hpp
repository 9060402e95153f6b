#pragma once
// The follow camera's state. Only the three values the world entry places
// the camera with live here so far; the camera control that drives them
// comes with player control.

namespace yeln_client::third_person_camera {

struct ThirdPersonCameraState {
    float yaw = 0.0f;    // radians
    float pitch = 0.35f;  // radians, above the horizon
    float distance = 8.0f;
    bool operator==(const ThirdPersonCameraState&) const = default;
};

}  // namespace yeln_client::third_person_camera
