#pragma once
// The server world events' plugin: the module's resources, the three
// presentation sets in their fixed order, and the intake with the systems
// that keep one world session's state apart from the next.

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "world_events/resources.hpp"
#include "core/runtime_thing_asset.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::server_event_apply {

// Applied server events first, then remote transforms, then body animation.
struct RemotePlayerPresentationSet {
    struct ApplyServerEvents {};
    struct InterpolateTransforms {};
    struct UpdateAnimations {};
};

// The record the server returns for a spent attribute point refreshes the
// profile, the skill window and the hotkeys; the last record of a frame wins.
void sync_profile_from_attribute_spent(
    engine::MessageReader<yeln_net_client::AttributeSpent> spent,
    engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile,
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skill,
    engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys);

// Stops a frozen action's clip before the animated-model tick would carry it
// past its end, so its last frame stays on screen; never advances the clip.
void hold_frozen_player_actions(
    engine::Res<engine::Time<>> time,
    engine::Query<const FreezePlayerActionAtEnd&, engine::Mut<runtime_thing_asset::AnimatedThingInstance>> actions);

// Counts a broken node's time down and hides it once the time is up.
void tick_mining_break_presentation(
    engine::Res<engine::Time<>> time,
    engine::Query<engine::Mut<MiningBreakPresentation>, engine::Mut<engine::Visibility>> nodes);

void plugin(engine::App& app);

}  // namespace yeln_client::net::server_event_apply
