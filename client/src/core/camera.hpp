#pragma once
// The main camera's free-fly state and the set its systems run in: the
// pre-game views and the previews order around the set and find the camera
// by the component, without reaching into the fly camera itself.

namespace yeln_client::fly_camera {

// Yaw and pitch in radians; the look direction is
// (sin yaw · cos pitch, sin pitch, cos yaw · cos pitch). Speed in world
// units per second.
struct FlyCamera {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float speed = 0.0f;
    bool operator==(const FlyCamera&) const = default;
};

// The four systems, chained, in Update; camera followers order after it.
struct FlyCameraSystems {};

}  // namespace yeln_client::fly_camera
