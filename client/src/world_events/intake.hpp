#pragma once
// The intake of world events: each frame the held-back events and the new
// ones go, in arrival order, through the readiness gate; what may touch the
// world now goes to the dispatcher, what names a scene the client is not in
// yet waits, and what belongs to the login scene is thrown away.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/log/log.hpp"
#include "world_events/dispatcher.hpp"
#include "world_events/resources.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/server_message.hpp"

namespace yeln_client::net::server_event_apply {

// Backslashes to slashes and a-z to upper case; nothing else changes.
std::string normalize_scene_path(std::string_view path);
using scene_state::scene_paths_match;

// The scene an event belongs to; none for scene-free kinds.
std::optional<std::string_view> event_scene_path(const yeln_protocol::server_to_client::ServerToClient& event);

// The kinds that state where the local player is. Only they may ask for a
// scene load in game: a stale held event of another kind must not pull the
// client back into a scene it left through a portal.
bool may_request_scene_load(yeln_protocol::server_to_client::ServerKind kind);

enum class Readiness : std::uint8_t { Apply, Defer, Drop };

struct ReadinessInputs {
    client_state::ClientState state = client_state::ClientState::Splash;
    // The loaded scene's path; none before the first scene.
    std::optional<std::string_view> loaded_scene;
    std::optional<std::string_view> pending_scene;
    bool transition_in_progress = false;
    const UnavailableScenes* unavailable = nullptr;
    // The scene a load under way puts in place of the loaded one; none while no load runs.
    std::optional<std::string_view> loading_scene;
};

struct ReadinessLog {
    engine::log::Level level = engine::log::Level::Info;
    std::string text;
    bool operator==(const ReadinessLog&) const = default;
};

struct ReadinessOutcome {
    Readiness readiness = Readiness::Apply;
    // A scene to request through PendingSceneLoad.
    std::optional<std::string> scene_request;
    std::optional<ReadinessLog> log;
    bool operator==(const ReadinessOutcome&) const = default;
};

// The gate for one event once the chunk and ride rules passed it.
ReadinessOutcome world_event_readiness(const yeln_protocol::server_to_client::ServerToClient& event,
                                       const ReadinessInputs& inputs);

// Character id to the index of its last ride-state event of the list.
std::unordered_map<std::string, std::size_t> ride_state_indices(
    const std::vector<yeln_protocol::server_to_client::ServerToClient>& events);

// Event index to the spread of its damage numbers, for every skill hit and
// the monster hits that belong to them.
std::unordered_map<std::size_t, StaggerOverride> skill_hit_stagger_overrides(
    const std::vector<yeln_protocol::server_to_client::ServerToClient>& events,
    const yeln_dfm_client::skill_data::DfmSkillDataBundle* skill_data);

using ClientStateRes = engine::ResOpt<engine::State<client_state::ClientState>>;

// The intake's own state between frames.
struct IntakeState {
    engine::ResMut<PendingMobSnapshotChunks> chunks;
    engine::ResMut<HeldEventOverflowWarning> overflow;
    engine::MessageWriter<LocalLevelUp> level_ups;
    engine::MessageWriter<combat_feedback::ImmuneNotice> immune_notices;
    engine::ResOpt<UnavailableScenes> unavailable;
    engine::ResMut<WorldRecordBounds> bounds;
    engine::ResOpt<scene_loader::SceneLoadProgress> scene_load;
};

// Keeps the newest of what this run's events added to the combat feedback
// within the second's share of effects; `before` is each list's length when
// the run began. Returns how many were left out.
struct CombatFeedbackLengths {
    std::size_t damage = 0, skill_casts = 0, delayed_impacts = 0, generic_projectiles = 0, buff_pulses = 0;
    bool operator==(const CombatFeedbackLengths&) const = default;
};
CombatFeedbackLengths combat_feedback_lengths(const combat_feedback::PendingCombatFeedback& feedback);
std::size_t bound_new_combat_feedback(combat_feedback::PendingCombatFeedback& feedback,
                                      const CombatFeedbackLengths& before, WorldRecordBounds& bounds, double now);

// The gate's inputs at a moment of a run. While they stay what they were when
// every held event was last deferred, the held events would be deferred again
// and are left where they wait.
struct GateSignature {
    client_state::ClientState state = client_state::ClientState::Splash;
    std::optional<std::string> loaded_scene;
    std::optional<std::string> pending_scene;
    bool transition_in_progress = false;
    std::size_t unavailable_scenes = 0;
    std::uint32_t pending_chunks = 0;
    std::optional<std::string> loading_scene;
    bool operator==(const GateSignature&) const = default;
};
struct HeldGate {
    std::optional<GateSignature> settled;
};

void server_event_apply_system(engine::Commands commands,
                               engine::MessageReader<yeln_net_client::ServerWorldEvent> incoming,
                               engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                               engine::ResMut<CameraMode> camera_mode,
                               engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                               ServerEventQueries queries, ServerEventUi ui, ServerEventAssets assets,
                               ClientStateRes state,
                               engine::ResOpt<scene_loader::SceneTerrain> terrain, ServerEventWorld world,
                               engine::ResMut<PendingPlayerActions> pending_player_actions, IntakeState intake,
                               engine::Local<HeldGate> gate);

// Clears what belongs to one world session: when a session starts (what an
// older one left arrived before it), on a disconnect, on leaving the game and
// when another character is selected. Each resource is written only when it
// holds something. The session's chat goes with it: its lines are not the
// next session's (nor another account's).
struct SessionResources {
    engine::ResMut<DeferredWorldEvents> deferred;
    engine::ResMut<PendingMobSnapshotChunks> chunks;
    engine::ResMut<HeldEventOverflowWarning> overflow;
    engine::ResMut<PendingVisualSwaps> visual_swaps;
    engine::ResMut<PendingObservedPlayerStatuses> observed_statuses;
    engine::ResMut<RemotePlayerRegistry> players;
    engine::ResMut<RemoteMobRegistry> mobs;
    engine::ResMut<LocalTaxiVisualState> local_taxi;
    engine::ResMut<MissingMobSpawns> missing_mobs;
    engine::ResMut<PendingPlayerActions> actions;
    engine::ResMut<AuthoritativeLevelState> level;
    engine::ResMutOpt<UnavailableScenes> unavailable;
    engine::ResMut<WorldRecordBounds> bounds;
    engine::ResMutOpt<yeln_dfm_client::controller::chat::DfmChatState> chat;
};
void reset_server_event_session(const SessionResources& session);

// The selected character last seen, to notice a change.
struct SeenCharacter {
    std::optional<yeln_types::CharacterId> id;
};

void reset_session_on_connect_disconnect_or_character_change(
    engine::MessageReader<yeln_net_client::WorldConnected> connected,
    engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
    engine::Res<yeln_net_client::SelectedCharacterSession> selected, engine::Local<SeenCharacter> seen,
    SessionResources session);

void reset_session_on_leaving_game(SessionResources session);

// The system lines outlast a world session (the word on why an entry ended
// is said as it ends) but not the login: another login, maybe of another
// account, starts without the last one's lines.
void reset_system_lines_on_login(engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> lines);

}  // namespace yeln_client::net::server_event_apply
