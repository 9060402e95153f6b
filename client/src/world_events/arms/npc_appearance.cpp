/*
 * Applies an NPC's changed appearance by handing its record to the metadata upsert. When bounds
 * are given, it first counts the NPCs present and turns away a new one at the cap.
 */
#include "world_events/arms/npc_appearance.hpp"

#include "engine/log/log.hpp"
#include "world_events/resources.hpp"

namespace yeln_client::net::server_event_apply {

void apply_npc_appearance_changed(const yeln_protocol::session::NpcAppearanceChangedEvent& e,
                                  engine::Commands& commands, const RemoteNpcQuery& npcs,
                                  const scene_loader::SceneTerrain* terrain,
                                  const SceneCollisionPlatforms* platforms, NpcSpawnsThisRun* spawned,
                                  WorldRecordBounds* bounds) {
    engine::log::info(LOG_TARGET, "Received NpcAppearanceChanged for NPC {}", e.placement_id);
    if (bounds) {
        // NPCs spawned in this run are counted from their own list, as the query does not show
        // them until the commands have run.
        std::size_t count = spawned ? spawned->size() : 0;
        bool known = spawned && spawned->contains(e.npc.id);
        for (auto [entity, transform, npc, visual] : npcs) {
            ++count;
            known = known || npc->id == e.npc.id;
        }
        // An NPC already known takes no new place, so it is still updated when the cap is reached.
        if (!known && count >= MAX_REMOTE_NPCS) {
            bounds->warn_once(BoundedRecord::Npc, BoundBreach::LiveCap, e.npc.id);
            return;
        }
    }
    upsert_remote_npc_metadata(commands, npcs, terrain, e.npc, platforms, spawned);
}

}  // namespace yeln_client::net::server_event_apply
