// Other players through the intake and the dispatcher: spawn on the first
// record, refresh in place while the look holds, one rebuild that absorbs
// the records behind it, look changes of observed players, leaving, the
// local character's records, and duplicates removed by the reconciler.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log/log.hpp"

#include "../support/server_event_fixture.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/game_keys.hpp"
#include "core/party_ui_state.hpp"
#include "core/selected_target.hpp"
#include "engine/log/log.hpp"
#include "local_player_fixture.hpp"
#include "scene/scene_markers.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/remote_registry.hpp"
#include "world_events/transform_bodies.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
namespace presence = yeln_protocol::presence;
namespace world = yeln_protocol::world;
using yeln_client::client_state::ClientState;
using yeln_protocol::server_to_client::ServerToClient;

// Records and events built here carry this path, and RemoteApp enters the game on it. The stage
// tests also write it into the terrain's scene_path to say that the scene is loaded, so the two
// uses have to stay the same string.
constexpr std::string_view SCENE = "MAP\\10300.SCE";
// RemoteApp parses this as the id of the local character. A record under it is the player's own
// and must never become a RemotePlayer, so tests about other players need different ids.
const std::string LOCAL_ID = "00000000-0000-0000-0000-000000000001";

// Mount, taxi and organization fields stay at their defaults, so two plain records have the same
// look and a test changes just the field it is about. The character is named "Ann" whatever the
// id, which means that record("bob") is told apart by id and not by name.
world::WorldPlayerDto record(std::string id, glm::vec3 at = {1, 0, 1}) {
    world::WorldPlayerDto p;
    p.character.id = std::move(id);
    p.character.name = "Ann";
    p.character.level = 12;
    p.character.stats.current_hp = 80;
    p.character.stats.max_hp = 100;
    p.position = {at.x, at.y, at.z};
    p.scene_path = std::string(SCENE);
    return p;
}

// One stem fills both the body and the texture field: "A1" gives "A1" and "A1_TX". Two calls with
// the same stem therefore compare equal, and two with different stems differ in both fields.
world::ObservedEquipmentDto armor(std::string stem) { return {"armor", stem, stem + "_TX", false}; }

// Pins which differences force a body to be rebuilt. Each case starts from the same record as
// `current` and changes one group of fields, so a failing case names the group that is compared
// wrongly. Equipment is passed beside the record because a WorldPlayerDto is not where the look
// comparison takes it from.
TEST(RemotePlayerLook, OnlyMountTaxiSeatAndEquipmentMakeANewLook) {
    RemotePlayer current = remote_player_from_record(record("a"), {});
    struct Case {
        const char* name;
        world::WorldPlayerDto next;
        std::vector<world::ObservedEquipmentDto> equipment;
        bool same;
    };
    auto hair = record("a");
    hair.character.hair_index = 3;
    hair.character.name = "Renamed";
    hair.character.level = 40;
    // Seat 0 is a real seat. The index has to be compared as an optional, since a test for a
    // non-zero value would take seat 0 for no seat and keep the old body.
    auto seat = record("a");
    seat.taxi_seat_index = 0;
    auto mounted = record("a");
    mounted.active_mount = yeln_protocol::items::CharacterMountDto{.body_stem = "MOUNT_HORSE"};
    auto host = record("a");
    host.taxi_host_character_id = "h";
    const Case cases[] = {
        {"the same record", record("a"), {}, true},
        {"hair, name and level only", hair, {}, true},
        {"one more equipment entry", record("a"), {armor("A1")}, false},
        {"taxi seat 0 against none", seat, {}, false},
        {"a mount", mounted, {}, false},
        {"a taxi host", host, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keeps_current_look(current, c.next, c.equipment), c.same);
    }
    // With one entry on each side the lists have equal length, so A1 against A2 shows that the
    // entries themselves are compared and not just their number.
    current.equipment = {armor("A1")};
    EXPECT_FALSE(keeps_current_look(current, record("a"), std::vector{armor("A2")})) << "a changed stem";
    EXPECT_TRUE(keeps_current_look(current, record("a"), std::vector{armor("A1")}));
}

// An observed record is flat, while a world record nests the same facts under character, stats and
// spawn. The distinct numbers make a swapped field show: grace 5 and sin_value 6, for example,
// would fail if they changed places.
TEST(RemotePlayerLook, ObservedRecordsBecomeWorldRecords) {
    world::ObservedPlayerDto o;
    o.character_id = "obs";
    o.name = "Bo";
    o.class_index = 2;
    o.class_id = 7;
    o.level = 31;
    o.gender_index = 1;
    o.hair_index = 4;
    // A negative index shows that the conversion neither clamps the value nor replaces it with a
    // default.
    o.region_index = -2;
    o.pvp_enabled = true;
    o.pvp_mode = yeln_protocol::character::PvpMode::Guild;
    o.grace = 5;
    o.sin_value = 6;
    o.current_hp = 70;
    o.max_hp = 90;
    o.current_mp = 10;
    o.max_mp = 20;
    o.position = {3, 4, 5};
    o.scene_id = 10300;
    o.scene_path = "MAP\\10300.SCE";
    o.yaw_degrees = 45.0f;
    o.active_mount = world::ObservedMountDto{"MOUNT_WOLF", "MOUNT_WOLF_TX"};
    o.taxi_host_character_id = "host";
    o.taxi_seat_index = 0;
    o.pending_logout_seconds = 9;
    o.organization.guild_name = "Guild";
    o.equipment = {armor("A1")};
    o.active_combat_statuses = {{.skill_id = 2307}};

    const world::WorldPlayerDto w = observed_player_to_world_player(o);
    const auto& c = w.character;
    EXPECT_EQ(c.id, "obs");
    EXPECT_EQ(c.name, "Bo");
    EXPECT_EQ(c.class_index, 2);
    EXPECT_EQ(c.class_id, 7);
    EXPECT_EQ(c.level, 31u);
    EXPECT_EQ(c.region_index, -2) << "kept as received";
    EXPECT_TRUE(c.pvp_enabled);
    EXPECT_EQ(c.pvp_mode, yeln_protocol::character::PvpMode::Guild);
    // The place lands in two spots: {3, 4, 5} with yaw 45 becomes the character's spawn, and the
    // same values are also kept as the record's own position and yaw_degrees below.
    EXPECT_EQ(c.spawn, (yeln_protocol::character::PositionWithYaw{3, 4, 5, 45.0f}));
    EXPECT_EQ(c.stats.current_hp, 70);
    EXPECT_EQ(c.stats.max_mp, 20);
    EXPECT_EQ(c.stats.grace, 5);
    EXPECT_EQ(c.stats.sin_value, 6);
    // The observed record has no source for these, so the conversion supplies fixed values: attack
    // 0, the prologue counted as seen and no equipped items. The armour in o.equipment is not
    // turned into equipped items, so whoever needs the clothes has to take them from the observed
    // record itself.
    EXPECT_EQ(c.stats.atk, 0);
    EXPECT_TRUE(c.has_seen_prologue);
    EXPECT_TRUE(c.equipped_items.empty());
    EXPECT_EQ(w.position, o.position);
    EXPECT_EQ(w.scene_path, o.scene_path);
    EXPECT_EQ(w.yaw_degrees, 45.0f);
    ASSERT_TRUE(w.active_mount);
    EXPECT_EQ(w.active_mount->body_stem, "MOUNT_WOLF");
    EXPECT_EQ(w.active_mount->body_texture_stem, "MOUNT_WOLF_TX");
    EXPECT_EQ(w.active_mount->instance_id, "");
    EXPECT_EQ(w.taxi_host_character_id, "host");
    EXPECT_EQ(w.taxi_seat_index, 0);
    EXPECT_EQ(w.pending_logout_seconds, 9u);
    EXPECT_EQ(w.organization.guild_name, "Guild");
}

