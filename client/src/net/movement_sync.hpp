#pragma once
// The local position reported to the server at most ten times a second, and
// the server's word on it: a position statement about the local character
// forces a fresh report, snaps the player when the prediction drifted more
// than half a unit, and turns the answer to a predicted dash into a short
// smooth dash instead of a snap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "core/client_state.hpp"
#include "core/forced_movement.hpp"
#include "core/scene_transition.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/time/timer.hpp"
#include "engine/transform/transform.hpp"
#include "scene/loading_screen.hpp"
#include "scene/scene_portals.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::movement_sync {

inline constexpr std::string_view LOG_TARGET = "yeln_client::net::movement_sync";
inline constexpr double REPORT_PERIOD_SECS = 0.1;
inline constexpr float SNAP_TOLERANCE = 0.5f;
// A server position this close to a predicted dash's start is from before the dash.
inline constexpr float DASH_ORIGIN_RADIUS = 1.75f;
inline constexpr float DASH_TARGET_RADIUS = 1.0f;
inline constexpr double DASH_SPEED = 30.0;
inline constexpr double MIN_DASH_SECS = 0.16;
inline constexpr double MAX_DASH_SECS = 0.38;

struct MovementSyncTimer {
    engine::Timer timer = engine::Timer::from_seconds(REPORT_PERIOD_SECS, engine::TimerMode::Repeating);
};

struct MovementSnapshot {
    std::string scene_path;
    glm::vec3 position{0.0f};
    float yaw_degrees = 0.0f;
    std::uint32_t scene_id = 0;
    bool operator==(const MovementSnapshot&) const = default;
};

struct MovementTransmissionState {
    std::optional<MovementSnapshot> last_sent;
    bool last_send_was_movement = false;

    // Whether the snapshot is worth a report; stored as the last one when it is.
    bool should_send(MovementSnapshot snapshot);
    void clear();
    bool operator==(const MovementTransmissionState&) const = default;
};


// The number a scene path's file name is ("MAP\\10300.SCE" gives 10300);
// none when the name is not an unsigned 32-bit decimal (a leading "+" is accepted).
std::optional<std::uint32_t> current_scene_id(std::string_view scene_path);

// The yaw reported for a rotation: (its turn about y − π) in degrees.
float reported_yaw_degrees(const glm::quat& rotation);

// What a server position statement about the local player does.
enum class CorrectionOutcome : std::uint8_t { Nothing, Snap, StartDash, Stale };

// Decides one server position S for a player at `local` at time `now`,
// updating the pending dash as the rule says.
CorrectionOutcome apply_server_position(PendingForcedMovementCorrection& pending, glm::vec3 local, glm::vec3 server,
                                        double now);

// The smoothstep point of the dash at `now`, and whether it has ended.
struct DashStep {
    glm::vec3 position{0.0f};
    bool finished = false;
};
std::optional<DashStep> dash_step(const PendingForcedMovementCorrection& pending, double now);

using LocalPlayerQuery = engine::Query<engine::Mut<engine::Transform>, engine::Opt<const taxi::TaxiPassenger&>,
                                       engine::With<PlayerCharacter>>;

void server_correction_system(engine::Res<engine::Time<>> time,
                              engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                              engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                              engine::ResOpt<scene_loader::SceneTerrain> terrain,
                              engine::ResOpt<engine::State<client_state::ClientState>> state,
                              engine::ResMut<PendingForcedMovementCorrection> pending,
                              engine::ResMut<MovementTransmissionState> transmission, LocalPlayerQuery players);

void forced_movement_dash_system(engine::Res<engine::Time<>> time,
                                 engine::ResMut<PendingForcedMovementCorrection> pending, LocalPlayerQuery players);

struct MovementSyncSources {
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<engine::State<client_state::ClientState>> state;
    engine::ResOpt<server_event_apply::SceneTransitionInProgress> transition;
    // Read as well as its mirror above: a transition asked for earlier in this
    // frame is not in the mirror until the next.
    engine::ResOpt<scene_portals::ScenePortals> portals;
    engine::ResOpt<loading_screen::GameplayEntryLoading> entry;
    engine::Res<PendingForcedMovementCorrection> pending;
};

using ReportedPlayerQuery = engine::Query<const engine::Transform&, engine::Opt<const taxi::TaxiPassenger&>,
                                          engine::With<PlayerCharacter>>;

void movement_sync_system(engine::Res<engine::Time<>> time, engine::ResMut<MovementSyncTimer> timer,
                          engine::ResMut<MovementTransmissionState> transmission, MovementSyncSources sources,
                          ReportedPlayerQuery players,
                          engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                          engine::Local<std::string> unnumbered_scene_said);

void plugin(engine::App& app);

}  // namespace yeln_client::net::movement_sync
