#pragma once
// The live content of the radar (FORMRADAR) and the area map (FORMMAP): the
// map picture, the player marker, the coordinate readout, the radar's round
// viewport, frame and zoom, the walking path's dots and the NPC and portal icons.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/remote_npc.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "maps_pvp/map_data.hpp"
#include "scene/scene_portals.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

// ---- state and markers ----------------------------------------------------------------

struct DfmRadarZoomState {
    std::size_t level = 2;  // 0 … 4
    bool operator==(const DfmRadarZoomState&) const = default;
};

struct GameplayMapImage {
    bool area_map = false;
};
struct GameplayMapPlayerMarker {
    bool area_map = false;
};
struct GameplayMapCoordinateLabel {
    bool area_map = false;
};
struct GameplayRadarMapViewport {};
struct GameplayRadarFrame {};
struct GameplayMapPathDot {
    bool area_map = false;
};
struct GameplayMapIconMarker {
    bool area_map = false;
};

inline constexpr float RADAR_VIEWPORT = 153.0f;
inline constexpr float RADAR_CENTRE = 76.5f;
inline constexpr float AREA_MAP_SIZE = 416.0f;
inline constexpr std::size_t MAX_PATH_DOTS = 256;
inline constexpr float PATH_DOT_SPACING = 3.5f;
inline constexpr std::uint32_t NPC_ICON_CELL = 16;
inline constexpr std::uint32_t PORTAL_ICON_CELL = 13;

// ---- rules ------------------------------------------------------------------------------

// 0.5, 0.75, 1, 1.5, 2 by level (levels above 4 count as 4).
float zoom_factor(std::size_t level);
// The level after one activation of a radar control (other forms leave it).
std::size_t zoom_after(std::size_t level, const yeln_dfm_client::form::lifecycle::DfmControlActivated& activation);
// The z-index the radar gives its own controls.
std::int32_t radar_control_z(std::string_view control_name);

// Dots every 3.5 units along each segment of the polyline, in x and z; at most 256.
std::vector<glm::vec2> path_dots(std::span<const glm::vec3> polyline);

// A clamped map point's pixel inside a container; on the radar none outside the round view.
std::optional<glm::vec2> map_pixel(bool area_map, glm::vec2 point, std::array<double, 2> player, float zoom);

struct MapIcon {
    float x = 0.0f, z = 0.0f;  // world units
    std::uint32_t cell = 0;
    bool portal = false;
    bool operator==(const MapIcon&) const = default;
};
// NPCs first (their map point where it is set, axis by axis), then the portals.
struct NpcPlacement {
    glm::vec3 translation{0.0f};
    std::uint32_t map_x = 0, map_y = 0;
};
std::vector<MapIcon> map_icons(std::span<const NpcPlacement> npcs,
                               std::span<const scene_portals::ScenePortal> portals);
// The atlas cell (1 … 40) as a source rectangle.
engine::ImageRect icon_cell_rect(std::uint32_t cell);
// Whether an icon is drawn: a valid cell for the atlas, and only portals on the radar.
bool icon_drawn(const MapIcon& icon, bool atlas_loaded, bool area_map);

// ---- systems ------------------------------------------------------------------------------

struct MapMarkers {
    engine::Query<const GameplayMapImage&> images;
    engine::Query<const GameplayMapPlayerMarker&> markers;
    engine::Query<const GameplayMapCoordinateLabel&> labels;
    engine::Query<const GameplayMapPathDot&> dots;
    engine::Query<const GameplayMapIconMarker&> icons;
    engine::Query<engine::Entity, engine::With<GameplayRadarMapViewport>> viewports;
    engine::Query<engine::Entity, engine::With<GameplayRadarFrame>> frames;
};

using FormRoots = engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&>;
using NodesMut = engine::Query<engine::Mut<engine::Node>>;
using NodesRead = engine::Query<const engine::Node&>;

// The first child of the panel that carries the viewport marker.
std::optional<engine::Entity> find_radar_viewport(engine::Entity panel, const ChildLists& children,
                                                  const MapMarkers& markers);

// The map containers of the displayed forms: (container, area_map).
struct MapContainer {
    engine::Entity container;
    bool area_map = false;
};
template <class NodeQuery>
std::vector<MapContainer> map_containers(const FormRoots& roots, const NodeQuery& nodes, const ControlQuery& controls,
                                         const ChildLists& children, const MapMarkers& markers);

struct MapUiParams {
    engine::Res<DfmMapState> map_state;
    engine::Res<DfmRadarZoomState> zoom;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<ImageStore> images;
    engine::ResMut<engine::Assets<RadarMapMaterial>> materials;
    engine::ResMut<DfmGameplayMapTextureCache> cache;
    FormRoots roots;
    ControlQuery controls;
    ChildLists children;
    NodesMut nodes;
    engine::Query<engine::Mut<engine::ImageNode>, engine::With<GameplayMapImage>> map_images;
    engine::Query<const engine::MaterialNode<RadarMapMaterial>&, engine::With<GameplayMapImage>> radar_materials;
    engine::Query<engine::Mut<engine::Text>, engine::With<GameplayMapCoordinateLabel>> texts;
    CaptionHolders captions;
    MapMarkers markers;
    engine::Query<const engine::ZIndex&> z_indices;
};

// Queues the z-index unless the entity has it already, so nothing is marked changed for nothing.
void set_z_index(engine::Commands& commands, engine::Entity e, std::int32_t z,
                 const engine::Query<const engine::ZIndex&>& z_indices);

void handle_radar_mode_buttons(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResMut<DfmRadarZoomState> zoom);
void tick_gameplay_map_ui(engine::Commands commands, MapUiParams p);

// Brings one container's dots to the walking path (`active` false: none).
// Nodes of the last frame are moved rather than spawned again; only the
// difference in count is spawned or despawned.
void sync_map_path_dots(engine::Commands& commands, engine::Entity container, bool area_map,
                        std::array<double, 2> player, std::size_t zoom_level, bool active,
                        std::span<const glm::vec3> polyline, const ChildLists& children, const MapMarkers& markers,
                        NodesMut& nodes);

struct MapIconParams {
    engine::Res<DfmMapState> map_state;
    engine::Res<DfmRadarZoomState> zoom;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<ImageStore> images;
    engine::ResMut<DfmGameplayMapTextureCache> cache;
    FormRoots roots;
    ControlQuery controls;
    ChildLists children;
    NodesMut nodes;
    MapMarkers markers;
    engine::Query<engine::Mut<engine::ImageNode>, engine::With<GameplayMapIconMarker>> icon_images;
    engine::Query<const engine::GlobalTransform&, const net::server_event_apply::RemoteNpc&> npcs;
    engine::Res<scene_portals::ScenePortals> portals;
};
void tick_gameplay_map_icon_markers(engine::Commands commands, MapIconParams p);

}  // namespace yeln_client::dfm_gameplay_map_ui
