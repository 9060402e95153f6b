/*
 * Connects the game's message queues to the network thread. build creates the command and event
 * channels and starts the thread; in the update schedule forward_net_requests turns request
 * messages into commands, and net_client_event_drain_system turns the thread's events into
 * messages and keeps the connection state, account and selected character in step. The drain also
 * sends follow-up commands, such as a request for a fresh character list after a change.
 * Destroying NetClientRuntime ends its hold on the thread, within a bounded time when a control
 * object is present.
 */
#include "yeln_net_client/plugin.hpp"

#include "engine/log/log.hpp"
#include "yeln_net_client/task.hpp"

namespace yeln_net_client {

namespace {
constexpr std::string_view LOG_TARGET = "yeln_net_client::plugin";
}  // namespace

// Asks first, then insists: after request_quit the command loop still says its farewell, and only
// when FAREWELL_WAIT has passed does request_stop tell it to give up. The two waits together add
// up to QUIT_BOUND.
NetClientRuntime::~NetClientRuntime() {
    if (!network_thread_.joinable()) return;
    // Without a control there is no way to ask, so this waits until the thread ends by itself.
    if (!control_) {
        network_thread_.join();
        return;
    }
    control_->request_quit();
    bool finished = control_->wait_finished(FAREWELL_WAIT);
    if (!finished) {
        control_->request_stop();
        finished = control_->wait_finished(QUIT_BOUND - FAREWELL_WAIT);
    }
    if (finished) {
        // The thread marks itself finished as its last step, so this join is short.
        network_thread_.join();
    } else {
        engine::log::warn(LOG_TARGET, "the network thread did not stop in time; leaving it behind");
        // A std::thread destroyed while still joinable terminates the program, so it must be let
        // go.
        network_thread_.detach();
    }
}

void YelnNetClientPlugin::build(engine::App& app) {
    auto& world = app.world();
    // Values already in the world win, so a program can insert its own configuration before adding
    // the plugin.
    if (!world.contains_resource<NetClientConfig>()) app.insert_resource(NetClientConfig::from_env());
    if (!world.contains_resource<NetConnectionState>()) app.insert_resource(NetConnectionState::Disconnected);
    if (!world.contains_resource<SelectedCharacterSession>()) app.insert_resource(SelectedCharacterSession{});
    if (!world.contains_resource<AccountSession>()) app.insert_resource(AccountSession{});
    app.add_message<LoginRequested>()
        .add_message<LoginSucceeded>()
        .add_message<LoginFailed>()
        .add_message<ClientVersionStatusChanged>()
        .add_message<LogoutRequested>()
        .add_message<SessionLoaded>()
        .add_message<CharacterListRequested>()
        .add_message<CharacterListLoaded>()
        .add_message<CharacterCreated>()
        .add_message<AttributeSpent>()
        .add_message<CharacterCreateRequested>()
        .add_message<CharacterDeleteRequested>()
        .add_message<SpendAttributeRequested>()
        .add_message<SocialRelationRequested>()
        .add_message<SocialRelationByNameRequested>()
        .add_message<SocialRelationRemovedRequested>()
        .add_message<SocialSnapshotLoaded>()
        .add_message<WorldConnectRequested>()
        .add_message<WorldDisconnectRequested>()
        .add_message<WorldConnected>()
        .add_message<WorldDisconnected>()
        .add_message<ServerWorldEvent>()
        .add_message<SendWorldMessage>()
        .add_message<NetworkErrorEvent>();

    // The game keeps the command sender and the event receiver; the opposite ends go to the
    // thread. The outbox is held by both and carries positions outside the command queue.
    auto [command_tx, command_rx] = channel<NetCommand>();
    auto [event_tx, event_rx] = channel<NetEvent>();
    auto outbox = std::make_shared<PositionOutbox>();
    const NetClientConfig config = *world.get_resource<NetClientConfig>();
    app.insert_resource(ChannelBridge(std::move(command_tx), std::move(event_rx), outbox));
    auto control = std::make_shared<NetThreadControl>();
    // A refused thread throws; at start-up that ends the program through the fatal hook.
    std::thread thread = spawn_net_client_task(config, std::move(command_rx), std::move(event_tx), outbox, control);
    app.insert_resource(NetClientRuntime(std::move(thread), std::move(control)));
    app.add_systems(engine::Update, forward_net_requests, net_client_event_drain_system);
}

// Commands enter the queue grouped by kind, in the order of these loops, and in message order
// within a kind. Connect stands before the world messages, so one written in the same frame
// reaches the session just requested.
void forward_net_requests(engine::Res<ChannelBridge> bridge, NetRequestReaders r) {
    const auto& tx = bridge->command_sender;
    for (const auto& m : r.login.read()) tx.send(commands::Login{m.identifier, m.password});
    for ([[maybe_unused]] const auto& m : r.logout.read()) tx.send(commands::Logout{});
    for ([[maybe_unused]] const auto& m : r.list.read()) tx.send(commands::ListCharacters{});
    for (const auto& m : r.create.read()) tx.send(commands::CreateCharacter{m});
    for (const auto& m : r.remove.read()) tx.send(commands::DeleteCharacter{m.character_id});
    for (const auto& m : r.spend.read()) tx.send(commands::SpendAttribute{m.character_id, m.attribute});
    for (const auto& m : r.relation.read()) tx.send(commands::AddSocialRelation{m.character_id, m.target_id, m.relation});
    for (const auto& m : r.relation_by_name.read()) {
        tx.send(commands::AddSocialRelationByName{m.character_id, m.target_name, m.relation});
    }
    for (const auto& m : r.relation_removed.read()) {
        tx.send(commands::RemoveSocialRelation{m.character_id, m.target_id, m.relation});
    }
    for (const auto& m : r.connect.read()) tx.send(commands::WorldConnect{m.character_id});
    // On exit a disconnect is read but not forwarded: it would drop the active session in the
    // command loop, and the farewell would then have none to send leaveWorld to.
    const bool exiting = !r.exiting.read().is_empty();
    for ([[maybe_unused]] const auto& m : r.disconnect.read())
        if (!exiting) tx.send(commands::WorldDisconnect{});
    // Goes through the bridge rather than tx, because the command loop rejects position messages
    // that arrive as plain commands.
    for (const auto& m : r.world.read()) bridge->send_world_message(m.message);
}

void net_client_event_drain_system(engine::Res<ChannelBridge> bridge, engine::ResMut<NetConnectionState> state,
                                   engine::ResMut<SelectedCharacterSession> selected,
                                   engine::ResMut<AccountSession> account, NetAnswerWriters out) {
    NetEvent event;
    // Never waits: the frame handles what has arrived and goes on once the queue is empty or the
    // thread's end is closed.
    while (bridge->event_receiver.try_recv(event) == RecvStatus::Value) {
        std::visit(
            [&](auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, LoginSucceeded> || std::is_same_v<E, SessionLoaded>) {
                    // The session is copied from e before the write below moves it away.
                    account.set_if_neq(AccountSession{e.display_name, e.account_id});
                    state.set_if_neq(NetConnectionState::Connected);
                    if constexpr (std::is_same_v<E, LoginSucceeded>) {
                        out.login_succeeded.write(std::move(e));
                    } else {
                        out.session_loaded.write(std::move(e));
                    }
                } else if constexpr (std::is_same_v<E, LoginFailed>) {
                    state.set_if_neq(NetConnectionState::Failed);
                    out.login_failed.write(std::move(e));
                } else if constexpr (std::is_same_v<E, events::LoggedOut>) {
                    // A logout has no message of its own; the game sees it through these three
                    // resources.
                    account.set_if_neq(AccountSession{});
                    selected.set_if_neq(SelectedCharacterSession{});
                    state.set_if_neq(NetConnectionState::Disconnected);
                } else if constexpr (std::is_same_v<E, CharacterListLoaded>) {
                    out.characters.write(std::move(e));
                } else if constexpr (std::is_same_v<E, CharacterCreated>) {
                    out.created.write(std::move(e));
                    // The list held by the game is now out of date; the answer arrives later as
                    // CharacterListLoaded.
                    bridge->command_sender.send(commands::ListCharacters{});
                } else if constexpr (std::is_same_v<E, AttributeSpent>) {
                    out.attribute_spent.write(std::move(e));
                    bridge->command_sender.send(commands::ListCharacters{});
                } else if constexpr (std::is_same_v<E, events::CharacterDeleted>) {
                    // Deletion is reported only through the new list.
                    bridge->command_sender.send(commands::ListCharacters{});
                } else if constexpr (std::is_same_v<E, SocialSnapshotLoaded>) {
                    out.social.write(std::move(e));
                } else if constexpr (std::is_same_v<E, WorldConnected>) {
                    engine::log::info(LOG_TARGET, "[EVENT DRAIN] WorldConnected \u2014 setting InGame");
                    state.set_if_neq(NetConnectionState::InGame);
                    if (const auto& id = selected->character_id) bridge->command_sender.send(commands::LoadSocial{*id});
                    out.world_connected.write({});
                } else if constexpr (std::is_same_v<E, WorldDisconnected>) {
                    engine::log::warn(LOG_TARGET,
                                      "[EVENT DRAIN] WorldDisconnected \u2014 clearing character_id, connection_state "
                                      "\u2192 Connected");
                    state.set_if_neq(NetConnectionState::Connected);
                    // With the selection cleared, world events of the ended session still in the
                    // queue fail the comparison in the ServerWorld branch and are dropped.
                    selected.set_if_neq(SelectedCharacterSession{});
                    out.world_disconnected.write({});
                } else if constexpr (std::is_same_v<E, events::ServerWorld>) {
                    const auto& current = selected->character_id;
                    // An event counts only for the selected character: after a switch from A to B,
                    // late events of A are dropped, as are all events while none is selected.
                    if (current && *current == e.character) {
                        out.server_world.write({std::move(e.message)});
                    } else {
                        engine::log::debug(LOG_TARGET,
                                           "Dropped world event from stale character session character_id={} selected={}",
                                           e.character.to_string(), current ? current->to_string() : "None");
                    }
                } else if constexpr (std::is_same_v<E, NetworkErrorEvent>) {
                    out.network_error.write(std::move(e));
                } else if constexpr (std::is_same_v<E, ClientVersionStatusChanged>) {
                    out.version_status.write(std::move(e));
                }
            },
            event);
    }
}

}  // namespace yeln_net_client
