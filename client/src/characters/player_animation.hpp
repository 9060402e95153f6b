#pragma once
// A player body's clip set and the clip now playing on it. The body
// spawners fill it; the movement animation switches between its clips.

#include <cstdint>
#include <optional>
#include <string>

#include "core/runtime_thing_asset.hpp"

namespace yeln_client::player_animation {

enum class PlayerAnimationMode : std::uint8_t { Idle = 0, Bored = 1, Run = 2, Action = 3 };

struct PlayerAnimationSet {
    runtime_thing_asset::RuntimeAssetHandle idle_clip;
    std::optional<runtime_thing_asset::RuntimeAssetHandle> bored_clip;
    std::optional<runtime_thing_asset::RuntimeAssetHandle> run_clip;
    std::optional<runtime_thing_asset::RuntimeAssetHandle> action_clip;
    float bored_countdown = 10.0f;  // standing seconds before the bored clip
    float bored_elapsed = 0.0f;
    float bored_duration = 1.0f;
    float action_elapsed = 0.0f;
    float action_duration = 0.0f;
    PlayerAnimationMode mode = PlayerAnimationMode::Idle;
};

// The frame prefix of a player body's clips ("PH101", "PM209").
struct PlayerFramePrefix {
    std::string prefix;
};

}  // namespace yeln_client::player_animation
