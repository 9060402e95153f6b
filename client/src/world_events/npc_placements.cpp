/*
 * Keeps each NPC placement's entity in step with the records received for it.
 * upsert_remote_npc_metadata cleans the record, derives position and rotation, and then updates
 * the matching entity, updates one still pending from the same run, or spawns a new one. The
 * RemoteNpc component keeps the whole record, which is what the next record's look is compared
 * with. No body is built here: a changed look only removes the current one.
 */
#include "world_events/npc_placements.hpp"

#include <cmath>

#include "core/nameplate_anchor.hpp"
#include "statics/static_thing_placement.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

// Position, yaw, display name, icon and map coordinates are left out on purpose of the rebuild
// test: a record that differs only in those updates the entity and keeps its body. A new field
// that alters the drawn body has to be added here, or the old body stays up.
bool npc_appearance_equal(const yeln_protocol::npc::WorldNpcDto& a, const yeln_protocol::npc::WorldNpcDto& b) {
    return a.body_mode == b.body_mode && a.hidden_mesh_names == b.hidden_mesh_names && a.stems == b.stems &&
           a.show_weapon == b.show_weapon;
}

glm::quat npc_placement_rotation(std::optional<float> yaw_degrees) {
    if (!yaw_degrees) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Degrees to radians, then the half angle in w and y (glm takes w first). A yaw of 90 gives a
    // = 1.5708 and the quaternion (0.7071, 0, 0.7071, 0).
    const float a = *yaw_degrees * 0.017453292f;
    return glm::quat(std::cos(a / 2.0f), 0.0f, std::sin(a / 2.0f), 0.0f);
}

glm::vec3 npc_placement_position(const yeln_protocol::npc::WorldNpcDto& record,
                                 const scene_loader::SceneTerrain* terrain,
                                 const SceneCollisionPlatforms* platforms) {
    return actor_ground_position(record.position.x, record.position.y, record.position.z, terrain, platforms);
}

RemoteNpc remote_npc_from_record(const yeln_protocol::npc::WorldNpcDto& record) {
    const auto& s = record.stems;
    RemoteNpc n;
    n.id = record.id;
    n.display_name = record.display_name;
    n.body_mode = record.body_mode;
    // Kept whole besides the copied fields, because npc_appearance_equal compares records and not
    // components.
    n.record = record;
    n.npc_body_stem = s.npc_body_stem;
    n.npc_body_texture = s.npc_body_texture;
    n.player_body_stem = s.player_body_stem;
    n.player_body_texture = s.player_body_texture;
    n.player_head_stem = s.player_head_stem;
    n.player_head_texture = s.player_head_texture;
    n.player_hair_stem = s.player_hair_stem;
    n.player_hair_texture = s.player_hair_texture;
    n.player_hand_stem = s.player_hand_stem;
    n.player_hand_texture = s.player_hand_texture;
    n.player_foot_stem = s.player_foot_stem;
    n.player_foot_texture = s.player_foot_texture;
    n.player_pants_stem = s.player_pants_stem;
    n.player_pants_texture = s.player_pants_texture;
    n.player_cloak_stem = s.player_cloak_stem;
    n.player_cloak_texture = s.player_cloak_texture;
    n.player_shoulder_stem = s.player_shoulder_stem;
    n.player_shoulder_texture = s.player_shoulder_texture;
    n.player_helmet_stem = s.player_helmet_stem;
    n.player_helmet_texture = s.player_helmet_texture;
    n.player_weapon_stem = s.player_weapon_stem;
    n.player_back_stem = s.player_back_stem;
    n.player_shield_stem = s.player_shield_stem;
    n.mount_body_stem = s.mount_body_stem;
    n.mount_armor_stem = s.mount_armor_stem;
    n.icon_id = record.icon_id;
    n.map_x = record.map_x;
    n.map_y = record.map_y;
    n.show_weapon = record.show_weapon;
    return n;
}

void upsert_remote_npc_metadata(engine::Commands& commands, const RemoteNpcQuery& npcs,
                                const scene_loader::SceneTerrain* terrain,
                                const yeln_protocol::npc::WorldNpcDto& received,
                                const SceneCollisionPlatforms* platforms, NpcSpawnsThisRun* spawned) {
    // Taken in once here: what is kept, compared and built from names no empty stem.
    const yeln_protocol::npc::WorldNpcDto record = yeln_protocol::stems::without_empty_stems(received);
    const glm::vec3 position = npc_placement_position(record, terrain, platforms);
    const glm::quat rotation = npc_placement_rotation(record.yaw_degrees);
    for (auto [entity, transform, npc, visual] : npcs) {
        if (npc->id != record.id) continue;
        // This has to run before the component is overwritten below, as npc->record still holds
        // the look the current body was built from. An entity without an active visual has nothing
        // to tear down and just takes the new record.
        if (visual && !npc_appearance_equal(npc->record, record)) {
            // Activation builds the body again from the updated component.
            commands.entity(visual->root).try_despawn();
            // The nameplate anchor goes with the body. With ActiveNpcVisual left in place, the
            // entity would still point at a despawned root.
            commands.entity(entity).remove<ActiveNpcVisual, dfm_nameplate_ui::CharacterNameplateAnchor>();
        }
        if (transform) {
            // Starting from the current transform keeps its scale, and set_if_neq leaves an
            // unmoved NPC unmarked as changed.
            engine::Transform next = *transform;
            next.translation = position;
            next.rotation = rotation;
            transform.set_if_neq(next);
        } else {
            engine::Transform placed = engine::Transform::from_translation(position);
            placed.rotation = rotation;
            commands.entity(entity).insert(placed);
        }
        RemoteNpc next = remote_npc_from_record(record);
        next.id = npc->id;
        // A record equal to the kept one does not count as a change of the component.
        npc.set_if_neq(std::move(next));
        return;
    }
    engine::Transform placed = engine::Transform::from_translation(position);
    placed.rotation = rotation;
    // A caller that passes no map gets no such check, so two records of one new id in the same run
    // would then spawn two entities.
    if (spawned) {
        if (const auto it = spawned->find(record.id); it != spawned->end()) {
            // Spawned earlier in this run: the later record replaces what it
            // carries; the name stays the first one, as for a placed entity.
            commands.entity(it->second).insert(placed, remote_npc_from_record(record));
            return;
        }
    }
    const engine::Entity entity = commands
                                      .spawn(placed, engine::Visibility::Inherited, remote_npc_from_record(record),
                                             engine::Name{"NPC_METADATA_" + record.display_name})
                                      .id();
    // Remembered by id so that a later record in this run finds the entity that the query cannot
    // show yet.
    if (spawned) spawned->insert_or_assign(record.id, entity);
}

}  // namespace yeln_client::net::server_event_apply
