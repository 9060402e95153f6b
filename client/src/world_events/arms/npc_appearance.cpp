#include "world_events/arms/npc_appearance.hpp"

namespace yeln_client::net::server_event_apply {

void apply_npc_appearance_changed(const yeln_protocol::session::NpcAppearanceChangedEvent& e,
                                  engine::Commands& commands, const RemoteNpcQuery& npcs,
                                  const scene_loader::SceneTerrain* terrain) {
    upsert_remote_npc_metadata(commands, npcs, terrain, e.npc);
}

}  // namespace yeln_client::net::server_event_apply
