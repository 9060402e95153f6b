/*
 * Checks the position reports to the server and the corrections coming back, first as rules on
 * plain values and then as systems in an app with one local player. On the way out, the player's
 * place, yaw and scene form a snapshot, and should_send decides whether it becomes a message. On
 * the way in, apply_server_position ignores a server position, snaps to it or starts a dash, which
 * dash_step then plays. Time is passed in or advanced by hand before each update, so the results
 * do not depend on the machine's speed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "net/movement_sync.hpp"
#include "../support/message_log.hpp"
#include "../support/server_event_fixture.hpp"

using namespace yeln_client;
using namespace yeln_client::net::movement_sync;
using client_state::ClientState;
using glm::vec3;

namespace {

// Path and id are set apart from each other, so a step can change the id alone and still has to
// count as a new scene.
MovementSnapshot at(vec3 p, float yaw, std::string path = "MAP\\10300.SCE", std::uint32_t id = 10300) {
    return MovementSnapshot{std::move(path), p, yaw, id};
}

}  // namespace

TEST(MovementSyncRules, SceneIdsFromPaths) {
    struct Case {
        const char* path;
        std::optional<std::uint32_t> id;
    };
    // The file name without its extension must be a whole decimal number that fits 32 unsigned
    // bits, with an optional plus. So 4294967295 is the last one accepted, one more gives no id,
    // and a trailing letter as in 12a spoils the number.
    const Case cases[] = {
        {"MAP\\10300.SCE", 10300u}, {"map/200.sce", 200u}, {"MAP\\+7.SCE", 7u},   {"MAP\\ABC.SCE", std::nullopt},
        {"MAP\\-1.SCE", std::nullopt}, {"MAP\\+.SCE", std::nullopt},           {"MAP\\.SCE", std::nullopt},
        {"MAP\\4294967295.SCE", 4294967295u}, {"MAP\\4294967296.SCE", std::nullopt}, {"MAP\\12a.SCE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(current_scene_id(c.path), c.id);
    }
}

TEST(MovementSyncRules, SendRuleReportsMovesTurnsScenesAndOneStop) {
    struct Step {
        MovementSnapshot snapshot;
        bool sent;
    };
    // Each snapshot is compared with the last one sent, not the last one looked at. The yaw 0.7 is
    // 0.9° from 359.8, which was sent, but only 0.6° from 0.1, which was refused; small turns
    // therefore add up until one is reported.
    const Step steps[] = {
        {at({0, 0, 0}, 359.8f), true},               // nothing sent yet
        {at({0, 0, 0}, 0.1f), false},                 // 0.3° across the wrap
        {at({0, 0, 0}, 0.7f), true},                  // 0.9° from the last one sent
        {at({0.005f, 0, 0.005f}, 0.7f), false},       // 0.007 units
        {at({0.2f, 0, 0}, 0.7f), true},               // moved
        {at({0.4f, 0, 0}, 0.7f), true},
        {at({0.4f, 0, 0}, 0.7f), true},               // one more right after stopping
        {at({0.4f, 0, 0}, 0.7f), false},
        {at({0.4f, 0, 0}, 0.7f, "MAP\\200.SCE", 200), true},
        {at({0.4f, 0, 0}, 0.7f, "MAP\\200.SCE", 201), true},
    };
    // One state runs through all the steps, so their order matters, and should_send may be asked
    // only once per step because the answer changes what it remembers.
    MovementTransmissionState s;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.should_send(steps[i].snapshot), steps[i].sent);
    }
    s.clear();
    // After clear the snapshot goes out like a first one, though it equals the last one sent.
    EXPECT_TRUE(s.should_send(at({0.4f, 0, 0}, 0.7f, "MAP\\200.SCE", 201)));
}

TEST(MovementSyncRules, CorrectionsSnapBeyondHalfAUnitAndDashesIgnoreStalePositions) {
    const vec3 local{10, 0, 10};
    struct Case {
        PendingForcedMovementCorrection pending;
        vec3 server;
        double now;
        CorrectionOutcome outcome;
    };
    // A dash predicted from x = 10 to x = 20, whose window closes at 2.2 s. The finished copy
    // differs only in no longer waiting for the server's dash.
    const PendingForcedMovementCorrection predicted{.dash_origin = vec3{10, 0, 10}, .target = vec3{20, 0, 10},
                                                    .expires_at = 2.2, .awaiting_server_dash = true};
    PendingForcedMovementCorrection finished = predicted;
    finished.awaiting_server_dash = false;
    // Exactly half a unit is still tolerated and 0.51 snaps. Nearness to the dash's start is
    // judged on the ground plane: 11.7 with a height of 5 is 1.7 away there and stale, though more
    // than 5 away in space. Once the dash is finished, a position 5 units from the target is
    // ignored instead of snapped to.
    const Case cases[] = {
        {{}, {10.5f, 0, 10}, 1.0, CorrectionOutcome::Nothing},
        {{}, {10.51f, 0, 10}, 1.0, CorrectionOutcome::Snap},
        {{}, {10, 0.6f, 10}, 1.0, CorrectionOutcome::Snap},  // three-dimensional distance
        {predicted, {11.7f, 5, 10}, 1.0, CorrectionOutcome::Stale},  // still near the start
        {predicted, {15, 0, 10}, 1.0, CorrectionOutcome::StartDash},
        {predicted, {15, 0, 10}, 2.3, CorrectionOutcome::Snap},       // the window closed
        {finished, {25, 0, 10}, 1.0, CorrectionOutcome::Stale},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Worked on as a copy, because applying a position can change the pending correction.
        PendingForcedMovementCorrection p = cases[i].pending;
        EXPECT_EQ(apply_server_position(p, local, cases[i].server, cases[i].now), cases[i].outcome);
    }

    // Dash timing: distance / 30 within 0.16 … 0.38 s, smoothstep along it.
    struct Dash {
        vec3 server;
        double duration;
    };
    // From x = 10 the distances are 3, 6 and 30 units. At 30 units a second these take 0.1 s,
    // raised to 0.16; 0.2 s, kept; and 1 s, cut to 0.38.
    for (const Dash d : {Dash{{13, 0, 10}, 0.16}, Dash{{16, 0, 10}, 0.2}, Dash{{40, 0, 10}, 0.38}}) {
        PendingForcedMovementCorrection p = predicted;
        ASSERT_EQ(apply_server_position(p, local, d.server, 1.0), CorrectionOutcome::StartDash);
        EXPECT_NEAR(p.dash_duration, d.duration, 1e-6);
        EXPECT_TRUE(p.dash_active);
        // Smoothstep gives one half at half the time, so the player is midway between start and
        // server position.
        const auto half = dash_step(p, 1.0 + d.duration / 2);
        ASSERT_TRUE(half);
        EXPECT_NEAR(half->position.x, (10 + d.server.x) / 2, 1e-4f);
        EXPECT_FALSE(half->finished);
        // At a quarter of the time smoothstep gives 3·0.25² − 2·0.25³ = 0.15625. For the dash to
        // 16 that is x = 10.9375, where an even speed would give 11.5.
        const auto quarter = dash_step(p, 1.0 + d.duration / 4);
        EXPECT_NEAR(quarter->position.x, 10 + (d.server.x - 10) * 0.15625f, 1e-4f);
        EXPECT_TRUE(dash_step(p, 1.0 + d.duration)->finished);
    }
    // After a dash, a position near the target moves the target; a stale one near the start does not.
    PendingForcedMovementCorrection p = finished;
    apply_server_position(p, local, {20.5f, 0, 10}, 1.0);
    EXPECT_EQ(p.target, (vec3{20.5f, 0, 10}));
    apply_server_position(p, local, {11, 0, 10}, 1.0);
    // The second call starts from the target the first one moved, so 20.5 has to survive it.
    EXPECT_EQ(p.target, (vec3{20.5f, 0, 10}));
}

TEST(MovementSyncRules, ReportedYawIsTheTurnLessHalfATurn) {
    // The glm constructor takes w first, so this is no turn at all: 0 − 180 = −180. The quarter
    // turn about y below gives 90 − 180 = −90.
    EXPECT_NEAR(reported_yaw_degrees(glm::quat(1, 0, 0, 0)), -180.0f, 1e-3f);
    EXPECT_NEAR(reported_yaw_degrees(glm::angleAxis(std::numbers::pi_v<float> / 2, vec3{0, 1, 0})), -90.0f, 1e-3f);
}

namespace {

// Stands both in the session and in the events; a statement moves the player only when the two ids
// agree.
const char* const LOCAL_ID = "00000000-0000-4000-8000-000000000001";

// The three systems over one local player on scene 10300.
struct SyncApp {
    engine::App app;
    engine::Entity player;
    explicit SyncApp(std::string scene = "MAP\\10300.SCE") {
        app.insert_resource(engine::Time<>{});
        app.add_messages<yeln_net_client::ServerWorldEvent, yeln_net_client::SendWorldMessage>();
        app.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(LOCAL_ID)});
        app.insert_state(ClientState::InGame);
        scene_loader::SceneTerrain terrain;
        terrain.scene_path = std::move(scene);
        app.insert_resource(std::move(terrain));
        app.add_plugins(plugin);
        app.init_resource<test_support::Seen<yeln_net_client::SendWorldMessage>>();
        // Recording runs in Last, after the frame's other work, and keeps the messages of all
        // frames. reports() is therefore a total since the app was built, and tests compare it
        // with an earlier count.
        app.add_systems(engine::Last, test_support::record<yeln_net_client::SendWorldMessage>);
        player = app.world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(10, 0, 10));
    }
    void frame(double seconds = 1.0 / 60.0) {
        // The clock moves before the update, so the systems see this frame's time. The ASSERT
        // below leaves only this helper when it fails; the calling test goes on.
        app.world().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update().has_value());
    }
    void move_to(vec3 p) { app.world().get_mut<engine::Transform>(player).write().translation = p; }
    vec3 position() { return app.world().get<engine::Transform>(player)->translation; }
    std::size_t reports() { return app.world().get_resource<test_support::Seen<yeln_net_client::SendWorldMessage>>()->all.size(); }
    void server_transform(std::string id, vec3 p, std::uint32_t scene = 10300) {
        yeln_protocol::presence::PlayerTransformEvent e;
        e.character_id = std::move(id);
        e.position = {p.x, p.y, p.z};
        e.scene_id = scene;
        // The path stays that of 10300 even when another scene id is passed, so such a statement
        // differs from the current scene by its id alone.
        e.scene_path = "MAP\\10300.SCE";
        app.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {yeln_protocol::server_to_client::ServerToClient{e}});
    }
};

}  // namespace

TEST(MovementSyncSystems, ReportsAtMostTenTimesASecondWhileWalkingAndNoneStanding) {
    SyncApp t;
    for (int i = 0; i < 120; ++i) {  // two seconds of walking at 60 frames a second
        // 0.05 units a frame is 3 units a second, about 0.3 between two report ticks, so each tick
        // finds a move worth sending.
        t.move_to({10 + i * 0.05f, 0, 10});
        t.frame();
    }
    // Two seconds at ten a second make 20; one fewer is allowed for where the ticks fall between
    // frames.
    EXPECT_GE(t.reports(), 19u);
    EXPECT_LE(t.reports(), 20u);
    const std::size_t walking = t.reports();
    // 24 frames are 0.4 s, room for about four ticks, so more than the two allowed reports would
    // show.
    for (int i = 0; i < 24; ++i) t.frame();
    const std::size_t stopped = t.reports();
    EXPECT_LE(stopped, walking + 2) << "at most the last move and one stationary report";
    const auto& seen = t.app.world().get_resource<test_support::Seen<yeln_net_client::SendWorldMessage>>()->all;
    const auto position_of = [&](std::size_t i) {
        return std::get<yeln_protocol::client_to_server::Position>(seen[i].message.payload).position;
    };
    // Guards the index size − 2 below, which would wrap around on a shorter list.
    ASSERT_GE(seen.size(), 2u);
    // Two equal positions at the end show that the stop itself was reported once more after the
    // last move.
    EXPECT_EQ(position_of(seen.size() - 1), position_of(seen.size() - 2));
    for (int i = 0; i < 120; ++i) t.frame();
    EXPECT_EQ(t.reports(), stopped) << "none while standing";
}

TEST(MovementSyncSystems, LocalPositionStatementsForceAReportAndSnapOnlyBeyondTheTolerance) {
    SyncApp t;
    // 0.2 s lets the opening report go out, so that the count taken next is settled.
    for (int i = 0; i < 12; ++i) t.frame();
    const std::size_t before = t.reports();
    t.server_transform("someone-else", {50, 0, 50});
    t.frame();
    EXPECT_EQ(t.position(), (vec3{10, 0, 10}));
    t.server_transform(LOCAL_ID, {10.5f, 0, 10});
    // Seven frames are about 0.117 s: room for one report tick, but not for two.
    for (int i = 0; i < 7; ++i) t.frame();
    EXPECT_EQ(t.position(), (vec3{10, 0, 10}));  // within half a unit: the prediction stands
    EXPECT_EQ(t.reports(), before + 1) << "the statement forced a fresh report";
    t.server_transform(LOCAL_ID, {10.51f, 0, 10});
    t.frame();
    EXPECT_EQ(t.position(), (vec3{10.51f, 0, 10}));
    // The place is some 42 units away, far beyond the tolerance, so only the differing scene id
    // keeps the player where it is.
    t.server_transform(LOCAL_ID, {40, 0, 40}, 200);  // another scene: only the report is forced
    t.frame();
    EXPECT_EQ(t.position(), (vec3{10.51f, 0, 10}));
}

TEST(MovementSyncSystems, ScenesWithoutANumberAndTheLoginSceneAreNeverReported) {
    std::vector<std::string> lines;
    struct Capture : engine::log::Layer {
        std::vector<std::string>* out;
        explicit Capture(std::vector<std::string>* o) : out(o) {}
        void on_record(const engine::log::Record& r) override {
            // Filtered by target, so that lines logged by other parts of the app do not disturb
            // the count.
            if (r.target == LOG_TARGET) out->push_back(r.message);
        }
    };
    const auto id = engine::log::add_layer(std::make_shared<Capture>(&lines));
    SyncApp t("MAP\\ABC.SCE");
    for (int i = 0; i < 60; ++i) {
        // The player keeps moving for a whole second, so reports would be due throughout; only the
        // scene without a number holds them back.
        t.move_to({10 + i * 0.1f, 0, 10});
        t.frame();
    }
    engine::log::remove_layer(id);
    EXPECT_EQ(t.reports(), 0u);
    EXPECT_EQ(lines.size(), 1u) << "said once, not every report tick";

    // This path does hold a valid number, so here the reports are held back for the scene itself
    // and not because no id could be read.
    SyncApp login("MAP\\100.SCE");
    for (int i = 0; i < 30; ++i) login.frame();
    EXPECT_EQ(login.reports(), 0u);
}

TEST(MovementSyncSystems, APortalTaxiOrDashSuppressesReportsAndTheNextOneIsAlwaysSent) {
    SyncApp t;
    for (int i = 0; i < 12; ++i) t.frame();
    const std::size_t first = t.reports();
    // A player who has never moved sends one report and no second one for standing still.
    EXPECT_EQ(first, 1u);
    t.app.world().insert_resource(net::server_event_apply::SceneTransitionInProgress{.portal_transition = true});
    for (int i = 0; i < 12; ++i) t.frame();
    EXPECT_EQ(t.reports(), first);
    // Inserting the default value replaces the resource and so ends the transition.
    t.app.world().insert_resource(net::server_event_apply::SceneTransitionInProgress{});
    for (int i = 0; i < 7; ++i) t.frame();
    EXPECT_EQ(t.reports(), first + 1) << "the same position, sent again after the transition";
    // A transition asked for earlier in the frame holds the reports before its mirror says so.
    scene_portals::ScenePortals portals;
    // Only the portals carry a transition now; the resource used above stays cleared, so this
    // source has to hold the reports by itself.
    portals.transition = scene_portals::PortalTransition{.transition_id = "t", .target_scene_path = "MAP\\10500.SCE"};
    t.app.world().insert_resource(std::move(portals));
    // The move makes a report due, so an unchanged count proves that it was held and not merely
    // unneeded.
    t.move_to({11, 0, 10});
    for (int i = 0; i < 12; ++i) t.frame();
    EXPECT_EQ(t.reports(), first + 1) << "a position went up during the transition";
    t.app.world().insert_resource(scene_portals::ScenePortals{});
    for (int i = 0; i < 7; ++i) t.frame();
    EXPECT_EQ(t.reports(), first + 2);

    // The late expiry keeps the window open for the whole test. The server's x = 16 is 6 units
    // from the dash's start, far enough to count as the dash and not as a stale position.
    t.app.world().insert_resource(PendingForcedMovementCorrection{
        .dash_origin = vec3{10, 0, 10}, .target = vec3{20, 0, 10}, .expires_at = 100.0, .awaiting_server_dash = true});
    t.server_transform(LOCAL_ID, {16, 0, 10});
    t.frame();
    EXPECT_TRUE(t.app.world().get_resource<PendingForcedMovementCorrection>()->dash_active);
    const std::size_t during = t.reports();
    for (int i = 0; i < 30; ++i) t.frame();  // half a second: the dash of 0.2 s is over
    EXPECT_NEAR(t.position().x, 16.0f, 1e-4f);
    EXPECT_FALSE(t.app.world().get_resource<PendingForcedMovementCorrection>()->dash_active);
    // Reports resume after the dash. The count is a lower bound, since a stationary report may
    // follow the one for the new place.
    EXPECT_GE(t.reports(), during + 1);
}

TEST(MovementSyncSystems, WithTheWorldEventsAPositionStatementMovesTheLocalPlayerOnlyByTheCorrectionRule) {
    engine::App app;
    server_event_fixture::build_app(app, ClientState::InGame, "MAP\\10300.SCE",
                                    yeln_types::CharacterId::parse(LOCAL_ID));
    app.add_plugins(plugin);
    const engine::Entity player = app.world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(10, 0, 10));
    // Each place is stated twice, as a position event and as a transform event, with an update
    // after each. Neither kind may move the local player around the correction rule.
    const auto send = [&](vec3 p) {
        yeln_protocol::presence::PlayerPositionEvent e;
        e.player.character.id = LOCAL_ID;
        e.player.position = {p.x, p.y, p.z};
        e.player.scene_id = 10300;
        e.player.scene_path = "MAP\\10300.SCE";
        app.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {yeln_protocol::server_to_client::ServerToClient{e}});
        ASSERT_TRUE(app.update().has_value());
        yeln_protocol::presence::PlayerTransformEvent t;
        t.character_id = LOCAL_ID;
        t.position = {p.x, p.y, p.z};
        t.scene_id = 10300;
        t.scene_path = "MAP\\10300.SCE";
        app.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {yeln_protocol::server_to_client::ServerToClient{t}});
        ASSERT_TRUE(app.update().has_value());
    };
    ASSERT_TRUE(app.update().has_value());
    // 0.4 units lies within the tolerance of half a unit, so the predicted place stands after both
    // events.
    send({10.4f, 0, 10});
    EXPECT_EQ(app.world().get<engine::Transform>(player)->translation, (vec3{10, 0, 10}));
    // During a predicted dash's window nothing snaps either, however far.
    app.world().insert_resource(PendingForcedMovementCorrection{.dash_origin = vec3{10, 0, 10}, .target = vec3{20, 0, 10},
                                                                .expires_at = 100.0, .awaiting_server_dash = true});
    // One unit would snap without a dash. Here it is still near the dash's start at x = 10, so it
    // is taken for a stale position.
    send({11, 0, 10});
    EXPECT_EQ(app.world().get<engine::Transform>(player)->translation, (vec3{10, 0, 10}));
}
