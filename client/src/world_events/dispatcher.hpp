#pragma once
// The one entry of server world messages into the game world, applied in
// arrival order by the intake system. Each kind with an arm goes to its arm
// under arms/, which sees only the resources it reads and writes; the
// dispatcher builds that context from the intake's system parameters. Kinds
// without an arm are passed over and touch nothing, so other readers of the
// same stream keep them to themselves.

#include <optional>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "core/equipped_items.hpp"
#include "core/game_master.hpp"
#include "core/party_ui_state.hpp"
#include "scene/scene_state.hpp"
#include "world_events/arms/character_update.hpp"
#include "world_events/arms/local_character.hpp"
#include "world_events/arms/npc_appearance.hpp"
#include "world_events/arms/possessions.hpp"
#include "world_events/arms/monsters.hpp"
#include "world_events/arms/rage.hpp"
#include "world_events/arms/remote_players.hpp"
#include "world_events/arms/resurrection.hpp"
#include "world_events/arms/session_events.hpp"
#include "world_events/arms/skill_hits.hpp"
#include "world_events/arms/snapshot.hpp"
#include "world_events/arms/statuses.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/local_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "core/predicted_actions.hpp"
#include "yeln_protocol/server_message.hpp"

namespace yeln_client::net::server_event_apply {

// The screen-state resources the arms write (and the two they only read).
struct ServerEventUi {
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skill;
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> system_messages;
    engine::ResMut<yeln_dfm_client::controller::dialog::DfmBackpackState> backpack;
    engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState> hero_hud;
    engine::ResMut<yeln_dfm_client::controller::hud::DfmExpState> exp;
    engine::ResMut<dfm_equip_ui::EquippedItemsState> equipment;
    engine::ResMut<dfm_equip_ui::EquippedCosmeticsState> cosmetics;
    engine::ResMut<game_master::GameMasterState> game_master;
    engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys;
    engine::ResMut<yeln_dfm_client::controller::hud::DfmTargetHudState> target_hud;
    engine::ResMut<yeln_dfm_client::controller::pet::DfmPetState> pets;
    engine::Res<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options;
    engine::Res<yeln_dfm_client::controller::dialog::DfmMsnState> msn;
    engine::ResMutOpt<yeln_dfm_client::controller::chat::DfmChatState> chat;
    engine::ResMutOpt<combat_sync::SelectedTarget> selected_target;
    engine::ResMutOpt<dfm_buff_status_ui::DfmBuffStatusState> statuses;
    // Read only: whom the monster and player bounds keep.
    engine::ResOpt<party_ui::PartyUiState> party;
};

// The world resources of the arms and of the intake's gate.
struct ServerEventWorld {
    engine::Res<engine::Time<>> time;
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> skill_data;
    engine::ResMut<PendingVisualSwaps> pending_visual_swaps;
    engine::ResMut<LocalTaxiVisualState> local_taxi_visual;
    engine::ResMut<DeferredWorldEvents> deferred_events;
    engine::ResMut<RemotePlayerRegistry> remote_player_registry;
    engine::ResMut<MissingMobSpawns> missing_mob_spawns;
    engine::ResMut<RemoteMobRegistry> remote_mob_registry;
    engine::ResMut<PendingObservedPlayerStatuses> pending_observed_statuses;
    engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> player_profile;
    engine::ResMut<AuthoritativeLevelState> level_state;
    engine::Res<SceneTransitionInProgress> transition;
    engine::ResMut<scene_state::PendingSceneLoad> pending_scene;
    engine::ResOpt<SceneCollisionPlatforms> collision_platforms;
    engine::ResOpt<RemoteMobSpawners> mob_spawners;
    engine::ResMut<combat_feedback::PendingCombatFeedback> combat_feedback;
    engine::ResMut<combat_feedback::ComboStaggerTracker> combo_stagger;
    engine::ResMutOpt<scene_portals::ScenePortals> portals;
    engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions> predicted_actions;
    engine::ResMutOpt<combat_feedback::PendingLocalProjectileImpacts> local_projectile_impacts;
    engine::ResMutOpt<charge::ActiveCharge> active_charge;
    engine::ResOpt<yeln_dfm_client::form::DfmResources> texts;
};

// The asset stores that building a body needs.
using ServerEventAssets = BodyAssets;

struct ServerEventQueries {
    LocalPlayerQueries local_body;
    ChildrenQuery children;
    RemoteNpcQuery remote_npcs;
    RemotePlayerQuery remote_players;
    RemoteMobQuery remote_mobs;
    DamageAnchorQueries damage_anchors;
};

// The intake system's parameters that the arms' contexts are built from.
// Only the dispatcher sees them whole.
struct DispatchParams {
    engine::Commands& commands;
    const scene_state::DurizIrirCatalog* catalog;
    engine::ResMut<CameraMode>& camera_mode;
    ServerEventQueries& queries;
    ServerEventUi& ui;
    ServerEventAssets& assets;
    ServerEventWorld& world;
    double now;
    const engine::MessageWriter<LocalLevelUp>& level_ups;
    const engine::MessageWriter<combat_feedback::ImmuneNotice>& immune_notices;
    const std::optional<std::string>& local_character_id;  // hyphenated lower-case UUID text
    const engine::ResMut<PendingPlayerActions>& pending_player_actions;
    const scene_loader::SceneTerrain* terrain;  // the loaded scene's ground, when there is one
    // Set by the equipment arms: the local body is rebuilt after the frame's events.
    bool& equipment_visuals_changed;
    // NPC placements spawned in this run, so a repeated id makes no second entity.
    NpcSpawnsThisRun& npcs_spawned;
    // What the server's records may make the client hold, this session.
    WorldRecordBounds& bounds;
    // What a full bound keeps over the newest arrivals, this run.
    KeptOverArrivals& kept;
};

// Where a combo hit's damage numbers go: the main one at `start`, extra
// component i at start + step × (i + 1).
struct StaggerOverride {
    float start = 0.0f;
    float step = 0.0f;
    bool operator==(const StaggerOverride&) const = default;
};

// Whether a kind has an arm. The others return at once.
bool has_arm(yeln_protocol::server_to_client::ServerKind kind);

// Applies one event; never fails: what matches nothing is skipped.
void apply_server_world_event(const yeln_protocol::server_to_client::ServerToClient& event,
                              const DispatchParams& params, std::optional<StaggerOverride> stagger);

}  // namespace yeln_client::net::server_event_apply
