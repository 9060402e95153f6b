#pragma once
// Where the player left the draggable forms, and the compact hotbar's row
// count, kept between runs in ui-layout.json. Positions are shares of the
// free space of the window, so they survive a change of window size.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/node.hpp"

namespace yeln_dfm_client::form::layout_preferences {

// 0 is the window's left (top) edge, 1 its right (bottom) edge.
struct DfmNormalizedPosition {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const DfmNormalizedPosition&) const = default;
};

struct DfmUiLayoutFile {
    std::uint32_t version = 1;
    std::map<std::string, DfmNormalizedPosition> forms;  // by upper-cased form key
    std::optional<std::uint32_t> compact_hotbar_rows;
    bool operator==(const DfmUiLayoutFile&) const = default;
};

inline constexpr std::uint32_t UI_LAYOUT_VERSION = 1;
// The most ui-layout.json may hold; a larger file is not read.
inline constexpr std::uint64_t UI_LAYOUT_MAX_BYTES = 1 << 20;

// An object with the three keys (others ignored, a repeated key rejected) or
// the positional array; the error is the reader's text.
std::expected<DfmUiLayoutFile, std::string> parse_ui_layout(std::string_view text);
// Two-space indentation, one line break at the end.
std::string serialize_ui_layout(const DfmUiLayoutFile& file);

// YELN_UI_LAYOUT_PATH, else the folder of APPDATA, XDG_CONFIG_HOME or HOME,
// else the working folder. An empty variable counts as unset.
std::filesystem::path resolve_ui_layout_path();

struct DfmUiLayoutPreferences {
    std::filesystem::path path;
    DfmUiLayoutFile file;

    // The file at the resolved path.
    static DfmUiLayoutPreferences load_default();
    // Never fails: a missing file is silently empty; an unreadable, unparsable
    // or other-version file gives one warning and empty preferences.
    static DfmUiLayoutPreferences load(std::filesystem::path path);
    // Replaces the file atomically, creating its folder first.
    std::expected<void, std::string> save() const;

    std::optional<DfmNormalizedPosition> position(std::string_view form_name) const;
    // Stores the form's place as shares of the free space, then saves.
    std::expected<void, std::string> remember(std::string_view form_name, float left, float top,
                                              float window_width, float window_height, float form_width,
                                              float form_height);
    std::expected<void, std::string> remember_compact_hotbar_rows(std::uint32_t rows);
};

// The free space along one axis: window minus form, never below 0.
float free_space(float window, float form);

// The node stands at the stored shares of the window's free space.
void apply_normalized_position(engine::Node& node, const DfmNormalizedPosition& position, float window_width,
                               float window_height, float form_width, float form_height);

}  // namespace yeln_dfm_client::form::layout_preferences
