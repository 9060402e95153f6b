/*
 * Sets up the resources, messages and system order that carry server world events into the scene,
 * and holds a few small systems of its own. Within an update the session reset comes first, then
 * the intake, then the systems that finish what the intake queued, then transform interpolation
 * and body animation. The frozen-action hold sits between the systems that choose a clip and the
 * model tick that advances it, so its place in the schedule matters as much as its code. Scene
 * changes take another path: a callback given to the scene loader queues the removal of actors
 * together with the registries that refer to them.
 */
#include "world_events/plugin.hpp"

#include "world_events/dispatcher.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/intake.hpp"
#include "world_events/mining_nodes.hpp"
#include "world_events/player_actions.hpp"
#include "world_events/remote_animation.hpp"
#include "world_events/remote_entity.hpp"
#include "world_events/remote_interpolation.hpp"
#include "world_events/remote_mobs.hpp"
#include "world_events/remote_registry.hpp"
#include "world_events/taxi_seats.hpp"
#include "world_events/transform_bodies.hpp"
#include "core/remote_player.hpp"
#include <algorithm>
#include <limits>

#include "characters/npc_spawner/body_asset_cache.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "scene/scene_loader.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

namespace yeln_client::net::server_event_apply {

using Sets = RemotePlayerPresentationSet;

void sync_profile_from_attribute_spent(
    engine::MessageReader<yeln_net_client::AttributeSpent> spent,
    engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile,
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skill,
    engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys) {
    // Messages are applied in the order they are read, each on top of the profile the one before
    // it left.
    for (const auto& message : spent.read()) {
        const auto& character = message.character;
        // The update works on a copy, so the result can be compared with the current profile and a
        // record that changes nothing does not replace it. Skills and hotkeys are refreshed either
        // way.
        auto next_profile = *profile;
        yeln_dfm_client::controller::player_profile::update_profile_from_dto(next_profile, character);
        profile.set_if_neq(std::move(next_profile));
        refresh_skills_and_hotkeys(skill, hotkeys, character);
    }
}

// Looks one step ahead: it works out where the coming tick would put the clip and acts only if
// that reaches the end. With an end of 2.0, a time of 1.98, speed 1 and a delta of 0.033, the tick
// would reach 2.013, so the clip is parked at 1.999 with speed 0. With a delta of 0.01 it would
// reach 1.99, and the clip is left to play.
void hold_frozen_player_actions(
    engine::Res<engine::Time<>> time,
    engine::Query<const FreezePlayerActionAtEnd&, engine::Mut<runtime_thing_asset::AnimatedThingInstance>> actions) {
    // A negative delta counts as no time passed, so it cannot pull the predicted time back.
    const float delta = std::max(time->delta_secs(), 0.0f);
    for (auto [freeze, instance] : actions) {
        // A clip already parked has speed 0 and is passed over here, so it is written once and not
        // every frame. Written as a negation, the test also skips a speed that is NaN.
        if (!(instance->speed > std::numeric_limits<float>::epsilon())) continue;
        if (freeze.end_time > instance->time + instance->speed * delta) continue;
        auto& playing = instance.write();
        // One millisecond short of the end keeps the time inside the clip; an end below that, such
        // as 0.0005, gives 0 instead of a negative time.
        playing.time = std::max(freeze.end_time - 0.001f, 0.0f);
        playing.speed = 0.0f;
    }
}

// The check reads the time just written, so a node with 0.01 left and a delta of 0.016 is hidden
// in this same frame. The count goes on below zero afterwards, and the node stays hidden for as
// long as it carries the component.
void tick_mining_break_presentation(
    engine::Res<engine::Time<>> time,
    engine::Query<engine::Mut<MiningBreakPresentation>, engine::Mut<engine::Visibility>> nodes) {
    const float delta = time->delta_secs();
    for (auto [presentation, visibility] : nodes) {
        presentation.set_if_neq(MiningBreakPresentation{presentation->remaining - delta});
        if (presentation->remaining <= 0.0f) visibility.set_if_neq(engine::Visibility::Hidden);
    }
}

using engine::pending_system;

namespace {
// The scene loader's base stage takes the old scene's actors down with it,
// and the combat feedback still queued for it; the local player comes back
// where the next scene's spawn puts it.
void despawn_scene_actors(engine::Commands& commands) {
    // The work is queued because it needs the whole world, which a command gets when it is
    // applied. Actors and registries go in the same command, so no system runs between the two and
    // finds an id that leads to a removed entity.
    commands.queue([](engine::World& world) {
        // Entities are gathered before the first one is despawned, since despawning changes the
        // storage the queries walk over.
        std::vector<engine::Entity> gone;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<PlayerCharacter>>(world)) gone.push_back(e);
        for (engine::Entity e : engine::query<engine::Entity, engine::With<RemotePlayer>>(world)) gone.push_back(e);
        for (engine::Entity e : engine::query<engine::Entity, engine::With<RemoteMob>>(world)) gone.push_back(e);
        for (engine::Entity e : engine::query<engine::Entity, engine::With<RemoteNpc>>(world)) gone.push_back(e);
        for (engine::Entity e : gone) world.despawn(e);
        // Each of these resources may be absent, and each is reset only if it holds something, so
        // an empty one is not written to.
        if (auto* registry = world.get_resource_mut<RemotePlayerRegistry>(); registry && !registry->entities.empty())
            registry->clear();
        if (auto* mobs = world.get_resource_mut<RemoteMobRegistry>(); mobs && *mobs != RemoteMobRegistry{})
            *mobs = RemoteMobRegistry{};
        if (auto* pending = world.get_resource_mut<combat_feedback::PendingCombatFeedback>();
            pending && *pending != combat_feedback::PendingCombatFeedback{})
            *pending = combat_feedback::PendingCombatFeedback{};
    });
}
}  // namespace

