/*
 * Keeps the local player's position and the server's in agreement, in both directions. In each
 * update, server statements about the own character are first weighed against the local position
 * and may snap it or start a dash; then a running dash moves the player; last, when the timer
 * fires, the position is reported if it changed enough. The steps share two resources: the pending
 * correction, whose active dash holds reports back, and the transmission state, which a server
 * statement clears so that the next report goes out even without movement.
 */
#include "net/movement_sync.hpp"

#include <charconv>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/game_keys.hpp"
#include "engine/log/log.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::net::movement_sync {

namespace {

using client_state::ClientState;
namespace s2c = yeln_protocol::server_to_client;

// Leaves out y, so a difference in height alone does not count in the dash tests.
float horizontal_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool in_game(const engine::ResOpt<engine::State<ClientState>>& state) {
    return state && state->get() == ClientState::InGame;
}

// A server position statement about one character: id, position, scene id.
struct PositionStatement {
    // Points into the message it was read from, so a statement must not be kept beyond its event.
    const std::string* character_id;
    glm::vec3 position;
    std::uint32_t scene_id;
};

std::optional<PositionStatement> position_statement(const s2c::ServerToClient& message) {
    if (const auto* e = std::get_if<yeln_protocol::presence::PlayerPositionEvent>(&message.payload)) {
        const auto& p = e->player.position;
        return PositionStatement{&e->player.character.id, {p.x, p.y, p.z}, e->player.scene_id};
    }
    if (const auto* e = std::get_if<yeln_protocol::presence::PlayerTransformEvent>(&message.payload)) {
        const auto& p = e->position;
        return PositionStatement{&e->character_id, {p.x, p.y, p.z}, e->scene_id};
    }
    return std::nullopt;
}

std::string vec_text(glm::vec3 v) { return fmt::format("Vec3({}, {}, {})", v.x, v.y, v.z); }

}  // namespace

// The whole name must be a decimal number that fits 32 bits: "12" and "+12" give 12, while "12a",
// "-1", "4294967296" and an empty name give none. The plus is removed by hand because from_chars
// does not accept it.
std::optional<std::uint32_t> current_scene_id(std::string_view scene_path) {
    std::string name = scene_state::scene_id_from_path(scene_path);
    std::string_view digits = name;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return id;
}

// The result lies between -360 and 0 degrees. No rotation gives atan2(0, 1) = 0 and so -180; a
// quarter turn about +y takes z to (1, 0, 0) and gives -90.
float reported_yaw_degrees(const glm::quat& rotation) {
    // The first angle of the Y-X-Z decomposition: the turn of the rotated +z axis about y.
    const glm::vec3 z = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const float yaw = std::atan2(z.x, z.z);
    return (yaw - std::numbers::pi_v<float>) * 57.29578f;
}

// A true answer also records the snapshot as sent, so the caller must then really send it. On
// false nothing is stored, and slow drift adds up against the last sent position until it passes
// the threshold.
bool MovementTransmissionState::should_send(MovementSnapshot snapshot) {
    const auto store = [&](bool movement) {
        last_sent = std::move(snapshot);
        last_send_was_movement = movement;
        return true;
    };
    if (!last_sent) return store(false);
    if (last_sent->scene_id != snapshot.scene_id || last_sent->scene_path != snapshot.scene_path) return store(false);
    const glm::vec3 d = last_sent->position - snapshot.position;
    // Compares squared lengths: 0.0001 stands for a distance of 0.01, height included.
    if (glm::dot(d, d) > 0.0001f) return store(true);
    // Wraps the difference so that angles on both sides of the full turn count as close. From
    // -359.9 to -0.1 the sum is -179.8, which becomes 180.2 after adding 360, only 0.2 away from
    // 180 and thus no turn.
    float w = std::fmod(last_sent->yaw_degrees - snapshot.yaw_degrees + 180.0f, 360.0f);
    if (w < 0.0f) w += 360.0f;
    // After a movement report one more goes out even if nothing changed, telling the server where
    // the player came to rest. It stores false, so silence follows until the next change.
    if (std::fabs(w - 180.0f) > 0.5f || last_send_was_movement) return store(false);
    return false;
}

void MovementTransmissionState::clear() {
    last_sent.reset();
    last_send_was_movement = false;
}

