#pragma once
// What the radar, the area map and the world map share: scene ids and map
// points, the decoded map pictures (each looked for at most once per run),
// the scene's display name, the control and caption helpers, the per-frame
// map state, and the material that draws the round radar map.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/material.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

inline constexpr std::string_view LOG_TARGET = "yeln_client::dfm_gameplay_map_ui";
inline constexpr double MAP_SIZE = 256.0;

using ImageHandle = engine::Handle<engine::Image>;
using ImageStore = engine::Assets<engine::Image>;
using yeln_dfm_client::controller::screen_state::DfmMapState;

// ---- ids, points, texts -----------------------------------------------------------

// An optional "+" then decimal digits only, without overflow.
std::optional<std::uint32_t> parse_scene_id(std::string_view text);
// The number in the scene file's stem ("MAP\\10300.SCE" is 10300); 0 when there is none.
std::uint32_t scene_id_of_path(std::string_view path);
// World (x, z), each clamped to 0 … 256; height ignored.
std::array<double, 2> map_point_of(glm::vec3 world);
// "X,Z": each rounded half away from zero, clamped to 0 … 256; not a number prints 0.
std::string coordinate_text(double x, double z);

// ---- game files -------------------------------------------------------------------

using FileBytes = std::vector<std::uint8_t>;
// One game file by its catalog key; none when it is absent or unreadable.
using GameFileReader = std::function<std::optional<FileBytes>(std::string_view game_path)>;
GameFileReader catalog_reader(const yeln_archive::catalog::LpqCatalog* catalog);

// ---- the texture cache ------------------------------------------------------------

struct TextureSlot {
    std::optional<ImageHandle> image;
    bool missing = false;  // looked for and not found: never again this run
};

struct DfmGameplayMapTextureCache {
    std::unordered_map<std::uint32_t, ImageHandle> scene_maps;
    std::unordered_set<std::uint32_t> missing_scene_maps;
    TextureSlot radar_frame;            // GCRADAR.DDS
    TextureSlot map_icon_atlas;         // GCMAPICON.DDS
    TextureSlot realm_name_atlas;       // GCMAPNAMEBASE1.DDS
    TextureSlot world_map_left;         // WORLDMAP01L.DDS
    TextureSlot world_map_right;        // WORLDMAP01R.DDS
    TextureSlot world_map_realm_atlas;  // GCWORLDREGION.DDS
};

// A decoder from DDS bytes to an image in the store, given the file's key (for its warning).
using DdsDecoder = std::function<std::optional<ImageHandle>(const FileBytes& bytes, ImageStore& images,
                                                            std::string_view game_path)>;
// Level 0, wrapped on both axes, 8-bit RGBA with sRGB encoding.
DdsDecoder map_dds_decoder(const yeln_archive::catalog::LpqCatalog* catalog);

// The map of a scene from "MAP\\<n>.DDS", "MAP\\<n>.dds", "MAPDATA\\<n>.DDS"
// (scene 30401 shows 30400's); a miss warns once and is never looked for again.
std::optional<ImageHandle> load_map_texture(std::uint32_t scene_id, const GameFileReader& read,
                                            const DdsDecoder& decode, ImageStore& images,
                                            DfmGameplayMapTextureCache& cache);
// An interface texture from INTERFACE(UPDATE)\GCGENERAL\ then INTERFACE(UPDATE)\;
// a miss sets the slot's flag and logs `warning` once, under the caller's log target.
std::optional<ImageHandle> load_interface_texture(TextureSlot& slot, std::string_view file,
                                                  std::string_view warning, const GameFileReader& read,
                                                  const DdsDecoder& decode, ImageStore& images,
                                                  std::string_view log_target = LOG_TARGET);

struct MapTextureSource {
    GameFileReader read;
    DdsDecoder decode;
};
MapTextureSource catalog_texture_source(const yeln_archive::catalog::LpqCatalog* catalog);

std::optional<ImageHandle> load_radar_frame(const MapTextureSource& source, ImageStore& images,
                                            DfmGameplayMapTextureCache& cache);
std::optional<ImageHandle> load_map_icon_atlas(const MapTextureSource& source, ImageStore& images,
                                               DfmGameplayMapTextureCache& cache);
std::optional<ImageHandle> load_map_name_base(const MapTextureSource& source, ImageStore& images,
                                              DfmGameplayMapTextureCache& cache);
// The left (false) or right (true) half of the world picture.
std::optional<ImageHandle> load_world_map_texture(bool right, const MapTextureSource& source, ImageStore& images,
                                                  DfmGameplayMapTextureCache& cache);
std::optional<ImageHandle> load_world_map_realm_atlas(const MapTextureSource& source, ImageStore& images,
                                                      DfmGameplayMapTextureCache& cache);

// ---- names --------------------------------------------------------------------------

// "Unknown Region" for 0; the bundle's trimmed "FormProtectStone" entry; else the zone name.
std::string resolve_scene_display_name(const yeln_dfm_client::form::DfmSharedResources& shared,
                                       std::uint32_t scene_id);
std::string resolve_scene_display_name(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t scene_id);

// ---- controls and captions ----------------------------------------------------------

using FormRootQuery = engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&,
                                    engine::Opt<const engine::Node&>>;
using ControlQuery = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&>;
using ChildLists = engine::Query<const engine::Children&>;
using CaptionHolders = engine::Query<engine::Mut<yeln_dfm_client::widget::DfmCaption>>;

// Displayed: no node, or a node whose display is not none.
bool form_displayed(const engine::Node* node);
bool equals_ignore_case(std::string_view a, std::string_view b);

// The first control, in query order, of that form whose name is `name` byte for byte.
std::optional<engine::Entity> find_owned_control(engine::Entity form_root, std::string_view name,
                                                 const ControlQuery& controls);
// Puts `text` on the named control's first caption child, else its own
// caption, else a new white centred label caption; an equal text is left alone.
void update_label_caption(engine::Commands& commands, engine::Entity form_root, std::string_view name,
                          std::string_view text, const ControlQuery& controls, const ChildLists& children,
                          CaptionHolders& captions);

// ---- the map state ------------------------------------------------------------------

using PlayerTransforms = engine::Query<const engine::Transform&, engine::With<PlayerCharacter>>;

// The new map state: the terrain's scene path, id and name, and the single player's map point.
// The name is looked up again when the scene changes or `bundle_changed` (a language switch).
DfmMapState next_map_state(const DfmMapState& previous, const std::string* terrain_scene_path,
                           std::optional<glm::vec3> single_player, const yeln_dfm::DfmResourceBundle& bundle,
                           bool bundle_changed = false);

void update_gameplay_map_state(engine::ResMut<DfmMapState> map_state,
                               engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                               engine::ResOpt<scene_loader::SceneTerrain> terrain, PlayerTransforms players);

// ---- the radar map material ---------------------------------------------------------

struct RadarMapMaterial {
    // The player's map point x and z, the visible span in map units, the map size.
    glm::vec4 params{0.0f, 0.0f, 153.0f, 256.0f};
    ImageHandle map_texture;

    static engine::UiMaterialInfo info();
    void bind(engine::MaterialValues& v) const;
};

inline constexpr std::string_view RADAR_MAP_MODULE = "yeln::radar_map";

// What the fragment shader computes for one fragment, with `sample` standing
// for the texture lookup at a 0 … 1 coordinate: the reference the render is checked against.
glm::vec4 radar_map_fragment(glm::vec2 uv, glm::vec4 params, const std::function<glm::vec4(glm::vec2)>& sample);

}  // namespace yeln_client::dfm_gameplay_map_ui
