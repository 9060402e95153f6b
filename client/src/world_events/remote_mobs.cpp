#include "world_events/remote_mobs.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include <engine/app/state.hpp>
#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

#include "characters/npc_spawner/npc_spawner.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/client_state.hpp"
#include "statics/static_thing_placement.hpp"
#include "world_events/mining_nodes.hpp"
#include "world_events/remote_interpolation.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

using engine::text::ascii_iequals;
using runtime_thing_asset::AnimatedThingInstance;
using runtime_thing_asset::ClipRange;

glm::vec3 actor_ground_position(float x, float y, float z, const scene_loader::SceneTerrain* terrain,
                                const SceneCollisionPlatforms* platforms) {
    // Until the terrain is there, the record's own height is used; afterwards it is ignored and
    // the ground decides.
    if (!terrain) return {x, y, z};
    const static_thing_placement::TerrainGround ground{&terrain->terrain.heightmap, terrain->terrain.height_offset,
                                                       terrain->terrain.world_config};
    float h = static_thing_placement::terrain_height_at_world_position(ground, x, z);
    if (platforms) {
        const std::optional<float> p = platforms->sample_height(x, z);
        // A terrain height that is not a number stays as it is.
        if (p && std::isfinite(*p) && !std::isnan(h)) h = std::max(h, *p);
    }
    return {x, h, z};
}

// Degrees to radians plus half a turn: a yaw of 0 gives 3.1416 and 90 gives 4.712. The result is
// not wrapped, so 270 gives 7.854.
float mob_facing_angle(float yaw_degrees) { return yaw_degrees * 0.017453292f + 3.1415927f; }

glm::quat mob_rotation_from_yaw(float yaw_degrees) {
    const float a = mob_facing_angle(yaw_degrees);
    // The order is w, x, y, z, and the turn is about the vertical axis. A yaw of 0 becomes (0, 0,
    // 1, 0), which is half a turn.
    return glm::quat(std::cos(a / 2.0f), 0.0f, std::sin(a / 2.0f), 0.0f);
}

// Affects the choice of clip alone; the component keeps the state as the server sent it. States
// other than these two pass through unchanged, letter case included.
std::string mob_visual_state(std::string_view state, bool summon) {
    if (summon && (ascii_iequals(state, "walk") || ascii_iequals(state, "chase"))) return "run";
    return std::string(state);
}

// For such a stem no model is loaded: upsert_remote_mob spawns a bare transform, and the
// persistent effect is attached to that.
bool is_effect_anchor_stem(std::string_view stem) { return ascii_iequals(stem, "effect_496"); }

// Consulted when the record brings no texture of its own. For other stems the request goes to the
// spawner without one.
std::optional<std::string_view> default_mob_texture(std::string_view stem) {
    if (ascii_iequals(stem, "mob_02000010")) return "MOB_0200001002";
    if (ascii_iequals(stem, "mob_07005005")) return "MOB_07005005W100";
    if (ascii_iequals(stem, "mob_08001004")) return "MOB_08001004W200";
    return std::nullopt;
}

// The anchor has its effect with or without an owner, while the other two stems need one:
// mob_02000010 without an owner gets none.
std::optional<std::uint32_t> persistent_summon_effect(std::string_view stem, bool summon) {
    if (is_effect_anchor_stem(stem)) return 496;
    if (summon && ascii_iequals(stem, "mob_02000010")) return 511;
    if (summon && ascii_iequals(stem, "mob_07005005")) return 497;
    return std::nullopt;
}

