#pragma once
// The portals of the scene on screen and the one scene transition in
// progress. The portal systems fill it; the loading screen, the world-event
// arms and the game-master teleport read and advance the transition.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <map>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "core/scene_transition.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/session.hpp"

namespace yeln_client::scene_portals {

inline constexpr std::string_view LOG_TARGET = "yeln_client::scene_portals";
inline constexpr std::uint32_t TRANSITION_GRACE_FRAMES = 5;

struct ScenePortal {
    std::string id;
    std::string display_name;
    std::uint32_t effect_index = 0;
    std::string model_token;
    glm::vec3 source_position{0.0f};
    std::uint32_t target_scene_id = 0;
    glm::vec2 target_position{0.0f};  // (x, z)
    float target_yaw_degrees = 0.0f;
    glm::vec2 trigger_min{0.0f};  // (x, z)
    glm::vec2 trigger_max{0.0f};
    std::optional<std::string> mesh_path;
    float visual_rotation_y = 0.0f;
    bool operator==(const ScenePortal&) const = default;
};

// Times are engine seconds since start-up in 64 bits: a 32-bit float loses
// the frame's resolution after a few days of running.
struct PortalTransition {
    std::string transition_id;
    std::string target_scene_path;
    std::optional<std::string> scene_to_load;
    std::optional<scene_state::GameplaySpawnOverride> spawn_override;
    std::optional<double> loaded_at;
    double started_at = 0.0;
    std::uint32_t grace_frames = TRANSITION_GRACE_FRAMES;
    bool load_requested = false;
    bool operator==(const PortalTransition&) const = default;
};

struct ScenePortals {
    std::string scene_path;
    std::vector<ScenePortal> portals;
    std::optional<PortalTransition> transition;
    bool armed = true;

