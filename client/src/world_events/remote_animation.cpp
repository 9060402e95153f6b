/*
 * Chooses the clip and playback rate of other players' bodies, and of the mounts under them, from
 * the speed that the interpolation left in RemotePlayerInterpolation. A body that carries this
 * component itself is ticked by the first loop; a rider's body is reached as a child of the rider,
 * which supplies the speed. Both paths run the same state machine of idle, run and action. A
 * freezing status stops the playback instead and leaves the machine's mode and action timer as
 * they were.
 */
#include "world_events/remote_animation.hpp"

#include <algorithm>

#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

using player_animation::PlayerAnimationMode;
using runtime_thing_asset::AnimatedThingInstance;

namespace {

// The rate goes back to 1 as well, so a caller that wants a run rate has to set it after this
// call.
void play(AnimatedThingInstance& instance, const runtime_thing_asset::RuntimeAssetHandle& clip) {
    instance.asset = clip;
    instance.time = 0.0f;
    instance.speed = 1.0f;
}

void clear_action(player_animation::PlayerAnimationSet& set) {
    set.action_clip.reset();
    set.action_elapsed = 0.0f;
    set.action_duration = 0.0f;
}

}  // namespace

// On foot a speed of 3.5 gives rate 1 and a speed of 7 gives 2, cut to 1.6; a slow 0.7 gives 0.2,
// raised to 0.75. Mounted, rate 1 is reached at 5.5.
float remote_run_rate(float speed, bool mounted) {
    const float divisor = mounted ? REMOTE_RATE_DIVISOR_MOUNTED : REMOTE_RATE_DIVISOR_ON_FOOT;
    return std::clamp(speed / divisor, REMOTE_RATE_MIN, REMOTE_RATE_MAX);
}

void tick_remote_player_body_animation(AnimatedThingInstance& instance, player_animation::PlayerAnimationSet& set,
                                       float speed, bool mounted, bool held, float delta) {
    const bool moving = speed > REMOTE_MOVING_THRESHOLD;
    if (set.mode == PlayerAnimationMode::Action) {
        // A held action still counts its time but is not compared with its duration, so neither
        // its end nor movement leaves it.
        if (held) {
            set.action_elapsed += delta;
            return;
        }
        // A duration of 3600 seconds or more marks a pose without an end of its own. A shorter
        // action, say 1.2 seconds, plays out even while the player moves.
        if (moving && set.action_duration >= ENDLESS_ACTION_SECONDS) {
            // Walking away ends a held pose such as sitting.
            if (set.run_clip) {
                play(instance, *set.run_clip);
                set.mode = PlayerAnimationMode::Run;
            } else {
                play(instance, set.idle_clip);
                set.mode = PlayerAnimationMode::Idle;
            }
            clear_action(set);
        } else {
            set.action_elapsed += delta;
            // An action that has run its full length falls through, so a moving player goes from
            // idle to the run clip within this same call.
            if (set.action_duration > set.action_elapsed) return;
            play(instance, set.idle_clip);
            set.mode = PlayerAnimationMode::Idle;
            clear_action(set);
        }
    }
    if (moving) {
        if (set.mode != PlayerAnimationMode::Run && set.run_clip) {
            play(instance, *set.run_clip);
            set.mode = PlayerAnimationMode::Run;
        }
        // Set on every moving tick, because the speed varies while the clip stays the same and
        // play() has just put the rate at 1.
        instance.speed = remote_run_rate(speed, mounted);
        return;
    }
    // An idle body keeps its clip; calling play() here would restart it from zero each frame.
    if (set.mode == PlayerAnimationMode::Idle) {
        instance.speed = 1.0f;
        return;
    }
    play(instance, set.idle_clip);
    set.mode = PlayerAnimationMode::Idle;
}

bool remote_player_frozen(const PendingObservedPlayerStatuses& statuses, const std::string& character_id) {
    const auto it = statuses.by_character.find(character_id);
    if (it == statuses.by_character.end()) return false;
    return std::ranges::any_of(it->second, [](const auto& status) { return status.skill_id == FREEZING_SKILL_ID; });
}

namespace {

// Writes the state back only when the machine changed it.
void tick_body(engine::Mut<AnimatedThingInstance>& instance, engine::Mut<player_animation::PlayerAnimationSet>& set,
               float speed, bool mounted, bool held, float delta) {
    // The comparisons below cover the fields that the machine can change. If it starts to change
    // another one, that field has to be compared here too, or its change can be lost.
    AnimatedThingInstance next_instance = *instance;
    player_animation::PlayerAnimationSet next_set = *set;
    tick_remote_player_body_animation(next_instance, next_set, speed, mounted, held, delta);
    const auto& now_instance = *instance;
    if (next_instance.asset != now_instance.asset || next_instance.time != now_instance.time ||
        next_instance.speed != now_instance.speed)
        instance.write() = std::move(next_instance);
    const auto& s = *set;
    if (next_set.mode != s.mode || next_set.action_elapsed != s.action_elapsed ||
        next_set.action_duration != s.action_duration || next_set.action_clip != s.action_clip)
        set.write() = std::move(next_set);
}

void freeze(engine::Mut<AnimatedThingInstance>& instance) {
    if (instance->speed != 0.0f) instance.write().speed = 0.0f;
}

}  // namespace

void tick_remote_player_animations(engine::Res<engine::Time<>> time,
                                   engine::Res<PendingObservedPlayerStatuses> statuses, RemoteBodyQuery bodies,
                                   RemoteRiderQuery riders, engine::Query<const engine::Children&> children,
                                   RemoteMountQuery mounts) {
    // A negative delta would take time back from a running action.
    const float delta = std::max(time->delta_secs(), 0.0f);
    const auto frozen = [&](const std::string& id) { return remote_player_frozen(*statuses, id); };
    for (auto [instance, set, interpolation, player, hold] : bodies) {
        if (!interpolation || !player) continue;
        if (frozen(player->character_id)) {
            freeze(instance);
            continue;
        }
        tick_body(instance, set, interpolation->speed,
                  yeln_protocol::stems::ridden_mount_body(player->active_mount).has_value(), hold != nullptr,
                  delta);
    }
    for (auto [rider, interpolation, mounted, player] : riders) {
        const bool is_frozen = frozen(player.character_id);
        const float speed = interpolation.speed;
        if (const auto kids = children.get(rider)) {
            for (const engine::Entity child : **kids) {
                auto body = bodies.get(child);
                if (!body) continue;
                auto [instance, set, body_interpolation, body_player, hold] = *body;
                if (is_frozen) freeze(instance);
                else tick_body(instance, set, speed, true, hold != nullptr, delta);
                // One body per rider: the first child that matches the body query.
                break;
            }
        }
        auto mount = mounts.get(mounted.mount);
        if (!mount) continue;
        auto [instance, animation] = *mount;
        if (is_frozen) {
            freeze(instance);
            continue;
        }
        if (speed <= REMOTE_MOVING_THRESHOLD) {
            // The running flag lets the idle clip start once, on the change from running to
            // standing.
            if (animation->running) {
                play(instance.write(), animation->idle);
                animation.write().running = false;
            } else if (instance->speed != 1.0f) {
                instance.write().speed = 1.0f;
            }
            continue;
        }
        const float rate = remote_run_rate(speed, true);
        if (!animation->running && animation->run) {
            auto& playing = instance.write();
            play(playing, *animation->run);
            // This has to follow play(), which resets the rate to 1.
            playing.speed = rate;
            animation.write().running = true;
        } else if (instance->speed != rate) {
            instance.write().speed = rate;
        }
    }
}

}  // namespace yeln_client::net::server_event_apply
