/*
 * Tests how leaves are placed on a branch, coloured and merged into coarser levels, and how the
 * leaf tables are laid out. LeafKit sets up the static leaf info that CBranch reads, and make
 * sends one leaf through MakeLeaf into a list that the test inspects. Random numbers come from one
 * stream shared by all generators, so the number and order of draws is part of the tested
 * behaviour. The level tests go from pairs of leaves to a full run of the tree engine.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "durizirir/branch.hpp"
#include "durizirir/leaf_lod.hpp"
#include "durizirir/random.hpp"
#include "durizirir/tree_engine.hpp"
#include "tree_kit.hpp"

using namespace durizirir;

namespace {

// Leaf statics for one texture of size 10 x 10.
struct LeafKit {
    SZovLeafInfo info;
    SZovBranchInfo n = tree_kit::level(1.0f, 0.1f, 0.0f);
    tree_kit::BranchStatics statics{&n, &n};
    CBranch branch{nullptr, true};
    st_vector<CBillboardLeaf> leaves;

    explicit LeafKit(bool blossom = false) {
        SZovLeafTexture t;
        t.m_cSize = stVec3(10, 10, 0);
        t.m_bBlossom = blossom;
        info.m_vLeafTextures.push_back(t);
        // The pointer is static, so the newest kit wins and has to outlive every leaf made through
        // it. It is set before the blossom vectors are built.
        CBranch::m_pLeafInfo = &info;
        CBranch::BuildBlossomVectors();
    }
    // The branch is passed as its own parent, and the weights and indices are fixed, so the tests
    // vary only the position and the two directions.
    void make(const stVec3& at, const stVec3& bud = stVec3(1, 0, 0), const stVec3& out = stVec3(1, 0, 0)) {
        branch.MakeLeaf(at, 0.5f, &branch, bud, out, 1, 1, 0, 0, leaves);
    }
};

}  // namespace

TEST(LeafPlacement, SpacingRefusesCloseLeavesAndEachLeafDrawsThrice) {
    LeafKit k;
    stRandom r;
    // This generator is never handed to the branch. Reseeding it still controls the leaves,
    // because all generators share their state.
    r.Reseed(7);
    k.make(stVec3(0, 0, 0));
    // Spacing is tested axis by axis, not by distance: this point is about 8.5 away from the first
    // leaf, but each axis differs by less than 5. The next leaf is accepted because one axis
    // reaches exactly 5.
    k.make(stVec3(4.9f, 4.9f, 4.9f));  // refused: one draw (the map)
    k.make(stVec3(5.0f, 0, 0));        // accepted
    ASSERT_EQ(k.leaves.size(), 2u);
    EXPECT_EQ(k.leaves[1].m_cPosition, stVec3(5, 0, 0));
    // 3 + 1 + 3 draws so far.
    const float next = r.GetUniform(0.0f, 1.0f);
    r.Reseed(7);
    // Skipping seven draws and comparing the eighth shows that the refused leaf used up one
    // number. A different count would shift every later random choice of a tree.
    for (int i = 0; i < 7; ++i) r.GetUniform(0.0f, 1.0f);
    EXPECT_EQ(r.GetUniform(0.0f, 1.0f), next);

    for (const CBillboardLeaf& l : k.leaves) {
        EXPECT_LE(l.m_ucRockGroup, 2);
        // One texture gives two map indices, matching the plain and the mirrored half of its
        // coordinates.
        EXPECT_TRUE(l.m_ucMapIndex == 0 || l.m_ucMapIndex == 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::sqrt(l.m_acNormals[i].Dot(l.m_acNormals[i])), 1.0f, 1e-5f);
    }
    // No textures: no leaves, and no room anywhere.
    k.info.m_vLeafTextures.clear();
    EXPECT_FALSE(k.branch.RoomForLeaf(stVec3(), 0, k.leaves));
    k.make(stVec3(100, 0, 0));
    EXPECT_EQ(k.leaves.size(), 2u);
}

TEST(LeafPlacement, BlossomDistanceSelectsWhereBlossomsGrow) {
    struct Case {
        float distance;
        float percent;
        bool allowed;
    };
    // A negative distance allows blossoms from the start of the branch up to its absolute value,
    // so 0.2 passes for -0.3 and 0.4 does not. Otherwise the position must lie beyond the
    // distance, and 0.0 is not beyond 0.0.
    const Case cases[] = {{-0.3f, 0.2f, true}, {-0.3f, 0.4f, false}, {0.0f, 0.1f, true}, {0.0f, 0.0f, false}};
    for (const Case& c : cases) {
        LeafKit k(true);
        k.info.m_fBlossomDistance = c.distance;
        k.info.m_fBlossomWeighting = 1.0f;
        k.branch.m_fPercent = c.percent;
        EXPECT_EQ(k.branch.IsBlossom(&k.branch, 0.9f), c.allowed) << c.distance << " " << c.percent;
    }
}

TEST(LeafPlacement, VerticalLeafWithoutBudDirectionStaysFinite) {
    LeafKit k;
    k.info.m_nCollisionType = 0;
    k.make(stVec3(), stVec3(), stVec3(0, 0, 1));
    ASSERT_EQ(k.leaves.size(), 1u);
    const CBillboardLeaf& l = k.leaves[0];
    // Exact comparisons also catch a value that is not a number, since that equals nothing. The
    // axes that cannot be derived from a vertical direction come out as zero.
    EXPECT_EQ(l.m_acNormals[0], stVec3(0, 0, 1));
    EXPECT_EQ(l.m_acTangents[0], stVec3());
    EXPECT_EQ(l.m_acBinormals[0], stVec3());
}

TEST(LeafPlacement, DimmingAndColourPacking) {
    LeafKit k;
    k.info.m_fDimmingDepth = 0.0f;
    k.make(stVec3());
    EXPECT_EQ(k.leaves[0].m_ucDimming, 255);

    CBillboardLeaf l(stVec3(), 255, 0, 2.0f, -1.0f, 0, 0);
    EXPECT_EQ(l.m_fWindWeight1, 1.0f);
    EXPECT_EQ(l.m_fWindWeight2, 0.0f);
    // Parts are clamped here before packing, unlike in the indexed geometry: 1.5 gives 0xFF in the
    // lowest byte, -0.2 gives 0 and 0.5 gives 0x7F.
    l.SetColor(stVec3(1.5f, -0.2f, 0.5f), 0, false);
    EXPECT_EQ(l.GetColorUInt(0), 0xFF7F00FFu);
    // With the last argument true, the dimming scales the colour; 0 leaves black with full alpha.
    l.m_ucDimming = 0;
    l.SetColor(stVec3(1, 1, 1), 1, true);
    EXPECT_EQ(l.GetColorUInt(1), 0xFF000000u);
}

TEST(LeafLod, PairsMergeAndMoveUpByTheOrigin) {
    SZovLeafInfo info;
    SZovLeafTexture t;
    t.m_cSize = stVec3(10, 10, 0);
    t.m_cOrigin = stVec3(0.5f, 1.0f, 0);
    info.m_vLeafTextures.push_back(t);
    st_vector<CBillboardLeaf> row;
    for (int i = 0; i < 3; ++i) row.emplace_back(stVec3(static_cast<float>(i), 0, 0), 255, 0, 1, 1, 0, 0);

    CLeafLodEngine keepAll(info, 10.0f, -1.0f, 1.5f);
    // The pairs point into the row, so it must not grow or move while they are in use. Leaf 1 ends
    // one pair and begins the next, so three leaves make two pairs.
    keepAll.FindPairs(row);
    ASSERT_EQ(keepAll.m_vPairs.size(), 2u);
    EXPECT_EQ(keepAll.m_vPairs[0].m_pSecond, &row[1]);
    EXPECT_EQ(keepAll.m_vPairs[1].m_pFirst, &row[1]);
    st_vector<CBillboardLeaf> next;
    keepAll.BuildNewLeaves(next);
    ASSERT_EQ(next.size(), 2u);
    // The new leaf lies midway between x = 0 and x = 1. It is also raised, although both leaves
    // have z = 0.
    EXPECT_FLOAT_EQ(next[0].m_cPosition.x, 0.5f);
    EXPECT_FLOAT_EQ(next[0].m_cPosition.z, 3.75f);

    // The third argument decides how many pairs are dropped: -1 kept every pair above, 1 keeps
    // none.
    CLeafLodEngine dropAll(info, 10.0f, 1.0f, 1.0f);
    st_vector<CBillboardLeaf> none;
    dropAll.ComputeNextLevel(row, none);
    EXPECT_TRUE(none.empty());
}

TEST(LeafLod, EngineFillsEveryLevelFromTheGrownLeaves) {
    tree_kit::Tree t;
    SZovLeafTexture tex;
    t.engine.m_sLeafInfo.m_vLeafTextures.push_back(tex);
    t.engine.m_sLeafInfo.m_nCollisionType = 0;
    t.engine.m_fLeafLodShare = 0.0f;
    t.add(tree_kit::level(1.0f, 0.05f, 2.0f));
    t.add(tree_kit::level(0.5f, 0.02f, 30.0f));
    t.add(tree_kit::level(0.05f, 0.01f, 0.0f, 1, 3));
    t.engine.Compute(0.5f);
    ASSERT_FALSE(t.engine.m_vLeaves.empty());
    ASSERT_EQ(st_array_count(t.engine.m_pLeafLods), 4u);
    EXPECT_EQ(t.engine.m_pLeafLods[0].size(), t.engine.m_vLeaves.size());
    for (int l = 1; l < 4; ++l) EXPECT_LE(t.engine.m_pLeafLods[l].size(), t.engine.m_pLeafLods[l - 1].size()) << l;

    t.engine.m_sLeafInfo.m_nNumLeafLods = 100000;
    EXPECT_THROW(t.engine.Compute(0.5f), ZovRuntimeError);
    // Put back to a valid count, so that the second exception can come only from the branch
    // levels.
    t.engine.m_sLeafInfo.m_nNumLeafLods = 4;
    t.engine.m_nNumBranchLods = -1;
    EXPECT_THROW(t.engine.Compute(0.5f), ZovRuntimeError);
}

TEST(LeafPlacement, TablesFollowTexturesGroupsAndFlip) {
    for (bool flip : {false, true}) {
        CRurizIzavER::SetTextureFlip(flip);
        SZovLeafInfo info;
        info.m_nNumRockingGroups = 2;
        info.InitTables(3);
        // Reset before the first ASSERT, which could otherwise leave the flip on for later tests.
        CRurizIzavER::SetTextureFlip(false);
        EXPECT_EQ(info.m_nNumTextures, 3);
        ASSERT_EQ(info.m_pLeafTexCoords.size(), 48u);
        const float e = flip ? -1.0f : 1.0f;
        const float first[8] = {0, e, e, e, e, 0, 0, 0};
        // Each texture takes 16 floats, so 40 = 2 * 16 + 8 is the second half of the third one. In
        // this default layout the flip turns both u and v of 1 into -1.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(info.m_pLeafTexCoords[static_cast<std::size_t>(40 + i)], first[i]) << i;
        ASSERT_EQ(info.m_pRockingOffsets.size(), 2u);
        for (float f : info.m_pRockingOffsets) {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 10000.0f);
        }
        ASSERT_EQ(info.m_ppLeafBillboardTables.size(), 4u);
        // Each level holds 32 floats for every pair of texture and rocking group, here 3 * 2 * 32
        // = 192.
        EXPECT_EQ(info.m_ppLeafBillboardTables[3].size(), 3u * 2u * 32u);
    }
}