void apply_remote_mob_state(const engine::Mut<RemoteMob>& mob, const engine::Mut<AnimatedThingInstance>& instance,
                            const runtime_thing_asset::RuntimeAssetStore& assets, std::string_view state,
                            bool serial_changed) {
    // A new serial lets the same state through, so that an action repeated by the server, such as
    // a second attack in a row, plays again.
    if (mob->state == state && !serial_changed) return;
    // Stored ahead of the checks below, so that a mob with no animation to switch still carries
    // the current state.
    if (mob->state != state) mob.write().state = std::string(state);
    if (!instance) return;
    const auto* asset = assets.get(instance->asset.id());
    if (!asset) return;
    const auto index = npc_spawner::get_mob_action_index(mob->mob_body_stem, mob_visual_state(state, mob->is_summon()));
    const auto& clips = asset->animation.action_windows;
    // An action that the model has no window for leaves the present clip playing.
    if (index >= clips.size()) return;
    const ClipRange r{clips[index].start_time, clips[index].end_time};
    const ClipRange playing = instance->played_range(*asset);
    // The actions are time windows of one animation, so a switch is a change of range. The
    // tolerance keeps rounding differences from counting as another window.
    const bool other_range = std::fabs(playing.start - r.start) > 0.001f || std::fabs(playing.end - r.end) > 0.001f;
    // A summon going from walk to chase shows "run" both times, so the window is the same and
    // playback goes on without a jump, unless the serial changed.
    if (!serial_changed && !other_range) return;
    auto& playback = instance.write();
    playback.clip_range = r;
    playback.time = 0.0f;
}

