/*
 * Checks the leave from gameplay to the login or character screen on two levels. The first tests
 * call advance_leave directly with a hand-built transition, a time in seconds and a
 * LeaveReadiness, so each limit is hit exactly and no app is needed. The later ones run the plugin
 * in a headless LeaveApp, where frame() moves the real clock and the phase goes from Capturing
 * through LoadingScene and Presenting back to Idle. advance_leave changes the transition it is
 * given, so the calls inside one test build on each other and cannot be reordered. The virtual
 * game clock is paused meanwhile and must end as it was before.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "session/gameplay_leave.hpp"

using namespace yeln_client;
using namespace yeln_client::gameplay_leave;
using client_state::ClientState;

namespace {

// Begins in Capturing, the first phase of a leave. Tests of later phases overwrite `phase`
// afterwards; cover, settle_start and resumed keep their defaults.
GameplayLeaveTransition started(GameplayLeaveDestination destination, float at, bool was_paused = false) {
    GameplayLeaveTransition t;
    t.destination = destination;
    t.phase = LeavePhase::Capturing;
    t.started = at;
    t.was_paused = was_paused;
    return t;
}

// The state is a parameter because the scene can be ready while the client state has not switched
// yet, and the timeline test needs both moments.
LeaveReadiness all_ready(ClientState state) {
    return {.scene_ready = true, .state = state, .form_ready = true, .camera_ready = true, .preview_ready = true};
}

}  // namespace

// The limit counts from `started` and includes its end: from 1.0, the time 2.9 is 1.9 s in and
// still waits, 3.0 is exactly 2 s and gives up. The idle transition shows that the phase is
// checked as well as the elapsed time.
TEST(GameplayLeave, ScreenshotWaitFallsBackAfterTwoSeconds) {
    auto t = started(GameplayLeaveDestination::Login, 1.0f);
    EXPECT_FALSE(advance_leave(t, 2.9f, {}).screenshot_timed_out);
    EXPECT_TRUE(advance_leave(t, 3.0f, {}).screenshot_timed_out);
    GameplayLeaveTransition idle;
    EXPECT_FALSE(advance_leave(idle, 100.0f, {}).screenshot_timed_out);
}

TEST(GameplayLeave, PresentationTimeline) {
    auto t = started(GameplayLeaveDestination::CharacterSelect, 0.0f, true);
    t.phase = LeavePhase::LoadingScene;
    // Scene 100 not there yet: the transition waits without limit.
    EXPECT_FALSE(advance_leave(t, 30.0f, {}).scene_ready);
    // Reaching Presenting sets `started` anew, here to 31.0, so the 30 s spent waiting for the
    // scene do not count towards the eight seconds a destination has to settle.
    EXPECT_TRUE(advance_leave(t, 31.0f, all_ready(ClientState::InGame)).scene_ready);
    EXPECT_EQ(t.phase, LeavePhase::Presenting);
    EXPECT_FLOAT_EQ(t.started, 31.0f);
    // The state has not switched yet: wait; then the clock resumes first, alone.
    EXPECT_FALSE(advance_leave(t, 31.1f, all_ready(ClientState::InGame)).resume_clock);
    // The resume is reported in a step of its own, which is why the settle time starts only with
    // the next call, at 31.3.
    EXPECT_TRUE(advance_leave(t, 31.2f, all_ready(ClientState::CharacterSelect)).resume_clock);
    // Ready, then briefly not: the settle time starts again.
    EXPECT_FALSE(advance_leave(t, 31.3f, all_ready(ClientState::CharacterSelect)).finished);
    // The settle time is 0.25 s without a break. It starts at 31.3, is cleared at 31.5 by the
    // hidden form and starts again at 31.6, so 31.8 (0.2 s) is too early and 31.9 (0.3 s)
    // finishes. Had it not been cleared, the call at 31.6 would already have finished.
    auto hidden = all_ready(ClientState::CharacterSelect);
    hidden.form_ready = false;
    advance_leave(t, 31.5f, hidden);
    EXPECT_FALSE(t.settle_start);
    EXPECT_FALSE(advance_leave(t, 31.6f, all_ready(ClientState::CharacterSelect)).finished);
    EXPECT_FALSE(advance_leave(t, 31.8f, all_ready(ClientState::CharacterSelect)).finished);
    // No world exists here, so any recognisable entity will do: advance_leave only hands it back,
    // and despawning it is left to the caller.
    t.cover = engine::Entity::PLACEHOLDER;
    const auto end = advance_leave(t, 31.9f, all_ready(ClientState::CharacterSelect));
    EXPECT_TRUE(end.finished);
    EXPECT_FALSE(end.warn_unsettled);
    EXPECT_TRUE(end.repause_clock) << "a game paused before the leave is paused again";
    EXPECT_EQ(end.cover_to_despawn, engine::Entity::PLACEHOLDER);
    // Compared as a whole, so a field that keeps its value after the end fails here before it can
    // leak into the next leave.
    EXPECT_EQ(t, GameplayLeaveTransition{});
}

TEST(GameplayLeave, ADestinationThatNeverSettlesIsRevealedAfterEightSeconds) {
    // In the second round everything becomes ready at exactly 8.0 s. The limit still wins: the
    // warning comes in both rounds.
    for (const bool ready_late : {false, true}) {
        auto t = started(GameplayLeaveDestination::Login, 0.0f);
        t.phase = LeavePhase::Presenting;
        // With the clock marked as resumed, the first call is not spent on the resume step.
        t.resumed = true;
        LeaveReadiness none{.state = ClientState::LoginScreen};
        EXPECT_FALSE(advance_leave(t, 7.9f, none).warn_unsettled);
        const auto at_eight = advance_leave(t, 8.0f, ready_late ? all_ready(ClientState::LoginScreen) : none);
        EXPECT_TRUE(at_eight.warn_unsettled);
        EXPECT_FALSE(at_eight.finished);
        EXPECT_FALSE(advance_leave(t, 8.1f, none).warn_unsettled) << "warned once";
        // The warning at 8.0 also starts the settle time, so the end comes at 8.25 although
        // nothing is ready. The clock is not paused again because was_paused is false.
        const auto end = advance_leave(t, 8.25f, none);
        EXPECT_TRUE(end.finished);
        EXPECT_FALSE(end.repause_clock);
    }
}

namespace {

// Registers by hand the resources, messages and state used around the plugin, with no window and
// no network. The tests then play the outside world: they move the clock, insert the loaded scene
// and trigger the screenshot.
struct LeaveApp {
    engine::App app;
    LeaveApp() {
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Time<engine::Real>>();
        app.init_resource<engine::Time<engine::Virtual>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<scene_state::PendingSceneLoad>();
        app.init_resource<scene_loader::SceneLoadProgress>();
        app.init_resource<loading_screen::GameplayEntryLoading>();
        app.init_resource<GameplayLeaveRequested>();
        app.init_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>();
        app.init_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>();
        app.init_resource<net::character_flow::CharacterSelectUiState>();
        app.insert_resource(auth_scene::AuthCameraPlayback{});
        // Starts at 1 so that the change to 0 on arrival at the login scene can be seen.
        app.insert_resource(CameraMode{1});
        app.add_message<yeln_net_client::LogoutRequested>();
        app.add_message<yeln_net_client::CharacterListRequested>();
        app.init_state<ClientState>();
        app.add_plugins(plugin);
        // Both systems have to be in the schedule for the order test at the end, which looks up
        // their positions.
        app.add_systems(engine::Update, scene_loader::load_scene, character_preview::tick_character_preview);
    }
    engine::World& world() { return app.world(); }
    void enter_game() {
        frame();  // the first frame enters the start state; requests count from the next
        // set() only asks for the state; the frame after it makes the switch.
        world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::InGame);
        frame();
    }
    // The real clock moves by a fixed step, whatever the speed of the machine. The limits of the
    // leave run on it, so they pass even while the game clock is paused.
    void frame(float real_dt = 0.1f) {
        world().get_resource_mut<engine::Time<engine::Real>>()->update_with_duration(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(real_dt)));
        ASSERT_TRUE(app.update());
    }
    GameplayLeaveTransition& leave() { return *world().get_resource_mut<GameplayLeaveTransition>(); }
    engine::Time<engine::Virtual>& game_clock() { return *world().get_resource_mut<engine::Time<engine::Virtual>>(); }
};

}  // namespace

namespace {

// Starts a leave from a one-shot system, as the in-game menu does.
struct StartRequest {
    // Empty means that nothing is asked for. A test fills it in, and the next frame uses it up.
    std::optional<GameplayLeaveDestination> destination;
    bool refused = false;
};
// A start needs Commands and GameplayLeaveStart, which a system receives as parameters, so the
// tests pass their wish through this resource.
void start_from_menu(engine::Commands commands, GameplayLeaveStart start, engine::ResMut<StartRequest> request) {
    if (!request->destination) return;
    const bool ok = start_gameplay_leave(commands, start, *request->destination);
    // Clears the destination together with storing the answer. Otherwise the next frame would try
    // again and overwrite `refused`.
    request.write() = StartRequest{std::nullopt, !ok};
}

std::size_t covers(engine::World& w) { return engine::query<engine::Entity, engine::With<GameplayLeaveCover>>(w).count(); }

}  // namespace

// Walks through a whole leave twice, with the game clock running and paused beforehand. The
// waiting loops are bounded so that a stuck phase fails instead of hanging: 25 frames of 0.1 s
// cover the 2 s wait, 100 frames the 8.25 s until the reveal.
TEST(GameplayLeave, HeadlessLeaveToLoginWithoutAScreenshot) {
    for (const bool paused_before : {false, true}) {
        LeaveApp t;
        t.app.init_resource<StartRequest>();
        t.app.add_systems(engine::Update, start_from_menu);
        t.enter_game();
        // Has to come before the start, since the leave restores the pause it found at that
        // moment.
        if (paused_before) t.game_clock().pause();
        t.world().get_resource_mut<StartRequest>()->destination = GameplayLeaveDestination::Login;
        t.frame();
        EXPECT_EQ(t.leave().phase, LeavePhase::Capturing);
        EXPECT_TRUE(t.game_clock().is_paused());
        EXPECT_TRUE(t.world().get_resource<GameplayLeaveRequested>()->value);
        // A second start while this one runs is refused.
        t.world().get_resource_mut<StartRequest>()->destination = GameplayLeaveDestination::CharacterSelect;
        t.frame();
        EXPECT_TRUE(t.world().get_resource<StartRequest>()->refused);

        // No window here, so no shot: after 2 s the plain black cover and scene 100.
        for (int i = 0; i < 25 && t.leave().phase == LeavePhase::Capturing; ++i) t.frame();
        EXPECT_EQ(t.leave().phase, LeavePhase::LoadingScene);
        EXPECT_EQ(covers(t.world()), 1u);
        EXPECT_EQ(t.world().get_resource<scene_state::PendingSceneLoad>()->path, "MAP\\100.SCE");
        EXPECT_EQ(t.world().get_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>()->screen,
                  yeln_dfm_client::controller::screen_state::DfmScreenState::Login);

        // Plays the part of the finished scene load. The path equals the one requested above.
        scene_loader::SceneTerrain login;
        login.scene_path = "MAP\\100.SCE";
        t.world().insert_resource(std::move(login));
        t.frame();
        EXPECT_EQ(t.leave().phase, LeavePhase::Presenting);
        EXPECT_EQ(t.world().get_resource<CameraMode>()->value, 0);
        // One step per frame: the scene's arrival leads to the state switch, and only a later
        // frame that sees the new state resumes the clock.
        t.frame();
        EXPECT_EQ(t.world().get_resource<engine::State<ClientState>>()->get(), ClientState::LoginScreen);
        t.frame();
        EXPECT_FALSE(t.game_clock().is_paused()) << "the game clock runs while the destination is shown";
        // Nothing is ever ready here: revealed 8 s in, plus the 0.25 s settle.
        for (int i = 0; i < 100 && t.leave().phase != LeavePhase::Idle; ++i) t.frame();
        EXPECT_EQ(t.leave().phase, LeavePhase::Idle);
        EXPECT_EQ(covers(t.world()), 0u);
        EXPECT_EQ(t.game_clock().is_paused(), paused_before);
    }
}

TEST(GameplayLeave, TheShotBecomesTheCoverOnlyWhileCapturing) {
    LeaveApp t;
    t.enter_game();
    t.leave() = started(GameplayLeaveDestination::CharacterSelect, 0.0f);
    const auto shot = t.world().spawn(engine::Node{});
    engine::observe(t.world(), shot, capture_gameplay_leave_cover);
    engine::trigger(t.world(), engine::ScreenshotCaptured{engine::Image::solid(1, 2, 3)}, shot);
    // The results are checked without a frame in between, so the commands queued by the observer
    // are applied here.
    t.app.world().flush();
    EXPECT_EQ(t.leave().phase, LeavePhase::LoadingScene);
    ASSERT_TRUE(t.leave().cover);
    EXPECT_TRUE(t.world().get<engine::ImageNode>(*t.leave().cover));
    // A late shot (phase 2) changes nothing.
    engine::trigger(t.world(), engine::ScreenshotCaptured{engine::Image::solid(1, 2, 3)}, shot);
    t.app.world().flush();
    EXPECT_EQ(covers(t.world()), 1u);
}

// Builds the schedule without running a frame and compares positions. Coming after both systems,
// the leave sees what they did in the same frame.
TEST(GameplayLeave, RunsAfterTheSceneLoaderAndThePreview) {
    LeaveApp t;
    ASSERT_TRUE(t.app.build());
    const auto update = t.app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    // Systems are looked up by their full names as text, so renaming a function or namespace has
    // to be followed here.
    const int leave = update->index_of("yeln_client::gameplay_leave::advance_gameplay_leave_transition");
    ASSERT_GE(leave, 0);
    EXPECT_GT(leave, update->index_of("yeln_client::scene_loader::load_scene"));
    EXPECT_GT(leave, update->index_of("yeln_client::character_preview::tick_character_preview"));
}
