/*
 * Supplies the map windows with their data: the current scene, its name and the player's position,
 * the textures from the game archive, label captions and the round radar material. Each frame's
 * inputs are gathered by update_gameplay_map_state and handed to next_map_state, which works out
 * the new state without touching the engine. Texture loaders try a list of paths in order and
 * record both success and failure in DfmGameplayMapTextureCache, so a file that cannot be found is
 * not searched for again on later calls. Scene id 0 stands for "no scene" throughout.
 */
#include "maps_pvp/map_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "scene/base_scene_shaders.hpp"
#include "scene/scene_state.hpp"
#include "statics/dds_images.hpp"
#include "yeln_content/recovered_area_names.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

namespace widget = yeln_dfm_client::widget;

// ---- ids, points, texts -----------------------------------------------------------

std::optional<std::uint32_t> parse_scene_id(std::string_view text) {
    // from_chars accepts no plus sign, so one is removed first. "+30400" gives 30400, while "+",
    // "++5" and "-5" give none.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "30400x" stops early and is refused, and 4294967296 is
    // refused because it overflows 32 bits.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A path without a usable number becomes 0, which the texture loader and the name lookup treat as
// no scene.
std::uint32_t scene_id_of_path(std::string_view path) {
    return parse_scene_id(scene_state::scene_id_from_path(path)).value_or(0);
}

// The map plane is world x and z; the height y is dropped. NaN needs its own test because
// std::clamp would pass it through. A position of (-3.5, 20, 100) becomes (0, 100), provided
// MAP_SIZE is at least 100.
std::array<double, 2> map_point_of(glm::vec3 world) {
    const auto clamp = [](float v) { return std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, MAP_SIZE); };
    return {clamp(world.x), clamp(world.z)};
}

std::string coordinate_text(double x, double z) {
    const auto whole = [](double v) -> long {
        if (std::isnan(v)) return 0;
        // Rounding goes to the nearest whole number with halves away from zero, so 12.5 and 7.4
        // read "13,7". Clamping and the NaN test must precede the cast, since converting NaN or a
        // value out of range to an integer is undefined.
        return static_cast<long>(std::clamp(std::round(v), 0.0, MAP_SIZE));
    };
    return fmt::format("{},{}", whole(x), whole(z));
}

// ---- game files -------------------------------------------------------------------

GameFileReader catalog_reader(const yeln_archive::catalog::LpqCatalog* catalog) {
    // The returned function keeps the raw pointer, so the catalog must outlive it. A null catalog
    // is allowed and makes each read come back empty, the same answer as for a file that is not
    // there.
    return [catalog](std::string_view path) -> std::optional<FileBytes> {
        if (catalog == nullptr) return std::nullopt;
        auto bytes = catalog->read_file_by_path(path);
        if (!bytes) return std::nullopt;
        return FileBytes(bytes->begin(), bytes->end());
    };
}

// The decoder also keeps the catalog pointer and has the same lifetime rule as catalog_reader. It
// passes the path along with the bytes, so the path given must be the one the bytes were read
// from.
DdsDecoder map_dds_decoder(const yeln_archive::catalog::LpqCatalog* catalog) {
    return [catalog](const FileBytes& bytes, ImageStore& images, std::string_view path) {
        return dds_images::dds_to_engine_image_addressed_with_format(
            bytes, images, 1, 1, engine::gpu::TextureFormat::Rgba8UnormSrgb,
            dds_images::DdsSource{.catalog = catalog, .path = path});
    };
}

MapTextureSource catalog_texture_source(const yeln_archive::catalog::LpqCatalog* catalog) {
    return {catalog_reader(catalog), map_dds_decoder(catalog)};
}

