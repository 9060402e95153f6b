/*
 * Swaps a transformed player's body for a substitute entity and keeps the two in step. Two systems
 * drain the pending buffs and observed statuses, and a third matches the local player to its own
 * buff list. They share TransformedPlayerVisual, which names the player, the hidden body and the
 * expiry, so one system can refresh or end what another started. The tick, chained after the local
 * match, ends expired remote substitutes and copies each player's position and rotation to the
 * rest.
 */
#include "world_events/transform_bodies.hpp"

#include <algorithm>
#include <vector>

#include <glm/gtx/euler_angles.hpp>

#include "characters/npc_spawner/archetype_bodies.hpp"
#include "engine/log/log.hpp"
#include "world_events/plugin.hpp"
#include "world_events/remote_registry.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

// A spawner resource with a callable wins, and its empty result is final: the archives are not
// tried after it. An empty result tells the caller that no body was made, which is also the case
// while the catalog or its archives are absent. Only the yaw of the player's rotation is passed
// on.
std::optional<engine::Entity> spawn_substitute_body(engine::Commands& commands, const TransformBodyBuild& build,
                                                    const engine::Transform& body) {
    const float yaw = body_yaw(body.rotation);
    if (build.spawner && build.spawner->spawn) return build.spawner->spawn(commands, body.translation, yaw);
    if (!build.catalog || !build.catalog->archives) return std::nullopt;
    const npc_spawner::ArchetypeStores stores{build.assets.meshes.write(), build.assets.materials.write(),
                                              build.assets.clips.write(), build.assets.images.write()};
    return npc_spawner::spawn_mob_archetype(commands, stores, *build.catalog->archives, TRANSFORM_BODY_STEM,
                                            TRANSFORM_BODY_TEXTURE, body.translation, yaw, "walk", false);
}

// The substitute for a player's body: on success the body is hidden.
bool make_substitute(engine::Commands& commands, const TransformBodyBuild& build, const std::string& character_id,
                     engine::Entity body, const engine::Transform& at, double expires_at) {
    // The spawn comes before the hiding, so a failure returns with the player's own body still as
    // it was.
    const auto root = spawn_substitute_body(commands, build, at);
    if (!root) return false;
    set_body_visibility(commands, body, engine::Visibility::Hidden);
    commands.entity(*root).insert(TransformedPlayerVisual{character_id, body, expires_at});
    return true;
}

// The body goes back to Inherited rather than to a forced visible state, so it follows its
// parent's visibility again.
void end_substitute(engine::Commands& commands, engine::Entity substitute, engine::Entity source_body) {
    commands.entity(substitute).try_despawn();
    set_body_visibility(commands, source_body, engine::Visibility::Inherited);
}

std::optional<std::string> local_id_text(const yeln_net_client::SelectedCharacterSession& selected) {
    if (!selected.character_id) return std::nullopt;
    return selected.character_id->to_string();
}

}  // namespace

// The Y-first order makes yaw the outermost turn; the X and Z angles are computed and dropped. A
// quarter turn about Y gives about 1.57.
float body_yaw(const glm::quat& rotation) {
    float y = 0.0f, x = 0.0f, z = 0.0f;
    glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), y, x, z);
    return y;
}

// The checks run inside the queued command, against the world as it is then, so a body despawned
// in the meantime is skipped. Both arguments are captured by value because the command may outlive
// this call. A body without a Visibility component gets one.
void set_body_visibility(engine::Commands& commands, engine::Entity body, engine::Visibility visibility) {
    commands.queue([body, visibility](engine::World& w) {
        if (!w.is_alive(body)) return;
        if (const auto* current = w.get<engine::Visibility>(body); current && *current == visibility) return;
        w.insert(body, visibility);
    });
}

