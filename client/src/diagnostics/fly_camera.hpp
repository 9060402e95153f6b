#pragma once
// The free-fly controller the main camera carries.

namespace yeln_client::fly_camera {

// Yaw and pitch in radians; the look direction is
// (sin yaw · cos pitch, sin pitch, cos yaw · cos pitch).
struct FlyCamera {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float speed = 0.0f;
    bool operator==(const FlyCamera&) const = default;
};

}  // namespace yeln_client::fly_camera
