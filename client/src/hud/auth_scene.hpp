#pragma once
// The pre-game screens' shared picture: the login scene "MAP\100.SCE" stays
// loaded behind them, exactly the form of the current screen is shown (and
// opened when it is not), four controls of the login form stay hidden, and
// the hero-select form's panels are laid out for select or create. Each
// screen dresses the scene from its settings file (sky, fog, sun, time of
// day, music) and flies the camera along the file's path, which the splash
// waits on.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <yeln_archive/bytes.hpp>
#include <yeln_archive/catalog.hpp>

#include "core/camera.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "core/game_keys.hpp"
#include "core/pregame_screen_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::auth_scene {

using yeln_dfm_client::controller::screen_state::DfmScreenState;

inline constexpr std::string_view LOG_TARGET = "yeln_client::auth_scene";

using Catalog = yeln_archive::catalog::LpqCatalog;

// The server list is presented like the login screen.
DfmScreenState presented_screen(DfmScreenState screen);
// "CONFIG\LOGINSETTING1.TXT" to "3"; Gameplay shows the login screen's.
std::string_view auth_settings_path(DfmScreenState screen);
std::string_view auth_bgm_path(DfmScreenState screen);

// A settings file's lines: cut at "//", trimmed, blank ones dropped.
std::vector<std::string_view> auth_setting_lines(std::string_view text);
// ASCII letters and digits only, starting with a letter.
bool is_auth_section_header(std::string_view line);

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

// Settings-file coordinates to world space: scaled down, x mirrored.
struct LegacyToWorld {
    float scale = 1.0f;     // legacy units per world unit
    float mirror_x = 0.0f;  // world min x + world max x
    glm::vec3 operator()(glm::vec3 legacy) const;
};
LegacyToWorld legacy_to_world(const scene_loader::TerrainExtent& extent);

// The "camera" section's keys, up to the first line with fewer than eight
// numbers; the login screen aims one legacy unit lower than written.
std::vector<AuthCameraFrame> parse_auth_camera_frames(std::string_view text, DfmScreenState screen,
                                                      const LegacyToWorld& to_world);
// The path at `elapsed` seconds; none without keys.
std::optional<AuthCameraFrame> sample_auth_camera_path(std::span<const AuthCameraFrame> frames, float elapsed);

// The form a pre-game screen shows; none on Gameplay.
std::optional<std::string_view> form_of_screen(DfmScreenState screen);

// Where a hero-select panel goes on a screen: hidden, shown as laid out in
// the form, or shown at absolute offsets from the bottom and one side.
struct PanelPlacement {
    bool shown = false;
    std::optional<float> left;
    std::optional<float> right;
    std::optional<float> bottom;
};
// None for a control that is not one of the panels (names in any case).
std::optional<PanelPlacement> hero_select_panel_placement(std::string_view control_name, DfmScreenState screen);

// The login form's controls with these tags stay hidden.
bool is_hidden_login_tag(std::optional<std::uint32_t> tag);

// Forms asked for once and the forms already warned about; the login scene
// request and its back-off, in frames, after a request that did not load it.
struct FormRequestMemory {
    std::set<std::string, std::less<>> requested;
    std::set<std::string, std::less<>> warned;
    bool scene_requested = false;
    bool scene_warned = false;
    std::uint32_t scene_backoff = 0;
    std::uint32_t scene_wait = 0;
};

inline constexpr std::uint32_t SCENE_RETRY_FIRST_FRAMES = 30;
inline constexpr std::uint32_t SCENE_RETRY_MAX_FRAMES = 1800;

struct AuthScreenScene {
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_loader::SceneLoadProgress> progress;
    engine::ResMut<scene_state::PendingSceneLoad> pending;
};

void sync_auth_screen_flow(
    engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::Res<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen, AuthScreenScene scene,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Query<engine::Entity, engine::Mut<engine::Node>> nodes,
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::Local<FormRequestMemory> memory);

// The login-scene camera systems: after the scene loader, before the fly camera.
struct AuthCameraSystems {};

// Re-dresses the resident login scene in place when the screen changes.
void sync_auth_scene_presentation(
    engine::Commands commands, engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMutOpt<scene_loader::SceneTerrain> terrain,
    engine::Query<engine::Entity, engine::With<SceneEnvironmentRoot>> environments,
    engine::Query<engine::Entity, engine::With<SceneAudioRoot>> audio,
    engine::Query<engine::Entity, engine::With<MainCamera>> cameras);

// Loads the screen's camera path once per screen over the login scene.
void load_auth_camera_frames(engine::ResOpt<engine::State<client_state::ClientState>> state,
                             engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                             engine::ResOpt<scene_loader::SceneTerrain> terrain,
                             engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                             engine::ResMut<AuthCameraPlayback> playback);

using AuthCameras = engine::Query<engine::Mut<engine::Transform>, engine::Opt<engine::Mut<engine::Projection>>,
                                  engine::Opt<engine::Mut<fly_camera::FlyCamera>>, engine::With<MainCamera>>;

// Flies the camera along the path (or holds the create view) and keeps the focus.
void tick_auth_camera_playback(engine::Res<engine::Time<>> time,
                               engine::ResOpt<engine::State<client_state::ClientState>> state,
                               engine::Res<AuthCreateViewState> view, engine::ResMut<AuthCameraPlayback> playback,
                               AuthCameras cameras);

// Fills the scene loader's login-scene seams and adds the camera systems,
// chained, in AuthCameraSystems.
void plugin(engine::App& app);

}  // namespace yeln_client::auth_scene