void update_transform_visual(engine::Commands& commands, const TransformBodyBuild& build,
                             TransformLocalBody& local, TransformRemoteBodies& remote,
                             TransformSubstitutes& substitutes, const std::optional<std::string>& local_character_id,
                             const std::string& target_character_id, float duration_seconds, double now) {
    // The negated test also sends a NaN duration down the ending path. The loop has no break, so
    // every substitute found for the target ends.
    if (!(duration_seconds > 0.0f)) {
        for (auto [entity, visual] : substitutes)
            if (visual->character_id == target_character_id) end_substitute(commands, entity, visual->source_body);
        return;
    }
    const double expires_at = now + static_cast<double>(duration_seconds);
    // An existing substitute is refreshed in place and no second body is built. With now at 100
    // and a duration of 15 the expiry becomes 115, whatever time was left before. The recorded
    // source body is kept; the tick changes it if the player has a new one.
    for (auto [entity, visual] : substitutes) {
        if (visual->character_id != target_character_id) continue;
        const engine::Entity source = visual->source_body;
        visual.write() = TransformedPlayerVisual{target_character_id, source, expires_at};
        set_body_visibility(commands, source, engine::Visibility::Hidden);
        return;
    }
    std::optional<std::pair<engine::Entity, engine::Transform>> body;
    // TransformRemoteBodies excludes PlayerCharacter, so the local player has to be looked up
    // through its own query.
    if (local_character_id && *local_character_id == target_character_id) {
        if (auto first = local.begin(); first != local.end()) {
            auto [entity, transform] = *first;
            body = {entity, transform};
        }
    } else {
        for (auto [entity, player, transform] : remote)
            if (player.character_id == target_character_id) {
                body = {entity, transform};
                break;
            }
    }
    // A target with no body in the world gets no substitute, and the request is not kept for a
    // later frame here.
    if (!body) return;
    if (!make_substitute(commands, build, target_character_id, body->first, body->second, expires_at))
        engine::log::warn(LOG_TARGET, "Transform could not load Labrador body {}", TRANSFORM_BODY_STEM);
}

void apply_pending_transform_buffs(engine::Commands commands, engine::ResMut<PendingTransformBuffs> pending,
                                   engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                                   TransformBodyBuild build, TransformLocalBody local, TransformRemoteBodies remote,
                                   TransformSubstitutes substitutes) {
    if (pending->buffs.empty()) return;
    // The list is taken out before it is applied, so each buff is handled once. The emptiness test
    // above only reads, which leaves the resource unwritten on frames without buffs.
    const auto buffs = std::move(pending.write().buffs);
    pending.write().buffs.clear();
    const auto local_id = local_id_text(*selected);
    for (const auto& buff : buffs)
        update_transform_visual(commands, build, local, remote, substitutes, local_id, buff.target_character_id,
                                buff.duration_seconds, buff.now);
}

// Each entry is treated as the character's whole status list: the skill's presence starts or
// refreshes the substitute, its absence ends it. Only remote bodies are searched, so an entry for
// the local player starts nothing here.
void apply_pending_observed_player_statuses(engine::Commands commands,
                                            engine::ResMut<PendingObservedPlayerStatuses> pending,
                                            engine::Res<engine::Time<>> time, TransformBodyBuild build,
                                            TransformRemoteBodies remote, TransformSubstitutes substitutes) {
    if (pending->by_character.empty()) return;
    const auto statuses = std::move(pending.write().by_character);
    // The clear leaves the container empty whatever state the move left it in.
    pending.write().by_character.clear();
    const double now = time->elapsed_secs_f64();
    for (const auto& [character_id, list] : statuses) {
        const auto status = std::ranges::find_if(
            list, [](const auto& s) { return s.skill_id == TRANSFORM_SKILL_ID; });
        if (status == list.end()) {
            for (auto [entity, visual] : substitutes)
                if (visual->character_id == character_id) end_substitute(commands, entity, visual->source_body);
            continue;
        }
        std::optional<std::pair<engine::Entity, engine::Transform>> body;
        for (auto [entity, player, transform] : remote)
            if (player.character_id == character_id) {
                body = {entity, transform};
                break;
            }
        if (!body) continue;
        // A negative or NaN remainder counts as 0: at now 50, a remainder of -2 gives an expiry of
        // 50, which the tick treats as already reached.
        const double expires_at = now + std::max(0.0, static_cast<double>(status->remaining_duration_seconds));
        bool refreshed = false;
        for (auto [entity, visual] : substitutes) {
            if (visual->character_id != character_id) continue;
            // Unlike a buff refresh, this also records the body found now, which may be a newer
            // entity than the one hidden before.
            visual.write() = TransformedPlayerVisual{character_id, body->first, expires_at};
            set_body_visibility(commands, body->first, engine::Visibility::Hidden);
            refreshed = true;
            break;
        }
        if (!refreshed) make_substitute(commands, build, character_id, body->first, body->second, expires_at);
    }
}

