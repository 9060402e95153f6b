#pragma once
// The local player's walk: WASD relative to the camera or the planned
// click-to-move path, at the travel speed of foot or mount plus the status
// modifiers, slid along the navigation grid and kept on the ground (terrain
// or a collision plate).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "characters/npc_spawner/mounts.hpp"
#include "characters/player_animation.hpp"
#include "control/charge.hpp"
#include "core/buff_status.hpp"
#include "core/camera.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "core/runtime_thing_asset.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "gm/npc_editor.hpp"
#include "hud/resurrection_ui.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_navigation.hpp"
#include "scene/scene_state.hpp"
#include "statics/static_thing_placement.hpp"
#include "statics/static_thing_spawner.hpp"
#include "world_events/resources.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/focus.hpp"

namespace yeln_client::player_movement {

using static_thing_spawner::SceneCollisionPlatforms;

inline constexpr std::uint32_t FOOT_SPEED = 350;       // hundredths of a unit per second
inline constexpr std::uint32_t DEFAULT_MOUNT_SPEED = 550;
inline constexpr std::uint32_t TRANSFORM_SKILL = 209;  // stops movement and animation
inline constexpr std::uint32_t FREEZE_SKILL = 2307;    // freezes the body's animations
inline constexpr float WAYPOINT_REACHED = 0.18f;
inline constexpr float WALK_RADIUS = 0.2f;
// A plate more than this above the feet (and above the terrain) is overhead.
inline constexpr float MAX_PLATFORM_STEP = 2.5f;

// The planned walk. Cleared means all four fields at once.
struct ClickToMoveState {
    std::vector<glm::vec3> waypoints;
    std::vector<glm::vec3> display_path;  // the start, then the waypoints; for drawing only
    std::optional<glm::vec3> destination;
    std::size_t next_waypoint = 0;

    // The offset (dx, 0, dz) to the first waypoint farther than 0.18 from
    // (x, z), skipping the reached ones; none, and the state cleared, when
    // every waypoint is reached.
    std::optional<glm::vec3> next_delta(float x, float z);
    void clear();
    bool operator==(const ClickToMoveState&) const = default;
};

// 350 on foot; mounted, the active mount's speed (0 included), else 550.
std::uint32_t local_player_travel_speed(const yeln_dfm_client::controller::pet::DfmPetState& pets, bool mounted);

// Travel speed in units per second: base plus modifier, saturated to 0 … 2³²−1, times 0.01.
float movement_speed(std::uint32_t base, std::int32_t modifier);

// What the system messages say the first time a player off the ground
// (beyond the terrain's edge, or on it where no one can walk) tries to move.
inline constexpr std::string_view OFF_TERRAIN_WORDS =
    "You stand beyond the edge of the land. Your first steps lead back onto it.";
inline constexpr std::string_view OFF_GROUND_WORDS =
    "You stand where no one can walk. Your first steps lead back to open ground.";

// How far the player looks for walkable ground when standing off it, in cells.
inline constexpr std::int32_t OFF_GROUND_SEARCH = 64;
// How much nearer the walkable ground a step off it must lead to count.
inline constexpr float GAP_PROGRESS = 1e-4f;

// An axis of a step from `from` to `to`, held within [min, max]; from a
// spot outside it (finite), within the span that also holds the spot, so a
// step back starts where the player stands and none leads farther out.
float clamp_step(float from, float to, float min, float max);

// The step clamped as clamp_step does on both axes, then tried straight,
// sliding along x, sliding along z; none when all three are blocked. y is
// kept. From a spot off the walkable ground (where the server's spawn or a
// correction may put the player, on the terrain or beyond its edge) no step
// would be allowed, so there the first of the three that ends nearer to a
// walkable cell's centre is taken, else the step heads straight for the
// nearest walkable cell's centre; with no walkable cell within
// OFF_GROUND_SEARCH a spot beyond the terrain heads for its edge the same
// way, and one on it takes the step as it is.
std::optional<glm::vec3> resolve_walkable_movement(glm::vec3 position, float dx, float dz,
                                                   const scene_navigation::SceneNavigation* navigation, float min,
                                                   float max);

// Whether the navigation grid would refuse the spot as a step's end.
bool off_walkable_ground(glm::vec3 position, const scene_navigation::SceneNavigation* navigation, float min,
                         float max);
// Whether the spot lies beyond the terrain's bounds on either axis.
bool off_terrain(glm::vec3 position, float min, float max);

// The walk direction of the held keys relative to the camera, normalised;
// (0, 0) when they cancel or none is held.
glm::vec2 keyboard_walk_direction(const engine::Transform& camera, bool w, bool a, bool s, bool d);

// The height the player stands at: the terrain, raised to a plate under it
// unless the plate is overhead (more than 2.5 above the feet and above the terrain).
float player_ground_height(float terrain, std::optional<float> platform, float feet);

// The loaded scene's ground for the terrain height lookups.
static_thing_placement::TerrainGround terrain_ground(const scene_loader::SceneTerrain& terrain);

// The terrain's world bounds (min, max), the same on both axes.
std::pair<float, float> terrain_bounds(const scene_loader::SceneTerrain& terrain);

struct PlayerMovementReadOnly {
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
    engine::ResOpt<SceneCollisionPlatforms> collision_platforms;
    engine::Res<yeln_dfm_client::controller::pet::DfmPetState> pet_state;
    engine::Res<dfm_buff_status_ui::DfmBuffStatusState> buff_status;
    engine::Res<scene_state::ScenePickerState> picker_state;
    engine::Res<gm_npc_editor::GmNpcEditorState> npc_editor;
    engine::Res<yeln_dfm_client::focus::DfmKeyboardCaptured> keyboard_captured;
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus;
};

using LocalPlayerMoveQuery =
    engine::Query<engine::Mut<engine::Transform>, engine::Opt<engine::Mut<runtime_thing_asset::AnimatedThingInstance>>,
                  engine::Opt<engine::Mut<player_animation::PlayerAnimationSet>>,
                  engine::Opt<const npc_spawner::MountedPlayer&>, engine::Opt<const taxi::TaxiPassenger&>,
                  engine::Opt<const net::server_event_apply::FreezePlayerActionAtEnd&>, engine::With<PlayerCharacter>>;
using MountBodyQuery =
    engine::Query<engine::Entity, engine::Mut<runtime_thing_asset::AnimatedThingInstance>,
                  engine::Mut<npc_spawner::MountAnimationSet>, engine::Without<PlayerCharacter>,
                  engine::Without<npc_spawner::MountSeat>>;
using SeatBodyQuery =
    engine::Query<const npc_spawner::MountSeat&, engine::Mut<runtime_thing_asset::AnimatedThingInstance>,
                  engine::Mut<player_animation::PlayerAnimationSet>, engine::Without<PlayerCharacter>>;
using MainCameraQuery = engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::Without<PlayerCharacter>>;

void player_movement_system(engine::Res<engine::Time<>> time, engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                            engine::Res<engine::State<client_state::ClientState>> state,
                            engine::ResOpt<charge::MovementLocked> movement_locked,
                            engine::Res<dfm_resurrection_ui::ResurrectionUiState> resurrection,
                            PlayerMovementReadOnly read, yeln_dfm_client::focus::EditQuery edits,
                            LocalPlayerMoveQuery players, MountBodyQuery mounts, SeatBodyQuery seats,
                            MainCameraQuery cameras, engine::ResMut<ClickToMoveState> click_to_move,
                            engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages,
                            engine::Local<bool> warned_off_ground);

}  // namespace yeln_client::player_movement
