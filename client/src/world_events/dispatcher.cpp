#include "world_events/dispatcher.hpp"

#include <type_traits>
#include <variant>

namespace yeln_client::net::server_event_apply {

namespace s2c = yeln_protocol::server_to_client;
using s2c::ServerKind;
namespace presence = yeln_protocol::presence;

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
        case ServerKind::SceneTransitionAccepted:
        case ServerKind::SceneTransitionRejected:
        case ServerKind::Chat:
        case ServerKind::GameMasterCommand:
        case ServerKind::NpcPlacementDeleted:
        case ServerKind::NpcAppearanceChanged:
        case ServerKind::WorldClosed: return true;
        default: return false;
    }
}

namespace {

LocalCharacterScreens character_screens(const DispatchParams& p) {
    return {p.ui.hero_hud, p.ui.exp, p.world.player_profile, p.ui.pets};
}

SkillScreens skill_screens(const DispatchParams& p) { return {p.ui.skill, p.ui.hotkeys}; }

LocalBodyContext local_body(const DispatchParams& p) {
    return {p.commands,     p.catalog,      p.queries.local_body,        p.assets, *p.ui.cosmetics,
            *p.ui.equipment, *p.ui.options, p.world.local_taxi_visual, p.now};
}

RemotePlayerArmContext remote_players(const DispatchParams& p) {
    const yeln_archive::catalog::LpqCatalog* archives =
        p.catalog && p.catalog->archives ? p.catalog->archives.get() : nullptr;
    return {RemotePlayerIntake{p.commands, p.queries.remote_players, p.assets, archives,
                               p.world.remote_player_registry, p.world.pending_visual_swaps, p.now},
            p.local_character_id,
            p.queries.children,
            p.world.pending_observed_statuses,
            p.pending_player_actions,
            local_body(p)};
}

SnapshotContext snapshot_context(const DispatchParams& p) {
    return {p.commands,
            p.camera_mode,
            p.ui.system_messages,
            p.ui.game_master,
            p.world.level_state,
            p.world.remote_mob_registry,
            p.queries.children,
            p.queries.remote_npcs,
            local_body(p),
            character_screens(p),
            skill_screens(p),
            remote_players(p)};
}

SceneTransitionArmContext transition_context(const DispatchParams& p) {
    return {p.world.portals, p.ui.system_messages, p.world.time->elapsed_secs_f64()};
}

CharacterUpdateContext character_update_context(const DispatchParams& p) {
    return {p.world.level_state, p.queries.local_body.roots, p.level_ups, character_screens(p), skill_screens(p)};
}

}  // namespace

void apply_server_world_event(const s2c::ServerToClient& event, const DispatchParams& params,
                              std::optional<StaggerOverride> stagger) {
    (void)stagger;  // read by the hit arms
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, yeln_protocol::snapshot::SnapshotEvent>)
                apply_snapshot(e, snapshot_context(params));
            else if constexpr (std::is_same_v<E, yeln_protocol::presence::CharacterUpdatedEvent>)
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
                                                                      params.ui.selected_target, params.ui.target_hud});
            else if constexpr (std::is_same_v<E, yeln_protocol::session::NpcAppearanceChangedEvent>)
                apply_npc_appearance_changed(e);
            else if constexpr (std::is_same_v<E, yeln_protocol::session::WorldClosedEvent>)
                apply_world_closed(e);
        },
        event.payload);
}

}  // namespace yeln_client::net::server_event_apply
