#pragma once
// The map screens' systems that walk the player or draw the walk: the world
// map's travel buttons, automatic travel through portals, and the path dots
// on the radar and the area map. They live beside click-to-move, whose path
// request and state they use.

#include "control/click_to_move.hpp"
#include "maps_pvp/world_map.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

struct TravelControlParams {
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations;
    engine::Res<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::Res<DfmMapState> map_state;
    engine::ResMut<DfmWorldMapUiState> ui;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<DfmWorldMapRoutes> routes;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
    engine::Res<scene_portals::ScenePortals> portals;
    PlayerTransforms players;
    ControlQuery controls;
    ChildLists children;
    NodesMut nodes;
    CaptionHolders captions;
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed;
    engine::ResMut<player_movement::ClickToMoveState> click_to_move;
};
void tick_world_map_travel_controls(engine::Commands commands, TravelControlParams p);

struct AutoTravelParams {
    engine::ResMut<DfmWorldMapUiState> ui;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<DfmWorldMapRoutes> routes;
    engine::Res<DfmMapState> map_state;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
    engine::Res<scene_portals::ScenePortals> portals;
    PlayerTransforms players;
    engine::ResMut<player_movement::ClickToMoveState> click_to_move;
};
void tick_world_map_auto_travel(AutoTravelParams p);

struct PathDotParams {
    engine::Res<DfmMapState> map_state;
    engine::Res<DfmRadarZoomState> zoom;
    engine::Res<player_movement::ClickToMoveState> click_to_move;
    FormRoots roots;
    ControlQuery controls;
    ChildLists children;
    NodesMut nodes;
    MapMarkers markers;
};
void tick_gameplay_map_path_dots(engine::Commands commands, PathDotParams p);

// Registers the three after click-to-move.
void add_map_walk_systems(engine::App& app);

}  // namespace yeln_client::dfm_gameplay_map_ui
