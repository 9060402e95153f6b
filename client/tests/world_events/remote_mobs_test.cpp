// Monsters through the intake and the dispatcher's monster arms: refresh or
// respawn by stem and texture, the state word's clip per body, summons, the
// snapshot lists and chunks, hits with their damage numbers, experience and
// level, failed bodies, ground placement and the pose queue.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "../catalog_fixture.hpp"
#include "../support/message_log.hpp"
#include "../support/server_event_fixture.hpp"
#include "engine/log/log.hpp"
#include "characters/npc_spawner/body_asset_cache.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "hud/combat_effects.hpp"
#include "world_events/arms/monsters.hpp"
#include "world_events/mining_nodes.hpp"
#include "world_events/remote_mobs.hpp"
#include "world_events/remote_registry.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/party_ui_state.hpp"
#include "core/selected_target.hpp"
#include "scene/scene_markers.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
namespace snapshot = yeln_protocol::snapshot;
namespace combat = yeln_protocol::combat;
using yeln_client::client_state::ClientState;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;
using yeln_client::runtime_thing_asset::ClipRange;
using yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset;
using yeln_protocol::mob::WorldMobDto;
using yeln_protocol::server_to_client::ServerToClient;

// The app is built on this scene, and the records and events made by the helpers below carry the
// same path. A test that changes the scene has to change the path in its records too.
constexpr std::string_view SCENE = "MAP\\10300.SCE";
const std::string LOCAL_ID = "00000000-0000-0000-0000-000000000001";

// A complete record for an ordinary monster: idle, 50 of 50 hit points, no owner and no texture of
// its own. Tests change the fields they are about, so a monster becomes a summon only by being
// given an owner.
WorldMobDto mob(std::string id, std::string stem = "mob_01000001", glm::vec3 at = {1, 0, 1}) {
    WorldMobDto m;
    m.id = std::move(id);
    m.display_name = "Boar";
    m.mob_body_stem = std::move(stem);
    m.position = {at.x, at.y, at.z};
    m.state = "idle";
    m.current_hp = 50;
    m.max_hp = 50;
    m.level = 3;
    m.scene_path = std::string(SCENE);
    return m;
}

// Every body the spawner was asked for; the bodies built share one clip
// asset whose clip i runs from i to i + 0.5 seconds.
struct BodyLog {
    // Requests are kept in the order of the calls, so a test reads both how many bodies were asked
    // for and which monster each request belonged to.
    std::vector<MobBodyRequest> requests;
    std::vector<PersistentSummonEffect> effects;
    // Made at the first body that succeeds and reused by the later ones. Since all bodies point at
    // one clip asset, a state change written into the asset instead of the instance would show on
    // other monsters at once.
    std::optional<yeln_client::runtime_thing_asset::RuntimeAssetHandle> shared;
    bool fail = false;
};
// Marks the child hung under each recorded body. Counting these shows whether a removed monster
// took its children along or left them behind in the world.
struct BodyPart {};

// Both functions hold the log by shared pointer, so it stays valid for as long as the app keeps
// the spawners and the test can read it from outside. The first builds bodies, the second records
// the lasting effects of summons and effect anchors.
RemoteMobSpawners recording_mob_spawners(std::shared_ptr<BodyLog> log) {
    return {[log](engine::Commands& commands, const yeln_client::npc_spawner::ArchetypeStores& stores,
                  const yeln_archive::catalog::LpqCatalog&,
                  const MobBodyRequest& request) -> std::optional<engine::Entity> {
                // The request is recorded before the failure check, so an attempt that fails still
                // counts. The tests on failed bodies rely on this to see that a stem is not tried
                // twice.
                log->requests.push_back(request);
                if (log->fail) return std::nullopt;
                if (!log->shared) {
                    RuntimeAnimatedThingAsset asset;
                    // Clip i starts at second i and lasts half a second: clip 5 is 5.0 to 5.5. The
                    // start of the range being played therefore names the clip that a state word
                    // picked.
                    for (std::size_t i = 0; i < 20; ++i) {
                        yeln_act::DecodedActActionWindow w;
                        w.index = i;
                        w.start_time = static_cast<float>(i);
                        w.end_time = static_cast<float>(i) + 0.5f;
                        asset.animation.action_windows.push_back(w);
                    }
                    // Until a state picks another clip, the asset's own range is that of clip 0,
                    // from 0 to 0.5.
                    asset.clip_start = 0.0f;
                    asset.clip_end = 0.5f;
                    log->shared = stores.clips.add(std::move(asset));
                }
                // Spawning through commands takes effect later, but the entity's id is known at
                // once, so the child below can already name it as its parent.
                const engine::Entity root =
                    commands
                        .spawn(engine::Transform::from_translation(request.position),
                               AnimatedThingInstance{.asset = *log->shared, .mesh_name = "MOB", .time = 0.0f})
                        .id();
                commands.spawn(BodyPart{}, engine::ChildOf{root});
                return root;
            },
            [log](engine::Commands&, const PersistentSummonEffect& effect) -> std::optional<engine::Entity> {
                // The effect is recorded and no entity is returned, so these tests see which
                // effect was asked for and for whom, without an effect body in the world.
                log->effects.push_back(effect);
                return std::nullopt;
            }};
}

// A client in the game with one local character and recorded bodies. Events go in through send(),
// time passes through frame(), and the accessors read back the registry, the components and the
// damage numbers that the events left behind.
struct MobApp {
    engine::App app;
    std::shared_ptr<BodyLog> log = std::make_shared<BodyLog>();
    std::shared_ptr<yeln_client_test::TestCatalog> catalog = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"DATA\\PLACEHOLDER.TXT", {1}}}));

    MobApp() {
        server_event_fixture::build_app(app, ClientState::InGame, SCENE, yeln_types::CharacterId::parse(LOCAL_ID));
        app.insert_resource(recording_mob_spawners(log));
        yeln_client::scene_state::DurizIrirCatalog game;
        // This form of shared pointer shares ownership of the whole test catalog while pointing at
        // the catalog inside it. The outer object therefore lives as long as the game resource
        // needs the inner one.
        game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
        app.insert_resource(std::move(game));
        app.init_resource<test_support::Seen<LocalLevelUp>>();
        // The recorder runs in the last schedule, so it sees level-up messages written anywhere
        // earlier in the same update.
        app.add_systems(engine::Last, test_support::record<LocalLevelUp>);
    }
    engine::World& world() { return app.world(); }
    // The effects of the events can be read as soon as this returns. The clock does not move, so
    // several sends in a row fall in the same instant, and an empty list serves as a plain update.
    void send(std::vector<ServerToClient> events) {
        ASSERT_TRUE(server_event_fixture::send_world_events(app, std::move(events)));
    }
    // Moves the clock first and then updates, so the systems see the new time. Tests use it for
    // pose playback and to let a second's share of new monsters or effects run out.
    void frame(double seconds) {
        world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
    // Counts monsters by their component and not through the registry. Comparing the two finds an
    // entity that the registry has forgotten as well as an entry whose entity is gone.
    std::vector<engine::Entity> mobs() {
        std::vector<engine::Entity> out;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<RemoteMob>>(world())) out.push_back(e);
        return out;
    }
    std::size_t parts() { return engine::query<engine::Entity, engine::With<BodyPart>>(world()).count(); }
    const RemoteMobRegistry& registry() { return *world().get_resource<RemoteMobRegistry>(); }
    engine::Entity of_id(const std::string& id) { return registry().entities.at(id); }
    // Follows the registry to the entity and dereferences the component, so the monster has to be
    // registered and alive. After an event that may remove it, a test checks the registry first.
    const RemoteMob& remote(const std::string& id) { return *world().get<RemoteMob>(of_id(id)); }
    AnimatedThingInstance& instance(const std::string& id) {
        return world().get_mut<AnimatedThingInstance>(of_id(id)).bypass_change_detection();
    }
    // Nothing in this app takes the numbers out again, so the list grows across sends and a test
    // reads its entries by their place since the start.
    const std::vector<yeln_client::combat_feedback::DamageFeedbackEntry>& damage() {
        return world().get_resource<yeln_client::combat_feedback::PendingCombatFeedback>()->damage;
    }
};

