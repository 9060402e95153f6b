// Levels of detail, the camera and the billboards of the tree object: the
// level from the camera distance, the discrete levels, the fades between
// levels and into the billboards, and the billboard records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "durizirir/camera.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/simple_billboard.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "sample_tree.hpp"

using namespace durizirir;
using Lod = CRurizIzavER::SLodValues;

namespace {

constexpr float c_fNaN = std::numeric_limits<float>::quiet_NaN();

bool load(CRurizIzavER& tree, const std::vector<std::uint8_t>& bytes) {
    return tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// The camera, the fades and drop-to-billboard are class-wide: each test
// starts from the start-up values and leaves them so.
class TreeLod : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // These are the values the class starts with. Anything a test changes in static state has
        // to be put back here, or the result of a test would depend on which ones ran before it.
        stCamera::m_cCameraPos = stVec3(0.0f, 0.0f, 0.0f);
        stCamera::m_cCameraDir = stVec3(0.577f, 0.577f, 0.577f);
        CRurizIzavER::m_fCameraAzimuth = CRurizIzavER::m_fCameraPitch = 0.0f;
        CRurizIzavER::m_fHorizontalFadeValue = 0.0f;
        CRurizIzavER::SetHorzBillboardFadeAngles(30.0f, 60.0f);
        CRurizIzavER::SetDropToBillboard(false);
        CRurizIzavER::SetTextureFlip(false);
        // The unit quad is also static and shared between billboards, so it is rebuilt for azimuth
        // 0.
        CSimpleBillboard::ComputeUnitBillboard(0.0f);
    }
    // The direction comes first here, the other way round from SetCamera, because most callers
    // vary only the direction and leave the camera at the origin.
    static void look(float dx, float dy, float dz, float px = 0.0f, float py = 0.0f, float pz = 0.0f) {
        const float p[3] = {px, py, pz};
        const float d[3] = {dx, dy, dz};
        CRurizIzavER::SetCamera(p, d);
    }
};

// Maps a fade from 0 to 1 onto an alpha test value from 84, fully shown, to 255, hidden. The
// exponent bends the curve: a base of 0.5 gives 84 + 171 * 0.6156, about 189.3, and not the
// midpoint 169.5.
float fade(float base) { return 84.0f + 171.0f * static_cast<float>(std::pow(static_cast<double>(base), 0.7)); }

}  // namespace

