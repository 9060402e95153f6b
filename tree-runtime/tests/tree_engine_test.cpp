/*
 * Checks the engine that grows a tree: its seeds, sizes, branch levels of detail, camera-driven
 * level, memory and cloning. Most tests set the engine's public fields, call one step and read the
 * results back. Compute passes its settings to CBranch through static members and draws from a
 * shared random stream, so tests copy the static results before another engine runs and reseed
 * where the order of draws matters. The branch plans work on hand-built trees with chosen volumes.
 * The camera is also static and is put back after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "durizirir/branch.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/random.hpp"
#include "durizirir/tree_engine.hpp"
#include "tree_kit.hpp"

using namespace durizirir;

namespace {
// A geometry with one vertex, so the level-of-detail pass sees branches.
struct Fixture {
    // The geometry is declared before the engine because members are built in that order and the
    // engine receives its address. It is also destroyed after the engine.
    CIndexedGeometry geometry{nullptr, false};
    CTreeEngine engine{&geometry};

    Fixture() {
        const float p[3] = {0.0f, 0.0f, 0.0f};
        geometry.AddVertexCoord(p);
        engine.m_pRoot = ZovNew<CBranch>(nullptr, true);
    }

    // Appends a child of the given volume under a parent and returns it.
    CBranch* child(CBranch* parent, float volume) {
        CBranch* b = ZovNew<CBranch>(parent, true);
        b->m_fVolume = volume;
        parent->AddChild(b);
        return b;
    }
};

std::vector<float> volumes(const st_vector<CBranch*>& v) {
    std::vector<float> out;
    for (const CBranch* b : v) out.push_back(b->m_fVolume);
    return out;
}
}  // namespace

TEST(TreeEngine, SetSeedModes) {
    CTreeEngine e(nullptr);
    EXPECT_EQ(e.m_sTreeInfo.m_nSeed, 1200);
    // A seed of 1 means keep the current one, so 1200 stays. Zero asks for a random seed, and
    // other values such as 7 are taken as they are.
    e.SetSeed(1);
    EXPECT_EQ(e.m_sTreeInfo.m_nSeed, 1200);
    e.SetSeed(7);
    EXPECT_EQ(e.m_sTreeInfo.m_nSeed, 7);
    for (int i = 0; i < 20; ++i) {
        e.SetSeed(0);
        EXPECT_GE(e.m_sTreeInfo.m_nSeed, 2);
        EXPECT_LE(e.m_sTreeInfo.m_nSeed, 1000000);
    }
}

TEST(TreeEngine, DefaultsAndWind) {
    CTreeEngine e(nullptr);
    EXPECT_FLOAT_EQ(e.m_sWindInfo.m_cDerivedRocking.x, -22.5f);
    EXPECT_FLOAT_EQ(e.m_sWindInfo.m_cDerivedRocking.y, 22.5f);
    EXPECT_FLOAT_EQ(e.m_sWindInfo.m_cDerivedRocking.z, 1.0f);
    EXPECT_EQ(e.m_sWindInfo.m_fStrength, 0.25f);
    ASSERT_NE(e.m_pRootSupport, nullptr);
    EXPECT_EQ(e.m_pRootSupport->m_nRootLevel, 1);
    EXPECT_EQ(e.m_pRootSupport->m_fStartMax, 0.15f);
    EXPECT_EQ(e.GetMeshInfo(0), nullptr);
    // A negative index and one past the end both give null, so callers can probe without checking
    // the count first.
    EXPECT_EQ(e.GetMeshInfo(-1), nullptr);
    e.AddMeshInfo(ZovNew<SZovMeshInfo>());
    EXPECT_NE(e.GetMeshInfo(0), nullptr);
    EXPECT_EQ(e.GetMeshInfo(1), nullptr);
}

TEST(TreeEngine, ComputeDrawsFromAFreshlySeededStream) {
    CIndexedGeometry geometry(nullptr, false);
    CTreeEngine e(&geometry);
    // A bare trunk: no children, so growth draws nothing that matters here.
    for (int i = 0; i < 2; ++i) e.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>(tree_kit::level(1.0f, 0.1f, 0.0f)));
    e.SetSeed(77);
    e.SetSize(50.0f, 10.0f);
    SZovLeafTexture texture;
    texture.m_cRelativeSize = stVec3(0.5f, 0.25f, 0.0f);
    e.m_sLeafInfo.m_vLeafTextures.push_back(texture);

    stRandom r;
    r.Reseed(999);  // whatever was drawn before must not matter
    e.Compute(0.5f);
    // The bank is a static array that the next engine's Compute overwrites, so its contents are
    // copied here for the later comparison.
    const std::vector<float> bank(std::begin(CBranch::m_afRandomBank), std::end(CBranch::m_afRandomBank));
    const float size = e.m_fComputedSize;

    r.Reseed(77);
    const float first = r.GetUniform(0.0f, 1.0f);
    EXPECT_EQ(bank[0], first);
    // The size is 50 with a variance of 10, so it runs from 40 to 60: 40 + 20 * u. Here u is the
    // first number after seeding with 77, the same one that stands first in the bank.
    EXPECT_EQ(size, 20.0f * first + 40.0f);
    // Leaf sizes scale with the nominal size, not the randomly computed one: 0.5 * 50 = 25 and
    // 0.25 * 50 = 12.5.
    EXPECT_FLOAT_EQ(e.m_sLeafInfo.m_vLeafTextures[0].m_cSize.x, 25.0f);
    EXPECT_FLOAT_EQ(e.m_sLeafInfo.m_vLeafTextures[0].m_cSize.y, 12.5f);
    EXPECT_EQ(CBranch::m_nRoundRobinWindLevel, 77);
    EXPECT_EQ(CBranch::m_pRootSupport, e.m_pRootSupport);
    ASSERT_NE(e.m_pLeafLods, nullptr);
    EXPECT_EQ(st_array_count(e.m_pLeafLods), 4u);

    // A second engine gives the same bank and size.
    CIndexedGeometry geometry2(nullptr, false);
    CTreeEngine e2(&geometry2);
    for (int i = 0; i < 2; ++i) e2.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>(tree_kit::level(1.0f, 0.1f, 0.0f)));
    e2.SetSeed(77);
    e2.SetSize(50.0f, 10.0f);
    r.Reseed(5);
    e2.Compute(0.5f);
    // The stream was left at another seed before this run, so equal banks show that Compute
    // reseeds from the tree's own seed.
    EXPECT_EQ(std::vector<float>(std::begin(CBranch::m_afRandomBank), std::end(CBranch::m_afRandomBank)), bank);
    EXPECT_EQ(e2.m_fComputedSize, size);

    // With no variance the size is exact but a number is still drawn.
    e2.SetSize(50.0f, 0.0f);
    e2.Compute(0.5f);
    EXPECT_EQ(e2.m_fComputedSize, 50.0f);
}

TEST(TreeEngine, TreeWithoutBranchVerticesGetsOneEmptyStrip) {
    CIndexedGeometry geometry(nullptr, false);
    CTreeEngine e(&geometry);
    for (int i = 0; i < 2; ++i) e.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>(tree_kit::level(1.0f, 0.1f, 1.0f)));
    e.m_nFirstBranchLevel = 2;  // no level makes geometry
    e.Compute(0.5f);
    geometry.Finish();
    ASSERT_EQ(geometry.GetNumLodLevels(), 6);
    // The finest level still gets one strip, of length 0 and with a null pointer, so code that
    // reads strip 0 finds an entry. The other five levels have none.
    EXPECT_EQ(geometry.GetNumStrips()[0], 1);
    EXPECT_EQ(geometry.GetStripLengths()[0][0], 0);
    EXPECT_EQ(geometry.GetStripPointers()[0][0], nullptr);
    for (int l = 1; l < 6; ++l) EXPECT_EQ(geometry.GetNumStrips()[l], 0) << l;
}

TEST(TreeEngine, BranchLodsKeepTheLargestShareFirst) {
    Fixture f;
    f.engine.m_pRoot->m_fVolume = 100.0f;
    CBranch* a = f.child(f.engine.m_pRoot, 10.0f);
    f.child(a, 50.0f);
    f.child(f.engine.m_pRoot, 30.0f);
    f.child(f.engine.m_pRoot, 10.0f);
    f.child(f.engine.m_pRoot, -4.0f);  // counts as 0

    const auto plan = f.engine.PlanBranchLods();
    // The negative volume adds nothing: 100 + 50 + 30 + 10 + 10 = 200.
    EXPECT_EQ(plan.m_fTotalVolume, 200.0f);
    EXPECT_EQ(volumes(plan.m_vOrder), (std::vector<float>{100, 50, 30, 10, 10, -4}));
    // Targets 200, 180, 160, 140, 120, 100 of the running volume sum.
    EXPECT_EQ(std::vector<int>(plan.m_vCounts.begin(), plan.m_vCounts.end()), (std::vector<int>{5, 3, 3, 2, 2, 1}));

    f.engine.m_nNumBranchLods = 1;
    const auto single = f.engine.PlanBranchLods();
    // A single level takes the full target of 200, which five branches reach; the branch with
    // negative volume is left out.
    EXPECT_EQ(std::vector<int>(single.m_vCounts.begin(), single.m_vCounts.end()), std::vector<int>{5});
    f.engine.m_nNumBranchLods = 0;
    EXPECT_TRUE(f.engine.PlanBranchLods().m_vCounts.empty());
}

TEST(TreeEngine, KeptBranchesLeadInReverseOrder) {
    Fixture f;
    f.engine.m_pRoot->m_fVolume = 100.0f;
    f.child(f.engine.m_pRoot, 20.0f);
    f.child(f.engine.m_pRoot, 98.0f);
    f.child(f.engine.m_pRoot, 40.0f);
    const auto plan = f.engine.PlanBranchLods();
    // The two leading branches stand in reverse order of size, 98 before 100, while the others
    // follow from the largest down. A change to the sort must keep these two groups apart.
    EXPECT_EQ(volumes(plan.m_vOrder), (std::vector<float>{98, 100, 40, 20}));
    EXPECT_EQ(plan.m_vOrder[0]->m_fLodVolume, 0.0f);
}

TEST(TreeEngine, ShuffleBlendsTowardsTheLargest) {
    Fixture f;
    f.engine.m_pRoot->m_fVolume = 100.0f;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) f.child(f.engine.m_pRoot, v);
    f.engine.m_fBranchLodShuffle = 0.5f;
    stRandom r;
    r.Reseed(31);
    const auto plan = f.engine.PlanBranchLods();
    std::vector<float> keys;
    for (std::size_t i = 1; i < plan.m_vOrder.size(); ++i) {
        const CBranch* b = plan.m_vOrder[i];
        EXPECT_GE(b->m_fLodVolume, b->m_fVolume);
        // The upper bound blends half of the branch's own volume with half of the largest, 100.
        // For volume 5 the key lies between 5 and 5 * 0.5 + 50 = 52.5.
        EXPECT_LE(b->m_fLodVolume, b->m_fVolume * 0.5f + 50.0f);
        keys.push_back(b->m_fLodVolume);
    }
    // Reading backwards must give ascending keys, so the plan itself runs from the largest key to
    // the smallest. Entry 0 is left out of this check.
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    // The same stream state gives the same order.
    r.Reseed(31);
    EXPECT_EQ(volumes(f.engine.PlanBranchLods().m_vOrder), volumes(plan.m_vOrder));
}

TEST(TreeEngine, ComputeLodFromCameraDistance) {
    CTreeEngine e(nullptr);
    // Distances whose squares are even powers of two, where the estimate is exact.
    e.SetLodLimits(64.0f, 1024.0f);
    struct Case {
        float distance;
        float lod;
    };
    // The level falls linearly between the limits: at 256 it is (1024 - 256) / (1024 - 64) = 768 /
    // 960 = 0.8. Nearer than 64 it is held at 1 and beyond 1024 at 0.
    const Case cases[] = {{0.0f, 1.0f}, {64.0f, 1.0f}, {1024.0f, 0.0f}, {4096.0f, 0.0f}, {256.0f, 0.8f}};
    for (const Case& c : cases) {
        stCamera::m_cCameraPos = stVec3(c.distance, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(e.ComputeLod(), c.lod) << c.distance;
        EXPECT_EQ(e.m_fLodLevel, e.ComputeLod());
    }
    // The camera position is static, so leaving it at the last case would change the results of
    // later tests in this process.
    stCamera::m_cCameraPos = stVec3();
}

TEST(TreeEngine, SynchTexCoordsFollowsDiffuse) {
    CTreeEngine e(nullptr);
    e.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>());
    SZovBranchInfo& level = *e.m_vBranchLevels[0];
    // Layer 0 holds the diffuse settings. Layers 1 and 6 take over its repeat of 4, while layer 3
    // has its sync flag off and keeps 9.
    level.m_asTexCoordControls[0].m_fSRepeat = 4.0f;
    level.m_asTexCoordControls[3].m_bSyncWithDiffuse = false;
    level.m_asTexCoordControls[3].m_fSRepeat = 9.0f;
    e.SynchTexCoords();
    EXPECT_EQ(level.m_asTexCoordControls[1].m_fSRepeat, 4.0f);
    EXPECT_EQ(level.m_asTexCoordControls[6].m_fSRepeat, 4.0f);
    EXPECT_EQ(level.m_asTexCoordControls[3].m_fSRepeat, 9.0f);
}

TEST(TreeEngine, MissingProfilesCoverRootsAndLevels) {
    CTreeEngine e(nullptr);
    e.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>());
    e.InitMissingBranchProfiles();
    EXPECT_EQ(e.m_pRootSupport->m_sBranchInfo.m_cGnarlProfile.m_nNumControlPoints, 2);
    EXPECT_EQ(e.m_vBranchLevels[0]->m_cFrequencyProfile.m_nNumControlPoints, 2);
}

TEST(TreeEngine, TransientDataIsReleasedOnceAndTallied) {
    // The tally is taken before the inner block and compared after it, so the destructors of the
    // engine and geometry have run and must bring it back to the same number.
    const std::int64_t before = g_sMemoryUsed;
    {
        CIndexedGeometry geometry(nullptr, false);
        CTreeEngine e(&geometry);
        for (int i = 0; i < 3; ++i)
            e.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>(tree_kit::level(1.0f, 0.05f, 0.2f)));
        e.AddMeshInfo(ZovNew<SZovMeshInfo>());
        e.Compute(0.5f);
        EXPECT_GT(g_sMemoryUsed, before);
        e.FreeTransientData();
        EXPECT_FALSE(e.m_bTransientData);
        EXPECT_EQ(e.m_pRoot, nullptr);
        EXPECT_EQ(e.m_pRootSupport, nullptr);
        // The second call finds null pointers and must release nothing again, or the tally at the
        // end would be wrong.
        e.FreeTransientData();
        EXPECT_EQ(CBranch::m_nRefCount, 0);
    }
    EXPECT_EQ(g_sMemoryUsed, before);
}

TEST(TreeEngine, CloneCopiesLevelsAndGrowthSettingsOnly) {
    struct Case {
        unsigned int seed;
        int expectedSeed;  // 0: a fresh draw in [2, 1000000)
    };
    // Seed 7 is taken as given, 1 keeps the 1234 that tree_kit sets on the source, and 0 makes the
    // clone draw a new one.
    for (const Case& c : {Case{7, 7}, Case{1, 1234}, Case{0, 0}}) {
        // The source lives on the heap so that it can be deleted halfway through, before the
        // clone's records are read.
        auto* pSource = new tree_kit::Tree;
        pSource->engine.ClearBranchLevels();
        pSource->add(tree_kit::level(1.0f, 0.05f, 0.2f));
        pSource->add(tree_kit::level(0.5f, 0.3f, 3.0f, 4, 5));
        CTreeEngine& s = pSource->engine;
        s.m_nWeightLevel = 2;
        s.m_fLowestBranchLodShare = 0.3f;
        s.m_fLodLevel = 0.4f;
        s.m_sWindInfo.m_fStrength = 0.7f;
        s.m_sLeafInfo.m_vLeafTextures.resize(2);
        s.m_sLeafInfo.InitTables(2);
        // The table must be filled in the source; otherwise finding it empty in the clone would
        // prove nothing.
        ASSERT_FALSE(s.m_sLeafInfo.m_pLeafTexCoords.empty());
        s.m_bFloorEnabled = true;
        s.m_fTrunkRotation = 5.0f;
        s.m_nNumBranchLods = 9;

        CIndexedGeometry geometry(nullptr, false);
        CTreeEngine target(&geometry);
        s.Clone(target, stVec3(1.0f, 2.0f, 3.0f), c.seed);

        if (c.expectedSeed != 0) {
            EXPECT_EQ(target.m_sTreeInfo.m_nSeed, c.expectedSeed);
        } else {
            EXPECT_GE(target.m_sTreeInfo.m_nSeed, 2);
            EXPECT_LT(target.m_sTreeInfo.m_nSeed, 1000000);
        }
        EXPECT_FLOAT_EQ(target.m_cPosition.y, 2.0f);
        EXPECT_FLOAT_EQ(s.m_cPosition.y, 0.0f);
        EXPECT_EQ(s.m_vBranchLevels.size(), 2u);
        EXPECT_EQ(target.m_nWeightLevel, 2);
        EXPECT_FLOAT_EQ(target.m_fLowestBranchLodShare, 0.3f);
        EXPECT_FLOAT_EQ(target.m_fLodLevel, 0.4f);
        EXPECT_FLOAT_EQ(target.m_sWindInfo.m_fStrength, 0.7f);
        EXPECT_FLOAT_EQ(target.m_sTreeInfo.m_fSize, 10.0f);
        EXPECT_EQ(target.m_sLeafInfo.m_vLeafTextures.size(), 2u);
        // What a grown tree builds for itself is not copied.
        EXPECT_TRUE(target.m_sLeafInfo.m_pLeafTexCoords.empty());
        EXPECT_TRUE(target.m_sLeafInfo.m_pRockingOffsets.empty());
        EXPECT_FALSE(target.m_bFloorEnabled);
        EXPECT_FLOAT_EQ(target.m_fTrunkRotation, 0.0f);
        // The source was set to 9, so 6 here is the clone's own default and not a copied value.
        EXPECT_EQ(target.m_nNumBranchLods, 6);

        // The records are the target's own: they outlive the source.
        ASSERT_EQ(target.m_vBranchLevels.size(), 2u);
        EXPECT_NE(target.m_vBranchLevels[1], s.m_vBranchLevels[1]);
        delete pSource;
        // The source is gone by now. The 4 segments and the length of 0.5 come from the second
        // level added above, so the clone must hold its own copy of the record and of its curves.
        EXPECT_EQ(target.m_vBranchLevels[1]->m_nLengthSegments, 4);
        EXPECT_FLOAT_EQ(target.m_vBranchLevels[1]->m_cLength.EvaluateWithoutVariance(0.5f), 0.5f);
        target.FreeTransientData();
    }

    // Without its transient data the source has no records to give.
    tree_kit::Tree freed;
    freed.engine.FreeTransientData();
    CIndexedGeometry geometry(nullptr, false);
    CTreeEngine target(&geometry);
    freed.engine.Clone(target, stVec3(0.0f, 0.0f, 0.0f), 1);
    EXPECT_TRUE(target.m_vBranchLevels.empty());
}