ServerToClient spawned(WorldMobDto m) { return ServerToClient{snapshot::MobSpawnedEvent{std::move(m)}}; }
// A plain movement event. Without further arguments it repeats the place where mob() puts a
// monster and leaves the serial at 0, so a test of states does not move the body.
ServerToClient moved(std::string id, std::string state, std::uint32_t serial = 0, glm::vec3 at = {1, 0, 1},
                     bool teleport = false) {
    snapshot::MobTransformEvent e;
    e.mob_id = std::move(id);
    e.position = {at.x, at.y, at.z};
    e.scene_path = std::string(SCENE);
    e.state = std::move(state);
    e.action_serial = serial;
    e.teleport = teleport;
    return ServerToClient{e};
}
ServerToClient hit(std::string id, std::int32_t damage, std::int32_t hp) {
    combat::MobHitEvent e;
    e.mob_id = std::move(id);
    e.damage = damage;
    e.current_hp = hp;
    e.max_hp = 50;
    // A place where no test puts a monster. A number shown at (7, 8, 9) therefore took its
    // position from the event and not from a body.
    e.position = {7, 8, 9};
    return ServerToClient{e};
}

TEST(RemoteMobUpsert, RefreshesInPlaceUnlessTheStemOrTheTextureChanged) {
    // A respawn is due when the stem or the texture in the record differs from the one kept,
    // compared as written. Even the same stem in other letters, or naming the default texture
    // outright, counts as a change.
    struct Case {
        const char* what;
        std::string first_stem;
        std::optional<std::string> first_texture;
        std::string next_stem;
        std::optional<std::string> next_texture;
        bool respawn;
    } cases[] = {
        {"the same body", "mob_01000001", std::nullopt, "mob_01000001", std::nullopt, false},
        {"the same texture", "mob_01000001", "T1", "mob_01000001", "T1", false},
        {"another stem", "mob_01000001", std::nullopt, "mob_01000002", std::nullopt, true},
        {"a stem in other letter case", "mob_01000001", std::nullopt, "MOB_01000001", std::nullopt, true},
        {"another texture", "mob_01000001", "T1", "mob_01000001", "T2", true},
        {"a texture dropped", "mob_01000001", "T1", "mob_01000001", std::nullopt, true},
        // The default is what the body already wears, yet the record changed.
        {"absent, then the stem's default", "mob_08001004", std::nullopt, "mob_08001004", "MOB_08001004W200", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MobApp t;
        auto first = mob("m1", c.first_stem);
        first.mob_body_texture = c.first_texture;
        t.send({spawned(first)});
        ASSERT_EQ(t.mobs().size(), 1u);
        const engine::Entity before = t.of_id("m1");

        // The new place is about 1.4 units from the old one, well under the jump limit of 8. A
        // refresh thus adds a second pose to the queue, while a new body starts with one.
        auto next = mob("m1", c.next_stem, {2, 0, 2});
        next.mob_body_texture = c.next_texture;
        next.display_name = "Old Boar";
        next.current_hp = 20;
        t.send({spawned(next)});
        ASSERT_EQ(t.mobs().size(), 1u);
        EXPECT_EQ(t.parts(), 1u) << "an old body leaves nothing behind";
        EXPECT_EQ(t.log->requests.size(), c.respawn ? 2u : 1u);
        // A new body is a new entity under the same id, and the old entity must be dead. Code that
        // keeps a monster's entity across events therefore has to look it up again by id.
        EXPECT_EQ(t.of_id("m1") != before, c.respawn);
        EXPECT_EQ(t.world().is_alive(before), !c.respawn);
        const RemoteMob& m = t.remote("m1");
        EXPECT_EQ(m.display_name, "Old Boar");
        EXPECT_EQ(m.current_hp, 20);
        EXPECT_EQ(m.mob_body_texture, c.respawn ? c.next_texture : c.first_texture);
        EXPECT_EQ(m.samples.size(), c.respawn ? 1u : 2u);
        // After a refresh the entity is still called "Mob_Boar" although the component already
        // says "Old Boar". The display name has to be read from the component, not from the
        // entity's name.
        EXPECT_EQ(t.world().get<engine::Name>(t.of_id("m1"))->name, c.respawn ? "Mob_Old Boar" : "Mob_Boar")
            << "the name is given at the spawn";
    }
}

TEST(RemoteMobUpsert, TheBodyRequestCarriesTheStemRules) {
    MobApp t;
    auto plain = mob("plain", "mob_08001004");
    plain.yaw_degrees = 90.0f;
    // This monster and the wild one below share a stem, apart from letter case, and the state
    // "Chase". Only the owner differs, so the translucent look and the change from "Chase" to
    // "run" must both depend on it.
    auto ghost = mob("ghost", "MOB_08003000");
    ghost.summon_owner_character_id = "owner";
    ghost.state = "Chase";
    auto not_summon = mob("wild", "mob_08003000");
    not_summon.state = "Chase";
    auto anchor = mob("anchor", "EFFECT_496");
    auto pet = mob("pet", "mob_02000010");
    pet.summon_owner_character_id = "owner";
    t.send({spawned(plain), spawned(ghost), spawned(not_summon), spawned(anchor), spawned(pet)});

    // Five records give four requests. The anchor is skipped, so index 3 below belongs to the pet
    // and not to the fourth record.
    ASSERT_EQ(t.log->requests.size(), 4u) << "the effect anchor has no body";
    const auto& r = t.log->requests;
    EXPECT_EQ(r[0].texture, "MOB_08001004W200") << "the stem's default texture";
    EXPECT_EQ(t.remote("plain").mob_body_texture, std::nullopt) << "the component keeps the record's";
    // The record gives degrees and the request radians, turned by a further half circle: 90° is
    // 1.5708, plus 3.1416 makes 4.7124.
    EXPECT_NEAR(r[0].yaw, 90.0f * 0.017453292f + 3.1415927f, 1e-5f);
    EXPECT_EQ(r[1].state, "run");
    EXPECT_TRUE(r[1].translucent);
    EXPECT_EQ(r[2].state, "Chase");
    EXPECT_FALSE(r[2].translucent);
    EXPECT_EQ(r[3].texture, "MOB_0200001002");

    const engine::Entity a = t.of_id("anchor");
    // Without a body the anchor still gets an entity with a visual root and a scale of one, so the
    // effect has something to hang on.
    EXPECT_NE(t.world().get<yeln_client::npc_spawner::NpcVisualRoot>(a), nullptr);
    EXPECT_EQ(t.world().get<engine::Transform>(a)->scale, glm::vec3(1.0f));
    // The number of the first effect is the one in the stem EFFECT_496. The second belongs to the
    // pet, which has a body as well. Each effect names the monster's entity as its owner.
    ASSERT_EQ(t.log->effects.size(), 2u);
    EXPECT_EQ(t.log->effects[0].effect, 496u);
    EXPECT_EQ(t.log->effects[0].owner, a);
    EXPECT_EQ(t.log->effects[1].effect, 511u);
    EXPECT_EQ(t.log->effects[1].owner, t.of_id("pet"));
}

TEST(RemoteMobState, TheStateWordPicksTheClipOfThisBodyOnly) {
    // The expected start is also the clip number, since clip n starts at second n. "chase" is clip
    // 5 for a summon but clip 4 for a wild monster, and letter case plays no part: "Death" finds
    // clip 10.
    struct Case {
        const char* what;
        std::optional<std::string> owner;
        std::string state;
        float clip_start;
    } cases[] = {
        {"a summon chasing runs", "owner", "CHASE", 5.0f},
        {"a summon walking runs", "owner", "walk", 5.0f},
        {"a wild mob chases", std::nullopt, "chase", 4.0f},
        {"death", std::nullopt, "Death", 10.0f},
        {"a summon attacking", "owner", "attack", 12.0f},
        {"an unknown word plays the first", std::nullopt, "dance", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MobApp t;
        auto m = mob("m1");
        m.summon_owner_character_id = c.owner;
        t.send({spawned(m), spawned(mob("other"))});
        // Puts the clip a little way in, so that a restart can be told from a clip that simply
        // went on.
        t.instance("m1").time = 0.2f;
        t.send({moved("m1", c.state)});
        // The component keeps the word exactly as the server sent it. Turning it into a clip,
        // "CHASE" of a summon into a run, happens on the way to the body and is not written back.
        EXPECT_EQ(t.remote("m1").state, c.state);
        const auto& played = t.instance("m1");
        const auto* asset = t.world().get_resource<yeln_client::runtime_thing_asset::RuntimeAssetStore>()->get(
            played.asset.id());
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(played.played_range(*asset), (ClipRange{c.clip_start, c.clip_start + 0.5f}));
        // The unknown word falls back to clip 0, which is already playing, so that row says
        // nothing about the time. The other rows change clips and must start at zero.
        if (c.clip_start != 0.0f) {
            EXPECT_EQ(played.time, 0.0f) << "a new clip starts at its beginning";
        }
        EXPECT_EQ(asset->clip_start, 0.0f) << "the shared asset is left as it was";
        // The second monster shares the clip asset and must stay on clip 0. The range therefore
        // has to be kept on each instance; writing it into the asset would change both monsters.
        EXPECT_EQ(t.instance("other").played_range(*asset), (ClipRange{0.0f, 0.5f}));
    }
}

TEST(RemoteMobState, TheSameStateRestartsOnlyWithANewSerial) {
    MobApp t;
    t.send({spawned(mob("m1"))});
    t.send({moved("m1", "run", 7)});
    t.instance("m1").time = 0.3f;
    // The same state and serial arrive twice, once as a movement event and once as a full record.
    // Neither may restart the clip, or a server that repeats itself would keep throwing the
    // animation back to its first frame.
    t.send({moved("m1", "run", 7), spawned([] {
                auto again = mob("m1");
                again.state = "run";
                again.action_serial = 7;
                return again;
            }())});
    EXPECT_EQ(t.instance("m1").time, 0.3f) << "the running clip is left alone";
    // The state is unchanged but the serial goes from 7 to 8, which means the same action done
    // once more, so the clip starts over.
    t.send({moved("m1", "run", 8)});
    EXPECT_EQ(t.instance("m1").time, 0.0f);
    EXPECT_EQ(t.remote("m1").action_serial, 8u);
    // The time is moved on again so that the restart caused by the record below can be seen on its
    // own.
    t.instance("m1").time = 0.3f;
    t.send({spawned([] {
        auto again = mob("m1");
        again.state = "run";
        again.action_serial = 9;
        return again;
    }())});
    EXPECT_EQ(t.instance("m1").time, 0.0f) << "a record's new serial restarts it too";
    EXPECT_EQ(t.remote("m1").action_serial, 9u);
}

TEST(MobVisualState, OnlyASummonWalkingOrChasingRuns) {
    // Words other than walk and chase pass through unchanged, also for a summon. The comparison
    // ignores letter case but not spaces: "chase " with a trailing space is no match and comes
    // back as it was.
    struct Case {
        std::string_view state;
        bool summon;
        std::string expected;
    } cases[] = {{"chase", true, "run"},  {"WALK", true, "run"},     {"chase", false, "chase"},
                 {"walk", false, "walk"}, {"attack", true, "attack"}, {"chase ", true, "chase "}};
    for (const auto& c : cases) EXPECT_EQ(mob_visual_state(c.state, c.summon), c.expected) << c.state;
}

TEST(MonsterArms, SnapshotsAndChunksReplaceTheMonsters) {
    struct Case {
        const char* what;
        ServerToClient event;
        std::vector<std::string> left;
    };
    snapshot::MobSnapshotEvent list;
    // The list names b, which is already there, and c, which is new. One event thus checks all
    // three outcomes: a is removed, b is refreshed and c is built.
    list.mobs = {mob("b"), mob("c")};
    list.scene_path = std::string(SCENE);
    snapshot::MobSnapshotChunkEvent first;
    first.scene_path = std::string(SCENE);
    // Index 0 alone makes a chunk the first of a set. With a count of 1 it is also the last, so an
    // empty one leaves no monsters at all.
    first.chunk_index = 0;
    first.chunk_count = 1;
    // This chunk names no monsters and arrives without a first one. Both monsters must still be
    // there afterwards, since a chunk with an index above 0 may not clear anything.
    auto later = first;
    later.chunk_index = 1;
    later.chunk_count = 2;
    auto first_with = first;
    first_with.mobs = {mob("c")};
    Case cases[] = {
        {"a list keeps what it names and adds the rest", ServerToClient{list}, {"b", "c"}},
        {"an empty first chunk removes every monster", ServerToClient{first}, {}},
        {"a later chunk only adds", ServerToClient{later}, {"a", "b"}},
        {"a first chunk starts the set over", ServerToClient{first_with}, {"c"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        MobApp t;
        t.send({spawned(mob("a")), spawned(mob("b"))});
        const engine::Entity b = t.of_id("b");
        t.send({c.event});
        std::vector<std::string> ids;
        for (const auto& [id, e] : t.registry().entities) ids.push_back(id);
        // The registry promises no order of its ids, so they are sorted before being compared with
        // the expected list.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.left);
        // Registry, components and body children have to agree in number. A difference would mean
        // a body left in the world or an entry without one.
        EXPECT_EQ(t.mobs().size(), c.left.size());
        EXPECT_EQ(t.parts(), c.left.size());
        if (std::string(c.what).starts_with("a list")) {
            EXPECT_EQ(t.of_id("b"), b) << "a listed monster is refreshed, not rebuilt";
        }
    }
}

TEST(MonsterArms, DespawnVitalsAndStaleEntries) {
    MobApp t;
    t.send({spawned(mob("a")), spawned(mob("b"))});
    const engine::Entity a = t.of_id("a");
    combat::MobVitalsEvent vitals;
    vitals.mob_id = "b";
    vitals.current_hp = 12;
    vitals.max_hp = 60;
    // The despawn of an id that was never seen must pass without effect, and the vitals behind it
    // in the same batch must still be applied.
    t.send({ServerToClient{snapshot::MobDespawnedEvent{"a"}}, ServerToClient{snapshot::MobDespawnedEvent{"nobody"}},
            ServerToClient{vitals}});
    EXPECT_FALSE(t.world().is_alive(a));
    EXPECT_FALSE(t.registry().entities.contains("a"));
    EXPECT_EQ(t.remote("b").current_hp, 12);
    EXPECT_EQ(t.remote("b").max_hp, 60);

    // Something else despawned the body: the next event only forgets the id.
    t.world().despawn(t.of_id("b"));
    // The registry still maps b to an entity that is gone. The event has to notice that, drop the
    // entry and stop there; a movement event carries no body stem from which to build the monster
    // again.
    t.send({moved("b", "walk")});
    EXPECT_FALSE(t.registry().entities.contains("b"));
}

TEST(MonsterArms, ATeleportPlacesAtOnceAndAJumpRestartsTheQueue) {
    MobApp t;
    t.send({spawned(mob("m"))});
    // Ordinary moves join the queue behind the spawn pose, giving three samples. The body itself
    // stays at x = 1, because the poses are played back with the clock and the clock has not
    // moved.
    t.send({moved("m", "walk", 0, {2, 0, 1}), moved("m", "walk", 0, {3, 0, 1})});
    EXPECT_EQ(t.remote("m").samples.size(), 3u);
    EXPECT_EQ(t.world().get<engine::Transform>(t.of_id("m"))->translation, glm::vec3(1, 0, 1));
    // The step from 3 to 4 is a single unit, so it is the flag and not the distance that clears
    // the queue. The transform is set at once instead of waiting for the playback.
    t.send({moved("m", "walk", 0, {4, 0, 1}, true)});
    EXPECT_EQ(t.remote("m").samples.size(), 1u);
    EXPECT_EQ(t.remote("m").presented_position, glm::vec3(4, 0, 1));
    EXPECT_EQ(t.world().get<engine::Transform>(t.of_id("m"))->translation, glm::vec3(4, 0, 1));
}

TEST(MonsterHits, LethalZeroDamageAndStaggeredHits) {
    MobApp t;
    t.send({spawned(mob("a")), spawned(mob("b"))});
    const engine::Entity a = t.of_id("a");
    // The anchor is an offset from the body: (0, 2, 0) on a monster at (1, 0, 1) puts its numbers
    // at (1, 2, 1).
    t.world().insert(a, yeln_client::combat_feedback::CombatFeedbackAnchor{{0, 2, 0}});
    t.send({hit("b", 0, 40)});
    EXPECT_TRUE(t.damage().empty()) << "no number for no damage";
    EXPECT_EQ(t.remote("b").current_hp, 40);

    // Both hits arrive in one batch, at the same instant. The first number shows at once and the
    // second 0.1 s later, so they do not cover each other.
    t.send({hit("a", 15, 35), hit("a", 20, 15)});
    ASSERT_EQ(t.damage().size(), 2u);
    EXPECT_EQ(t.damage()[0].amount, 15);
    EXPECT_EQ(t.damage()[0].anchor, glm::vec3(1, 2, 1)) << "the feedback anchor on the body";
    EXPECT_EQ(t.damage()[0].delay, 0.0f);
    EXPECT_NEAR(t.damage()[1].delay, 0.1f, 1e-6f) << "a quick second hit shows a little later";
    EXPECT_EQ(t.remote("a").current_hp, 15);

    // The first event kills the monster and the second still moves it. The later event has to find
    // nothing and do nothing; the one body part left belongs to b. The number of the killing blow
    // outlives its monster.
    t.send({hit("a", 30, 0), moved("a", "walk")});
    EXPECT_FALSE(t.world().is_alive(a));
    EXPECT_FALSE(t.registry().entities.contains("a"));
    EXPECT_EQ(t.parts(), 1u);
    ASSERT_EQ(t.damage().size(), 3u);
    EXPECT_EQ(t.damage()[2].amount, 30);

    // A hit on a monster the client never saw still shows its number where the server says.
    t.send({hit("ghost", 5, 10)});
    ASSERT_EQ(t.damage().size(), 4u);
    EXPECT_EQ(t.damage()[3].anchor, glm::vec3(7, 8, 9));
}

TEST(MonsterHits, ExperienceAndLevelUpOnce) {
    // Three levels are compared: the last one accepted, the one on the faceplate and the one in
    // the new record. A level-up is announced when the record is above the level seen, or when the
    // hit reports one and the faceplate is still behind.
    struct Case {
        const char* what;
        std::uint32_t seen_level, hud_level, record_level;
        bool leveled_up;
        std::size_t level_ups;
    } cases[] = {
        {"a higher level than seen, reported too", 5, 5, 6, true, 1},
        {"a higher level than seen, not reported", 5, 5, 6, false, 1},
        {"reported, above the faceplate", 6, 5, 6, true, 1},
        {"reported, but a level already seen and shown", 6, 6, 6, true, 0},
        {"nothing new", 6, 6, 6, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MobApp t;
        t.send({});  // the session starts: what it holds is reset once
        // The levels are set after the first update, because the start of a session resets them
        // and would wipe values written earlier.
        auto& level = *t.world().get_resource_mut_untracked<AuthoritativeLevelState>();
        level.character_id = LOCAL_ID;
        level.level = c.seen_level;
        t.world().get_resource_mut_untracked<yeln_dfm_client::controller::hud::DfmHeroHudState>()->level = c.hud_level;
        auto e = hit("ghost", 5, 10);
        // A reference into the event itself, so the fields filled in below are part of what is
        // sent. The monster is unknown to the client: experience and level do not depend on
        // finding it.
        auto& h = std::get<combat::MobHitEvent>(e.payload);
        h.experience_gained = 50;
        h.leveled_up = c.leveled_up;
        h.self_player.emplace();
        h.self_player->character.id = LOCAL_ID;
        h.self_player->character.level = c.record_level;
        t.send({e});
        // In the third row level 6 has been seen already but the faceplate shows 5, so it is still
        // announced. In the fourth both are at 6 and the repeated report stays silent.
        EXPECT_EQ(t.world().get_resource<test_support::Seen<LocalLevelUp>>()->all.size(), c.level_ups);
        const auto& lines = t.world().get_resource<yeln_client::dfm_system_message_ui::DfmSystemMessageState>()->lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Obtain 50 experience points");
        // The faceplate takes the level of the record in all rows, whether or not a level-up was
        // announced.
        EXPECT_EQ(t.world().get_resource<yeln_dfm_client::controller::hud::DfmHeroHudState>()->level, c.record_level);
    }
}

TEST(RemoteMobUpsert, AFailedBodyIsAStandInSaidOnceUntilTheNextSceneOrSession) {
    MobApp t;
    t.log->fail = true;
    // The capture has to exist before the events are sent, as it counts the log lines written from
    // here on.
    engine::log::Capture capture;
    // Both monsters have the same stem, so the failure of the first already settles the second.
    // The later repeat of m1 must not start another attempt either, which leaves one request for
    // three records.
    t.send({spawned(mob("m1")), spawned(mob("m2"))});
    t.send({spawned(mob("m1"))});
    EXPECT_EQ(t.log->requests.size(), 1u) << "a stem that failed is not tried again in the same scene";
    EXPECT_EQ(capture.count_containing("could not be spawned"), 1u);
    EXPECT_EQ(capture.count_containing("MESH\\BEING\\MOB\\mob_01000001.ATF"), 1u) << "the missing file is named";
    // Both monsters are in the world, stand-ins with their names, there to be targeted.
    ASSERT_EQ(t.mobs().size(), 2u);
    for (const engine::Entity e : t.mobs()) {
        EXPECT_TRUE(t.world().get<yeln_client::stand_in_figure::StandInFigure>(e));
        EXPECT_EQ(t.world().get<RemoteMob>(e)->display_name, "Boar");
        ASSERT_TRUE(t.world().get<engine::Children>(e)) << "the stand-in has a figure to see";
    }
    // Failed stems are remembered by stem and not by monster, and this set is what holds back
    // further attempts.
    EXPECT_TRUE(t.world().get_resource<MissingMobSpawns>()->body_stems.contains("mob_01000001"));

    // A scene load empties the set: the body is tried once more.
    yeln_client::scene_loader::SceneTerrain next;
    next.scene_path = "MAP\\10400.SCE";
    t.world().insert_resource(std::move(next));
    // An update without events is enough for the client to notice the new scene path and empty the
    // set.
    t.send({});
    EXPECT_TRUE(t.world().get_resource<MissingMobSpawns>()->body_stems.empty());
    t.log->fail = false;
    auto there = mob("m3");
    // The record has to name the scene now loaded. The stem is the one that failed before, so a
    // second request proves that the set was emptied.
    there.scene_path = "MAP\\10400.SCE";
    t.send({spawned(there)});
    EXPECT_EQ(t.log->requests.size(), 2u);
    ASSERT_TRUE(t.registry().entities.contains("m3"));
    EXPECT_EQ(t.world().get<yeln_client::stand_in_figure::StandInFigure>(t.registry().entities.at("m3")), nullptr)
        << "a body that builds is no stand-in";

    // Leaving the game ends the session: its monsters go with it.
    t.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
    // The change of state was only asked for above; this update carries it out and clears the
    // monsters, their body parts and the registry.
    t.send({});
    EXPECT_TRUE(t.mobs().empty());
    EXPECT_EQ(t.parts(), 0u);
    EXPECT_TRUE(t.registry().entities.empty());
}

// A record's empty texture names none, so the model's own default applies;
// a record that names no body is a stand-in without a look into the
// archives. A repeat of the record is the same body, refreshed in place.
TEST(RemoteMobUpsert, AnEmptyTextureIsNoneAndAnEmptyBodyIsAStandInThatAsksForNoFile) {
    MobApp t;
    engine::log::Capture capture;
    auto pet = mob("pet", "mob_02000010");
    pet.mob_body_texture = "";
    auto plain = mob("plain");
    plain.mob_body_texture = " ";
    // The pet's model has a default texture and the plain one has none. That separates the two
    // outcomes of a record without a texture: the first request carries the default, the second
    // carries nothing.
    t.send({spawned(pet), spawned(plain), spawned(mob("nameless", ""))});
    ASSERT_EQ(t.log->requests.size(), 2u) << "the record naming no body asked for a body";
    EXPECT_EQ(t.log->requests[0].texture, "MOB_0200001002") << "the model's own default";
    EXPECT_EQ(t.log->requests[1].texture, std::nullopt);
    EXPECT_EQ(t.remote("pet").mob_body_texture, std::nullopt);
    EXPECT_TRUE(t.world().get<yeln_client::stand_in_figure::StandInFigure>(t.of_id("nameless")));
    // A record that names no body has a message of its own. It must not appear as a failed load,
    // since no load was tried.
    EXPECT_EQ(capture.count_containing("names no body"), 1u);
    EXPECT_EQ(capture.count_containing("could not be spawned"), 0u);
    const engine::Entity before = t.of_id("pet");
    t.send({spawned(pet)});
    EXPECT_EQ(t.log->requests.size(), 2u);
    EXPECT_EQ(t.of_id("pet"), before);
}

TEST(RemoteMobUpsert, MonstersOfOneModelShareOneBuiltBodyAndAMissingModelIsAStandInSaidOnce) {
    MobApp t;
    // The real body builder, on a catalog that holds one monster model.
    t.world().remove_resource<RemoteMobSpawners>();
    using namespace yeln_fixture;
    // The archive holds the skeleton and the mesh of mob_01000001 and nothing for mob_09000009, so
    // a single batch shows both sharing and a missing model.
    auto files = std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(
        {{"MESH\\BEING\\MOB\\mob_01000001.ATF", atf_node_tree_file({tree_node("Bip01")})},
         {"MESH\\BEING\\MOB\\mob_01000001.ATM",
          atm_file(AtmSection{.name = "m_body", .geometry = box_geometry({-1, 0, -1}, {1, 2, 1})}, {})}}));
    yeln_client::scene_state::DurizIrirCatalog game;
    game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(files, &files->catalog);
    t.world().insert_resource(std::move(game));

    engine::log::Capture capture;
    t.send({spawned(mob("a")), spawned(mob("b")), spawned(mob("c")), spawned(mob("x", "mob_09000009")),
            spawned(mob("y", "mob_09000009"))});
    ASSERT_EQ(t.mobs().size(), 5u);
    const auto& shared = *t.world().get_resource<yeln_client::npc_spawner::BodyAssetCache>();
    EXPECT_EQ(shared.builds(), 1u) << "three monsters of one model, one load";
    // Looks through the children of a monster for the first one with a mesh and gives the mesh's
    // id. Equal ids mean that the meshes are shared and not built again with the same content.
    const auto segment_mesh = [&](const std::string& id) {
        for (engine::Entity e : t.world().descendants(t.of_id(id)))
            if (const auto* mesh = t.world().get<engine::Mesh3d>(e)) return std::optional(mesh->handle.id());
        return std::optional<engine::AssetId<engine::Mesh>>{};
    };
    ASSERT_TRUE(segment_mesh("a"));
    for (const char* id : {"b", "c"}) {
        // The clips and the mesh must both be shared; either of them built for each monster would
        // undo the saving.
        EXPECT_EQ(t.instance(id).asset.id(), t.instance("a").asset.id());
        EXPECT_EQ(segment_mesh(id), segment_mesh("a"));
    }
    // The model the archives lack: both monsters stand in, the file is named once.
    for (const char* id : {"x", "y"})
        EXPECT_TRUE(t.world().get<yeln_client::stand_in_figure::StandInFigure>(t.of_id(id))) << id;
    EXPECT_EQ(capture.count_containing("MESH\\BEING\\MOB\\mob_09000009.ATF"), 1u);

    // The next scene lets the shared bodies go; the monsters still standing keep theirs.
    yeln_client::scene_loader::SceneTerrain next;
    next.scene_path = "MAP\\10400.SCE";
    t.world().insert_resource(std::move(next));
    t.send({});
    // The cache is emptied with the scene, but a monster still standing holds handles to its mesh.
    // The mesh therefore outlives the cache entry, and clearing the cache cannot make a living
    // body vanish.
    EXPECT_EQ(shared.size(), 0u);
    EXPECT_NE(t.world().get_resource<engine::Assets<engine::Mesh>>()->get(*segment_mesh("a")), nullptr);
}

TEST(ActorGroundPosition, TerrainOrAHigherPlate) {
    yeln_client::scene_loader::SceneTerrain terrain;
    terrain.terrain.height_offset = 5.0f;  // no height grid: the offset is the ground everywhere
    // Two flat triangles, one 2 units above the ground at 5 and one 2 units below it. The point
    // (1, 2) lies inside both seen from above, so the higher of ground and plate decides: 7 over
    // the first, 5 over the second.
    SceneCollisionPlatforms above{{{glm::vec3(-10, 7, -10), glm::vec3(10, 7, -10), glm::vec3(0, 7, 10)}}};
    SceneCollisionPlatforms below{{{glm::vec3(-10, 3, -10), glm::vec3(10, 3, -10), glm::vec3(0, 3, 10)}}};
    EXPECT_EQ(actor_ground_position(1, 9, 2, nullptr, &above), glm::vec3(1, 9, 2)) << "no terrain: own height";
    // The height of 9 passed in is ignored as soon as there is terrain. It serves as the answer
    // only when there is no ground to stand on.
    EXPECT_EQ(actor_ground_position(1, 9, 2, &terrain, nullptr), glm::vec3(1, 5, 2));
    EXPECT_EQ(actor_ground_position(1, 9, 2, &terrain, &above), glm::vec3(1, 7, 2));
    EXPECT_EQ(actor_ground_position(1, 9, 2, &terrain, &below), glm::vec3(1, 5, 2));
    EXPECT_EQ(actor_ground_position(50, 9, 50, &terrain, &above), glm::vec3(50, 5, 50)) << "off the plate";
}

TEST(RemoteMobPoseQueue, JumpsTeleportsAndTheBound) {
    RemoteMob m;
    const glm::quat r{1, 0, 0, 0};
    m.push_sample(0.0, {0, 0, 0}, r, false);
    m.push_sample(0.1, {8, 0, 0}, r, false);
    EXPECT_EQ(m.samples.size(), 2u) << "exactly 8 units is a step";
    // The distance is measured from the newest sample at x = 8, so this is 8.01 units and drops
    // the two poses before it.
    m.push_sample(0.2, {16.01f, 0, 0}, r, false);
    EXPECT_EQ(m.samples.size(), 1u) << "8.01 units is a jump";
    EXPECT_EQ(m.presented_position, glm::vec3(16.01f, 0, 0));
    // Nine steps of one unit follow the restart, ten samples in all. The bound drops the two
    // oldest, so the front is the pose of i = 2, at x = 18.01.
    for (int i = 1; i <= 9; ++i) m.push_sample(0.2 + i * 0.1, {16.01f + i, 0, 0}, r, false);
    EXPECT_EQ(m.samples.size(), 8u);
    EXPECT_EQ(m.samples.front().position.x, 16.01f + 2);
    // From 25.01 to 25.5 is about half a unit, far below the jump limit, so the restart comes from
    // the flag.
    m.push_sample(2.0, {25.5f, 0, 0}, r, true);
    EXPECT_EQ(m.samples.size(), 1u) << "a teleport starts over however short";
}

TEST(RemoteMobInterpolation, TheBodyFollowsThePosesBehindTheClock) {
    MobApp t;
    // The clock starts well away from zero, so the playback has to use the times at which the
    // poses arrived and not the time since the start.
    t.frame(10.0);
    t.send({spawned(mob("m", "mob_01000001", {0, 0, 0}))});
    t.frame(0.1);
    t.send({moved("m", "walk", 0, {2, 0, 0})});
    // Samples at 10.0 and 10.1 s; at 10.2 s the body shows the pose of 10.05 s.
    t.frame(0.1);
    // At 10.2 s the body trails by 0.15 s and shows 10.05 s, halfway from x = 0 to x = 2.
    EXPECT_NEAR(t.world().get<engine::Transform>(t.of_id("m"))->translation.x, 1.0f, 1e-3f);
    t.frame(0.2);
    // The render time is now 10.25 s, 0.15 s past the newest pose. The monster stops at x = 2;
    // carried on at its 20 units/s it would already have overshot.
    EXPECT_NEAR(t.world().get<engine::Transform>(t.of_id("m"))->translation.x, 2.0f, 1e-3f);
}

TEST(MiningNodes, StateWordsAndStrikes) {
    struct Word {
        std::string_view state;
        bool strike;
    } words[] = {{"mining_hit", true},   {"MINING_HIT_ALT", true}, {"Mining_Break", true},
                 {"mining_break ", false}, {"mining", false},       {"idle", false}};
    // Letter case is ignored but a trailing space is not, so "mining_break " is no strike. The
    // bare word "mining" is none either.
    for (const auto& w : words) EXPECT_EQ(is_mining_strike_state(w.state), w.strike) << w.state;

    MobApp t;
    t.send({spawned(mob("vein", "MOB_09007001")), spawned(mob("boar"))});
    const engine::Entity vein = t.of_id("vein");
    EXPECT_EQ(*t.world().get<engine::Visibility>(vein), engine::Visibility::Visible);
    // Both monsters get the breaking state in one batch. The boar must get neither a break nor an
    // impact, which is why a single impact is counted below.
    t.send({moved("vein", "MINING_BREAK", 0, {1, 0, 1}), moved("boar", "mining_break")});
    ASSERT_NE(t.world().get<MiningBreakPresentation>(vein), nullptr);
    EXPECT_EQ(t.world().get<MiningBreakPresentation>(vein)->remaining, 2.5f);
    EXPECT_EQ(t.world().get<MiningBreakPresentation>(t.of_id("boar")), nullptr) << "only the vein stem";
    // A strike waits as a transient of the scene, so a scene change drops it.
    const auto impacts = engine::query<const PendingMiningImpact&, engine::With<yeln_client::SceneTransient>>(t.world());
    ASSERT_EQ(impacts.count(), 1u);
    for (const PendingMiningImpact& p : impacts) {
        EXPECT_EQ(p.position, glm::vec3(1, 0, 1));
        EXPECT_FLOAT_EQ(p.sound_delay, 0.5833333f);
        // The sound is due an eighth of a second before the effect, both counted from the arrival
        // of the strike.
        EXPECT_FLOAT_EQ(p.impact_delay, 0.7083333f);
        EXPECT_FALSE(p.sound_played);
    }
    t.send({moved("vein", "mining_hit")});
    EXPECT_EQ(t.world().get<MiningBreakPresentation>(vein), nullptr) << "a strike after the break shows it again";
    EXPECT_EQ(*t.world().get<engine::Visibility>(vein), engine::Visibility::Visible);
    t.send({moved("vein", "idle")});
    // One impact from the break and one from the later hit. No time passes in this test, so
    // neither has come due and both are still waiting.
    EXPECT_EQ(engine::query<const PendingMiningImpact&>(t.world()).count(), 2u) << "idle strikes nothing";
}

// The impacts' own system with a recorded effect spawner.
struct ImpactApp {
    engine::App app;
    // Each request becomes one line of text, so a test compares path, key, position and flags in a
    // single step.
    std::vector<std::string> requests;  // asset path, key, position x
    std::shared_ptr<yeln_client_test::TestCatalog> catalog = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"DATA\\PLACEHOLDER.TXT", {1}}}));
    explicit ImpactApp(bool terrain) {
        app.insert_resource(engine::Time<>{});
        app.add_message<yeln_client::scene_audio::PlaySfxEvent>();
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.init_resource<engine::Assets<engine::Image>>();
        yeln_client::scene_state::DurizIrirCatalog game;
        game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
        app.insert_resource(std::move(game));
        if (terrain) app.insert_resource(yeln_client::scene_loader::SceneTerrain{});
        // The spawner writes into this object through its address, so an ImpactApp has to stay
        // where it was built; a copy or a move would leave the spawner pointing at the old one.
        app.insert_resource(MiningImpactSpawner{
            [this](engine::Commands& commands, yeln_client::animated_thing_spawner::SingleThingStores,
                   const yeln_archive::catalog::LpqCatalog&,
                   const yeln_client::animated_thing_spawner::SingleThingRequest& r) -> std::optional<engine::Entity> {
                // The x position is cut to a whole number. "|loop" is added only when looping is
                // asked for, so a line that ends in "world" also shows that the effect plays once.
                requests.push_back(std::string(r.asset_path) + "|" + std::string(r.mesh_key) + "|" +
                                   std::to_string(static_cast<int>(r.position.x)) + "|" +
                                   (r.world_space ? "world" : "scene") + (r.loop_effects ? "|loop" : ""));
                // A real entity has to come back, because the system marks it afterwards with its
                // lifetime and as part of the scene.
                return commands.spawn().id();
            }});
        app.init_resource<test_support::Seen<yeln_client::scene_audio::PlaySfxEvent>>();
        app.add_systems(engine::Update, tick_pending_mining_impacts);
        app.add_systems(engine::Last, test_support::record<yeln_client::scene_audio::PlaySfxEvent>);
    }
    void frame(double seconds) {
        app.world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
    // Counts the sounds since the start and not those of the last frame, so a second sound for the
    // same strike would show up later.
    std::size_t sounds() {
        return app.world().get_resource<test_support::Seen<yeln_client::scene_audio::PlaySfxEvent>>()->all.size();
    }
    std::size_t pending() { return engine::query<const PendingMiningImpact&>(app.world()).count(); }
};

TEST(MiningImpacts, TheSoundThenTheEffectThenGone) {
    {
        ImpactApp t(true);
        t.app.world().spawn(PendingMiningImpact{{3, 0, 4}, 0.5833333f, 0.7083333f, false});
        // One second passes both delays at once. The impact may not lose its sound because the
        // effect fell due in the same frame.
        t.frame(1.0);
        EXPECT_EQ(t.sounds(), 1u) << "a long frame plays the sound and the effect together";
        const auto& sfx = t.app.world().get_resource<test_support::Seen<yeln_client::scene_audio::PlaySfxEvent>>()->all;
        EXPECT_EQ(sfx.front().path, "AUDIO\\BEING\\Mob_0116.WAV");
        EXPECT_EQ(sfx.front().position, glm::vec3(3, 0, 4));
        EXPECT_EQ(t.requests, std::vector<std::string>{"EFFECT\\EFM\\MINING.OBJ|mining_impact|3|world"});
        EXPECT_EQ(t.pending(), 0u);
        // The effect ends with its clip (the archive has no model, so the fallback
        // time) and goes with its scene, so strikes never pile up.
        const auto effects =
            engine::query<const yeln_client::combat_feedback::TransientCombatEffect&,
                          engine::With<yeln_client::SceneTransient>>(t.app.world());
        ASSERT_EQ(effects.count(), 1u);
        for (const auto& effect : effects)
            EXPECT_EQ(effect, (yeln_client::combat_feedback::TransientCombatEffect{0.0f, 1.6f}));
    }
    {
        ImpactApp t(false);
        t.app.world().spawn(PendingMiningImpact{{3, 0, 4}, 0.5833333f, 0.7083333f, false});
        // The frames reach 0.3, 0.6 and 0.9 s. The sound falls due at 0.583 and the end at 0.708,
        // so the second frame plays the sound and keeps the impact, and the third removes it
        // without a second sound.
        t.frame(0.3);
        EXPECT_EQ(t.sounds(), 0u);
        t.frame(0.3);
        EXPECT_EQ(t.sounds(), 1u) << "the sound at 0.58 s";
        EXPECT_EQ(t.pending(), 1u);
        t.frame(0.3);
        EXPECT_EQ(t.sounds(), 1u) << "once";
        EXPECT_EQ(t.pending(), 0u) << "gone after 0.71 s";
        EXPECT_TRUE(t.requests.empty()) << "no scene: no effect";
    }
}

}  // namespace

