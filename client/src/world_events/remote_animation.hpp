#pragma once
// Other players have no input: their body clip follows the travel speed the
// interpolation estimates, and one-shot server actions play over it.

#include "characters/npc_spawner/mounts.hpp"
#include "characters/player_animation.hpp"
#include "core/runtime_thing_asset.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "world_events/remote_interpolation.hpp"
#include "core/remote_player.hpp"
#include "world_events/resources.hpp"

namespace yeln_client::net::server_event_apply {

inline constexpr float REMOTE_MOVING_THRESHOLD = 0.35f;  // strictly faster is moving
inline constexpr float REMOTE_RATE_DIVISOR_ON_FOOT = 3.5f;
inline constexpr float REMOTE_RATE_DIVISOR_MOUNTED = 5.5f;
inline constexpr float REMOTE_RATE_MIN = 0.75f;
inline constexpr float REMOTE_RATE_MAX = 1.6f;
inline constexpr float ENDLESS_ACTION_SECONDS = 3600.0f;
inline constexpr std::uint32_t FREEZING_SKILL_ID = 2307;

// The playback rate of a moving body.
float remote_run_rate(float speed, bool mounted);

// One body's clip machine for a frame of `delta` seconds.
void tick_remote_player_body_animation(runtime_thing_asset::AnimatedThingInstance& instance,
                                       player_animation::PlayerAnimationSet& set, float speed, bool mounted, bool held,
                                       float delta);

// Whether the character is held by the freezing status: read from the
// statuses last received for that observed player.
bool remote_player_frozen(const PendingObservedPlayerStatuses& statuses, const std::string& character_id);

using RemoteBodyQuery =
    engine::Query<engine::Mut<runtime_thing_asset::AnimatedThingInstance>, engine::Mut<player_animation::PlayerAnimationSet>,
                  engine::Opt<const RemotePlayerInterpolation&>, engine::Opt<const RemotePlayer&>,
                  engine::Opt<const FreezePlayerActionAtEnd&>, engine::Without<npc_spawner::MountAnimationSet>>;
using RemoteRiderQuery = engine::Query<engine::Entity, const RemotePlayerInterpolation&, const npc_spawner::MountedPlayer&,
                                       const RemotePlayer&>;
using RemoteMountQuery =
    engine::Query<engine::Mut<runtime_thing_asset::AnimatedThingInstance>, engine::Mut<npc_spawner::MountAnimationSet>,
                  engine::Without<RemotePlayer>, engine::Without<player_animation::PlayerAnimationSet>>;

void tick_remote_player_animations(engine::Res<engine::Time<>> time,
                                   engine::Res<PendingObservedPlayerStatuses> statuses, RemoteBodyQuery bodies,
                                   RemoteRiderQuery riders, engine::Query<const engine::Children&> children,
                                   RemoteMountQuery mounts);

}  // namespace yeln_client::net::server_event_apply
