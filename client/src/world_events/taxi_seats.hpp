#pragma once
// A taxi passenger keeps its own entity, but while it rides its transform is
// the seat of its host's mount, as the mount's current pose puts that seat.

#include <optional>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include "characters/npc_spawner/mounts.hpp"
#include "core/runtime_thing_asset.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_markers.hpp"
#include "core/remote_player.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::taxi {

// The first node named "link_ride03" in any letter case.
std::optional<std::size_t> taxi_seat_node(std::span<const runtime_thing_asset::RuntimePoseNode> nodes);

// The passenger's world transform: the seat's pose (its translation scaled by
// the mount's X scale) in the host's space, mirrored in X like a body on foot.
engine::Transform taxi_seat_transform(const glm::mat4& seat_pose, float mount_scale_x, const engine::Transform& host);

void sync_taxi_passenger_seats(
    engine::Res<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips,
    engine::Res<yeln_net_client::SelectedCharacterSession> selected,
    engine::Query<const net::server_event_apply::RemotePlayer&, const engine::Transform&,
                  const npc_spawner::MountedPlayer&, engine::Without<TaxiPassenger>,
                  engine::Without<PlayerCharacter>>
        remote_hosts,
    engine::Query<const engine::Transform&, const npc_spawner::MountedPlayer&,
                  engine::With<PlayerCharacter>, engine::Without<TaxiPassenger>>
        local_host,
    engine::Query<const runtime_thing_asset::AnimatedThingInstance&, const runtime_thing_asset::AnimatedThingPose&,
                  const engine::Transform&, engine::Without<TaxiPassenger>>
        mounts,
    engine::Query<const TaxiPassenger&, engine::Mut<engine::Transform>> passengers);

}  // namespace yeln_client::taxi