// The intake in game on SCENE, with archives and recording body spawners.
struct RemoteApp {
    engine::App app;
    // Shared with the recording spawners. Each body that is asked for adds a plan, so plans.size()
    // counts builds over the whole test, including bodies that are gone by now, and setting `fail`
    // makes the builds fail.
    std::shared_ptr<local_player_fixture::SpawnLog> log = std::make_shared<local_player_fixture::SpawnLog>();
    std::shared_ptr<yeln_client_test::TestCatalog> catalog = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"DATA\\PLACEHOLDER.TXT", {1}}}));

    // Starts in game with SCENE as the current scene, so a test can send records straight away.
    // Tests that need an earlier state or an unfinished load change the state or the terrain's
    // scene_path themselves.
    RemoteApp() {
        server_event_fixture::build_app(app, ClientState::InGame, SCENE, yeln_types::CharacterId::parse(LOCAL_ID));
        app.insert_resource(local_player_fixture::recording_spawners(log));
        yeln_client::scene_state::DurizIrirCatalog game;
        // This is the aliasing form of shared_ptr: it points at the inner catalog but shares
        // ownership of the whole TestCatalog, so the inner object cannot be destroyed while the
        // app still holds it.
        game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
        app.insert_resource(std::move(game));
    }
    engine::World& world() { return app.world(); }
    // One call is one frame. The events are written in the order given before the single update,
    // so events in one call meet in the same frame, and those in two calls are a frame apart. An
    // empty list just lets a frame pass. The assertion ends this helper when it fails, not the
    // calling test.
    void send(std::vector<ServerToClient> events) {
        for (auto& e : events)
            world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
                yeln_net_client::ServerWorldEvent{std::move(e)});
        ASSERT_TRUE(app.update());
    }
    // Queries the world afresh and returns a copy. A rebuild replaces the entity, so an entity
    // kept from before a send may be dead after it.
    std::vector<engine::Entity> players() {
        std::vector<engine::Entity> out;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<RemotePlayer>>(world())) out.push_back(e);
        return out;
    }
    // Counts built parts in the whole world, whoever they belong to. Together with players() this
    // shows a body that stayed behind when its player was replaced or removed, which parts_of
    // would miss.
    std::size_t parts() {
        return engine::query<engine::Entity, engine::With<local_player_fixture::BuiltPart>>(world()).count();
    }
    // The body parts built under `root`.
    std::size_t parts_of(engine::Entity root) {
        std::size_t n = 0;
        // Looks at direct children alone. Each comparison adds 1 or 0, so a part under another
        // root or deeper in the tree does not count.
        for (const auto& link :
             engine::query<const engine::ChildOf&, engine::With<local_player_fixture::BuiltPart>>(world()))
            n += link.parent == root;
        return n;
    }
    const RemotePlayerRegistry& registry() { return *world().get_resource<RemotePlayerRegistry>(); }
    template <class C>
    const C& of(engine::Entity e) {
        // Dereferences without a check, so the component must be there; tests that expect it to be
        // absent call world().get and compare with nullptr. Use the reference before the next
        // send, because a rebuild there destroys the entity it belongs to.
        return *world().get<C>(e);
    }
};

// A join and a position event both carry a full record. Either can spawn a player, refresh him in
// place or queue a rebuild, depending on what is known of him and whether his look holds.
ServerToClient joined(world::WorldPlayerDto p) { return ServerToClient{presence::PlayerJoinedEvent{std::move(p)}}; }
ServerToClient position(world::WorldPlayerDto p) { return ServerToClient{presence::PlayerPositionEvent{std::move(p)}}; }
// Carries a pose and no look or stats, so it can move a player or a queued body but gives no
// reason to rebuild one.
ServerToClient moved(std::string id, glm::vec3 at, float yaw = 0.0f) {
    return ServerToClient{presence::PlayerTransformEvent{std::move(id), {at.x, at.y, at.z}, 0, std::string(SCENE), yaw}};
}
ServerToClient left(std::string id) { return ServerToClient{presence::PlayerLeftEvent{std::move(id)}}; }

// The first record builds a body and registers it by character id. Later records with the same
// look must reach that same entity, since replacing it would restart its interpolation and cost
// another build.
TEST(RemotePlayerIntake, SpawnsOnceThenRefreshesInPlace) {
    RemoteApp t;
    t.send({joined(record("ann"))});
    ASSERT_EQ(t.players().size(), 1u);
    const engine::Entity ann = t.players().front();
    EXPECT_EQ(t.registry().entities.at("ann"), ann);
    EXPECT_EQ(t.of<engine::Name>(ann).name, "RemotePlayer_Ann");
    // The negative x mirrors a body on foot. A rider is expected with the same size but a positive
    // x, so the sign depends on the look and is settled again at each build.
    EXPECT_EQ(t.of<engine::Transform>(ann).scale, glm::vec3(-0.23f, 0.23f, 0.23f));
    EXPECT_EQ(t.of<RemotePlayer>(ann).current_hp, 80);
    EXPECT_EQ(t.of<RemotePlayerInterpolation>(ann).samples.size(), 1u);
    EXPECT_EQ(t.world().get<yeln_client::character_preview::CharacterPreview>(ann), nullptr);
    EXPECT_NE(t.world().get<yeln_client::npc_spawner::NpcVisualRoot>(ann), nullptr) << "a first spawn keeps it";

    // Level and hair both change, yet neither is part of the look. The level must still arrive on
    // the existing component, which shows that keeping the body does not mean dropping the record.
    auto again = record("ann", {2, 0, 1});
    again.character.level = 13;
    again.character.hair_index = 5;
    t.send({position(again), moved("ann", {3, 0, 1})});
    EXPECT_EQ(t.players(), std::vector{ann});
    EXPECT_EQ(t.log->plans.size(), 1u) << "the same look builds no body";
    EXPECT_EQ(t.of<RemotePlayer>(ann).level, 13);
    // One sample from the spawn, one from the position record at (2, 0, 1) and one from the
    // transform at (3, 0, 1) make three. The last is the newest, so samples stay in arrival order.
    EXPECT_EQ(t.of<RemotePlayerInterpolation>(ann).samples.size(), 3u);
    EXPECT_EQ(t.of<RemotePlayerInterpolation>(ann).samples.back().position, glm::vec3(3, 0, 1));
}

