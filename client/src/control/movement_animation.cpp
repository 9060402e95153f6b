/*
 * Drives the clip, time and speed of an animated body from its movement and a few timers. The
 * player's tick is a state machine over PlayerAnimationMode: play_player_action_animation enters
 * Action from outside, and the tick leads back to Idle or Run. Mode changes inside the tick go
 * through switch_player_animation, which resets the speed to 1, so a movement speed has to be set
 * after it. Mounts have a simpler rule with one running flag and no timers.
 */
#include "control/movement_animation.hpp"

#include <algorithm>

#include "engine/log/log.hpp"

namespace yeln_client::player_movement {

namespace {
constexpr std::string_view LOG_TARGET = "yeln_client::player_movement";

// Clears the action's clip and timers but not the mode, which the callers have switched
// beforehand.
void end_action(PlayerAnimationSet& set) {
    set.action_clip.reset();
    set.action_elapsed = 0.0f;
    set.action_duration = 0.0f;
}
}  // namespace

const char* to_string(PlayerAnimationMode mode) {
    switch (mode) {
        case PlayerAnimationMode::Idle: return "Idle";
        case PlayerAnimationMode::Bored: return "Bored";
        case PlayerAnimationMode::Run: return "Run";
        case PlayerAnimationMode::Action: return "Action";
    }
    return "Idle";
}

void switch_player_animation(AnimatedThingInstance& instance, PlayerAnimationSet& set, PlayerAnimationMode mode,
                             const RuntimeAssetHandle& clip) {
    // The mode is compared, not the clip: another clip for the mode already shown is ignored.
    if (set.mode == mode) return;
    engine::log::info(LOG_TARGET, "Switching player animation from {} to {}", to_string(set.mode), to_string(mode));
    instance.asset = clip;
    instance.time = 0.0f;
    instance.speed = 1.0f;
    set.mode = mode;
}

void tick_player_animation_state(AnimatedThingInstance& instance, PlayerAnimationSet& set, bool moving, float delta,
                                 float speed) {
    delta = std::max(delta, 0.0f);
    if (set.mode == PlayerAnimationMode::Action) {
        // Movement breaks off only endless actions. One of 1.5 seconds plays to its end even while
        // the player moves.
        if (moving && set.action_duration >= ENDLESS_ACTION_SECS) {
            if (set.run_clip) {
                switch_player_animation(instance, set, PlayerAnimationMode::Run, *set.run_clip);
                instance.speed = speed;
            } else {
                switch_player_animation(instance, set, PlayerAnimationMode::Idle, set.idle_clip);
            }
            end_action(set);
            set.bored_countdown = BORED_COUNTDOWN_SECS;
            return;
        }
        set.action_elapsed += delta;
        if (set.action_duration > set.action_elapsed) {
            set.bored_countdown = BORED_COUNTDOWN_SECS;
            return;
        }
        // A finished action falls through as Idle, so a moving player goes on to Run within the
        // same tick.
        switch_player_animation(instance, set, PlayerAnimationMode::Idle, set.idle_clip);
        end_action(set);
    }
    if (moving) {
        if (set.run_clip) switch_player_animation(instance, set, PlayerAnimationMode::Run, *set.run_clip);
        // Set on every moving tick, because the switch returns early once Run is showing and a
        // change of pace would otherwise be missed.
        instance.speed = speed;
        set.bored_countdown = BORED_COUNTDOWN_SECS;
        return;
    }
    switch (set.mode) {
        case PlayerAnimationMode::Bored:
            set.bored_elapsed += delta;
            if (set.bored_elapsed < set.bored_duration) return;
            switch_player_animation(instance, set, PlayerAnimationMode::Idle, set.idle_clip);
            set.bored_countdown = BORED_COUNTDOWN_SECS;
            return;
        case PlayerAnimationMode::Run:
            switch_player_animation(instance, set, PlayerAnimationMode::Idle, set.idle_clip);
            set.bored_countdown = BORED_COUNTDOWN_SECS;
            return;
        case PlayerAnimationMode::Idle:
            // Without a bored clip the countdown does not run and the body stays in Idle.
            if (!set.bored_clip) return;
            set.bored_countdown -= delta;
            if (set.bored_countdown <= 0.0f) {
                switch_player_animation(instance, set, PlayerAnimationMode::Bored, *set.bored_clip);
                set.bored_elapsed = 0.0f;
            }
            return;
        case PlayerAnimationMode::Action: return;  // handled above
    }
}

void tick_mount_animation_state(AnimatedThingInstance& instance, npc_spawner::MountAnimationSet& set, bool moving,
                                float speed) {
    if (!moving) speed = 1.0f;
    instance.speed = speed;
    if (set.running == moving) return;
    // With no run clip the idle clip goes on at the movement speed set above, and running stays
    // false. This check also makes the dereference below valid.
    if (moving && !set.run) return;
    instance.asset = moving ? *set.run : set.idle;
    instance.time = 0.0f;
    instance.speed = speed;
    set.running = moving;
}

void play_player_action_animation(AnimatedThingInstance& instance, PlayerAnimationSet& set,
                                  const RuntimeAssetHandle& clip, float duration, float speed) {
    // Written directly instead of through switch_player_animation, which would ignore a second
    // action started during the first.
    instance.asset = clip;
    instance.time = 0.0f;
    // The comparison is arranged so that a NaN speed also ends up at the floor; the duration below
    // works the same way.
    instance.speed = speed > 0.001f ? speed : 0.001f;
    set.action_clip = clip;
    set.mode = PlayerAnimationMode::Action;
    set.action_elapsed = 0.0f;
    set.action_duration = duration > 0.05f ? duration : 0.05f;
    set.bored_countdown = BORED_COUNTDOWN_SECS;
}

float movement_animation_playback_speed(float speed, bool mounted) {
    // The divisor is the travel speed at which the clip plays at normal pace. At 7 units a mounted
    // player gets about 1.27, while on foot the ratio 2 is cut to 1.6.
    const float ratio = mounted ? speed / 5.5f : speed / 3.5f;
    return std::min(std::max(ratio, 0.75f), 1.6f);
}

}  // namespace yeln_client::player_movement
