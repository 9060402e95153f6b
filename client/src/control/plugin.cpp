/*
 * Registers the local movement, the follow camera and the path planners in the Update schedule,
 * together with the resources they share. Resources go in only if absent, so a value inserted
 * earlier by other code is kept. The planners and the movement system meet only through
 * ClickToMoveState.
 */
#include "control/plugin.hpp"

#include "control/camera_tracking.hpp"
#include "control/click_to_move.hpp"
#include "control/player_movement.hpp"

namespace yeln_client::player_control {

namespace {
// The world-map screen's system; walks are planned after it.
constexpr const char* MAP_SCREEN_SYSTEM = "yeln_client::dfm_gameplay_map_ui::tick_gameplay_map_ui";
}  // namespace

void plugin(engine::App& app) {
    app.insert_resource_if_absent(player_movement::ClickToMoveState{});
    // The states of screens that have not landed yet start closed.
    app.insert_resource_if_absent(dfm_resurrection_ui::ResurrectionUiState{});
    // The movement system takes this and the resurrection state as Res rather than ResOpt, so they
    // have to be present before it runs.
    app.insert_resource_if_absent(gm_npc_editor::GmNpcEditorState{});
    app.insert_resource_if_absent(quest_ui::QuestUiState{});
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.add_systems(engine::Update, engine::system(player_movement::player_movement_system)
                                        .after(engine::set<fly_camera::FlyCameraSystems>()));
    app.insert_resource_if_absent(third_person_camera::ThirdPersonCameraState{});
    // Running after the movement system lets the camera use the position the player reached in the
    // same frame.
    app.add_systems(engine::Update,
                    engine::system(player_movement::camera_tracking_system)
                        .after(engine::set<fly_camera::FlyCameraSystems>())
                        .after(player_movement::player_movement_system)
                        .after(engine::pending_system("yeln_client::taxi::sync_taxi_passenger_seats")));
    // Nothing here orders the planners against the movement system, so do not rely on a new path
    // being walked in the frame that plans it.
    app.add_systems(engine::Update, engine::system(click_to_move::handle_click_to_move)
                                        .after(engine::set<fly_camera::FlyCameraSystems>())
                                        .after(engine::pending_system(MAP_SCREEN_SYSTEM)));
    app.insert_resource_if_absent(quest_walk::PendingQuestWalk{});
    app.add_systems(engine::Update,
                    engine::system(click_to_move::walk_to_pending_quest_target)
                        .after(engine::pending_system("yeln_client::quest_runtime::handle_quest_log_navigation")));
    app.add_systems(engine::Update, engine::system(click_to_move::handle_map_coordinate_move)
                                        .after(engine::set<fly_camera::FlyCameraSystems>())
                                        .after(engine::pending_system(MAP_SCREEN_SYSTEM)));
}

}  // namespace yeln_client::player_control
