#include "world_events/arms/snapshot.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/log/log.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

template <class T>
std::string debug_count(const std::optional<std::vector<T>>& list) {
    return list ? "Some(" + std::to_string(list->size()) + ")" : std::string("None");
}

}  // namespace

void apply_snapshot(const yeln_protocol::snapshot::SnapshotEvent& snapshot, const SnapshotContext& ctx) {
    engine::log::info(LOG_TARGET, "Received authoritative Snapshot. Players: {}, Mobs: {}, NPCs: {}",
                      snapshot.players.size(), debug_count(snapshot.mobs), debug_count(snapshot.npcs));
    ctx.camera_mode.set_if_neq(CameraMode{1});
    if (ctx.remote_players.predicted)
        ctx.remote_players.predicted.write().reset_for_scene(snapshot.self_player.scene_id);
    // An empty sink keeps its generation: nothing for the window to redo.
    if (!ctx.system_messages->lines.empty()) ctx.system_messages.write().clear();
    const bool is_game_master = snapshot.self_player.character.is_game_master;
    ctx.game_master.set_if_neq(
        game_master::GameMasterState{is_game_master, is_game_master && ctx.game_master->teleport_panel_open});
    update_local_body(ctx.body, snapshot.self_player);
    // Seeded so that a snapshot never counts as a level-up.
    ctx.level_state.set_if_neq([&] {
        AuthoritativeLevelState seeded = *ctx.level_state;
        seeded.reseed(snapshot.self_player.character);
        return seeded;
    }());
    refresh_local_character_fully(ctx.screens, ctx.skills, snapshot.self_player);
    // Players it does not list stay: they leave by their own event.
    apply_remote_player_lists(snapshot.players, snapshot.observed_players, ctx.remote_players);

    // A mob list, even an empty one, is every monster there is; the ones it
    // names stay as they are, refreshed (the target among them).
    if (snapshot.mobs) replace_mob_list(*snapshot.mobs, ctx.monsters);

    // Placements past the cap are left out; a repeated id updates the first.
    std::size_t npc_count = snapshot.npcs ? snapshot.npcs->size() : 0;
    WorldRecordBounds* bounds = ctx.monsters.intake.bounds;
    if (bounds && npc_count > MAX_REMOTE_NPCS) {
        bounds->warn_once(BoundedRecord::Npc, BoundBreach::LiveCap, (*snapshot.npcs)[MAX_REMOTE_NPCS].id);
        npc_count = MAX_REMOTE_NPCS;
    }
    std::unordered_set<std::string> listed;
    for (std::size_t i = 0; i < npc_count; ++i)
        if (!listed.insert((*snapshot.npcs)[i].id).second && bounds)
            bounds->warn_once(BoundedRecord::Npc, BoundBreach::Duplicate, (*snapshot.npcs)[i].id);
    for (auto [entity, transform, npc, visual] : ctx.remote_npcs)
        if (!listed.contains(npc->id)) despawn_entity_tree(ctx.commands, ctx.children, entity);
    if (ctx.npcs_spawned)
        std::erase_if(*ctx.npcs_spawned, [&](const auto& pending) {
            if (listed.contains(pending.first)) return false;
            despawn_entity_tree(ctx.commands, ctx.children, pending.second);
            return true;
        });
    for (std::size_t i = 0; i < npc_count; ++i)
        upsert_remote_npc_metadata(ctx.commands, ctx.remote_npcs, ctx.terrain, (*snapshot.npcs)[i],
                                   ctx.monsters.intake.platforms, ctx.npcs_spawned);
}

}  // namespace yeln_client::net::server_event_apply