// A player whose body cannot be built is still there to see and target.
TEST(RemotePlayerIntake, APlayerWithoutABodyIsAStandIn) {
    RemoteApp t;
    // Has to be set before the first send, as the body is built in the frame the record arrives.
    // Two players fail here, which lets the test tell a warning per missing body from a warning
    // per player.
    t.log->fail = true;
    engine::log::Capture log;
    t.send({joined(record("ann")), joined(record("bob"))});
    ASSERT_EQ(t.players().size(), 2u);
    for (const engine::Entity e : t.players()) {
        EXPECT_NE(t.world().get<yeln_client::stand_in_figure::StandInFigure>(e), nullptr);
        EXPECT_TRUE(t.world().get<engine::Children>(e)) << "with a figure to see";
    }
    EXPECT_EQ(t.registry().entities.size(), 2u);
    EXPECT_EQ(log.count_containing("a stand-in is shown"), 1u) << "one missing file, named once";
}

// A server that knows no terrain reports a stored height, 0 here: the body
// stood under the ground and only its nameplate showed. Every record and
// transform puts the player on the ground; one above it (a bridge) stays.
TEST(RemotePlayerIntake, NoPlayerStandsUnderTheGround) {
    constexpr float GROUND = 2.4f;
    const auto observed_at = [](glm::vec3 at) {
        world::ObservedPlayerDto o;
        o.character_id = "ann";
        o.name = "Ann";
        o.position = {at.x, at.y, at.z};
        o.scene_path = std::string(SCENE);
        return o;
    };
    // A world snapshot also carries the player's own record. It gets the local id and another
    // place, so that the listed player is the one RemotePlayer to come out of it.
    const auto snapshot_listing = [](world::WorldPlayerDto p) {
        yeln_protocol::snapshot::SnapshotEvent s;
        s.self_player = record(LOCAL_ID, {128, 0, 110});
        s.players = {std::move(p)};
        return ServerToClient{s};
    };
    const auto observed_list = [](world::ObservedPlayerDto o) {
        yeln_protocol::snapshot::PlayerSnapshotEvent s;
        s.observed_players = {std::move(o)};
        s.scene_path = std::string(SCENE);
        return ServerToClient{s};
    };
    struct Case {
        const char* name;
        ServerToClient arrival;
        float y;
    };
    // A height of 0 is raised to 2.4 and one of 5 stays 5, whichever event brings it. NAN needs
    // its own case: an ordered comparison with it is false, so a plain "lower than the ground"
    // test would raise 0 but let NAN through.
    const Case cases[] = {
        {"joined at 0", joined(record("ann", {130, 0, 110})), GROUND},
        {"observed joined at 0",
         ServerToClient{presence::ObservedPlayerJoinedEvent{observed_at({130, 0, 110})}}, GROUND},
        {"listed by the world snapshot at 0", snapshot_listing(record("ann", {130, 0, 110})), GROUND},
        {"observed in a player list at 0", observed_list(observed_at({130, 0, 110})), GROUND},
        {"a height that is no number", joined(record("ann", {130, NAN, 110})), GROUND},
        {"on a bridge above the ground", joined(record("ann", {130, 5, 110})), 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteApp t;
        // The ground must be in place before the send, because the height is settled in the frame
        // the player arrives. Each case has its own app, so no earlier player or sample is left
        // over.
        t.world().get_resource_mut<yeln_client::scene_loader::SceneTerrain>()->terrain.height_offset = GROUND;
        t.send({c.arrival});
        ASSERT_EQ(t.players().size(), 1u);
        const engine::Entity ann = t.players().front();
        EXPECT_EQ(t.of<engine::Transform>(ann).translation, glm::vec3(130, c.y, 110));
        // The stored sample must have the corrected height as well as the transform. If they
        // disagreed, the same player would have two heights and later movement would start from
        // the wrong one.
        EXPECT_EQ(t.of<RemotePlayerInterpolation>(ann).samples.back().position.y, c.y);
    }

    // The stream of transforms keeps him there, a rebuild for a new look too.
    RemoteApp t;
    t.world().get_resource_mut<yeln_client::scene_loader::SceneTerrain>()->terrain.height_offset = GROUND;
    t.send({joined(record("ann", {130, 0, 110}))});
    // Two transforms in one frame cover both sides: the first is raised from 0 to 2.4 and the
    // second keeps its 6. The check reads the last two samples, so it does not depend on how many
    // the spawn left before them.
    t.send({moved("ann", {131, 0, 110}), moved("ann", {132, 6, 110})});
    const auto& samples = t.of<RemotePlayerInterpolation>(t.players().front()).samples;
    ASSERT_GE(samples.size(), 2u);
    EXPECT_EQ(samples[samples.size() - 2].position, glm::vec3(131, GROUND, 110));
    EXPECT_EQ(samples.back().position, glm::vec3(132, 6, 110));
    auto mounted = record("ann", {133, 0, 110});
    mounted.active_mount = yeln_protocol::items::CharacterMountDto{.body_stem = "MOUNT_HORSE"};
    // The first record queues the rebuild for the mount and the second one meets the queued body.
    // Both go through the height check, so the new body must still stand at 2.4 and not at the
    // recorded 0.
    t.send({position(mounted), position(mounted)});
    ASSERT_EQ(t.players().size(), 1u);
    EXPECT_EQ(t.of<engine::Transform>(t.players().front()).translation, glm::vec3(133, GROUND, 110));
}

// A look change does not build at once but queues a body that later events of the same frame can
// still alter. That keeps the cost at one build a frame for a player and prevents two bodies of
// him from standing side by side.
TEST(RemotePlayerIntake, ANewLookRebuildsOnceAndTheRebuildAbsorbsLaterRecords) {
    RemoteApp t;
    t.send({joined(record("ann"))});
    const engine::Entity old = t.players().front();

    // One frame: a record with armour queues the rebuild; the transform and
    // the position record behind it only move the queued pose.
    auto armoured = ServerToClient{presence::ObservedPlayerAppearanceEvent{"ann", 0, std::string(SCENE), {armor("A1")}}};
    // First sent in the second half, alone in having 55 hit points, no mount and no equipment.
    // Those values show later which record the third body was built from.
    auto later = record("ann", {6, 0, 6});
    later.character.stats.current_hp = 55;
    // A1 queues a body, the transform moves its pose to (5, 0, 5) and A2 replaces its armour
    // before it is built. The frame ends with one new plan, making two in all, and a body in A2 at
    // the moved place.
    t.send({armoured, moved("ann", {5, 0, 5}), ServerToClient{presence::ObservedPlayerAppearanceEvent{
                                                 "ann", 0, std::string(SCENE), {armor("A2")}}}});
    ASSERT_EQ(t.players().size(), 1u);
    const engine::Entity rebuilt = t.players().front();
    // A rebuild makes a new entity and destroys the old one. Code that holds on to a player over
    // several frames should look him up in the registry by id, which is checked below to name the
    // new entity.
    EXPECT_NE(rebuilt, old);
    EXPECT_FALSE(t.world().is_alive(old));
    EXPECT_EQ(t.parts(), 1u) << "the old body's parts went with it";
    EXPECT_EQ(t.log->plans.size(), 2u) << "two queued changes build one body";
    EXPECT_EQ(t.of<RemotePlayer>(rebuilt).equipment, std::vector{armor("A2")});
    EXPECT_EQ(t.of<engine::Transform>(rebuilt).translation, glm::vec3(5, 0, 5));
    // The new entity starts with a single sample at its queued pose. Samples of the old body are
    // not carried over, so it does not slide in from where that one stood.
    EXPECT_EQ(t.of<RemotePlayerInterpolation>(rebuilt).samples.size(), 1u);
    EXPECT_EQ(t.registry().entities.at("ann"), rebuilt);
    // Present after a first spawn and absent after a rebuild, so code that looks for this
    // component does not find rebuilt players by it.
    EXPECT_EQ(t.world().get<yeln_client::npc_spawner::NpcVisualRoot>(rebuilt), nullptr);

    // A full record with a new look, then another one in the same frame.
    auto mounted = later;
    mounted.active_mount = yeln_protocol::items::CharacterMountDto{.body_stem = "MOUNT_HORSE"};
    // The mounted record queues a rebuild and the plain one behind it replaces that queued record
    // as a whole. The third body is therefore on foot, has 55 hit points and stands at (6, 0, 6).
    // The A2 armour is gone too, since the replacing record brings no equipment.
    t.send({position(mounted), position(later)});
    ASSERT_EQ(t.players().size(), 1u);
    const engine::Entity third = t.players().front();
    EXPECT_EQ(t.log->plans.size(), 3u);
    EXPECT_FALSE(t.of<RemotePlayer>(third).active_mount) << "the later record replaced the pending one";
    EXPECT_TRUE(t.of<RemotePlayer>(third).equipment.empty());
    EXPECT_EQ(t.of<RemotePlayer>(third).current_hp, 55);
    EXPECT_EQ(t.of<engine::Transform>(third).translation, glm::vec3(6, 0, 6));
}

TEST(RemotePlayerIntake, MountAndTaxiChangesRebuildWithTheirLook) {
    RemoteApp t;
    t.send({joined(record("ann")), joined(record("bob"))});
    // Ann and Bob are rebuilt in the same frame, and Bob's host is Ann, whose own entity is being
    // replaced. The event for an unknown id must not create a player, so the count stays at two.
    t.send({ServerToClient{presence::ObservedMountRideStateEvent{"ann", world::ObservedMountDto{"MOUNT_WOLF", "T"}}},
            ServerToClient{presence::ObservedTaxiStateEvent{"bob", 0, std::string(SCENE), "ann", 0}},
            ServerToClient{presence::ObservedMountRideStateEvent{"nobody", std::nullopt}}});
    ASSERT_EQ(t.players().size(), 2u);
    const engine::Entity ann = t.registry().entities.at("ann");
    const engine::Entity bob = t.registry().entities.at("bob");
    EXPECT_EQ(t.of<RemotePlayer>(ann).active_mount->body_stem, "MOUNT_WOLF");
    EXPECT_EQ(t.of<engine::Transform>(ann).scale, glm::vec3(0.23f)) << "a rider is not mirrored";
    ASSERT_NE(t.world().get<yeln_client::taxi::TaxiPassenger>(bob), nullptr);
    // The passenger remembers his host by character id. An entity handle would have gone stale
    // here, because the host's body was rebuilt in the same frame.
    EXPECT_EQ(t.world().get<yeln_client::taxi::TaxiPassenger>(bob)->host_character_id, "ann");
    // Two builds for the joins, one for the mount and one for the taxi seat make four.
    EXPECT_EQ(t.log->plans.size(), 4u);
}

TEST(RemotePlayerIntake, LeavingDespawnsTheTreeAndForgetsTheCharacterAsDoesLeavingTheGame) {
    RemoteApp t;
    t.send({joined(record("ann"))});
    // Put in by hand so that there is something filed under the id when the player leaves. A
    // leftover entry could otherwise be applied to a player who returns later under the same id.
    auto& statuses = *t.world().get_resource_mut_untracked<PendingObservedPlayerStatuses>();
    statuses.by_character["ann"] = {};
    // The second id was never seen. Leaving has to be harmless for it, as a server may report the
    // departure of someone this client holds no entity for.
    t.send({left("ann"), left("never-seen")});
    EXPECT_TRUE(t.players().empty());
    EXPECT_EQ(t.parts(), 0u);
    EXPECT_TRUE(t.registry().entities.empty());
    EXPECT_TRUE(t.world().get_resource<PendingObservedPlayerStatuses>()->by_character.empty());
    // The next record spawns the player anew.
    t.send({moved("ann", {9, 0, 9}), joined(record("ann"))});
    EXPECT_EQ(t.players().size(), 1u);

    // Leaving the game ends the session: its players and their registry go.
    t.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
    // The state change above is only a request. This empty frame carries it out, and with it the
    // cleanup that belongs to leaving the game.
    t.send({});
    EXPECT_TRUE(t.players().empty());
    EXPECT_EQ(t.parts(), 0u);
    EXPECT_TRUE(t.registry().entities.empty());
}

// Whatever the order in which a server tells of another player around the
// arrival (before the world is entered, while its scene loads, in the frame
// it is ready, twice, in both lists, with his look changed ahead of him, a
// world snapshot leaving him out), he ends with one entity and one body under
// his record.
TEST(RemotePlayerIntake, EveryArrivalOrderEndsWithOneBody) {
    // Entering is character selection, before the game state. Loading is in game while the terrain
    // still belongs to the login scene, and Ready is in game with the terrain of SCENE. Events
    // that come before Ready have to be held, not dropped.
    enum class Stage { Entering, Loading, Ready };
    struct Frame {
        Stage stage;
        std::vector<ServerToClient> events;
    };
    const auto world_snapshot = [](std::vector<world::WorldPlayerDto> players) {
        yeln_protocol::snapshot::SnapshotEvent s;
        s.self_player = record(LOCAL_ID);
        s.players = std::move(players);
        return ServerToClient{s};
    };
    const auto list = [](std::vector<world::WorldPlayerDto> players, std::vector<world::ObservedPlayerDto> observed) {
        yeln_protocol::snapshot::PlayerSnapshotEvent s;
        s.players = std::move(players);
        s.observed_players = std::move(observed);
        s.scene_path = std::string(SCENE);
        return ServerToClient{s};
    };
    // Observed in A1, while the appearance event below says A2. Mixing the two gives him a
    // different look from his plain record, so the arrival orders also bring rebuilds and not just
    // repeated spawns.
    world::ObservedPlayerDto seen;
    seen.character_id = "ann";
    seen.name = "Ann";
    seen.scene_path = std::string(SCENE);
    seen.equipment = {armor("A1")};
    const auto dressed = ServerToClient{presence::ObservedPlayerAppearanceEvent{"ann", 0, std::string(SCENE), {armor("A2")}}};
    const auto ride = ServerToClient{presence::ObservedMountRideStateEvent{"ann", world::ObservedMountDto{"MOUNT_WOLF", ""}}};
    using enum Stage;
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // In each case he should be there at the end. Cases with an empty Ready frame test held
    // events: a join sent during character selection must still take effect once the scene is up.
    // The last case puts a departure and a new listing in one frame, where the removal must not
    // take the new body along.
    const Case cases[] = {
        {"joined before the world is entered", {{Entering, {joined(record("ann"))}}, {Ready, {}}}},
        {"listed while the scene loads", {{Loading, {world_snapshot({record("ann")})}}, {Ready, {}}}},
        {"joined while it loads, listed once it is ready",
         {{Loading, {joined(record("ann"))}}, {Ready, {world_snapshot({record("ann")})}}}},
        {"listed and joined in the frame it is ready",
         {{Loading, {}}, {Ready, {world_snapshot({record("ann")}), joined(record("ann")), moved("ann", {2, 0, 2})}}}},
        {"listed twice by one snapshot", {{Ready, {world_snapshot({record("ann"), record("ann")})}}}},
        {"in both lists of one player list", {{Loading, {list({record("ann")}, {seen})}}, {Ready, {}}}},
        {"his look changed before and after he joined",
         {{Loading, {dressed, joined(record("ann")), dressed}}, {Ready, {dressed}}}},
        {"a mount and new clothes in the frame he joined", {{Ready, {joined(record("ann")), ride, dressed}}}},
        {"a world snapshot without him after a player list",
         {{Ready, {list({}, {seen})}}, {Ready, {world_snapshot({})}}}},
        {"left and joined again in one frame",
         {{Ready, {joined(record("ann"))}}, {Ready, {left("ann"), world_snapshot({record("ann")})}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteApp t;
        for (const Frame& f : c.frames) {
            // A new state is requested and given a frame of its own before the events are sent.
            // Sent together with the request, they would be read while the old state was still in
            // force.
            const ClientState state = f.stage == Entering ? ClientState::CharacterSelect : ClientState::InGame;
            if (t.world().get_resource<engine::State<ClientState>>()->get() != state) {
                t.world().get_resource_mut<engine::NextState<ClientState>>()->set(state);
                t.send({});
            }
            auto& loaded = t.world().get_resource_mut<yeln_client::scene_loader::SceneTerrain>()->scene_path;
            loaded = std::string(f.stage == Ready ? SCENE : yeln_client::game_keys::LOGIN_SCENE_PATH);
            t.send(f.events);
        }
        // A further empty frame lets work queued by the last events finish before the entities and
        // bodies are counted.
        t.send({});
        ASSERT_EQ(t.players().size(), 1u);
        EXPECT_EQ(t.parts_of(t.players().front()), 1u) << "one body under his record";
        EXPECT_EQ(t.registry().entities.at("ann"), t.players().front());
    }
}

// A player who leaves and comes back in one frame is there after it, with a
// body; one who comes and leaves in one frame is not.
TEST(RemotePlayerIntake, LeavingAndComingInTheSameFrame) {
    // Covers a removal and a record for the same player in one frame. The order of the events
    // decides: a record after the departure brings him back, and a departure after the record
    // keeps him away.
    RemoteApp t;
    t.send({joined(record("ann"))});
    t.send({left("ann"), joined(record("ann"))});
    ASSERT_EQ(t.players().size(), 1u) << "the record refreshed the body on its way out";
    EXPECT_EQ(t.parts(), 1u);
    EXPECT_EQ(t.registry().entities.at("ann"), t.players().front());

    // The repeated departure must change nothing, and the position record behind it must bring him
    // back just as a join would, at its own place (4, 0, 4).
    t.send({left("ann"), left("ann"), position(record("ann", {4, 0, 4}))});
    ASSERT_EQ(t.players().size(), 1u);
    EXPECT_EQ(t.of<engine::Transform>(t.players().front()).translation, glm::vec3(4, 0, 4));

    // Bob's body is still queued when he leaves, so it must be withdrawn and not merely despawned.
    // The one part left over is Ann's.
    t.send({joined(record("bob")), left("bob")});
    EXPECT_EQ(t.players().size(), 1u) << "bob left before his body reached the world";
    EXPECT_EQ(t.parts(), 1u);
    EXPECT_FALSE(t.registry().entities.contains("bob"));
}

// What a frame shows of the other players, or what is wrong with it: each
// has one entity, the owner of his nameplate, with one body under it that
// the plate hangs on; a rider's entity carries him and his horse, a walker's
// no horse; no body stands without a plate over it.
std::string plates_over_bodies(RemoteApp& t) {
    using yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor;
    using yeln_client::npc_spawner::MountedPlayer;
    auto& w = t.world();
    // Problems are added up and not returned at the first one, so a failing frame lists everything
    // wrong with it. An empty result means that the frame is right.
    std::string wrong;
    std::set<std::string> seen;
    for (auto [e, player] : engine::query<engine::Entity, const RemotePlayer&>(w)) {
        const std::string& id = player.character_id;
        if (!seen.insert(id).second) wrong += id + " has two entities; ";
        if (t.parts_of(e) != 1)
            wrong += id + " has " + std::to_string(t.parts_of(e)) + " bodies under his plate; ";
        // An anchor on a direct child of the player counts 1 and one elsewhere that still points
        // at him counts 100. Just one correct anchor gives 1, while none gives 0, two give 2 and a
        // correct one beside a stray gives 101.
        std::size_t anchors = 0;
        for (auto [anchor, link] : engine::query<const CharacterNameplateAnchor&, const engine::ChildOf&>(w))
            if (anchor.anchor == e) anchors += link.parent == e ? 1 : 100;
        if (anchors != 1) wrong += id + "'s plate hangs on no body of his; ";
        const auto* ride = w.get<MountedPlayer>(e);
        // Checks that the mount entity is alive before reading its parent, since the component on
        // the player could still name a horse that has been destroyed. In that case `horse` is
        // null and a rider is reported as having none.
        const auto* horse = ride && w.is_alive(ride->mount) ? w.get<engine::ChildOf>(ride->mount) : nullptr;
        if (player.active_mount && (!horse || horse->parent != e))
            wrong += id + " rides without a horse under him; ";
        if (!player.active_mount && ride) wrong += id + " walks with a horse; ";
    }
    // Looks from the body's side, as the loop above starts from players and cannot see a body
    // whose owner is gone. Parts under the local PlayerCharacter are allowed, since he is not a
    // RemotePlayer.
    for (const auto& link :
         engine::query<const engine::ChildOf&, engine::With<local_player_fixture::BuiltPart>>(w))
        if (!w.get<RemotePlayer>(link.parent) && !w.get<yeln_client::PlayerCharacter>(link.parent))
            wrong += "a body stands without a plate; ";
    return wrong;
}

// Whatever the order in which the server tells of a rider (mounting in the
// frame he joins, one slow frame bringing his join, steps and ride at once,
// a loading screen holding them, leaving and coming back on his horse, a
// record or a list naming him while he rides, new clothes in the saddle,
// getting off and on again), every frame shows one body under his plate,
// no duplicate is ever built, and he ends as the server last told.
TEST(RemotePlayerIntake, EveryRidingOrderKeepsOneBodyUnderHisPlate) {
    enum class Stage { Loading, Ready };
    struct Frame {
        Stage stage;
        std::vector<ServerToClient> events;
    };
    // Full records and observed events describe the same horse by the same body stem, but only the
    // full form has an instance id and a speed. Cases that mix the two show that this difference
    // does not lead to a second body.
    const auto horse = yeln_protocol::items::CharacterMountDto{
        .instance_id = "h1", .body_stem = "MOUNT_HORSE01", .speed = 5};
    const auto mount = ServerToClient{
        presence::ObservedMountRideStateEvent{"ann", world::ObservedMountDto{"MOUNT_HORSE01", ""}}};
    const auto dismount = ServerToClient{presence::ObservedMountRideStateEvent{"ann", std::nullopt}};
    const auto riding = [&](glm::vec3 at) {
        auto r = record("ann", at);
        r.active_mount = horse;
        return r;
    };
    const auto listed_riding = [&] {
        yeln_protocol::snapshot::SnapshotEvent s;
        s.self_player = record(LOCAL_ID);
        s.players = {riding({6, 0, 6})};
        return ServerToClient{s};
    };
    const auto observed_riding = [] {
        world::ObservedPlayerDto o;
        o.character_id = "ann";
        o.name = "Ann";
        o.scene_path = std::string(SCENE);
        o.position = {7, 0, 7};
        o.active_mount = world::ObservedMountDto{"MOUNT_HORSE01", ""};
        yeln_protocol::snapshot::PlayerSnapshotEvent s;
        s.observed_players = {o};
        s.scene_path = std::string(SCENE);
        return ServerToClient{s};
    };
    const auto dressed =
        ServerToClient{presence::ObservedPlayerAppearanceEvent{"ann", 0, std::string(SCENE), {armor("A1")}}};
    const auto sits = ServerToClient{presence::PlayerActionEvent{"SIT_DOWN", "ann", 0, std::string(SCENE)}};
    const auto come = joined(record("ann"));
    using enum Stage;
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        bool there;
        bool rides;
        // Given only where the body is built with a queued pose, so that the transform can be
        // compared exactly. In the case with steps to 2 and 3, he must stand at (3, 0, 3): the
        // later step wins, even though the mount event came between them.
        std::optional<glm::vec3> at = std::nullopt;
    };
    // A mount queues a new body, and the cases then disturb that queue with a step, a departure,
    // another record or a second change. "Left while his horse was being put under him" is the
    // sharpest: if the queued body outlived the departure, he would reappear after leaving.
    const Case cases[] = {
        {"mounted in the frame he joined", {{Ready, {come, mount}}}, true, true},
        {"joined, stepped, mounted and rode on in one slow frame",
         {{Ready, {come, moved("ann", {2, 0, 2}), mount, moved("ann", {3, 0, 3})}}},
         true,
         true,
         glm::vec3(3, 0, 3)},
        {"a loading screen held his join and his ride",
         {{Loading, {come, moved("ann", {2, 0, 2}), mount, moved("ann", {4, 0, 4})}}, {Ready, {}}},
         true,
         true,
         glm::vec3(4, 0, 4)},
        {"came, stepped and left in one frame",
         {{Ready, {come, moved("ann", {2, 0, 2}), left("ann")}}},
         false,
         false},
        {"left and came back riding in one frame",
         {{Ready, {come}}, {Ready, {mount}}, {Ready, {left("ann"), come, mount}}},
         true,
         true},
        {"left while his horse was being put under him",
         {{Ready, {come}}, {Ready, {mount, left("ann")}}},
         false,
         false},
        {"a step for the rider while his horse was being put under him",
         {{Ready, {come}}, {Ready, {mount, moved("ann", {5, 0, 5})}}},
         true,
         true,
         glm::vec3(5, 0, 5)},
        {"a record of him riding after his ride",
         {{Ready, {come}}, {Ready, {mount}}, {Ready, {position(riding({6, 0, 6}))}}},
         true,
         true},
        {"a world snapshot listing him riding in the frame he joined",
         {{Ready, {come, listed_riding()}}},
         true,
         true},
        {"a player list showing him riding",
         {{Ready, {come}}, {Ready, {mount}}, {Ready, {observed_riding()}}},
         true,
         true},
        {"new clothes in the saddle", {{Ready, {come}}, {Ready, {mount}}, {Ready, {dressed}}}, true, true},
        {"off and on again in one frame",
         {{Ready, {come}}, {Ready, {mount}}, {Ready, {dismount, mount}}},
         true,
         true},
        {"off and sat down in one frame",
         {{Ready, {come}}, {Ready, {mount}}, {Ready, {dismount, sits}}},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::Capture log;
        RemoteApp t;
        std::size_t frame = 0;
        // Runs after each frame and not just at the end, because a body that is doubled or missing
        // for a single frame would already be put right by then. The counter starts at 0 and tells
        // in the message which frame failed.
        const auto shown = [&] {
            const std::string wrong = plates_over_bodies(t);
            EXPECT_EQ(wrong, "") << "frame " << frame;
            ++frame;
        };
        for (const Frame& f : c.frames) {
            auto& loaded = t.world().get_resource_mut<yeln_client::scene_loader::SceneTerrain>()->scene_path;
            loaded = std::string(f.stage == Ready ? SCENE : yeln_client::game_keys::LOGIN_SCENE_PATH);
            t.send(f.events);
            shown();
        }
        t.send({});
        shown();
        // The reconciler removes a duplicate, so the final count alone could look right after a
        // double build. Its log line gives the duplicate away, and the capture begins before the
        // app so that no frame is missed.
        EXPECT_EQ(log.count_containing("Removing duplicate remote-player visual"), 0u)
            << "no body was built twice";
        ASSERT_EQ(t.players().size(), c.there ? 1u : 0u);
        if (!c.there) continue;
        const engine::Entity ann = t.players().front();
        EXPECT_EQ(t.of<RemotePlayer>(ann).active_mount.has_value(), c.rides);
        if (c.at) EXPECT_EQ(t.of<engine::Transform>(ann).translation, *c.at);
    }
}

// The local id comes in through three doors: the player list, the observed list and a join. Ann
// and the observed player are the two entities left, so each door has to filter it by itself.
TEST(RemotePlayerIntake, TheLocalCharacterIsNeverARemotePlayer) {
    RemoteApp t;
    yeln_protocol::snapshot::PlayerSnapshotEvent list;
    list.players = {record(LOCAL_ID), record("ann")};
    world::ObservedPlayerDto o;
    o.character_id = "obs";
    o.name = "Obs";
    o.scene_path = std::string(SCENE);
    o.active_combat_statuses = {{.skill_id = 5}};
    world::ObservedPlayerDto self = o;
    // Copied with its combat status, so a status would be queued under the local id if the
    // observed list were not filtered before its statuses are taken.
    self.character_id = LOCAL_ID;
    list.observed_players = {o, self};
    list.scene_path = std::string(SCENE);
    // The transform bodies take the queued statuses in the same frame: a copy is kept in between.
    struct Queued {
        PendingObservedPlayerStatuses seen;
    };
    t.app.insert_resource(Queued{});
    t.app.add_systems(engine::Update,
                      engine::named("keep_queued_statuses",
                                    [](engine::Res<PendingObservedPlayerStatuses> pending, engine::ResMut<Queued> kept) {
                                        // Placed between the system that fills the queue and the
                                        // one that empties it, the copy sees what the intake
                                        // queued. An empty queue is skipped, so a later frame
                                        // without statuses cannot wipe the copy.
                                        if (!pending->by_character.empty()) kept.write().seen = *pending;
                                    })
                          .after(server_event_apply_system)
                          .before(apply_pending_observed_player_statuses));
    t.send({ServerToClient{list}, joined(record(LOCAL_ID))});
    EXPECT_EQ(t.players().size(), 2u);
    EXPECT_FALSE(t.registry().entities.contains(LOCAL_ID));
    const auto& statuses = t.world().get_resource<Queued>()->seen.by_character;
    ASSERT_TRUE(statuses.contains("obs"));
    EXPECT_EQ(statuses.at("obs").front().skill_id, 5u);
    EXPECT_FALSE(statuses.contains(LOCAL_ID));
}

TEST(RemotePlayerIntake, LocalPositionRecordsLeaveThePlaceToTheMovementSync) {
    RemoteApp t;
    const auto self = record(LOCAL_ID, {1, 0, 1});
    const auto& ui_items = t.world().get_resource<yeln_client::dfm_equip_ui::EquippedItemsState>()->items;
    const auto& cosmetics = t.world().get_resource<yeln_client::dfm_equip_ui::EquippedCosmeticsState>()->items;
    const bool costume =
        costume_mode_of(*t.world().get_resource<yeln_dfm_client::controller::option_plus::DfmOptionPlusState>());
    // The visual state is worked out from the same record and the app's current equipment,
    // cosmetics and costume mode. If it did not match them, the next record would count as a
    // changed look and build a body, and the check for zero plans would fail.
    const engine::Entity local = t.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform::from_xyz(1, 0, 1),
                                                 local_player_visual_state(self, cosmetics, ui_items, costume));
    // Both events name places far from (1, 0, 1). The server's echo of the local character must
    // not move him, or it would pull him back from where his own movement has already taken him.
    t.send({position(record(LOCAL_ID, {40, 0, 40})), moved(LOCAL_ID, {50, 0, 50})});
    ASSERT_TRUE(t.world().is_alive(local));
    EXPECT_EQ(t.of<engine::Transform>(local).translation, glm::vec3(1, 0, 1));
    EXPECT_EQ(t.log->plans.size(), 0u);
    EXPECT_TRUE(t.players().empty());

    // A changed look rebuilds the local body.
    auto mounted = record(LOCAL_ID, {40, 0, 40});
    // The mount changes the look, so this record builds the first body of the test, whereas the
    // earlier position record built none.
    mounted.active_mount = yeln_protocol::items::CharacterMountDto{.instance_id = "m1", .body_stem = "MOUNT_HORSE"};
    t.send({position(mounted)});
    EXPECT_EQ(t.log->plans.size(), 1u);
}

TEST(RemotePlayerIntake, TheReconcilerKeepsOneEntityPerCharacter) {
    RemoteApp t;
    // Spawned straight into the world, past the intake and the registry, to give the reconciler a
    // duplicate to find. The part hangs on the second entity, so the first is kept even though it
    // has no body, and the second goes with its children.
    const engine::Entity first = t.world().spawn(RemotePlayer{.character_id = "dup"});
    const engine::Entity second = t.world().spawn(RemotePlayer{.character_id = "dup"});
    t.world().spawn(local_player_fixture::BuiltPart{}, engine::ChildOf{second});
    t.send({});
    EXPECT_EQ(t.players(), std::vector{first});
    EXPECT_EQ(t.registry().entities.at("dup"), first);
    EXPECT_EQ(t.parts(), 0u);
}

TEST(RemotePlayerIntake, TheLocalRecordSetsThePetScreensActiveMountAndItsSpeed) {
    RemoteApp t;
    auto& pets = *t.world().get_resource_mut_untracked<yeln_dfm_client::controller::pet::DfmPetState>();
    // Two mounts, with the active one second, show that it is found by instance id and not by
    // position. The speed of 450 must reach that entry and leave the other at 0.
    pets.mounts.resize(2);
    pets.mounts[0].instance_id = "m1";
    pets.mounts[1].instance_id = "m2";
    auto self = record(LOCAL_ID);
    self.active_mount = yeln_protocol::items::CharacterMountDto{.instance_id = "m2", .speed = 450};
    t.send({ServerToClient{presence::CharacterUpdatedEvent{self}}});
    const auto& after = *t.world().get_resource<yeln_dfm_client::controller::pet::DfmPetState>();
    EXPECT_EQ(after.active_mount_id, "m2");
    EXPECT_EQ(after.mounts[1].speed, 450u);
    EXPECT_EQ(after.mounts[0].speed, 0u);

    // A record without a mount means that he has dismounted, so the active id has to be cleared
    // and not kept from the previous update.
    self.active_mount.reset();
    t.send({ServerToClient{presence::CharacterUpdatedEvent{self}}});
    EXPECT_FALSE(t.world().get_resource<yeln_dfm_client::controller::pet::DfmPetState>()->active_mount_id);
}

TEST(RemotePlayerIntake, ActionsAreQueuedForPlayback) {
    RemoteApp t;
    // Nobody has an entity: the queue is drained and the requests are lost.
    t.send({ServerToClient{presence::PlayerActionEvent{"SIT", "ann", 0, std::string(SCENE)}}});
    // The queue does not hold an action back for an unknown player. If it did, he would start on
    // an old action when he spawned later.
    EXPECT_TRUE(t.world().get_resource<PendingPlayerActions>()->actions.empty());
}

TEST(RemotePlayerBounds, PastTheCapThePlayerSeenFirstGoesAndAListedTwiceIsWarnedOnce) {
    engine::log::Capture log;
    RemoteApp t;
    const auto id = [](std::size_t i) { return "p" + std::to_string(i); };
    std::vector<ServerToClient> crowd;
    // The players share one place, and there is no target or party, so the order of arrival
    // decides who goes. Five too many push out p0 to p4, which makes p4 and p5 the two sides of
    // the boundary checked below.
    for (std::size_t i = 0; i < MAX_REMOTE_PLAYERS + 5; ++i) crowd.push_back(joined(record(id(i))));
    t.send(std::move(crowd));
    EXPECT_EQ(t.registry().entities.size(), MAX_REMOTE_PLAYERS);
    EXPECT_EQ(t.players().size(), MAX_REMOTE_PLAYERS);
    EXPECT_EQ(t.parts(), MAX_REMOTE_PLAYERS) << "an evicted player's body goes with it";
    EXPECT_FALSE(t.registry().entities.contains(id(4)));
    EXPECT_TRUE(t.registry().entities.contains(id(5)));
    // Five players are evicted but the cap is reported once, so a crowded scene does not fill the
    // log.
    EXPECT_EQ(log.count_containing("other players at once"), 1u);

    // Leaving frees a place: the next player takes it and nobody else goes.
    t.send({left(id(5)), joined(record("newcomer"))});
    EXPECT_TRUE(t.registry().entities.contains("newcomer"));
    // p6 would be the next to go. That it stays shows that the place p5 left was counted as free
    // before the newcomer was added.
    EXPECT_TRUE(t.registry().entities.contains(id(6)));
    EXPECT_EQ(t.players().size(), MAX_REMOTE_PLAYERS);

    yeln_protocol::snapshot::PlayerSnapshotEvent list;
    list.scene_path = std::string(SCENE);
    // The same id appears twice with different places, and the list itself is sent twice. That
    // must give one warning and no extra entity, and a repeated known player must not set off the
    // cap again.
    list.players = {record(id(7)), record(id(7), {4, 0, 4})};
    t.send({ServerToClient{list}, ServerToClient{list}});
    EXPECT_EQ(log.count_containing("twice in one list of other players"), 1u);
    EXPECT_EQ(t.players().size(), MAX_REMOTE_PLAYERS);
    EXPECT_EQ(log.count_containing("other players at once"), 1u);
}

// Past the cap the player's target, the party and those nearest the player
// stay; the one seen first of the others goes.
TEST(RemotePlayerBounds, PastTheCapTheTargetThePartyAndTheNearestStay) {
    RemoteApp t;
    const glm::vec3 player{500, 0, 500};
    t.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform::from_translation(player));
    t.world().insert_resource(yeln_client::net::combat_sync::SelectedTarget{.player_id = "target"});
    yeln_protocol::party::WorldPartySnapshotDto party;
    party.members.resize(1);
    party.members[0].character.id = "friend";
    t.world().insert_resource(yeln_client::party_ui::PartyUiState{.party = party});
    // Farther off than any of the crowd.
    const glm::vec3 far{-100000, 0, 0};
    t.send({joined(record("target", far)), joined(record("stranger", far)), joined(record("friend", far)),
            joined(record("beside", player + glm::vec3(1, 0, 0)))});
    const auto id = [](std::size_t i) { return "p" + std::to_string(i); };
    std::vector<ServerToClient> crowd;
    // Farther off the earlier they came, so the nearest of the crowd are its
    // newest; all within the second's share of new players.
    const std::size_t n = MAX_NEW_PLAYERS_PER_SECOND - 4;
    // The first comes to x = -n and the last to x = -1, with the player at x = 500. With n = 100,
    // p0 would stand at -100 and p99 at -1. The four players above and these n together make
    // exactly MAX_NEW_PLAYERS_PER_SECOND, so raising n would go beyond the share for one second.
    for (std::size_t i = 0; i < n; ++i) crowd.push_back(joined(record(id(i), {-static_cast<float>(n - i), 0, 0})));
    t.send(std::move(crowd));
    EXPECT_EQ(t.registry().entities.size(), MAX_REMOTE_PLAYERS);
    for (const char* kept : {"target", "friend", "beside"}) EXPECT_TRUE(t.registry().entities.contains(kept)) << kept;
    EXPECT_FALSE(t.registry().entities.contains("stranger"));
    EXPECT_FALSE(t.registry().entities.contains(id(0)));
    EXPECT_TRUE(t.registry().entities.contains(id(n - 1)));
}

}  // namespace