TEST_F(TreeLod, LevelIsClampedAndKeptPerInstance) {
    CRurizIzavER tree;
    EXPECT_FLOAT_EQ(tree.GetLodLevel(), 1.0f);
    // Out-of-range levels are clamped to [0, 1]. NaN becomes 1, the most detailed level.
    const struct {
        float in, out;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {c_fNaN, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        tree.SetLodLevel(c.in);
        EXPECT_FLOAT_EQ(tree.GetLodLevel(), c.out) << c.in;
    }
    tree.SetLodLevel(0.25f);
    // An instance starts with the level its tree has at that moment. After that its level and
    // position are its own, and the caller deletes it.
    CRurizIzavER* pInstance = tree.MakeInstance();
    ASSERT_NE(pInstance, nullptr);
    EXPECT_FLOAT_EQ(pInstance->GetLodLevel(), 0.25f);
    pInstance->SetLodLevel(0.75f);
    pInstance->SetTreePosition(1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(tree.GetLodLevel(), 0.25f);
    EXPECT_FLOAT_EQ(pInstance->GetTreePosition()[1], 2.0f);
    EXPECT_FLOAT_EQ(tree.GetTreePosition()[1], 0.0f);
    delete pInstance;
}

TEST_F(TreeLod, LevelFollowsTheCameraDistance) {
    CRurizIzavER tree;
    float fNear = 0.0f;
    float fFar = 0.0f;
    tree.GetLodLimits(fNear, fFar);
    EXPECT_FLOAT_EQ(fNear, 100.0f);
    EXPECT_FLOAT_EQ(fFar, 1100.0f);
    // The distance estimate is exact for powers of four and high in between.
    const struct {
        // The camera sits at the origin, so the z position is the distance. At 512 the level is 1
        // - 412 / 1000 = 0.588.
        float distance, level;
    } cases[] = {{16.0f, 1.0f}, {4096.0f, 0.0f}, {1100.0f, 0.0f}, {512.0f, 1.0f - (512.0f - 100.0f) / 1000.0f}};
    for (const auto& c : cases) {
        tree.SetTreePosition(0.0f, 0.0f, c.distance);
        tree.ComputeLodLevel();
        EXPECT_FLOAT_EQ(tree.GetLodLevel(), c.level) << c.distance;
    }
    // An instance computes for its own position and leaves the tree's alone.
    tree.SetTreePosition(0.0f, 0.0f, 4096.0f);
    tree.SetLodLevel(0.5f);
    CRurizIzavER* pInstance = tree.MakeInstance();
    ASSERT_NE(pInstance, nullptr);
    pInstance->SetTreePosition(16.0f, 0.0f, 0.0f);
    pInstance->ComputeLodLevel();
    EXPECT_FLOAT_EQ(pInstance->GetLodLevel(), 1.0f);
    EXPECT_FLOAT_EQ(tree.GetLodLevel(), 0.5f);
    // Computing the level for an instance must leave both the level and the position of the tree
    // it came from as they were.
    EXPECT_FLOAT_EQ(tree.GetTreePosition()[2], 4096.0f);
    delete pInstance;
    // Equal limits: beyond them level 0, short of them 1, exactly on them 1.
    tree.SetLodLimits(256.0f, 256.0f);
    // With equal limits the linear formula would divide by zero, so the level becomes a step. The
    // limit itself counts as near.
    for (const auto& [distance, level] : {std::pair{1024.0f, 0.0f}, {64.0f, 1.0f}, {256.0f, 1.0f}}) {
        tree.SetTreePosition(distance, 0.0f, 0.0f);
        tree.ComputeLodLevel();
        EXPECT_FLOAT_EQ(tree.GetLodLevel(), level) << distance;
    }
}

TEST_F(TreeLod, DiscreteLevelsCountTheBillboardAsALevel) {
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, sample_tree::billboard_tree())) << CRurizIzavER::GetCurrentError();
    ASSERT_EQ(tree.GetNumBranchLodLevels(), 3);
    // The leaf count is set by hand because Compute has not run in this test.
    tree.m_pEngine->m_sLeafInfo.m_nNumLeafLods = 4;
    EXPECT_EQ(tree.GetNumLeafLodLevels(), 4);
    EXPECT_EQ(tree.GetNumFrondLodLevels(), 0);
    const struct {
        float level;
        // The numbers match (1 - level) * n cut to a whole number and held at n - 1. At level 0.1
        // three branch levels give 2.7 and so 2, and four leaf levels give 3.6 and so 3. Counting
        // the billboard as a fifth level gives 4.5 and so 4.
        int branch, leaf, leafWithBillboard;
    } cases[] = {{0.0f, 2, 3, 4}, {0.5f, 1, 2, 2}, {1.0f, 0, 0, 0}, {0.1f, 2, 3, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(tree.GetDiscreteBranchLodLevel(c.level), c.branch) << c.level;
        EXPECT_EQ(tree.GetDiscreteLeafLodLevel(c.level), c.leaf) << c.level;
        CRurizIzavER::SetDropToBillboard(true);
        EXPECT_EQ(tree.GetDiscreteLeafLodLevel(c.level), c.leafWithBillboard) << c.level;
        // The flag is class-wide, so it is cleared before the next case reads the plain leaf
        // level.
        CRurizIzavER::SetDropToBillboard(false);
    }
    // -1 stands for the current level; no frond levels give none.
    tree.SetLodLevel(0.0f);
    EXPECT_EQ(tree.GetDiscreteBranchLodLevel(-1.0f), 2);
    EXPECT_EQ(tree.GetDiscreteFrondLodLevel(-1.0f), -1);
}

TEST_F(TreeLod, ValuesFadeBetweenLevelsAndIntoTheBillboard) {
    // Four leaf levels with the default transition (h 0.07, no overlap,
    // exponent 0.7, target alpha 84), laid out as Compute lays them.
    CRurizIzavER tree;
    // The fields are filled in directly, so the case table depends only on the arithmetic of
    // GetLodValues and not on a loaded tree.
    tree.m_nNumBranchLods = 3;
    tree.m_nNumFrondLods = 2;
    tree.m_nNumLeafLods = 4;
    tree.m_fTransitionWidth = 0.14f;
    // Without a billboard, four levels have three transitions of 0.14 between them. The remaining
    // 0.58 is split into three stable stretches of about 0.1933.
    tree.m_fLeafStable = (1.0f - 0.14f * 3.0f) / 3.0f;
    // The billboard adds a fourth transition, so the stable stretches shrink to 0.44 / 3, about
    // 0.1467.
    tree.m_fLeafStableBillboard = (1.0f - 0.14f * 4.0f) / 3.0f;
    tree.m_fLeafSlot = 0.14f + tree.m_fLeafStable;
    tree.m_fLeafSlotBillboard = 0.14f + tree.m_fLeafStableBillboard;
    // Level 0.2 lies just past the first stable stretch, so this is how far into the transition it
    // is: about 0.0067 / 0.14, or 0.048.
    const float o = (0.2f - tree.m_fLeafStable) / 0.14f;

    struct Case {
        const char* name;
        bool drop;
        int mode;
        float level;
        Lod expected;
    };
    // The arguments are branch level and alpha, frond level and alpha, two leaf levels, their two
    // alphas and the billboard's fade-out. A level of -1 means nothing is drawn in that slot.
    auto values = [](int b, float ba, int f, float fa, int l0, int l1, float la0, float la1, float fadeOut) {
        Lod v;
        v.m_nBranchLodLevel = b;
        v.m_fBranchAlphaTestValue = ba;
        v.m_nFrondLodLevel = f;
        v.m_fFrondAlphaTestValue = fa;
        v.m_anLeafLodLevels[0] = l0;
        v.m_anLeafLodLevels[1] = l1;
        v.m_afLeafAlphaTestValues[0] = la0;
        v.m_afLeafAlphaTestValues[1] = la1;
        v.m_fBillboardFadeOut = fadeOut;
        return v;
    };
    // Level 0.07 is halfway through the 0.14 wide billboard transition, so branches, fronds and
    // leaves share this value.
    const float half = fade(0.5f);
    // With the billboard on, the first 0.14 of the range is its transition and the leaf slots
    // follow. Level 0.5 is 0.36 beyond it; one slot of about 0.2867 fits in, and the remaining
    // 0.073 is inside the next stable stretch, so leaf level 2 is drawn alone. In the leaf
    // transition the outgoing level 3 has the low alpha and level 2 is still almost hidden.
    const Case cases[] = {
        {"farthest, dropped", true, 1, 0.0f, values(-1, -1, -1, -1, -1, -1, 255, -1, 1)},
        {"farthest, kept", false, 1, 0.0f, values(2, 84, 1, 84, 3, -1, 84, -1, 0)},
        {"nearest", true, 1, 1.0f, values(0, 84, 0, 84, 0, -1, 84, -1, 0)},
        {"one stable level", false, 1, 0.1f, values(2, 84, 1, 84, 3, -1, 84, 255, 0)},
        {"leaf transition", false, 1, 0.2f, values(2, 84, 1, 84, 2, 3, fade(1.0f - o), fade(o), 0)},
        {"billboard transition", true, 1, 0.07f, values(2, half, 1, half, 3, -1, half, 255, 0.75f)},
        {"past the billboard", true, 1, 0.5f, values(1, 84, 1, 84, 2, -1, 84, 255, 0)},
        {"mode 3 keeps level 0", false, 3, 0.5f, values(1, 84, 1, 84, 0, -1, 84, -1, 0)},
        {"other modes cut by level", false, 0, 0.5f, values(1, 84, 1, 84, 2, -1, 84, -1, 0)},
    };
    for (const Case& c : cases) {
        CRurizIzavER::SetDropToBillboard(c.drop);
        tree.m_nLeafLodMode = c.mode;
        Lod v;
        tree.GetLodValues(v, c.level);
        const Lod& e = c.expected;
        EXPECT_EQ(v.m_nBranchLodLevel, e.m_nBranchLodLevel) << c.name;
        EXPECT_EQ(v.m_nFrondLodLevel, e.m_nFrondLodLevel) << c.name;
        EXPECT_EQ(v.m_anLeafLodLevels[0], e.m_anLeafLodLevels[0]) << c.name;
        EXPECT_EQ(v.m_anLeafLodLevels[1], e.m_anLeafLodLevels[1]) << c.name;
        EXPECT_NEAR(v.m_fBranchAlphaTestValue, e.m_fBranchAlphaTestValue, 1e-3f) << c.name;
        EXPECT_NEAR(v.m_fFrondAlphaTestValue, e.m_fFrondAlphaTestValue, 1e-3f) << c.name;
        EXPECT_NEAR(v.m_afLeafAlphaTestValues[0], e.m_afLeafAlphaTestValues[0], 1e-3f) << c.name;
        EXPECT_NEAR(v.m_afLeafAlphaTestValues[1], e.m_afLeafAlphaTestValues[1], 1e-3f) << c.name;
        // The fade-out does not run in a straight line: it is 1 at level 0 and still 0.75 halfway
        // through the transition.
        EXPECT_FLOAT_EQ(v.m_fBillboardFadeOut, e.m_fBillboardFadeOut) << c.name;
    }
}

TEST_F(TreeLod, TriangleCountsFollowTheLevels) {
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, sample_tree::billboard_tree())) << CRurizIzavER::GetCurrentError();
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    const int nBranches = tree.GetNumBranchTriangles(1.0f);
    EXPECT_GT(nBranches, 0);
    EXPECT_EQ(nBranches, tree.m_pBranchGeometry->GetTriangleCount(0));
    // Index 2 is the coarsest of the tree's three branch levels, and index 0 the finest.
    EXPECT_EQ(tree.GetNumBranchTriangles(0.0f), tree.m_pBranchGeometry->GetTriangleCount(2));
    EXPECT_LE(tree.GetNumBranchTriangles(0.0f), nBranches);
    EXPECT_EQ(tree.GetNumFrondTriangles(1.0f), tree.m_pFrondGeometry->GetTriangleCount(0));
    EXPECT_EQ(tree.GetNumLeafTriangles(1.0f), tree.m_pLeafGeometry->GetTriangleCount(0));
    // In a leaf transition both levels are drawn.
    Lod v;
    tree.GetLodValues(v, 0.9f);
    // The sum below only makes sense if level 0.9 falls inside a transition, so the second slot is
    // checked first.
    ASSERT_GE(v.m_anLeafLodLevels[1], 0);
    EXPECT_EQ(tree.GetNumLeafTriangles(0.9f), tree.m_pLeafGeometry->GetTriangleCount(0) +
                                                   tree.m_pLeafGeometry->GetTriangleCount(1));
    // -1 is the current level.
    tree.SetLodLevel(1.0f);
    EXPECT_EQ(tree.GetNumBranchTriangles(-1.0f), nBranches);
    CRurizIzavER::SetDropToBillboard(true);
    // At level 0 with the billboard on, no branch or leaf level is drawn, so the counts drop to
    // zero although the geometry is still there.
    EXPECT_EQ(tree.GetNumBranchTriangles(0.0f), 0);
    EXPECT_EQ(tree.GetNumLeafTriangles(0.0f), 0);
}

