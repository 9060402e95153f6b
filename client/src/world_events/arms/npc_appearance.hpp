#pragma once
// A placement's new look from the server: the placement entity follows it
// and its current body is dropped so that activation builds the new one. A
// new placement past the bound on NPCs is left out.

#include "engine/ecs/commands.hpp"
#include "world_events/npc_placements.hpp"
#include "yeln_protocol/session.hpp"

namespace yeln_client::net::server_event_apply {

void apply_npc_appearance_changed(const yeln_protocol::session::NpcAppearanceChangedEvent& e,
                                  engine::Commands& commands, const RemoteNpcQuery& npcs,
                                  const scene_loader::SceneTerrain* terrain,
                                  const SceneCollisionPlatforms* platforms = nullptr,
                                  NpcSpawnsThisRun* spawned = nullptr, WorldRecordBounds* bounds = nullptr);

}  // namespace yeln_client::net::server_event_apply
