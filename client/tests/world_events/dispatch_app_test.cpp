/*
 * Runs the server-event intake inside an engine app and checks the resources and entities it
 * leaves behind. A test queues events as ServerWorldEvent messages, runs a frame so that the
 * intake reads them, then inspects the result. Events that cannot apply yet wait in
 * DeferredWorldEvents, and later events can queue up behind them so that arrival order survives.
 * Tests imitate a finished scene load by writing the path into SceneTerrain, after which the next
 * frame releases what was held. Other cases raise session messages or state changes and check what
 * is cleared.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
#include "../support/server_event_fixture.hpp"

using namespace yeln_client::net::server_event_apply;
namespace s2c = yeln_protocol::server_to_client;
namespace ctl = yeln_dfm_client::controller;
using s2c::ServerKind;
using s2c::ServerToClient;
using yeln_client::client_state::ClientState;
using yeln_net_client::ServerWorldEvent;

using namespace server_event_fixture;

namespace {

constexpr std::string_view SCENE = "MAP\\10300.SCE";
const std::string LOCAL_ID = "00000000-0000-0000-0000-000000000001";

// The intake with every resource its bundles borrow, in game on SCENE.
struct IntakeApp {
    engine::App app;
    explicit IntakeApp(ClientState state = ClientState::InGame, bool scene_loaded = true) {
        // With scene_loaded false the fixture gets no scene path at all, so events naming a scene
        // have nothing to match. The character id is the one self_record uses, which makes those
        // records speak of the local player.
        server_event_fixture::build_app(app, state, scene_loaded ? std::optional<std::string_view>(SCENE) : std::nullopt,
                                        yeln_types::CharacterId::parse(LOCAL_ID));
    }
    engine::World& world() { return app.world(); }
    template <class T>
    const T& res() {
        // T must already be in the world, because the pointer is dereferenced directly. A test
        // that needs a further resource inserts it first, as the predicted-actions test does.
        return *world().get_resource<T>();
    }
    template <class T>
    T& res_mut() {
        return *world().get_resource_mut_untracked<T>();
    }
    // Only queues the event; nothing is applied before the next frame(). Several sends ahead of
    // one frame reach the intake together, in call order.
    void send(ServerToClient event) { res_mut<engine::Messages<ServerWorldEvent>>().write(ServerWorldEvent{std::move(event)}); }
    // A failed ASSERT returns from this method only: the test is marked failed, but its remaining
    // lines still run.
    void frame() { ASSERT_TRUE(app.update()); }
    std::size_t held() { return res<DeferredWorldEvents>().events.size(); }
    template <class T>
    engine::Tick changed_tick() {
        // Two equal ticks taken around a frame mean that no tracked write touched the resource in
        // between, which comparing values could not show.
        return world().resource_box(engine::type_id<T>())->changed;
    }
};

// Pass another scene to get a record that has to wait for that scene; the default matches the one
// IntakeApp loads.
yeln_protocol::world::WorldPlayerDto self_record(std::uint32_t level, std::string_view scene = SCENE) {
    yeln_protocol::world::WorldPlayerDto self;
    self.scene_path = std::string(scene);
    self.character.id = LOCAL_ID;
    self.character.level = level;
    return self;
}
ServerToClient character_updated(std::uint32_t level) {
    return ServerToClient{yeln_protocol::presence::CharacterUpdatedEvent{self_record(level)}};
}
// An absent list and an empty one differ for monsters: nullopt leaves them standing, an empty
// vector removes them. For NPCs an absent list already removes every placement.
ServerToClient snapshot(std::uint32_t level, std::optional<std::vector<yeln_protocol::mob::WorldMobDto>> mobs,
                        std::optional<std::vector<yeln_protocol::npc::WorldNpcDto>> npcs) {
    yeln_protocol::snapshot::SnapshotEvent e;
    e.self_player = self_record(level);
    e.mobs = std::move(mobs);
    e.npcs = std::move(npcs);
    return ServerToClient{e};
}
yeln_protocol::npc::WorldNpcDto npc(std::string id) {
    yeln_protocol::npc::WorldNpcDto n;
    n.id = std::move(id);
    return n;
}

// Counts the messages the queue still keeps, not a total since the start: with the oldest id 0 and
// the next id 1 the answer is 1. Compare it soon after the frame that wrote them.
std::size_t level_ups(IntakeApp& t) {
    const auto& m = t.res<engine::Messages<LocalLevelUp>>();
    return m.next_id() - m.oldest_id();
}

struct WarnCapture : engine::log::Layer {
    std::vector<std::string> lines;
    void on_record(const engine::log::Record& r) override {
        // Filtering on target and level keeps other modules' records out, so the tests can assert
        // an exact number of lines.
        if (r.target == LOG_TARGET && r.level == engine::log::Level::Warn) lines.push_back(r.message);
    }
};

}  // namespace

// The transform arrives between chunks 0 and 2 of the same snapshot, so it must not be applied
// until the whole set is in.
TEST(ServerEventIntakeApp, MonsterEventsWaitForTheChunkedSnapshotAndKeepArrivalOrder) {
    IntakeApp t;
    t.frame();
    t.send(chunk(SCENE, 0, 3));
    t.send(mob_transform(SCENE));
    t.send(chunk(SCENE, 1, 3));
    t.send(chunk(SCENE, 2, 3));
    t.frame();
    // All three chunks came in one frame, so the count is back to 0, yet the transform stays held:
    // what was deferred is taken up again on the following frame, not in the one that completes
    // the snapshot.
    EXPECT_EQ(t.res<PendingMobSnapshotChunks>().remaining, 0u);
    ASSERT_EQ(t.held(), 1u);
    EXPECT_EQ(t.res<DeferredWorldEvents>().events.front().kind(), ServerKind::MobTransform);
    t.frame();
    EXPECT_EQ(t.held(), 0u);
}

TEST(ServerEventIntakeApp, AThrownAwayFirstChunkHoldsNothing) {
    IntakeApp t;
    t.frame();
    // This chunk is discarded, not held. Had it still started the count, the transform behind it
    // would wait for a snapshot that never completes.
    t.send(chunk("map\\100.sce", 0, 3));
    t.send(mob_transform(SCENE));
    t.frame();
    EXPECT_EQ(t.res<PendingMobSnapshotChunks>().remaining, 0u);
    EXPECT_EQ(t.held(), 0u);

    // A held first chunk still counts: its snapshot arrives once its scene does.
    t.send(chunk("MAP\\10400.SCE", 0, 2));
    t.send(mob_transform(SCENE));
    t.frame();
    // The count starts when the first chunk arrives, even though that chunk is itself held. The
    // two held events are the chunk and the transform, which waits although its own scene is
    // loaded.
    EXPECT_EQ(t.res<PendingMobSnapshotChunks>().remaining, 2u);
    EXPECT_EQ(t.held(), 2u);
}

TEST(ServerEventIntakeApp, OnlyTheServersWordOnThePlayerRequestsAScene) {
    IntakeApp t;
    t.frame();
    // Another player's arrival in an unloaded scene is held but must not pull the local player
    // there, so no load is requested.
    t.send(player_joined("MAP\\10400.SCE"));
    t.frame();
    EXPECT_FALSE(t.res<yeln_client::scene_state::PendingSceneLoad>().path);
    EXPECT_EQ(t.held(), 1u);
    t.send(ServerToClient{yeln_protocol::presence::CharacterUpdatedEvent{self_record(3, "MAP\\10400.SCE")}});
    t.frame();
    // The local player's own record does request the scene, with the path as sent, and is then
    // held behind the join, which makes two.
    EXPECT_EQ(t.res<yeln_client::scene_state::PendingSceneLoad>().path, std::optional<std::string>("MAP\\10400.SCE"));
    EXPECT_EQ(t.held(), 2u);
    // Once the scene is there both apply, in arrival order.
    t.res_mut<yeln_client::scene_loader::SceneTerrain>().scene_path = "map/10400.sce";
    t.frame();
    EXPECT_EQ(t.held(), 0u);
    EXPECT_EQ(t.res<AuthoritativeLevelState>().level, 3u);
}

TEST(ServerEventIntakeApp, OverflowDropsTheOldestWithARateLimitedWarning) {
    auto capture = std::make_shared<WarnCapture>();
    const auto id = engine::log::add_layer(capture);
    // No scene is loaded and the client is not in game, so each join is held and the queue can be
    // filled to its limit.
    IntakeApp t(ClientState::LoginScreen, false);
    t.frame();
    // Ids run from 0 to 8193 against a limit of 8192, so ids 0 and 1 are dropped and the front
    // becomes "2".
    for (std::size_t i = 0; i < DeferredWorldEvents::MAX_EVENTS + 2; ++i)
        t.send(player_joined("MAP\\10400.SCE", std::to_string(i)));
    t.frame();
    ASSERT_EQ(t.held(), DeferredWorldEvents::MAX_EVENTS);
    const auto& front = std::get<yeln_protocol::presence::PlayerJoinedEvent>(t.res<DeferredWorldEvents>().events.front().payload);
    EXPECT_EQ(front.player.character.id, "2");
    // One more join pushes out one more event, but so soon after the first warning it is only
    // counted, not reported.
    t.send(player_joined("MAP\\10400.SCE"));
    t.frame();
    ASSERT_EQ(capture->lines.size(), 1u);
    EXPECT_EQ(capture->lines[0], "Held world events exceeded 8192; dropped the 2 oldest");
    // Moves the clock past the warning interval so that the next drop may be reported.
    t.res_mut<engine::Time<>>().advance_by(std::chrono::seconds(6));
    t.send(player_joined("MAP\\10400.SCE"));
    t.frame();
    engine::log::remove_layer(id);
    ASSERT_EQ(capture->lines.size(), 2u);
    // The 2 here covers both drops since the last warning: the silent one before the clock moved
    // and the one just now. The count restarts after each report; otherwise this would read 4.
    EXPECT_EQ(capture->lines[1], "Held world events exceeded 8192; dropped the 2 oldest");
}

TEST(ServerEventIntakeApp, PassedOverKindsLeaveEveryResourceUntouched) {
    IntakeApp t;
    t.frame();
    // Lists the resources the intake could plausibly disturb. Add a new one here when an event
    // kind starts writing to it, or a stray write to it goes unnoticed.
    const auto ticks = [&t] {
        return std::vector<engine::Tick>{
            t.changed_tick<ctl::skill::DfmSkillState>(),     t.changed_tick<ctl::hud::DfmHeroHudState>(),
            t.changed_tick<ctl::hotkey::DfmHotkeyState>(),   t.changed_tick<ctl::pet::DfmPetState>(),
            t.changed_tick<ctl::dialog::DfmBackpackState>(), t.changed_tick<ctl::player_profile::DfmPlayerProfile>(),
            t.changed_tick<DeferredWorldEvents>(),           t.changed_tick<AuthoritativeLevelState>(),
            t.changed_tick<yeln_client::CameraMode>(),       t.changed_tick<yeln_client::scene_state::PendingSceneLoad>(),
            t.changed_tick<RemoteMobRegistry>(),
        };
    };
    const auto before = ticks();
    for (std::size_t kind = 0; kind < s2c::SERVER_KIND_COUNT; ++kind) {
        // Kinds with an arm are meant to change state, so only those the intake passes over are
        // sent.
        if (has_arm(static_cast<ServerKind>(kind))) continue;
        // emplace needs its index at compile time while kind is a runtime value, so the fold below
        // walks all indices and constructs only the alternative equal to kind.
        ServerToClient event;
        // Every alternative default-constructs: scene-free, or for the loaded scene.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((I == kind ? (void)event.payload.emplace<I>() : (void)0), ...);
        }(std::make_index_sequence<s2c::SERVER_KIND_COUNT>{});
        t.send(std::move(event));
    }
    t.frame();
    EXPECT_EQ(t.held(), 0u);
    const auto after = ticks();
    EXPECT_EQ(before, after);
}

// The server's order holds across the wait for a scene: a snapshot held back
// for its scene, then a ride it acknowledged; the ride is what stays.
TEST(ServerEventIntakeApp, ARideStateWaitsBehindThePlayerRecordHeldBeforeIt) {
    IntakeApp t;
    t.frame();
    constexpr std::string_view HILLS = "MAP\\10400.SCE";
    yeln_protocol::snapshot::SnapshotEvent arrival;
    arrival.self_player = self_record(3, HILLS);
    // The record inside names a scene that is not loaded, so the whole snapshot is held.
    t.send(ServerToClient{arrival});
    yeln_protocol::items::CharacterMountDto horse;
    horse.instance_id = "mount-2";
    // The ride event carries a character id and a mount but no scene path. Only the snapshot held
    // ahead of it makes it wait.
    t.send(ServerToClient{yeln_protocol::presence::MountRideStateEvent{LOCAL_ID, horse}});
    t.frame();
    EXPECT_EQ(t.held(), 2u) << "the ride waits behind the snapshot";
    EXPECT_FALSE(t.res<ctl::pet::DfmPetState>().active_mount_id);
    t.res_mut<yeln_client::scene_loader::SceneTerrain>().scene_path = "map/10400.sce";
    t.frame();
    EXPECT_EQ(t.held(), 0u);
    EXPECT_EQ(t.res<ctl::pet::DfmPetState>().active_mount_id, std::optional<std::string>("mount-2"));
    // A ride state with nothing held before it applies at once.
    t.send(ServerToClient{yeln_protocol::presence::MountRideStateEvent{LOCAL_ID, std::nullopt}});
    t.frame();
    EXPECT_FALSE(t.res<ctl::pet::DfmPetState>().active_mount_id);
}

TEST(ServerEventIntakeApp, SnapshotReplacesListedActorsAndALaterSystemSeesItSameFrame) {
    IntakeApp t;
    auto& w = t.world();
    const auto mob = w.spawn(engine::Transform{});
    // The child checks that removing a monster takes its parts along, not just the root entity.
    const auto mob_part = w.spawn(engine::Transform{}, engine::ChildOf{mob});
    const auto npc_kept = w.spawn(RemoteNpc{"kept"});
    const auto npc_gone = w.spawn(RemoteNpc{"gone"});
    // Counts the NPC placements right after the intake, in the same frame.
    struct Seen {
        std::size_t npcs = 0;
        bool operator==(const Seen&) const = default;
    };
    t.app.insert_resource(Seen{});
    // Running after the intake in the same set lets the query see this frame's removals. Without
    // that order the count could lag behind and the same-frame expectations would depend on
    // scheduling.
    t.app.add_systems(engine::Update,
                      engine::named("count_npcs",
                                    [](engine::Query<const RemoteNpc&> npcs, engine::ResMut<Seen> seen) {
                                        std::size_t n = 0;
                                        for (auto npc : npcs) {
                                            (void)npc;
                                            ++n;
                                        }
                                        seen.set_if_neq(Seen{n});
                                    })
                          .after(server_event_apply_system)
                          .in_set<RemotePlayerPresentationSet::ApplyServerEvents>());
    t.frame();
    // The intake finds monsters through this registry, so an entity spawned by hand must be
    // entered here before a snapshot can remove it.
    t.res_mut<RemoteMobRegistry>().entities["m1"] = mob;

    // Without lists the monsters stay and every placement goes.
    t.send(snapshot(4, std::nullopt, std::vector{npc("kept")}));
    t.frame();
    EXPECT_TRUE(w.is_alive(mob));
    EXPECT_TRUE(w.is_alive(npc_kept));
    EXPECT_FALSE(w.is_alive(npc_gone));
    EXPECT_EQ(t.res<Seen>().npcs, 1u);
    EXPECT_EQ(t.res<yeln_client::CameraMode>().value, 1);

    // The lists swap roles: the monster list is present but empty, so the monster goes, and the
    // NPC list is absent, so the kept placement goes as well.
    t.send(snapshot(4, std::vector<yeln_protocol::mob::WorldMobDto>{}, std::nullopt));
    t.frame();
    EXPECT_FALSE(w.is_alive(mob));
    EXPECT_FALSE(w.is_alive(mob_part));
    // The registry entry must go with the entity, or a later lookup of "m1" would yield a dead
    // one.
    EXPECT_TRUE(t.res<RemoteMobRegistry>().entities.empty());
    EXPECT_FALSE(w.is_alive(npc_kept));
    EXPECT_EQ(t.res<Seen>().npcs, 0u);
}

TEST(ServerEventIntakeApp, SnapshotEmptiesSystemMessagesAndSetsTheGameMasterFlags) {
    using yeln_client::game_master::GameMasterState;
    struct Case {
        bool is_game_master;
        GameMasterState before, after;
    } cases[] = {
        {false, {true, true}, {false, false}},
        {true, {false, true}, {true, true}},
        {true, {true, false}, {true, false}},
    };
    // The first flag follows the record. The second survives only for a game master: {true, true}
    // becomes {false, false} without the right, while {false, true} becomes {true, true} with it,
    // and an unset second flag is not switched on.
    for (const auto& c : cases) {
        IntakeApp t;
        t.frame();
        t.res_mut<GameMasterState>() = c.before;
        auto& messages = t.res_mut<yeln_client::dfm_system_message_ui::DfmSystemMessageState>();
        messages.push("old line");
        auto event = snapshot(2, std::nullopt, std::nullopt);
        std::get<yeln_protocol::snapshot::SnapshotEvent>(event.payload).self_player.character.is_game_master =
            c.is_game_master;
        t.send(std::move(event));
        t.frame();
        EXPECT_EQ(t.res<GameMasterState>(), c.after);
        EXPECT_TRUE(messages.lines.empty());
        EXPECT_EQ(messages.generation, 2u);  // the push and the clear
    }
}

TEST(ServerEventIntakeApp, ALevelRiseOfTheSameCharacterIsFeltOnceAndASnapshotNever) {
    IntakeApp t;
    t.frame();
    t.send(character_updated(5));  // first record: seeds
    t.send(character_updated(6));
    // Of the levels 5, 6, 6 only the step from 5 to 6 is a rise: the first seeds the level and the
    // repeat changes nothing.
    t.send(character_updated(6));
    t.frame();
    EXPECT_EQ(level_ups(t), 1u);
    // The snapshot moves the stored level from 6 to 9 silently. The update to 9 that follows then
    // finds no difference, so the count stays at 1.
    t.send(snapshot(9, std::nullopt, std::nullopt));
    t.send(character_updated(9));
    t.frame();
    EXPECT_EQ(level_ups(t), 1u);
    EXPECT_EQ(t.res<AuthoritativeLevelState>().level, 9u);
}

TEST(ServerEventIntakeApp, CharacterRecordFillsTheSkillWindowHotkeysAndRage) {
    IntakeApp t;
    t.frame();
    auto record = self_record(12);
    // A negative class id is stored as class 0.
    record.character.class_id = -4;
    record.character.skill_levels = {{101, 3}, {102, 1}};
    // The gap must survive, since a hotkey's position in the list is its slot; closing it would
    // move 102 from the third slot to the second.
    record.character.hotkey_assignments = {101, std::nullopt, 102};
    record.character.name = "Ana";
    t.send(ServerToClient{yeln_protocol::presence::CharacterUpdatedEvent{record}});
    // The current value of -5 is raised to 0, while the maximum of 80 and the focus flag pass
    // through unchanged.
    t.send(ServerToClient{yeln_protocol::social_state::RageStateEvent{-5, 80, true}});
    t.frame();
    const auto& skill = t.res<ctl::skill::DfmSkillState>();
    EXPECT_EQ(skill.character_class, 0);
    EXPECT_EQ(skill.character_level, 12);
    EXPECT_EQ(skill.learned_levels, (std::map<std::uint32_t, std::uint32_t>{{101, 3}, {102, 1}}));
    EXPECT_EQ(t.res<ctl::hotkey::DfmHotkeyState>().slots, record.character.hotkey_assignments);
    EXPECT_EQ(t.res<ctl::player_profile::DfmPlayerProfile>().name, "Ana");
    const auto& hud = t.res<ctl::hud::DfmHeroHudState>();
    EXPECT_EQ(hud.rage, 0.0);
    EXPECT_EQ(hud.max_rage, 80.0);
    EXPECT_TRUE(hud.focus);
}

TEST(ServerEventIntakeApp, SessionStateClearsOnANewSessionDisconnectLeavingTheGameAndAnotherCharacter) {
    // Leaves something behind in each place a session writes to. The join and chunk go through the
    // intake and are held for an unloaded scene; the rest is written after the frame, directly
    // into the resources.
    const auto fill = [](IntakeApp& t) {
        t.send(player_joined("MAP\\10400.SCE"));
        t.send(chunk("MAP\\10400.SCE", 0, 2));
        t.frame();
        t.res_mut<RemotePlayerRegistry>().entities["p"] = engine::Entity{};
        t.res_mut<LocalTaxiVisualState>().record = LocalTaxiVisualState::Record{};
        // What the session showed: a chat line and a system line.
        ctl::chat::DfmChatState chat;
        chat.push_incoming_message_with_flags("say", "Gatekeeper: Welcome", 0.0, 0);
        t.world().insert_resource(std::move(chat));
        t.res_mut<yeln_client::dfm_system_message_ui::DfmSystemMessageState>().push("The Guild has been founded.");
        // These checks prove that there was something to clear; without them expect_clear could
        // pass on an app that never held anything.
        ASSERT_EQ(t.held(), 2u);
        ASSERT_EQ(t.res<PendingMobSnapshotChunks>().remaining, 2u);
    };
    const auto expect_clear = [](IntakeApp& t) {
        EXPECT_EQ(t.held(), 0u);
        EXPECT_EQ(t.res<PendingMobSnapshotChunks>().remaining, 0u);
        EXPECT_TRUE(t.res<RemotePlayerRegistry>().entities.empty());
        EXPECT_FALSE(t.res<LocalTaxiVisualState>().record);
        EXPECT_TRUE(t.res<ctl::chat::DfmChatState>().messages.empty());
        // The system lines are the login's: a session's end keeps its word.
        EXPECT_EQ(t.res<yeln_client::dfm_system_message_ui::DfmSystemMessageState>().lines.size(), 1u);
    };
    {
        SCOPED_TRACE("disconnect");
        IntakeApp t;
        fill(t);
        t.res_mut<engine::Messages<yeln_net_client::WorldDisconnected>>().write({});
        t.frame();
        expect_clear(t);
    }
    {
        // What a session that ended unannounced left behind (its disconnect
        // came after the next connect began) goes when the next one starts.
        SCOPED_TRACE("a new session");
        IntakeApp t;
        fill(t);
        t.res_mut<engine::Messages<yeln_net_client::WorldConnected>>().write({});
        t.frame();
        expect_clear(t);
    }
    {
        SCOPED_TRACE("leaving the game");
        IntakeApp t;
        fill(t);
        // The requested state takes effect during the next frame, so leaving the game clears the
        // session without any disconnect message.
        t.res_mut<engine::NextState<ClientState>>().set(ClientState::CharacterSelect);
        t.frame();
        expect_clear(t);
    }
    {
        SCOPED_TRACE("another character");
        IntakeApp t;
        fill(t);
        // Here no message or state change is sent: the intake has to notice by itself that the
        // selected id differs from the one it last saw.
        t.res_mut<yeln_net_client::SelectedCharacterSession>().character_id =
            yeln_types::CharacterId::parse("00000000-0000-0000-0000-000000000002");
        t.frame();
        expect_clear(t);
    }
}

TEST(ServerEventIntakeApp, ALoginStartsWithoutTheLastLoginsSystemLines) {
    IntakeApp t(ClientState::LoginScreen, false);
    auto& lines = t.res_mut<yeln_client::dfm_system_message_ui::DfmSystemMessageState>();
    lines.push("Could not enter MAP\\10300.SCE: the scene could not be loaded.");
    t.frame();
    // The line survives frames spent on the login screen, so the player can read why entering
    // failed.
    EXPECT_EQ(t.res<yeln_client::dfm_system_message_ui::DfmSystemMessageState>().lines.size(), 1u);
    // Leaving the login screen is what clears the lines. Going from in game to the same
    // CharacterSelect state keeps them, as the session test above expects, so entering that state
    // is not the trigger.
    t.res_mut<engine::NextState<ClientState>>().set(ClientState::CharacterSelect);
    t.frame();
    EXPECT_TRUE(t.res<yeln_client::dfm_system_message_ui::DfmSystemMessageState>().lines.empty());
}

TEST(ServerEventIntakeApp, TheLastSpentAttributeRecordWins) {
    IntakeApp t;
    t.frame();
    auto& spent = t.res_mut<engine::Messages<yeln_net_client::AttributeSpent>>();
    yeln_protocol::character::CharacterDto first, second;
    first.level = 3;
    first.hotkey_assignments = {1};
    second.level = 4;
    second.hotkey_assignments = {2, 3};
    second.name = "Second";
    // Both records are queued for the same frame. The later one replaces the hotkeys whole, giving
    // {2, 3} and not {1, 2, 3}, and supplies the level and name too.
    spent.write({first});
    spent.write({second});
    t.frame();
    EXPECT_EQ(t.res<ctl::skill::DfmSkillState>().character_level, 4);
    EXPECT_EQ(t.res<ctl::hotkey::DfmHotkeyState>().slots, second.hotkey_assignments);
    EXPECT_EQ(t.res<ctl::player_profile::DfmPlayerProfile>().name, "Second");
}

TEST(ServerEventIntakeApp, SessionEventsRestartRescopeAndStopThePredictedActions) {
    using yeln_client::net::predicted_actions::PredictedLocalPlayerActions;
    IntakeApp t;
    t.world().init_resource<PredictedLocalPlayerActions>();
    // Looks the resource up on each call, so every check reads its current contents after a frame.
    const auto predicted = [&]() -> PredictedLocalPlayerActions& { return t.res_mut<PredictedLocalPlayerActions>(); };
    predicted().record_legacy("ATTACK");
    auto arrival = snapshot(5, std::nullopt, std::nullopt);
    std::get<yeln_protocol::snapshot::SnapshotEvent>(arrival.payload).self_player.scene_id = 10300;
    t.send(std::move(arrival));
    t.frame();
    EXPECT_EQ(predicted().authoritative_scene_id, 10300u) << "a snapshot restarts them in its scene";
    EXPECT_TRUE(predicted().legacy_actions.empty());

    predicted().record_legacy("ATTACK");
    yeln_protocol::session::SceneTransitionAcceptedEvent accepted;
    accepted.transition_id = "portal-1";
    accepted.scene_id = 10400;
    // This scene is not loaded, yet the new scene id is expected after a single frame: the
    // acceptance applies at once instead of waiting for its scene.
    accepted.scene_path = "MAP\\10400.SCE";
    t.send(ServerToClient{accepted});
    t.frame();
    EXPECT_EQ(predicted().authoritative_scene_id, 10400u) << "an accepted transition begins the next scene";
    EXPECT_TRUE(predicted().legacy_actions.empty());

    predicted().record_legacy("ATTACK");
    t.send(ServerToClient{yeln_protocol::session::WorldClosedEvent{1000, "bye"}});
    t.frame();
    // Stopping empties the optional scene id, unlike the two events before it, which replace it.
    // The recorded actions are dropped in all three cases.
    EXPECT_FALSE(predicted().authoritative_scene_id) << "a closed world stops them";
    EXPECT_TRUE(predicted().legacy_actions.empty());
}
