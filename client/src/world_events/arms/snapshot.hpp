#pragma once
// The world snapshot: the server's statement of the whole visible world.
// After it the local player exists with its screens refreshed, and the
// monsters and NPC placements it does not list are gone.

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "core/game_master.hpp"
#include "world_events/arms/local_character.hpp"
#include "world_events/arms/monsters.hpp"
#include "world_events/arms/remote_players.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/npc_placements.hpp"
#include "world_events/resources.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_client::net::server_event_apply {

struct SnapshotContext {
    engine::Commands& commands;
    const engine::ResMut<CameraMode>& camera_mode;
    const engine::ResMut<dfm_system_message_ui::DfmSystemMessageState>& system_messages;
    const engine::ResMut<game_master::GameMasterState>& game_master;
    const engine::ResMut<AuthoritativeLevelState>& level_state;
    const ChildrenQuery& children;
    const RemoteNpcQuery& remote_npcs;
    LocalBodyContext body;
    LocalCharacterScreens screens;
    SkillScreens skills;
    RemotePlayerArmContext remote_players;
    const scene_loader::SceneTerrain* terrain;  // where NPC placements stand
    MonsterArmContext monsters;
    NpcSpawnsThisRun* npcs_spawned = nullptr;  // placements spawned earlier in this run
};

void apply_snapshot(const yeln_protocol::snapshot::SnapshotEvent& snapshot, const SnapshotContext& ctx);

}  // namespace yeln_client::net::server_event_apply