namespace {

// Pairs an id to look up with the place for its answer. The lookup needs queries that a system
// receives, so questions and answers travel through this resource.
struct Lookups {
    std::vector<std::pair<std::string, std::optional<std::pair<engine::Entity, glm::vec3>>>> found;
};

void look_up_actors(LocalPlayerRootQuery local, RemotePlayerQuery players, RemoteMobQuery mobs,
                    engine::ResMut<Lookups> lookups) {
    auto& out = lookups.write().found;
    // No local player is spawned in this test, so the answers can only come from the remote
    // players and the monsters.
    for (auto& [id, result] : out) result = actor_entity_position_by_character_id(local, players, mobs, LOCAL_ID, id);
}

TEST(ActorLookup, PlayersBeforeMonsters) {
    engine::App app;
    app.insert_resource(Lookups{{{"shared", {}}, {"beast", {}}, {"nobody", {}}}});
    app.add_systems(engine::Update, engine::named("look_up_actors", look_up_actors));
    auto& w = app.world();
    const engine::Entity player =
        w.spawn(RemotePlayer{.character_id = "shared"}, engine::Transform::from_xyz(1, 0, 0));
    // The same id as the player above but another entity and another x, so the answer shows which
    // of the two was looked at first.
    w.spawn(RemoteMob{.id = "shared"}, engine::Transform::from_xyz(2, 0, 0));
    const engine::Entity beast = w.spawn(RemoteMob{.id = "beast"}, engine::Transform::from_xyz(3, 0, 0));
    ASSERT_TRUE(app.update());
    const auto& found = w.get_resource<Lookups>()->found;
    EXPECT_EQ(found[0].second, (std::pair{player, glm::vec3(1, 0, 0)})) << "the remote player wins";
    EXPECT_EQ(found[1].second, (std::pair{beast, glm::vec3(3, 0, 0)}));
    EXPECT_FALSE(found[2].second);
}

// What a server may flood the client with stays bounded: the newest monsters
// up to the cap, a second's share of new ones, one warning each per session.
TEST(RemoteMobBounds, PastTheCapTheOldestGoWithTheirBodiesAndOneWarningSaysSo) {
    // The capture is made before the app, so it also covers whatever the first events log.
    engine::log::Capture log;
    MobApp t;
    const auto id = [](std::size_t i) { return "m" + std::to_string(i); };
    std::vector<ServerToClient> burst;
    // The burst is 100 over the cap, so m0 to m99 give way and m100 is the oldest one kept. The
    // checks on m99 and m100 pin both sides of that edge.
    for (std::size_t i = 0; i < MAX_REMOTE_MOBS + 100; ++i) burst.push_back(spawned(mob(id(i))));
    t.send(std::move(burst));
    EXPECT_EQ(t.registry().entities.size(), MAX_REMOTE_MOBS);
    EXPECT_EQ(t.mobs().size(), MAX_REMOTE_MOBS);
    EXPECT_EQ(t.parts(), MAX_REMOTE_MOBS) << "an evicted monster's body goes with it";
    EXPECT_FALSE(t.registry().entities.contains(id(99)));
    EXPECT_TRUE(t.registry().entities.contains(id(100)));
    EXPECT_TRUE(t.registry().entities.contains(id(MAX_REMOTE_MOBS + 99)));
    EXPECT_EQ(log.count_containing("monsters at once"), 1u);

    // A record of a kept monster refreshes it and makes no room; a new one
    // later lets the oldest arrival go, without a second warning.
    t.frame(2.0);
    t.send({spawned(mob(id(101))), spawned(mob("late"))});
    EXPECT_EQ(t.registry().entities.size(), MAX_REMOTE_MOBS);
    EXPECT_TRUE(t.registry().entities.contains("late"));
    EXPECT_FALSE(t.registry().entities.contains(id(100)));
    EXPECT_TRUE(t.registry().entities.contains(id(101)));
    EXPECT_EQ(log.count_containing("monsters at once"), 1u);

    // A monster snapshot past the cap builds only what it can keep.
    snapshot::MobSnapshotEvent list;
    list.scene_path = std::string(SCENE);
    // None of these ids is in the world yet, and there are 500 more than may stay.
    for (std::size_t i = 0; i < MAX_REMOTE_MOBS + 500; ++i) list.mobs.push_back(mob("s" + std::to_string(i)));
    t.frame(2.0);
    const std::size_t built = t.log->requests.size();
    t.send({ServerToClient{list}});
    // As many bodies are built as may stay. The surplus is left out before building, where
    // building all of them and evicting afterwards would cost 500 bodies for nothing.
    EXPECT_EQ(t.log->requests.size() - built, MAX_REMOTE_MOBS);
    EXPECT_EQ(t.mobs().size(), MAX_REMOTE_MOBS);
}

// A long flood far off takes none of what the player cares about: the
// target, the summons of the player and of a party member, and what stands
// nearest stay however many arrive; the oldest of the rest go.
TEST(RemoteMobBounds, PastTheCapTheTargetThePartysSummonsAndTheNearestStay) {
    MobApp t;
    const glm::vec3 player{500, 0, 500};
    t.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform::from_translation(player));
    t.world().insert_resource(yeln_client::net::combat_sync::SelectedTarget{.mob_id = "target"});
    yeln_protocol::party::WorldPartySnapshotDto party;
    party.members.resize(2);
    party.members[0].character.id = LOCAL_ID;
    // The party writes the name in capitals and the summon's owner is written "friend", so the
    // owner is matched without regard to letter case.
    party.members[1].character.id = "FRIEND";
    t.world().insert_resource(yeln_client::party_ui::PartyUiState{.party = party});
    // Farther off than any of the flood.
    const glm::vec3 far{-100000, 0, 0};
    const auto summon = [&](std::string id, std::string owner) {
        auto m = mob(std::move(id), "mob_01000001", far);
        m.summon_owner_character_id = std::move(owner);
        return m;
    };
    // All four stand at the same far place, so distance cannot save any of them. The target and
    // two of the pets must stay for what they are; the stranger's pet has no such claim.
    std::vector<ServerToClient> first{spawned(mob("target", "mob_01000001", far)),
                                      spawned(summon("own-pet", LOCAL_ID)), spawned(summon("friend-pet", "friend")),
                                      spawned(summon("stranger-pet", "stranger"))};
    // Twenty monsters in a grid of five by four, at most 5 units from the player. They are neither
    // target nor summon and have nothing but their nearness to keep them.
    for (int i = 0; i < 20; ++i)
        first.push_back(spawned(mob("close-" + std::to_string(i), "mob_01000001", player + glm::vec3(i % 5, 0, i / 5))));
    t.send(std::move(first));

