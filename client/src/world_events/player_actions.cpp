/*
 * Plays the actions the server names on the bodies of the local and remote players.
 * apply_pending_player_actions empties the request list, finds each character's body, lets
 * choose_player_action pick the clip and starts it through play_with_clips. An action that leads
 * into another leaves a PendingPlayerActionFollowup on the body, which
 * apply_player_action_followups plays once the first clip is about to end. Both systems share each
 * body's PlayerActionClips, so a clip is built once and reused while its asset stays in the store.
 */
#include "world_events/player_actions.hpp"

#include <algorithm>
#include <vector>

#include "engine/log/log.hpp"
#include "world_objects/player_spawner.hpp"

namespace yeln_client::net::server_event_apply {

using player_animation::PlayerAnimationMode;
using player_animation::PlayerAnimationSet;
using runtime_thing_asset::AnimatedThingInstance;

namespace {

// Doubles as the mark of a held pose: player_body_held recognises one by an action duration of at
// least this value, so no ordinary clip should reach it.
constexpr float ENDLESS_SECONDS = 3600.0f;
constexpr float MIN_FREEZE_SECONDS = 0.05f;

float active_range(const runtime_thing_asset::RuntimeAnimatedThingAsset& asset) {
    return asset.clip_end - asset.clip_start;
}

}  // namespace

// A name that cannot be normalised becomes an empty string, which choose_player_action passes on
// as an ordinary clip name.
std::string normalize_player_action_name(std::string_view name) {
    return player_spawner::normalize_action_name(name).value_or(std::string{});
}

// Sitting is a toggle made of three clips. The first SIT plays SIT_DOWN with SIT_SIT as its held
// follow-up; once that pose is held, the next SIT finds body_held true and plays SIT_STAND. DIE is
// the one choice that is both held and played through: it runs at natural pace and then stays.
// Names not listed here play once under their own name.
PlayerActionChoice choose_player_action(std::string_view n, bool body_held) {
    if (n == "DIE" || n == "DEATH") return {"DIE", true, true, std::nullopt};
    if (n == "SIT" || n == "SIT_DOWN") {
        if (body_held) return {"SIT_STAND", false, false, std::nullopt};
        return {"SIT_DOWN", false, false, PendingPlayerActionFollowup{"SIT_SIT", true}};
    }
    if (n == "SIT_SIT") return {"SIT_SIT", true, false, std::nullopt};
    return {std::string(n), false, false, std::nullopt};
}

bool player_body_held(const PlayerAnimationSet& set, bool frozen) {
    return frozen || (set.mode == PlayerAnimationMode::Action && set.action_duration >= ENDLESS_SECONDS);
}

void start_player_action(AnimatedThingInstance& instance, PlayerAnimationSet& set,
                         runtime_thing_asset::RuntimeAssetHandle clip, float duration, float speed) {
    // The handle is copied here before it is moved into the set below. Both must name the same
    // clip, since the set's duration is worked out for the clip the instance plays.
    instance.asset = clip;
    instance.time = 0.0f;
    instance.speed = speed;
    set.action_clip = std::move(clip);
    set.action_elapsed = 0.0f;
    set.action_duration = duration;
    set.mode = PlayerAnimationMode::Action;
}

std::optional<std::string> play_player_action_on_body(const yeln_archive::catalog::LpqCatalog& catalog,
                                                      runtime_thing_asset::RuntimeAssetStore& assets,
                                                      AnimatedThingInstance& instance, PlayerAnimationSet& set,
                                                      std::optional<std::string_view> prefix, std::string_view clip,
                                                      bool held, bool play_through, PlayerActionClips& clips) {
    // The asset now playing is the base the loader builds the action from, so a body whose current
    // asset is gone cannot start one.
    const auto* playing = assets.get(instance.asset.id());
    if (!playing) return std::nullopt;
    // An absent prefix and an empty one share a key.
    const std::pair<std::string, std::string> key{std::string(prefix.value_or("")), std::string(clip)};
    auto cached = clips.clips.find(key);
    // A remembered handle may outlive its asset. The clip is then built again and the stale entry
    // replaced.
    if (cached == clips.clips.end() || !assets.contains(cached->second.id())) {
        auto built = player_spawner::load_player_action_runtime_asset(catalog, *playing, prefix, clip, true);
        if (!built) return std::nullopt;
        cached = clips.clips.insert_or_assign(key, assets.add(std::move(*built))).first;
    }
    const auto handle = cached->second;
    const auto* asset = assets.get(handle.id());
    if (!asset) return std::nullopt;
    const float r = active_range(*asset);
    // Short clips are stretched: a range of 0.2 s in an animation of 0.9 s gives natural = 0.9 and
    // a speed of 0.2 / 0.9 = 0.22. A range of 2 s wins over the 1.2 s cap and plays at speed 1.
    const float natural = std::max({r, std::min(asset->animation.duration, 1.2f), 0.35f});
    const float duration = held ? ENDLESS_SECONDS : natural;
    // A held pose that is not played through is spread over the whole hour, so a 1 s SIT_SIT runs
    // at 1 / 3600 and looks still. A played-through one keeps its natural pace and only its
    // duration is endless.
    const float pace = held && !play_through ? ENDLESS_SECONDS : natural;
    const float speed = std::max(r, 1e-6f) / std::max(pace, 0.05f);
    std::string name = asset->name;
    start_player_action(instance, set, handle, duration, speed);
    return name;
}

namespace {

// The target itself when it is a body, else the first body found depth
// first below it (the last child pushed is looked at first).
std::optional<engine::Entity> find_body(engine::Entity target, const PlayerActionBodyQuery& bodies,
                                        const engine::Query<const engine::Children&>& children) {
    std::vector<engine::Entity> stack{target};
    // Bounds the walk, so a malformed hierarchy with a cycle cannot hang the frame.
    std::size_t guard = 0;
    while (!stack.empty() && guard++ < 100000) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (bodies.contains(e)) return e;
        if (const auto kids = children.get(e))
            for (const engine::Entity child : **kids) stack.push_back(child);
    }
    return std::nullopt;
}

// Bodies that got their first action clips in this run: their clip memory
// is inserted once the run is over, so two actions in one frame share it.
struct NewClipMemories {
    std::vector<std::pair<engine::Entity, PlayerActionClips>> bodies;
    // The reference holds only until the next call, because adding another body may move the
    // vector's storage.
    PlayerActionClips& of(engine::Entity body) {
        for (auto& [entity, clips] : bodies)
            if (entity == body) return clips;
        return bodies.emplace_back(body, PlayerActionClips{}).second;
    }
    // Moves the memories out, so it belongs after the last use of of().
    void insert_all(engine::Commands& commands) {
        for (auto& [entity, clips] : bodies) commands.entity(entity).insert(std::move(clips));
    }
};

std::optional<std::string> play_with_clips(const yeln_archive::catalog::LpqCatalog& catalog,
                                           runtime_thing_asset::RuntimeAssetStore& assets,
                                           engine::Mut<AnimatedThingInstance>& instance,
                                           engine::Mut<PlayerAnimationSet>& set,
                                           const player_animation::PlayerFramePrefix* prefix, PlayerActionClips& memory,
                                           std::string_view clip, bool held, bool through) {
    // Works on copies and writes both back only on success, so a missing clip leaves the body's
    // current animation untouched and unmarked as changed.
    AnimatedThingInstance next_instance = *instance;
    PlayerAnimationSet next_set = *set;
    const auto played = play_player_action_on_body(
        catalog, assets, next_instance, next_set,
        prefix ? std::optional<std::string_view>(prefix->prefix) : std::nullopt, clip, held, through, memory);
    if (played) {
        instance.write() = std::move(next_instance);
        set.write() = std::move(next_set);
    }
    return played;
}

}  // namespace

