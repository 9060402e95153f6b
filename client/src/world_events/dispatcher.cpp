/*
 * Picks, by the payload's type, the function that applies one server event and hands it the
 * context it takes. Small helpers cut the wide DispatchParams down to those contexts. They nest:
 * the snapshot context holds the local body, remote player and monster ones, and a skill hit
 * context is built around a monster one. Contexts are made anew for each event, while the
 * registries, bounds and flags they reach belong to the caller and carry results from one event to
 * the next.
 */
#include "world_events/dispatcher.hpp"

#include <type_traits>
#include <variant>

namespace yeln_client::net::server_event_apply {

namespace s2c = yeln_protocol::server_to_client;
using s2c::ServerKind;
namespace presence = yeln_protocol::presence;
namespace snapshot = yeln_protocol::snapshot;

// The list is kept by hand in step with the type tests in apply_server_world_event and
// apply_possession_or_npc_event. A new arm needs its kind here as well as its branch there:
// because of the default case, a kind left out still compiles and answers false.
bool has_arm(ServerKind kind) {
    switch (kind) {
        case ServerKind::Snapshot:
        case ServerKind::Resurrected:
        case ServerKind::CharacterUpdated:
        case ServerKind::RageState:
        case ServerKind::PlayerSnapshot:
        case ServerKind::PlayerJoined:
        case ServerKind::PlayerPosition:
        case ServerKind::ObservedPlayerJoined:
        case ServerKind::PlayerTransform:
        case ServerKind::PlayerLeft:
        case ServerKind::ObservedPlayerAppearance:
        case ServerKind::ObservedMountRideState:
        case ServerKind::ObservedTaxiState:
        case ServerKind::PlayerAction:
        case ServerKind::NpcAppearanceChanged:
        case ServerKind::InventorySnapshot:
        case ServerKind::Wallet:
        case ServerKind::EquipmentSnapshot:
        case ServerKind::CosmeticEquipmentSnapshot:
        case ServerKind::MountRoster:
        case ServerKind::MountRideState:
        case ServerKind::ItemUseResult:
        case ServerKind::MobSnapshot:
        case ServerKind::MobSnapshotChunk:
        case ServerKind::MobSpawned:
        case ServerKind::MobDespawned:
        case ServerKind::MobTransform:
        case ServerKind::MobVitals:
        case ServerKind::MobHit:
        case ServerKind::SceneTransitionAccepted:
        case ServerKind::SceneTransitionRejected:
        case ServerKind::Chat:
        case ServerKind::GameMasterCommand:
        case ServerKind::NpcPlacementDeleted:
        case ServerKind::BuffApplied:
        case ServerKind::SkillHit:
        case ServerKind::PlayerHit:
        case ServerKind::WorldClosed: return true;
        default: return false;
    }
}

namespace {

// Feeds the monster, snapshot, resurrection and character update contexts. The values go in by
// position, here and in the helpers below, so a reordered context struct needs the same change in
// its helper.
LocalCharacterScreens character_screens(const DispatchParams& p) {
    return {p.ui.hero_hud, p.ui.exp, p.world.player_profile, p.ui.pets};
}

SkillScreens skill_screens(const DispatchParams& p) { return {p.ui.skill, p.ui.hotkeys}; }

// Cosmetics, equipment and options are dereferenced, so the context is given the states
// themselves, not their resource handles. The catalog pointer goes in as it is and may be null,
// whereas the remote player and monster contexts are given the archives inside it.
LocalBodyContext local_body(const DispatchParams& p) {
    return {p.commands,     p.catalog,      p.queries.local_body,        p.assets, *p.ui.cosmetics,
            *p.ui.equipment, *p.ui.options, p.world.local_taxi_visual, p.now};
}

// Besides the state of the other players this carries the local character's id and the local body
// context, so an arm can tell whether an event concerns the local player and reach that body too.
RemotePlayerArmContext remote_players(const DispatchParams& p) {
    // Null in two cases: there is no catalog, or the catalog holds no archives. The pointer is
    // only borrowed from the catalog, so nothing may keep it beyond the handling of this event.
    const yeln_archive::catalog::LpqCatalog* archives =
        p.catalog && p.catalog->archives ? p.catalog->archives.get() : nullptr;
    // bounds and kept are references inside DispatchParams, so these addresses point at the
    // caller's own objects, not at members of p. What one event changes there is seen by the next
    // event of the run.
    return {RemotePlayerIntake{p.commands, p.queries.remote_players, p.assets, archives,
                               p.world.remote_player_registry, p.world.pending_visual_swaps, p.now, &p.bounds,
                               &p.queries.children, &p.kept, p.terrain},
            p.local_character_id,
            p.queries.children,
            p.world.pending_observed_statuses,
            p.pending_player_actions,
            local_body(p),
            p.world.predicted_actions};
}

// Used directly for the mob events, and as the first part of the context for buffs, skill hits and
// player hits.
MonsterArmContext monsters(const DispatchParams& p) {
    const yeln_archive::catalog::LpqCatalog* archives =
        p.catalog && p.catalog->archives ? p.catalog->archives.get() : nullptr;
    // Platforms and spawners are optional resources: each is tested first and becomes a plain
    // pointer, null when the world does not hold it. The terrain pointer may be null as well, when
    // no scene ground is loaded.
    return {RemoteMobIntake{p.commands, p.queries.remote_mobs, p.queries.children, p.assets, archives,
                            p.world.remote_mob_registry, p.world.missing_mob_spawns, p.terrain,
                            p.world.collision_platforms ? &*p.world.collision_platforms : nullptr,
                            p.world.mob_spawners ? &*p.world.mob_spawners : nullptr, p.now, &p.bounds, &p.kept},
            p.world.combat_feedback,
            p.world.combo_stagger,
            p.queries.damage_anchors,
            p.ui.system_messages,
            p.world.level_state,
            p.queries.local_body.roots,
            p.level_ups,
            character_screens(p),
            p.local_character_id,
            p.world.local_projectile_impacts};
}

// The caller builds m first and keeps it as a named local for the whole call, so it outlives the
// context made from it. Skill data and texts become null pointers when their resources are absent;
// the other optional resources are passed as handles.
SkillHitArmContext skill_hit_context(const DispatchParams& p, const MonsterArmContext& m) {
    return {m,
            p.queries.remote_players,
            p.world.pending_visual_swaps,
            p.world.skill_data ? &*p.world.skill_data : nullptr,
            p.world.texts ? &p.world.texts->bundle : nullptr,
            p.world.local_projectile_impacts,
            p.ui.statuses,
            p.world.predicted_actions,
            p.world.active_charge,
            p.immune_notices};
}

// The widest context, since a snapshot can touch the local character, the other players, the NPCs
// and the monsters at once. It reuses the helpers above, so a snapshot works on the same
// registries and bounds as the single events that follow it.
SnapshotContext snapshot_context(const DispatchParams& p) {
    return {p.commands,
            p.camera_mode,
            p.ui.system_messages,
            p.ui.game_master,
            p.world.level_state,
            p.queries.children,
            p.queries.remote_npcs,
            local_body(p),
            character_screens(p),
            skill_screens(p),
            remote_players(p),
            p.terrain,
            monsters(p),
            &p.npcs_spawned};
}

// Serves each branch of apply_possession_or_npc_event except the NPC one.
PossessionScreens possession_screens(const DispatchParams& p) {
    return {p.ui.backpack, p.ui.equipment, p.ui.cosmetics, p.ui.pets, p.ui.system_messages, &p.bounds};
}

// The time is read from the world's clock resource and not from p.now; the status context for an
// applied buff does the same.
SceneTransitionArmContext transition_context(const DispatchParams& p) {
    return {p.world.portals, p.ui.system_messages, p.world.time->elapsed_secs_f64(), p.world.predicted_actions};
}

CharacterUpdateContext character_update_context(const DispatchParams& p) {
    return {p.world.level_state, p.queries.local_body.roots, p.level_ups, character_screens(p), skill_screens(p)};
}

namespace inventory = yeln_protocol::inventory;

// Takes over the payload types that the chain in apply_server_world_event does not name. A type
// that matches nothing here either gets an empty body, which is how a kind without an arm leaves
// everything untouched.
template <class E>
void apply_possession_or_npc_event(const E& e, const DispatchParams& p) {
    // The equipment, cosmetic equipment and mount ride branches also pass on
    // equipment_visuals_changed. Several such events in one frame thus lead to one rebuild of the
    // local body after the events, not one rebuild each.
    if constexpr (std::is_same_v<E, yeln_protocol::session::NpcAppearanceChangedEvent>)
        apply_npc_appearance_changed(e, p.commands, p.queries.remote_npcs, p.terrain,
                                     p.world.collision_platforms ? &*p.world.collision_platforms : nullptr,
                                     &p.npcs_spawned, &p.bounds);
    else if constexpr (std::is_same_v<E, inventory::InventorySnapshotEvent>)
        apply_inventory_snapshot(e, possession_screens(p));
    else if constexpr (std::is_same_v<E, inventory::WalletEvent>)
        apply_wallet(e, possession_screens(p));
    else if constexpr (std::is_same_v<E, inventory::EquipmentSnapshotEvent>)
        apply_equipment_snapshot(e, possession_screens(p), p.equipment_visuals_changed);
    else if constexpr (std::is_same_v<E, inventory::CosmeticEquipmentSnapshotEvent>)
        apply_cosmetic_equipment_snapshot(e, possession_screens(p), p.equipment_visuals_changed);
    else if constexpr (std::is_same_v<E, presence::MountRosterEvent>)
        apply_mount_roster(e, possession_screens(p));
    else if constexpr (std::is_same_v<E, presence::MountRideStateEvent>)
        apply_mount_ride_state(e, possession_screens(p), remote_players(p), p.equipment_visuals_changed);
    else if constexpr (std::is_same_v<E, inventory::ItemUseResultEvent>)
        apply_item_use_result(e, possession_screens(p), p.world.predicted_actions);
}

}  // namespace

// has_arm is not asked here; an event without an arm simply falls through both chains. The stagger
// matters to mob hits and skill hits alone, and for other events it is ignored.
void apply_server_world_event(const s2c::ServerToClient& event, const DispatchParams& params,
                              std::optional<StaggerOverride> stagger) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            // Each test compares the exact payload type at compile time, so a payload's
            // instantiation holds just the call that fits it and the order of the branches does
            // not matter.
            if constexpr (std::is_same_v<E, yeln_protocol::snapshot::SnapshotEvent>) {
                apply_snapshot(e, snapshot_context(params));
                // The body it places reaches the world after this run; the
                // bounds keep what stands near where the server put the player.
                if (!e.self_player.character.id.empty()) {
                    // Done only when the snapshot names a self player: with an empty character id
                    // the position kept from before stays in force.
                    const auto& at = e.self_player.position;
                    // params is const, but kept is a reference member, so this writes to the
                    // caller's object. A self player at (12, 0, -7) makes that point the centre
                    // for the later events of the run.
                    params.kept.player = glm::vec3(at.x, at.y, at.z);
                    // Both nearest results are dropped together with the old position, so that
                    // none measured from the earlier place is used with the new one.
                    params.kept.nearest_mobs.reset();
                    params.kept.nearest_players.reset();
                }
            } else if constexpr (std::is_same_v<E, yeln_protocol::presence::CharacterUpdatedEvent>)
                apply_character_updated(e, character_update_context(params));
            else if constexpr (std::is_same_v<E, yeln_protocol::social_state::ResurrectedEvent>)
                apply_resurrected(e, ResurrectionContext{local_body(params), character_screens(params)});
            else if constexpr (std::is_same_v<E, yeln_protocol::social_state::RageStateEvent>)
                apply_rage(e, RageContext{params.ui.hero_hud});
            else if constexpr (std::is_same_v<E, yeln_protocol::snapshot::PlayerSnapshotEvent>)
                apply_player_snapshot(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::PlayerJoinedEvent>)
                apply_player_joined(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::PlayerPositionEvent>)
                apply_player_position(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::ObservedPlayerJoinedEvent>)
                apply_observed_player_joined(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::PlayerTransformEvent>)
                apply_player_transform(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::PlayerLeftEvent>)
                apply_player_left(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::ObservedPlayerAppearanceEvent>)
                apply_observed_player_appearance(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::ObservedMountRideStateEvent>)
                apply_observed_mount_ride_state(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::ObservedTaxiStateEvent>)
                apply_observed_taxi_state(e, remote_players(params));
            else if constexpr (std::is_same_v<E, presence::PlayerActionEvent>)
                apply_player_action(e, remote_players(params));
            else if constexpr (std::is_same_v<E, snapshot::MobSnapshotEvent>)
                apply_mob_snapshot(e, monsters(params));
            else if constexpr (std::is_same_v<E, snapshot::MobSnapshotChunkEvent>)
                apply_mob_snapshot_chunk(e, monsters(params));
            else if constexpr (std::is_same_v<E, snapshot::MobSpawnedEvent>)
                apply_mob_spawned(e, monsters(params));
            else if constexpr (std::is_same_v<E, snapshot::MobDespawnedEvent>)
                apply_mob_despawned(e, monsters(params));
            else if constexpr (std::is_same_v<E, snapshot::MobTransformEvent>)
                apply_mob_transform(e, monsters(params));
            else if constexpr (std::is_same_v<E, yeln_protocol::combat::MobVitalsEvent>)
                apply_mob_vitals(e, monsters(params));
            else if constexpr (std::is_same_v<E, yeln_protocol::combat::MobHitEvent>)
                apply_mob_hit(e, monsters(params),
                              stagger ? std::optional<float>(stagger->start) : std::nullopt);
            else if constexpr (std::is_same_v<E, yeln_protocol::session::SceneTransitionAcceptedEvent>)
                apply_scene_transition_accepted(e, transition_context(params));
            else if constexpr (std::is_same_v<E, yeln_protocol::session::SceneTransitionRejectedEvent>)
                apply_scene_transition_rejected(e, transition_context(params));
            else if constexpr (std::is_same_v<E, yeln_protocol::social_state::ChatEvent>)
                apply_chat(e, ChatArmContext{params.ui.chat, *params.ui.msn});
            else if constexpr (std::is_same_v<E, yeln_protocol::session::GameMasterCommandEvent>)
                apply_game_master_command(e, GameMasterArmContext{params.ui.game_master, params.ui.system_messages});
            else if constexpr (std::is_same_v<E, yeln_protocol::session::NpcPlacementDeletedEvent>)
                apply_npc_placement_deleted(e, NpcPlacementArmContext{params.commands, params.queries.children,
                                                                      params.queries.remote_npcs,
                                                                      params.ui.selected_target, params.ui.target_hud,
                                                                      &params.npcs_spawned});
            else if constexpr (std::is_same_v<E, yeln_protocol::session::WorldClosedEvent>)
                apply_world_closed(e, params.world.predicted_actions);
            else if constexpr (std::is_same_v<E, yeln_protocol::combat::BuffAppliedEvent>) {
                const auto m = monsters(params);
                // A buff goes to two arms: this one gets the full hit context for what is shown in
                // the world, the next one gets the status state, the local id and the clock time.
                apply_buff_presentation(e, skill_hit_context(params, m));
                apply_buff_applied(e, StatusArmContext{params.ui.statuses, params.local_character_id,
                                                       params.world.time->elapsed_secs_f64()});
            } else if constexpr (std::is_same_v<E, yeln_protocol::combat::SkillHitEvent>) {
                const auto m = monsters(params);
                // A skill hit takes both stagger values, a mob hit just the start. With start 0.2
                // and step 0.1 the main number comes at 0.2 and the extra components at 0.3 and
                // 0.4. Without an override the arm receives nullopt.
                apply_skill_hit(e, skill_hit_context(params, m),
                                stagger ? std::optional(HitStagger{stagger->start, stagger->step}) : std::nullopt);
            } else if constexpr (std::is_same_v<E, yeln_protocol::combat::PlayerHitEvent>) {
                const auto m = monsters(params);
                // A stagger given with a player hit is not passed on.
                apply_player_hit(e, skill_hit_context(params, m));
            }
            else
                apply_possession_or_npc_event(e, params);
        },
        event.payload);
}

}  // namespace yeln_client::net::server_event_apply
