#pragma once
// The game-master tools' shared flags and the teleport panel: every scene
// whose terrain loads, listed in engine UI nodes; a pressed scene starts the
// client side of the transition and asks the server, which decides.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/client_state.hpp"
#include "core/game_master.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "maps_pvp/map_data.hpp"
#include "scene/loading_screen.hpp"
#include "scene/scene_portals.hpp"
#include "scene/scene_state.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::game_master_ui {

inline constexpr std::string_view LOG_TARGET = "yeln_client::game_master_ui";

using game_master::GameMasterState;

struct TeleportSceneRow {
    std::string scene_path;
    std::string label;
    bool operator==(const TeleportSceneRow&) const = default;
};

struct GameMasterTeleportRoot {};
struct GameMasterTeleportScroll {};
struct GameMasterTeleportClose {};
struct GameMasterTeleportRow {
    std::string scene_path;
};

// The login scene and 90020 are never listed nor sent.
bool teleport_blocked(std::uint32_t scene_id);

// A row for a scene with a numeric id, not blocked, whose heightmap reads;
// a scene whose terrain does not load is warned about.
std::optional<TeleportSceneRow> build_teleport_scene_row(const dfm_gameplay_map_ui::GameFileReader& read,
                                                         const yeln_dfm::DfmResourceBundle& bundle,
                                                         std::string_view scene_path);

// The request of a pressed row: none (and a warning) for a blocked scene.
std::optional<yeln_protocol::client_to_server::GameMasterTeleport> teleport_request(std::string_view scene_path,
                                                                                   std::string transition_id);

void spawn_game_master_teleport_ui(engine::Commands commands, engine::Res<scene_state::AvailableScenes> scenes,
                                   engine::ResOpt<scene_state::DurizIrirCatalog> catalog);

void handle_game_master_teleport_clicks(
    engine::Res<engine::Time<>> time, engine::ResMut<GameMasterState> state,
    engine::ResMut<scene_portals::ScenePortals> portals,
    engine::Query<const engine::Interaction&, const GameMasterTeleportRow&, engine::Changed<engine::Interaction>> rows,
    engine::Query<const engine::Interaction&, engine::With<GameMasterTeleportClose>,
                  engine::Changed<engine::Interaction>>
        close,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send);

// The panel's dimmed screen covers the window: while it shows, the wheel
// anywhere scrolls its list; hidden (a loading view over the world), it
// takes no turn.
void scroll_game_master_scene_list(
    engine::MessageReader<engine::MouseWheel> wheel, engine::Res<GameMasterState> state,
    engine::Query<engine::Mut<engine::ScrollPosition>, engine::With<GameMasterTeleportScroll>> lists,
    engine::Query<const engine::Node&, engine::With<GameMasterTeleportRoot>> roots);

// Shown while the game master is in the world and has it open, and not
// while a loading view still covers the world (on entering or at a portal):
// the panel would stand over the loading picture and send a player away
// from a scene not yet shown.
void sync_game_master_teleport_visibility(
    engine::Res<engine::State<client_state::ClientState>> client_state, engine::Res<GameMasterState> state,
    engine::ResOpt<loading_screen::GameplayEntryLoading> entry, engine::ResOpt<scene_portals::ScenePortals> portals,
    engine::Query<engine::Mut<engine::Node>, engine::With<GameMasterTeleportRoot>> roots);

void plugin(engine::App& app);

}  // namespace yeln_client::game_master_ui
