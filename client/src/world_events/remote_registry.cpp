/*
 * Turns server records about other players into spawned entities, refreshed values or queued
 * rebuilds of their bodies. A change of look is not applied to the standing body: it becomes one
 * pending swap per character, and later records and partial changes are folded into that swap
 * while it waits. Spawns and despawns go through commands, so an entity made or removed earlier in
 * the same run is tracked beside the queries, in the registry's unapplied entries and in the sets
 * of the intake's kept state. New players pass a rate and a cap check first, while known ones are
 * refreshed without it. A separate system brings registry and world back to one entity per
 * character.
 */
#include "world_events/remote_registry.hpp"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/log/log.hpp"

namespace yeln_client::net::server_event_apply {

namespace world = yeln_protocol::world;

// Only the two stems cross over. Every other field of the mount, such as its instance id and
// speed, keeps its default.
yeln_protocol::items::CharacterMountDto observed_mount_to_character_mount(const world::ObservedMountDto& mount) {
    yeln_protocol::items::CharacterMountDto out;
    out.body_stem = mount.body_stem;
    out.body_texture_stem = mount.body_texture_stem;
    return out;
}

// Widens an observed player to the full world record, so that code written for world records can
// take him. Fields not set here keep their defaults. Scene, place and yaw are written twice, once
// inside the character and once on the record itself, and both copies have to agree.
world::WorldPlayerDto observed_player_to_world_player(const world::ObservedPlayerDto& o) {
    world::WorldPlayerDto w;
    auto& c = w.character;
    c.id = o.character_id;
    c.name = o.name;
    c.class_index = o.class_index;
    c.class_id = o.class_id;
    c.level = o.level;
    c.gender_index = o.gender_index;
    c.hair_color_index = o.hair_color_index;
    c.hair_index = o.hair_index;
    c.style_index = o.style_index;
    c.style2_index = o.style2_index;
    c.region_index = o.region_index;
    c.is_game_master = o.is_game_master;
    c.pvp_enabled = o.pvp_enabled;
    c.pvp_mode = o.pvp_mode;
    c.scene_id = o.scene_id;
    c.scene_path = o.scene_path;
    c.spawn = {o.position.x, o.position.y, o.position.z, o.yaw_degrees};
    c.stats.current_hp = o.current_hp;
    c.stats.max_hp = o.max_hp;
    c.stats.current_mp = o.current_mp;
    c.stats.max_mp = o.max_mp;
    c.stats.grace = o.grace;
    c.stats.sin_value = o.sin_value;
    // This value does not come from the observed record; it is the same for every player converted
    // here.
    c.has_seen_prologue = true;
    w.position = o.position;
    w.scene_id = o.scene_id;
    w.scene_path = o.scene_path;
    w.yaw_degrees = o.yaw_degrees;
    if (o.active_mount) w.active_mount = observed_mount_to_character_mount(*o.active_mount);
    w.taxi_host_character_id = o.taxi_host_character_id;
    w.taxi_seat_index = o.taxi_seat_index;
    w.pending_logout_seconds = o.pending_logout_seconds;
    w.organization = o.organization;
    return w;
}

// Lifts a point to the ground but never lowers it: over ground at 12, a height of 10 becomes 12
// and a height of 15 stays 15. No platforms are passed, so collision plates do not count here.
glm::vec3 raised_to_terrain(glm::vec3 at, const scene_loader::SceneTerrain* terrain) {
    if (!terrain) return at;
    const float ground = actor_ground_position(at.x, at.y, at.z, terrain, nullptr).y;
    if (std::isnan(ground)) return at;
    // A NaN height compares false with everything, so it needs its own test to be replaced by the
    // ground.
    if (std::isnan(at.y) || at.y < ground) at.y = ground;
    return at;
}

namespace {

glm::vec3 position_of(const RemotePlayerIntake& in, const world::WorldPlayerDto& record) {
    return raised_to_terrain({record.position.x, record.position.y, record.position.z}, in.terrain);
}

// The identity, standing and stats a record refreshes (not the look, not HP and MP).
void copy_standing(RemotePlayer& p, const world::WorldPlayerDto& record) {
    const auto& c = record.character;
    p.name = c.name;
    p.class_id = c.class_id;
    // The cap is applied while the level is still unsigned; 3000000000 becomes 2147483647 instead
    // of turning negative in the signed field.
    p.level = static_cast<std::int32_t>(std::min<std::uint32_t>(c.level, INT32_MAX));
    p.is_game_master = c.is_game_master;
    p.region_index = c.region_index;
    p.pvp_enabled = c.pvp_enabled;
    p.pvp_mode = static_cast<std::uint8_t>(c.pvp_mode);
    p.grace = c.stats.grace;
    p.sin_value = c.stats.sin_value;
    p.organization = record.organization;
}

// Kept apart from copy_standing because a look change that queues a new rebuild refreshes the
// standing alone, and HP and MP stay as the current player has them.
void copy_vitals(RemotePlayer& p, const world::WorldPlayerDto& record) {
    const auto& s = record.character.stats;
    p.current_hp = s.current_hp;
    p.max_hp = s.max_hp;
    p.current_mp = s.current_mp;
    p.max_mp = s.max_mp;
}

// Writes exactly the fields that keeps_current_look compares. A field added here but not there
// would change without ever causing a rebuild.
void copy_look(RemotePlayer& p, const world::WorldPlayerDto& record, ObservedEquipment equipment) {
    p.active_mount = record.active_mount;
    p.taxi_host_character_id = record.taxi_host_character_id;
    p.taxi_seat_index = record.taxi_seat_index;
    p.equipment.assign(equipment.begin(), equipment.end());
}

// Both ends of both ranges are given, so lists of different length are unequal instead of being
// read past the shorter one. Order counts: the same pieces in another order are a different look.
bool same_equipment(ObservedEquipment a, const std::vector<world::ObservedEquipmentDto>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Drops the id from the map and from the arrival order together. The entity itself is not
// despawned, and write() is not called for an unknown id.
void forget(const engine::ResMut<RemotePlayerRegistry>& registry, const std::string& id) {
    if (registry->entities.contains(id)) {
        registry.write().entities.erase(id);
        registry.write().arrivals.forget(id);
    }
}

// Prefers the transform in the world and falls back to the place noted when the player was spawned
// in this run. It reads the kept state without a null check, so callers must have one;
// keeps_player makes sure of that.
std::optional<glm::vec3> player_position(const RemotePlayerIntake& in, const std::string& id, engine::Entity entity) {
    auto fetched = in.players.get(entity);
    if (fetched && std::get<3>(*fetched)) return std::get<3>(*fetched)->translation;
    if (const auto spawned = in.kept->players_spawned.find(id); spawned != in.kept->players_spawned.end())
        return spawned->second;
    return std::nullopt;
}

// The nearest the bound keeps, worked out once a run.
const std::unordered_set<std::string>& nearest_players(const RemotePlayerIntake& in, KeptOverArrivals& kept) {
    // The first answer is reused, so players spawned or let go later in the run do not change who
    // counts as near.
    if (kept.nearest_players) return *kept.nearest_players;
    std::vector<std::pair<const std::string*, glm::vec3>> candidates;
    candidates.reserve(in.registry->entities.size());
    for (const auto& [id, entity] : in.registry->entities)
        if (const auto at = player_position(in, id, entity)) candidates.emplace_back(&id, *at);
    // The candidates point at the registry's own keys, so the registry must not change before this
    // call is done. The fallback to the origin is not reached through keeps_player, which returns
    // earlier when the own position is unknown.
    kept.nearest_players = nearest_ids(std::move(candidates), kept.player.value_or(glm::vec3(0.0f)), NEAREST_KEPT);
    return *kept.nearest_players;
}

// Whether a full bound holds on to the player of `id`: the target, a party
// member, or one of the nearest.
bool keeps_player(const RemotePlayerIntake& in, const std::string& id) {
    // The cheap tests come first, and the distance sort runs only when target and party do not
    // settle it. Without a known own position nobody is kept for being near.
    if (!in.kept) return false;
    KeptOverArrivals& kept = *in.kept;
    if (kept.target_player == id || kept.in_party(id)) return true;
    const auto it = in.registry->entities.find(id);
    if (it == in.registry->entities.end() || !kept.player) return false;
    return nearest_players(in, kept).contains(id);
}

// Whether a new player may spawn now: within the second's share, and with
// room made at the cap by letting go the player seen first who is not kept.
bool admit_new_player(const RemotePlayerIntake& in, const std::string& id) {
    if (!in.bounds) return true;
    // A refused player leaves nothing in the registry, so his next record comes here again as a
    // new one.
    if (!in.bounds->window(BoundedRecord::RemotePlayer).admit(in.now, MAX_NEW_PLAYERS_PER_SECOND)) {
        in.bounds->warn_once(BoundedRecord::RemotePlayer, BoundBreach::SpawnRate, id);
        return false;
    }
    // The arrival order may hold ids that are no longer registered. It is swept only once it
    // exceeds twice the live players plus 64, for example beyond 264 entries with 100 live, which
    // spares most arrivals the full pass.
    auto& registry = in.registry;
    // Players who left by a path that kept no order are not counted as waiting to go.
    if (registry->arrivals.size() > 2 * registry->entities.size() + 64)
        registry.write().arrivals.retain([&](const std::string& known) { return registry->entities.contains(known); });
    while (registry->entities.size() >= MAX_REMOTE_PLAYERS) {
        // Each turn frees at most one place, hence the loop. An id that is no longer registered
        // frees none, and the next oldest is asked for.
        const auto oldest = registry.write().arrivals.take_oldest_unkept(
            [&](const std::string& known) { return keeps_player(in, known); });
        // Everyone left is kept, so no room can be made; the size check after the loop then
        // refuses the newcomer.
        if (!oldest) break;
        in.bounds->warn_once(BoundedRecord::RemotePlayer, BoundBreach::LiveCap, id);
        const auto it = registry->entities.find(*oldest);
        if (it == registry->entities.end()) continue;
        // The entity is copied out first because erasing the entry invalidates the iterator.
        const engine::Entity entity = it->second;
        registry.write().entities.erase(it);
        // A waiting rebuild goes with the player, or it would remain queued for somebody who has
        // been let go.
        if (in.swaps->by_character.contains(*oldest)) in.swaps.write().by_character.erase(*oldest);
        if (in.children) despawn_entity_tree(in.commands, *in.children, entity);
        else in.commands.entity(entity).try_despawn();
        // The despawn is only a queued command, so queries can still show this entity during the
        // run. The note lets queue_or_spawn_remote_player pass over it.
        if (in.kept) in.kept->players_despawned.insert(entity);
    }
    if (registry->entities.size() < MAX_REMOTE_PLAYERS) return true;
    in.bounds->warn_once(BoundedRecord::RemotePlayer, BoundBreach::LiveCap, id);
    return false;
}

// Compares before writing, so confirming an entry that is already right leaves the registry
// untouched.
void remember(const engine::ResMut<RemotePlayerRegistry>& registry, const std::string& id, engine::Entity entity) {
    const auto it = registry->entities.find(id);
    if (it == registry->entities.end() || it->second != entity) registry.write().entities[id] = entity;
}

// What the entity spawned earlier in this run is built from; none for one
// that is in the world or gone.
PendingVisualSwap* unapplied_spawn(const RemotePlayerIntake& in, engine::Entity entity) {
    // The pointer leads into the registry's own map: changes through it are kept there, and it
    // must not be used after the entry is removed.
    if (!in.registry->unapplied.contains(entity)) return nullptr;
    return &in.registry.write().unapplied.at(entity);
}

// A new look for a player spawned earlier in this run: rebuilt from what he
// is being built from, as a player in the world is from his entity.
void queue_swap_from_spawn(const RemotePlayerIntake& in, const PendingVisualSwap& spawn,
                           const RemotePlayer& look) {
    // Only the look fields of the second player are read; identity, stats, recipe and place come
    // from the spawn.
    queue_visual_swap(in.swaps.write(), spawn.player, spawn.recipe, spawn.position, spawn.rotation,
                      look.active_mount, look.taxi_host_character_id, look.taxi_seat_index, look.equipment,
                      in.now);
}

// The record goes to a player spawned earlier in this run: his values and
// place when it keeps his look, else a rebuild. False when he was not.
bool take_into_spawn(const RemotePlayerIntake& in, engine::Entity entity, const world::WorldPlayerDto& record,
                     ObservedEquipment equipment, glm::vec3 position, glm::quat rotation) {
    PendingVisualSwap* spawn = unapplied_spawn(in, entity);
    if (!spawn) return false;
    // With the look unchanged, the values are copied before placing, because
    // place_spawned_remote_player sends the whole stored spawn to the entity. Copied afterwards,
    // they would miss that update.
    if (keeps_current_look(spawn->player, record, equipment)) {
        copy_standing(spawn->player, record);
        copy_vitals(spawn->player, record);
        return place_spawned_remote_player(in, entity, position, rotation);
    }
    // This player is just a carrier for the look fields. The rebuild starts at the place the spawn
    // already has, not at the one passed in.
    RemotePlayer look;
    copy_look(look, record, equipment);
    queue_swap_from_spawn(in, *spawn, look);
    // Has to follow the queueing, which fills the swap from the spawn's older values and would
    // overwrite a standing copied earlier.
    copy_standing(in.swaps.write().by_character.at(record.character.id).player, record);
    return true;
}

}  // namespace

// The character id is set here and by none of the copy helpers, so a later refresh cannot give a
// player another identity.
RemotePlayer remote_player_from_record(const world::WorldPlayerDto& record, ObservedEquipment equipment) {
    RemotePlayer p;
    p.character_id = record.character.id;
    copy_standing(p, record);
    copy_vitals(p, record);
    copy_look(p, record, equipment);
    return p;
}

bool keeps_current_look(const RemotePlayer& current, const world::WorldPlayerDto& record, ObservedEquipment equipment) {
    return current.active_mount == record.active_mount &&
           current.taxi_host_character_id == record.taxi_host_character_id &&
           current.taxi_seat_index == record.taxi_seat_index && same_equipment(equipment, current.equipment);
}

// Returns false, with nothing changed, for an entity that was not spawned in this run. Otherwise
// the stored spawn is updated first and then sent to the entity through commands, as the queries
// cannot reach it yet.
bool place_spawned_remote_player(const RemotePlayerIntake& in, engine::Entity entity, glm::vec3 position,
                                 glm::quat rotation) {
    PendingVisualSwap* spawn = unapplied_spawn(in, entity);
    if (!spawn) return false;
    spawn->position = position;
    spawn->rotation = rotation;
    spawn->time = in.now;
    replace_spawned_remote_player_values(in.commands, entity, *spawn);
    // Keeps the noted place current for player_position, which has no transform to read for this
    // entity.
    if (in.kept) in.kept->players_spawned.insert_or_assign(spawn->player.character_id, position);
    return true;
}

void queue_visual_swap(PendingVisualSwaps& swaps, const RemotePlayer& current, CharacterAppearanceRecipe recipe,
                       glm::vec3 position, glm::quat rotation,
                       std::optional<yeln_protocol::items::CharacterMountDto> mount,
                       std::optional<std::string> taxi_host, std::optional<std::uint8_t> taxi_seat,
                       std::vector<world::ObservedEquipmentDto> equipment, double time) {
    PendingVisualSwap swap;
    // Starts from a full copy of the current player and then overrides the look, so everything
    // else about him survives the rebuild.
    swap.player = current;
    swap.player.active_mount = std::move(mount);
    swap.player.taxi_host_character_id = std::move(taxi_host);
    swap.player.taxi_seat_index = taxi_seat;
    swap.player.equipment = std::move(equipment);
    swap.recipe = std::move(recipe);
    swap.position = position;
    swap.rotation = rotation;
    swap.time = time;
    // One swap per character: a newer request replaces the waiting one instead of queueing behind
    // it.
    swaps.by_character.insert_or_assign(current.character_id, std::move(swap));
}

// Tries four cases in order: a waiting rebuild absorbs the record, a player in the world is
// refreshed or queued for a rebuild, one spawned earlier in this run is updated through his stored
// spawn, and anyone else is spawned if the bounds allow. The waiting rebuild must come first,
// since the old entity no longer stands for what is being built.
void queue_or_spawn_remote_player(const RemotePlayerIntake& in, const world::WorldPlayerDto& record,
                                  ObservedEquipment equipment) {
    const std::string& id = record.character.id;
    const glm::vec3 position = position_of(in, record);
    const glm::quat rotation = player_rotation_from_yaw(record.yaw_degrees);

    // A rebuild on its way takes the record whole; the old entity is left alone.
    if (in.swaps->by_character.contains(id)) {
        PendingVisualSwap& swap = in.swaps.write().by_character.at(id);
        copy_standing(swap.player, record);
        copy_vitals(swap.player, record);
        copy_look(swap.player, record, equipment);
        swap.recipe = record_appearance_recipe(record.character);
        swap.position = position;
        swap.rotation = rotation;
        swap.time = in.now;
        return;
    }

    const auto going = [&](engine::Entity entity) { return in.kept && in.kept->players_despawned.contains(entity); };
    std::optional<engine::Entity> found;
    if (const auto it = in.registry->entities.find(id); it != in.registry->entities.end()) {
        // A registered entity that was despawned in this run leaves the result empty, and the
        // player is then treated as new.
        if (!going(it->second)) found = it->second;
    } else {
        // The registry may lack a player who is in the world. Searching by character id finds him,
        // and he is registered again below instead of being spawned twice.
        for (auto [entity, player, interpolation, transform, recipe] : in.players)
            if (player->character_id == id && !going(entity)) {
                found = entity;
                break;
            }
    }
    if (found) {
        remember(in.registry, id, *found);
        auto fetched = in.players.get(*found);
        // A failed fetch, or a missing interpolation or transform, means either that the entity is
        // still on its way into the world or that it is unusable. The first case is taken by the
        // stored spawn; in the second the id is forgotten and a new spawn follows.
        if (!fetched || !std::get<2>(*fetched) || !std::get<3>(*fetched)) {
            if (take_into_spawn(in, *found, record, equipment, position, rotation)) return;
            forget(in.registry, id);
        } else {
            auto [entity, player, interpolation, transform, recipe] = *fetched;
            if (keeps_current_look(*player, record, equipment)) {
                // The changes are made on a copy, so that a record repeating the known values does
                // not touch the component.
                RemotePlayer refreshed = *player;
                copy_standing(refreshed, record);
                copy_vitals(refreshed, record);
                player.set_if_neq(std::move(refreshed));
                // The new pose goes in as a timed sample; the transform is not set here, which
                // would make the body jump.
                interpolation.write().push_sample(in.now, position, rotation);
                return;
            }
            // The recipe the body was built from is preferred, and the record supplies one only
            // when the entity carries none.
            const CharacterAppearanceRecipe body_recipe =
                recipe ? recipe->recipe : record_appearance_recipe(record.character);
            auto& swaps = in.swaps.write();
            // The rebuild takes the transform the body has now, not the pose of the record, so the
            // new body appears where the old one stands.
            queue_visual_swap(swaps, *player, body_recipe, transform->translation, transform->rotation,
                              record.active_mount, record.taxi_host_character_id, record.taxi_seat_index,
                              {equipment.begin(), equipment.end()}, in.now);
            // Done after queueing, because the swap was just filled from the player's older
            // values.
            copy_standing(swaps.by_character.at(id).player, record);
            RemotePlayer updated = *player;
            copy_standing(updated, record);
            // The live player takes the new look as well, so his component already names what was
            // asked for while the body is still waiting to be rebuilt.
            copy_look(updated, record, equipment);
            player.set_if_neq(std::move(updated));
            return;
        }
    }

    if (!admit_new_player(in, id)) return;
    const auto& name = record.character.name;
    engine::log::info(LOG_TARGET, "Spawning remote player: {} (ID: {})", name, id);
    PendingVisualSwap spawn{remote_player_from_record(record, equipment), record_appearance_recipe(record.character),
                            position, rotation, in.now};
    std::optional<engine::Entity> spawned;
    // Without a catalog no body can be built; the result stays empty and ends in the warning
    // below.
    if (in.catalog) {
        RemotePlayerRegistry& registry = in.registry.write();
        spawned = spawn_remote_player_entity(in.commands, in.assets, *in.catalog, registry, spawn, false);
        if (spawned) registry.arrivals.note(id);
        // Keeps what the entity is built from, so that another record in the same run can still
        // find and change it. The spawn is moved away here and must not be read afterwards; the
        // next line uses the local position instead.
        if (spawned) registry.unapplied.insert_or_assign(*spawned, std::move(spawn));
        if (spawned && in.kept) in.kept->players_spawned.insert_or_assign(id, position);
    }
    if (!spawned)
        engine::log::warn(LOG_TARGET, "Failed to spawn remote player '{}' (ID: {}) from appearance recipe.", name, id);
}

// Changes parts of a look without a full record: mount, equipment and taxi seat are each left
// alone when not given. A waiting swap is edited in place, otherwise a new one is queued, and an
// unknown id does nothing.
void queue_remote_player_visual_change(const RemotePlayerIntake& in, const std::string& id, VisualChange change) {
    if (in.swaps->by_character.contains(id)) {
        PendingVisualSwap& swap = in.swaps.write().by_character.at(id);
        if (change.mount) swap.player.active_mount = std::move(*change.mount);
        if (change.equipment) swap.player.equipment = std::move(*change.equipment);
        if (change.taxi) std::tie(swap.player.taxi_host_character_id, swap.player.taxi_seat_index) = *change.taxi;
        swap.time = in.now;
        return;
    }
    const auto it = in.registry->entities.find(id);
    if (it == in.registry->entities.end()) return;
    // Works on its own copy of the player but moves the values out of the change, so it may run
    // only once per call. Each path below uses it at most once.
    const auto changed = [&](RemotePlayer player) {
        if (change.mount) player.active_mount = std::move(*change.mount);
        if (change.equipment) player.equipment = std::move(*change.equipment);
        if (change.taxi) std::tie(player.taxi_host_character_id, player.taxi_seat_index) = *change.taxi;
        return player;
    };
    auto fetched = in.players.get(it->second);
    // As with a record, the entity is either still being spawned, and is rebuilt from its stored
    // spawn, or is unusable and forgotten. Nothing is spawned here, since a partial change cannot
    // describe a player.
    if (!fetched || !std::get<2>(*fetched) || !std::get<3>(*fetched)) {
        if (const PendingVisualSwap* spawn = unapplied_spawn(in, it->second))
            queue_swap_from_spawn(in, *spawn, changed(spawn->player));
        else
            forget(in.registry, id);
        return;
    }
    auto [entity, player, interpolation, transform, recipe] = *fetched;
    // No record is at hand to derive a recipe from, so without a stored one there is nothing to
    // rebuild the body from.
    if (!recipe) return;
    RemotePlayer updated = changed(*player);
    queue_visual_swap(in.swaps.write(), *player, recipe->recipe, transform->translation, transform->rotation,
                      updated.active_mount, updated.taxi_host_character_id, updated.taxi_seat_index, updated.equipment,
                      in.now);
    player.set_if_neq(std::move(updated));
}

// Works in two steps: registry entries whose entity is not a player of that id are dropped, then
// each character found in the world keeps one entity. With bodies A and B for one id, a registry
// naming B removes A; if it names neither, the first one found stays.
void reconcile_remote_player_registry(engine::Commands commands, engine::ResMut<RemotePlayerRegistry> registry,
                                      engine::Query<engine::Entity, const RemotePlayer&> players,
                                      ChildrenQuery children) {
    std::unordered_map<std::string, std::vector<engine::Entity>> groups;
    // Remembers the order in which characters were first seen, as the map has none. The pointers
    // stay valid while the map grows, because an unordered_map does not move its elements.
    std::vector<const std::string*> order;
    for (auto [entity, player] : players) {
        auto [it, fresh] = groups.try_emplace(player.character_id);
        if (fresh) order.push_back(&it->first);
        it->second.push_back(entity);
    }
    const auto registered_in = [&](const std::string& id, engine::Entity entity) {
        const auto group = groups.find(id);
        return group != groups.end() && std::ranges::find(group->second, entity) != group->second.end();
    };
    // The first stale entry triggers one sweep that removes all of them. The loop must then stop,
    // since the sweep invalidates its iterators; with no stale entry the registry is not written.
    for (const auto& [id, entity] : registry->entities)
        if (!registered_in(id, entity)) {
            std::erase_if(registry.write().entities,
                          [&](const auto& entry) { return !registered_in(entry.first, entry.second); });
            break;
        }
    for (const std::string* id : order) {
        const auto& group = groups.at(*id);
        const auto it = registry->entities.find(*id);
        // Relies on the sweep above: a registered entity outside the group would match none of its
        // members, and the loop below would then despawn them all.
        const engine::Entity canonical = it != registry->entities.end() ? it->second : group.front();
        remember(registry, *id, canonical);
        for (const engine::Entity duplicate : group) {
            if (duplicate == canonical) continue;
            engine::log::warn(LOG_TARGET, "Removing duplicate remote-player visual character_id={} entity={} canonical={}",
                              *id, duplicate, canonical);
            despawn_entity_tree(commands, children, duplicate);
        }
    }
}

// Looks at the local player first, then at remote players, then at mobs, and returns the first
// match. A player without a transform is reported at the origin, so the position alone does not
// tell whether he has been placed.
std::optional<std::pair<engine::Entity, glm::vec3>> actor_entity_position_by_character_id(
    const LocalPlayerRootQuery& local, const RemotePlayerQuery& players, const RemoteMobQuery& mobs,
    const std::optional<std::string>& local_character_id, std::string_view id) {
    // If the id is the local one but no local entity exists yet, the search simply goes on to the
    // others.
    if (local_character_id && *local_character_id == id) {
        for (auto [entity, transform, built_from, passenger, recipe, name] : local)
            return std::pair{entity, transform ? transform->translation : glm::vec3(0.0f)};
    }
    for (auto [entity, player, interpolation, transform, recipe] : players)
        if (player->character_id == id) return std::pair{entity, transform ? transform->translation : glm::vec3(0.0f)};
    for (auto [entity, transform, mob, instance] : mobs)
        if (mob->id == id) return std::pair{entity, transform->translation};
    return std::nullopt;
}

void sync_pet_active_mount_from_player(const engine::ResMut<yeln_dfm_client::controller::pet::DfmPetState>& pets,
                                       const world::WorldPlayerDto& record) {
    // The edits are made on a copy and stored only when something differs, so repeated records do
    // not mark the pet state as changed.
    auto next = *pets;
    next.active_mount_id = record.active_mount ? std::optional<std::string>(record.active_mount->instance_id)
                                               : std::nullopt;
    if (record.active_mount)
        for (auto& entry : next.mounts)
            if (entry.instance_id == record.active_mount->instance_id) {
                // The speed goes to the listed mount with the same instance id. If none matches,
                // the list stays as it is, though the active id is still set.
                entry.speed = record.active_mount->speed;
                break;
            }
    pets.set_if_neq(std::move(next));
}

}  // namespace yeln_client::net::server_event_apply