// Call it once while the app is being built. Resources and messages are registered before the
// systems that use them, and the order between systems comes from the constraints given here, not
// from the order of the calls.
void plugin(engine::App& app) {
    app.init_resource<combat_sync::SelectedTarget>();
    app.init_resource<scene_loader::SceneLoaderSeams>();
    // The pointer is used without a null check because the line above has just made sure of the
    // resource. A callback that is already there is kept.
    if (auto* seams = app.world().get_resource_mut<scene_loader::SceneLoaderSeams>(); !seams->despawn_scene_actors)
        seams->despawn_scene_actors = despawn_scene_actors;
    app.init_resource<DeferredWorldEvents>();
    app.init_resource<PendingVisualSwaps>();
    app.init_resource<PendingObservedPlayerStatuses>();
    app.init_resource<RemotePlayerRegistry>();
    app.init_resource<RemoteMobRegistry>();
    app.init_resource<LocalTaxiVisualState>();
    app.init_resource<MissingMobSpawns>();
    app.init_resource<npc_spawner::BodyAssetCache>();
    app.init_resource<PendingPlayerActions>();
    app.init_resource<AuthoritativeLevelState>();
    app.init_resource<PendingMobSnapshotChunks>();
    app.init_resource<HeldEventOverflowWarning>();
    app.init_resource<WorldRecordBounds>();
    app.init_resource<combat_feedback::PendingCombatFeedback>();
    app.init_resource<combat_feedback::ComboStaggerTracker>();
    app.add_message<combat_feedback::ImmuneNotice>();
    app.insert_resource_if_absent(UnavailableScenes{});
    // The portal and entry-loading modules may have put theirs in first.
    app.insert_resource_if_absent(SceneTransitionInProgress{});
    app.add_messages<LocalLevelUp, yeln_net_client::ServerWorldEvent, yeln_net_client::WorldConnected,
                     yeln_net_client::WorldDisconnected,
                     yeln_net_client::AttributeSpent>();
    // The mining strikes' sounds; the scene audio plays them.
    app.add_message<scene_audio::PlaySfxEvent>();

    // Systems placed in a set take over its order, so interpolation works on the transforms this
    // frame's events left, and animation on the bodies after they moved.
    app.configure_sets(engine::Update, engine::set<Sets::ApplyServerEvents>(),
                       engine::set<Sets::InterpolateTransforms>().after(engine::set<Sets::ApplyServerEvents>()),
                       engine::set<Sets::UpdateAnimations>().after(engine::set<Sets::InterpolateTransforms>()));
    // A new session, a disconnect or another character clears the old session
    // before this frame's events are looked at; so the events the network
    // drained this frame come after what it says of the session.
    app.add_systems(engine::Update,
                    engine::chain(engine::system<reset_session_on_connect_disconnect_or_character_change>(),
                                  engine::system<server_event_apply_system>(),
                                  engine::system<sync_new_local_player_equipment_appearance>(),
                                  engine::system<sync_main_costume_setting>(),
                                  engine::system<apply_pending_visual_swaps>(),
                                  engine::system<reconcile_remote_player_registry>(),
                                  engine::system<apply_pending_player_actions>(),
                                  // The second half of a server action starts before this
                                  // frame's movement looks at the body.
                                  engine::system<apply_player_action_followups>().before(
                                      pending_system("yeln_client::player_movement::player_movement_system")))
                        .in_set<Sets::ApplyServerEvents>()
                        .after(engine::optional_target(scene_loader::load_scene))
                        .after(engine::optional_target(yeln_net_client::net_client_event_drain_system)));
    // Players and mobs are interpolated by separate systems with no order declared between them
    // here, so neither may count on the other's result.
    app.add_systems(engine::Update,
                    engine::system<interpolate_remote_player_transforms>().in_set<Sets::InterpolateTransforms>());
    app.add_systems(engine::Update,
                    engine::system<interpolate_remote_mob_transforms>().in_set<Sets::InterpolateTransforms>());
    // A scene loaded this frame tries failed monster bodies again before its events arrive.
    app.add_systems(engine::Update, engine::system<forget_missing_mob_spawns_on_scene_load>()
                                        .after(engine::optional_target(scene_loader::load_scene))
                                        .before(server_event_apply_system));
    // Ordered against the intake alone and in none of the three sets, so it may run before or
    // after the later systems of the chain.
    app.add_systems(engine::Update, engine::system<tick_pending_mining_impacts>().after(server_event_apply_system));
    // Clips are chosen before the model tick, so a change made this frame is also advanced this
    // frame.
    app.add_systems(engine::Update,
                    engine::system<tick_remote_player_animations>().in_set<Sets::UpdateAnimations>().before(
                        engine::optional_target(thing_gpu_animation_system::tick_thing_gpu_animations_system)));
    // The passenger follows this frame's mount pose and seat.
    app.add_systems(engine::Update, engine::system<taxi::sync_taxi_passenger_seats>()
                                        .after(engine::set<Sets::InterpolateTransforms>())
                                        .after(engine::optional_target(npc_spawner::tick_mount_seats)));
    // Leaving the game state is handled on the state change itself; the reset at the head of the
    // chain deals with session changes seen during updates.
    app.add_systems(engine::OnExit<client_state::ClientState>{client_state::ClientState::InGame},
                    engine::system<reset_session_on_leaving_game>());
    // The login screen is left only by a login that went through.
    app.add_systems(engine::OnExit<client_state::ClientState>{client_state::ClientState::LoginScreen},
                    engine::system<reset_system_lines_on_login>());
    // No order is declared here, so other systems of the frame may not assume that the profile is
    // already refreshed.
    app.add_systems(engine::Update, engine::system<sync_profile_from_attribute_spent>());
    transform_bodies_plugin(app);
    // Both registrations below are placed against this one target, on opposite sides of it: the
    // node countdown after the tick, the hold before it.
    const auto gpu_animation_tick =
        engine::optional_target(thing_gpu_animation_system::tick_thing_gpu_animations_system);
    app.add_systems(engine::Update, engine::system<tick_mining_break_presentation>()
                                        .after(server_event_apply_system)
                                        .after(gpu_animation_tick));
    // The hold must see the clip, time and speed that movement and remote animation leave behind,
    // so it follows both. It must also come before the tick, because it predicts the very step the
    // tick is about to take; after it, the clip could already have run past its end.
    app.add_systems(engine::Update,
                    engine::system<hold_frozen_player_actions>()
                        .after(pending_system("yeln_client::player_movement::player_movement_system"))
                        .after(pending_system(
                            "yeln_client::net::server_event_apply::tick_remote_player_animations"))
                        .before(gpu_animation_tick));
}

}  // namespace yeln_client::net::server_event_apply