// The buff list alone decides here. The tick does not test the expiry of the local player's
// substitute, so this system has to end it, and the ones it builds carry an infinite expiry.
void reconcile_local_transform_visual(engine::Commands commands, engine::Res<engine::Time<>> time,
                                      engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                                      engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> buffs,
                                      TransformBodyBuild build, TransformLocalBody local, TransformSubstitutes substitutes,
                                      engine::Local<LocalTransformShown> shown) {
    const auto local_id = local_id_text(*selected);
    if (!local_id) return;
    const double now = time->elapsed_secs_f64();
    // Without the buff state resource the player counts as not transformed, which ends a
    // substitute that is still there.
    const bool transformed = buffs && buffs->has_active_skill(TRANSFORM_SKILL_ID, now);
    std::optional<std::pair<engine::Entity, engine::Transform>> body;
    if (auto first = local.begin(); first != local.end()) {
        auto [entity, transform] = *first;
        body = {entity, transform};
    }
    std::optional<std::pair<engine::Entity, engine::Mut<TransformedPlayerVisual>>> substitute;
    for (auto [entity, visual] : substitutes) {
        if (visual->character_id != *local_id) continue;
        // The first substitute is kept and further ones are only despawned. The source body is not
        // shown for them, since the kept one still stands in its place.
        if (!substitute) substitute.emplace(entity, visual);
        else commands.entity(entity).try_despawn();
    }

    // Hiding and showing happen when the situation changes, not every frame,
    // so the body stays as other systems set it in between.
    LocalTransformShown now_shown{transformed, body ? std::optional(body->first) : std::nullopt,
                                  substitute ? std::optional(substitute->first) : std::nullopt, std::nullopt};
    // The comparison leaves out failed_for, which is a retry guard and says nothing about what is
    // on screen.
    const bool changed = now_shown.transformed != shown->transformed || now_shown.body != shown->body ||
                         now_shown.substitute != shown->substitute;
    // On the run after the end the substitute is gone, which counts as a change too, so the body
    // is set to Inherited once more and then left alone.
    if (!transformed) {
        if (substitute) end_substitute(commands, substitute->first, substitute->second->source_body);
        if (body && changed) set_body_visibility(commands, body->first, engine::Visibility::Inherited);
    } else if (body) {
        if (!substitute) {
            // An empty failed_for differs from any body, so the first attempt goes through. If
            // body A fails, later runs find A recorded and skip the build. A run without the buff
            // or without a body stores an empty value again, which allows a new attempt.
            if (shown->failed_for != body->first) {
                if (make_substitute(commands, build, *local_id, body->first, body->second,
                                    std::numeric_limits<double>::infinity())) {
                    now_shown.failed_for.reset();
                } else {
                    engine::log::warn(LOG_TARGET, "Transform could not restore Labrador body {}", TRANSFORM_BODY_STEM);
                    now_shown.failed_for = body->first;
                }
            } else {
                // now_shown replaces the stored state as a whole below, so the guard has to be
                // carried over or the build would be tried again on the next run.
                now_shown.failed_for = shown->failed_for;
            }
        } else {
            if (changed) set_body_visibility(commands, body->first, engine::Visibility::Hidden);
            // Written only when the local player's body is a different entity, so an unchanged
            // substitute is not written every frame.
            if (substitute->second->source_body != body->first)
                substitute->second.write() = TransformedPlayerVisual{*local_id, body->first,
                                                                     std::numeric_limits<double>::infinity()};
        }
    }
    *shown = now_shown;
}