TEST_F(TreeLod, CameraSetsAnglesAndTheHorizontalFade) {
    const float p[3] = {1.0f, 2.0f, 3.0f};
    CRurizIzavER::SetCamera(p, nullptr);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetCamera() requires non-NULL position and direction values");
    float az = 0.0f;
    float pitch = 0.0f;
    const struct {
        // Looking along -x is azimuth 0, along +z 90 and along +x 180; looking down gives a
        // positive pitch. The fade rises from pitch 30 to 60, so a pitch of 45 gives 15 / 30 =
        // 0.5.
        float d[3];
        float azimuth, pitch, fade;
    } cases[] = {
        {{0.0f, -1.0f, 0.0f}, 180.0f, 90.0f, 1.0f},   {{-1.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
        {{0.0f, 0.0f, 1.0f}, 90.0f, 0.0f, 0.0f},    {{1.0f, 0.0f, 0.0f}, 180.0f, 0.0f, 0.0f},
        {{0.0f, -0.707107f, 0.707107f}, 90.0f, 45.0f, 0.5f},
    };
    for (const auto& c : cases) {
        CRurizIzavER::SetCamera(p, c.d);
        CRurizIzavER::GetCameraAngles(az, pitch);
        EXPECT_NEAR(az, c.azimuth, 1e-3f);
        EXPECT_NEAR(pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(CRurizIzavER::GetHorzBillboardFadeValue(), c.fade, 1e-4f);
    }
    float pos[3] = {};
    float dir[3] = {};
    CRurizIzavER::GetCamera(pos, dir);
    EXPECT_FLOAT_EQ(pos[2], 3.0f);
    EXPECT_FLOAT_EQ(dir[1], -0.707107f);
    // The earlier SetCamera message is cleared first, so the text read below must come from
    // GetCamera.
    CRurizIzavER::ResetError();
    CRurizIzavER::GetCamera(pos, nullptr);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "GetCamera() requires non-NULL position and direction values");

    // New fade angles count from the next camera change; with equal angles
    // the horizontal billboard is either fully shown or hidden.
    CRurizIzavER::SetHorzBillboardFadeAngles(45.0f, 45.0f);
    float start = 0.0f;
    float end = 0.0f;
    CRurizIzavER::GetHorzBillboardFadeAngles(start, end);
    EXPECT_FLOAT_EQ(start, 45.0f);
    // Still the value from the last SetCamera call: changing the angles does not recompute the
    // fade by itself.
    EXPECT_NEAR(CRurizIzavER::GetHorzBillboardFadeValue(), 0.5f, 1e-4f);
    look(0.0f, -1.0f, 0.0f);
    EXPECT_FLOAT_EQ(CRurizIzavER::GetHorzBillboardFadeValue(), 1.0f);
    look(-1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(CRurizIzavER::GetHorzBillboardFadeValue(), 0.0f);
}

TEST_F(TreeLod, UnitBillboardTurnsWithTheAzimuth) {
    CSimpleBillboard::ComputeUnitBillboard(90.0f);
    // At azimuth 90 the quad stands in the x-y plane, facing +z. It is 1 wide, centred on x = 0,
    // and its foot is at y = 0, so scaling the height leaves it on the ground.
    const float expected[4][3] = {{0.5f, 1, 0}, {-0.5f, 1, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(CSimpleBillboard::m_acUnitBillboard[i][a], expected[i][a], 1e-6f);
        EXPECT_NEAR(CSimpleBillboard::m_acNormals[i][2], 1.0f, 1e-6f);
        EXPECT_NEAR(CSimpleBillboard::m_acNormals[i][0], 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(CSimpleBillboard::m_acBinormals[i][1], 1.0f);
        EXPECT_NEAR(CSimpleBillboard::m_acTangents[i][0], 1.0f, 1e-6f);
    }
    CSimpleBillboard b;
    CSimpleBillboard::S360Billboard r;
    b.GetTransformedBillboard(4.0f, 10.0f, r);
    ASSERT_NE(r.m_pCoords, nullptr);
    // Width and height scale the unit quad: 0.5 * 4 = 2 across and 1 * 10 = 10 up.
    EXPECT_NEAR(r.m_pCoords[0], 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.m_pCoords[1], 10.0f);
    // The normals point into the shared static array and not into this object, so a later
    // ComputeUnitBillboard changes what the pointer shows.
    EXPECT_EQ(r.m_pNormals, &CSimpleBillboard::m_acNormals[0][0]);
    // Another size keeps the corners until they are made stale.
    b.GetTransformedBillboard(8.0f, 1.0f, r);
    EXPECT_FLOAT_EQ(r.m_pCoords[1], 10.0f);
    b.Invalidate();
    b.GetTransformedBillboard(8.0f, 1.0f, r);
    EXPECT_FLOAT_EQ(r.m_pCoords[1], 1.0f);
}

TEST_F(TreeLod, CameraEventReachesEveryTreeOnce) {
    const std::vector<std::uint8_t> bytes = sample_tree::billboard_tree();
    CRurizIzavER a;
    CRurizIzavER b;
    ASSERT_TRUE(load(a, bytes) && load(b, bytes));
    ASSERT_TRUE(a.Compute(nullptr, 1, true) && b.Compute(nullptr, 1, true));
    CRurizIzavER::SetDropToBillboard(true);
    look(0.0f, 0.0f, 1.0f);
    CRurizIzavER::SGeometry ga;
    CRurizIzavER::SGeometry gb;
    a.UpdateBillboardGeometry(ga);
    b.UpdateBillboardGeometry(gb);
    const float fHeight = ga.m_s360Billboard.m_pCoords[1];
    // The billboard is as high as the top of the tree's bounding box, whose element 4 is the
    // largest y.
    EXPECT_FLOAT_EQ(fHeight, std::fabs(a.m_afBoundingBox[4]));
    // The corners are kept while the camera stays where it is.
    a.m_afBoundingBox[4] = b.m_afBoundingBox[4] = 2.0f * fHeight;
    look(0.0f, 0.0f, 1.0f);
    a.UpdateBillboardGeometry(ga);
    EXPECT_FLOAT_EQ(ga.m_s360Billboard.m_pCoords[1], fHeight);
    // A move reaches both trees.
    look(1.0f, 0.0f, 0.0f);
    a.UpdateBillboardGeometry(ga);
    b.UpdateBillboardGeometry(gb);
    EXPECT_FLOAT_EQ(ga.m_s360Billboard.m_pCoords[1], 2.0f * fHeight);
    // Tree b must see the move as well, although a was updated first; handling the change for one
    // tree must not use it up for the other.
    EXPECT_FLOAT_EQ(gb.m_s360Billboard.m_pCoords[1], 2.0f * fHeight);
}

TEST_F(TreeLod, BillboardImagesFollowTheCamera) {
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, sample_tree::billboard_tree(3, true))) << CRurizIzavER::GetCurrentError();
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    CRurizIzavER::SGeometry g;
    tree.GetGeometry(g, 8u);
    // The block holds four sets of coordinates, but the horizontal image is not counted among
    // those around the tree.
    EXPECT_EQ(g.m_s360Billboard.m_nNumImages, 3);
    EXPECT_FLOAT_EQ(g.m_s360Billboard.m_pTexCoordTable[1], 0.25f);

    // Without drop-to-billboard nothing is filled.
    tree.SetLodLevel(0.0f);
    tree.UpdateBillboardGeometry(g);
    EXPECT_EQ(g.m_s360Billboard.m_pCoords, nullptr);

    CRurizIzavER::SetDropToBillboard(true);
    // Image i carries u = i. Looking along -x: azimuth 0, between images 1
    // and 2, each halfway.
    look(-1.0f, 0.0f, 0.0f);
    tree.UpdateBillboardGeometry(g);
    // This is a reference into g, so the checks further down see the result of each later update.
    const CRurizIzavER::SGeometry::S360Billboard& b = g.m_s360Billboard;
    ASSERT_NE(b.m_pCoords, nullptr);
    ASSERT_NE(b.m_pTexCoords[0], nullptr);
    ASSERT_NE(b.m_pTexCoords[1], nullptr);
    // Three images stand 120 degrees apart. Azimuth 0 corresponds to 180 on the image circle, and
    // 180 / 120 = 1.5 lies midway between images 1 and 2.
    EXPECT_FLOAT_EQ(b.m_pTexCoords[0][0], 2.0f);
    EXPECT_FLOAT_EQ(b.m_pTexCoords[1][0], 1.0f);
    EXPECT_NEAR(b.m_afAlphaTestValues[0], fade(0.5f), 1e-3f);
    EXPECT_NEAR(b.m_afAlphaTestValues[1], fade(0.5f), 1e-3f);
    EXPECT_EQ(b.m_pNormals, &CSimpleBillboard::m_acNormals[0][0]);
    // The horizontal billboard lies at mid-height over the box, image 3,
    // hidden while the camera looks level.
    const float* box = tree.m_afBoundingBox;
    // The corners are stored in the tree itself, so the pointer in g is valid only as long as the
    // tree exists.
    ASSERT_EQ(g.m_sHorzBillboard.m_pCoords, tree.m_afHorizontalBillboard);
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_pCoords[0], box[3]);
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_pCoords[1], (box[1] + box[4]) * 0.5f);
    // Elements 6 to 8 are the third corner. It takes the smallest z of the box, while the first
    // corner starts at the largest x.
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_pCoords[8], box[2]);
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_pTexCoords[0], 3.0f);
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_fAlphaTestValue, 255.0f);

    // Looking straight down the horizontal one shows fully; past the last
    // image the first comes round again.
    look(0.0f, -1.0f, 0.0f);
    tree.UpdateBillboardGeometry(g);
    // A horizontal fade of 1 gives the lowest alpha value, 84, which shows the image fully. A fade
    // of 0 gave 255 above.
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_fAlphaTestValue, 84.0f);
    look(-0.98481f, 0.0f, -0.17365f);  // azimuth -10: z = 170
    tree.UpdateBillboardGeometry(g);
    EXPECT_FLOAT_EQ(b.m_pTexCoords[0][0], 2.0f);
    EXPECT_FLOAT_EQ(b.m_pTexCoords[1][0], 1.0f);
    look(0.98481f, 0.0f, 0.17365f);  // azimuth 170: z = 350
    tree.UpdateBillboardGeometry(g);
    // 350 / 120 is about 2.92, between image 2 and the next one, which wraps round to image 0.
    EXPECT_FLOAT_EQ(b.m_pTexCoords[0][0], 0.0f);
    EXPECT_FLOAT_EQ(b.m_pTexCoords[1][0], 2.0f);

    // Halfway through the billboard transition the alpha is halfway to 255.
    look(-1.0f, 0.0f, 0.0f);
    tree.SetLodLevel(0.07f);
    tree.UpdateBillboardGeometry(g);
    // The blend between images alone gives about 189.3. The transition then moves it half of the
    // remaining way to 255, to about 222.1.
    EXPECT_NEAR(b.m_afAlphaTestValues[0], fade(0.5f) + (255.0f - fade(0.5f)) * 0.5f, 1e-3f);

    // Past the transition: hidden, the images left as they were.
    const float* pImage = b.m_pTexCoords[0];
    tree.SetLodLevel(0.5f);
    tree.UpdateBillboardGeometry(g);
    EXPECT_FLOAT_EQ(b.m_afAlphaTestValues[0], 255.0f);
    EXPECT_FLOAT_EQ(b.m_afAlphaTestValues[1], 255.0f);
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_fAlphaTestValue, 255.0f);
    EXPECT_EQ(b.m_pTexCoords[0], pImage);

    // The billboard part resets what the update set.
    tree.GetBillboardGeometry(g);
    EXPECT_EQ(b.m_pCoords, nullptr);
    EXPECT_EQ(b.m_pTexCoords[0], nullptr);
}

