#pragma once
// Other players and monsters are shown by replaying the poses the server
// sent, a fixed delay behind the frame clock, so that records arriving at an
// uneven pace still give smooth motion.

#include <deque>
#include <optional>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "core/pose_sample.hpp"
#include "engine/transform/transform.hpp"
#include "core/remote_player.hpp"

namespace yeln_client::net::server_event_apply {

inline constexpr double INTERPOLATION_DELAY_SECONDS = 0.15;
inline constexpr double EXTRAPOLATION_HORIZON_SECONDS = 0.1;
inline constexpr double MIN_SAMPLE_INTERVAL_SECONDS = 1e-6;

struct RemotePlayerInterpolation {
    PoseQueue samples;
    glm::vec3 presented_position{0.0f};
    float speed = 0.0f;  // world units per second

    // Appends a sample; a jump beyond the teleport distance starts the queue
    // over at the new position.
    void push_sample(double time, glm::vec3 position, glm::quat rotation);
    bool operator==(const RemotePlayerInterpolation&) const = default;
};

// The pose at time t: interpolated between the samples around it, held at
// the oldest before them, projected at most a short horizon past the newest.
std::optional<std::pair<glm::vec3, glm::quat>> sample_remote_player_pose(const PoseQueue& samples, double t);

// Drops the samples that no render time from `render_time` on can need,
// keeping the one just before it.
void prune_pose_queue(PoseQueue& samples, double render_time);

void interpolate_remote_player_transforms(
    engine::Res<engine::Time<>> time,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<RemotePlayerInterpolation>, engine::With<RemotePlayer>>
        players);

}  // namespace yeln_client::net::server_event_apply
