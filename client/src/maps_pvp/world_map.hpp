#pragma once
// The world map (FORMWORLDMAP): the two halves of the world picture, the
// realm banner, the stacking of the form's controls and the detail panel of
// the selected scene; and the route search over the map-loading table that
// travel and the detail panel ask.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "maps_pvp/radar_map.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

// ---- state and markers ----------------------------------------------------------------

struct DfmWorldMapUiState {
    std::optional<std::uint32_t> selected_scene;
    std::optional<std::uint32_t> auto_travel_target;
    std::optional<std::uint32_t> path_requested_scene;
    bool operator==(const DfmWorldMapUiState&) const = default;
};

struct WorldMapBackgroundHalf {
    bool right = false;
};
struct WorldMapRealmBanner {
    std::uint8_t realm = 0;
};
struct WorldMapPreviewImage {
    std::uint32_t scene = 0;
};

inline constexpr std::string_view WORLD_MAP_FORM = "FORMWORLDMAP.DFM";

// ---- the route search ---------------------------------------------------------------------

// Start scene → its destinations in line order.
using RouteGraph = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;

// One directed link per usable line: fields 1 and 4 of at least four comma-separated fields.
RouteGraph parse_route_table(std::string_view text);
// "CONFIGUPDATE\\MAPLOADING.TXT", else "CONFIG\\MAPLOADING.TXT"; none when neither reads.
std::optional<std::string> read_route_table(const GameFileReader& read);
// The second scene of the shortest chain of links (the earlier line wins a tie).
std::optional<std::uint32_t> next_route_hop(const RouteGraph& graph, std::uint32_t from, std::uint32_t to);

// The table read and parsed at most once per run (none: it could not be read).
struct DfmWorldMapRoutes {
    bool read = false;
    std::optional<RouteGraph> graph;
    const RouteGraph* get(const GameFileReader& reader);
};
std::optional<std::uint32_t> next_world_map_route_hop(DfmWorldMapRoutes& routes, const GameFileReader& read,
                                                      std::uint32_t from, std::uint32_t to);

// ---- rules --------------------------------------------------------------------------------

std::int32_t world_map_control_z(std::optional<std::uint32_t> component_id);
engine::ImageRect realm_banner_rect(std::uint8_t realm);

// The first portal of the current scene that leads to `scene`.
const scene_portals::ScenePortal* portal_towards(std::span<const scene_portals::ScenePortal> portals,
                                                 std::uint32_t scene);

// The scene to walk to from `current` on the way to `target`: the next hop, else the target itself.
std::uint32_t travel_heading(std::optional<std::uint32_t> hop, std::uint32_t target);

std::string no_route_text(std::string_view name);
// The detail panel's line: current map, a travel hint while a portal leads on, or no route.
std::string world_map_info_text(std::string_view name, std::uint32_t selected, std::uint32_t current,
                                std::span<const scene_portals::ScenePortal> portals,
                                std::optional<std::uint32_t> hop);

// What a travel press does.
struct TravelPress {
    enum class Kind { StopAndClose, NoRoute, Walk } kind = Kind::NoRoute;
    glm::vec3 portal{0.0f};
};
TravelPress travel_press(std::uint32_t selected, std::uint32_t current,
                         std::span<const scene_portals::ScenePortal> portals, std::optional<std::uint32_t> hop);

// One frame of automatic travel: the new state and, when the player is to
// walk, the portal to walk to. `can_walk` says whether terrain and player exist.
struct AutoTravelStep {
    DfmWorldMapUiState state;
    std::optional<glm::vec3> walk_to;
};
AutoTravelStep auto_travel_step(const DfmWorldMapUiState& state, std::uint32_t current,
                                std::span<const scene_portals::ScenePortal> portals,
                                const std::function<std::optional<std::uint32_t>(std::uint32_t, std::uint32_t)>& hop,
                                bool can_walk);

// ---- systems ------------------------------------------------------------------------------

struct WorldMapParams {
    engine::Res<DfmMapState> map_state;
    engine::Res<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile;
    engine::Res<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::Res<DfmWorldMapUiState> ui;
    engine::Res<scene_portals::ScenePortals> portals;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<DfmWorldMapRoutes> routes;
    engine::ResMut<ImageStore> images;
    engine::ResMut<DfmGameplayMapTextureCache> cache;
    FormRoots roots;
    ControlQuery controls;
    ChildLists children;
    NodesMut nodes;
    engine::Query<engine::Mut<engine::ImageNode>, engine::Opt<const WorldMapBackgroundHalf&>,
                  engine::Opt<const WorldMapPreviewImage&>, engine::Opt<engine::Mut<WorldMapRealmBanner>>>
        images_nodes;
    engine::Query<const WorldMapBackgroundHalf&> halves;
    engine::Query<const WorldMapPreviewImage&> previews;
    CaptionHolders captions;
    engine::Query<const engine::ZIndex&> z_indices;
};

void tick_world_map_ui(engine::Commands commands, WorldMapParams p);

// Hides the world map and says it closed.
void close_world_map_form(engine::Entity form_root, NodesMut& nodes,
                          engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormClosed>& closed);

}  // namespace yeln_client::dfm_gameplay_map_ui
