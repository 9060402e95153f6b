#pragma once
// One-shot actions the server asks a player's body to play (sit down, stand
// up, die, emotes), played after the world events of the frame; and the
// second half of two-stage actions (sitting down, then staying seated).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "characters/player_animation.hpp"
#include "core/runtime_thing_asset.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "core/remote_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::server_event_apply {

// On a body: the second half of an action, played once the first ends.
struct PendingPlayerActionFollowup {
    std::string action_name;
    bool hold = false;
    bool operator==(const PendingPlayerActionFollowup&) const = default;
};

// On a body: the action clips built for it, by (frame prefix, clip name).
// Replaying an action reuses its clip, so memory stays flat however often a
// player sits or emotes; the clips go with the body.
struct PlayerActionClips {
    std::map<std::pair<std::string, std::string>, runtime_thing_asset::RuntimeAssetHandle> clips;
};

// What a request plays: the clip, whether it is held, whether it is first
// played through, and the clip that follows it.
struct PlayerActionChoice {
    std::string clip;
    bool held = false;
    bool play_through = false;
    std::optional<PendingPlayerActionFollowup> followup;
    bool operator==(const PlayerActionChoice&) const = default;
};

// Trimmed, trailing ".ACT" then ".act" removed, upper-cased.
std::string normalize_player_action_name(std::string_view name);
PlayerActionChoice choose_player_action(std::string_view normalized, bool body_held);
// Held: frozen at its end, or an endless action (a held clip) playing.
bool player_body_held(const player_animation::PlayerAnimationSet& set, bool frozen);

// Starts an action clip on a body for `duration` seconds at `speed`.
void start_player_action(runtime_thing_asset::AnimatedThingInstance& instance, player_animation::PlayerAnimationSet& set,
                         runtime_thing_asset::RuntimeAssetHandle clip, float duration, float speed);

// Plays `clip` on the body; the loaded clip set's name, or none when no clip was found.
std::optional<std::string> play_player_action_on_body(const yeln_archive::catalog::LpqCatalog& catalog,
                                                      runtime_thing_asset::RuntimeAssetStore& assets,
                                                      runtime_thing_asset::AnimatedThingInstance& instance,
                                                      player_animation::PlayerAnimationSet& set,
                                                      std::optional<std::string_view> prefix, std::string_view clip,
                                                      bool held, bool play_through, PlayerActionClips& clips);

using PlayerActionBodyQuery =
    engine::Query<engine::Entity, engine::Mut<runtime_thing_asset::AnimatedThingInstance>,
                  engine::Mut<player_animation::PlayerAnimationSet>, engine::Opt<const player_animation::PlayerFramePrefix&>,
                  engine::Opt<const FreezePlayerActionAtEnd&>, engine::Opt<engine::Mut<PlayerActionClips>>>;

void apply_pending_player_actions(engine::Commands commands, engine::ResMut<PendingPlayerActions> pending,
                                  engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                                  engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                                  engine::ResMut<runtime_thing_asset::RuntimeAssetStore> assets,
                                  engine::Query<engine::Entity, engine::With<PlayerCharacter>> local_roots,
                                  engine::Query<engine::Entity, const RemotePlayer&> remote_roots,
                                  PlayerActionBodyQuery bodies, engine::Query<const engine::Children&> children);

void apply_player_action_followups(
    engine::Commands commands, engine::Res<engine::Time<>> time, engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
    engine::ResMut<runtime_thing_asset::RuntimeAssetStore> assets,
    engine::Query<engine::Entity, const PendingPlayerActionFollowup&, engine::Mut<runtime_thing_asset::AnimatedThingInstance>,
                  engine::Mut<player_animation::PlayerAnimationSet>, engine::Opt<const player_animation::PlayerFramePrefix&>,
                  engine::Opt<engine::Mut<PlayerActionClips>>>
        bodies);

}  // namespace yeln_client::net::server_event_apply
