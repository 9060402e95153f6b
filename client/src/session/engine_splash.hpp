#pragma once
// The boot splash: a black full-window layer with the engine logo that hides
// the login scene while it is being built. It asks for the login screen as
// soon as the login scene is in place, waits at least 6 s and then until the
// login screen has been ready for 30 frames in a row (at most 20 s), fades
// out over 0.75 s and removes itself. It is also what shows the window,
// which the shell creates hidden.

#include <cstdint>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "core/pregame_screen_state.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_roots.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::engine_splash {

inline constexpr std::string_view LOG_TARGET = "yeln_client::engine_splash";
inline constexpr float MIN_DISPLAY_SECS = 6.0f;
inline constexpr float FALLBACK_SECS = 20.0f;
inline constexpr std::uint32_t READY_FRAMES = 30;
inline constexpr float FADE_SECS = 0.75f;
inline constexpr std::int32_t ROOT_GLOBAL_Z = 100000;
inline constexpr std::int32_t LOGO_GLOBAL_Z = 100001;

// Present only while the splash exists.
struct EngineSplashState {
    float elapsed = 0.0f;
    float fade_elapsed = 0.0f;
    std::uint32_t ready_frames = 0;  // saturating
    bool login_requested = false;
    bool fade_started = false;
    bool operator==(const EngineSplashState&) const = default;
};

struct EngineSplashRoot {};
struct EngineSplashLogo {};

// What one frame of the splash decided.
struct SplashStep {
    bool request_login = false;
    bool warn_timed_out = false;
    bool fading = false;
    float alpha = 1.0f;  // of the layer and the logo while fading
    bool finished = false;
};

// One frame of the splash timeline: `dt` in seconds (negative counts as 0),
// whether the login scene is in place and whether the whole login screen is
// ready this frame.
SplashStep advance_splash(EngineSplashState& state, float dt, bool scene_ready, bool frame_ready);

// The login scene: loaded as "MAP\100.SCE", dressed for the login screen,
// with its animated scenery spawned.
bool login_scene_ready(const scene_loader::SceneTerrain* terrain, bool any_animated_thing);

// Shown unless its root node is display none; hidden when it is not spawned.
bool login_form_shown(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                      const engine::Query<const engine::Node&>& nodes);

void spawn_splash(engine::Commands commands, engine::Res<engine::Assets<engine::Image>> images);

// What the splash waits for.
struct SplashReadiness {
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::Query<engine::Entity, engine::With<AnimatedThingPlacement>> animated;
    engine::ResOpt<auth_scene::AuthCameraPlayback> camera;
    engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry;
    engine::Query<const engine::Node&> nodes;
    // A player who logged in behind the splash has left the login screen:
    // its form is gone, and the splash must not wait for it.
    engine::ResOpt<engine::State<client_state::ClientState>> client_state;
};

void tick_splash(engine::Res<engine::Time<>> time, engine::ResMutOpt<EngineSplashState> state,
                 engine::Query<engine::Entity, engine::Mut<engine::BackgroundColor>, engine::With<EngineSplashRoot>> roots,
                 engine::Query<engine::Entity, engine::Mut<engine::ImageNode>, engine::With<EngineSplashLogo>> logos,
                 engine::Query<engine::Mut<engine::Window>, engine::With<engine::PrimaryWindow>> windows,
                 SplashReadiness readiness,
                 engine::ResMut<engine::NextState<client_state::ClientState>> next_state, engine::Commands commands);

void plugin(engine::App& app);

}  // namespace yeln_client::engine_splash
