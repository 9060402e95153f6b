/*
 * Checks the loading screen at two levels: pure rules called directly with small tables, and whole
 * views run frame by frame in a headless app with a hand-driven clock. The app tests start a world
 * entry or a portal transition, then play loader, server and player by changing shared resources
 * between frames. Results come back through the loading state, the form's display mode, the
 * transition flags and messages recorded over the whole test. Frame counts matter: at the default
 * 0.1 s per frame, a loop of 20 frames is 2 s of view time, enough to pass the load delay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>

#include "../support/message_log.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "scene/loading_screen.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "world_objects/portal_visuals.hpp"

using namespace yeln_client;
using namespace yeln_client::loading_screen;
using yeln_dfm_client::controller::loading::DfmLoadingState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
namespace lifecycle = yeln_dfm_client::form::lifecycle;

// The number is the file name without its folder and ending, read as an unsigned 32-bit value. A
// leading plus is accepted, while an empty stem, letters, an inner minus and 99999999999 (above
// 4294967295) give no number rather than a partial or wrapped one.
TEST(LoadingScreenRules, SceneNumbersAndBackgroundPictures) {
    const struct {
        const char* path;
        std::optional<std::uint32_t> number;
    } numbers[] = {{"MAP\\10300.SCE", 10300}, {"MAP\\+7.SCE", 7}, {"MAP\\TOWN.SCE", std::nullopt},
                   {"MAP\\.SCE", std::nullopt}, {"MAP\\99999999999.SCE", std::nullopt}, {"MAP\\1-2.SCE", std::nullopt}};
    for (const auto& c : numbers) EXPECT_EQ(scene_number_from_path(c.path), c.number) << c.path;
    const struct {
        std::uint32_t scene, picture;
    } pictures[] = {{10300, 5}, {1, 26}, {100, 31}, {0, 0}};
    for (const auto& c : pictures) EXPECT_EQ(background_number(c.scene), c.picture) << c.scene;
}

// Before the load is requested the goal climbs with time: 3 at 0 s, 9.5 at 0.6 s and 16 from the
// end of the delay on, which fits 3 + 13 × elapsed / 1.2. After the load, an entry passes the
// steps 84, 91, 97 and 99 as the player is spawned, ready and settled. A portal goes straight to
// 99 because it has no player steps.
TEST(LoadingScreenRules, ProgressGoals) {
    const struct {
        GoalInputs in;
        double goal;
    } cases[] = {
        {{.load_requested = false, .elapsed = 0.0f}, 3.0},
        {{.load_requested = false, .elapsed = 0.6f}, 9.5},
        {{.load_requested = false, .elapsed = 5.0f}, 16.0},
        {{.load_requested = true, .target_loaded = false, .load_fraction = 0.5f}, 49.0},
        {{.kind = LoadingKind::Portal, .load_requested = true, .target_loaded = true}, 99.0},
        {{.load_requested = true, .target_loaded = true}, 84.0},
        {{.load_requested = true, .target_loaded = true, .player_spawned = true}, 91.0},
        {{.load_requested = true, .target_loaded = true, .player_spawned = true, .player_ready = true}, 97.0},
        {{.load_requested = true, .target_loaded = true, .player_spawned = true, .player_ready = true, .player_settled = true}, 99.0},
    };
    // The inputs are floats and the goals doubles, so 0.6f cannot give exactly 9.5; the tolerance
    // absorbs that.
    for (const auto& c : cases) EXPECT_NEAR(progress_goal(c.in), c.goal, 1e-4);
}

TEST(LoadingScreenRules, TheFigureEasesUpNeverDownAndStopsAt99) {
    // 2 towards 16 in one 0.1 s frame: 2 + 0.1 × (14 × 1.4 + 24).
    EXPECT_NEAR(ease_displayed_percent(2.0, 16.0, 0.1f), 2.0 + 0.1 * (14.0 * 1.4 + 24.0), 1e-6);
    EXPECT_DOUBLE_EQ(ease_displayed_percent(50.0, 16.0, 0.1f), 50.0);  // a lower goal does not pull it down
    // Both the goal of 120 and the ten-second step would carry the figure past the end, so this
    // pins the cap at 99.
    EXPECT_DOUBLE_EQ(ease_displayed_percent(98.0, 120.0, 10.0f), 99.0);
    // A figure that is not finite restarts at 0. The zero frame time keeps the easing from adding
    // to it, so the reset itself is visible.
    EXPECT_DOUBLE_EQ(ease_displayed_percent(std::nan(""), 50.0, 0.0f), 0.0);
    EXPECT_DOUBLE_EQ(ease_displayed_percent(std::numeric_limits<double>::infinity(), 50.0, 0.0f), 0.0);
    // A negative frame time counts as no step. Taken literally it would give 10 - (40 × 1.4 + 24)
    // = -70, and the figure would run backwards.
    EXPECT_DOUBLE_EQ(ease_displayed_percent(10.0, 50.0, -1.0f), 10.0);
}

TEST(LoadingScreenRules, EmblemQuartersAndTheDarkestStill) {
    // 1 × 1: four 1 × 1 frames, only the first has the pixel.
    const std::vector<std::uint8_t> one{200, 100, 50, 255};
    const auto tiny = cut_emblem(1, 1, one);
    ASSERT_TRUE(tiny);
    // Half of a width of 1 would be 0 in whole numbers, yet a frame is still one pixel wide.
    // Quarters 1 to 3 then lie outside the sheet and come out clear.
    EXPECT_EQ(tiny->frame_width, 1u);
    EXPECT_EQ(tiny->frames[0].pixels, one);
    for (int f = 1; f < 4; ++f) EXPECT_EQ(tiny->frames[f].pixels, std::vector<std::uint8_t>(4, 0));
    // The three clear frames hold colour 0, 0, 0, which is darker than the pixel, but clear pixels
    // do not count towards the still.
    EXPECT_EQ(tiny->still.pixels, one);

    // 2 × 2: one pixel per quarter; the still takes the darkest visible colour
    // and the greatest alpha.
    const std::vector<std::uint8_t> sheet{
        255, 255, 255, 100,  10, 10, 10, 50,  // top left, top right
        0, 0, 0, 0,          90, 90, 90, 200,  // bottom left (clear), bottom right
    };
    const auto cut = cut_emblem(2, 2, sheet);
    ASSERT_TRUE(cut);
    // Frames run in reading order, so frame 1 is the top right quarter.
    EXPECT_EQ(cut->frames[1].pixels, (std::vector<std::uint8_t>{10, 10, 10, 50}));
    // Colour and alpha come from different quarters: 10, 10, 10 is the darkest of the three
    // visible pixels, and 200 is the alpha of the bottom right one. The bottom left is darker
    // still but has alpha 0, so it is passed over.
    EXPECT_EQ(cut->still.pixels, (std::vector<std::uint8_t>{10, 10, 10, 200}));
    // A 2 × 2 sheet needs 16 bytes and gets 4.
    EXPECT_FALSE(cut_emblem(2, 2, one));  // pixels that do not fit the size
    // An empty sheet is refused although its zero bytes do fit its size.
    EXPECT_FALSE(cut_emblem(0, 0, {}));
}

TEST(LoadingScreenRules, BackgroundHalvesSideBySide) {
    const RgbaPicture left{1, 2, {1, 1, 1, 1, 2, 2, 2, 2}};
    const RgbaPicture right{2, 1, {3, 3, 3, 3, 4, 4, 4, 4}};
    // The widths add up, 1 + 2 = 3, and the height is that of the taller picture, 2. The shorter
    // right half is aligned to the top, and the row below it is filled with clear pixels.
    const auto out = compose_side_by_side(left, right);
    EXPECT_EQ(out.width, 3u);
    EXPECT_EQ(out.height, 2u);
    EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{1, 1, 1, 1, 3, 3, 3, 3, 4, 4, 4, 4,  //
                                                     2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
}

namespace {

using test_support::Seen;

// The loading screen in a headless app with a fake clock: no game data, a
// bare node standing in for the loading form.
struct LoadingApp {
    engine::App app;
    // Spawned hidden, so shown() can turn true only after something in the app changes the node's
    // display mode.
    engine::Entity form;
    // `before`: systems registered ahead of the screen's, as the form framework's are.
    explicit LoadingApp(bool with_form = true, const std::function<void(engine::App&)>& before = {}) {
        // The clock is a plain resource that frame() moves by hand, so delays and time-outs pass
        // without real waiting.
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<scene_state::PendingSceneLoad>();
        app.init_resource<scene_loader::SceneLoadProgress>();
        app.init_resource<DfmLoadingState>();
        app.init_resource<lifecycle::DfmFormRegistry>();
        // Gameplay is the screen an entry needs before it may end. Tests that hold the view open
        // replace this resource.
        app.insert_resource(DfmCurrentScreen{DfmScreenState::Gameplay});
        app.insert_resource(yeln_net_client::NetConnectionState::InGame);
        app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
        app.add_message<lifecycle::DfmFormOpened>();
        app.add_message<lifecycle::DfmFormToggled>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<yeln_net_client::WorldDisconnected>();
        app.init_resource<Seen<yeln_net_client::SendWorldMessage>>();
        app.init_resource<Seen<lifecycle::DfmFormToggled>>();
        // The recorders gather messages over all frames, so a count of 1 later means once in the
        // whole test, not once in the last frame.
        app.add_systems(engine::Last, test_support::record<yeln_net_client::SendWorldMessage>, test_support::record<lifecycle::DfmFormToggled>);
        // The hook runs before the plugin is added, which lets a test register its own systems
        // ahead of the screen's.
        if (before) before(app);
        app.add_plugins(plugin);
        form = world().spawn(engine::Node{.display = engine::Display::None});
        // With with_form false the node exists but is not registered, so the screen cannot find a
        // form while shown() still has a valid entity to read.
        if (with_form) world().get_resource_mut<lifecycle::DfmFormRegistry>()->instances["FORMLOADING.DFM"] = form;
    }
    engine::World& world() { return app.world(); }
    float now() { return world().get_resource<engine::Time<>>()->elapsed_secs(); }
    // Moves the clock first, so the systems of this update already see the new time. A failing
    // ASSERT leaves just this helper, not the test that called it.
    void frame(float dt = 0.1f) {
        world().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt)));
        ASSERT_TRUE(app.update());
    }
    GameplayEntryLoading& entry() { return *world().get_resource_mut<GameplayEntryLoading>(); }
    const net::server_event_apply::SceneTransitionInProgress& transition() {
        return *world().get_resource<net::server_event_apply::SceneTransitionInProgress>();
    }
    // Writable because the tests act as the loader: clearing it means the request was taken, and
    // setting its error means the load failed.
    scene_state::PendingSceneLoad& pending() { return *world().get_resource_mut<scene_state::PendingSceneLoad>(); }
    const DfmLoadingState& state() { return *world().get_resource<DfmLoadingState>(); }
    bool shown() { return world().get<engine::Node>(form)->display != engine::Display::None; }
    // Counts the SceneReady messages among everything sent to the world so far, and checks on the
    // way that each asks for a fresh snapshot.
    std::size_t scene_ready_sent() {
        std::size_t n = 0;
        for (const auto& m : world().get_resource<Seen<yeln_net_client::SendWorldMessage>>()->all) {
            if (const auto* ready = std::get_if<yeln_protocol::client_to_server::SceneReady>(&m.message.payload)) {
                EXPECT_TRUE(ready->refresh_snapshot);
                ++n;
            }
        }
        return n;
    }
    // Inserting the terrain resource is what a finished load looks like to the screen; its path
    // tells which scene arrived.
    void load_terrain(std::string path) {
        scene_loader::SceneTerrain terrain;
        terrain.scene_path = std::move(path);
        world().insert_resource(std::move(terrain));
    }
    // A local player whose model child has started its clip and posed a bone.
    void spawn_posed_player() {
        const auto player = world().spawn(PlayerCharacter{});
        runtime_thing_asset::AnimatedThingPose pose;
        // The second matrix is not the identity, so the pose differs from an untouched one, and
        // the instance time of 0.5 s below shows a clip that has left its start.
        pose.node_world_matrices = {glm::mat4(1.0f), glm::mat4(2.0f)};
        runtime_thing_asset::AnimatedThingInstance instance;
        instance.time = 0.5f;
        const auto model = world().spawn(instance, std::move(pose), engine::ChildOf{player});
        world().spawn(engine::ChildOf{model});
    }
};

}  // namespace

TEST(EntryLoadingScreen, WorldEntryRunsFromBeginToTheEnd) {
    LoadingApp t;
    const auto cover = t.world().spawn(engine::Node{});
    // The cover is an ordinary entity handed over to the view, which removes it when the form
    // appears or the view is cancelled.
    t.entry().begin_with_cover("MAP\\10300.SCE", t.now(), cover);
    t.frame();
    EXPECT_TRUE(t.shown());
    EXPECT_TRUE(t.transition().entry_loading) << "world events wait while the view is up";
    EXPECT_FALSE(t.world().is_alive(cover)) << "the cover goes once the form shows";
    EXPECT_TRUE(t.state().visible);
    EXPECT_EQ(t.state().destination_name, "Scene 10300");
    EXPECT_EQ(t.state().status, "Reading data. Please wait.");

    // Five grace frames, then nothing is asked of the loader before 1.2 s.
    for (int i = 0; i < 5; ++i) t.frame();
    // Six frames have run by now, about 0.6 s, so the grace frames are used up while the 1.2 s
    // delay is not.
    EXPECT_EQ(t.entry().grace_frames, 0u);
    EXPECT_FALSE(t.entry().load_requested);
    // Eight more frames bring the clock to about 1.4 s, leaving room for rounding in the summed
    // frame times.
    for (int i = 0; i < 8 && !t.entry().load_requested; ++i) t.frame();
    ASSERT_TRUE(t.entry().load_requested);
    EXPECT_EQ(t.pending().path, "MAP\\10300.SCE");
    EXPECT_GE(t.now() - t.entry().started_at, LOAD_DELAY_SECS);

    // The loader takes it and finishes: sceneReady once, with a fresh snapshot.
    t.pending() = {};
    // The loaded path differs from the requested one in case and in its slash, so the match has to
    // ignore both.
    t.load_terrain("map/10300.sce");
    t.frame();
    t.frame();
    // The terrain was present in both frames, yet the message goes out once; a second one would
    // ask the server for another snapshot.
    EXPECT_EQ(t.scene_ready_sent(), 1u);
    ASSERT_TRUE(t.entry().loaded_at);

    // Without a posed player the figure waits below the end.
    for (int i = 0; i < 40; ++i) t.frame();
    EXPECT_TRUE(t.entry().target);
    // 84 is the goal of a loaded scene without a player, and four seconds of easing must not pass
    // it.
    EXPECT_LE(t.state().progress, 84.0 + 1e-9);
    double last = t.state().progress;
    t.spawn_posed_player();
    // The bound of 60 frames turns a view that never ends into a failure instead of an endless
    // loop.
    for (int i = 0; i < 60 && t.entry().target; ++i) {
        t.frame();
        EXPECT_GE(t.state().progress, last);
        last = t.state().progress;
    }
    EXPECT_FALSE(t.entry().target) << "the view ends once the player is posed and settled";
    t.frame();
    EXPECT_FALSE(t.transition().entry_loading);
    EXPECT_FALSE(t.shown());
    EXPECT_FALSE(t.state().visible);
    // Easing stops at 99, so 100 marks a view that ran to its end; a cancelled one goes back to 0.
    EXPECT_DOUBLE_EQ(t.state().progress, 100.0);
    EXPECT_EQ(t.scene_ready_sent(), 1u);
}

TEST(EntryLoadingScreen, StaysUpUntilTheScreenIsGameplay) {
    LoadingApp t;
    t.world().insert_resource(DfmCurrentScreen{DfmScreenState::CharacterSelect});
    // Terrain and player are in place before the entry begins, which leaves the current screen as
    // the one condition still open.
    t.load_terrain("MAP\\10300.SCE");
    t.spawn_posed_player();
    t.entry().begin("MAP\\10300.SCE", t.now());
    // Eight seconds, past the load delay and still short of the time-out, since the view must be
    // running afterwards.
    for (int i = 0; i < 80; ++i) t.frame();
    EXPECT_TRUE(t.entry().target);
    EXPECT_LE(t.state().progress, 99.0);
    t.world().insert_resource(DfmCurrentScreen{DfmScreenState::Gameplay});
    t.frame();
    EXPECT_FALSE(t.entry().target);
}

TEST(EntryLoadingScreen, EndsEarlyWithAMessageOnFailureCloseSkipOrTimeout) {
    // Each case waits until the load has been requested, then causes one kind of ending. The
    // outcome must be the same for all four: view gone, form hidden, request cleared and one
    // system message.
    const struct {
        const char* what;
        std::function<void(LoadingApp&)> after_request;
    } cases[] = {
        {"failed load", [](LoadingApp& t) { t.pending() = {std::nullopt, "bad scene"}; }},
        {"world closed",
         [](LoadingApp& t) {
             t.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
         }},
        {"skipped load",
         [](LoadingApp& t) {
             auto& progress = *t.world().get_resource_mut<scene_loader::SceneLoadProgress>();
             progress.outcome = scene_loader::SceneLoadOutcome::WorldDisabled;
             // The outcome carries the path it belongs to, here the scene this entry is waiting
             // for.
             progress.outcome_path = "MAP\\10300.SCE";
         }},
        {"time-out", [](LoadingApp& t) { t.frame(TIMEOUT_SECS); }},
    };
    for (const auto& c : cases) {
        LoadingApp t;
        t.entry().begin("MAP\\10300.SCE", t.now());
        // Twenty frames are 2 s, which covers the 1.2 s delay before the request.
        for (int i = 0; i < 20 && !t.entry().load_requested; ++i) t.frame();
        ASSERT_TRUE(t.entry().load_requested) << c.what;
        c.after_request(t);
        t.frame();
        EXPECT_FALSE(t.entry().target) << c.what;
        EXPECT_FALSE(t.shown()) << c.what;
        EXPECT_FALSE(t.state().visible) << c.what;
        // Path and error are both back to empty, so neither can leak into the next entry.
        EXPECT_EQ(t.pending(), scene_state::PendingSceneLoad{}) << c.what;
        // Exactly one line, even for the time-out, where two frames pass after the limit is
        // reached.
        EXPECT_EQ(t.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines.size(), 1u) << c.what;
    }
}

TEST(EntryLoadingScreen, AStaleErrorDoesNotAbortTheNextEntry) {
    LoadingApp t;
    t.pending().error = "left over from an earlier request";
    // The old error is already there for a frame with no view running; the new entry has to clear
    // it instead of reading it as its own failure.
    t.frame();
    t.entry().begin("MAP\\10300.SCE", t.now());
    t.frame();
    EXPECT_TRUE(t.entry().target);
    EXPECT_FALSE(t.pending().error);
    // A close before the entry began is not this entry's.
    t.entry().cancel();
    t.frame();
    t.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    t.frame();
    t.entry().begin("MAP\\10301.SCE", t.now());
    t.frame();
    EXPECT_TRUE(t.entry().target);
}

TEST(EntryLoadingScreen, AMissingFormIsAskedForOncePerEntry) {
    LoadingApp t(false);
    t.entry().begin("MAP\\10300.SCE", t.now());
    // The form stays missing in all ten frames, so a request made per frame would be counted ten
    // times.
    for (int i = 0; i < 10; ++i) t.frame();
    EXPECT_EQ(t.world().get_resource<Seen<lifecycle::DfmFormToggled>>()->all.size(), 1u);
    EXPECT_TRUE(t.state().visible) << "the view still runs";
    t.entry().cancel();
    t.frame();
    t.entry().begin("MAP\\10300.SCE", t.now());
    t.frame();
    // The second entry asks again, so the note that the form was requested does not outlive the
    // entry it was made for.
    EXPECT_EQ(t.world().get_resource<Seen<lifecycle::DfmFormToggled>>()->all.size(), 2u);
}

TEST(EntryLoadingScreen, CancelEndsTheViewAndDropsTheCover) {
    LoadingApp t(false);  // the form never shows, so the cover stays up while the view runs
    const auto cover = t.world().spawn(engine::Node{});
    t.entry().begin_with_cover("MAP\\10300.SCE", t.now(), cover);
    t.frame();
    EXPECT_TRUE(t.world().is_alive(cover));
    // The call is given no world, so the cover can go and the state can reset only when the next
    // frame runs.
    t.entry().cancel();
    t.frame();
    EXPECT_FALSE(t.world().is_alive(cover));
    EXPECT_FALSE(t.state().visible);
    EXPECT_DOUBLE_EQ(t.state().progress, 0.0);
}

namespace {

// The loading screen with the portal module: a transition in progress is the
// view, ahead of any world entry.
struct PortalLoadingApp : LoadingApp {
    // The base registers its resources and the loading plugin first, and the portal plugin
    // follows.
    explicit PortalLoadingApp(const std::function<void(engine::App&)>& before = {}) : LoadingApp(true, before) {
        app.init_resource<scene_state::PendingGameplaySpawnOverride>();
        app.add_plugins(scene_portals::plugin);
    }
    scene_portals::ScenePortals& portals() { return *world().get_resource_mut<scene_portals::ScenePortals>(); }
    // Puts a transition in place as if the player had just stepped into a portal: waiting for the
    // server's answer, with the portals disarmed. The start time must come from the same clock
    // that frame() moves, or the time-out would be measured from the wrong moment.
    void fire(std::string id = "t-1") {
        portals().transition = scene_portals::PortalTransition{.transition_id = std::move(id),
                                                               .target_scene_path = "MAP\\10500.SCE",
                                                               .started_at = world().get_resource<engine::Time<>>()->elapsed_secs_f64()};
        portals().armed = false;
    }
    // Plays the server's answer. The id has to equal the one given to fire(), which is why both
    // share a default.
    void accept(std::string id = "t-1") {
        yeln_protocol::session::SceneTransitionAcceptedEvent a;
        a.transition_id = std::move(id);
        a.scene_path = "MAP\\10500.SCE";
        a.scene_id = 10500;
        a.position = {128.0f, 10.0f, 120.0f};
        portals().accept_server_transition(a, world().get_resource<engine::Time<>>()->elapsed_secs_f64());
    }
};

}  // namespace

TEST(PortalLoadingScreen, AnAcceptedTransitionLoadsTheDestinationAndEnds) {
    PortalLoadingApp t;
    // An entry is started as well, so two views compete and the test can see which one is shown
    // and which resumes.
    t.entry().begin("MAP\\10300.SCE", t.now());
    t.fire();
    t.frame();
    EXPECT_TRUE(t.shown());
    EXPECT_TRUE(t.transition().portal_transition) << "world events wait while it runs";
    EXPECT_EQ(t.state().destination_name, "Scene 10500") << "the portal's view comes first";
    // Two seconds pass, more than the entry's load delay, so what holds the load back here is the
    // missing answer and not the delay.
    for (int i = 0; i < 20; ++i) t.frame();
    EXPECT_FALSE(t.pending().path) << "nothing to load before the server's answer";
    EXPECT_LE(t.state().progress, 18.0 + 1e-9) << "waiting figure";

    t.accept();
    for (int i = 0; i < 10 && !t.pending().path; ++i) t.frame();
    EXPECT_EQ(t.pending().path, "MAP\\10500.SCE");
    // The spawn override takes scene id and position from the server's answer, so the player
    // appears where the server put them.
    EXPECT_EQ(t.world().get_resource<scene_state::PendingGameplaySpawnOverride>()->spawn,
              (scene_state::GameplaySpawnOverride{"MAP\\10500.SCE", 10500, {128.0f, 10.0f, 120.0f}, 0.0f}));

    t.pending() = {};
    t.load_terrain("MAP\\10500.SCE");
    // No player is ever spawned in this test, so an entry under the same conditions would wait at
    // 84.
    for (int i = 0; i < 40 && t.portals().transition; ++i) t.frame();
    EXPECT_FALSE(t.portals().transition) << "no player checks for a portal";
    EXPECT_EQ(t.scene_ready_sent(), 1u);
    t.frame();
    EXPECT_FALSE(t.transition().portal_transition);
    EXPECT_TRUE(t.entry().target) << "the entry's view resumes";
}

// A transition the server never answers, or whose session ends, must not
// keep the portals disarmed for ever: the cover gives up and drops it.
TEST(PortalLoadingScreen, UnansweredRefusedOrDisconnectedTransitionsEnd) {
    const struct {
        const char* what;
        std::function<void(PortalLoadingApp&)> then;
    } cases[] = {
        {"no answer", [](PortalLoadingApp& t) { t.frame(TIMEOUT_SECS); }},
        {"refusal", [](PortalLoadingApp& t) { t.portals().reject_server_transition("t-1", "closed"); }},
        {"world closed",
         [](PortalLoadingApp& t) {
             t.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
         }},
    };
    for (const auto& c : cases) {
        PortalLoadingApp t;
        t.fire();
        for (int i = 0; i < 20; ++i) t.frame();
        // Two seconds without an answer are not yet a reason to give up; this makes sure that the
        // case's own event ends the transition.
        ASSERT_TRUE(t.portals().transition) << c.what;
        c.then(t);
        t.frame();
        t.frame();
        EXPECT_FALSE(t.portals().transition) << c.what;
        EXPECT_FALSE(t.transition().portal_transition) << c.what;
        EXPECT_FALSE(t.shown()) << c.what;
        EXPECT_FALSE(t.portals().armed) << c.what << ": re-armed only by stepping out";
    }
}

// The first frame of a portal's view already names where it leads, though
// the form still holds the texts of the entry into the scene being left.
TEST(PortalLoadingScreen, TheFirstFrameNamesTheDestination) {
    // The label's controller is registered ahead of the plugin, the unfavourable order: if it also
    // ran first, the label would show the state of the frame before.
    PortalLoadingApp t([](engine::App& app) {
        app.add_systems(engine::Update, yeln_dfm_client::controller::loading::tick_loading_controller);
    });
    const engine::Entity area =
        t.world().spawn(yeln_dfm_client::widget::DfmControl{.class_name = "GUILabel", .name = "LabelLoadingArea"},
                        yeln_dfm_client::widget::DfmControlOwner{t.form}, engine::Node{}, engine::ChildOf{t.form});
    // The text is read from a child of the label, not from the label itself. The fallback string
    // makes a missing caption readable in a failure.
    const auto shown_area = [&] {
        if (const auto* kids = t.world().get<engine::Children>(area))
            for (const engine::Entity c : *kids)
                if (const auto* caption = t.world().get<yeln_dfm_client::widget::DfmCaption>(c)) return caption->text;
        return std::string("<none>");
    };
    t.entry().begin("MAP\\10300.SCE", t.now());
    t.frame();
    t.frame();
    // Proves that the old text really is on the label; without it the last check could pass on a
    // form that had never been filled.
    ASSERT_EQ(shown_area(), "Forward Scene 10300");
    t.entry().cancel();
    t.frame();
    ASSERT_FALSE(t.shown());
    t.fire();
    // A single frame on purpose: after a second one, a late update would go unnoticed.
    t.frame();
    ASSERT_TRUE(t.shown());
    EXPECT_EQ(shown_area(), "Forward Scene 10500");
}

