/*
 * Turns server records about characters into spawns, look changes, movement samples and despawns,
 * keyed by character id. Full records go through queue_or_spawn_remote_player and look-only
 * records through queue_remote_player_visual_change. A bare transform goes to the pending swap if
 * the id has one, and otherwise to the registered body. The registry, the swaps and the pending
 * statuses are shared through the context, so a leave has to clear its id from each of them. Most
 * arms test is_local first, because the local body has its own rebuild path.
 */
#include "world_events/arms/remote_players.hpp"

#include <string_view>
#include <unordered_set>

#include "engine/log/log.hpp"
#include "world_events/equipment_visuals.hpp"

namespace yeln_client::net::server_event_apply {

namespace presence = yeln_protocol::presence;
namespace world = yeln_protocol::world;

void queue_observed_status_sync(const engine::ResMut<PendingObservedPlayerStatuses>& pending,
                                const world::ObservedPlayerDto& player) {
    // write() is reached only when the id has no entry or its list differs, so a repeated record
    // leaves the resource untouched.
    const auto it = pending->by_character.find(player.character_id);
    if (it != pending->by_character.end() && it->second == player.active_combat_statuses) return;
    pending.write().by_character.insert_or_assign(player.character_id, player.active_combat_statuses);
}

namespace {

// Both sources of observed records, the list and the single join, pass through here, so a body and
// its statuses are queued together. The equipment is handed over separately from the converted
// record.
void take_observed(const world::ObservedPlayerDto& observed, const RemotePlayerArmContext& ctx) {
    queue_or_spawn_remote_player(ctx.intake, observed_player_to_world_player(observed), observed.equipment);
    queue_observed_status_sync(ctx.observed_statuses, observed);
}

// The local record moves nothing here: the movement sync's correction rule
// decides the local position. Only a changed look rebuilds the body.
void rebuild_local_look_if_changed(const world::WorldPlayerDto& record, const LocalBodyContext& body) {
    const auto& roots = body.queries.roots;
    // With no body, or with several, there is no single look to compare against, so the record
    // goes straight to update_local_body.
    if (roots.count() == 1) {
        const auto [root, transform, built_from, passenger, recipe, name] = *roots.begin();
        // The look is worked out from the record together with the current cosmetics, equipment
        // and costume option, so a change in any of these also counts as a difference. A body
        // without a stored look is rebuilt.
        const auto state = local_player_visual_state(record, body.cosmetics.items, body.equipment.items,
                                                     costume_mode_of(body.options));
        if (built_from && *built_from == state) return;
    }
    update_local_body(body, record);
}

}  // namespace

namespace {

// How many records of a list are taken: past the cap each would only push
// out one listed before it. A repeated id is warned about once.
template <class Record, class IdOf>
std::size_t bounded_list_length(const std::vector<Record>& list, IdOf id_of, WorldRecordBounds* bounds,
                                std::unordered_set<std::string_view>& seen) {
    // Without bounds there is neither a cap nor a search for repeats, and the whole list is taken.
    std::size_t count = list.size();
    if (!bounds) return count;
    if (count > MAX_REMOTE_PLAYERS) {
        // The id reported is the first one left out, at index MAX_REMOTE_PLAYERS.
        bounds->warn_once(BoundedRecord::RemotePlayer, BoundBreach::LiveCap, id_of(list[MAX_REMOTE_PLAYERS]));
        count = MAX_REMOTE_PLAYERS;
    }
    // The search ends at the first repeat but does not shorten the count. For the ids a, b, a, b
    // it warns about a at index 2 and still returns 4, so the later records are applied too.
    for (std::size_t i = 0; i < count; ++i)
        if (!seen.insert(id_of(list[i])).second) {
            bounds->warn_once(BoundedRecord::RemotePlayer, BoundBreach::Duplicate, id_of(list[i]));
            break;
        }
    return count;
}

}  // namespace

void apply_remote_player_lists(const std::vector<world::WorldPlayerDto>& players,
                               const std::vector<world::ObservedPlayerDto>& observed,
                               const RemotePlayerArmContext& ctx) {
    // The set holds views into the id strings of both lists, so neither list may change while it
    // is in use.
    std::unordered_set<std::string_view> seen;
    const std::size_t listed = bounded_list_length(
        players, [](const world::WorldPlayerDto& p) -> std::string_view { return p.character.id; },
        ctx.intake.bounds, seen);
    // The local character is skipped only after the cap is applied, so its record uses up one of
    // the places. No equipment is passed here, as only observed records bring one.
    for (std::size_t i = 0; i < listed; ++i)
        if (!ctx.is_local(players[i].character.id)) queue_or_spawn_remote_player(ctx.intake, players[i], {});
    // The observed list describes players of its own; an id of both lists is no repeat.
    seen.clear();
    const std::size_t watched = bounded_list_length(
        observed, [](const world::ObservedPlayerDto& p) -> std::string_view { return p.character_id; },
        ctx.intake.bounds, seen);
    // Observed records are applied second, so for an id in both lists the observed one has the
    // last word.
    for (std::size_t i = 0; i < watched; ++i)
        if (!ctx.is_local(observed[i].character_id)) take_observed(observed[i], ctx);
}

void apply_player_snapshot(const yeln_protocol::snapshot::PlayerSnapshotEvent& e, const RemotePlayerArmContext& ctx) {
    apply_remote_player_lists(e.players, e.observed_players, ctx);
}

void apply_player_joined(const presence::PlayerJoinedEvent& e, const RemotePlayerArmContext& ctx) {
    const auto& c = e.player.character;
    if (ctx.is_local(c.id)) return;
    engine::log::info(LOG_TARGET, "Remote player joined: {} (ID: {})", c.name, c.id);
    queue_or_spawn_remote_player(ctx.intake, e.player, {});
}

void apply_observed_player_joined(const presence::ObservedPlayerJoinedEvent& e, const RemotePlayerArmContext& ctx) {
    if (ctx.is_local(e.player.character_id)) return;
    engine::log::info(LOG_TARGET, "Remote player joined: {} (ID: {})", e.player.name, e.player.character_id);
    take_observed(e.player, ctx);
}

void apply_player_position(const presence::PlayerPositionEvent& e, const RemotePlayerArmContext& ctx) {
    if (ctx.is_local(e.player.character.id)) {
        rebuild_local_look_if_changed(e.player, ctx.local_body);
        return;
    }
    queue_or_spawn_remote_player(ctx.intake, e.player, {});
}

void apply_player_transform(const presence::PlayerTransformEvent& e, const RemotePlayerArmContext& ctx) {
    // A transform carries no look, so for the local character there is nothing to rebuild.
    if (ctx.is_local(e.character_id)) return;
    const auto& in = ctx.intake;
    // The pose is worked out before the branches, so a pending swap and a live body get the same
    // terrain-corrected position.
    const glm::vec3 position = raised_to_terrain({e.position.x, e.position.y, e.position.z}, in.terrain);
    const glm::quat rotation = player_rotation_from_yaw(e.yaw_degrees);
    // While a swap is pending for this id, the move is stored in the swap and the current body
    // gets no sample. The at() below cannot throw, because contains() has just found the key.
    if (in.swaps->by_character.contains(e.character_id)) {
        auto& swap = in.swaps.write().by_character.at(e.character_id);
        swap.position = position;
        swap.rotation = rotation;
        swap.time = in.now;
        return;
    }
    const auto it = in.registry->entities.find(e.character_id);
    // An unknown id is dropped, since a transform carries no look to build a body from.
    if (it == in.registry->entities.end()) return;
    auto fetched = in.players.get(it->second);
    // The registered entity may be one the query does not see yet, or one without interpolation.
    // It is then placed directly. If that fails, the registry entry is removed, and later
    // transforms for the id end at the lookup above until it is registered again.
    if (!fetched || !std::get<2>(*fetched)) {
        if (!place_spawned_remote_player(in, it->second, position, rotation))
            in.registry.write().entities.erase(e.character_id);
        return;
    }
    // The body is not moved here; the pose is added as a sample stamped with the current time.
    std::get<2>(*fetched).write().push_sample(in.now, position, rotation);
}

void apply_player_left(const presence::PlayerLeftEvent& e, const RemotePlayerArmContext& ctx) {
    const std::string& id = e.character_id;
    engine::log::info(LOG_TARGET, "Remote player left: ID {}", id);
    // Each map is checked before write(), so a leave for an id it does not hold leaves it
    // untouched.
    if (ctx.intake.swaps->by_character.contains(id)) ctx.intake.swaps.write().by_character.erase(id);
    if (ctx.observed_statuses->by_character.contains(id)) ctx.observed_statuses.write().by_character.erase(id);
    // Takes down the entity with its children and, where a kept record exists, notes it there as
    // despawned.
    const auto take_down = [&](engine::Entity entity) {
        despawn_entity_tree(ctx.intake.commands, ctx.children, entity);
        if (ctx.intake.kept) ctx.intake.kept->players_despawned.insert(entity);
    };
    // The registry also knows a body spawned earlier in this run, which no query sees yet.
    std::optional<engine::Entity> registered;
    // The entity is copied out before the erase, which invalidates the iterator. The arrival entry
    // is forgotten along with the registration.
    if (const auto it = ctx.intake.registry->entities.find(id); it != ctx.intake.registry->entities.end()) {
        registered = it->second;
        take_down(it->second);
        ctx.intake.registry.write().entities.erase(id);
        ctx.intake.registry.write().arrivals.forget(id);
    }
    // Sweeps up bodies that carry the id but are not the registered one. The registered body can
    // still be listed by the query, so it is skipped to avoid a second despawn. With nothing
    // registered, the empty optional differs from every entity and each match is taken down.
    for (auto [entity, player, interpolation, transform, recipe] : ctx.intake.players)
        if (player->character_id == id && entity != registered) take_down(entity);
}

void apply_observed_player_appearance(const presence::ObservedPlayerAppearanceEvent& e,
                                      const RemotePlayerArmContext& ctx) {
    if (ctx.is_local(e.character_id)) return;
    // Only the equipment is named in the change; the other members keep their defaults.
    queue_remote_player_visual_change(ctx.intake, e.character_id, VisualChange{.equipment = e.equipment});
}

void apply_observed_mount_ride_state(const presence::ObservedMountRideStateEvent& e,
                                     const RemotePlayerArmContext& ctx) {
    if (ctx.is_local(e.character_id)) return;
    // An event without a mount still queues a change, with this optional left empty.
    std::optional<yeln_protocol::items::CharacterMountDto> mount;
    if (e.mount) mount = observed_mount_to_character_mount(*e.mount);
    queue_remote_player_visual_change(ctx.intake, e.character_id, VisualChange{.mount = std::move(mount)});
}

void apply_observed_taxi_state(const presence::ObservedTaxiStateEvent& e, const RemotePlayerArmContext& ctx) {
    if (!ctx.is_local(e.character_id)) {
        queue_remote_player_visual_change(ctx.intake, e.character_id,
                                          VisualChange{.taxi = std::pair{e.taxi_host_character_id, e.taxi_seat_index}});
        return;
    }
    // The local body is rebuilt without its mount, on the new seat.
    const auto& body = ctx.local_body;
    // Without a catalog or its archives the body stays as it is, but the local taxi visual below
    // is reset all the same.
    if (body.catalog && body.catalog->archives) {
        auto visuals = local_equipment_visuals(body.cosmetics.items, body.equipment.items,
                                               costume_mode_of(body.options), SlotVisual{});
        respawn_local_player_for_appearance(body.commands, body.queries, body.assets, *body.catalog->archives,
                                            std::move(visuals),
                                            GivenTaxiSeat{e.taxi_host_character_id, e.taxi_seat_index});
    }
    body.local_taxi_visual.set_if_neq(LocalTaxiVisualState{});
}

void apply_player_action(const presence::PlayerActionEvent& e, const RemotePlayerArmContext& ctx) {
    // The echo of an action the local cast already played is not played again.
    if (ctx.is_local(e.character_id) && ctx.predicted) {
        using predicted_actions::ActionReconcile;
        // Matched is dropped silently and Stale is dropped with a log line. Any other outcome
        // falls through and is queued like another player's action, as is a local action when
        // there is no prediction resource.
        const ActionReconcile outcome = ctx.predicted.write().reconcile_local_player_action(e);
        if (outcome == ActionReconcile::Matched) return;
        if (outcome == ActionReconcile::Stale) {
            engine::log::info(LOG_TARGET, "Dropping stale local PlayerAction '{}' for scene {}", e.action_name,
                              e.scene_id);
            return;
        }
    }
    ctx.actions.write().actions.push_back(e);
}

}  // namespace yeln_client::net::server_event_apply
