// NPC activation: the grid index and its cells, the two radii with the gap
// between them, the forced placements, the placeholder's colours and the
// counters, in a headless app whose transforms are set by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "characters/npc_activation.hpp"
#include "engine/app/app.hpp"
#include "engine/transform/transform.hpp"

using namespace yeln_client::npc_activation;
using yeln_client::PlayerCharacter;
using yeln_client::net::server_event_apply::RemoteNpc;
using yeln_client::net::combat_sync::SelectedTarget;

namespace {

// The cell is the floor of position over cell size. For -0.1 / 40 that is -1, where plain
// truncation would give 0 and merge the cells on both sides of the origin. A position exactly on a
// border, such as 40, belongs to the higher cell.
TEST(NpcActivationGrid, CellsFloorTheQuotientAndKeepOutsideNumbersInRange) {
    struct Case {
        float x, z, cell_size;
        GridCell want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The small and zero sizes are raised to 1 before dividing, so -2.5 gives -3 and nothing is
    // divided by zero. Not-a-number becomes 0 and 1e30 stops at the largest 32-bit value, because
    // converting such floats to an integer directly is undefined in C++.
    const Case cases[] = {
        {0.0f, 0.0f, 40.0f, {0, 0}},
        {39.9f, 40.0f, 40.0f, {0, 1}},
        {-0.1f, -40.0f, 40.0f, {-1, -1}},
        // A cell size below 1 counts as 1.
        {2.5f, -2.5f, 0.5f, {2, -3}},
        {2.5f, 2.5f, 0.0f, {2, 2}},
        {nan, 5.0f, 1.0f, {0, 5}},
        {1e30f, -1e30f, 1.0f, {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid_cell(c.x, c.z, c.cell_size), c.want) << c.x << "," << c.z << " / " << c.cell_size;
    }
}

TEST(NpcActivationGrid, RefilingMovesTheEntityAndEmptyCellsGo) {
    // The index is three maps that must agree: entities by cell, the cell of an entity, and the
    // entity of a placement id.
    NpcActivationIndex index;
    const engine::Entity a{1, 0}, b{2, 0};
    file_in_index(index, a, "p1", 10.0f, 10.0f, 40.0f);
    // 90 / 40 is 2.25, so the entity moves from cell 0 to cell 2 along x. It must leave the old
    // cell in the same call, or it would be found in two places.
    file_in_index(index, a, "p1", 90.0f, 10.0f, 40.0f);
    EXPECT_FALSE(index.cells.contains(GridCell{0, 0})) << "the old cell is empty and removed";
    EXPECT_EQ(index.entity_cells.at(a), (GridCell{2, 0}));
    // A placement id reused by a new entity maps to the new one.
    file_in_index(index, b, "p1", 90.0f, 10.0f, 40.0f);
    EXPECT_EQ(index.placement_entities.at("p1"), b);
    // Taking over the id does not unfile the first entity: both are still in the cell, although
    // "p1" now names the second.
    EXPECT_EQ(index.cells.at(GridCell{2, 0}).size(), 2u);
    // The first entity leaves while "p1" already belongs to the other one. After both removals no
    // map may keep a stale cell, entity or id.
    remove_from_index(index, a);
    remove_from_index(index, b);
    EXPECT_TRUE(index.cells.empty());
    EXPECT_TRUE(index.entity_cells.empty());
    EXPECT_TRUE(index.placement_entities.empty());
}

// A record with just an id and a name. The tests set the body fields they need, and a record left
// as it is has no body stem and ends up as a grey placeholder.
yeln_client::net::server_event_apply::RemoteNpc npc(std::string id) {
    yeln_client::net::server_event_apply::RemoteNpc n;
    n.id = std::move(id);
    n.display_name = "Keeper";
    return n;
}

// The plan is a variant computed from the record alone, so the choice can be tested without a
// world, stores or archives.
TEST(NpcActivationPlan, BodyModesPickTheirSpawnerOrAColouredPlaceholder) {
    const glm::vec4 grey{0.45f, 0.45f, 0.5f, 1.0f}, blue{0.25f, 0.65f, 0.85f, 1.0f};
    auto player_body = npc("a");
    player_body.body_mode = "player_body";
    player_body.player_body_stem = "M_BODY11002";
    // Set to false so that the check below shows the flag being carried into the request.
    player_body.show_weapon = false;
    const auto plan = plan_npc_visual(player_body);
    ASSERT_TRUE(std::holds_alternative<yeln_client::npc_spawner::PlayerBodyRequest>(plan));
    EXPECT_FALSE(std::get<yeln_client::npc_spawner::PlayerBodyRequest>(plan).show_weapon);

    auto archetype = npc("b");
    archetype.body_mode = "npc_archetype";
    archetype.npc_body_stem = "NPC_01";
    EXPECT_TRUE(std::holds_alternative<ArchetypeVisual>(plan_npc_visual(archetype)));

    // A player-style NPC without its body stem: blue with an NPC stem, else grey.
    auto missing = npc("c");
    missing.body_mode = "player_body";
    EXPECT_EQ(std::get<PlaceholderVisual>(plan_npc_visual(missing)).colour, grey);
    missing.npc_body_stem = "NPC_01";
    EXPECT_EQ(std::get<PlaceholderVisual>(plan_npc_visual(missing)).colour, blue);
    auto unknown = npc("d");
    unknown.body_mode = "floating";
    // An unknown mode never picks a spawner, even with a stem present. The stem still turns the
    // placeholder blue, as the NPC stem did above, while a record with neither stem is grey.
    unknown.player_body_stem = "M_BODY11002";
    EXPECT_EQ(std::get<PlaceholderVisual>(plan_npc_visual(unknown)).colour, blue);

    // The height depends on whether a mount stem is set: a rider's nameplate sits 3.2 higher, at
    // 5.25 instead of 2.05.
    EXPECT_FLOAT_EQ(npc_nameplate_height(unknown), 2.05f);
    unknown.mount_body_stem = "MOUNT_HORSE01";
    EXPECT_FLOAT_EQ(npc_nameplate_height(unknown), 5.25f);
}

// The plugin with the stores it builds into; no archives, so every body is a placeholder.
struct ActivationApp {
    engine::App app;
    engine::Entity player;
    ActivationApp() {
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.init_resource<engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
        app.init_resource<engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial>>();
        app.add_plugins(plugin);
        // The player stands at the origin, so in most tests the NPC's x is also its distance.
        player = world().spawn(PlayerCharacter{}, engine::GlobalTransform{});
    }
    engine::World& world() { return app.world(); }
    // Both transforms are set because nothing in this app derives the global one from the local
    // one.
    engine::Entity add_npc(std::string id, glm::vec3 at) {
        return world().spawn(npc(std::move(id)), engine::Transform::from_translation(at),
                             engine::GlobalTransform::from(engine::Transform::from_translation(at)));
    }
    // Moves the global transform alone; the local one keeps its spawn value. That is enough
    // because activation measures by the global position.
    void place(engine::Entity e, glm::vec3 at) {
        world().get_mut<engine::GlobalTransform>(e).write() = engine::GlobalTransform::from(engine::Transform::from_translation(at));
    }
    // The component's presence is the active state, so there is no separate flag to keep in step.
    bool active(engine::Entity e) { return world().get<ActiveNpcVisual>(e) != nullptr; }
    // A fatal assertion returns from the function it stands in, which must return void. A failed
    // update therefore ends this helper and not the calling test.
    void frame() { ASSERT_TRUE(app.update()); }
    const NpcActivationMetrics& metrics() { return *world().get_resource<NpcActivationMetrics>(); }
};

TEST(NpcActivation, TheGapBetweenTheRadiiKeepsWhateverStateTheNpcHad) {
    ActivationApp t;
    const auto keeper = t.add_npc("keeper", {60.0f, 0.0f, 0.0f});
    // Each step: the NPC's distance along x and whether it shows afterwards.
    const std::pair<float, bool> walk[] = {
        {60.0f, false}, {45.0f, false}, {40.0f, true}, {45.0f, true}, {50.0f, true}, {50.5f, false}, {45.0f, false},
    };
    for (const auto& [x, shows] : walk) {
        t.place(keeper, {x, 0.0f, 0.0f});
        t.frame();
        EXPECT_EQ(t.active(keeper), shows) << "at " << x;
    }
    // Both counters add up over the whole walk: one activation at 40 and one deactivation at 50.5.
    // The frames at 45 and 50 must not count as new activations.
    EXPECT_EQ(t.metrics().activations, 1u);
    EXPECT_EQ(t.metrics().deactivations, 1u);
}

TEST(NpcActivation, HeightIsIgnoredAndTheBodyIsAPlaceholderChildWithANameplate) {
    ActivationApp t;
    // 500 units up but 0 along x and z. Distance is measured on the ground plane, so this counts
    // as standing next to the player.
    const auto above = t.add_npc("above", {0.0f, 500.0f, 0.0f});
    t.frame();
    ASSERT_TRUE(t.active(above));
    const engine::Entity root = t.world().get<ActiveNpcVisual>(above)->root;
    // The visual root hangs below the NPC, while the nameplate anchor sits on the NPC entity
    // itself and points at it. The two therefore have to be removed separately when the NPC goes
    // inactive.
    EXPECT_EQ(t.world().get<engine::ChildOf>(root)->parent, above);
    EXPECT_EQ(t.world().get<engine::Name>(root)->name, "NpcVisual_Keeper");
    const auto* anchor = t.world().get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(above);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->anchor, above);
    EXPECT_FLOAT_EQ(anchor->offset.y, 2.05f);
    // The anchor is added switched off; activation alone does not show the nameplate.
    EXPECT_FALSE(anchor->enabled);
    ASSERT_EQ(t.world().children(root).size(), 1u);
    const engine::Entity figure = t.world().children(root)[0];
    EXPECT_EQ(t.world().get<engine::Name>(figure)->name, "NpcPlaceholderVisual");
    // The shaded stand-in figure other bodies without a model get (not a flat
    // unlit oval), standing from the NPC's feet to a body's height, in the
    // placeholder's grey.
    const auto* look = t.world().get<engine::MeshMaterial3d<yeln_client::scene_mesh_material::SceneMeshMaterial>>(figure);
    ASSERT_NE(look, nullptr) << "not drawn with the stand-in's lit material";
    EXPECT_EQ(t.world().get<engine::MeshMaterial3d<engine::StandardMaterial>>(figure), nullptr);
    const auto* material =
        t.world().get_resource<engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial>>()->get(look->handle.id());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->uniform.base_color, placeholder_for(*t.world().get<RemoteNpc>(above)).colour);
    const auto* mesh = t.world().get_resource<engine::Assets<engine::Mesh>>()->get(
        t.world().get<engine::Mesh3d>(figure)->handle.id());
    ASSERT_NE(mesh, nullptr);
    const auto box = mesh->compute_aabb();
    ASSERT_TRUE(box);
    const auto& placed = *t.world().get<engine::Transform>(figure);
    // Centre minus half extents is the lowest corner of the mesh's box, and centre plus half
    // extents the highest. Passed through the figure's own transform they must land at 0 and 1.7,
    // so a changed mesh needs a matching scale and offset.
    const glm::vec3 foot = placed.transform_point(box->center - box->half_extents);
    const glm::vec3 head = placed.transform_point(box->center + box->half_extents);
    EXPECT_NEAR(foot.y, 0.0f, 0.01f);
    EXPECT_NEAR(head.y, 1.7f, 0.01f) << "a body's height";

    // Going away takes the whole body with it.
    t.place(above, {100.0f, 0.0f, 0.0f});
    t.frame();
    EXPECT_FALSE(t.active(above));
    EXPECT_EQ(t.world().get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(above), nullptr);
    EXPECT_FALSE(t.world().is_alive(root));
    EXPECT_FALSE(t.world().is_alive(figure));
}

TEST(NpcActivation, ASelectedTargetFarAwayShowsUntilTheSelectionMovesOn) {
    ActivationApp t;
    // 300 is far outside both radii, so whatever shows this NPC below is a forced placement and
    // not distance.
    const auto far = t.add_npc("far", {300.0f, 0.0f, 0.0f});
    t.frame();
    EXPECT_FALSE(t.active(far));
    t.world().get_resource_mut<SelectedTarget>()->npc_id = "far";
    t.frame();
    EXPECT_TRUE(t.active(far));
    // A second frame with the same selection must keep the existing visual. The activation count
    // of 1 shows that it is not rebuilt.
    t.frame();
    EXPECT_TRUE(t.active(far)) << "it stays while selected";
    EXPECT_EQ(t.metrics().activations, 1u);
    // An id that matches no NPC still ends the old selection. The NPC is then judged by distance
    // again and goes in the same frame.
    t.world().get_resource_mut<SelectedTarget>()->npc_id = "someone else";
    t.frame();
    EXPECT_FALSE(t.active(far));

    // The quest runtime's and the editor's placements are forced the same way.
    t.world().get_resource_mut<NpcActivationForcedPlacements>()->quest_npc_ids = {"far"};
    t.frame();
    EXPECT_TRUE(t.active(far));
    t.world().get_resource_mut<NpcActivationForcedPlacements>()->quest_npc_ids.clear();
    // The quest list is emptied and the draft id set before one frame runs, so the NPC passes from
    // one reason to the other and stays shown.
    t.world().get_resource_mut<NpcActivationForcedPlacements>()->editor_draft_id = "far";
    t.frame();
    EXPECT_TRUE(t.active(far));
}

// An NPC under a moved parent stands where its global transform says: it is
// filed and measured there, not at its local offset.
TEST(NpcActivation, NpcsAreFiledAndMeasuredByTheirPlaceInTheWorld) {
    ActivationApp t;
    // The local transform is the identity and the global one is 400 away. Measuring by the local
    // one would put the NPC on top of the player and show it in the first frame.
    const auto carried = t.world().spawn(npc("carried"), engine::Transform{},
                                         engine::GlobalTransform::from(engine::Transform::from_translation({400.0f, 0.0f, 0.0f})));
    t.frame();
    EXPECT_FALSE(t.active(carried)) << "the player stands at the local origin, 400 units from the NPC";
    // Now 400 - 395 = 5 units apart, well within the inner radius. The cell checked below is 400 /
    // 40 = 10, so the index uses cells of 40 here.
    t.place(t.player, {395.0f, 0.0f, 0.0f});
    t.frame();
    EXPECT_TRUE(t.active(carried));
    EXPECT_EQ(t.world().get_resource<NpcActivationIndex>()->entity_cells.at(carried), (GridCell{10, 0}));
}

TEST(NpcActivation, WithoutOnePlayerNothingChangesButTheCountsAreFresh) {
    ActivationApp t;
    const auto near = t.add_npc("near", {1.0f, 0.0f, 0.0f});
    t.frame();
    ASSERT_TRUE(t.active(near));
    // With a player, the next frame would hide "near" at 500 and show "second" at 2. Without one,
    // filing and counting go on but no visual is built or removed: two NPCs indexed, one active.
    t.world().despawn(t.player);
    t.add_npc("second", {2.0f, 0.0f, 0.0f});
    t.place(near, {500.0f, 0.0f, 0.0f});
    t.frame();
    EXPECT_TRUE(t.active(near)) << "no player: no deactivation";
    EXPECT_EQ(t.metrics().indexed_npcs, 2u);
    EXPECT_EQ(t.metrics().active_visuals, 1u);

    // A removed NPC leaves the index.
    t.world().despawn(near);
    t.frame();
    EXPECT_EQ(t.metrics().indexed_npcs, 1u);
    EXPECT_EQ(t.world().get_resource<NpcActivationIndex>()->placement_entities.count("near"), 0u);
}

}  // namespace
