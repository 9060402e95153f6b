#pragma once
// The pose queue every replicated actor keeps: the newest server poses,
// oldest first, replayed a little behind the frame clock. Other players and
// monsters share it, so their motion follows the same rules.

#include <cstddef>
#include <deque>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace yeln_client::net::server_event_apply {

inline constexpr std::size_t POSE_QUEUE_CAPACITY = 8;
inline constexpr float TELEPORT_DISTANCE = 8.0f;  // strictly farther counts as a jump

struct PoseSample {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    double time = 0.0;  // frame-clock seconds
    glm::vec3 position{0.0f};
    bool operator==(const PoseSample&) const = default;
};

using PoseQueue = std::deque<PoseSample>;

}  // namespace yeln_client::net::server_event_apply