namespace {

std::string debug_text(const std::optional<std::string>& text) {
    return text ? "Some(\"" + *text + "\")" : std::string("None");
}

// The standard way to build a body, used when no body spawner is installed. The texture is passed
// on as a view into the request, which therefore has to outlive the call.
std::optional<engine::Entity> spawn_standard_mob_body(engine::Commands& commands,
                                                      const npc_spawner::ArchetypeStores& stores,
                                                      const yeln_archive::catalog::LpqCatalog& catalog,
                                                      const MobBodyRequest& request,
                                                      npc_spawner::BodyAssetCache* shared) {
    std::optional<std::string_view> texture;
    if (request.texture) texture = *request.texture;
    return npc_spawner::spawn_mob_archetype(commands, stores, catalog, request.stem, texture, request.position,
                                            request.yaw, request.state, request.translucent, shared);
}

// A single sample holds the mob at this place until a later record gives it something to move
// towards. The presented position starts there too, because it stands in for the transform while
// the spawn is on its way.
RemoteMob mob_from_record(const yeln_protocol::mob::WorldMobDto& record, glm::vec3 at, glm::quat rotation,
                          double now) {
    RemoteMob mob;
    mob.id = record.id;
    mob.display_name = record.display_name;
    mob.mob_body_stem = record.mob_body_stem;
    mob.state = record.state;
    mob.samples.push_back(PoseSample{rotation, now, at});
    mob.mob_body_texture = record.mob_body_texture;
    mob.summon_owner_character_id = record.summon_owner_character_id;
    mob.summon_mode = record.summon_mode;
    mob.level = record.level;
    mob.current_hp = record.current_hp;
    mob.max_hp = record.max_hp;
    mob.action_serial = record.action_serial;
    mob.presented_position = at;
    return mob;
}

// Clears the id from all three members in one step but leaves the entity alive, so callers despawn
// it themselves. They copy the entity first, because the erase ends the iterator they read it
// from.
void forget(const engine::ResMut<RemoteMobRegistry>& registry, const std::string& id, engine::Entity entity) {
    auto& r = registry.write();
    r.entities.erase(id);
    r.unapplied.erase(entity);
    r.arrivals.forget(id);
}

// Failed body stems are remembered; stems without end would grow the memory
// without end, so past this many the set starts over (and tries them again).
constexpr std::size_t MAX_MISSING_MOB_IDS = 4 * MAX_REMOTE_MOBS;

// A registered mob's component and where it stands: spawned in this run, it
// has not reached the world yet.
std::optional<std::pair<const RemoteMob*, glm::vec3>> registered_values(const RemoteMobIntake& in,
                                                                        engine::Entity entity) {
    // The transform of a mob still on its way cannot be queried, so its presented position is
    // used. The pointer returned leads into the registry or the world and must not be kept past a
    // change to either.
    if (const auto pending = in.registry->unapplied.find(entity); pending != in.registry->unapplied.end())
        return std::pair{&pending->second, pending->second.presented_position};
    if (auto fetched = in.mobs.get(entity))
        return std::pair{&*std::get<2>(*fetched), std::get<1>(*fetched)->translation};
    // Registered, but neither pending nor in the world. Such a mob has no place to measure and is
    // not held by the bound unless it is the target.
    return std::nullopt;
}

// The nearest the bound keeps, worked out once a run.
const std::unordered_set<std::string>& nearest_mobs(const RemoteMobIntake& in, KeptOverArrivals& kept) {
    if (kept.nearest_mobs) return *kept.nearest_mobs;
    std::vector<std::pair<const std::string*, glm::vec3>> candidates;
    candidates.reserve(in.registry->entities.size());
    for (const auto& [id, entity] : in.registry->entities)
        if (const auto values = registered_values(in, entity)) candidates.emplace_back(&id, values->second);
    // The fallback to the origin decides nothing: keeps_mob asks for the nearest when the player's
    // position is known. The result is stored, so evictions later in the run do not bring other
    // mobs into it.
    kept.nearest_mobs = nearest_ids(std::move(candidates), kept.player.value_or(glm::vec3(0.0f)), NEAREST_KEPT);
    return *kept.nearest_mobs;
}

// Whether a full bound holds on to the mob of `id`: the player's target, a
// summon of the player or of a party member, or one of the nearest.
bool keeps_mob(const RemoteMobIntake& in, const std::string& id) {
    // With nothing known about what to keep, every mob may be let go, and age alone decides.
    if (!in.kept) return false;
    KeptOverArrivals& kept = *in.kept;
    // The cheap tests come first; the distance search is the last resort because it goes through
    // the whole registry.
    if (kept.target_mob == id) return true;
    const auto it = in.registry->entities.find(id);
    if (it == in.registry->entities.end()) return false;
    const auto values = registered_values(in, it->second);
    if (!values) return false;
    const auto& owner = values->first->summon_owner_character_id;
    if (owner && kept.in_party(*owner)) return true;
    return kept.player && nearest_mobs(in, kept).contains(id);
}

// Whether a new mob may spawn now: within the second's share, and with room
// made at the cap by letting go the oldest that is not kept.
bool admit_new_mob(const RemoteMobIntake& in, const std::string& id) {
    // Without the bounds resource neither the rate nor the cap applies.
    if (!in.bounds) return true;
    // The rate is checked ahead of the cap, so a spawn refused for coming too fast does not cost
    // an existing mob its place.
    if (!in.bounds->window(BoundedRecord::Mob).admit(in.now, MAX_NEW_MOBS_PER_SECOND)) {
        in.bounds->warn_once(BoundedRecord::Mob, BoundBreach::SpawnRate, id);
        return false;
    }
    while (in.registry->entities.size() >= MAX_REMOTE_MOBS) {
        const auto oldest = in.registry.write().arrivals.take_oldest_unkept(
            [&](const std::string& known) { return keeps_mob(in, known); });
        if (!oldest) break;
        in.bounds->warn_once(BoundedRecord::Mob, BoundBreach::LiveCap, id);
        const auto it = in.registry->entities.find(*oldest);
        // An arrival whose id is no longer registered makes no room, so the next oldest is asked
        // for.
        if (it == in.registry->entities.end()) continue;
        const engine::Entity entity = it->second;
        forget(in.registry, *oldest, entity);
        despawn_entity_tree(in.commands, in.children, entity);
    }
    // Reached with room made, or after the loop found nothing more that may go; the count tells
    // which.
    if (in.registry->entities.size() < MAX_REMOTE_MOBS) return true;
    // Every one is kept, or entries came in by no spawn of ours and cannot be told apart by age.
    in.bounds->warn_once(BoundedRecord::Mob, BoundBreach::LiveCap, id);
    return false;
}

// The same entity keeps serving the record: only values and a pose change.
// True when the record was taken (or waits on a body spawned this run).
bool refresh_in_place(const RemoteMobIntake& in, const yeln_protocol::mob::WorldMobDto& record, glm::vec3 at,
                      glm::quat rotation) {
    const auto it = in.registry->entities.find(record.id);
    if (it == in.registry->entities.end()) return false;
    const engine::Entity entity = it->second;
    auto fetched = in.mobs.get(entity);
    // The entity is registered but its spawn has not been applied yet, which happens when two
    // records for one id arrive close together.
    if (!fetched && in.registry->unapplied.contains(entity)) {
        // Another stem or texture needs another body. The entity is dropped here, and returning
        // false makes the caller spawn a new one.
        if (in.registry->unapplied.at(entity).mob_body_stem != record.mob_body_stem ||
            in.registry->unapplied.at(entity).mob_body_texture != record.mob_body_texture) {
            forget(in.registry, record.id, entity);
            despawn_entity_tree(in.commands, in.children, entity);
            return false;
        }
        // Spawned earlier in this run: the record updates the component on its way.
        RemoteMob& pending = in.registry.write().unapplied.at(entity);
        pending.display_name = record.display_name;
        pending.level = record.level;
        pending.current_hp = record.current_hp;
        pending.max_hp = record.max_hp;
        pending.summon_owner_character_id = record.summon_owner_character_id;
        pending.summon_mode = record.summon_mode;
        pending.action_serial = record.action_serial;
        pending.push_sample(in.now, at, rotation, false);
        // The spawn already queued carries an older copy of the component. Inserting again
        // replaces it when the commands run, and keeps the entity in step with the map.
        in.commands.entity(entity).insert(pending);
        return true;
    }
    // Now that the query finds the entity, the copy in the map is outdated; left there, it would
    // still be preferred by registered_values.
    if (fetched && in.registry->unapplied.contains(entity)) in.registry.write().unapplied.erase(entity);
    const bool same_body = fetched && std::get<2>(*fetched)->mob_body_stem == record.mob_body_stem &&
                           std::get<2>(*fetched)->mob_body_texture == record.mob_body_texture;
    // Also taken when nothing was fetched and nothing is pending: the id names an entity that is
    // gone, so it is forgotten and the record spawns a fresh one.
    if (!same_body) {
        forget(in.registry, record.id, entity);
        despawn_entity_tree(in.commands, in.children, entity);
        return false;
    }
    auto& [e, transform, mob, instance] = *fetched;
    // Worked on as a copy, so that a record that repeats the known values causes no write here.
    // State, serial and samples are left out because the steps below handle them.
    RemoteMob values = *mob;
    values.display_name = record.display_name;
    values.level = record.level;
    values.current_hp = record.current_hp;
    values.max_hp = record.max_hp;
    values.summon_owner_character_id = record.summon_owner_character_id;
    values.summon_mode = record.summon_mode;
    mob.set_if_neq(std::move(values));
    // The serial has to be compared before it is stored further down; stored first, it would
    // always look unchanged, and a repeated action would not restart.
    apply_remote_mob_state(mob, instance, *in.assets.clips, record.state, mob->action_serial != record.action_serial);
    sync_mining_break_presentation(in.commands, entity, mob->mob_body_stem, record.state);
    if (mob->action_serial != record.action_serial) mob.write().action_serial = record.action_serial;
    // Each record adds a sample even when nothing else changed, since the time of a standing pose
    // matters to the interpolation as well.
    mob.write().push_sample(in.now, at, rotation, false);
    return true;
}

}  // namespace

