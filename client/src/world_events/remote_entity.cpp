/*
 * Turns the player record in a PendingVisualSwap into a world entity. Equipment, mount and taxi
 * host are first reduced to a CharacterBodyVisuals, from which the body spawner makes a root; the
 * root then receives the place, the first pose sample and the player component. The registry maps
 * the character id to that root. Look changes wait in PendingVisualSwaps, which is emptied in one
 * go, and the old entities of an id are despawned before its new body is spawned.
 */
#include "world_events/remote_entity.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "characters/character_preview.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/client_state.hpp"
#include "core/render_layers.hpp"
#include "engine/app/state.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "scene/scene_markers.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

using yeln_protocol::world::ObservedEquipmentDto;

// Folds the case of ASCII letters and compares other bytes exactly, so "Right_Hand" equals
// "right_hand" whatever the locale.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A piece whose record names no model is not worn: its stem is required on
// the wire, so an empty one is how a record says none.
bool worn(const ObservedEquipmentDto& entry) {
    return yeln_protocol::stems::named_stem(entry.equipment_stem).has_value();
}

// The first worn entry of the first key that has one, with the key it came from.
std::pair<const ObservedEquipmentDto*, std::string_view> find_slot(ObservedEquipment equipment,
                                                                     std::initializer_list<std::string_view> keys) {
    // The keys form a ranking and so make the outer loop: with {"body", "armor"}, a worn body
    // entry wins even when an armor entry stands earlier in the equipment. The pointer returned
    // leads into the caller's span and lives no longer than that.
    for (const std::string_view key : keys)
        for (const auto& entry : equipment)
            if (worn(entry) && same_key(entry.slot_key, key)) return {&entry, key};
    return {nullptr, {}};
}

// Drops the key that matched; callers that need to know it use find_slot directly. Nothing worn
// gives an empty visual.
SlotVisual slot_of(ObservedEquipment equipment, std::initializer_list<std::string_view> keys) {
    const auto* entry = find_slot(equipment, keys).first;
    if (!entry) return {};
    return slot_visual(entry->equipment_stem, entry->equipment_texture_stem);
}

// The mount test is the one the animation tick uses for bodies with their own interpolation, so
// scale and run rate agree on who is riding.
engine::Transform placed_at(const PendingVisualSwap& spawn) {
    // A rider is mirrored by its mount wrapper; on foot the body mirrors itself.
    const glm::vec3 scale = yeln_protocol::stems::ridden_mount_body(spawn.player.active_mount)
                                ? glm::vec3(0.23f)
                                : glm::vec3(-0.23f, 0.23f, 0.23f);
    return engine::Transform{spawn.position, spawn.rotation, scale};
}

// The presented position has to start where the body stands, because the speed estimate measures
// from it. Left at zero for a body 100 units from the origin, a frame of 0.02 seconds would show
// 5000 units per second.
RemotePlayerInterpolation first_pose(const PendingVisualSwap& spawn) {
    RemotePlayerInterpolation interpolation;
    interpolation.samples.push_back(PoseSample{spawn.rotation, spawn.time, spawn.position});
    interpolation.presented_position = spawn.position;
    return interpolation;
}

}  // namespace

AdditionalEquipmentVisuals additional_observed_equipment(ObservedEquipment equipment) {
    AdditionalEquipmentVisuals extras;
    extras.boots = slot_of(equipment, {"boots"});
    extras.belt = slot_of(equipment, {"belt"});
    extras.cape = slot_of(equipment, {"cape"});
    // One visual stands for both shoulders: a "shoulders" entry first, then the left piece, then
    // the right.
    extras.shoulders = slot_of(equipment, {"shoulders", "shoulder_left", "shoulder_right"});
    extras.shield_stem = slot_of(equipment, {"shield"}).stem;
    return extras;
}

bool observed_headwear_hides_hair(ObservedEquipment equipment) {
    // A worn body piece answers even when its flag is false: with such a piece and a helmet
    // together, the hair stays visible. An "armor" entry does not count as a body piece here,
    // though it does for the body visual.
    if (const auto* body = find_slot(equipment, {"body"}).first) return body->hide_hair;
    for (const auto& entry : equipment) {
        if (!worn(entry)) continue;
        if (same_key(entry.slot_key, "helmet")) return true;
        if (same_key(entry.slot_key, "head") && entry.hide_hair) return true;
    }
    return false;
}