TEST_F(TreeLod, SingleImageFadesLinearlyAndFlipsAtLoad) {
    // The flip is on only while the file is loaded and off again before Compute. The negative v
    // below therefore shows that loading applied it to the stored coordinates.
    CRurizIzavER::SetTextureFlip(true);
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, sample_tree::billboard_tree(1, false))) << CRurizIzavER::GetCurrentError();
    CRurizIzavER::SetTextureFlip(false);
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    CRurizIzavER::SetDropToBillboard(true);
    tree.SetLodLevel(0.035f);
    CRurizIzavER::SGeometry g;
    tree.UpdateBillboardGeometry(g);
    const CRurizIzavER::SGeometry::S360Billboard& b = g.m_s360Billboard;
    ASSERT_NE(b.m_pTexCoords[0], nullptr);
    EXPECT_FLOAT_EQ(b.m_pTexCoords[0][1], -0.25f);
    EXPECT_EQ(b.m_pTexCoords[1], nullptr);
    // Level 0.035 is a quarter of the 0.14 transition. With no neighbour to blend with, the alpha
    // is linear: 84 + 42.75 = 126.75, where the power curve would give about 148.8.
    EXPECT_NEAR(b.m_afAlphaTestValues[0], 84.0f + 171.0f * 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(b.m_afAlphaTestValues[1], 255.0f);
    EXPECT_FLOAT_EQ(g.m_sHorzBillboard.m_fAlphaTestValue, 255.0f);
    // The file has no horizontal image, so its corners stay null and its alpha stays at the hidden
    // value.
    EXPECT_EQ(g.m_sHorzBillboard.m_pCoords, nullptr);
}

