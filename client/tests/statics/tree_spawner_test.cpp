// Tree part data and batches: defaults for missing streams, the per-kind
// transforms, index offsets and the refusals.

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "statics/tree_spawner.hpp"

namespace {

using namespace yeln_client::tree_spawner;
using yeln_durizirir::sdk_mesh::MergedMeshPart;

// Has no normals, colours, tangents or uvs, so pushing it unchanged exercises the values the batch
// fills in.
DurizIrirMeshData triangle() {
    DurizIrirMeshData d;
    d.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    d.indices = {0, 1, 2};
    return d;
}

TEST(TreeMeshData, OnlyPartsWithPositionsAndIndicesAndOptionalAttributes) {
    MergedMeshPart part;
    part.indices = {0, 1, 2};
    EXPECT_FALSE(mesh_part_to_data(part));
    part.indices.clear();
    part.positions = {{0, 0, 0}};
    EXPECT_FALSE(mesh_part_to_data(part));
    part.indices = {0, 0, 0};
    part.baked_mesh_leaf = true;
    part.wind_weights = {0.5f};
    const auto data = mesh_part_to_data(part);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->baked_mesh_leaf);
    EXPECT_EQ(data->indices, part.indices);

    // Both switches on, no colours: no colour attribute; the batch always has one.
    DurizIrirMeshData d = triangle();
    d.tangents = {glm::vec4(1), glm::vec4(1), glm::vec4(1)};
    const engine::Mesh mesh = d.to_mesh(true, true);
    // Tangents were given and colours were not, so with both switches on just the tangents appear.
    EXPECT_EQ(mesh.attribute(engine::mesh_attribute::COLOR.id), nullptr);
    EXPECT_NE(mesh.attribute(engine::mesh_attribute::TANGENT.id), nullptr);
    EXPECT_EQ(d.to_mesh(false, false).attribute(engine::mesh_attribute::TANGENT.id), nullptr);
    DurizIrirMeshBatch batch;
    // The batch fills in a colour for vertices that lack one, which is why the merged mesh has
    // that attribute while the mesh built straight from the same data has none.
    ASSERT_TRUE(batch.push_branch_or_frond(d, {}));
    const engine::Mesh merged = std::move(batch).into_mesh(false);
    EXPECT_NE(merged.attribute(engine::mesh_attribute::COLOR.id), nullptr);
    EXPECT_EQ(merged.attribute(engine::mesh_attribute::TANGENT.id), nullptr);
    EXPECT_EQ(merged.vertex_count(), 3u);
}