    // Four seconds of a full second's share each, farther off the older they are.
    const std::size_t flood = 4 * MAX_NEW_MOBS_PER_SECOND;
    const auto id = [](std::size_t i) { return "f" + std::to_string(i); };
    for (std::size_t second = 0; second < 4; ++second) {
        t.frame(1.0);
        std::vector<ServerToClient> share;
        // Monster i stands at x = -(flood - i): the first at -flood, the last at -1. Within the
        // flood the older ones are thus also the ones farther from the player.
        for (std::size_t i = second * MAX_NEW_MOBS_PER_SECOND; i < (second + 1) * MAX_NEW_MOBS_PER_SECOND; ++i)
            share.push_back(spawned(mob(id(i), "mob_01000001", {-static_cast<float>(flood - i), 0, 0})));
        t.send(std::move(share));
        // Checked after each second and not just at the end, so a protected monster lost early is
        // reported with the second in which it went.
        ASSERT_EQ(t.registry().entities.size(), MAX_REMOTE_MOBS);
        for (const char* kept : {"target", "own-pet", "friend-pet", "close-0", "close-19"})
            ASSERT_TRUE(t.registry().entities.contains(kept)) << kept << " went in second " << second;
    }
    EXPECT_FALSE(t.registry().entities.contains("stranger-pet"));
    EXPECT_FALSE(t.registry().entities.contains(id(0))) << "the oldest of the flood went";
    EXPECT_TRUE(t.registry().entities.contains(id(flood - 1)));
    EXPECT_EQ(t.mobs().size(), MAX_REMOTE_MOBS);
    EXPECT_EQ(t.parts(), MAX_REMOTE_MOBS) << "an evicted monster's body goes with it";
}

