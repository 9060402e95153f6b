/*
 * Checks how CLeafGeometry turns leaf lists and leaf tables into the arrays used for drawing. Kit
 * fills the leaf info and the lists, init passes them to Init, and Update then points an SLeaf at
 * the data of one level. The geometry works on the tables of the leaf info itself, so texture
 * coordinates set through it can be read back from there. Settings of the wind engine and the
 * engine pointer go in before init.
 */
#include <gtest/gtest.h>

#include <vector>

#include "durizirir/leaf_geometry.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/wind_engine.hpp"

using namespace durizirir;

namespace {

// One 10 x 10 texture with its pivot at the bottom middle, three levels, one
// rocking group, and a wind engine whose rocking leaves card 0 unturned.
struct Kit {
    // Declared ahead of the geometry, which is given its address; members are destroyed in
    // reverse, so the geometry goes first.
    CWindEngine wind;
    SZovLeafInfo info;
    st_vector<CBillboardLeaf> lists[3];
    CLeafGeometry geometry{&wind};

    Kit() {
        SZovLeafTexture t;
        t.m_cSize = stVec3(10, 10, 0);
        t.m_cOrigin = stVec3(0.5f, 1.0f, 0);
        info.m_vLeafTextures.push_back(t);
        // The counts have to be in place before InitTables, which sizes the tables by them.
        info.m_nNumRockingGroups = 1;
        info.m_nNumLeafLods = 3;
        info.InitTables(1);
        wind.m_fRockAmplitude = 0.0f;
        CBillboardLeaf leaf(stVec3(1, 2, 3), 255, 0, 0.25f, 1, 301, 0);
        // Only level 0 gets a leaf; the other two lists stay empty on purpose.
        lists[0].push_back(leaf);
    }
    void init(bool windData = false) {
        geometry.m_bWindData = windData;
        geometry.Init(3, lists, info, 0.5f);
    }
    // Corner table of card 0 at a level, with the card's own offsets undone.
    std::vector<float> corners(int level) {
        CLeafGeometry::SLeaf out;
        EXPECT_TRUE(geometry.Update(out, level, -6.0f, -15.0f, 0.5f));
        // The card has four corners of four floats. They are copied out, so the result does not
        // depend on later calls to Update.
        const float* c = out.m_pCards[0].m_pCoords;
        return {c, c + 16};
    }
};

void expect_near(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

}  // namespace

TEST(LeafGeometry, CardCornersFollowPivotAndLevelSize) {
    Kit k;
    k.init();
    // With size 10 and origin 0.5 the third value of a corner is 5 or -5; with origin 1.0 the
    // second value is 0 or -10. At level 2 the factor is 1 + 2 * 0.5 = 2.
    expect_near(k.corners(0), {0, 0, 5, 0, 0, 0, -5, 0, 0, -10, -5, 0, 0, -10, 5, 0});
    // Level 2 with an increase of 0.5: everything twice as large.
    expect_near(k.corners(2), {0, 0, 10, 0, 0, 0, -10, 0, 0, -20, -10, 0, 0, -20, 10, 0});
    CLeafGeometry::SLeaf out;
    EXPECT_FALSE(k.geometry.Update(out, 3, 0, 0, 0.5f));
    EXPECT_FALSE(k.geometry.Update(out, -1, 0, 0, 0.5f));
}

TEST(LeafGeometry, PerLeafArraysAreConvertedOnce) {
    Kit k;
    k.wind.m_nLocalMatrixStart = 2;
    k.wind.m_nLocalMatrixSpan = 4;
    k.init(true);
    CLeafGeometry::SLeaf out;
    ASSERT_TRUE(k.geometry.Update(out, 0, 0, 0, 0.5f));
    ASSERT_EQ(out.m_nNumLeaves, 1);
    EXPECT_EQ(std::vector<float>(out.m_pCenterCoords, out.m_pCenterCoords + 3), (std::vector<float>{-1, 3, 2}));
    EXPECT_EQ(out.m_pWindMatrixIndices1[0], 3);  // (301 & 0xFF) mod 4 + 2
    // Stored as one minus the weight of the leaf, which is 0.25.
    EXPECT_FLOAT_EQ(out.m_pWindWeights1[0], 0.75f);
    EXPECT_EQ(out.m_pDimming[0], 1.0f);
    // A level without leaves still has its card and draws nothing.
    ASSERT_TRUE(k.geometry.Update(out, 1, 0, 0, 0.5f));
    EXPECT_EQ(out.m_nNumLeaves, 0);
    EXPECT_NE(out.m_pCards, nullptr);
    EXPECT_EQ(k.geometry.GetTriangleCount(1), 0);
    EXPECT_EQ(k.geometry.GetTriangleCount(0), 2);
}

TEST(LeafGeometry, TextureCoordinatesMirrorAndFlip) {
    for (bool flip : {false, true}) {
        Kit k;
        k.init();
        CRurizIzavER::SetTextureFlip(flip);
        const float coords[8] = {0, 1, 1, 1, 1, 0, 0, 0};
        k.geometry.SetTextureCoords(0, coords);
        k.geometry.SetTextureCoords(5, coords);  // no such texture: ignored
        CRurizIzavER::SetTextureFlip(false);
        const float e = flip ? -1.0f : 1.0f;
        // A texture owns 16 floats, eight plain and eight mirrored. The mirrored half swaps u
        // between 0 and 1, so corner (0, 1) becomes (1, 1), or (1, -1) with the flip.
        const float* odd = &k.info.m_pLeafTexCoords[8];
        EXPECT_EQ(std::vector<float>(odd, odd + 8), (std::vector<float>{1, e, 0, e, 0, 0, 1, 0}));
        float back[8] = {};
        k.geometry.GetTextureCoords(0, back);
        EXPECT_EQ(back[1], e);
    }
}

TEST(LeafGeometry, MeshLeavesCountTheirTriangles) {
    Kit k;
    CTreeEngine engine(nullptr);
    auto* mesh = ZovNew<SZovMeshInfo>();
    for (int i = 0; i < 3; ++i) {
        SZovMeshVertex v;
        v.m_cPosition = stVec3(static_cast<float>(i), 0, 0);
        v.m_acVectors[0] = stVec3(0, 0, 1);
        mesh->m_vVertices.push_back(v);
    }
    // Six indices are a list of two triangles, which is the count expected for the single leaf.
    mesh->m_vIndices = {0, 1, 2, 2, 1, 0};
    engine.AddMeshInfo(mesh);
    k.info.m_vLeafTextures[0].m_bMeshLeaf = true;
    // Set before init, because the mesh of a leaf texture is looked up through the engine.
    k.geometry.m_pEngine = &engine;
    k.init();
    EXPECT_EQ(k.geometry.GetTriangleCount(0), 2);
    CLeafGeometry::SLeaf out;
    ASSERT_TRUE(k.geometry.Update(out, 0, 0, 0, 0.5f));
    const auto* m = out.m_pCards[0].m_pMesh;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nNumVertices, 3);
    // Scaled by the card size: vertex 1 sits 10 units out (x negated).
    EXPECT_NEAR(m->m_pCoords[3], -10.0f, 1e-4f);

    stRegion box;
    k.geometry.ComputeExtents(box);
    EXPECT_TRUE(box.IsSet());
}
