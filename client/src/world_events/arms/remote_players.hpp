#pragma once
// The dispatcher's arms about other players: lists, joins, positions, moves,
// leaves, look changes and server-requested actions. Each decides which
// registry operation a record triggers and what to do when the record turns
// out to be about the local character.

#include <optional>
#include <string>

#include "world_events/arms/local_character.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/remote_registry.hpp"
#include "world_events/resources.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/snapshot.hpp"
#include "core/predicted_actions.hpp"

namespace yeln_client::net::server_event_apply {

struct RemotePlayerArmContext {
    RemotePlayerIntake intake;
    const std::optional<std::string>& local_character_id;  // hyphenated lower-case UUID text
    const ChildrenQuery& children;
    const engine::ResMut<PendingObservedPlayerStatuses>& observed_statuses;
    const engine::ResMut<PendingPlayerActions>& actions;
    LocalBodyContext local_body;
    const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted;

    bool is_local(const std::string& id) const { return local_character_id && *local_character_id == id; }
};

// Stores an observed player's statuses for the transform-body system.
void queue_observed_status_sync(const engine::ResMut<PendingObservedPlayerStatuses>& pending,
                                const yeln_protocol::world::ObservedPlayerDto& player);

// The players and observed players of a list, the local character left out.
void apply_remote_player_lists(const std::vector<yeln_protocol::world::WorldPlayerDto>& players,
                               const std::vector<yeln_protocol::world::ObservedPlayerDto>& observed,
                               const RemotePlayerArmContext& ctx);

void apply_player_snapshot(const yeln_protocol::snapshot::PlayerSnapshotEvent& e, const RemotePlayerArmContext& ctx);
void apply_player_joined(const yeln_protocol::presence::PlayerJoinedEvent& e, const RemotePlayerArmContext& ctx);
void apply_observed_player_joined(const yeln_protocol::presence::ObservedPlayerJoinedEvent& e,
                                  const RemotePlayerArmContext& ctx);
void apply_player_position(const yeln_protocol::presence::PlayerPositionEvent& e, const RemotePlayerArmContext& ctx);
void apply_player_transform(const yeln_protocol::presence::PlayerTransformEvent& e, const RemotePlayerArmContext& ctx);
void apply_player_left(const yeln_protocol::presence::PlayerLeftEvent& e, const RemotePlayerArmContext& ctx);
void apply_observed_player_appearance(const yeln_protocol::presence::ObservedPlayerAppearanceEvent& e,
                                      const RemotePlayerArmContext& ctx);
void apply_observed_mount_ride_state(const yeln_protocol::presence::ObservedMountRideStateEvent& e,
                                     const RemotePlayerArmContext& ctx);
void apply_observed_taxi_state(const yeln_protocol::presence::ObservedTaxiStateEvent& e,
                               const RemotePlayerArmContext& ctx);
void apply_player_action(const yeln_protocol::presence::PlayerActionEvent& e, const RemotePlayerArmContext& ctx);

}  // namespace yeln_client::net::server_event_apply