// The body queries exclude entities with TransformedPlayerVisual, so a substitute is never taken
// for a player's body and the transforms read stay apart from the ones written.
void tick_transformed_player_visuals(
    engine::Commands commands, engine::Res<engine::Time<>> time,
    engine::Res<yeln_net_client::SelectedCharacterSession> selected, TransformLocalBody local, TransformRemoteBodies remote,
    engine::Query<engine::Entity, engine::Mut<TransformedPlayerVisual>, engine::Mut<engine::Transform>> substitutes) {
    const auto local_id = local_id_text(*selected);
    const double now = time->elapsed_secs_f64();
    for (auto [entity, visual, transform] : substitutes) {
        std::optional<std::pair<engine::Entity, engine::Transform>> body;
        // This branch comes before the expiry test, so the local player's substitute stays until
        // its buff list ends it, even when a buff event gave it a finite expiry.
        if (local_id && visual->character_id == *local_id) {
            if (auto first = local.begin(); first != local.end()) {
                auto [e, t] = *first;
                body = {e, t};
            }
        } else if (now >= visual->expires_at) {
            end_substitute(commands, entity, visual->source_body);
            continue;
        } else {
            for (auto [e, player, t] : remote)
                if (player.character_id == visual->character_id) {
                    body = {e, t};
                    break;
                }
        }
        // With the player's body gone there is nothing to show again, so the substitute is simply
        // removed.
        if (!body) {
            commands.entity(entity).try_despawn();
            continue;
        }
        if (body->first != visual->source_body) {
            // The player was respawned: the new body is the one hidden and followed.
            set_body_visibility(commands, visual->source_body, engine::Visibility::Inherited);
            set_body_visibility(commands, body->first, engine::Visibility::Hidden);
            visual.write().source_body = body->first;
        }
        // Starting from the substitute's own transform keeps its scale, as the player's scale
        // belongs to another model. set_if_neq avoids a write while the player stands still.
        engine::Transform next = *transform;
        next.translation = body->second.translation;
        next.rotation = body->second.rotation;
        transform.set_if_neq(next);
    }
}

void transform_bodies_plugin(engine::App& app) {
    using Sets = RemotePlayerPresentationSet;
    app.init_resource<PendingTransformBuffs>();
    // Running after the registry lets both systems search the remote players as this frame leaves
    // them. Buffs go before observed statuses, so when both name one character the status list has
    // the last word.
    app.add_systems(engine::Update, engine::system<apply_pending_transform_buffs>()
                                        .in_set<Sets::ApplyServerEvents>()
                                        .after(reconcile_remote_player_registry)
                                        .before(apply_pending_observed_player_statuses));
    app.add_systems(engine::Update, engine::system<apply_pending_observed_player_statuses>()
                                        .in_set<Sets::ApplyServerEvents>()
                                        .after(reconcile_remote_player_registry));
    // After interpolation the substitute copies this frame's position instead of the previous one.
    // The chain lets the local match end or rebind a substitute before the tick follows it.
    app.add_systems(engine::Update,
                    engine::chain(engine::system<reconcile_local_transform_visual>(),
                                  engine::system<tick_transformed_player_visuals>())
                        .after(engine::set<Sets::InterpolateTransforms>())
                        .before(engine::set<Sets::UpdateAnimations>()));
}

}  // namespace yeln_client::net::server_event_apply