void apply_pending_player_actions(engine::Commands commands, engine::ResMut<PendingPlayerActions> pending,
                                  engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                                  engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                                  engine::ResMut<runtime_thing_asset::RuntimeAssetStore> assets,
                                  engine::Query<engine::Entity, engine::With<PlayerCharacter>> local_roots,
                                  engine::Query<engine::Entity, const RemotePlayer&> remote_roots,
                                  PlayerActionBodyQuery bodies, engine::Query<const engine::Children&> children) {
    if (pending->actions.empty()) return;
    // The list is taken before anything can fail. Requests without a catalog, a known character or
    // a body are dropped and not retried on a later frame.
    const auto requests = std::exchange(pending.write().actions, {});
    if (!catalog || !catalog->archives) return;
    const std::optional<std::string> local_id =
        selected->character_id ? std::optional<std::string>(selected->character_id->to_string()) : std::nullopt;
    auto& store = assets.write();
    NewClipMemories fresh;
    for (const auto& request : requests) {
        std::optional<engine::Entity> target;
        if (local_id && *local_id == request.character_id) {
            for (const engine::Entity root : local_roots) {
                target = root;
                break;
            }
        } else {
            for (auto [root, player] : remote_roots)
                if (player.character_id == request.character_id) {
                    target = root;
                    break;
                }
        }
        if (!target) continue;
        const auto body = find_body(*target, bodies, children);
        if (!body) continue;
        auto [entity, instance, set, prefix, frozen, clips] = *bodies.get(*body);
        // Whether the body is held must be read before the new action starts, as that overwrites
        // the mode and duration it is read from.
        const PlayerActionChoice choice =
            choose_player_action(normalize_player_action_name(request.action_name), player_body_held(*set, frozen));
        // Growing the clip cache is no visible change of the body, so it is kept out of change
        // detection.
        PlayerActionClips& memory = clips ? clips.bypass_change_detection() : fresh.of(entity);
        const auto played = play_with_clips(*catalog->archives, store, instance, set, prefix, memory, choice.clip,
                                            choice.held, choice.play_through);
        if (!played) {
            engine::log::warn(LOG_TARGET,
                              "Server requested player action '{}' for {}, but no matching ACT clip was found",
                              request.action_name, request.character_id);
            continue;
        }
        // The freeze time is the clip's own range, at least 0.05 s, and goes on both the body and
        // the character's root. An action that is not played through clears it from both, or a
        // leftover freeze could stop the new clip.
        if (choice.play_through && set->action_clip) {
            const auto* clip = store.get(set->action_clip->id());
            const FreezePlayerActionAtEnd freeze{clip ? std::max(active_range(*clip), MIN_FREEZE_SECONDS)
                                                      : MIN_FREEZE_SECONDS};
            commands.entity(entity).insert(freeze);
            commands.entity(*target).insert(freeze);
        } else if (!choice.play_through) {
            commands.entity(entity).try_remove<FreezePlayerActionAtEnd>();
            commands.entity(*target).try_remove<FreezePlayerActionAtEnd>();
        }
        // An action without a follow-up drops the old one. Otherwise a body that sat down and was
        // then told to do something else would still end in SIT_SIT.
        if (choice.followup) commands.entity(entity).insert(*choice.followup);
        else commands.entity(entity).try_remove<PendingPlayerActionFollowup>();
    }
    fresh.insert_all(commands);
}

