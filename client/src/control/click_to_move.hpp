#pragma once
// Walks planned for the local player: the one path request every producer
// uses, the left click in the world, on the world map or the radar, the world
// map's coordinate entry, and the pointer tests that decide what a click hit.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "control/player_movement.hpp"
#include "core/dfm_system_message.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"
#include "quests/quest_ui.hpp"
#include "core/quest_walk.hpp"
#include "scene/loading_screen.hpp"
#include "skills/hotkey_slot.hpp"
#include "core/remote_player.hpp"
#include "core/ui_press.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::click_to_move {

using player_movement::ClickToMoveState;

inline constexpr std::int32_t GOAL_SNAP_CELLS = 16;
inline constexpr float MAP_SIZE = 256.0f;

// Plans a walk from `start` to the target's x and z (clamped to the terrain),
// snapping an unwalkable goal to the nearest walkable cell within 16 cells;
// clears the state when no path exists.
void request_path_to(glm::vec3 target, glm::vec3 start, const scene_loader::SceneTerrain& terrain,
                     const scene_navigation::SceneNavigation* navigation, ClickToMoveState& state);

// Distance from a ray (unit direction) to the nearest point of segment A–B;
// the largest float when that point lies behind the ray's origin.
float ray_distance_to_segment(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b);

bool is_dundory_npc(std::string_view display_name, std::string_view id);

// The actors a click can land on, by their feet.
struct ActorTargets {
    std::vector<glm::vec3> players;
    std::vector<glm::vec3> monsters;
    struct Npc {
        glm::vec3 feet;
        bool dundory = false;
        bool mounted = false;
    };
    std::vector<Npc> npcs;
};
bool ray_hits_actor(const engine::Ray3d& ray, const ActorTargets& actors);

// Where the ray meets the ground given by `height`: marched in 128 steps up
// to 1200 units and refined, else the flat plane under the origin; the origin
// itself when it is at or below the ground.
std::optional<glm::vec3> ray_ground_point(const engine::Ray3d& ray, const std::function<float(float, float)>& height);

// A world-map click at `local` in a panel of `size`: map coordinates (u, 0, v).
glm::vec3 world_map_point(glm::vec2 local, glm::vec2 size);
// A radar click at `local` in its panel: none outside the round face.
std::optional<glm::vec3> radar_point(glm::vec2 local, std::array<double, 2> centre);
// A map coordinate box's text: a finite decimal clamped to 0 … 256, or none.
std::optional<float> parse_map_coordinate(std::string_view text);

using FormRootQuery = engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&,
                                    const engine::Node&>;
using ControlQuery = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&>;
using WindowQuery = engine::Query<const engine::Window&>;

// Where a click on the shown world map or radar under the pointer leads.
std::optional<glm::vec3> map_click_target(std::array<double, 2> radar_centre, const FormRootQuery& forms,
                                          const ControlQuery& controls, const engine::UiNodeHits& hits,
                                          std::optional<engine::Entity>* control = nullptr);  // the map control pressed

using ButtonInteractionQuery =
    engine::Query<const engine::Interaction&, engine::With<yeln_dfm_client::widget::DfmButtonState>>;
using HotkeySlotInteractionQuery =
    engine::Query<const engine::Interaction&, engine::With<dfm_hotkey_slot::DfmHotkeySlotDecorated>>;
bool cursor_over_interactive_ui(const ButtonInteractionQuery& buttons, const HotkeySlotInteractionQuery& slots);
// The cursor lies on what a shown form draws (its empty parts are the world's).
bool cursor_over_visible_dfm_form(const engine::Window& window, const panel_covers::PanelCovers* covers);

using CameraRayQuery = engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>>;
// The world ray under the cursor, from the main camera.
std::optional<engine::Ray3d> cursor_ray(const engine::Window& window, const engine::Projection& projection,
                                        const engine::GlobalTransform& camera);

struct ClickToMoveContext {
    engine::Res<dfm_resurrection_ui::ResurrectionUiState> death;
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::Res<quest_ui::QuestUiState> quest_ui;
    engine::Res<scene_state::ScenePickerState> picker_state;
    engine::Res<yeln_dfm_client::focus::DfmKeyboardCaptured> keyboard_captured;
    engine::Res<yeln_dfm_client::controller::screen_state::DfmMapState> map_state;
    engine::ResMut<ClickToMoveState> click_to_move;
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus;
    yeln_dfm_client::focus::EditQuery edits;
    WindowQuery windows;
    CameraRayQuery cameras;
    engine::Query<const engine::Transform&, engine::With<PlayerCharacter>> players;
    ButtonInteractionQuery buttons;
    HotkeySlotInteractionQuery hotkey_slots;
    FormRootQuery forms;
    ControlQuery controls;
    // Where the maps show under the pointer: a closed or covered map walks nowhere.
    engine::UiNodeHits hits;
    engine::Query<const engine::GlobalTransform&, engine::With<net::server_event_apply::RemotePlayer>> remote_players;
    engine::ResOpt<net::server_event_apply::RemoteMobRegistry> mobs;
    engine::Query<const engine::Transform&> transforms;
    engine::Query<const engine::Transform&, const net::server_event_apply::RemoteNpc&> npcs;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
    // The entry loading screen covers the world while the client is already
    // in the game: a click on it is no walk.
    engine::ResOpt<loading_screen::GameplayEntryLoading> entry_loading;
    // The interface's own presses: one that a button, a blocking panel or a
    // form took is no walk, even when the panel closes in the same frame.
    ui_press::UiPressCover ui;
};

void handle_click_to_move(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, ClickToMoveContext context);

// Plans the walk a screen asked for (a quest-log NPC link) from the player's place.
void walk_to_pending_quest_target(engine::ResMut<quest_walk::PendingQuestWalk> pending,
                                  engine::ResMut<ClickToMoveState> click_to_move,
                                  engine::Query<const engine::Transform&, engine::With<PlayerCharacter>> players,
                                  engine::ResOpt<scene_loader::SceneTerrain> terrain,
                                  engine::ResOpt<scene_navigation::SceneNavigation> navigation);

struct MapCoordinateMoveContext {
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::ResMut<ClickToMoveState> click_to_move;
    engine::Query<const engine::Interaction&, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&, engine::Changed<engine::Interaction>>
        changed_controls;
    FormRootQuery forms;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmEdit>, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        edits;
    engine::Query<const engine::Transform&, engine::With<PlayerCharacter>> players;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages;
};

// What Move says when its boxes do not both hold a number, and nothing is walked.
inline constexpr std::string_view MAP_MOVE_NEEDS_COORDINATES = "Type the X and Y to walk to, from 0 to 256.";
void handle_map_coordinate_move(MapCoordinateMoveContext context);

}  // namespace yeln_client::click_to_move
