#include "world_events/arms/npc_appearance.hpp"

#include "engine/log/log.hpp"
#include "world_events/resources.hpp"

namespace yeln_client::net::server_event_apply {

void apply_npc_appearance_changed(const yeln_protocol::session::NpcAppearanceChangedEvent& e,
                                  engine::Commands& commands, const RemoteNpcQuery& npcs,
                                  const scene_loader::SceneTerrain* terrain,
                                  const SceneCollisionPlatforms* platforms, NpcSpawnsThisRun* spawned) {
    engine::log::info(LOG_TARGET, "Received NpcAppearanceChanged for NPC {}", e.placement_id);
    upsert_remote_npc_metadata(commands, npcs, terrain, e.npc, platforms, spawned);
}

}  // namespace yeln_client::net::server_event_apply
