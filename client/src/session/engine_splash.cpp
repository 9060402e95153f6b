/*
 * Runs the boot splash from its spawn on entering the Splash state to its removal after the fade.
 * On each Update, tick_splash boils the state of the login scene, camera and form down to two
 * flags, passes them with the frame time to advance_splash, and carries out the step it gets back:
 * a warning, a state change, new alphas or the despawn. The timeline itself touches nothing but
 * EngineSplashState, so it can be stepped without a world or a window. That resource is also the
 * on switch: once it is removed, tick_splash returns at once.
 */
#include "session/engine_splash.hpp"

#include <algorithm>
#include <limits>

#include "core/game_keys.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/interaction.hpp"
#include "platform/panic.hpp"
#include "scene/embedded_assets.hpp"

namespace yeln_client::engine_splash {

using client_state::ClientState;

// The clock and the ready count move first, then the fade may start, and a fade that starts now
// also takes this frame's dt. With dt 0.25 the alphas run about 0.67, 0.33 and 0, and the third of
// those frames reports finished.
SplashStep advance_splash(EngineSplashState& state, float dt, bool scene_ready, bool frame_ready) {
    SplashStep step;
    if (!(dt > 0.0f)) dt = 0.0f;  // negative or NaN: the clocks stand still
    state.elapsed += dt;
    if (scene_ready && !state.login_requested) {
        state.login_requested = true;
        step.request_login = true;
    }
    if (frame_ready) {
        // Stops at the maximum, since a wrap to 0 would read as a broken run of ready frames.
        if (state.ready_frames < std::numeric_limits<std::uint32_t>::max()) ++state.ready_frames;
    } else {
        // One frame that is not ready restarts the count: 29 ready frames and a miss leave 0.
        state.ready_frames = 0;
    }
    if (!state.fade_started && state.elapsed >= MIN_DISPLAY_SECS &&
        (state.ready_frames >= READY_FRAMES || state.elapsed >= FALLBACK_SECS)) {
        state.fade_started = true;
        // A full ready count implies frame_ready, so only the fallback time leads here. If the
        // scene never came, the login screen is requested now, as the fade would otherwise uncover
        // a game still in the Splash state.
        if (!frame_ready) {
            step.warn_timed_out = true;
            if (!state.login_requested) {
                state.login_requested = true;
                step.request_login = true;
            }
        }
    }
    if (state.fade_started) {
        state.fade_elapsed += dt;
        step.fading = true;
        step.alpha = std::clamp(1.0f - state.fade_elapsed / FADE_SECS, 0.0f, 1.0f);
        step.finished = state.fade_elapsed >= FADE_SECS;
    }
    return step;
}

bool login_scene_ready(const scene_loader::SceneTerrain* terrain, bool any_animated_thing) {
    return terrain != nullptr && terrain->scene_path == game_keys::LOGIN_SCENE_PATH &&
           terrain->auth_screen == yeln_dfm_client::controller::screen_state::DfmScreenState::Login &&
           any_animated_thing;
}

bool login_form_shown(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                      const engine::Query<const engine::Node&>& nodes) {
    // A form without an instance, or whose node is not found, counts as hidden and keeps the frame
    // from being ready.
    const auto instance = registry.get_instance(game_keys::LOGIN_FORM);
    if (!instance) return false;
    const auto node = nodes.get(*instance);
    return node && (*node)->display != engine::Display::None;
}

void spawn_splash(engine::Commands commands, engine::Res<engine::Assets<engine::Image>> images) {
    if (!images->contains(embedded_assets::engine_logo().id())) {
        panic::panic("embedded_assets::register_images() was not called");
    }
    commands.insert_resource(EngineSplashState{});
    // The pointer passes the splash by: a press under it reaches the login
    // screen whole (raising its window too), as it does once the splash is gone.
    commands
        .spawn(EngineSplashRoot{},
               engine::Node{.position_type = engine::PositionType::Absolute,
                            .width = engine::percent(100),
                            .height = engine::percent(100),
                            .align_items = engine::AlignItems::Center,
                            .justify_content = engine::JustifyContent::Center},
               engine::BackgroundColor{{0.0, 0.0, 0.0, 1.0}}, engine::GlobalZIndex{ROOT_GLOBAL_Z},
               engine::Pickable::ignore())
        .with_children([](engine::ChildSpawner& children) {
            children.spawn(EngineSplashLogo{},
                           engine::ImageNode(embedded_assets::engine_logo()),
                           engine::Node{.width = engine::px(500),
                                        .min_width = engine::px(280),
                                        .max_width = engine::vw(82)},
                           engine::GlobalZIndex{LOGO_GLOBAL_Z}, engine::Pickable::ignore());
        });
}

void tick_splash(engine::Res<engine::Time<>> time, engine::ResMutOpt<EngineSplashState> state,
                 engine::Query<engine::Entity, engine::Mut<engine::BackgroundColor>, engine::With<EngineSplashRoot>> roots,
                 engine::Query<engine::Entity, engine::Mut<engine::ImageNode>, engine::With<EngineSplashLogo>> logos,
                 engine::Query<engine::Mut<engine::Window>, engine::With<engine::PrimaryWindow>> windows,
                 SplashReadiness readiness, engine::ResMut<engine::NextState<ClientState>> next_state,
                 engine::Commands commands) {
    if (!state) return;
    // The window stays hidden until the root entity exists, so it does not open before there is a
    // layer to cover the scene.
    if (!roots.is_empty()) {
        if (auto window = windows.single(); window && !(*window)->visible) window->write().visible = true;
    }
    const bool scene_ready = login_scene_ready(readiness.terrain ? &readiness.terrain.get() : nullptr,
                                               !readiness.animated.is_empty());
    const bool camera_ready =
        readiness.camera &&
        readiness.camera->is_ready_for(yeln_dfm_client::controller::screen_state::DfmScreenState::Login);
    const bool form_shown = readiness.registry && login_form_shown(readiness.registry.get(), readiness.nodes);
    // Past the login screen its scene and form may be gone, so the state alone makes the frame
    // ready. The minimum time and the run of 30 frames still apply.
    const bool past_login = readiness.client_state && readiness.client_state->get() != ClientState::Splash &&
                            readiness.client_state->get() != ClientState::LoginScreen;
    const bool frame_ready = past_login || (scene_ready && camera_ready && form_shown);

    const SplashStep step = advance_splash(state.write(), time->delta_secs(), scene_ready, frame_ready);
    if (step.warn_timed_out) {
        engine::log::warn(LOG_TARGET, "Splash readiness timed out; revealing the login screen after fallback delay");
    }
    if (step.request_login) next_state.write().set(ClientState::LoginScreen);
    if (step.fading) {
        const double alpha = step.alpha;
        for (auto [entity, colour] : roots) {
            (void)entity;
            // Written only when the alpha differs, so an unchanged colour is not marked as
            // changed.
            colour.set_if_neq(engine::BackgroundColor{{0.0, 0.0, 0.0, alpha}});
        }
        for (auto [entity, image] : logos) {
            (void)entity;
            if (image->color != engine::gpu::Color{1.0, 1.0, 1.0, alpha}) image.write().color = {1.0, 1.0, 1.0, alpha};
        }
    }
    if (step.finished) {
        // Without the resource the next tick stops at its first check, so the despawns are queued
        // once.
        commands.remove_resource<EngineSplashState>();
        for (auto [entity, image] : logos) {
            (void)image;
            commands.entity(entity).try_despawn();
        }
        for (auto [entity, colour] : roots) {
            (void)colour;
            commands.entity(entity).try_despawn();
        }
    }
}

void plugin(engine::App& app) {
    app.add_systems(engine::OnEnter{ClientState::Splash}, spawn_splash);
    // Runs in every state: the splash itself requests LoginScreen and then has to go on counting
    // and fading there.
    app.add_systems(engine::Update, tick_splash);
}

}  // namespace yeln_client::engine_splash
