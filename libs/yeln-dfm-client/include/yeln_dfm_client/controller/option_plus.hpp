#pragma once
// The player's saved options (settings.json): the record, where the file
// lives, and loading and saving it. Loading never fails: the caller always
// gets a complete record and the file is brought into the current form.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_dfm_client::controller::option_plus {

enum class RendererPreference : std::uint8_t { Dx12, Vulkan, OpenGl };

struct DfmOptionPlusSettings {
    std::uint8_t view_distance = 65;
    std::uint8_t character_range = 75;
    std::uint8_t reflectivity = 55;
    std::uint8_t durizirir_detail = 45;
    std::uint8_t gamma = 50;
    std::uint8_t animation_distance = 65;
    std::uint8_t bgm_volume = 70;
    std::uint8_t sfx_volume = 80;
    // Element 0: play in a window (false: borderless full screen); element 2: show the own cloak.
    std::array<bool, 8> display_toggles{false, true, true, true, true, true, false, true};
    bool magic_sounds = true;
    bool special_sfx = true;
    bool spatial_sfx = true;
    std::array<bool, 16> operate_toggles_530 = filled<16>();
    std::array<bool, 4> operate_toggles_531 = filled<4>();
    std::array<bool, 8> chat_toggles_540 = filled<8>();
    std::array<bool, 10> others_toggles_550 = filled<10>();
    std::array<bool, 8> plate_toggles_600 = filled<8>();
    std::array<bool, 4> others_toggles_2000 = filled<4>();
    bool show_fps_overlay = false;
    std::uint8_t fps_cap_index = 0;
    RendererPreference renderer = RendererPreference::Dx12;

    bool operator==(const DfmOptionPlusSettings&) const = default;

private:
    template <std::size_t N>
    static constexpr std::array<bool, N> filled() {
        std::array<bool, N> a{};
        a.fill(true);
        return a;
    }
};

// The JSON form: all 21 keys in order, two-space indentation, no final line feed.
std::string serialize_settings(const DfmOptionPlusSettings& settings);
// Any order, unknown keys ignored; `fps_cap_index` and `renderer` may be missing.
std::expected<DfmOptionPlusSettings, std::string> parse_settings(std::string_view bytes);

// APPDATA/yeln-native/settings.json; without APPDATA the same folder in the
// user's config directory (XDG_CONFIG_HOME, else HOME/.config).
std::optional<std::filesystem::path> legacy_settings_file_path();
// settings.json beside the executable (first copied from the legacy place when
// only that one exists); the legacy path when the executable's is unknown.
std::optional<std::filesystem::path> get_settings_file_path();

// Never fails. A file that cannot be read or parsed is kept as a backup
// (settings.json.bad, then numbered) before the defaults are written in its place.
DfmOptionPlusSettings load_or_create_saved_settings();
std::expected<void, std::string> save_settings(const DfmOptionPlusSettings& settings);

// The most a settings file may hold; a larger one is treated as broken.
inline constexpr std::uint64_t SETTINGS_FILE_MAX_BYTES = 1 << 20;
// The same, on a given path (none: no place to keep the file).
DfmOptionPlusSettings load_or_create_saved_settings_at(const std::optional<std::filesystem::path>& path);
// The same, with a sentence for the player when a file of theirs could not be
// used (where it was kept, and that the defaults are in use).
struct SavedSettingsLoad {
    DfmOptionPlusSettings settings;
    std::optional<std::string> problem;
};
SavedSettingsLoad load_saved_settings_telling_at(const std::optional<std::filesystem::path>& path);
SavedSettingsLoad load_saved_settings_telling();
std::expected<void, std::string> save_settings_at(const std::optional<std::filesystem::path>& path,
                                                  const DfmOptionPlusSettings& settings);
// The path rule with the executable's directory and the legacy path given.
std::optional<std::filesystem::path> settings_file_path_for(const std::optional<std::filesystem::path>& exe_dir,
                                                            const std::optional<std::filesystem::path>& legacy);

// The live options. The counter moves whenever the settings change, so
// followers compare one number instead of the whole record.
struct DfmOptionPlusState {
    DfmOptionPlusSettings settings;
    std::uint64_t change_counter = 0;
};

}  // namespace yeln_dfm_client::controller::option_plus