void upsert_remote_mob(const RemoteMobIntake& in, const yeln_protocol::mob::WorldMobDto& received) {
    // Taken in once here: an empty texture is none, so the model's own applies.
    const yeln_protocol::mob::WorldMobDto record = yeln_protocol::stems::without_empty_stems(received);
    const bool names_body = yeln_protocol::stems::named_stem(record.mob_body_stem).has_value();
    const glm::vec3 at = actor_ground_position(record.position.x, record.position.y, record.position.z, in.terrain,
                                               in.platforms);
    const float angle = mob_facing_angle(record.yaw_degrees);
    const glm::quat rotation = mob_rotation_from_yaw(record.yaw_degrees);
    // Refreshing comes first, so records of known mobs use up nothing of the spawn rate. A mob
    // that changed its body has lost its entity by now and is admitted like a new one.
    if (refresh_in_place(in, record, at, rotation)) return;
    // A refused record leaves nothing registered, so the next record with this id simply tries
    // again.
    if (!admit_new_mob(in, record.id)) return;
    engine::log::info(LOG_TARGET, "Spawning mob: {} (ID: {}) stem: {} texture: {}", record.display_name, record.id,
                      record.mob_body_stem, debug_text(record.mob_body_texture));

    const bool summon = record.summon_owner_character_id.has_value();
    std::optional<engine::Entity> spawned;
    // An anchor needs neither the catalog nor a model file, so this branch does not go through the
    // body spawners.
    if (is_effect_anchor_stem(record.mob_body_stem)) {
        engine::Transform anchor = engine::Transform::from_translation(at);
        anchor.rotation = rotation;
        spawned = in.commands
                      .spawn(anchor, engine::Visibility::Inherited, engine::InheritedVisibility{},
                             npc_spawner::NpcVisualRoot{})
                      .id();
    } else if (names_body && in.catalog && !in.missing->body_stems.contains(record.mob_body_stem)) {
        MobBodyRequest request;
        request.stem = record.mob_body_stem;
        // The record's own texture wins, then the default for the stem; otherwise the request
        // carries none.
        if (record.mob_body_texture) request.texture = record.mob_body_texture;
        else if (const auto fallback = default_mob_texture(record.mob_body_stem)) request.texture = std::string(*fallback);
        request.position = at;
        request.yaw = angle;
        request.state = mob_visual_state(record.state, summon);
        request.translucent = summon && ascii_iequals(record.mob_body_stem, "mob_08003000");
        const npc_spawner::ArchetypeStores stores{in.assets.meshes.write(), in.assets.materials.write(),
                                                  in.assets.clips.write(), in.assets.images.write()};
        if (in.spawners && in.spawners->body) {
            spawned = in.spawners->body(in.commands, stores, *in.catalog, request);
        } else {
            // The cache of shared bodies is optional, and a null pointer tells the spawner to work
            // without it.
            npc_spawner::BodyAssetCache* shared = in.assets.shared_bodies ? &in.assets.shared_bodies.write() : nullptr;
            spawned = spawn_standard_mob_body(in.commands, stores, *in.catalog, request, shared);
        }
    }
    if (!spawned) {
        // The monster stays in the world, targetable, drawn by a stand-in.
        // Stems come from the server: a flood of new ones starts the set afresh.
        if (in.missing->body_stems.size() >= MAX_MISSING_MOB_IDS) in.missing.write().body_stems.clear();
        // The set has two uses: a stem found in it is not tried again above, and a first insertion
        // limits the warning to one per stem until the set is cleared.
        const bool first_time = in.missing.write().body_stems.insert(record.mob_body_stem).second;
        if (first_time && !names_body) {
            engine::log::warn(LOG_TARGET, "Mob {} (ID: {}) is shown by a stand-in: its record names no body.",
                              record.display_name, record.id);
        } else if (first_time) {
            const auto file = in.catalog ? npc_spawner::missing_archetype_file(*in.catalog, "MOB", record.mob_body_stem)
                                         : std::optional<std::string>("the game archives");
            engine::log::warn(LOG_TARGET,
                              "Mob {} (ID: {}) is shown by a stand-in because body stem {} could not be spawned "
                              "(missing: {}).",
                              record.display_name, record.id, record.mob_body_stem,
                              file.value_or("none; a file failed to decode"));
        }
        // The height is passed undivided, unlike for players, because the root of a mob is not
        // scaled down afterwards.
        spawned = stand_in_figure::spawn_stand_in_figure(
            in.commands,
            {in.assets.meshes.write(), in.assets.equipment_materials.write(), in.assets.images.write()}, at,
            rotation, stand_in_figure::FIGURE_HEIGHT, record.display_name);
    }
    const engine::Entity entity = *spawned;
    // Kept in a local because it is needed twice: copied into the insert command here and moved
    // into the unapplied map at the end.
    RemoteMob component = mob_from_record(record, at, rotation, in.now);
    in.commands.entity(entity).insert(component,
                                      engine::Name{"Mob_" + record.display_name},
                                      engine::DespawnOnExit<client_state::ClientState>{client_state::ClientState::InGame});
    sync_mining_break_presentation(in.commands, entity, record.mob_body_stem, record.state);

    // Asked for at spawn alone, since a refresh has returned long before this. The effect receives
    // the mob's entity and place, so the mob has to exist first.
    if (const auto effect = persistent_summon_effect(record.mob_body_stem, summon)) {
        if (!in.terrain) {
            engine::log::warn(LOG_TARGET, "Could not spawn persistent summon effect {} for {} before scene terrain loaded",
                              *effect, record.id);
        } else {
            // Stays empty both when no effect spawner is installed and when the spawner fails; the
            // warning below covers the two cases.
            std::optional<engine::Entity> attached;
            if (in.spawners && in.spawners->summon_effect)
                attached = in.spawners->summon_effect(in.commands,
                                                      PersistentSummonEffect{*effect, record.mob_body_stem, entity, at});
            if (!attached)
                engine::log::warn(LOG_TARGET, "Could not spawn original persistent summon effect {} for {} ({})",
                                  *effect, record.display_name, record.id);
        }
    }
    auto& registry = in.registry.write();
    // The map from id to entity and the pending component are entered together, so another record
    // in this same run finds the mob and refreshes it instead of spawning a second one. The
    // arrival gives it an age for the live cap.
    registry.entities.insert_or_assign(record.id, entity);
    registry.unapplied.insert_or_assign(entity, std::move(component));
    registry.arrivals.note(record.id);
}

