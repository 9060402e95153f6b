#pragma once
// The login scene dressed per screen from its settings file: sky, fog, sun,
// time of day and music. The loader dresses a freshly loaded login scene on
// its worker; sync_auth_scene_presentation re-dresses the resident one in
// place when the screen changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <yeln_archive/bytes.hpp>

#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "hud/auth_scene/pre_game.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

namespace yeln_client::auth_scene {

// The server list is presented like the login screen.
DfmScreenState presented_screen(DfmScreenState screen);
// "CONFIG\LOGINSETTING1.TXT" to "3"; Gameplay shows the login screen's.
std::string_view auth_settings_path(DfmScreenState screen);
std::string_view auth_bgm_path(DfmScreenState screen);

// A settings file's lines: cut at "//", trimmed, blank ones dropped.
std::vector<std::string_view> auth_setting_lines(std::string_view text);
// ASCII letters and digits only, starting with a letter.
bool is_auth_section_header(std::string_view line);

// The pieces the camera section's reader shares: a value line's words,
// finite decimal numbers only ("nan" and "inf" are not positions or times),
// and a settings file's text, none (with the warning `missing` + path) when
// it is absent or unreadable.
std::vector<std::string_view> words_of(std::string_view line);
std::optional<double> decimal(std::string_view word);
std::optional<std::string> read_text(const Catalog& catalog, std::string_view path, std::string_view missing);

// The environment sections of a settings file.
struct AuthEnvironmentSettings {
    std::optional<double> fixed_time;
    std::optional<double> sun_yaw;
    std::optional<double> sun_pitch;
    std::vector<std::string> cloud_textures;  // upper case, without quotes
    std::vector<std::uint32_t> fog;           // near, far, red, green, blue when complete
    bool operator==(const AuthEnvironmentSettings&) const = default;
};
AuthEnvironmentSettings parse_auth_environment_settings(std::string_view text);

// The environment block the settings stand for, as a scene file would hold it.
yeln_sce::scene_environment::SceneEnvironmentBlock auth_environment_block(const AuthEnvironmentSettings& settings);
// Colour entries 1 and 3 at half brightness; both distance ranges pulled in.
void adjust_auth_environment(yeln_sce::scene_environment::SceneEnvironmentBlock& block);

// Reads only the catalog, so it may run on the scene loader's worker; none
// when the screen's settings file is missing.
std::optional<scene_loader::AuthSceneEnvironment> read_auth_environment(const Catalog& catalog,
                                                                        DfmScreenState screen,
                                                                        std::string_view scene_path);
// Rebuilds the loaded scene record's environment and global light for a screen.
void customize_auth_environment(const Catalog& catalog, DfmScreenState screen,
                                yeln_sce::terrain_scene::TerrainSceneAssets& scene);
// The screen's music bytes and path; none (with a warning) when unreadable.
std::optional<std::pair<yeln_archive::Bytes, std::string>> load_auth_bgm_override(const Catalog& catalog,
                                                                                  DfmScreenState screen);

// Re-dresses the resident login scene in place when the screen changes.
void sync_auth_scene_presentation(
    engine::Commands commands, engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMutOpt<scene_loader::SceneTerrain> terrain,
    engine::Query<engine::Entity, engine::With<SceneEnvironmentRoot>> environments,
    engine::Query<engine::Entity, engine::With<SceneAudioRoot>> audio,
    engine::Query<engine::Entity, engine::With<MainCamera>> cameras);

}  // namespace yeln_client::auth_scene
