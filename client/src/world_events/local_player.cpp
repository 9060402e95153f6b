/*
 * Turns a server record of the local player into the one body that stands for it in the world. The
 * parts of the record that shape the body are gathered into a comparable state, which is stored on
 * the body it was built from. A later record with an equal state moves that body or leaves it in
 * its taxi seat, while a differing one builds a new body and then replaces the old. Rebuild
 * attempts pass through the shared taxi visual state, which holds back retries after failures and
 * repeated records for the same seat.
 */
#include "world_events/local_player.hpp"

#include <algorithm>
#include <cmath>

#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>

#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/render_layers.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/intake.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

// An empty slot gives no value rather than an empty string, so putting on or taking off an item
// changes the compared state.
std::optional<std::string> instance_id_of(const ItemsBySlot& items, const std::string& key) {
    const auto it = items.find(key);
    return it == items.end() ? std::nullopt : std::optional<std::string>(it->second.instance_id);
}

// Negative indices become 0 before the cast; without the clamp, -1 would wrap to 4294967295.
std::uint32_t creation_index(std::int32_t value) {
    return static_cast<std::uint32_t>(std::max(value, 0));
}

}  // namespace

namespace detail {

std::pair<std::optional<std::string>, std::optional<std::uint8_t>> taxi_seat_of(
    const taxi::TaxiPassenger& passenger) {
    return {passenger.host_character_id, passenger.seat_index};
}

// On foot the X scale is negative, which mirrors the body from side to side; a mounted body keeps
// its size but is not mirrored.
glm::vec3 local_player_scale(bool mounted) {
    return mounted ? glm::vec3(0.23f, 0.23f, 0.23f) : glm::vec3(-0.23f, 0.23f, 0.23f);
}

// Despawns every root the query yields, then turns `body` into the player, so `body` must be a
// freshly built entity and not one of those roots. The returned commands let the caller attach
// more components to the same entity.
engine::EntityCommands adopt_local_body(engine::Commands& commands, const LocalPlayerQueries& queries,
                                        engine::Entity body, const engine::Transform& transform,
                                        std::optional<std::string> name, CharacterAppearanceRecipe recipe,
                                        const std::optional<std::string>& host_character_id,
                                        std::optional<std::uint8_t> seat_index) {
    for (const auto& old : queries.roots) commands.entity(std::get<0>(old)).try_despawn();
    auto entity = commands.entity(body);
    entity.remove<character_preview::CharacterPreview, npc_spawner::NpcVisualRoot>();
    entity.insert(transform, PlayerCharacter{}, engine::RenderLayers::layer(render_layers::WORLD),
                  character_appearance::PlayerAppearanceRecipe{std::move(recipe)});
    if (name) entity.insert(engine::Name{std::move(*name)});
    // A seat needs both its host and its index; with only one of them the body gets no passenger
    // component.
    if (host_character_id && seat_index) entity.insert(taxi::TaxiPassenger{*host_character_id, *seat_index});
    return entity;
}

}  // namespace detail

// Rotation about Y by the yaw plus a half turn, with the quaternion given as w, x, y, z. Yaw 0
// gives an angle of pi, hence w near 0 and y = 1; yaw 90 gives w near -0.707 and y near 0.707.
glm::quat player_rotation_from_yaw(float yaw_degrees) {
    const float angle = yaw_degrees * 0.017453292f + 3.1415927f;
    return glm::quat(std::cos(angle * 0.5f), 0.0f, std::sin(angle * 0.5f), 0.0f);
}

CharacterAppearanceRecipe record_appearance_recipe(const yeln_protocol::character::CharacterDto& c) {
    return character_appearance::resolve_create_appearance(
        {creation_index(c.class_index), creation_index(c.gender_index), creation_index(c.hair_index),
         creation_index(c.hair_color_index), creation_index(c.style_index), creation_index(c.style2_index),
         creation_index(c.region_index)});
}

// Position and yaw are left out on purpose of the comparison: walking or turning must not count as
// a new look. The scene path is normalized, so "maps\a" and "MAPS/A" compare equal.
LocalPlayerVisualState local_player_visual_state(const yeln_protocol::world::WorldPlayerDto& player,
                                                 const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                                 bool costume_mode) {
    LocalPlayerVisualState state;
    state.scene_path = normalize_scene_path(player.scene_path);
    state.cosmetics.reserve(cosmetics.size());
    for (const auto& [key, c] : cosmetics)
        state.cosmetics.push_back({c.slot_key, c.instance_id, c.template_id, c.equipment_stem,
                                   c.equipment_texture_stem, c.hide_hair});
    // Sorted by slot so that the map's iteration order cannot make two equal outfits compare
    // unequal.
    std::ranges::sort(state.cosmetics, {}, &LocalCosmeticVisualState::slot_key);
    if (player.active_mount) state.mount_instance_id = player.active_mount->instance_id;
    state.taxi_host_character_id = player.taxi_host_character_id;
    state.armor_instance_id = instance_id_of(items, "armor");
    state.weapon_instance_id = instance_id_of(items, "weapon");
    state.gloves_instance_id = instance_id_of(items, "gloves");
    state.scene_id = player.scene_id;
    state.taxi_seat_index = player.taxi_seat_index;
    state.costume_mode = costume_mode;
    return state;
}