// Without a pending target this only compares distances. With one, it waits for the server's first
// position away from the dash origin, starts the dash there and afterwards lets statements adjust
// the target instead of snapping the player back.
CorrectionOutcome apply_server_position(PendingForcedMovementCorrection& pending, glm::vec3 local, glm::vec3 server,
                                        double now) {
    if (pending.target) {
        if (now > pending.expires_at) {
            // An expired correction is dropped and the statement then falls through to the
            // ordinary snap test below.
            pending = PendingForcedMovementCorrection{};
        } else if (pending.awaiting_server_dash) {
            // The server still speaks of the place the dash began, so this statement was made
            // before it carried out the dash.
            if (pending.dash_origin && horizontal_distance(server, *pending.dash_origin) <= DASH_ORIGIN_RADIUS)
                return CorrectionOutcome::Stale;
            // The origin becomes the player's present local position, so the dash starts without a
            // jump.
            pending.dash_origin = local;
            pending.target = server;
            pending.dash_started_at = now;
            // The clamp gives short dashes at least MIN_DASH_SECS; ones that would take longer
            // than MAX_DASH_SECS run faster than DASH_SPEED instead.
            pending.dash_duration =
                std::clamp(static_cast<double>(horizontal_distance(local, server)) / DASH_SPEED, MIN_DASH_SECS,
                           MAX_DASH_SECS);
            pending.awaiting_server_dash = false;
            pending.dash_active = true;
            return CorrectionOutcome::StartDash;
        } else {
            // A position close to the target or clear of the origin is newer knowledge and moves
            // the target, which dash_step picks up even in mid-dash. One near the origin but far
            // from the target is old and ignored. Either way Stale is returned, so no snap
            // follows.
            if (horizontal_distance(server, *pending.target) <= DASH_TARGET_RADIUS || !pending.dash_origin ||
                horizontal_distance(server, *pending.dash_origin) > DASH_ORIGIN_RADIUS)
                pending.target = server;
            return CorrectionOutcome::Stale;
        }
    }
    // Measured in three dimensions, unlike the dash tests, so a wrong height also causes a snap.
    return glm::distance(local, server) > SNAP_TOLERANCE ? CorrectionOutcome::Snap : CorrectionOutcome::Nothing;
}

std::optional<DashStep> dash_step(const PendingForcedMovementCorrection& pending, double now) {
    if (!pending.dash_origin || !pending.target) return std::nullopt;
    // A zero, negative or NaN duration counts as already finished, and a NaN fraction is treated
    // the same on the next line; the player then goes straight to the target.
    double t = pending.dash_duration > 0.0 ? (now - pending.dash_started_at) / pending.dash_duration : 1.0;
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    const float tf = static_cast<float>(t);
    // Eases in and out: a quarter of the time gives 0.0625 * 2.5 = 0.156 of the way, half the time
    // gives half.
    const float s = tf * tf * (3.0f - 2.0f * tf);
    return DashStep{*pending.dash_origin * (1.0f - s) + *pending.target * s, t >= 0.9999999701976776};
}

void server_correction_system(engine::Res<engine::Time<>> time,
                              engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                              engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                              engine::ResOpt<scene_loader::SceneTerrain> terrain,
                              engine::ResOpt<engine::State<ClientState>> state,
                              engine::ResMut<PendingForcedMovementCorrection> pending,
                              engine::ResMut<MovementTransmissionState> transmission, LocalPlayerQuery players) {
    if (!in_game(state) || !session || !session->character_id) {
        // Marks the events as read, so that statements from before entering the game are not
        // applied later.
        events.mark_all_read();
        return;
    }
    const std::string local_id = session->character_id->to_string();
    const double now = time->elapsed_secs_f64();
    for (const yeln_net_client::ServerWorldEvent& event : events.read()) {
        const auto statement = position_statement(event.message);
        if (!statement || *statement->character_id != local_id) continue;
        // Comes before the terrain and scene checks on purpose of effect: even a statement that
        // moves nothing here makes the next report unconditional.
        if (*transmission != MovementTransmissionState{}) transmission.write().clear();
        if (!terrain || terrain->scene_path == game_keys::LOGIN_SCENE_PATH) continue;
        // A scene without a number is no scene the server can name.
        const auto scene_id = current_scene_id(terrain->scene_path);
        if (!scene_id || statement->scene_id != *scene_id) continue;
        auto player = players.single();
        if (!player) continue;
        auto [transform, passenger] = *player;
        if (passenger) continue;

        const glm::vec3 local = transform->translation;
        // The rules work on a copy, and the resource is written only if they changed something.
        PendingForcedMovementCorrection next = *pending;
        const CorrectionOutcome outcome = apply_server_position(next, local, statement->position, now);
        pending.set_if_neq(next);
        switch (outcome) {
            case CorrectionOutcome::Stale:
                engine::log::debug(LOG_TARGET, "Ignoring stale forced-movement correction at {}",
                                   vec_text(statement->position));
                break;
            // Nothing moves here; forced_movement_dash_system comes next in the chain and takes
            // the first step in the same update.
            case CorrectionOutcome::StartDash:
                engine::log::debug(LOG_TARGET, "Starting server-confirmed dash toward {}",
                                   vec_text(statement->position));
                break;
            case CorrectionOutcome::Snap: {
                engine::log::info(LOG_TARGET,
                                  "Server authoritative coordinate correction: Local predicted {} -> Server target {}",
                                  vec_text(local), vec_text(statement->position));
                transform.write().translation = statement->position;
                break;
            }
            case CorrectionOutcome::Nothing: break;
        }
    }
}

