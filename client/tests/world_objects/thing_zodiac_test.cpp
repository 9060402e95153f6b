#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/ecs/world.hpp>
#include <engine/transform/transform.hpp>

#include <yeln_sce/terrain_space.hpp>

#include "scene/scene_loader.hpp"
#include "statics/static_thing_spawner.hpp"
#include "world_objects/thing_zodiac.hpp"

using namespace yeln_client;
using namespace yeln_client::thing_zodiac;

namespace {

// A flat 5 x 5-vertex terrain over 0..40 (cells of 10) at height 0, and a ring
// of radius 4 whose centre is (x, z) of the owner's origin.
struct Flat {
    yeln_sce::heightmap::SceHeightmap hm;
    ZodiacTerrain terrain;
    Flat() {
        hm.width = 5;
        hm.heights.assign(25, 0);
        terrain = {&hm, 5, 0.0f, 0.0f, 40.0f};
    }
};

ThingZodiacBinding ring_of_radius(float r) {
    ThingZodiacBinding b;
    b.point_a = {-r, 0, 0};
    b.point_b = {r, 0, 0};
    b.point_c = {-r, 0, 0};  // centre: the middle of b and c, the origin
    return b;
}

glm::mat4 at(float x, float z, float y = 0.0f) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }

// The two triangles of a flat quad over x0..x1, z0..z1 at height y.
void quad(std::vector<PlatformTriangle>& out, float x0, float x1, float z0, float z1, float y) {
    out.push_back({glm::vec3(x0, y, z0), glm::vec3(x1, y, z0), glm::vec3(x0, y, z1)});
    out.push_back({glm::vec3(x1, y, z0), glm::vec3(x1, y, z1), glm::vec3(x0, y, z1)});
}

}  // namespace

TEST(ZodiacRings, TerrainCellsUnderTheSquare) {
    Flat flat;
    const auto base_height = yeln_sce::terrain_space::get_world_height_from_terrain_node(flat.hm, 0);
    // Centre (15, 15), radius 4: columns and rows 1 .. 2, one cell.
    const auto g = build_zodiac_geometry(at(15, 15), glm::mat4(1.0f), ring_of_radius(4), flat.terrain, {});
    ASSERT_TRUE(g);
    ASSERT_EQ(g->positions.size(), 4u);
    EXPECT_EQ(g->indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(g->positions[0], glm::vec3(10, base_height + 0.02f, 10));
    EXPECT_EQ(g->positions[3], glm::vec3(20, base_height + 0.02f, 20));
    // u runs along x over the ring's square, v against z.
    EXPECT_NEAR(g->uvs[0].x, (10.0f - 11.0f) / 8.0f, 1e-6f);
    EXPECT_NEAR(g->uvs[0].y, 1.0f - (10.0f - 11.0f) / 8.0f, 1e-6f);
    // In the ring's own space.
    const auto local = build_zodiac_geometry(at(15, 15), at(10, 10), ring_of_radius(4), flat.terrain, {});
    EXPECT_EQ(local->positions[0], glm::vec3(0, base_height + 0.02f, 0));

    // Outside the terrain the ring is empty; a zero radius is no ring at all.
    const auto outside = build_zodiac_geometry(at(-50, -50), glm::mat4(1.0f), ring_of_radius(4), flat.terrain, {});
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->indices.empty());
    EXPECT_FALSE(build_zodiac_geometry(at(15, 15), glm::mat4(1.0f), ring_of_radius(0), flat.terrain, {}));
}

TEST(ZodiacRings, StraddlingAPlatformEdgeKeepsOnlyThePlatform) {
    Flat flat;
    // A platform at height 3 covering x 0..16 (two triangles), the ring's square 11..19.
    const std::vector<PlatformTriangle> platforms = {
        {glm::vec3(0, 3, 0), glm::vec3(16, 3, 0), glm::vec3(0, 3, 40)},
        {glm::vec3(16, 3, 0), glm::vec3(16, 3, 40), glm::vec3(0, 3, 40)},
    };
    const auto g = build_zodiac_geometry(at(15, 15, 3), glm::mat4(1.0f), ring_of_radius(4), flat.terrain, platforms);
    ASSERT_TRUE(g);
    ASSERT_FALSE(g->indices.empty());
    for (const auto& p : g->positions) {
        EXPECT_FLOAT_EQ(p.y, 3.02f);
        EXPECT_GE(p.x, 11.0f - 1e-4f);
        EXPECT_LE(p.x, 16.0f + 1e-4f);  // nothing of the terrain beyond the edge
        EXPECT_GE(p.z, 11.0f - 1e-4f);
        EXPECT_LE(p.z, 19.0f + 1e-4f);
    }
    EXPECT_TRUE(std::any_of(g->positions.begin(), g->positions.end(), [](glm::vec3 p) { return std::abs(p.x - 16.0f) < 1e-4f; }));
    // A centre past the platform's edge: the terrain.
    const auto beside = build_zodiac_geometry(at(25, 15, 3), glm::mat4(1.0f), ring_of_radius(4), flat.terrain, platforms);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->positions.size(), 4u);
    EXPECT_NE(beside->positions[0].y, 3.02f);
}

