// Decoded parts to per-vertex records.

#include <gtest/gtest.h>

#include "yeln_durizirir/sdk_mesh.hpp"

namespace {

using namespace yeln_durizirir;
using sdk_mesh::MergedMeshPart;

// Streams are flat arrays: three floats per position and normal, two per uv. The first normal has
// length 2 and the second only 1e-7, so one can be normalised and the other cannot. Anchors, wind
// weights and tangents stay empty, and each test adds just what it needs.
ffi::SdkMeshPart two_vertices() {
    ffi::SdkMeshPart p;
    p.positions = {1, 2, 3, 4, 5, 6};
    p.normals = {0, 0, 2, 0, 0, 1e-7f};
    p.uvs = {0.25f, 0.1f, 0.5f, 1.0f};
    p.indices = {0, 1, 1};
    return p;
}

TEST(MeshConversion, PlainPartsNormaliseFlipAndFallBack) {
    ffi::SdkMeshPart p = two_vertices();
    p.wind_weights = {0.7f};  // shorter than the vertices
    const MergedMeshPart m = sdk_mesh::to_runtime_merged(p, true);
    ASSERT_EQ(m.positions.size(), 2u);
    EXPECT_EQ(m.normals[0], glm::vec3(0, 0, 1));
    EXPECT_EQ(m.normals[1], glm::vec3(0, 1, 0));  // too short to normalise
    // With the flip flag set, v becomes 1 - v, so 0.1 turns into 0.9 while u keeps its stored
    // value.
    EXPECT_FLOAT_EQ(m.uvs[0].y, 0.9f);
    EXPECT_EQ(m.uvs[0].x, 0.25f);
    // No anchors: the position is the anchor; the missing wind weight is 0.
    EXPECT_EQ(m.colors[0], glm::vec4(1, 2, 3, 0.7f));
    EXPECT_EQ(m.colors[1], glm::vec4(4, 5, 6, 0.0f));
    EXPECT_EQ(m.wind_weights, (std::vector<float>{0.7f, 0.0f}));
    EXPECT_EQ(m.indices, p.indices);
    EXPECT_TRUE(m.tangents.empty());
    EXPECT_FALSE(m.card_leaf);
    EXPECT_FALSE(m.baked_mesh_leaf);

    // Once anchors exist they replace the position in the colour's xyz. The wind weights still
    // cover one vertex, so w stays 0 for the second.
    p.anchors = {9, 9, 9, 8, 8, 8};
    const MergedMeshPart kept = sdk_mesh::to_runtime_merged(p, false);
    EXPECT_EQ(kept.uvs[0].y, 0.1f);
    EXPECT_EQ(kept.colors[1], glm::vec4(8, 8, 8, 0.0f));
}

TEST(MeshConversion, MeshLeavesBakeOnlyWithFullTangents) {
    ffi::SdkMeshPart p = two_vertices();
    // Six floats are three for each of the two vertices, the full set that baking requires. Each
    // tangent gains w = 0 on the way out.
    p.leaf_tangents = {1, 0, 0, 0, 1, 0};
    const MergedMeshPart baked = sdk_mesh::to_runtime_mesh_leaf_merged(p, true);
    EXPECT_TRUE(baked.baked_mesh_leaf);
    EXPECT_EQ(baked.normals[0], glm::vec3(0, 0, 2));  // stored, not normalised
    EXPECT_EQ(baked.tangents[1], glm::vec4(0, 1, 0, 0));

    // Five floats no longer cover two vertices, so the part takes the plain path: no tangents, and
    // the normal (0, 0, 2) is normalised to (0, 0, 1).
    p.leaf_tangents.pop_back();
    const MergedMeshPart plain = sdk_mesh::to_runtime_mesh_leaf_merged(p, true);
    EXPECT_FALSE(plain.baked_mesh_leaf);
    EXPECT_TRUE(plain.tangents.empty());
    EXPECT_EQ(plain.normals[0], glm::vec3(0, 0, 1));

    // An entirely empty leaf part counts as fully tangented.
    ffi::SdkTreeMesh tree;
    tree.leaves.indices = {0, 1, 2};
    const MergedMeshPart empty = sdk_mesh::runtime_leaves(tree);
    EXPECT_TRUE(empty.baked_mesh_leaf);
    EXPECT_TRUE(empty.positions.empty());
    EXPECT_EQ(empty.indices, tree.leaves.indices);
}

TEST(MeshConversion, CardCornersCarryCardDataRotationAndPivot) {
    ffi::SdkCardLeafPart c;
    for (int k = 0; k < 4; ++k) {
        c.card_centers.insert(c.card_centers.end(), {1, 2, 3});
        // Card data travels in the normal slot unchanged, so its third value, the corner number k,
        // must come through unnormalised.
        c.card_data.insert(c.card_data.end(), {2, 3, float(k)});
        c.card_uvs.insert(c.card_uvs.end(), {0.0f, 0.25f});
    }
    c.card_rotation = {0.5f, 0.1f, 0.2f, 0.0f};  // only the first corner
    // Pivots are read four floats per corner. Five floats fill corner 0 and give corner 1 just its
    // x of 0.5; the rest is padded with zeros.
    c.card_pivot = {0.25f, -0.25f, 0, 0, 0.5f};
    c.card_indices = {0, 1, 2, 0, 2, 3};
    const MergedMeshPart m = sdk_mesh::to_runtime_card_merged(c, true);
    ASSERT_EQ(m.positions.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m.positions[k], glm::vec3(1, 2, 3));
        EXPECT_EQ(m.normals[k], glm::vec3(2, 3, float(k)));
        EXPECT_EQ(m.uvs[k], glm::vec2(0.0f, 0.75f));
    }
    EXPECT_EQ(m.colors[0], glm::vec4(0.5f, 0.1f, 0.2f, 0));
    EXPECT_EQ(m.colors[1], glm::vec4(0));
    EXPECT_EQ(m.tangents[0], glm::vec4(0.25f, -0.25f, 0, 0));
    EXPECT_EQ(m.tangents[1], glm::vec4(0.5f, 0, 0, 0));
    // The wind weight is the first rotation value of each corner, so the padded corners get 0.
    EXPECT_EQ(m.wind_weights, (std::vector<float>{0.5f, 0, 0, 0}));
    EXPECT_TRUE(m.card_leaf);
    EXPECT_FALSE(m.baked_mesh_leaf);
}

}  // namespace
