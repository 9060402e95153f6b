/*
 * Feeds hand-made server events to the intake's separate steps and compares what each decides. An
 * event's scene is found first, and with the client's state it settles whether the event is
 * applied, held or dropped, and whether a scene is requested. Further tests cover batches, where
 * ride states collapse and skill hits are spread over time, and the held queue, which must stay
 * within its bound without losing the server's orders. The last one checks the taxi seat and the
 * throttle on rebuilds. No app is run here: each step gets its inputs directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
using yeln_client::client_state::ClientState;
using s2c::ServerKind;
using s2c::ServerToClient;
using server_event_fixture::player_joined;

namespace {

// A snapshot names its scene through the player's own record, and it is the kind that may ask for
// a scene to be loaded.
ServerToClient snapshot_in(std::string scene) {
    yeln_protocol::snapshot::SnapshotEvent e;
    e.self_player.scene_path = std::move(scene);
    return ServerToClient{e};
}
// Chat and equipment snapshots both carry no scene, yet they part before the game: chat is applied
// at once, while equipment is held until the client is in game.
ServerToClient chat() { return ServerToClient{yeln_protocol::social_state::ChatEvent{}}; }
ServerToClient equipment_snapshot() { return ServerToClient{yeln_protocol::inventory::EquipmentSnapshotEvent{}}; }
// The extras are default components. Only their number matters to the stagger, as each one takes a
// step of its own.
ServerToClient skill_hit(std::uint32_t skill, std::string caster, std::string mob, yeln_protocol::combat::DamageKind kind,
                         std::size_t extras = 0) {
    yeln_protocol::combat::SkillHitEvent e;
    e.skill_id = skill;
    e.caster_character_id = std::move(caster);
    e.target.value = yeln_protocol::combat::SkillHitTarget::Mob{std::move(mob)};
    e.damage_kind = kind;
    e.extra_damage_components.resize(extras);
    return ServerToClient{e};
}
// Leaves the optional own player record empty, so this event names no scene.
ServerToClient mob_hit(std::string mob) {
    yeln_protocol::combat::MobHitEvent e;
    e.mob_id = std::move(mob);
    return ServerToClient{e};
}
// Observed and own ride states are two event kinds with the same character id, so that the
// collapse across kinds can be tested.
ServerToClient observed_ride(std::string id) {
    return ServerToClient{yeln_protocol::presence::ObservedMountRideStateEvent{std::move(id), std::nullopt}};
}
ServerToClient own_ride(std::string id) {
    return ServerToClient{yeln_protocol::presence::MountRideStateEvent{std::move(id), std::nullopt}};
}

}  // namespace

TEST(SceneEventPaths, NormaliseOnlySlashesAndLetterCase) {
    EXPECT_EQ(normalize_scene_path("map/100.sce"), "MAP/100.SCE");
    EXPECT_EQ(normalize_scene_path("Map\\100.Sce"), "MAP/100.SCE");
    // Blanks and doubled slashes stay, and so does the two-byte é: only ASCII letters change case.
    EXPECT_EQ(normalize_scene_path(" map//é.sce "), " MAP//\xc3\xa9.SCE ");
    EXPECT_EQ(normalize_scene_path(""), "");
    EXPECT_TRUE(scene_paths_match("MAP\\100.SCE", "map/100.sce"));
    // One trailing blank makes a different scene, since nothing is trimmed.
    EXPECT_FALSE(scene_paths_match("MAP\\100.SCE", "MAP\\100.SCE "));
    EXPECT_FALSE(scene_paths_match("", "x"));
}

TEST(SceneEventPaths, EachKindNamesItsSceneWhereItCarriesOne) {
    yeln_protocol::combat::MobHitEvent hit_without_self;
    yeln_protocol::combat::MobHitEvent hit_with_self;
    // The own player record is optional in this event, so it has to be created before its scene
    // can be set.
    hit_with_self.self_player.emplace().scene_path = "self";
    yeln_protocol::snapshot::MobSpawnedEvent spawned;
    spawned.mob.scene_path = "mob";
    yeln_protocol::presence::ObservedPlayerJoinedEvent observed;
    observed.player.scene_path = "observed";
    yeln_protocol::presence::ObservedTaxiStateEvent taxi;
    taxi.scene_path = "own";
    yeln_protocol::social_state::ResurrectedEvent resurrected;
    resurrected.self_player.scene_path = "self";
    // An event without a scene must give no value, which is not the same as an empty path.
    const std::pair<ServerToClient, std::optional<std::string_view>> cases[] = {
        {ServerToClient{hit_without_self}, std::nullopt},
        {ServerToClient{hit_with_self}, "self"},
        {ServerToClient{spawned}, "mob"},
        {ServerToClient{observed}, "observed"},
        {ServerToClient{taxi}, "own"},
        {ServerToClient{resurrected}, "self"},
        {skill_hit(1, "c", "m", yeln_protocol::combat::DamageKind::Physical), std::nullopt},
        {observed_ride("a"), std::nullopt},
        {ServerToClient{yeln_protocol::presence::PlayerLeftEvent{}}, std::nullopt},
    };
    for (const auto& [event, scene] : cases) EXPECT_EQ(event_scene_path(event), scene) << event.tag();
}

TEST(WorldEventReadiness, DecisionTable) {
    using L = engine::log::Level;
    // An empty request means that no scene load is asked for, and an empty level that nothing is
    // logged. Both are checked in every row, so a silent decision that starts to log fails too.
    struct Case {
        const char* what;
        ServerToClient event;
        ClientState state;
        std::optional<std::string_view> loaded, pending;
        bool transition;
        Readiness expected;
        std::optional<std::string> request;
        std::optional<L> level;
    };
    const std::string other = "MAP\\10400.SCE";
    // The auth scene is dropped in any state and any spelling, before the client state is looked
    // at. Before the game other scenes are held. In game the loaded scene applies, matched in any
    // spelling. Otherwise the event is held, and only a snapshot requests its scene, unless a
    // transition runs or the pending scene has the very same spelling: "map/10400.sce" pending
    // does not stop a request for "MAP\10400.SCE".
    const Case cases[] = {
        {"scene-free in the login screens", chat(), ClientState::LoginScreen, {}, {}, false, Readiness::Apply, {}, {}},
        {"auth scene in game", player_joined("map\\100.sce"), ClientState::InGame, "MAP\\10300.SCE", {}, false,
         Readiness::Drop, {}, L::Warn},
        {"auth scene before the game", player_joined("map/100.sce"), ClientState::CharacterSelect, {}, {}, false,
         Readiness::Drop, {}, L::Warn},
        {"a scene before the game", player_joined(other), ClientState::LoginScreen, {}, {}, false, Readiness::Defer, {},
         {}},
        {"equipment before the game", equipment_snapshot(), ClientState::Intro, {}, {}, false, Readiness::Defer, {}, {}},
        {"equipment in game", equipment_snapshot(), ClientState::InGame, {}, {}, false, Readiness::Apply, {}, {}},
        {"loaded scene, other spelling", player_joined("map/10300.sce"), ClientState::InGame, "MAP\\10300.SCE", {},
         true, Readiness::Apply, {}, {}},
        {"snapshot for another scene", snapshot_in(other), ClientState::InGame, "MAP\\10300.SCE", {}, false,
         Readiness::Defer, other, L::Info},
        {"snapshot before any scene", snapshot_in(other), ClientState::InGame, {}, {}, false, Readiness::Defer, other,
         L::Info},
        {"already requested", snapshot_in(other), ClientState::InGame, "MAP\\10300.SCE", "MAP\\10400.SCE", false,
         Readiness::Defer, {}, {}},
        {"requested in another spelling", snapshot_in(other), ClientState::InGame, "MAP\\10300.SCE", "map/10400.sce",
         false, Readiness::Defer, other, L::Info},
        {"during a transition", snapshot_in(other), ClientState::InGame, "MAP\\10300.SCE", {}, true, Readiness::Defer,
         {}, L::Info},
        // A held event of a scene left through a portal waits without pulling it back.
        {"a player of another scene", player_joined(other), ClientState::InGame, "MAP\\10300.SCE", {}, false,
         Readiness::Defer, {}, L::Debug},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = world_event_readiness(c.event, {c.state, c.loaded, c.pending, c.transition});
        EXPECT_EQ(out.readiness, c.expected);
        EXPECT_EQ(out.scene_request, c.request);
        // Stops the test on a mismatch, since the level is read through both optionals just below.
        ASSERT_EQ(out.log.has_value(), c.level.has_value());
        if (out.log) {
            EXPECT_EQ(out.log->level, *c.level);
        }
    }
    // The texts quote the path as the event spelled it, not in its normalised form.
    const auto dropped = world_event_readiness(player_joined("map\\100.sce"), {ClientState::InGame, {}, {}, false});
    EXPECT_EQ(dropped.log->text, "Dropping gameplay world event for auth scene: map\\100.sce");
    // With no scene loaded in either case, the transition flag alone picks between this text and
    // the next one.
    const auto portal = world_event_readiness(snapshot_in(other), {ClientState::InGame, {}, {}, true});
    EXPECT_EQ(portal.log->text, "Deferring world event during portal transition: MAP\\10400.SCE");
    const auto waits = world_event_readiness(snapshot_in(other), {ClientState::InGame, {}, {}, false});
    EXPECT_EQ(waits.log->text, "Deferring world event until gameplay scene is loaded: MAP\\10400.SCE");

    // While another scene loads over the loaded one, the loaded scene's
    // events wait: a monster or a strike they brought would stand in the
    // next scene. A load of the loaded scene itself holds nothing back.
    const std::string world_scene = "MAP\\10300.SCE";
    // The event belongs to the loaded scene and would normally apply, even during a transition.
    // Only the loading scene set below makes it wait.
    ReadinessInputs leaving{ClientState::InGame, world_scene, {}, true};
    leaving.loading_scene = other;
    const auto left = world_event_readiness(player_joined(world_scene), leaving);
    EXPECT_EQ(left.readiness, Readiness::Defer);
    EXPECT_EQ(left.scene_request, std::nullopt);
    ASSERT_TRUE(left.log);
    EXPECT_EQ(left.log->level, L::Debug);
    EXPECT_EQ(left.log->text, "Deferring world event of a scene being left: MAP\\10300.SCE");
    // The loading scene is matched without regard to spelling, so this counts as a reload of the
    // scene the event belongs to.
    leaving.loading_scene = "map/10300.sce";
    EXPECT_EQ(world_event_readiness(player_joined(world_scene), leaving).readiness, Readiness::Apply);
}

// Indices point into the batch. "a" rides at 0 and 2, so 2 is kept; "b" is observed at 3 and sends
// its own state at 4, so 4 is kept. Chat at 1 has no entry.
TEST(WorldEventIntake, RideStatesCollapseToTheLastPerCharacter) {
    const std::vector<ServerToClient> events{observed_ride("a"), chat(), observed_ride("a"), observed_ride("b"),
                                             own_ride("b")};
    const auto last = ride_state_indices(events);
    EXPECT_EQ(last.size(), 2u);
    EXPECT_EQ(last.at("a"), 2u);
    EXPECT_EQ(last.at("b"), 4u);
}

TEST(WorldEventIntake, SkillHitStaggerTable) {
    using DK = yeln_protocol::combat::DamageKind;
    // Skill 7 has a cast time that divides evenly, skill 8 a negative one, and skill 99 is left
    // without a definition.
    yeln_dfm_client::skill_data::DfmSkillDataBundle data;
    data.definitions[7].cast_act_time = 0.9f;
    data.definitions[8].cast_act_time = -2.0f;
    struct Case {
        const char* what;
        std::vector<ServerToClient> events;
        std::vector<std::pair<std::size_t, StaggerOverride>> expected;
    };
    // The step is the cast time divided by the number of slots in a run. Without a definition one
    // second is used, so a hit with two extras has three slots of 1/3. Three hits of skill 7 give
    // 0.9 / 3 = 0.3, starting at 0, 0.3 and 0.6. Two hits with their monster hits give 0.9 / 2 =
    // 0.45, where each monster hit starts with the skill hit it precedes. The hit on "x" gets no
    // entry, as no skill hit strikes that monster.
    const Case cases[] = {
        {"lone hit with two extras, no definition", {skill_hit(99, "c", "m", DK::Physical, 2)}, {{0, {0.0f, 1.0f / 3}}}},
        {"a combo run over the cast time",
         {skill_hit(7, "c", "m", DK::Magical), skill_hit(7, "c", "m", DK::ComboNumeric),
          skill_hit(7, "c", "m", DK::ComboNumeric)},
         {{0, {0.0f, 0.3f}}, {1, {0.3f, 0.3f}}, {2, {0.6f, 0.3f}}}},
        {"another caster breaks the run",
         {skill_hit(7, "c", "m", DK::Magical), skill_hit(7, "d", "m", DK::ComboNumeric)},
         {{0, {0.0f, 0.9f}}, {1, {0.0f, 0.9f}}}},
        {"the monster hit before a skill hit shares its slot",
         {mob_hit("m"), mob_hit("x"), skill_hit(7, "c", "m", DK::Magical), mob_hit("m"),
          skill_hit(7, "c", "m", DK::ComboNumeric)},
         {{0, {0.0f, 0.45f}}, {2, {0.0f, 0.45f}}, {3, {0.45f, 0.45f}}, {4, {0.45f, 0.45f}}}},
        {"a negative cast time shows at once", {skill_hit(8, "c", "m", DK::Physical)}, {{0, {0.0f, 0.0f}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = skill_hit_stagger_overrides(c.events, &data);
        // The equal size also catches an override for an event that should have none, since the
        // loop below visits only the expected indices.
        ASSERT_EQ(got.size(), c.expected.size());
        for (const auto& [index, value] : c.expected) {
            ASSERT_TRUE(got.contains(index)) << index;
            EXPECT_NEAR(got.at(index).start, value.start, 1e-6f) << index;
            EXPECT_NEAR(got.at(index).step, value.step, 1e-6f) << index;
        }
    }
}

TEST(WorldEventIntake, HeldQueueKeepsTheNewest8192) {
    DeferredWorldEvents queue;
    std::size_t dropped = 0;
    // The bound is included in the loop, so 8193 events are pushed. The oldest, with id "0", has
    // to go, which leaves "1" at the front.
    for (std::size_t i = 0; i <= DeferredWorldEvents::MAX_EVENTS; ++i)
        dropped += queue.push(player_joined("S", std::to_string(i)));
    EXPECT_EQ(dropped, 1u);
    ASSERT_EQ(queue.events.size(), 8192u);
    const auto& front = std::get<yeln_protocol::presence::PlayerJoinedEvent>(queue.events.front().payload);
    EXPECT_EQ(front.player.character.id, "1");
}

namespace {
// The x position tells one update of a monster from a later one.
ServerToClient mob_at(std::string mob, float x) {
    yeln_protocol::snapshot::MobTransformEvent e;
    e.mob_id = std::move(mob);
    e.position.x = x;
    e.scene_path = "S";
    return ServerToClient{e};
}
ServerToClient vitals(std::string mob, std::int32_t hp) {
    yeln_protocol::combat::MobVitalsEvent e;
    e.mob_id = std::move(mob);
    e.current_hp = hp;
    e.scene_path = "S";
    return ServerToClient{e};
}
// Index and count are free, so that a newer snapshot can start again at chunk 0 while chunks of an
// older one are still held.
ServerToClient chunk(std::string scene, std::uint32_t index, std::uint32_t count) {
    yeln_protocol::snapshot::MobSnapshotChunkEvent e;
    e.scene_path = std::move(scene);
    e.chunk_index = index;
    e.chunk_count = count;
    return ServerToClient{e};
}
// These two are orders from the server, which the queue keeps as long as it holds anything
// repeatable to give up.
ServerToClient transition_order() { return ServerToClient{yeln_protocol::session::SceneTransitionAcceptedEvent{}}; }
ServerToClient world_closed() { return ServerToClient{yeln_protocol::session::WorldClosedEvent{4000, "bye"}}; }

// A full queue whose first event is `first`, `second` next, then `filler`.
DeferredWorldEvents full_queue(const std::vector<ServerToClient>& head, const ServerToClient& filler) {
    // Stops exactly at the bound, so nothing has been trimmed yet and the next push is the first
    // that must make room. Equal fillers pile up below the bound; were they merged on every push,
    // the loop would not end.
    DeferredWorldEvents queue;
    for (const auto& e : head) queue.push(e);
    while (queue.events.size() < DeferredWorldEvents::MAX_EVENTS) queue.push(filler);
    return queue;
}
}  // namespace

// At the bound the superseded updates go first, then the oldest events the
// server repeats; the server's own orders stay.
TEST(WorldEventIntake, FullHeldQueueGivesUpReplacedUpdatesBeforeAnythingElse) {
    // Coalesced counts events that a newer one replaced, dropped those given up with nothing to
    // take their place. A row that frees room by the first way must show 0 for the second.
    struct Case {
        const char* name;
        std::vector<ServerToClient> head;
        ServerToClient filler;
        ServerToClient pushed;
        std::size_t coalesced;
        std::size_t dropped;
        ServerKind new_front;
    };
    // In the chunk row the new chunk 0 replaces both held chunks, although one spells the scene
    // "s", and the world's close moves to the front. In the fourth row the joined player goes and
    // the order before it stays. In the last row every held event is authoritative, so the oldest
    // goes even though it is an order, and a snapshot comes to the front.
    const std::vector<Case> cases = {
        {"an older position of the same monster", {snapshot_in("S"), mob_at("m1", 1)}, chat(), mob_at("m1", 2), 1, 0,
         ServerKind::Snapshot},
        {"an older vitals record", {vitals("m1", 5), snapshot_in("S")}, chat(), vitals("m1", 4), 1, 0,
         ServerKind::Snapshot},
        {"a chunk a newer snapshot restarted", {chunk("S", 0, 2), chunk("s", 1, 2), world_closed()}, chat(),
         chunk("S", 0, 1), 2, 0, ServerKind::WorldClosed},
        {"nothing replaced: the oldest repeatable event", {transition_order(), player_joined("S", "a")},
         snapshot_in("S"), chat(), 0, 1, ServerKind::SceneTransitionAccepted},
        {"another monster's position replaces nothing", {world_closed(), mob_at("m1", 1)}, snapshot_in("S"),
         mob_at("m2", 2), 0, 1, ServerKind::WorldClosed},
        {"only authoritative events: the oldest goes", {transition_order()}, snapshot_in("S"), snapshot_in("S"), 0, 1,
         ServerKind::Snapshot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeferredWorldEvents queue = full_queue(c.head, c.filler);
        const auto trimmed = queue.push_counted(c.pushed);
        EXPECT_EQ(trimmed.coalesced, c.coalesced);
        EXPECT_EQ(trimmed.dropped, c.dropped);
        EXPECT_LE(queue.events.size(), DeferredWorldEvents::MAX_EVENTS);
        // The front shows which event gave way: it is either the head event that had to stay or
        // the one that followed those removed.
        EXPECT_EQ(queue.events.front().kind(), c.new_front);
        EXPECT_EQ(queue.events.back().kind(), c.pushed.kind()) << "the newest event is always kept";
    }
}

// Sends 60,000 positions of 50 monsters through the bounded queue, with a snapshot at the start
// and an order halfway. Both must outlast the flood, because there are always older positions to
// give up instead.
TEST(WorldEventIntake, FloodOfPositionsKeepsEachEntitysLastAndEveryOrder) {
    DeferredWorldEvents queue;
    queue.push(snapshot_in("S"));
    std::size_t coalesced = 0, dropped = 0;
    for (int i = 0; i < 60000; ++i) {
        // The order goes in when the bound has long been reached, so it is held through thousands
        // of later trims.
        if (i == 30000) queue.push(transition_order());
        const auto t = queue.push_counted(mob_at("m" + std::to_string(i % 50), static_cast<float>(i)));
        coalesced += t.coalesced;
        dropped += t.dropped;
    }
    EXPECT_EQ(dropped, 0u);
    // Of the 60,002 events pushed at most 8192 can remain, so more than 51,000 have to leave the
    // queue. With none dropped they must have been replaced.
    EXPECT_GT(coalesced, 50000u);
    EXPECT_EQ(queue.events.front().kind(), ServerKind::Snapshot);
    EXPECT_EQ(std::ranges::count_if(queue.events, [](const auto& e) { return e.kind() == ServerKind::SceneTransitionAccepted; }),
              1);
    // Walks from oldest to newest and overwrites, so the map ends with the last position held for
    // each monster.
    std::map<std::string, float> last;
    for (const auto& e : queue.events)
        if (const auto* m = std::get_if<yeln_protocol::snapshot::MobTransformEvent>(&e.payload)) last[m->mob_id] = m->position.x;
    ASSERT_EQ(last.size(), 50u);
    // The last round runs from i = 59950 to 59999, and 59950 is a multiple of 50, so monster m
    // ends at 59950 + m. Whole numbers of this size are exact in a float, so plain equality holds.
    for (int m = 0; m < 50; ++m) EXPECT_EQ(last["m" + std::to_string(m)], static_cast<float>(59950 + m));
}

// A passenger needs both the host and the seat. Seat 0 is a real seat, so a seat has to be tested
// for presence and not for being non-zero.
TEST(TaxiPassengerState, SeatNeedsHostAndSeatAndRebuildsAreThrottled) {
    yeln_protocol::world::WorldPlayerDto record;
    record.taxi_host_character_id = "host";
    EXPECT_FALSE(yeln_client::taxi::taxi_passenger_from_record(record));
    record.taxi_seat_index = 0;
    EXPECT_EQ(yeln_client::taxi::taxi_passenger_from_record(record), (yeln_client::taxi::TaxiPassenger{"host", 0}));

    LocalTaxiVisualState state;
    // The record holds the host, the time and the seat of the last rebuild. The same host and seat
    // 0.2 seconds later is redundant, while 0.3 seconds later is not. Another seat, or no host,
    // rebuilds at once even within that time.
    state.record = LocalTaxiVisualState::Record{"host", 10.0, 0};
    EXPECT_TRUE(state.rebuild_is_redundant("host", 0, 10.2));
    EXPECT_FALSE(state.rebuild_is_redundant("host", 0, 10.3));
    EXPECT_FALSE(state.rebuild_is_redundant("host", 1, 10.1));
    EXPECT_FALSE(state.rebuild_is_redundant(std::nullopt, 0, 10.1));
    // With no earlier rebuild on record nothing is redundant, even when host and seat are both
    // absent and so look unchanged.
    EXPECT_FALSE(LocalTaxiVisualState{}.rebuild_is_redundant(std::nullopt, std::nullopt, 0.0));
}