// A ring struck on a deck lies on the deck's top: not down its sides, not on
// its underside, and a ring on the ground under a deck stays on the ground.
TEST(ZodiacRings, ARingLiesOnTheSurfaceBeneathIt) {
    Flat flat;
    // A deck 4 units wide (z 13 .. 17), its top at 2 and its underside at 0.5,
    // with its four sides, as a walkable plate is modelled: a closed box.
    std::vector<PlatformTriangle> deck;
    quad(deck, 5, 25, 13, 17, 2.0f);
    quad(deck, 5, 25, 13, 17, 0.5f);
    for (const float z : {13.0f, 17.0f}) {
        deck.push_back({glm::vec3(5, 0.5f, z), glm::vec3(25, 0.5f, z), glm::vec3(5, 2, z)});
        deck.push_back({glm::vec3(25, 0.5f, z), glm::vec3(25, 2, z), glm::vec3(5, 2, z)});
    }
    for (const float x : {5.0f, 25.0f}) {
        deck.push_back({glm::vec3(x, 0.5f, 13), glm::vec3(x, 0.5f, 17), glm::vec3(x, 2, 13)});
        deck.push_back({glm::vec3(x, 0.5f, 17), glm::vec3(x, 2, 17), glm::vec3(x, 2, 13)});
    }
    // Centred 2 units from the deck's west end, radius 4: the square reaches past both sides and the end.
    const auto g = build_zodiac_geometry(at(7, 15, 2), glm::mat4(1.0f), ring_of_radius(4), flat.terrain, deck);
    ASSERT_TRUE(g);
    ASSERT_FALSE(g->indices.empty());
    for (const auto& p : g->positions) {
        EXPECT_FLOAT_EQ(p.y, 2.02f) << "a ring vertex off the deck's top";
        EXPECT_GE(p.x, 5.0f - 1e-4f);
        EXPECT_GE(p.z, 13.0f - 1e-4f);
        EXPECT_LE(p.z, 17.0f + 1e-4f);
    }
    // On the ground under the deck (the deck 2 units up): the terrain's cells.
    const auto under = build_zodiac_geometry(at(15, 15, 0), glm::mat4(1.0f), ring_of_radius(4), flat.terrain, deck);
    ASSERT_TRUE(under);
    ASSERT_EQ(under->positions.size(), 4u);
    EXPECT_FLOAT_EQ(under->positions[0].y,
                    yeln_sce::terrain_space::get_world_height_from_terrain_node(flat.hm, 0) + 0.02f);
}

TEST(ZodiacRings, RebuiltOnlyWhenTheRingOrItsOwnerMoves) {
    engine::World world;
    auto& meshes = world.init_resource<engine::Assets<engine::Mesh>>();
    const auto handle = meshes.add(create_zodiac_mesh());
    scene_loader::SceneTerrain scene;
    scene.terrain.heightmap.width = 5;
    scene.terrain.heightmap.heights.assign(25, 0);
    scene.extent = {5.0f, 0.0f, 40.0f, 40.0f};
    const auto owner = world.spawn(engine::GlobalTransform{at(15, 15)});
    auto binding = ring_of_radius(4);
    binding.owner = owner;
    const auto ring = world.spawn(binding, engine::GlobalTransform{}, engine::Mesh3d{handle});

    // No scene: nothing touched.
    tick_thing_zodiacs(world);
    EXPECT_FALSE(world.get<ThingZodiacBinding>(ring)->has_owner_transform);
    world.insert_resource(std::move(scene));
    tick_thing_zodiacs(world);
    const auto vertices = [&] { return world.get_resource<engine::Assets<engine::Mesh>>()->get(handle.id())->vertex_count(); };
    EXPECT_EQ(vertices(), 4u);
    // A mesh emptied behind its back stays empty while nothing moves.
    world.get_resource_mut<engine::Assets<engine::Mesh>>()->get_mut(handle.id())->insert_positions({});
    tick_thing_zodiacs(world);
    EXPECT_EQ(vertices(), 0u);
    // Moving only the owner rebuilds it (two cells now).
    world.insert(owner, engine::GlobalTransform{at(20, 15)});
    tick_thing_zodiacs(world);
    EXPECT_EQ(vertices(), 8u);
}
