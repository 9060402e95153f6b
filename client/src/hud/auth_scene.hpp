#pragma once
// The pre-game screens' shared picture: the login scene "MAP\100.SCE" stays
// loaded behind them, exactly the form of the current screen is shown (and
// opened when it is not), four controls of the login form stay hidden, and
// the hero-select form's panels are laid out for select or create. Also the
// login-camera playback state that the splash waits on.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/app/state.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "shell/client_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::auth_scene {

using yeln_dfm_client::controller::screen_state::DfmScreenState;

inline constexpr std::string_view LOG_TARGET = "yeln_client::auth_scene";
inline constexpr std::string_view LOGIN_SCENE = "MAP\\100.SCE";
inline constexpr std::string_view LOGIN_FORM = "FORMLOGIN.DFM";
inline constexpr std::string_view SERVER_LIST_FORM = "FORMSERVERLIST.DFM";
inline constexpr std::string_view HERO_SELECT_FORM = "FORMHEROSELECT.DFM";

// One key of the login camera path.
struct AuthCameraFrame {
    float time = 0.0f;
    float fov_degrees = 0.0f;
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    bool operator==(const AuthCameraFrame&) const = default;
};

// The login camera path loaded for one pre-game screen.
struct AuthCameraPlayback {
    std::vector<AuthCameraFrame> frames;
    std::optional<std::string> scene_path;
    std::optional<glm::vec3> focus;
    float elapsed = 0.0f;
    bool finished = true;
    std::optional<DfmScreenState> screen;
    // Where the select and create previews stand; ahead of the camera when absent.
    std::optional<glm::vec3> preview_anchor;

    // Loaded for that screen over the login scene, with frames and a focus.
    bool is_ready_for(DfmScreenState wanted) const;
    bool operator==(const AuthCameraPlayback&) const = default;
};

// The create screen's view: the camera path's pose, turned and zoomed by the player.
struct AuthCreateViewState {
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    float fov_degrees = 0.0f;
    float distance_factor = 1.0f;
    float yaw_offset = 0.0f;  // radians
    bool active = false;
    bool operator==(const AuthCreateViewState&) const = default;
};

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

}  // namespace yeln_client::auth_scene