TEST(TreeMeshBatch, BranchCopiesMoveAnchorsAndOffsetIndices) {
    DurizIrirMeshData d = triangle();
    // A colour's xyz is the anchor point and its w the wind weight; vertices 1 and 2 have none
    // here and take the origin with weight 0.
    d.colors = {{1, 0, 0, 0.5f}};  // only the first vertex has one
    engine::Transform t;
    t.translation = {10, 0, 0};
    t.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    t.scale = glm::vec3(2);
    DurizIrirMeshBatch batch;
    ASSERT_TRUE(batch.push_branch_or_frond(d, {}));
    ASSERT_TRUE(batch.push_branch_or_frond(d, t));
    ASSERT_EQ(batch.positions.size(), 6u);
    // The second copy's indices are shifted by the 3 vertices already in the batch.
    EXPECT_EQ(batch.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    for (const auto* s : {&batch.normals}) EXPECT_EQ(s->size(), 6u);
    EXPECT_EQ(batch.colors.size(), 6u);
    EXPECT_EQ(batch.tangents.size(), 6u);
    EXPECT_EQ(batch.uvs.size(), 6u);
    // (1, 0, 0) scaled by 2 and turned a quarter about y lands at z = -2.
    EXPECT_NEAR(batch.positions[4].x, 10.0f, 1e-5f);
    EXPECT_NEAR(batch.positions[4].z, -2.0f, 1e-5f);
    // The anchor moves like a vertex and keeps its wind weight.
    EXPECT_NEAR(batch.colors[3].z, -2.0f, 1e-5f);
    EXPECT_EQ(batch.colors[3].w, 0.5f);
    EXPECT_EQ(batch.colors[4], glm::vec4(10, 0, 0, 0));  // missing colour: the origin, moved
    // Missing normals are (0, 1, 0), unchanged by the turn about y.
    EXPECT_NEAR(glm::length(batch.normals[4] - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);

    engine::Transform flat;
    // A zero scale collapses the normals, and normalising a zero vector would give NaN; the batch
    // must store plain zeros.
    flat.scale = glm::vec3(0);
    ASSERT_TRUE(batch.push_branch_or_frond(d, flat));
    EXPECT_EQ(batch.normals.back(), glm::vec3(0));
}

TEST(TreeMeshBatch, CardAndBakedLeafKinds) {
    DurizIrirMeshData card;
    card.positions = {{1, 2, 3}};
    // A card's normal is not a direction: x and y are the card's size and z is the corner index.
    card.normals = {{2, 3, 1}};
    card.colors = {{0.5f, 0.1f, 0.2f, 0}};
    card.tangents = {{0.25f, -0.25f, 0, 0}};
    card.indices = {0, 0, 0};
    // The size grows by the absolute scale, so 2 and -2 both turn (2, 3) into (4, 6) and leave the
    // corner index 1 alone. The position takes the sign too: -2 gives (-2, -4, -6).
    for (const float s : {2.0f, -2.0f}) {
        DurizIrirMeshBatch batch;
        ASSERT_TRUE(batch.push_card_leaf(card, engine::Transform::from_scale(glm::vec3(s))));
        EXPECT_EQ(batch.normals[0], glm::vec3(4, 6, 1));
        EXPECT_EQ(batch.positions[0], s * glm::vec3(1, 2, 3));
        EXPECT_EQ(batch.colors[0], card.colors[0]);
        EXPECT_EQ(batch.tangents[0], card.tangents[0]);
    }

    DurizIrirMeshData leaf = triangle();
    leaf.baked_mesh_leaf = true;
    leaf.normals = std::vector<glm::vec3>(3, {1, 0, 0});
    leaf.tangents = std::vector<glm::vec4>(3, {0, 0, 1, 0});
    // Anchors at the origin add nothing, so the positions come out as they went in.
    leaf.colors = std::vector<glm::vec4>(3, {0, 0, 0, 0.3f});
    DurizIrirMeshBatch kept;
    ASSERT_TRUE(kept.push_mesh_leaf(leaf, {}));
    EXPECT_EQ(kept.positions, leaf.positions);
    // With the anchor at (1, 2, 3), vertex 1 moves from (1, 0, 0) to (2, 2, 3). The anchor is now
    // part of the position, so the batch stores zeros in its place and keeps the weight 0.3.
    leaf.colors = std::vector<glm::vec4>(3, {1, 2, 3, 0.3f});
    DurizIrirMeshBatch moved;
    ASSERT_TRUE(moved.push_mesh_leaf(leaf, {}));
    EXPECT_EQ(moved.positions[1], glm::vec3(2, 2, 3));
    EXPECT_EQ(moved.colors[1], glm::vec4(0, 0, 0, 0.3f));
    EXPECT_EQ(moved.normals[1], glm::vec3(1, 0, 0));
    EXPECT_EQ(moved.tangents[1], glm::vec4(0, 0, 1, 0));
}

TEST(TreeMeshBatch, RefusesIndicesPastTheVerticesAndLeavesTheBatchAlone) {
    DurizIrirMeshBatch batch;
    ASSERT_TRUE(batch.push_branch_or_frond(triangle(), {}));
    DurizIrirMeshData bad = triangle();
    // Three vertices allow indices 0 to 2. The check has to come before anything is appended, or
    // the counts below would grow on a refused push.
    bad.indices = {0, 1, 3};
    EXPECT_FALSE(batch.push_branch_or_frond(bad, {}));
    EXPECT_FALSE(batch.push_card_leaf(bad, {}));
    EXPECT_EQ(batch.positions.size(), 3u);
    EXPECT_EQ(batch.indices.size(), 3u);
}

}  // namespace
