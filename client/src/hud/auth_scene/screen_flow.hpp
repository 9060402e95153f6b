#pragma once
// The pre-game screens' forms over the login scene: "MAP\100.SCE" stays
// loaded behind them, exactly the form of the current screen is shown (and
// opened when it is not), four controls of the login form stay hidden, and
// the hero-select form's panels are laid out for select or create.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/app/state.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "hud/auth_scene/pre_game.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::auth_scene {

using game_keys::HERO_SELECT_FORM;
using game_keys::LOGIN_FORM;
using game_keys::SERVER_LIST_FORM;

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
