/*
 * Takes the player out of the world to the login or character select screen behind a full-screen
 * cover. start_gameplay_leave freezes the virtual clock and asks for a screenshot; the shot, or a
 * timeout without one, lays the cover and queues the login scene. After that
 * advance_gameplay_leave_transition runs on each update: it gathers what is ready, lets
 * advance_leave decide the step, and carries out the flags it returns. GameplayLeaveTransition
 * holds the shared state and moves from Idle through Capturing, LoadingScene and Presenting back
 * to Idle. Waits are measured on the real clock, since the virtual one stands still for much of
 * the way.
 */
#include "session/gameplay_leave.hpp"

#include "core/game_keys.hpp"
#include "engine/app/schedule.hpp"
#include "engine/log/log.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"

namespace yeln_client::gameplay_leave {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

std::string_view to_string(GameplayLeaveDestination destination) {
    return destination == GameplayLeaveDestination::Login ? "Login" : "CharacterSelect";
}

// The mappings here treat whatever is not Login as CharacterSelect. Screen, state and form have to
// stay in step: Presenting waits for the state, then checks the camera and the form against the
// same destination.
DfmScreenState destination_screen(GameplayLeaveDestination destination) {
    return destination == GameplayLeaveDestination::Login ? DfmScreenState::Login : DfmScreenState::CharacterSelect;
}

ClientState destination_state(GameplayLeaveDestination destination) {
    return destination == GameplayLeaveDestination::Login ? ClientState::LoginScreen : ClientState::CharacterSelect;
}

std::string_view destination_form(GameplayLeaveDestination destination) {
    return destination == GameplayLeaveDestination::Login ? game_keys::LOGIN_FORM
                                                          : game_keys::HERO_SELECT_FORM;
}

// Decides without touching the engine: it changes only `t` and reports the rest as flags for the
// caller. An idle transition, or one without a destination, gives an empty step.
LeaveStep advance_leave(GameplayLeaveTransition& t, float now, const LeaveReadiness& ready) {
    LeaveStep step;
    if (t.phase == LeavePhase::Idle || !t.destination) return step;
    switch (t.phase) {
        case LeavePhase::Capturing:
            // The caller lays the black cover and loads scene 100 (phase 2).
            step.screenshot_timed_out = now - t.started >= SCREENSHOT_WAIT_SECS;
            return step;
        case LeavePhase::LoadingScene:
            // This phase has no time limit: the cover stays up until the scene is there.
            if (!ready.scene_ready) return step;
            t.phase = LeavePhase::Presenting;
            // The clock starts again here, so a slow scene load does not use up the presentation's
            // time.
            t.started = now;
            t.settle_start.reset();
            step.scene_ready = true;
            return step;
        case LeavePhase::Presenting: break;
        case LeavePhase::Idle: return step;
    }
    // The state change was only requested when the scene became ready, so readiness is not judged
    // until the state has really switched. The time spent waiting still counts towards `elapsed`.
    if (ready.state != destination_state(*t.destination)) return step;
    // Done once per leave. Returning here leaves the settle check to a later call, after the
    // virtual clock has been resumed.
    if (!t.resumed) {
        t.resumed = true;
        step.resume_clock = true;
        return step;
    }
    step.elapsed = now - t.started;
    const bool all_ready = ready.form_ready && ready.camera_ready && ready.preview_ready;
    const bool overdue = step.elapsed >= PRESENTATION_WAIT_SECS;
    if (!all_ready && !overdue) {
        // Readiness must hold without a break. If everything is ready at 20.4, drops out before
        // SETTLE_SECS have passed and returns at 20.6, the wait counts from 20.6. Once overdue
        // this reset is no longer reached, so the cover cannot be held up forever.
        t.settle_start.reset();
        return step;
    }
    // Must come before settle_start is filled in on the next line; that is what keeps the warning
    // to a single one.
    if (overdue && !t.settle_start) step.warn_unsettled = true;
    if (!t.settle_start) t.settle_start = now;
    if (now - *t.settle_start < SETTLE_SECS) return step;
    step.finished = true;
    // The saved pause state and the cover have to be copied out before the reset below wipes them.
    step.repause_clock = t.was_paused;
    step.cover_to_despawn = t.cover;
    t = GameplayLeaveTransition{};
    return step;
}

// The black background is opaque, so the cover hides the scene change even when there is no image
// to put on it.
engine::Entity spawn_cover(engine::Commands& commands, std::optional<engine::Handle<engine::Image>> image) {
    auto cover = commands.spawn(GameplayLeaveCover{},
                                engine::Node{.position_type = engine::PositionType::Absolute,
                                             .width = engine::percent(100),
                                             .height = engine::percent(100)},
                                engine::BackgroundColor{{0.0, 0.0, 0.0, 1.0}},
                                engine::GlobalZIndex{COVER_GLOBAL_Z}, engine::Interaction::None,
                                engine::Name{std::string(COVER_NAME)});
    if (image) cover.insert(engine::ImageNode(*image));
    return cover.id();
}

// Both destinations load the same scene; only the screen differs.
void begin_auth_scene_load(GameplayLeaveTransition& transition, GameplayLeaveDestination destination,
                           DfmCurrentScreen& screen, scene_state::PendingSceneLoad& pending) {
    screen.screen = destination_screen(destination);
    scene_state::queue_initial_scene(pending, std::string(game_keys::LOGIN_SCENE_PATH));
    transition.phase = LeavePhase::LoadingScene;
    engine::log::info(LOG_TARGET, "[GAMEPLAY LEAVE] Frozen-frame cover ready; loading scene 100 for {}",
                      to_string(destination));
}

namespace {

// The cover laid and scene 100 asked for, written only where values change.
void lay_cover_and_load(engine::Commands& commands, std::optional<engine::Handle<engine::Image>> image,
                        engine::ResMut<GameplayLeaveTransition>& transition, engine::ResMut<DfmCurrentScreen>& screen,
                        engine::ResMut<scene_state::PendingSceneLoad>& pending) {
    // `destination` must be set, which both callers check. The work is done on copies so that
    // set_if_neq can compare them with the current values.
    GameplayLeaveTransition next = *transition;
    DfmCurrentScreen next_screen = *screen;
    scene_state::PendingSceneLoad next_pending = *pending;
    next.cover = spawn_cover(commands, std::move(image));
    begin_auth_scene_load(next, *next.destination, next_screen, next_pending);
    transition.set_if_neq(std::move(next));
    screen.set_if_neq(next_screen);
    pending.set_if_neq(std::move(next_pending));
}

}  // namespace

void capture_gameplay_leave_cover(engine::Trigger<engine::ScreenshotCaptured> shot, engine::Commands commands,
                                  engine::ResMut<engine::Assets<engine::Image>> images,
                                  engine::ResMut<GameplayLeaveTransition> transition,
                                  engine::ResMut<DfmCurrentScreen> screen,
                                  engine::ResMut<scene_state::PendingSceneLoad> pending) {
    // A shot that comes after the 2 s fall-back finds phase 2 and is dropped.
    if (transition->phase != LeavePhase::Capturing || !transition->destination) return;
    // The image is added only after the phase check, so a dropped shot leaves no asset behind.
    const auto handle = images.write().add(shot->image);
    lay_cover_and_load(commands, handle, transition, screen, pending);
}

// Returns false and changes nothing while a leave is already running, so a repeated request sends
// no second logout or list request.
bool start_gameplay_leave(engine::Commands& commands, GameplayLeaveStart& start, GameplayLeaveDestination destination) {
    if (start.transition->phase != LeavePhase::Idle) return false;
    start.entry.write().cancel();
    GameplayLeaveTransition next;
    next.destination = destination;
    next.phase = LeavePhase::Capturing;
    next.started = start.real->elapsed_secs();
    // Read before the pause below; otherwise each leave would look as if it had begun paused, and
    // the clock would be stopped again at the end.
    next.was_paused = start.virt->is_paused();
    start.transition.set_if_neq(next);
    if (!start.virt->is_paused()) start.virt.write().pause();
    commands.spawn(engine::Screenshot::primary_window()).observe(capture_gameplay_leave_cover);
    start.leave_requested.set_if_neq(GameplayLeaveRequested{true});
    if (destination == GameplayLeaveDestination::Login) {
        start.logout.write(yeln_net_client::LogoutRequested{});
    } else {
        start.character_list.write(yeln_net_client::CharacterListRequested{});
    }
    return true;
}

namespace {

// A missing registry, instance or node counts as not shown, which holds the presentation back
// until its deadline.
bool form_shown(const LeaveScene& scene, std::string_view form) {
    if (!scene.registry) return false;
    const auto instance = scene.registry->get_instance(form);
    if (!instance) return false;
    const auto node = scene.nodes.get(*instance);
    return node && (*node)->display != engine::Display::None;
}

// Login needs no preview, and neither does an account with no characters or no selection state.
// Otherwise one posed model is enough.
bool preview_ready(const LeaveScene& scene, GameplayLeaveDestination destination) {
    if (destination == GameplayLeaveDestination::Login) return true;
    if (!scene.select || scene.select->characters.empty()) return true;
    for (auto [instance, pose, children] : scene.previews) {
        if (loading_screen::is_posed_model(instance, pose, children.size())) return true;
    }
    return false;
}

}  // namespace

void advance_gameplay_leave_transition(engine::Commands commands, engine::Res<engine::Time<engine::Real>> real,
                                       engine::ResMut<engine::Time<engine::Virtual>> virt,
                                       engine::ResMut<GameplayLeaveTransition> transition,
                                       engine::Res<engine::State<ClientState>> state,
                                       engine::ResMut<engine::NextState<ClientState>> next_state,
                                       engine::ResMut<DfmCurrentScreen> screen, engine::ResMut<CameraMode> camera_mode,
                                       LeaveScene scene) {
    if (transition->phase == LeavePhase::Idle || !transition->destination) return;
    const GameplayLeaveDestination destination = *transition->destination;
    const float now = real->elapsed_secs();

    LeaveReadiness ready;
    // The terrain must belong to the login scene and its loading must be over; the old world's
    // terrain fails the path test.
    ready.scene_ready = scene.terrain &&
                        scene_state::scene_paths_match(scene.terrain->scene_path,
                                                       game_keys::LOGIN_SCENE_PATH) &&
                        !(scene.progress && scene.progress->is_loading(game_keys::LOGIN_SCENE_PATH));
    ready.state = state->get();
    // In the other phases these flags keep their defaults, as advance_leave reads them only while
    // presenting.
    if (transition->phase == LeavePhase::Presenting) {
        ready.form_ready = form_shown(scene, destination_form(destination));
        ready.camera_ready = scene.camera && scene.camera->is_ready_for(destination_screen(destination));
        ready.preview_ready = preview_ready(scene, destination);
    }

    GameplayLeaveTransition next = *transition;
    const LeaveStep step = advance_leave(next, now, ready);
    if (step.screenshot_timed_out) {
        engine::log::warn(LOG_TARGET, "[GAMEPLAY LEAVE] Screenshot timed out; using an opaque handoff cover.");
        lay_cover_and_load(commands, std::nullopt, transition, screen, scene.pending);
        // `next` is now out of date: it still says Capturing and has no cover. Writing it back
        // would undo what lay_cover_and_load just stored.
        return;
    }
    transition.set_if_neq(next);
    if (step.scene_ready) {
        camera_mode.set_if_neq(CameraMode{0});
        // advance_leave waits for this very state, so both must take it from destination_state.
        next_state.write().set(destination_state(destination));
        engine::log::info(LOG_TARGET, "[GAMEPLAY LEAVE] Scene 100 ready; preparing {} presentation",
                          to_string(destination));
    }
    if (step.resume_clock && virt->is_paused()) virt.write().resume();
    if (step.warn_unsettled) {
        engine::log::warn(LOG_TARGET,
                          "[GAMEPLAY LEAVE] {} presentation did not fully settle within {:.1f}s; revealing the "
                          "completed auth scene without waiting longer (form_ready={}, camera_ready={}, "
                          "preview_ready={}).",
                          to_string(destination), step.elapsed, ready.form_ready, ready.camera_ready,
                          ready.preview_ready);
    }
    if (step.finished) {
        if (step.cover_to_despawn) commands.entity(*step.cover_to_despawn).try_despawn();
        // Puts the clock back as it was before the leave: a game that was already paused is paused
        // again.
        if (step.repause_clock && !virt->is_paused()) virt.write().pause();
        engine::log::info(LOG_TARGET, "[GAMEPLAY LEAVE] {} presentation ready; frozen-frame cover removed",
                          to_string(destination));
    }
}

void plugin(engine::App& app) {
    app.init_resource<GameplayLeaveTransition>();
    // Runs after scene loading, the auth camera and the preview, so the readiness checks follow
    // their work in the same update.
    app.add_systems(engine::Update,
                    engine::system(advance_gameplay_leave_transition)
                        .after(scene_loader::load_scene)
                        .after(engine::pending_system("yeln_client::auth_scene::tick_auth_camera_playback"))
                        .after(character_preview::tick_character_preview));
}

}  // namespace yeln_client::gameplay_leave
