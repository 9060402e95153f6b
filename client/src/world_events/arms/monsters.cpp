/*
 * Applies the server's monster events to the registry, the entities and the combat screens. Lists
 * and spawns go through the upsert, while despawns go through the registry by id. Movement and
 * vitals first look for a monster spawned in the same run, whose component the queries cannot see
 * yet, and then for a registered one. A hit updates the monster, queues its damage number and,
 * when it carries the player's record, goes on to experience, level and HUD.
 */
#include "world_events/arms/monsters.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "world_events/hero_hud.hpp"
#include "world_events/mining_nodes.hpp"

namespace yeln_client::net::server_event_apply {

namespace snapshot = yeln_protocol::snapshot;
namespace combat = yeln_protocol::combat;

glm::vec3 damage_anchor_position(engine::Entity target, const engine::Transform& transform,
                                 const DamageAnchorQueries& queries) {
    // The offset is local to the target, so it goes through the transform passed in, while a
    // nameplate's offset goes through the nameplate's own global transform.
    if (const auto anchor = queries.anchors.get(target)) return transform.transform_point((*anchor)->offset);
    for (auto [nameplate, global] : queries.nameplates)
        if (nameplate.anchor == target) return global.transform_point(nameplate.offset);
    return transform.translation;
}

namespace {

bool admit_effect(const RemoteMobIntake& in, const std::string& id) {
    if (!in.bounds) return true;
    // Asking the window counts as a use of this second's share, so call this only when an effect
    // is really about to be spawned.
    if (in.bounds->window(BoundedRecord::Effect).admit(in.now, MAX_NEW_EFFECTS_PER_SECOND)) return true;
    in.bounds->warn_once(BoundedRecord::Effect, BoundBreach::SpawnRate, "a strike on " + id);
    return false;
}

// Despawns every registered monster that `kept` does not hold on to.
template <class Kept>
void despawn_mobs_but(const RemoteMobIntake& in, const Kept& kept) {
    // The ids are copied out first because despawn_remote_mob gets the same registry this loop
    // walks, and removing entries during the walk could invalidate it.
    std::vector<std::string> gone;
    for (const auto& [id, entity] : in.registry->entities)
        if (!kept(id)) gone.push_back(id);
    for (const auto& id : gone) despawn_remote_mob(in.commands, in.children, in.registry, id);
}

}  // namespace

void apply_mob_list(const std::vector<yeln_protocol::mob::WorldMobDto>& mobs, const MonsterArmContext& ctx) {
    WorldRecordBounds* bounds = ctx.intake.bounds;
    std::size_t count = mobs.size();
    if (bounds) {
        // Past the cap every record would only push out one listed before it.
        if (count > MAX_REMOTE_MOBS) {
            // Names the first record left out. The index is valid because the list is longer than
            // the cap here.
            bounds->warn_once(BoundedRecord::Mob, BoundBreach::LiveCap, mobs[MAX_REMOTE_MOBS].id);
            count = MAX_REMOTE_MOBS;
        }
        // Holds views into the list's own ids, so nothing is copied. A repeated id is reported for
        // the first case found and not filtered out: the loop below still applies both records in
        // list order.
        std::unordered_set<std::string_view> seen;
        seen.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (!seen.insert(mobs[i].id).second) {
                bounds->warn_once(BoundedRecord::Mob, BoundBreach::Duplicate, mobs[i].id);
                break;
            }
    }
    for (std::size_t i = 0; i < count; ++i) upsert_remote_mob(ctx.intake, mobs[i]);
}

void replace_mob_list(const std::vector<yeln_protocol::mob::WorldMobDto>& mobs, const MonsterArmContext& ctx) {
    const auto& in = ctx.intake;
    std::unordered_set<std::string> listed;
    for (const auto& mob : mobs) listed.insert(mob.id);
    // Goes before the upserts so that unlisted monsters are gone when the new ones arrive. An
    // empty list despawns all that are registered.
    despawn_mobs_but(in, [&](const std::string& id) { return listed.contains(id); });
    apply_mob_list(mobs, ctx);
}

void apply_mob_snapshot(const snapshot::MobSnapshotEvent& e, const MonsterArmContext& ctx) {
    engine::log::info(LOG_TARGET, "Received MobSnapshot for scene {}", e.scene_id);
    replace_mob_list(e.mobs, ctx);
}

void apply_mob_snapshot_chunk(const snapshot::MobSnapshotChunkEvent& e, const MonsterArmContext& ctx) {
    const auto& in = ctx.intake;
    const auto& registry = in.registry;
    if (e.chunk_index == 0) {
        // A new set: every monster held goes, but the player's target waits
        // for the set's later chunks; rebuilt, it would no longer be his target.
        std::optional<std::string> target = in.kept ? in.kept->target_mob : std::nullopt;
        // A target that is not registered has no entity to hold on to, so there is nothing to wait
        // for.
        if (target && !registry->entities.contains(*target)) target.reset();
        // With no target the comparison with the empty optional is false for each id, and the
        // whole registry is cleared.
        despawn_mobs_but(in, [&](const std::string& id) { return id == target; });
        // Also replaces what an earlier, unfinished set was still waiting for.
        if (registry->target_awaiting_set != target) registry.write().target_awaiting_set = std::move(target);
    }
    apply_mob_list(e.mobs, ctx);
    if (!registry->target_awaiting_set) return;
    // A copy, because the reset below ends the stored string while the despawn still needs the id.
    const std::string awaited = *registry->target_awaiting_set;
    const bool named = std::ranges::any_of(e.mobs, [&](const auto& mob) { return mob.id == awaited; });
    // Widened to 64 bits so that the highest index plus one does not wrap to 0. A count of 0 is
    // treated as 1: index 0 then gives 1 >= 1 and is the last chunk, as is index 2 of 3.
    const bool last = std::uint64_t{e.chunk_index} + 1 >= std::max<std::uint64_t>(e.chunk_count, 1);
    if (!named && !last) return;
    // The wait ends when a chunk names the target, which the upsert above has then handled, or at
    // the last chunk. In the second case the server no longer lists it, and it goes like the
    // others.
    registry.write().target_awaiting_set.reset();
    if (!named) despawn_remote_mob(in.commands, in.children, registry, awaited);
}

void apply_mob_spawned(const snapshot::MobSpawnedEvent& e, const MonsterArmContext& ctx) {
    upsert_remote_mob(ctx.intake, e.mob);
}

void apply_mob_despawned(const snapshot::MobDespawnedEvent& e, const MonsterArmContext& ctx) {
    despawn_remote_mob(ctx.intake.commands, ctx.intake.children, ctx.intake.registry, e.mob_id);
}

void apply_mob_transform(const snapshot::MobTransformEvent& e, const MonsterArmContext& ctx) {
    const auto& in = ctx.intake;
    if (RemoteMob* pending = unapplied_mob(in, e.mob_id)) {
        // Spawned in this burst: where it walks goes with the component.
        const glm::vec3 at = actor_ground_position(e.position.x, e.position.y, e.position.z, in.terrain, in.platforms);
        pending->action_serial = e.action_serial;
        pending->summon_mode = e.summon_mode;
        pending->push_sample(in.now, at, mob_rotation_from_yaw(e.yaw_degrees), e.teleport);
        const engine::Entity entity = in.registry->entities.at(e.mob_id);
        // Queued after the spawn's own commands, so the edited component is the one that stays.
        in.commands.entity(entity).insert(*pending);
        return;
    }
    auto fetched = registered_mob(in, e.mob_id);
    if (!fetched) return;
    auto& [entity, transform, mob, instance] = *fetched;
    const glm::vec3 at = actor_ground_position(e.position.x, e.position.y, e.position.z, in.terrain, in.platforms);
    const glm::quat rotation = mob_rotation_from_yaw(e.yaw_degrees);
    // Must be read before the stored serial is overwritten. It lets the state call tell a repeat
    // of the same action, under a new serial, from a mere update of the running one.
    const bool serial_changed = mob->action_serial != e.action_serial;
    if (serial_changed) mob.write().action_serial = e.action_serial;
    apply_remote_mob_state(mob, instance, *in.assets.clips, e.state, serial_changed);
    sync_mining_break_presentation(in.commands, entity, mob->mob_body_stem, e.state);
    // admit_effect stands last in the condition so that ordinary movement and other monsters do
    // not use up the share of effects.
    if (is_mining_node_stem(mob->mob_body_stem) && is_mining_strike_state(e.state) && admit_effect(in, e.mob_id))
        in.commands.spawn(PendingMiningImpact{at, MINING_SOUND_DELAY_SECONDS, MINING_IMPACT_DELAY_SECONDS, false},
                          SceneTransient{});
    if (mob->summon_mode != e.summon_mode) mob.write().summon_mode = e.summon_mode;
    mob.write().push_sample(in.now, at, rotation, e.teleport);
    // An ordinary move only adds a sample and leaves the transform alone. A teleport places the
    // entity at once; working on a copy keeps its scale.
    if (e.teleport) {
        engine::Transform placed = *transform;
        placed.translation = at;
        placed.rotation = rotation;
        transform.set_if_neq(placed);
    }
}

void apply_mob_vitals(const combat::MobVitalsEvent& e, const MonsterArmContext& ctx) {
    // As with movement, a monster spawned in this run is changed in its pending component and
    // inserted again.
    if (RemoteMob* pending = unapplied_mob(ctx.intake, e.mob_id)) {
        pending->current_hp = e.current_hp;
        pending->max_hp = e.max_hp;
        ctx.intake.commands.entity(ctx.intake.registry->entities.at(e.mob_id)).insert(*pending);
        return;
    }
    auto fetched = registered_mob(ctx.intake, e.mob_id);
    if (!fetched) return;
    auto& mob = std::get<2>(*fetched);
    // Edited as a copy so that a repeat of the same hit points does not count as a change.
    RemoteMob next = *mob;
    next.current_hp = e.current_hp;
    next.max_hp = e.max_hp;
    mob.set_if_neq(std::move(next));
}

void apply_mob_hit(const combat::MobHitEvent& e, const MonsterArmContext& ctx, std::optional<float> stagger_start) {
    const auto& in = ctx.intake;
    engine::log::info(LOG_TARGET, "Authoritative MobHit: mob {} damaged by {}. HP: {}/{}", e.mob_id, e.damage,
                      e.current_hp, e.max_hp);
    // The server's position serves when the monster cannot be fetched, for example when it was
    // spawned in this same run.
    glm::vec3 anchor{e.position.x, e.position.y, e.position.z};
    if (auto fetched = registered_mob(in, e.mob_id)) {
        auto& [entity, transform, mob, instance] = *fetched;
        // Taken before the despawn below, so that the killing blow's number still appears over the
        // monster.
        anchor = damage_anchor_position(entity, *transform, ctx.anchors);
        RemoteMob next = *mob;
        next.current_hp = e.current_hp;
        next.max_hp = e.max_hp;
        mob.set_if_neq(std::move(next));
        if (e.current_hp < 1) {
            engine::log::info(LOG_TARGET, "Monster ID {} is dead. Despawning visual entity...", e.mob_id);
            despawn_remote_mob(in.commands, in.children, in.registry, e.mob_id);
        }
    } else if (e.current_hp < 1) {
        // Spawned in this same run: it goes before it is ever shown.
        despawn_remote_mob(in.commands, in.children, in.registry, e.mob_id);
    }

    // The local player's own hit waits for its projectile; the skill hit that
    // follows claims the landing, so it is only looked at here.
    float impact = 0.0f;
    // The id comparison ignores case, so a record with an upper-case UUID still matches the
    // lower-case local id.
    if (e.self_player && ctx.local_character_id && ctx.local_projectile_impacts &&
        engine::text::ascii_iequals(e.self_player->character.id, *ctx.local_character_id))
        impact = static_cast<float>(ctx.local_projectile_impacts.write().peek_delay_seconds("mob:" + e.mob_id, in.now));
    const float now = static_cast<float>(in.now);
    // A start handed in wins. Otherwise the tracker spaces the hits on this monster, except for
    // combo numbers, which start at 0 when none was given.
    float stagger = 0.0f;
    if (stagger_start) stagger = *stagger_start;
    else if (e.damage_kind != combat::DamageKind::ComboNumeric)
        stagger = ctx.stagger.write().note_hit("mob:" + e.mob_id, now);
    // A hit for 0 shows no number, though the vitals above are still applied. Both delays add up:
    // a stagger of 0.2 and an impact in 0.3 seconds show the number after 0.5.
    if (e.damage >= 1)
        ctx.feedback.write().damage.push_back(
            combat_feedback::DamageFeedbackEntry{e.damage, anchor, stagger + impact, 0.0, e.damage_kind});

    // Without the player's own record the event concerns just the monster and ends here.
    if (!e.self_player) return;
    const auto& record = *e.self_player;
    engine::log::info(LOG_TARGET, "Authoritative player vitals updated after combat hit.");
    if (e.experience_gained && *e.experience_gained != 0)
        ctx.system_messages.write().push("Obtain " + std::to_string(*e.experience_gained) + " experience points");
    const auto& hud = *ctx.screens.hero_hud;
    // The maxima and the level are read while the HUD still shows the old values; the update at
    // the end replaces them.
    const auto previous_max_hp = engine::saturating_cast<std::int32_t>(hud.max_hp);
    const auto previous_max_mp = engine::saturating_cast<std::int32_t>(hud.max_mp);
    const std::uint32_t shown_level = hud.level;
    AuthoritativeLevelState level = *ctx.level_state;
    const bool increase = level.observe_increase(record.character);
    ctx.level_state.set_if_neq(std::move(level));
    // The server's flag covers a rise the tracker did not report, but needs a level above the one
    // shown. With 10 on the HUD, a flagged record of level 11 counts, while one of level 10 does
    // not.
    if (increase || (e.leveled_up.value_or(false) && record.character.level > shown_level)) {
        LocalLevelUp up{record, previous_max_hp, previous_max_mp, std::nullopt, std::nullopt};
        for (auto [entity, transform, visual, taxi, recipe, name] : ctx.local_roots) {
            up.local_player = entity;
            if (transform) up.local_position = transform->translation;
            break;
        }
        ctx.level_ups.write(std::move(up));
    }
    // Refreshes the HUD and experience alone; the profile, skills and hotkeys are left as they
    // are.
    update_hud_from_player(ctx.screens.hero_hud, ctx.screens.exp, record.character);
}

}  // namespace yeln_client::net::server_event_apply