void update_or_spawn_local_player_from_dto(
    engine::Commands& commands, const LocalPlayerQueries& queries, const BodyAssets& assets,
    const yeln_archive::catalog::LpqCatalog& catalog, const yeln_protocol::world::WorldPlayerDto& player,
    const CosmeticsBySlot& cosmetics, const ItemsBySlot& items, bool costume_mode,
    const engine::ResMut<LocalTaxiVisualState>& local_taxi_visual, double now) {
    const glm::vec3 position{player.position.x, player.position.y, player.position.z};
    const glm::quat rotation = player_rotation_from_yaw(player.yaw_degrees);
    LocalPlayerVisualState state = local_player_visual_state(player, cosmetics, items, costume_mode);

    const std::size_t root_count = queries.roots.count();

    // Only a single root can be updated in place. With none, or with several, the code goes on to
    // a rebuild, whose adoption step clears away all old roots.
    if (root_count == 1) {
        auto [root, transform, built_from, passenger, recipe, name] = *queries.roots.begin();
        if (built_from && *built_from == state) {
            local_taxi_visual.set_if_neq(LocalTaxiVisualState{});
            // A passenger's place belongs to its taxi seat.
            if (passenger) return;
            if (transform) {
                // Starting from a copy keeps the current scale, mirroring included; only place and
                // facing come from the record.
                engine::Transform moved = *transform;
                moved.translation = position;
                moved.rotation = rotation;
                transform.set_if_neq(moved);
            } else {
                // With no transform there is no scale to keep, so it is derived from whether the
                // active mount has a body to ride.
                const bool riding = yeln_protocol::stems::ridden_mount_body(player.active_mount).has_value();
                commands.entity(root).insert(
                    engine::Transform{position, rotation, detail::local_player_scale(riding)});
            }
            return;
        }
    }

    // Leaving here, or at the next check, keeps the existing body wholly untouched, its position
    // included, until a later record gets through.
    if (local_taxi_visual->rebuild_is_backing_off(now)) return;
    // One burst of records for an unchanged taxi seat builds one body.
    if (local_taxi_visual->rebuild_is_redundant(player.taxi_host_character_id, player.taxi_seat_index, now))
        return;
    // Noted before the build, so an attempt that fails leaves its seat and time behind as well.
    local_taxi_visual.write().record =
        LocalTaxiVisualState::Record{player.taxi_host_character_id, now, player.taxi_seat_index};

    engine::log::info(LOG_TARGET,
                      "Rebuilding local player from authoritative visual state scene_id={} scene_path={} "
                      "mount_instance_id={} cosmetic_slots={} existing_roots={}",
                      state.scene_id, state.scene_path, state.mount_instance_id.value_or("none"),
                      state.cosmetics.size(), root_count);

    const auto& c = player.character;
    const CharacterAppearanceRecipe recipe = record_appearance_recipe(c);
    const SlotVisual mount = mount_visual(player.active_mount);
    const LocalAppearanceVisuals visuals = local_appearance_visuals(cosmetics, items, costume_mode, mount,
                                                                    player.taxi_host_character_id, recipe);

    // The new body is built before the old one goes, so a body that cannot
    // be built leaves the player as it was.
    const auto root = spawn_composite_or_base_character(commands, assets, catalog, position, visuals, recipe);
    if (!root) {
        // Said once for a run of failures; the tries back off meanwhile.
        if (local_taxi_visual->failed_rebuilds == 0)
            engine::log::warn(LOG_TARGET,
                              "Failed to spawn local player '{}' (ID: {}) from authoritative snapshot.", c.name,
                              c.id);
        // Comes after the warning's test, which has to see the failure count as it stood before
        // this attempt.
        local_taxi_visual.write().rebuild_failed(now);
        return;
    }
    if (local_taxi_visual->failed_rebuilds != 0) {
        local_taxi_visual.write().failed_rebuilds = 0;
        local_taxi_visual.write().retry_at = 0.0;
    }
    // Previews go only once a body exists; a failed build returns earlier and leaves them
    // standing.
    for (const engine::Entity preview : queries.previews) commands.entity(preview).try_despawn();
    const engine::Transform placed{position, rotation, detail::local_player_scale(mount.stem.has_value())};
    // The state is attached last, as the look this body was built from. The next record is
    // compared with it, and a root lacking it would be rebuilt.
    detail::adopt_local_body(commands, queries, *root, placed, "LocalPlayer_" + c.name, recipe,
                             player.taxi_host_character_id, player.taxi_seat_index)
        .insert(std::move(state));
}

}  // namespace yeln_client::net::server_event_apply