void forced_movement_dash_system(engine::Res<engine::Time<>> time,
                                 engine::ResMut<PendingForcedMovementCorrection> pending, LocalPlayerQuery players) {
    if (!pending->dash_active) return;
    const auto step = dash_step(*pending, time->elapsed_secs_f64());
    if (!step) {
        pending.write().dash_active = false;
        return;
    }
    // The flag is dropped before the move below, so the last step still puts the player on the
    // target.
    if (step->finished) pending.write().dash_active = false;
    auto player = players.single();
    if (!player) return;
    auto [transform, passenger] = *player;
    if (passenger) {
        // A passenger is not moved by the dash, and the whole correction is discarded, target
        // included, so it cannot resume later.
        pending.set_if_neq(PendingForcedMovementCorrection{});
        return;
    }
    if (transform->translation != step->position) transform.write().translation = step->position;
}

void movement_sync_system(engine::Res<engine::Time<>> time, engine::ResMut<MovementSyncTimer> timer,
                          engine::ResMut<MovementTransmissionState> transmission, MovementSyncSources sources,
                          ReportedPlayerQuery players,
                          engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                          engine::Local<std::string> unnumbered_scene_said) {
    if (!timer.write().timer.tick(time->delta()).just_finished()) return;
    // With the record cleared, the first report after any pause goes out whether or not the player
    // moved.
    const auto forget = [&] {
        if (*transmission != MovementTransmissionState{}) transmission.write().clear();
    };
    // From a transition's request to its new scene's "sceneReady" the server
    // hears no position: one would place the player in the scene being left.
    const bool portal = (sources.transition && sources.transition->portal_transition) ||
                        (sources.portals && sources.portals->transition);
    const bool entering = sources.entry && sources.entry->target.has_value();
    if (!in_game(sources.state) || portal || entering) return forget();
    const double now = time->elapsed_secs_f64();
    const PendingForcedMovementCorrection& pending = *sources.pending;
    // Positions along the dash are not reported. The time test lets reports resume once the
    // duration is over, even if the flag is still set.
    if (pending.dash_active && pending.dash_started_at + pending.dash_duration > now) return forget();
    auto it = players.begin();
    if (it == players.end()) return forget();
    const auto [transform, passenger] = *it;
    if (passenger) return forget();
    if (!sources.terrain || sources.terrain->scene_path == game_keys::LOGIN_SCENE_PATH) return forget();
    const std::string& path = sources.terrain->scene_path;
    const auto scene_id = current_scene_id(path);
    if (!scene_id) {
        // Reporting some other scene's number would misplace the player on the server.
        if (*unnumbered_scene_said != path)
            engine::log::warn(LOG_TARGET, "Not reporting the position: scene path '{}' names no scene number", path);
        *unnumbered_scene_said = path;
        return forget();
    }
    // Reset in a numbered scene, so coming back to the unnumbered one warns again.
    unnumbered_scene_said->clear();
    MovementSnapshot snapshot{path, transform.translation, reported_yaw_degrees(transform.rotation), *scene_id};
    // The decision is made on a copy and stored only when a report is sent, so a quiet tick leaves
    // the resource unmarked. should_send takes its own copy of the snapshot, which stays whole for
    // the message below.
    MovementTransmissionState next = *transmission;
    if (!next.should_send(snapshot)) return;
    transmission.write() = std::move(next);
    namespace c2s = yeln_protocol::client_to_server;
    send.write(yeln_net_client::SendWorldMessage{c2s::ClientToServer{c2s::Position{
        {snapshot.position.x, snapshot.position.y, snapshot.position.z}, snapshot.scene_id, snapshot.scene_path,
        snapshot.yaw_degrees}}});
}

void plugin(engine::App& app) {
    // The timer is set anew, while a correction or transmission state that already exists is kept.
    app.insert_resource(MovementSyncTimer{});
    app.insert_resource_if_absent(PendingForcedMovementCorrection{});
    app.insert_resource_if_absent(MovementTransmissionState{});
    // The order matters: corrections and dash steps have to reach the transform before it is
    // reported, or the server would hear the position it has just corrected.
    app.add_systems(engine::Update,
                    engine::chain(server_correction_system, forced_movement_dash_system, movement_sync_system));
}

}  // namespace yeln_client::net::movement_sync
