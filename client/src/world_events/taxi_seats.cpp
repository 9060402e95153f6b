/*
 * Moves each passenger in seat 0 onto the seat node of its host's mount. The system finds the host
 * by character id, follows it to the mount entity, and takes the seat's matrix from the mount's
 * pose at the index the asset's node list gives. That matrix is combined with the host's transform
 * and split back into translation, rotation and scale. If a link in this path is missing, the
 * passenger keeps its last transform.
 */
#include "world_events/taxi_seats.hpp"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace yeln_client::taxi {

namespace {

constexpr std::string_view SEAT_NODE = "link_ride03";

// Only the name is folded, and only its ASCII letters, so SEAT_NODE itself must stay in lower
// case.
bool is_seat_name(std::string_view name) {
    if (name.size() != SEAT_NODE.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != SEAT_NODE[i]) return false;
    }
    return true;
}

// Scale with X signed by the determinant, rotation from the normalised axes.
// A collapsed axis keeps its unit vector so no NaN reaches the transform.
engine::Transform decompose(const glm::mat4& m) {
    // Column lengths lose the sign of a mirror, and quat_cast needs a pure rotation. With scale
    // (-2, 1, 1) the determinant is -2 and the lengths are 2, 1, 1; the sign makes X -2 again, and
    // dividing column 0 by it gives an unmirrored axis.
    const float sign = glm::determinant(m) < 0.0f ? -1.0f : 1.0f;
    const glm::vec3 scale(glm::length(glm::vec3(m[0])) * sign, glm::length(glm::vec3(m[1])),
                          glm::length(glm::vec3(m[2])));
    glm::mat3 axes(1.0f);
    for (int c = 0; c < 3; ++c) {
        // Written as a negated test so that a NaN length is skipped too.
        if (!(std::abs(scale[c]) > 1e-12f)) continue;
        const glm::vec3 column = glm::vec3(m[c]) / scale[c];
        if (std::isfinite(column.x) && std::isfinite(column.y) && std::isfinite(column.z)) axes[c] = column;
    }
    engine::Transform out;
    glm::quat q = glm::quat_cast(axes);
    const float length = glm::length(q);
    out.rotation = std::isfinite(length) && length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    out.translation = glm::vec3(m[3]);
    out.scale = scale;
    return out;
}

}  // namespace

std::optional<std::size_t> taxi_seat_node(std::span<const runtime_thing_asset::RuntimePoseNode> nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (is_seat_name(nodes[i].name)) return i;
    return std::nullopt;
}

engine::Transform taxi_seat_transform(const glm::mat4& seat_pose, float mount_scale_x, const engine::Transform& host) {
    engine::Transform seat = decompose(seat_pose);
    // A seat at (0, 2, 0) on a mount of scale 1.5 lands at (0, 3, 0) in the host's space; the
    // seat's own rotation and scale are not touched.
    seat.translation *= mount_scale_x;
    const glm::mat4 world = host.compute_matrix() * seat.compute_matrix();
    engine::Transform placed = decompose(world);
    // Two mirrored inputs cancel out to a positive X, so the sign is forced here rather than taken
    // from the product.
    placed.scale.x = -std::abs(placed.scale.x);
    return placed;
}

// The Without<TaxiPassenger> filters keep the transforms read here apart from the ones written,
// and mean that a passenger is never taken as a host.
void sync_taxi_passenger_seats(
    engine::Res<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips,
    engine::Res<yeln_net_client::SelectedCharacterSession> selected,
    engine::Query<const net::server_event_apply::RemotePlayer&, const engine::Transform&,
                  const npc_spawner::MountedPlayer&, engine::Without<TaxiPassenger>, engine::Without<PlayerCharacter>>
        remote_hosts,
    engine::Query<const engine::Transform&, const npc_spawner::MountedPlayer&, engine::With<PlayerCharacter>,
                  engine::Without<TaxiPassenger>>
        local_host,
    engine::Query<const runtime_thing_asset::AnimatedThingInstance&, const runtime_thing_asset::AnimatedThingPose&,
                  const engine::Transform&, engine::Without<TaxiPassenger>>
        mounts,
    engine::Query<const TaxiPassenger&, engine::Mut<engine::Transform>> passengers) {
    if (passengers.is_empty()) return;
    const std::optional<std::string> local_id =
        selected->character_id ? std::optional<std::string>(selected->character_id->to_string()) : std::nullopt;
    for (auto [passenger, transform] : passengers) {
        if (passenger.seat_index != 0) continue;
        const engine::Transform* host = nullptr;
        const npc_spawner::MountedPlayer* ride = nullptr;
        for (auto [player, host_transform, mounted] : remote_hosts)
            if (player.character_id == passenger.host_character_id) {
                host = &host_transform;
                ride = &mounted;
                break;
            }
        if (!host && local_id && *local_id == passenger.host_character_id) {
            for (auto [host_transform, mounted] : local_host) {
                host = &host_transform;
                ride = &mounted;
                break;
            }
        }
        if (!host) continue;
        const auto mount = mounts.get(ride->mount);
        if (!mount) continue;
        const auto& [instance, pose, mount_transform] = *mount;
        const auto* asset = clips->get(instance.asset.id());
        if (!asset || asset->nodes.empty()) continue;
        const auto node = taxi_seat_node(asset->nodes);
        // The index comes from the asset and the matrices from the instance's pose, so it is
        // checked against the pose's own size.
        if (!node || *node >= pose.node_world_matrices.size()) continue;
        transform.write() = taxi_seat_transform(pose.node_world_matrices[*node], mount_transform.scale.x, *host);
    }
}

}  // namespace yeln_client::taxi