namespace {

// The order of the paths is their priority. A file that exists but does not decode does not end
// the search; the next path still gets its chance.
std::optional<ImageHandle> first_decoded(std::span<const std::string> paths, const GameFileReader& read,
                                         const DdsDecoder& decode, ImageStore& images) {
    for (const auto& path : paths) {
        const auto bytes = read(path);
        if (!bytes) continue;
        if (auto image = decode(*bytes, images, path)) return image;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageHandle> load_map_texture(std::uint32_t scene_id, const GameFileReader& read,
                                            const DdsDecoder& decode, ImageStore& images,
                                            DfmGameplayMapTextureCache& cache) {
    // Returning before the cache keeps 0 out of the missing set and the log.
    if (scene_id == 0) return std::nullopt;
    if (const auto it = cache.scene_maps.find(scene_id); it != cache.scene_maps.end()) return it->second;
    // A scene that failed once is refused here, which saves the archive lookups and keeps the
    // warning from repeating on each call.
    if (cache.missing_scene_maps.contains(scene_id)) return std::nullopt;
    // The second half of that scene has no map of its own.
    const std::uint32_t n = scene_id == 30401 ? 30400 : scene_id;
    // The paths use n but the cache uses scene_id: scene 30401 reads MAP\30400.DDS and is stored
    // under 30401, so the next lookup for 30401 hits. Both spellings of the extension are tried
    // before the MAPDATA folder.
    const std::array<std::string, 3> paths{fmt::format("MAP\\{}.DDS", n), fmt::format("MAP\\{}.dds", n),
                                           fmt::format("MAPDATA\\{}.DDS", n)};
    if (auto image = first_decoded(paths, read, decode, images)) {
        cache.scene_maps.emplace(scene_id, *image);
        return image;
    }
    // The failure lasts as long as this entry does, so a file that appears later is not picked up
    // until the set is cleared.
    cache.missing_scene_maps.insert(scene_id);
    engine::log::warn(LOG_TARGET, "No gameplay map texture found for scene {}", scene_id);
    return std::nullopt;
}

std::optional<ImageHandle> load_interface_texture(TextureSlot& slot, std::string_view file,
                                                  std::string_view warning, const GameFileReader& read,
                                                  const DdsDecoder& decode, ImageStore& images,
                                                  std::string_view log_target) {
    // A slot is in one of three conditions: untried, holding an image, or marked missing. Only an
    // untried slot reaches the archive.
    if (slot.image) return slot.image;
    if (slot.missing) return std::nullopt;
    // The GCGENERAL folders come before their parent folders, and within each pair INTERFACE comes
    // before INTERFACEUPDATE. The first copy that decodes is the one shown.
    const std::array<std::string, 4> paths{
        fmt::format("INTERFACE\\GCGENERAL\\{}", file), fmt::format("INTERFACEUPDATE\\GCGENERAL\\{}", file),
        fmt::format("INTERFACE\\{}", file), fmt::format("INTERFACEUPDATE\\{}", file)};
    if (auto image = first_decoded(paths, read, decode, images)) {
        slot.image = image;
        return image;
    }
    slot.missing = true;
    // The warning is passed as an argument and not as the format, so braces in it would be printed
    // as they are.
    engine::log::warn(log_target, "{}", warning);
    return std::nullopt;
}

std::optional<ImageHandle> load_radar_frame(const MapTextureSource& s, ImageStore& images,
                                            DfmGameplayMapTextureCache& cache) {
    return load_interface_texture(cache.radar_frame, "GCRADAR.DDS", "No gameplay radar frame texture found", s.read,
                                  s.decode, images);
}

std::optional<ImageHandle> load_map_icon_atlas(const MapTextureSource& s, ImageStore& images,
                                               DfmGameplayMapTextureCache& cache) {
    return load_interface_texture(cache.map_icon_atlas, "GCMAPICON.DDS", "No gameplay map icon atlas found", s.read,
                                  s.decode, images);
}

std::optional<ImageHandle> load_map_name_base(const MapTextureSource& s, ImageStore& images,
                                              DfmGameplayMapTextureCache& cache) {
    return load_interface_texture(cache.realm_name_atlas, "GCMAPNAMEBASE1.DDS",
                                  "No radar realm texture atlas found: GCMAPNAMEBASE1.DDS", s.read, s.decode, images);
}

// Each half has its own slot, so a missing right half neither hides the left one nor stops it from
// loading.
std::optional<ImageHandle> load_world_map_texture(bool right, const MapTextureSource& s, ImageStore& images,
                                                  DfmGameplayMapTextureCache& cache) {
    const std::string_view file = right ? "WORLDMAP01R.DDS" : "WORLDMAP01L.DDS";
    // The formatted warning is a temporary that lives until the call returns; the loader may use
    // the view during the call but must not keep it.
    return load_interface_texture(right ? cache.world_map_right : cache.world_map_left, file,
                                  fmt::format("No world map texture found: {}", file), s.read, s.decode, images);
}

std::optional<ImageHandle> load_world_map_realm_atlas(const MapTextureSource& s, ImageStore& images,
                                                      DfmGameplayMapTextureCache& cache) {
    return load_interface_texture(cache.world_map_realm_atlas, "GCWORLDREGION.DDS",
                                  "No world-map realm banner atlas found: GCWORLDREGION.DDS", s.read, s.decode,
                                  images);
}

// ---- names --------------------------------------------------------------------------

std::string resolve_scene_display_name(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t scene_id) {
    if (scene_id == 0) return "Unknown Region";
    // The bundle's text comes first. An entry that is absent, or blank once trimmed, falls through
    // to the built-in zone names, so a blank entry does not produce an empty title.
    if (const auto entry = bundle.resolve("FormProtectStone", scene_id)) {
        const auto trimmed = engine::text::trim(*entry);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return yeln_content::recovered_area_names::get_zone_name_for_scene(scene_id);
}

std::string resolve_scene_display_name(const yeln_dfm_client::form::DfmSharedResources& shared,
                                       std::uint32_t scene_id) {
    return resolve_scene_display_name(shared.bundle, scene_id);
}

// ---- controls and captions ----------------------------------------------------------

bool form_displayed(const engine::Node* node) { return node == nullptr || node->display != engine::Display::None; }

// Only the letters A to Z are folded, without regard to locale; other bytes must match exactly.
// The size test comes first because std::equal is given no end for b and would otherwise read past
// a shorter one.
bool equals_ignore_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Names are compared exactly, case included. Restricting the match to one form root matters
// because different forms can use the same control name.
std::optional<engine::Entity> find_owned_control(engine::Entity form_root, std::string_view name,
                                                 const ControlQuery& controls) {
    for (auto [entity, control, owner] : controls)
        if (owner.form_root == form_root && control.name == name) return entity;
    return std::nullopt;
}

void update_label_caption(engine::Commands& commands, engine::Entity form_root, std::string_view name,
                          std::string_view text, const ControlQuery& controls, const ChildLists& children,
                          CaptionHolders& captions) {
    const auto control = find_owned_control(form_root, name, controls);
    if (!control) return;
    // Returns true once the entity has a caption, even if the text was already right, so the
    // caller stops searching. The write is skipped for equal text to avoid marking the caption
    // changed.
    const auto replace = [&](engine::Entity holder) {
        auto caption = captions.get(holder);
        if (!caption) return false;
        if ((*caption)->text != text) caption->write().text = std::string(text);
        return true;
    };
    // The caption may sit on a child or on the control itself. Children are tried first, and only
    // the first one with a caption is updated.
    if (const auto kids = children.get(*control))
        for (const engine::Entity child : **kids)
            if (replace(child)) return;
    if (replace(*control)) return;
    // Reached when neither the control nor a child has a caption. The new label fills the control
    // and is added as its child, so later calls find it in the child search and do not spawn
    // another.
    const auto label = commands
                           .spawn(widget::DfmCaption{.text = std::string(text),
                                                     .font_size = std::nullopt,
                                                     .font = std::nullopt,
                                                     .color = widget::pack_caption_color(255, 255, 255, 255),
                                                     .no_outline = false,
                                                     .alignment = 1,
                                                     .variant = 3},
                                  engine::Node{.position_type = engine::PositionType::Absolute,
                                               .width = engine::percent(100),
                                               .height = engine::percent(100)},
                                  engine::ZIndex{20})
                           .id();
    commands.entity(*control).add_child(label);
}

// ---- the map state ------------------------------------------------------------------

DfmMapState next_map_state(const DfmMapState& previous, const std::string* terrain_scene_path,
                           std::optional<glm::vec3> single_player, const yeln_dfm::DfmResourceBundle& bundle,
                           bool bundle_changed) {
    // Without terrain the previous state is returned whole: the scene, its name and the position
    // all stay, even if a player was passed in.
    if (terrain_scene_path == nullptr) return previous;
    DfmMapState next = previous;
    next.scene_path = *terrain_scene_path;
    // The id must be set before the comparison below. The test for an empty name covers a first
    // scene whose id equals the one already stored; with id 0 it still receives "Unknown Region".
    next.scene_id = scene_id_of_path(*terrain_scene_path);
    // The bundle lookup runs only when the scene or the language changes.
    if (bundle_changed || next.scene_id != previous.scene_id || previous.scene_name.empty())
        next.scene_name = resolve_scene_display_name(bundle, next.scene_id);
    // With no single player to follow, the last known position is kept and the marker does not
    // jump to the corner.
    if (single_player) next.player_map_position = map_point_of(*single_player);
    return next;
}

void update_gameplay_map_state(engine::ResMut<DfmMapState> map_state,
                               engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                               engine::ResOpt<scene_loader::SceneTerrain> terrain, PlayerTransforms players) {
    // Stays empty when the query yields no single player, which next_map_state takes as "keep the
    // old position".
    std::optional<glm::vec3> player;
    if (const auto single = players.single()) player = (*single)->translation;
    // Written only when something changed, so readers that wait for a change mean it.
    map_state.set_if_neq(
        next_map_state(*map_state, terrain ? &terrain->scene_path : nullptr, player, shared->bundle, shared.is_changed()));
}

// ---- the radar map material ---------------------------------------------------------

engine::UiMaterialInfo RadarMapMaterial::info() {
    engine::UiMaterialInfo i;
    i.name = "RadarMapMaterial";
    i.fragment_module = std::string(RADAR_MAP_MODULE);
    i.modules = {{std::string(RADAR_MAP_MODULE), base_scene_shaders::shader_source("radar_map.glsl")}};
    // These slots must agree with radar_map.glsl and with bind(), which fills texture 0 and
    // uniform 2. The uniform's size is that of params, so a change of its type has to be made here
    // as well.
    i.bindings = {engine::MaterialBinding::texture(0), engine::MaterialBinding::sampler(1),
                  engine::MaterialBinding::uniform(2, sizeof(glm::vec4))};
    return i;
}

void RadarMapMaterial::bind(engine::MaterialValues& v) const {
    v.texture(0, map_texture);
    v.uniform(2, params);
}

glm::vec4 radar_map_fragment(glm::vec2 uv, glm::vec4 params, const std::function<glm::vec4(glm::vec2)>& sample) {
    const float d = glm::distance(uv, glm::vec2(0.5f));
    // A smoothstep fades the rim between 0.492 and 0.5 from the centre, where uv spans 0 to 1. At
    // a distance of 0.496, t is 0.5 and the opacity a is 0.5; at 0.492 or less it is 1.
    const float t = std::clamp((d - 0.492f) / (0.5f - 0.492f), 0.0f, 1.0f);
    const float a = 1.0f - t * t * (3.0f - 2.0f * t);
    // Outside the circle the pixel is fully transparent, and the map is not sampled at all.
    if (a <= 0.0f) return glm::vec4(0.0f);
    const float span = params.z, size = params.w;
    // params holds the view's centre in x and y, the width it covers in z and the map's size in w,
    // all in map units. With centre (100, 200) and span 80, uv (0, 1) lands on (60, 240), and uv
    // (0.5, 0.5) on the centre itself.
    const glm::vec2 m = glm::vec2(params.x, params.y) - glm::vec2(span * 0.5f) + uv * span;
    // Near a map border the view reaches past the map; those pixels get a dark fill with the same
    // rim fade, so the radar stays round. Points exactly on the border are still sampled.
    if (m.x < 0.0f || m.y < 0.0f || m.x > size || m.y > size) return {0.02f, 0.04f, 0.06f, 0.72f * a};
    // Dividing by the size turns map units into texture coordinates from 0 to 1.
    const glm::vec4 c = sample(m / size);
    return {c.r, c.g, c.b, c.a * 0.94f * a};
}

}  // namespace yeln_client::dfm_gameplay_map_ui