CharacterBodyVisuals remote_body_visuals(ObservedEquipment equipment,
                                         const std::optional<yeln_protocol::items::CharacterMountDto>& mount,
                                         const std::optional<std::string>& taxi_host_character_id,
                                         const CharacterAppearanceRecipe& recipe) {
    CharacterBodyVisuals v;
    v.mount = mount_visual(mount);
    const auto [body, body_key] = find_slot(equipment, {"body", "armor"});
    if (body) {
        v.body = slot_visual(body->equipment_stem, body->equipment_texture_stem);
        // The key compared is the one from the list above, not the record's spelling, so an entry
        // written as "Body" still counts as a costume.
        v.body_costume = body_key == "body";
    }
    v.head = slot_of(equipment, {"head", "helmet"});
    // The right hand outranks the weapon slot, and the flag below keeps which of them supplied the
    // piece.
    const auto [weapon, weapon_key] = find_slot(equipment, {"right_hand", "weapon"});
    if (weapon) {
        v.weapon = slot_visual(weapon->equipment_stem, weapon->equipment_texture_stem);
        v.weapon_from_weapon_slot = weapon_key == "weapon";
    }
    v.back = slot_of(equipment, {"back"});
    v.gloves = slot_of(equipment, {"gloves"});
    v.extras = additional_observed_equipment(equipment);
    v.hides_hair = observed_headwear_hides_hair(equipment);
    v.taxi_prefix = taxi_frame_prefix(taxi_host_character_id, recipe);
    return v;
}

std::optional<engine::Entity> spawn_remote_player_entity(engine::Commands& commands, const BodyAssets& assets,
                                                         const yeln_archive::catalog::LpqCatalog& catalog,
                                                         RemotePlayerRegistry& registry,
                                                         const PendingVisualSwap& spawn, bool rebuild) {
    const RemotePlayer& player = spawn.player;
    const CharacterBodyVisuals visuals =
        remote_body_visuals(player.equipment, player.active_mount, player.taxi_host_character_id, spawn.recipe);
    auto root = spawn_composite_or_base_character(commands, assets, catalog, spawn.position, visuals, spawn.recipe);
    if (!root) {
        // Another player whose body cannot be built is still in the world, seen and targetable.
        const std::string missing =
            character_preview::missing_body_file(catalog, spawn.recipe).value_or("a body file that failed to load");
        if (registry.missing_bodies.insert(missing).second)
            engine::log::warn(LOG_TARGET, "The body of '{}' cannot be built ({}); a stand-in is shown.", player.name,
                              missing);
        // The root is drawn at a player's scale below, so the figure is made that much taller.
        root = stand_in_figure::spawn_stand_in_figure(
            commands, {assets.meshes.write(), assets.equipment_materials.write(), assets.images.write()},
            spawn.position, spawn.rotation, stand_in_figure::FIGURE_HEIGHT / 0.23f, player.name);
    }

    auto entity = commands.entity(*root);
    // Drawn in the world and in the water's reflection, like the body's segments.
    entity.insert(placed_at(spawn),
                  engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION}), player,
                  first_pose(spawn), engine::Name{"RemotePlayer_" + player.name},
                  character_appearance::PlayerAppearanceRecipe{spawn.recipe},
                  // Another player belongs to the world session it was seen in.
                  engine::DespawnOnExit<client_state::ClientState>{client_state::ClientState::InGame});
    // A passenger needs both the host and the seat; with just one of them the player stands as an
    // ordinary entity.
    if (player.taxi_host_character_id && player.taxi_seat_index)
        entity.insert(taxi::TaxiPassenger{*player.taxi_host_character_id, *player.taxi_seat_index});
    // Without this, queries for preview characters would also match a player in the world.
    entity.remove<character_preview::CharacterPreview>();
    if (rebuild) entity.remove<npc_spawner::NpcVisualRoot>();
    // Overwrites any earlier entry for the id but does not despawn the entity it named; that is up
    // to the caller.
    registry.entities[player.character_id] = *root;
    return root;
}

void replace_spawned_remote_player_values(engine::Commands& commands, engine::Entity entity,
                                          const PendingVisualSwap& spawn) {
    // The pose queue starts over with a single sample. The registry needs no change, since the
    // entity stays the same.
    commands.entity(entity).insert(placed_at(spawn), spawn.player, first_pose(spawn));
}

void apply_pending_visual_swaps(engine::Commands commands, engine::ResMut<PendingVisualSwaps> swaps,
                                engine::ResOpt<scene_state::DurizIrirCatalog> catalog, BodyAssets assets,
                                engine::ResMut<RemotePlayerRegistry> registry,
                                engine::Query<engine::Entity, const RemotePlayer&> players, ChildrenQuery children) {
    if (swaps->by_character.empty()) return;
    // Taken before the archive check, so that swaps do not pile up while there are no archives.
    auto taken = std::exchange(swaps.write().by_character, {});
    // Without archives no body can be built; a later record spawns one.
    if (!catalog || !catalog->archives) return;
    auto& entries = registry.write();
    for (const auto& [id, swap] : taken) {
        // Erased before the spawn: if no new body comes of it, the registry must not go on naming
        // the entity despawned below.
        entries.entities.erase(id);
        // Goes through the players themselves rather than the registry, so every entity that
        // carries this id is removed, not just the registered one.
        for (auto [entity, player] : players)
            if (player.character_id == id) despawn_entity_tree(commands, children, entity);
        // A body that cannot be built is dropped: the next record spawns one.
        (void)spawn_remote_player_entity(commands, assets, *catalog->archives, entries, swap, true);
    }
}

}  // namespace yeln_client::net::server_event_apply
