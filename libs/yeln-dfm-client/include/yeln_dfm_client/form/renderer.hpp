#pragma once
// A parsed form document becomes a tree of UI nodes: the form root with the
// components that name the form and its window behaviour, then one node per
// object with the widget components of its class. One form pixel is one
// logical UI pixel; every node stands absolutely inside its parent object.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/render/image.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/skin_config.hpp"
#include "yeln_dfm/types.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"

namespace yeln_dfm_client::form::renderer {

// What every spawning function receives. Any part may be missing (no game
// data yet, or a test without images).
struct DfmSpawnContext {
    const yeln_archive::catalog::LpqCatalog* catalog = nullptr;
    engine::Assets<engine::Image>* images = nullptr;
    skin::atlas_cache::DfmAtlasCache* atlas = nullptr;
    const yeln_dfm::DfmSkinSetMap* skin = nullptr;
    const yeln_dfm::DfmResourceBundle* bundle = nullptr;
};

// Default sizes of what a form file leaves unsized.
inline constexpr float FORM_DEFAULT_WIDTH = 800.0f;
inline constexpr float FORM_DEFAULT_HEIGHT = 600.0f;
inline constexpr float CONTROL_DEFAULT_WIDTH = 50.0f;
inline constexpr float CONTROL_DEFAULT_HEIGHT = 20.0f;
inline constexpr float DISABLED_ALPHA = 0.62f;
inline constexpr std::int32_t CAPTION_Z_INDEX = 20;

// Spawns the root and every object below it; the root's id is known at once,
// its components exist once the commands are applied. No z-index is set.
engine::Entity spawn_form(engine::Commands& commands, const yeln_dfm::DfmDocument& document, bool is_window,
                          const DfmSpawnContext& context);

// One object with its subtree, under `parent`.
void spawn_node(engine::Commands& commands, engine::Entity parent, engine::Entity form_root,
                const yeln_dfm::DfmObjectNode& node, std::string_view form_key,
                const DfmSpawnContext& context);

// The caption a label or button is spawned with.
std::optional<std::string> get_node_caption(const yeln_dfm::DfmObjectNode& node, std::string_view form_key,
                                            const yeln_dfm::DfmResourceBundle* bundle);

// The first four numbers of the TextColor list as red, green, blue, alpha,
// each kept within 0..255.
std::optional<std::array<std::uint8_t, 4>> parse_text_color_rgba(const yeln_dfm::DfmObjectNode& node);

// Conversions of form-file numbers. Lengths are at least one pixel; values
// beyond what a screen could show are held at a million pixels.
float pixel_length(std::optional<double> value, float fallback);
float pixel_position(std::optional<double> value);
std::optional<std::uint32_t> identifier(std::optional<double> value);

// How full a track or progress bar is, 0 to 100.
float bar_percentage(double min, double max, double position);

// ---- controls built in code ------------------------------------------------

inline constexpr std::string_view TRACK_GROOVE_TEXTURE = "INTERFACE\\GCGENERAL\\GCHSBAR.DDS";
inline constexpr std::string_view TRACK_THUMB_TEXTURE = "INTERFACE\\GCGENERAL\\GCHTHUMB.DDS";
inline constexpr std::string_view CHECK_BOX_TEXTURE = "INTERFACE\\GCGENERAL\\gcCheck.dds";
inline constexpr std::uint32_t RESTART_WARNING_COMPONENT_ID = 9053;
inline constexpr std::uint32_t SHOW_FPS_COMPONENT_ID = 9050;
inline constexpr std::uint32_t FPS_CAP_COMPONENT_ID = 9051;

// The groove and thumb of a track bar from the game's track textures, or
// plain coloured nodes when either is missing; the thumb's left edge at
// `percent` of the bar.
void spawn_original_trackbar(engine::Commands& commands, engine::Entity track_bar, const DfmSpawnContext& context,
                             float percent, bool enabled);

// The options form's red notice that a window-mode change needs a restart.
void spawn_window_mode_restart_warning(engine::Commands& commands, engine::Entity host, engine::Entity form_root);

// The options form's "Show FPS" check box and "FPS Cap" list with their
// labels; nothing at all when the check texture is missing.
void spawn_synthetic_performance_controls(engine::Commands& commands, engine::Entity host, engine::Entity form_root,
                                          const DfmSpawnContext& context);

}  // namespace yeln_dfm_client::form::renderer
