#pragma once
// Which clip a player body shows (standing, an occasional bored variant,
// running or a one-shot action) and how fast; and the mount's two-state rule.

#include "characters/npc_spawner/mounts.hpp"
#include "characters/player_animation.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::player_movement {

using player_animation::PlayerAnimationMode;
using player_animation::PlayerAnimationSet;
using runtime_thing_asset::AnimatedThingInstance;
using runtime_thing_asset::RuntimeAssetHandle;

inline constexpr float BORED_COUNTDOWN_SECS = 10.0f;
// An action at least this long lasts until the player moves.
inline constexpr float ENDLESS_ACTION_SECS = 3600.0f;

const char* to_string(PlayerAnimationMode mode);

// Starts `clip` from its beginning at speed 1 unless the body already shows `mode`.
void switch_player_animation(AnimatedThingInstance& instance, PlayerAnimationSet& set, PlayerAnimationMode mode,
                             const RuntimeAssetHandle& clip);
void tick_player_animation_state(AnimatedThingInstance& instance, PlayerAnimationSet& set, bool moving, float delta,
                                 float speed);
void tick_mount_animation_state(AnimatedThingInstance& instance, npc_spawner::MountAnimationSet& set, bool moving,
                                float speed);
void play_player_action_animation(AnimatedThingInstance& instance, PlayerAnimationSet& set,
                                  const RuntimeAssetHandle& clip, float duration, float speed);
// The clip speed for a travel speed in units per second, within 0.75 … 1.6.
float movement_animation_playback_speed(float speed, bool mounted);

}  // namespace yeln_client::player_movement
