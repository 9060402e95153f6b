/*
 * Moves other players along the poses received for them. Samples are queued with their arrival
 * time, and each frame reads the queue at a render time 0.15 seconds in the past, when there is
 * usually a sample on either side. The frame step prunes, samples, writes the transform and then
 * derives the speed that the animation tick reads. Pruning and searching both rely on samples
 * being pushed in rising time order.
 */
#include "world_events/remote_interpolation.hpp"

#include <algorithm>
#include <cmath>

namespace yeln_client::net::server_event_apply {

void RemotePlayerInterpolation::push_sample(double time, glm::vec3 position, glm::quat rotation) {
    if (!samples.empty() && glm::distance(samples.back().position, position) > TELEPORT_DISTANCE) {
        samples.clear();
        // Moved along with the queue, so that the jump does not count as distance travelled in the
        // next speed estimate.
        presented_position = position;
        speed = 0.0f;
    }
    samples.push_back(PoseSample{rotation, time, position});
    while (samples.size() > POSE_QUEUE_CAPACITY) samples.pop_front();
}

namespace {

glm::quat slerp_short(glm::quat a, glm::quat b, float u) {
    float dot = glm::dot(a, b);
    // A quaternion and its negative are the same rotation; flipping one makes the blend take the
    // shorter arc.
    if (dot < 0.0f) {
        b = -b;
        dot = -dot;
    }
    // For nearly equal rotations the sine below approaches zero and the division would break down,
    // so these are blended linearly.
    if (dot > 0.99999988f) return glm::normalize(a * (1.0f - u) + b * u);
    const float theta = std::acos(std::clamp(dot, -1.0f, 1.0f));
    const float s = std::sin(theta);
    return a * (std::sin((1.0f - u) * theta) / s) + b * (std::sin(u * theta) / s);
}

}  // namespace

std::optional<std::pair<glm::vec3, glm::quat>> sample_remote_player_pose(const PoseQueue& samples, double t) {
    if (samples.empty()) return std::nullopt;
    // Returning here for a single sample also guarantees the two samples that the code after the
    // loop reads.
    if (samples.size() == 1 || t <= samples.front().time)
        return std::pair{samples.front().position, samples.front().rotation};
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        const PoseSample& a = samples[i];
        const PoseSample& b = samples[i + 1];
        if (a.time <= t && t <= b.time) {
            // Two samples with the same time would otherwise divide by zero. With samples at 10.0
            // and 10.2, a time of 10.05 gives u = 0.25.
            const double span = std::max(b.time - a.time, MIN_SAMPLE_INTERVAL_SECONDS);
            const float u = static_cast<float>(std::clamp((t - a.time) / span, 0.0, 1.0));
            return std::pair{a.position * (1.0f - u) + b.position * u, slerp_short(a.rotation, b.rotation, u)};
        }
    }
    const PoseSample& n = samples.back();
    const PoseSample& p = samples[samples.size() - 2];
    const glm::vec3 velocity =
        (n.position - p.position) / static_cast<float>(std::max(n.time - p.time, MIN_SAMPLE_INTERVAL_SECONDS));
    const float dt = static_cast<float>(std::min(std::max(t - n.time, 0.0), EXTRAPOLATION_HORIZON_SECONDS));
    return std::pair{n.position + velocity * dt, n.rotation};
}

// With samples at 1.0, 1.1 and 1.2 and a render time of 1.15, just the first goes. The last sample
// is never dropped.
void prune_pose_queue(PoseQueue& samples, double render_time) {
    while (samples.size() >= 2 && samples[1].time <= render_time) samples.pop_front();
}

void interpolate_remote_player_transforms(
    engine::Res<engine::Time<>> time,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<RemotePlayerInterpolation>, engine::With<RemotePlayer>>
        players) {
    const double render_time = time->elapsed_secs_f64() - INTERPOLATION_DELAY_SECONDS;
    // Keeps the speed division finite on a frame of zero length.
    const float delta = std::max(time->delta_secs(), 1e-6f);
    for (auto [transform, interpolation] : players) {
        // Pruning and the speed estimate are bookkeeping; only a new pose is a change.
        auto& state = interpolation.bypass_change_detection();
        prune_pose_queue(state.samples, render_time);
        const auto pose = sample_remote_player_pose(state.samples, render_time);
        if (!pose) {
            state.speed = 0.0f;
            continue;
        }
        const glm::vec3 before = transform->translation;
        engine::Transform moved = *transform;
        moved.translation = pose->first;
        moved.rotation = pose->second;
        transform.set_if_neq(moved);
        // A jump this long is a placement, not travel, and would otherwise flash the run clip at
        // its highest rate.
        if (glm::distance(before, pose->first) > TELEPORT_DISTANCE) {
            state.speed = 0.0f;
        } else {
            state.speed = glm::distance(pose->first, state.presented_position) / delta;
        }
        state.presented_position = pose->first;
    }
}

}  // namespace yeln_client::net::server_event_apply