// The server's snapshot names the monster the player targets while a flood
// has spent the second's share of new monsters: it is a monster already
// there, refreshed in place and still the target's, not a new arrival turned away.
TEST(RemoteMobBounds, ASnapshotKeepsTheMonstersItNamesWhenAFloodSpentTheSecondsShare) {
    MobApp t;
    const glm::vec3 player{128, 0, 110};
    t.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform::from_translation(player));
    t.world().insert_resource(yeln_client::net::combat_sync::SelectedTarget{.mob_id = "beside"});
    t.send({spawned(mob("beside", "mob_01000001", player + glm::vec3(3, 0, -3)))});
    const engine::Entity beside = t.of_id("beside");
    // The flood is a full share and the monster beside the player has already used one place of
    // it, so no new monster is admitted after it. The clock does not move before the snapshot.
    std::vector<ServerToClient> flood;
    for (std::size_t i = 0; i < MAX_NEW_MOBS_PER_SECOND; ++i)
        flood.push_back(spawned(mob("f" + std::to_string(i), "mob_01000001", {static_cast<float>(i % 100), 0, 0})));
    t.send(std::move(flood));
    ASSERT_TRUE(t.registry().entities.contains("beside"));

    yeln_protocol::snapshot::SnapshotEvent world;
    world.self_player.character.id = LOCAL_ID;
    world.self_player.scene_path = std::string(SCENE);
    world.self_player.position = {player.x, player.y, player.z};
    auto named = mob("beside", "mob_01000001", player + glm::vec3(3, 0, -3));
    named.current_hp = 20;
    world.mobs = std::vector{named};
    // Clearing all monsters first and then adding the listed ones would turn this one into a new
    // arrival, and the spent share would refuse it. The named monster has to be matched with the
    // one already there before the others are removed.
    t.send({ServerToClient{world}});
    ASSERT_EQ(t.registry().entities.size(), 1u) << "the monsters the snapshot does not name go";
    ASSERT_TRUE(t.registry().entities.contains("beside"));
    EXPECT_EQ(t.of_id("beside"), beside) << "refreshed, not rebuilt";
    EXPECT_EQ(t.remote("beside").current_hp, 20);
    EXPECT_EQ(t.mobs().size(), 1u);
}