    // The server's answer to a transition, or its own order when none is in
    // progress. An answer to another transition is ignored.
    void accept_server_transition(const yeln_protocol::session::SceneTransitionAcceptedEvent& accepted, double now);
    // Drops the transition it names and disarms the portals until the player
    // steps out of every trigger zone.
    void reject_server_transition(std::string_view transition_id, std::string_view reason);
    void begin_game_master_transition(std::string target_scene_path, std::string transition_id, double now);
    // Ends the transition without disarming: the cover gave up, or the world
    // session that would answer it closed.
    void drop_transition();
    bool operator==(const ScenePortals&) const = default;
};

// The root entity of the current scene's portal visuals.
struct PortalRoot {};

inline constexpr std::string_view PORTAL_TABLE = "CONFIGUPDATE\\MAPLOADING.TXT";
inline constexpr std::string_view PORTAL_TABLE_FALLBACK = "CONFIG\\MAPLOADING.TXT";
inline constexpr std::string_view EFFECT_TABLE = "CONFIGUPDATE\\MODELEFFTBL.TXT";
inline constexpr std::string_view EFFECT_TABLE_FALLBACK = "CONFIG\\MODELEFFTBL.TXT";
// The rectangle grows by this on every side.
inline constexpr float TRIGGER_MARGIN = 0.5f;
// The arrival height sent with a request; the destination's ground decides.
inline constexpr float ARRIVAL_HEIGHT = 10.0f;
inline constexpr double LOAD_DELAY_SECS = 1.2;

// ---- the tables ---------------------------------------------------------------

// One used line of the portal table, columns as parsed.
struct PortalLine {
    std::size_t line_index = 0;  // counted over every line of the file
    std::uint32_t scene = 0;
    float x = 0.0f, z = 0.0f;
    std::uint32_t target_scene = 0;
    float target_x = 0.0f, target_z = 0.0f, target_yaw = 0.0f;
    std::string token;
    std::uint32_t effect_index = 0;
    float ax = 0.0f, az = 0.0f, bx = 0.0f, bz = 0.0f;
    bool operator==(const PortalLine&) const = default;
};

// The lines that parse, in file order; blank, comment, short and bad lines
// are skipped (they still count in the line index). Destination 0 and other
// scenes are left to the caller.
std::vector<PortalLine> parse_portal_table(std::string_view text);
std::optional<std::pair<std::uint32_t, std::string>> parse_model_effect_line(std::string_view line);
// Effect index → token; a later line wins.
std::map<std::uint32_t, std::string> parse_model_effect_table(std::string_view text);

// Trimmed, trailing ".OBJ" then ".obj" removed as often as they end it, upper-cased.
std::string normalize_asset_token(std::string_view token);
// Yaw of a portal's visual from its unclamped corners and arrival yaw.
float portal_visual_rotation_y(const PortalLine& line);

// ---- building the list --------------------------------------------------------

// Whether the game data holds a file: a catalog key, never a file on disk.
using CatalogReads = std::function<bool(std::string_view game_path)>;
std::optional<std::string> resolve_effect_mesh_path(const CatalogReads& reads, std::string_view token);
std::optional<std::string> find_portal_mesh_path(const CatalogReads& reads,
                                                 const std::map<std::uint32_t, std::string>& effects,
                                                 std::string_view token, std::uint32_t effect_index);

struct PortalScene {
    std::string scene_path;  // as the terrain stores it
    scene_loader::TerrainExtent extent{};
    std::function<float(float x, float z)> ground_height;
    std::function<std::string(std::uint32_t scene_id)> display_name;
};
// The portals of the scene from the portal table's text, in line order.
std::vector<ScenePortal> build_scene_portals(std::string_view portal_table, const PortalScene& scene,
                                             const std::map<std::uint32_t, std::string>& effects,
                                             const CatalogReads& reads);
// Reads both tables (CONFIGUPDATE before CONFIG) and builds the list.
std::vector<ScenePortal> load_scene_portals(const yeln_archive::catalog::LpqCatalog& catalog, const PortalScene& scene);

// ---- triggering ---------------------------------------------------------------

// The first portal whose grown rectangle holds (x, z), in list order.
const ScenePortal* portal_at(const std::vector<ScenePortal>& portals, float x, float z);

// A random (version 4) UUID, hyphenated lower case.
std::string new_transition_id();

// What one frame's check of the player's position decided.
struct PortalTrigger {
    PortalTransition transition;
    // Sent only with a world session.
    std::optional<yeln_protocol::client_to_server::SceneTransition> request;
};
// Re-arms the portals when the player is outside every zone; fires an armed
// portal the player stands in. Without a world session the transition is
// ready at once.
std::optional<PortalTrigger> check_portals(ScenePortals& portals, std::string_view current_scene_path,
                                           glm::vec3 player, bool in_game, double now, std::string transition_id);

// What the hand-over gives the scene loader and the spawner this frame.
struct PortalHandOver {
    std::optional<std::string> scene;
    std::optional<scene_state::GameplaySpawnOverride> spawn;
};
std::optional<PortalHandOver> portal_scene_hand_over(ScenePortals& portals, double now, bool pending_scene_empty);

// ---- systems ------------------------------------------------------------------

using PlayerQuery = engine::Query<const engine::Transform&, engine::With<PlayerCharacter>, engine::Without<MainCamera>>;

void check_player_portal_transition(engine::Res<engine::Time<>> time, engine::ResMut<ScenePortals> portals,
                                    engine::ResOpt<scene_loader::SceneTerrain> terrain, PlayerQuery players,
                                    engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                                    engine::ResOpt<yeln_net_client::NetConnectionState> connection);

void apply_portal_scene_load(engine::Res<engine::Time<>> time, engine::ResMut<ScenePortals> portals,
                             engine::ResMut<scene_state::PendingSceneLoad> pending,
                             engine::ResMutOpt<scene_state::PendingGameplaySpawnOverride> spawn_override);

// World events that name a scene wait while a transition runs.
void mirror_portal_transition(engine::Res<ScenePortals> portals,
                              engine::ResMut<net::server_event_apply::SceneTransitionInProgress> in_progress);

// A transition belongs to the world session: leaving the game ends it.
void drop_transition_on_leaving_game(engine::ResMut<ScenePortals> portals);

// A lost world session answers no transition.
void drop_transition_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                   engine::ResMut<ScenePortals> portals);

}  // namespace yeln_client::scene_portals