// Null for an unknown id and for a mob the query already finds, which registered_mob serves
// instead. A change through the pointer reaches the map's copy alone; the component has to be
// inserted again by command, as refresh_in_place does.
RemoteMob* unapplied_mob(const RemoteMobIntake& in, const std::string& id) {
    const auto it = in.registry->entities.find(id);
    if (it == in.registry->entities.end()) return nullptr;
    const auto pending = in.registry->unapplied.find(it->second);
    if (pending == in.registry->unapplied.end() || in.mobs.get(it->second)) return nullptr;
    return &in.registry.write().unapplied.at(it->second);
}

// An empty result means that the id is unknown, that its entity is gone, or that the spawn is
// still on its way; unapplied_mob tells the last case apart.
std::optional<RemoteMobQuery::Value> registered_mob(const RemoteMobIntake& in, const std::string& id) {
    const auto it = in.registry->entities.find(id);
    if (it == in.registry->entities.end()) return std::nullopt;
    const engine::Entity entity = it->second;
    auto fetched = in.mobs.get(entity);
    const bool unapplied = in.registry->unapplied.contains(entity);
    // The component in the world takes over from here, so the pending copy is dropped.
    if (fetched && unapplied) in.registry.write().unapplied.erase(entity);
    // The entity was removed without the registry being told. Forgetting the id lets the next
    // record spawn the mob again.
    if (!fetched && !unapplied) forget(in.registry, id, entity);
    return fetched;
}

