// NPC placements: what counts as a change of look, the placement's facing,
// and the one entity per placement that records move, restyle and rename.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "world_events/npc_placements.hpp"

using namespace yeln_client::net::server_event_apply;
using yeln_protocol::npc::WorldNpcDto;

namespace {

// The record the tests below start from. It sets no yaw and no weapon switch, so a case that gives
// one of them makes a real change. Two hidden meshes are listed because a single one could not
// show whether their order counts.
WorldNpcDto keeper(std::string id = "keeper") {
    WorldNpcDto r;
    r.id = std::move(id);
    r.display_name = "Keeper";
    r.body_mode = "player_body";
    r.hidden_mesh_names = {"cape", "belt"};
    r.stems.player_body_stem = "M_BODY11002";
    r.position = {10.0f, 2.0f, 20.0f};
    return r;
}

// Each row applies one change to a fresh keeper and says whether the look is still the same. A
// look that counts as changed costs the placement its body, as
// ANewLookDropsTheBodySoThatItIsBuiltAgain shows, so a field wrongly taken into the comparison
// would rebuild bodies on a plain move or rename.
TEST(NpcAppearance, LookKeysAreTheModeHiddenMeshesInOrderEveryStemAndTheWeaponSwitch) {
    struct Case {
        const char* what;
        void (*change)(WorldNpcDto&);
        bool same_look;
    };
    const Case cases[] = {
        {"position, name, icon", [](WorldNpcDto& r) { r.position.x += 5; r.display_name = "Other"; r.icon_id = 3; }, true},
        {"showWeapon", [](WorldNpcDto& r) { r.show_weapon = false; }, false},
        {"hidden meshes reordered", [](WorldNpcDto& r) { r.hidden_mesh_names = {"belt", "cape"}; }, false},
        {"body mode", [](WorldNpcDto& r) { r.body_mode = "npc_archetype"; }, false},
        {"mount animation override", [](WorldNpcDto& r) { r.stems.mount_animation_override = "RIDE"; }, false},
        {"frame prefix override", [](WorldNpcDto& r) { r.stems.player_frame_prefix_override = "PH102"; }, false},
        {"a stem given as empty text", [](WorldNpcDto& r) { r.stems.player_shield_stem = ""; }, false},
    };
    for (const auto& c : cases) {
        // A new copy per case keeps the changes from piling up; otherwise a row after the first
        // changed look would differ whatever its own field did.
        WorldNpcDto changed = keeper();
        c.change(changed);
        EXPECT_EQ(npc_appearance_equal(keeper(), changed), c.same_look) << c.what;
    }
}

TEST(NpcAppearance, YawTurnsAboutTheVerticalAxisWithoutAHalfTurn) {
    // glm's quaternion constructor takes w first, so this is the identity: a record without a yaw
    // is not turned.
    EXPECT_EQ(npc_placement_rotation(std::nullopt), glm::quat(1, 0, 0, 0));
    const glm::quat quarter = npc_placement_rotation(90.0f);
    // A quarter turn about +Y takes the +Z forward vector to +X. An extra half turn would give -X,
    // and a turn the other way would too, so the sign of x settles both.
    const glm::vec3 forward = quarter * glm::vec3(0, 0, 1);
    // The quaternion is built from rounded sines and cosines, so the result is compared with a
    // tolerance.
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
}

TEST(NpcPlacement, StandsOnTheTerrainOrAHigherWalkablePlate) {
    yeln_client::scene_loader::SceneTerrain terrain;
    terrain.terrain.height_offset = 5.0f;  // no height grid: the offset is the ground everywhere
    // One flat triangle at height 7. At z = 2 it reaches from x = -4 to 4, so the first position
    // (1, 2) lies over it, while (50, 50) lies far outside.
    const SceneCollisionPlatforms bridge{{{glm::vec3(-10, 7, -10), glm::vec3(10, 7, -10), glm::vec3(0, 7, 10)}}};
    WorldNpcDto record;
    record.position = {1, 9, 2};
    // The bridge is passed here too, yet the height stays 9 and does not become 7: without terrain
    // the plates are not used.
    EXPECT_EQ(npc_placement_position(record, nullptr, &bridge), glm::vec3(1, 9, 2)) << "no terrain: the record's height";
    EXPECT_EQ(npc_placement_position(record, &terrain, nullptr), glm::vec3(1, 5, 2));
    // The higher of terrain (5) and plate (7) wins. The record's own height of 9 has no say once
    // there is terrain.
    EXPECT_EQ(npc_placement_position(record, &terrain, &bridge), glm::vec3(1, 7, 2)) << "on the bridge";
    record.position = {50, 9, 50};
    EXPECT_EQ(npc_placement_position(record, &terrain, &bridge), glm::vec3(50, 5, 50)) << "beside the bridge";
}

// A headless app running one record through the upsert per frame.
struct PlacementApp {
    engine::App app;
    // Records waiting for the next frame. The system below reads them through the app, so the
    // tests take the same route as a system would and not a direct call.
    struct Pending {
        std::vector<WorldNpcDto> records;
    };
    PlacementApp() {
        app.init_resource<Pending>();
        app.add_systems(engine::Update,
                        engine::named("upsert", [](engine::Commands commands, engine::ResMut<Pending> pending,
                                                   RemoteNpcQuery npcs) {
                            // Entities spawned through commands are not yet visible to the query
                            // during the same run. This list, shared by the loop over the records,
                            // is how a second record with the same id finds the entity the first
                            // one asked for. It lives for one run because later frames find the
                            // entity through the query.
                            NpcSpawnsThisRun spawned;
                            for (const auto& r : pending->records)
                                upsert_remote_npc_metadata(commands, npcs, nullptr, r, nullptr, &spawned);
                            // The list is emptied after use, or the same records would be applied
                            // again in each later frame. An empty list is left alone, so an idle
                            // frame does not write to the resource.
                            if (!pending->records.empty()) pending.write().records.clear();
                        }));
    }
    engine::World& world() { return app.world(); }
    void send(WorldNpcDto r) { send_in_one_frame({std::move(r)}); }
    // Replaces the waiting list and runs exactly one frame, so all the given records go through
    // the same run of the system. A failing ASSERT_TRUE leaves this helper but not the test that
    // called it.
    void send_in_one_frame(std::vector<WorldNpcDto> records) {
        world().get_resource_mut<Pending>()->records = std::move(records);
        ASSERT_TRUE(app.update());
    }
    // The order is that of the query and carries no meaning, so the tests take the first element
    // only while one placement exists.
    std::vector<engine::Entity> placements() {
        std::vector<engine::Entity> out;
        for (const engine::Entity e : engine::query<engine::Entity, engine::With<RemoteNpc>>(world())) out.push_back(e);
        return out;
    }
    // Gives the placement a body, as activation would.
    engine::Entity give_body(engine::Entity placement) {
        // The three parts an active placement has here: a child entity as the body, the link to
        // it, and the nameplate anchor. ANewLookDropsTheBodySoThatItIsBuiltAgain expects all three
        // to go together.
        const engine::Entity body = world().spawn(engine::Transform{});
        world().set_parent(body, placement);
        world().insert(placement, ActiveNpcVisual{body},
                       yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor{placement});
        return body;
    }
};

// A snapshot and a change of a placement new to the client, in one frame:
// the second record finds the entity the first one is spawning.
TEST(NpcPlacement, TwoRecordsOfANewPlacementInOneFrameMakeOneEntity) {
    PlacementApp t;
    auto moved = keeper();
    moved.position = {30.0f, 4.0f, 40.0f};
    moved.display_name = "Old Keeper";
    // Order matters: the second record is applied last, so its position and display name stand,
    // while the engine name still comes from the first.
    t.send_in_one_frame({keeper(), moved});
    ASSERT_EQ(t.placements().size(), 1u);
    const engine::Entity e = t.placements()[0];
    EXPECT_EQ(t.world().get<engine::Transform>(e)->translation, glm::vec3(30.0f, 4.0f, 40.0f));
    EXPECT_EQ(t.world().get<RemoteNpc>(e)->display_name, "Old Keeper");
    EXPECT_EQ(t.world().get<engine::Name>(e)->name, "NPC_METADATA_Keeper") << "the name is built once";
    t.send(keeper());
    EXPECT_EQ(t.placements().size(), 1u) << "later frames find it in the world";
}

TEST(NpcPlacement, OneEntityPerPlacementThatMovesKeepsItsBodyAndItsFirstName) {
    PlacementApp t;
    auto first = keeper();
    // The first record is turned and the next one has no yaw, which shows that a missing yaw
    // resets the rotation and does not mean "leave it as it was".
    first.yaw_degrees = 90.0f;
    t.send(first);
    ASSERT_EQ(t.placements().size(), 1u);
    const engine::Entity e = t.placements()[0];
    EXPECT_EQ(t.world().get<engine::Name>(e)->name, "NPC_METADATA_Keeper");
    EXPECT_EQ(t.world().get<RemoteNpc>(e)->player_body_stem, "M_BODY11002");
    // The body is attached before the move, so that the checks below can tell an entity that was
    // kept from one that was torn down.
    const engine::Entity body = t.give_body(e);

    auto moved = keeper();
    moved.position = {30.0f, 4.0f, 40.0f};
    moved.display_name = "Old Keeper";
    t.send(moved);
    ASSERT_EQ(t.placements().size(), 1u);
    const auto* transform = t.world().get<engine::Transform>(e);
    EXPECT_EQ(transform->translation, glm::vec3(30.0f, 4.0f, 40.0f));
    EXPECT_EQ(transform->rotation, glm::quat(1, 0, 0, 0)) << "no yaw: no turn, whatever came before";
    EXPECT_TRUE(t.world().is_alive(body)) << "a move keeps the body";
    EXPECT_NE(t.world().get<ActiveNpcVisual>(e), nullptr);
    EXPECT_EQ(t.world().get<RemoteNpc>(e)->display_name, "Old Keeper");
    EXPECT_EQ(t.world().get<engine::Name>(e)->name, "NPC_METADATA_Keeper") << "the name is built once";

    // Same name, look and position under another id: the id alone decides which entity a record
    // belongs to.
    t.send(keeper("another"));
    EXPECT_EQ(t.placements().size(), 2u);
}

TEST(NpcPlacement, ANewLookDropsTheBodySoThatItIsBuiltAgain) {
    PlacementApp t;
    t.send(keeper());
    const engine::Entity e = t.placements()[0];
    auto restyled = keeper();
    restyled.show_weapon = true;
    // Without a body the component alone follows.
    t.send(restyled);
    EXPECT_EQ(t.world().get<RemoteNpc>(e)->show_weapon, std::optional<bool>(true));

    const engine::Entity body = t.give_body(e);
    // The switch has to change again. The stored look already has it on, so sending true once more
    // would be the same look and give no reason to drop the body.
    restyled.show_weapon = false;
    t.send(restyled);
    // The body entity must be despawned as well as unlinked. If only the link went, the old body
    // would stay in the scene beside the one built next.
    EXPECT_FALSE(t.world().is_alive(body));
    EXPECT_EQ(t.world().get<ActiveNpcVisual>(e), nullptr);
    EXPECT_EQ(t.world().get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(e), nullptr);
    // The whole record is replaced along with the look, so the next comparison is made against
    // what was sent last.
    EXPECT_EQ(t.world().get<RemoteNpc>(e)->record, restyled);
    EXPECT_EQ(t.world().get<RemoteNpc>(e)->id, "keeper");
}

}  // namespace
