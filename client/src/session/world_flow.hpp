#pragma once
// The game's answer to the world session opening and closing. An opened
// session moves the client into the game, makes sure the character's scene
// is loading and tells the server which scene the client shows. A closed one
// is told apart: an expected close (logout, back to character select, a
// guarded leave) changes nothing more; an unexpected one forces the login
// screen, or character select when the server refused a character switch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/system_param.hpp"
#include "scene/loading_screen.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "session/character_flow.hpp"
#include "session/gameplay_leave.hpp"
#include "session/login_flow.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/session.hpp"

namespace yeln_client::net::world_flow {

inline constexpr std::string_view LOG_TARGET = "yeln_client::net::world_flow";
inline constexpr std::string_view HOME_SCENE_PATH = "MAP\\10300.SCE";
inline constexpr std::uint32_t HOME_SCENE_ID = 10300;
inline constexpr std::string_view SWITCH_REFUSED_MESSAGE =
    "Your previous character is still leaving the world. Please try again.";

struct WorldFlowScreens {
    engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen;
    engine::ResMut<engine::NextState<client_state::ClientState>> next_state;
};

struct GameplayScene {
    std::string path;
    std::uint32_t id = 0;
    bool shown = false;  // already the loaded scene
    bool operator==(const GameplayScene&) const = default;
};

// The character's scene, else the loaded one, else the home scene.
GameplayScene choose_gameplay_scene(const yeln_protocol::character::CharacterDto* character,
                                    const std::optional<std::string>& terrain_path);

enum class DisconnectAction : std::uint8_t {
    Ignore,            // in the prologue: it judges its own connection
    GuardedLeave,      // a leave transition is running
    AfterLogout,       // the login screen asked for it
    AfterSelectLeave,  // back to character select: the entry loading is cancelled
    SwitchRefused,     // to character select with a system message
    ForceLogin,        // unexpected: to the login screen
};

DisconnectAction classify_disconnect(client_state::ClientState state, bool leave_running,
                                     const std::optional<yeln_protocol::session::WorldClosedEvent>& notice);

// A message the world session ended on because the client refused it.
enum class RefusedMessage : std::uint8_t { None, Unreadable, TooLarge };

// What the last world session said before it ended, for the player's sentence.
struct SessionEndMemory {
    std::optional<yeln_protocol::session::WorldClosedEvent> notice;
    RefusedMessage refused = RefusedMessage::None;
};

// Which refusal a network error reports, if it is the world session's.
RefusedMessage refused_message(std::string_view network_error);

// The login screen's sentence after an unexpected end of the world session:
// that the connection was lost, and why, briefly.
std::string world_lost_sentence(const SessionEndMemory& memory);

struct WorldFlowContext {
    engine::ResMut<CameraMode> camera_mode;
    engine::ResMut<scene_state::PendingSceneLoad> pending;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<character_flow::CharacterSelectUiState> select;
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session;
    engine::Res<engine::State<client_state::ClientState>> state;
    engine::ResMut<loading_screen::GameplayEntryLoading> entry;
    engine::ResMut<gameplay_leave::GameplayLeaveRequested> leave_requested;
    engine::ResOpt<gameplay_leave::GameplayLeaveTransition> leave;
    engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages;
    engine::ResMutOpt<login_flow::LoginError> login_error;
};

void world_connection_state_listener(engine::MessageReader<yeln_net_client::WorldConnected> connected,
                                     engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                     engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                     engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                     WorldFlowScreens screens,
                                     engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                                     WorldFlowContext context, engine::Local<SessionEndMemory> memory);

void plugin(engine::App& app);

}  // namespace yeln_client::net::world_flow