void despawn_remote_mob(engine::Commands& commands, const ChildrenQuery& children,
                        const engine::ResMut<RemoteMobRegistry>& registry, const std::string& id) {
    const auto it = registry->entities.find(id);
    if (it == registry->entities.end()) return;
    // Copied before forget(), which erases the entry that the iterator points to. An unknown id
    // has already returned, so calling this twice does no harm.
    const engine::Entity entity = it->second;
    forget(registry, id, entity);
    despawn_entity_tree(commands, children, entity);
}

void interpolate_remote_mob_transforms(engine::Res<engine::Time<>> time,
                                       engine::Query<engine::Mut<engine::Transform>, engine::Mut<RemoteMob>> mobs) {
    // The same delay as for players, so that mobs and players are shown at the same moment in
    // time.
    const double render_time = time->elapsed_secs_f64() - INTERPOLATION_DELAY_SECONDS;
    for (auto [transform, mob] : mobs) {
        // Pruning is bookkeeping; only a new pose counts as a change.
        auto& state = mob.bypass_change_detection();
        prune_pose_queue(state.samples, render_time);
        const auto pose = sample_remote_player_pose(state.samples, render_time);
        // With no samples the mob stays where it is.
        if (!pose) continue;
        engine::Transform moved = *transform;
        moved.translation = pose->first;
        moved.rotation = pose->second;
        transform.set_if_neq(moved);
        // Written through the bypass like the pruning, so this alone does not mark the mob as
        // changed.
        state.presented_position = pose->first;
    }
}

void forget_missing_mob_spawns_on_scene_load(engine::ResOpt<scene_loader::SceneTerrain> terrain,
                                             engine::ResMut<MissingMobSpawns> missing,
                                             engine::ResMutOpt<npc_spawner::BodyAssetCache> shared_bodies) {
    // A changed terrain is taken as the sign of a new scene. Stems that failed before are then
    // tried again, and the shared bodies are built afresh.
    if (!terrain.is_changed()) return;
    // Checked for content first, so that an empty set is not written to without need.
    if (!missing->body_stems.empty()) missing.write().body_stems.clear();
    if (shared_bodies && shared_bodies->size() > 0) shared_bodies.write().clear();
}

}  // namespace yeln_client::net::server_event_apply