// A monster set sent in chunks starts again at its first chunk: every monster
// held goes, but the player's target waits for the set's later chunks. Named
// in one, it is the same monster still (and still his target); named in none,
// it goes with the set's last chunk.
TEST(RemoteMobBounds, AChunkedSetKeepsTheTargetUntilItsLastChunk) {
    // Index and count are passed freely, so that a count of zero, which fits no real set, can be
    // sent as well.
    const auto chunk = [](std::uint32_t index, std::uint32_t count, std::vector<WorldMobDto> mobs) {
        snapshot::MobSnapshotChunkEvent e;
        e.mobs = std::move(mobs);
        e.scene_path = std::string(SCENE);
        e.chunk_index = index;
        e.chunk_count = count;
        return ServerToClient{std::move(e)};
    };
    struct Case {
        const char* name;
        std::uint32_t count;
        // Holds nothing when no chunk names the target; the comparison with the running index is
        // then never true.
        std::optional<std::uint32_t> naming_chunk;  // which chunk names the target
    };
    for (const Case& c : {Case{"named in the first chunk", 3, 0u}, Case{"named in the last chunk", 3, 2u},
                          Case{"named in none", 3, std::nullopt}, Case{"a set of one chunk naming none", 1, std::nullopt},
                          Case{"a count of zero, naming none", 0, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        MobApp t;
        t.world().insert_resource(yeln_client::net::combat_sync::SelectedTarget{.mob_id = "target"});
        t.send({spawned(mob("target")), spawned(mob("other", "mob_01000001", {5, 0, 5}))});
        const engine::Entity target = t.of_id("target");
        // A count of zero still sends one chunk, and that chunk has to close the set just as a
        // count of one does.
        const std::uint32_t chunks = std::max(c.count, 1u);
        for (std::uint32_t i = 0; i < chunks; ++i) {
            // Each chunk brings a monster of its own, so the final number shows that the chunks
            // add up and none wipes the one before.
            std::vector<WorldMobDto> mobs{mob("listed-" + std::to_string(i), "mob_01000001", {float(i), 0, 9})};
            if (c.naming_chunk == i) {
                auto named = mob("target");
                named.current_hp = 20;
                mobs.push_back(named);
            }
            t.send({chunk(i, c.count, std::move(mobs))});
            EXPECT_FALSE(t.registry().entities.contains("other")) << "chunk " << i << ": the first chunk removes the rest";
            // Until the last chunk the target has to stay, named or not, and as the same entity.
            // Removing and rebuilding it would cost the player his target in the middle of a set.
            if (i + 1 < chunks) {
                ASSERT_TRUE(t.registry().entities.contains("target")) << "chunk " << i << ": the target waits for the set";
                EXPECT_EQ(t.of_id("target"), target);
            }
        }
        // With three chunks and the target named this is 3 + 1 = 4, with the target not named 3,
        // and for the sets of count one and zero a single monster.
        EXPECT_EQ(t.registry().entities.size(), chunks + (c.naming_chunk ? 1u : 0u));
        if (c.naming_chunk) {
            ASSERT_TRUE(t.registry().entities.contains("target"));
            EXPECT_EQ(t.of_id("target"), target) << "refreshed, not rebuilt";
            EXPECT_EQ(t.remote("target").current_hp, 20);
        } else {
            EXPECT_FALSE(t.registry().entities.contains("target")) << "a set that never names it ends it";
        }
        // The mark for a waiting target has to be cleared when the set ends, whether the target
        // was named or not, so that it cannot carry over into the next set.
        EXPECT_FALSE(t.registry().target_awaiting_set);
        EXPECT_EQ(t.mobs().size(), t.registry().entities.size());
    }
}

TEST(RemoteMobBounds, NewMonstersPastTheSecondsShareAreNotBuiltUntilTheNextSecond) {
    engine::log::Capture log;
    MobApp t;
    std::vector<ServerToClient> churn;
    // Each monster leaves again right after it came, so the number alive stays at one at most and
    // the cap never comes into play. What is limited here is the number of arrivals, and
    // despawning gives none of it back.
    for (std::size_t i = 0; i < MAX_NEW_MOBS_PER_SECOND + 10; ++i) {
        churn.push_back(spawned(mob("c" + std::to_string(i))));
        churn.push_back(ServerToClient{snapshot::MobDespawnedEvent{"c" + std::to_string(i)}});
    }
    t.send(std::move(churn));
    EXPECT_EQ(t.log->requests.size(), MAX_NEW_MOBS_PER_SECOND);
    EXPECT_EQ(log.count_containing("new monsters within a second"), 1u);
    // Half a second later the share is still spent. After another 0.6 s, 1.1 s in all, new
    // monsters are admitted again.
    t.frame(0.5);
    t.send({spawned(mob("still-too-soon"))});
    EXPECT_FALSE(t.registry().entities.contains("still-too-soon"));
    t.frame(0.6);
    t.send({spawned(mob("next-second"))});
    EXPECT_TRUE(t.registry().entities.contains("next-second"));
    EXPECT_EQ(log.count_containing("new monsters within a second"), 1u);

    // A new session warns again.
    t.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::WorldDisconnected>>()->write(
        yeln_net_client::WorldDisconnected{});
    // The disconnect was written into the message queue without an update, so it is handled in the
    // same update as this batch. One monster over the share is enough for a warning.
    std::vector<ServerToClient> again;
    for (std::size_t i = 0; i < MAX_NEW_MOBS_PER_SECOND + 1; ++i) again.push_back(spawned(mob("d" + std::to_string(i))));
    t.send(std::move(again));
    EXPECT_EQ(log.count_containing("new monsters within a second"), 2u);
}

TEST(RemoteMobBounds, AMonsterListedTwiceIsBuiltOnceWithTheLaterRecordAndWarnedOnce) {
    engine::log::Capture log;
    MobApp t;
    // The later record differs from the first in its hit points, so the 7 checked below shows
    // which of the two was kept.
    auto later = mob("twice");
    later.current_hp = 7;
    snapshot::MobSnapshotEvent list;
    list.scene_path = std::string(SCENE);
    list.mobs = {mob("twice"), mob("other"), later};
    t.send({ServerToClient{list}});
    // Three entries give two bodies: the doubled id is reduced to one before anything is built.
    EXPECT_EQ(t.log->requests.size(), 2u);
    EXPECT_EQ(t.mobs().size(), 2u);
    EXPECT_EQ(t.remote("twice").current_hp, 7);
    EXPECT_EQ(log.count_containing("twice in one list of monsters"), 1u);
    // The same list once more refreshes both monsters. The doubled id is there again but stays
    // silent, since it has been reported in this session.
    t.send({ServerToClient{list}});
    EXPECT_EQ(log.count_containing("twice in one list of monsters"), 1u);
    EXPECT_EQ(t.mobs().size(), 2u);
}

TEST(RemoteMobBounds, DamageNumbersPastTheSecondsShareKeepTheNewest) {
    engine::log::Capture log;
    MobApp t;
    std::vector<ServerToClient> hits;
    // The damage doubles as a running number from 1 up, so the amounts left in the list show which
    // hits were kept. With 500 over the limit, hits 1 to 500 drop out and 501 is the first.
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(MAX_NEW_EFFECTS_PER_SECOND) + 500; ++i)
        hits.push_back(hit("nobody", i, 10));
    t.send(std::move(hits));
    ASSERT_EQ(t.damage().size(), MAX_NEW_EFFECTS_PER_SECOND);
    EXPECT_EQ(t.damage().front().amount, 501);
    EXPECT_EQ(t.damage().back().amount, static_cast<std::int32_t>(MAX_NEW_EFFECTS_PER_SECOND) + 500);
    EXPECT_EQ(log.count_containing("new combat effects within a second"), 1u);
    // The list is emptied by hand to separate two rules: the next hit is refused although there is
    // room, so the limit counts the effects of the second and not the length of the list.
    t.world().get_resource_mut_untracked<yeln_client::combat_feedback::PendingCombatFeedback>()->damage.clear();
    t.send({hit("nobody", 3, 10)});
    EXPECT_TRUE(t.damage().empty()) << "the second's share is spent";
    // A full second later the count starts over and one hit gives one number again.
    t.frame(1.0);
    t.send({hit("nobody", 4, 10)});
    EXPECT_EQ(t.damage().size(), 1u);
}

}  // namespace
