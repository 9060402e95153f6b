#pragma once
// A scene the world puts the character in that the client cannot show: not
// in the game data at all, or failing to load again and again. It is decided
// once; the player is told, and the world is left for character select the
// way the leave flow leaves it (the server told, the world socket closed with
// its close frame), so another character can be picked or the game updated.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/dfm_system_message.hpp"
#include "core/pregame_screen_state.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "session/gameplay_leave.hpp"
#include "core/client_state.hpp"
#include "world_events/resources.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::scene_unavailable {

inline constexpr std::string_view LOG_TARGET = "yeln_client::scene_unavailable";
// Loads of a scene that is in the game data but fails, before it counts as unusable.
inline constexpr std::uint32_t LOAD_ATTEMPTS = 3;

// Whether the failed loads of a scene so far make it unusable: at once
// without its key in the catalog, else after LOAD_ATTEMPTS failures.
bool scene_is_unusable(bool in_game_data, std::uint32_t failed_loads);

// The one error line and the player's text for an unusable scene.
std::string unusable_scene_error(std::string_view scene, bool in_game_data, std::uint32_t failed_loads);
// `scene` is the name the player knows it by.
std::string unusable_scene_notice(std::string_view scene, bool in_game_data);

// Between frames: the failures counted per scene and the leave's steps.
struct SceneFailureMemory {
    bool failure_counted = false;  // the loader's current failed outcome is counted
    std::map<std::string, std::uint32_t> failed_loads;  // by normalised path
    std::optional<std::string> leave_for;               // decided; the leave starts next frame
    bool entry_was_up = false;                          // the entry screen says it itself
    bool in_game_data = false;
    bool close_next_frame = false;
};

struct SceneFailureInputs {
    engine::ResOpt<scene_loader::SceneLoadProgress> progress;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResOpt<engine::State<client_state::ClientState>> state;
    engine::ResOpt<yeln_net_client::NetConnectionState> connection;
    engine::ResOpt<yeln_dfm_client::form::DfmResources> resources;  // the scenes' names
};

struct SceneFailureOutputs {
    engine::ResMut<net::server_event_apply::UnavailableScenes> unavailable;
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send;
    engine::MessageWriter<yeln_net_client::WorldDisconnectRequested> disconnect;
    engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages;
    engine::ResMutOpt<scene_state::PendingSceneLoad> pending;
    // Character select keeps the word readable until the player dismisses it.
    engine::ResMutOpt<net::character_flow::CharacterSelectUiState> select;
};

// Runs after the scene loader and before the entry loading screen, which
// shows its own failure text for the failed load in the same frame, and
// before the world-event intake, which then no longer asks for the scene.
void leave_world_on_unusable_scene(engine::Commands commands, SceneFailureInputs inputs, SceneFailureOutputs outputs,
                                   gameplay_leave::GameplayLeaveStart leave, engine::Local<SceneFailureMemory> memory);

}  // namespace yeln_client::scene_unavailable
