#pragma once
// The network client's place in the engine: its resources, the messages the
// game talks to the network with, the network thread, and the two per-frame
// bridge systems.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/system_param.hpp"
#include "yeln_net_client/channels.hpp"
#include "yeln_net_client/config.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/task.hpp"

namespace yeln_net_client {

enum class NetConnectionState : std::uint8_t { Disconnected = 0, Connected = 2, InGame = 3, Failed = 4 };

struct SelectedCharacterSession {
    std::optional<yeln_types::CharacterId> character_id;
    bool operator==(const SelectedCharacterSession&) const = default;
};

struct AccountSession {
    std::optional<std::string> display_name;
    std::optional<boost::uuids::uuid> account_id;
    bool operator==(const AccountSession&) const = default;
};

// Owns the network thread. The thread ends once the bridge's command sender
// is gone; dropping the runtime asks it to quit (its farewell to the server
// included), then to stop, each with a bound, so quitting takes at most
// QUIT_BOUND whatever the server does. A thread that has not wound down by
// then is left to end on its own: it owns everything it still uses.
class NetClientRuntime {
public:
    static constexpr std::chrono::milliseconds FAREWELL_WAIT{FAREWELL_BOUND + std::chrono::milliseconds(50)};
    static constexpr std::chrono::milliseconds QUIT_BOUND{450};

    NetClientRuntime(std::thread thread, std::shared_ptr<NetThreadControl> control)
        : network_thread_(std::move(thread)), control_(std::move(control)) {}
    NetClientRuntime(NetClientRuntime&&) noexcept = default;
    NetClientRuntime& operator=(NetClientRuntime&&) noexcept = default;
    ~NetClientRuntime();

private:
    std::thread network_thread_;
    std::shared_ptr<NetThreadControl> control_;
};

// Requests from the game.
struct LoginRequested {
    std::string identifier;
    std::string password;
};
struct LogoutRequested {};
struct CharacterListRequested {};
struct CharacterCreateRequested : CharacterCreateRequest {};
struct CharacterDeleteRequested {
    yeln_types::CharacterId character_id;
};
struct SpendAttributeRequested {
    yeln_types::CharacterId character_id;
    std::string attribute;
};
struct SocialRelationRequested {
    yeln_types::CharacterId character_id;
    yeln_types::CharacterId target_id;
    std::string relation;
};
struct SocialRelationByNameRequested {
    yeln_types::CharacterId character_id;
    std::string target_name;
    std::string relation;
};
struct SocialRelationRemovedRequested {
    yeln_types::CharacterId character_id;
    yeln_types::CharacterId target_id;
    std::string relation;
};
struct WorldConnectRequested {
    yeln_types::CharacterId character_id;
};
struct WorldDisconnectRequested {};
struct SendWorldMessage {
    yeln_protocol::client_to_server::ClientToServer message;
};

// Answers to the game: most are the event records themselves (events.hpp);
// a world message reaches the game without its session's character.
struct ServerWorldEvent {
    yeln_protocol::server_to_client::ServerToClient message;
};

struct YelnNetClientPlugin {
    void build(engine::App& app);
};

// The request readers, in the order the requests are forwarded.
struct NetRequestReaders {
    engine::MessageReader<LoginRequested> login;
    engine::MessageReader<LogoutRequested> logout;
    engine::MessageReader<CharacterListRequested> list;
    engine::MessageReader<CharacterCreateRequested> create;
    engine::MessageReader<CharacterDeleteRequested> remove;
    engine::MessageReader<SpendAttributeRequested> spend;
    engine::MessageReader<SocialRelationRequested> relation;
    engine::MessageReader<SocialRelationByNameRequested> relation_by_name;
    engine::MessageReader<SocialRelationRemovedRequested> relation_removed;
    engine::MessageReader<WorldConnectRequested> connect;
    engine::MessageReader<WorldDisconnectRequested> disconnect;
    engine::MessageReader<SendWorldMessage> world;
    // A disconnect asked for as the program ends is left to the quit's
    // farewell, which tells the world "leaveWorld" before it closes the session.
    engine::MessageReader<engine::AppExit> exiting;
};

struct NetAnswerWriters {
    engine::MessageWriter<LoginSucceeded> login_succeeded;
    engine::MessageWriter<LoginFailed> login_failed;
    engine::MessageWriter<SessionLoaded> session_loaded;
    engine::MessageWriter<CharacterListLoaded> characters;
    engine::MessageWriter<CharacterCreated> created;
    engine::MessageWriter<AttributeSpent> attribute_spent;
    engine::MessageWriter<SocialSnapshotLoaded> social;
    engine::MessageWriter<WorldConnected> world_connected;
    engine::MessageWriter<WorldDisconnected> world_disconnected;
    engine::MessageWriter<ServerWorldEvent> server_world;
    engine::MessageWriter<NetworkErrorEvent> network_error;
    engine::MessageWriter<ClientVersionStatusChanged> version_status;
};

void forward_net_requests(engine::Res<ChannelBridge> bridge, NetRequestReaders requests);
void net_client_event_drain_system(engine::Res<ChannelBridge> bridge, engine::ResMut<NetConnectionState> state,
                                   engine::ResMut<SelectedCharacterSession> selected,
                                   engine::ResMut<AccountSession> account, NetAnswerWriters answers);

}  // namespace yeln_net_client
