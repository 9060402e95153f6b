/*
 * Turns the network client's connection messages into screen, state and scene changes.
 * world_connection_state_listener first gathers close notices and refused messages into a
 * SessionEndMemory that lasts between frames, then handles connects, then disconnects. The
 * decisions sit in free functions that read only their arguments (choose_gameplay_scene,
 * classify_disconnect, refused_message, world_lost_sentence), while on_connected and
 * on_disconnected apply the results to the shared resources. A connect clears the memory and a
 * disconnect takes it, so one session's notice does not explain the end of a later one.
 */
#include "session/world_flow.hpp"

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "session/played_character.hpp"

namespace yeln_client::net::world_flow {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
using yeln_protocol::session::WorldClosedEvent;

// A null character is allowed and falls through to the loaded terrain, then to the home scene.
// With a character, `shown` is an exact string comparison: a character in MAP\10300.SCE with that
// same terrain path gives shown = true, while another path or no terrain gives false and leads
// on_connected to consider a load.
GameplayScene choose_gameplay_scene(const yeln_protocol::character::CharacterDto* character,
                                    const std::optional<std::string>& terrain_path) {
    if (character) {
        return {character->scene_path, character->scene_id, terrain_path && *terrain_path == character->scene_path};
    }
    if (terrain_path) {
        // The loaded path is kept even when no number can be read from it; only the id then falls
        // back to HOME_SCENE_ID.
        return {*terrain_path, loading_screen::scene_number_from_path(*terrain_path).value_or(HOME_SCENE_ID), true};
    }
    return {std::string(HOME_SCENE_PATH), HOME_SCENE_ID, false};
}

// The order of the tests is the rule. A running leave is tested before the screens, so a close
// during a leave at character select is GuardedLeave and does not cancel the entry loading. The
// notice counts only once the prologue, a leave, login and character select are ruled out.
DisconnectAction classify_disconnect(ClientState state, bool leave_running,
                                     const std::optional<WorldClosedEvent>& notice) {
    if (state == ClientState::Intro) return DisconnectAction::Ignore;
    if (leave_running) return DisconnectAction::GuardedLeave;
    if (state == ClientState::LoginScreen) return DisconnectAction::AfterLogout;
    if (state == ClientState::CharacterSelect) return DisconnectAction::AfterSelectLeave;
    if (notice && notice->reason == yeln_protocol::session::PREVIOUS_CHARACTER_STILL_IN_WORLD) {
        return DisconnectAction::SwitchRefused;
    }
    return DisconnectAction::ForceLogin;
}

// Only the start of the text is compared, so details after the prefix do not matter. Errors with
// neither prefix give None, which the listener ignores rather than storing over an earlier
// refusal.
RefusedMessage refused_message(std::string_view network_error) {
    if (network_error.starts_with(yeln_net_client::MALFORMED_PAYLOAD_PREFIX)) return RefusedMessage::Unreadable;
    if (network_error.starts_with(yeln_net_client::OVERSIZED_PAYLOAD_PREFIX)) return RefusedMessage::TooLarge;
    return RefusedMessage::None;
}

// The server's notice wins over a refusal when both are remembered. The reason is trimmed first: "
// restart " ends the sentence with "the server closed the world (restart).", and a reason of
// blanks alone gets the wording without parentheses.
std::string world_lost_sentence(const SessionEndMemory& memory) {
    constexpr std::string_view LOST = "The connection to the world was lost: ";
    if (memory.notice) {
        const auto reason = engine::text::trim(memory.notice->reason);
        return std::string(LOST) + (reason.empty() ? std::string("the server closed the world.")
                                                   : "the server closed the world (" + std::string(reason) + ").");
    }
    switch (memory.refused) {
        case RefusedMessage::Unreadable: return std::string(LOST) + "the server sent a message this client cannot read.";
        case RefusedMessage::TooLarge:
            return std::string(LOST) + "the server sent a message larger than this client accepts.";
        case RefusedMessage::None: break;
    }
    return std::string(LOST) + "it closed without a word from the server.";
}

namespace {

void on_connected(WorldFlowScreens& screens, engine::MessageWriter<yeln_net_client::SendWorldMessage>& send,
                  WorldFlowContext& context, ClientState state) {
    engine::log::info(LOG_TARGET, "World WebSocket connected! Entering gameplay session...");
    // When already in the game, the screen, camera mode and state stay as they are, but the scene
    // choice and SceneReady below still run.
    if (state != ClientState::InGame) {
        screens.screen.set_if_neq(DfmCurrentScreen{DfmScreenState::Gameplay});
        context.camera_mode.set_if_neq(CameraMode{1});
        screens.next_state.write().set(ClientState::InGame);
    }
    // Stand in for absent resources, so the lookup can run without either of them.
    static const character_flow::CharacterSelectUiState NO_CHARACTERS;
    static const yeln_net_client::SelectedCharacterSession NO_SESSION;
    const auto* character = played_character::find_played_character(context.select ? context.select.get() : NO_CHARACTERS,
                                                                     context.session ? context.session.get() : NO_SESSION);
    const GameplayScene scene = choose_gameplay_scene(
        character, context.terrain ? std::optional<std::string>(context.terrain->scene_path) : std::nullopt);

    bool queue = !scene.shown;
    // The entry loading already has this scene as its target, so queueing it here as well would
    // bypass the deferral.
    if (context.entry->target && context.entry->targets_scene(scene.path)) {
        engine::log::info(LOG_TARGET, "World connected; keeping {} deferred behind the loading screen.", scene.path);
        queue = false;
    }
    // A scene that is already pending is not queued a second time.
    if (queue && context.pending->path != scene.path) {
        engine::log::info(LOG_TARGET, "Loading gameplay scene for home respawn: {}", scene.path);
        scene_state::PendingSceneLoad next = *context.pending;
        scene_state::queue_initial_scene(next, scene.path);
        context.pending.set_if_neq(std::move(next));
    }
    engine::log::info(LOG_TARGET, "Sending SceneReady for Scene ID: {} ({})", scene.id, scene.path);
    // Sent on every path through this function, also when the scene has just been queued or is
    // deferred.
    send.write(yeln_net_client::SendWorldMessage{
        yeln_protocol::client_to_server::ClientToServer{yeln_protocol::client_to_server::SceneReady{scene.id, scene.path, false}}});
}

void on_disconnected(WorldFlowScreens& screens, WorldFlowContext& context, ClientState state,
                     const SessionEndMemory& memory) {
    const auto& notice = memory.notice;
    engine::log::warn(LOG_TARGET, "[WORLD FLOW] WorldDisconnected received. ClientState={}, DfmScreen={}",
                      client_state::to_string(state),
                      yeln_dfm_client::controller::screen_state::to_string(screens.screen->screen));
    // A missing transition resource counts as no leave running.
    const bool leave_running = context.leave && context.leave->phase != gameplay_leave::LeavePhase::Idle;
    switch (classify_disconnect(state, leave_running, notice)) {
        case DisconnectAction::Ignore: return;
        case DisconnectAction::GuardedLeave:
            engine::log::info(LOG_TARGET, "World WebSocket closed during guarded gameplay leave transition.");
            return;
        case DisconnectAction::AfterLogout:
            engine::log::info(LOG_TARGET, "World WebSocket closed after intentional logout.");
            return;
        case DisconnectAction::AfterSelectLeave:
            if (context.entry->target) context.entry.write().cancel();
            engine::log::info(LOG_TARGET, "World WebSocket closed after intentional character-select leave.");
            return;
        case DisconnectAction::SwitchRefused:
            engine::log::warn(LOG_TARGET,
                              "[WORLD FLOW] Character switch rejected while the previous character was still leaving; "
                              "returning to Character Select.");
            if (context.entry->target) context.entry.write().cancel();
            // No leave is running in this case, so the request is raised here. ForceLogin does the
            // same.
            context.leave_requested.set_if_neq(gameplay_leave::GameplayLeaveRequested{true});
            screens.screen.set_if_neq(DfmCurrentScreen{DfmScreenState::CharacterSelect});
            screens.next_state.write().set(ClientState::CharacterSelect);
            if (context.messages) context.messages.write().push(std::string(SWITCH_REFUSED_MESSAGE));
            return;
        case DisconnectAction::ForceLogin:
            engine::log::warn(LOG_TARGET, "[WORLD FLOW] UNGUARDED WorldDisconnected! Forcing LoginScreen. ClientState={}",
                              client_state::to_string(state));
            if (context.entry->target) context.entry.write().cancel();
            context.leave_requested.set_if_neq(gameplay_leave::GameplayLeaveRequested{true});
            screens.screen.set_if_neq(DfmCurrentScreen{DfmScreenState::Login});
            screens.next_state.write().set(ClientState::LoginScreen);
            // Without the login error resource the sentence is neither logged nor shown, but the
            // move to the login screen has already been requested.
            if (context.login_error) {
                const std::string sentence = world_lost_sentence(memory);
                engine::log::warn(LOG_TARGET, "[WORLD FLOW] {}", sentence);
                context.login_error.set_if_neq(login_flow::LoginError{.code = std::nullopt, .text = sentence});
            }
            return;
    }
}

}  // namespace

void world_connection_state_listener(engine::MessageReader<yeln_net_client::WorldConnected> connected,
                                     engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                     engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                     engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                     WorldFlowScreens screens,
                                     engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                                     WorldFlowContext context, engine::Local<SessionEndMemory> memory) {
    // Read ahead of the disconnect loop, because on_disconnected explains the close from the
    // memory as it stands then. A later notice replaces an earlier one.
    for (const auto& event : events.read()) {
        if (const auto* closed = std::get_if<WorldClosedEvent>(&event.message.payload)) memory->notice = *closed;
    }
    // Other network errors (of the web requests) say nothing about the world session.
    for (const auto& error : errors.read())
        if (const auto refused = refused_message(error.message); refused != RefusedMessage::None) memory->refused = refused;
    // Read once for the whole run: a state requested by on_connected does not change what the
    // disconnect loop sees.
    const ClientState state = context.state->get();
    for (std::size_t i = 0, n = connected.len(); i < n; ++i) {
        connected.next();
        *memory = SessionEndMemory{};
        on_connected(screens, send, context, state);
    }
    for (std::size_t i = 0, n = disconnected.len(); i < n; ++i) {
        disconnected.next();
        // The exchange hands over the memory and empties it, so a second disconnect in the same
        // run starts with no notice and no refusal.
        on_disconnected(screens, context, state, std::exchange(*memory, SessionEndMemory{}));
    }
}

void plugin(engine::App& app) {
    app.add_message<yeln_net_client::NetworkErrorEvent>();
    // The listener needs both resources to exist, and a value inserted earlier is kept. Others it
    // requires, such as CameraMode and PendingSceneLoad, must be inserted elsewhere.
    app.insert_resource_if_absent(gameplay_leave::GameplayLeaveRequested{});
    app.insert_resource_if_absent(loading_screen::GameplayEntryLoading{});
    app.add_systems(engine::Update, world_connection_state_listener);
}

}  // namespace yeln_client::net::world_flow