void apply_player_action_followups(
    engine::Commands commands, engine::Res<engine::Time<>> time, engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
    engine::ResMut<runtime_thing_asset::RuntimeAssetStore> assets,
    engine::Query<engine::Entity, const PendingPlayerActionFollowup&, engine::Mut<AnimatedThingInstance>,
                  engine::Mut<PlayerAnimationSet>, engine::Opt<const player_animation::PlayerFramePrefix&>,
                  engine::Opt<engine::Mut<PlayerActionClips>>>
        bodies) {
    if (bodies.is_empty()) return;
    const float dt = std::max(time->delta_secs(), 0.0f);
    NewClipMemories fresh;
    for (auto [entity, followup, instance, set, prefix, clips] : bodies) {
        // The body has gone back to idling or started running, so the sequence was broken off and
        // its next pose must not appear.
        if (set->mode == PlayerAnimationMode::Bored || set->mode == PlayerAnimationMode::Run) {
            commands.entity(entity).try_remove<PendingPlayerActionFollowup>();
            continue;
        }
        // Looks one frame ahead: with a duration of 1.2, 1.19 elapsed and dt 0.016 the sum is
        // 1.206, so the follow-up starts now and leaves no frame between the two clips.
        if (set->mode == PlayerAnimationMode::Action && set->action_duration > set->action_elapsed + dt) continue;
        std::optional<std::string> played;
        if (catalog && catalog->archives) {
            PlayerActionClips& memory = clips ? clips.bypass_change_detection() : fresh.of(entity);
            played = play_with_clips(*catalog->archives, assets.write(), instance, set, prefix, memory,
                                     followup.action_name, followup.hold, false);
        }
        if (!played)
            engine::log::warn(LOG_TARGET, "Pending player action follow-up '{}' had no matching ACT clip",
                              followup.action_name);
        // Removed even when nothing played, so a missing clip or catalog warns once per follow-up
        // and not on each frame.
        commands.entity(entity).try_remove<PendingPlayerActionFollowup>();
    }
    fresh.insert_all(commands);
}

}  // namespace yeln_client::net::server_event_apply