TEST_F(TreeLod, LeafCardsTurnWithTheCameraAndTakeNewCoordinates) {
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, sample_tree::billboard_tree())) << CRurizIzavER::GetCurrentError();
    tree.SetLeafRockingState(true);
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    CRurizIzavER::SGeometry g;
    tree.GetLeafGeometry(g);
    ASSERT_GT(g.m_nNumLeafLods, 0);
    ASSERT_NE(g.m_pLeaves[0].m_pCards, nullptr);
    const float* pCorners = g.m_pLeaves[0].m_pCards[0].m_pCoords;
    ASSERT_NE(pCorners, nullptr);
    // The corners are copied because the update may write to the same memory, and comparing a
    // buffer with itself would show no change.
    const std::vector<float> level(pCorners, pCorners + 16);
    look(0.0f, -0.5f, 0.866f);
    tree.UpdateLeafCards(g);
    const float* pTurned = g.m_pLeaves[0].m_pCards[0].m_pCoords;
    bool bMoved = false;
    // A card has four corners of four floats each. Only the first three of each are compared, as
    // the position.
    for (int i = 0; i < 16; i += 4)
        for (int a = 0; a < 3; ++a) bMoved = bMoved || pTurned[i + a] != level[static_cast<std::size_t>(i + a)];
    EXPECT_TRUE(bMoved);

    unsigned int uiCount = 0;
    EXPECT_NE(tree.GetLeafBillboardTable(uiCount), nullptr);
    EXPECT_GT(uiCount, 0u);

    const float c[8] = {0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f};
    tree.SetLeafTextureCoords(0, c);
    // The geometry is fetched again after the change, so the check reads the card's current
    // coordinates.
    tree.GetLeafGeometry(g);
    ASSERT_NE(g.m_pLeaves[0].m_pCards[0].m_pTexCoords, nullptr);
    EXPECT_FLOAT_EQ(g.m_pLeaves[0].m_pCards[0].m_pTexCoords[0], 0.5f);
    tree.SetFrondTextureCoords(0, c);
    const auto& uv = tree.m_pFrondGeometry->m_avVertexTexCoords[CRurizIzavER::TL_DIFFUSE];
    ASSERT_FALSE(uv.empty());
    // The file's frond map reaches 1, while the new one stays within 0 to 0.5. Any value above 0.5
    // would mean a vertex kept its old coordinates.
    for (float f : uv) EXPECT_LE(f, 0.5f);
    // Missing coordinates are ignored.
    tree.SetFrondTextureCoords(0, nullptr);
    tree.SetLeafTextureCoords(0, nullptr);
}
