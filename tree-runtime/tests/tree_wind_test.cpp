// The tree object's wind: methods and local matrices fixed by Compute, the
// class-wide matrices and clock with their fan-out to every tree, strength
// and leaf angles, and processor wind for trees shared with instances.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"
#include "sample_tree.hpp"

using namespace durizirir;

namespace {

// Restores the program's four matrices and the clock after each test.
class TreeWind : public ::testing::Test {
protected:
    // The matrix count, the clock and the error text are class-wide, not held per tree, so a value
    // left over from one test would reach the next one.
    void SetUp() override {
        CRurizIzavER::SetNumWindMatrices(4);
        CRurizIzavER::SetTime(0.0f);
        CRurizIzavER::ResetError();
    }
    void TearDown() override {
        CRurizIzavER::SetNumWindMatrices(4);
        CRurizIzavER::SetTime(0.0f);
    }

    // ASSERT_TRUE needs a void function and, on failure, returns only from this helper: the
    // calling test keeps running with a tree that never loaded.
    static void load(CRurizIzavER& tree) {
        const std::vector<std::uint8_t> bytes = sample_tree::bridge_tree();
        ASSERT_TRUE(tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())))
            << CRurizIzavER::GetCurrentError();
    }

    // Loads and computes with the given methods for branches, fronds, leaves.
    static void grow(CRurizIzavER& tree, CRurizIzavER::EWindMethod eMethod) {
        // The order matters: the geometry must be loaded before its wind methods are chosen, and
        // Compute comes last because the setters are refused once it has run.
        load(tree);
        tree.SetBranchWindMethod(eMethod);
        tree.SetLeafWindMethod(eMethod);
        tree.SetFrondWindMethod(eMethod);
        ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    }

    // Stops at the first stale level. A tree without leaf levels counts as valid, so a test that
    // relies on the answer must first know that levels exist.
    static bool all_leaf_levels_valid(const CRurizIzavER& tree) {
        for (int l = 0; l < tree.m_pLeafGeometry->GetNumLods(); ++l)
            if (!tree.m_pLeafGeometry->Lod(l)->m_bValid) return false;
        return true;
    }

    static void validate_leaves(CRurizIzavER& tree) {
        // Lod() is read through a const pointer, so the cast is what lets a test set the flag by
        // hand and then watch whether a later call clears it.
        for (int l = 0; l < tree.m_pLeafGeometry->GetNumLods(); ++l)
            const_cast<CLeafGeometry::SLodGeometry*>(tree.m_pLeafGeometry->Lod(l))->m_bValid = true;
    }

    static int deformed_vertices(const CIndexedGeometry& g) {
        int n = 0;
        for (unsigned char c : g.m_vWindComputed) n += c != 0 ? 1 : 0;
        return n;
    }

    // A wind matrix that scales every point about the origin.
    static std::vector<float> scale(float f) { return {f, 0, 0, 0, 0, f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1}; }
};

}  // namespace

TEST_F(TreeWind, LocalMatricesStayInsideTheTable) {
    CRurizIzavER tree;
    load(tree);
    struct Case {
        unsigned int start, span;
        bool accepted;
    };
    // With four matrices a range fits when start + span is at most 4: 3+1 ends on the last slot,
    // 3+2 runs one past it. An empty span is refused at any start. The largest unsigned start plus
    // 2 wraps round to 1 in 32 bits, so a bare check of the sum would let it through.
    const Case cases[] = {{3, 1, true}, {0, 4, true}, {3, 2, false}, {0, 0, false}, {2, 0, false},
                          {4, 1, false}, {std::numeric_limits<unsigned int>::max(), 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << "+" << c.span);
        // Every case starts from the known range 1+2, so a refused call can be seen to leave the
        // earlier range alone instead of storing half of the new one.
        tree.SetLocalMatrices(1, 2);
        CRurizIzavER::ResetError();
        tree.SetLocalMatrices(c.start, c.span);
        // 99 is no possible result here, so a getter that failed to write its outputs would show
        // up.
        unsigned int start = 99, span = 99;
        tree.GetLocalMatrices(start, span);
        if (c.accepted) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(span, c.span);
            EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "");
        } else {
            EXPECT_EQ(start, 1u);
            EXPECT_EQ(span, 2u);
            EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetLocalMatrices() parameters exceed available wind matrices");
        }
    }
}

TEST_F(TreeWind, MethodsFollowTheGeometryAndAreFixedByCompute) {
    CRurizIzavER tree;
    load(tree);
    EXPECT_EQ(tree.GetBranchWindMethod(), CRurizIzavER::WIND_NONE);
    EXPECT_EQ(tree.GetLeafWindMethod(), CRurizIzavER::WIND_NONE);
    tree.SetBranchWindMethod(CRurizIzavER::WIND_CPU);
    tree.SetFrondWindMethod(CRurizIzavER::WIND_GPU);
    tree.SetLeafWindMethod(CRurizIzavER::WIND_CPU);
    EXPECT_EQ(tree.GetBranchWindMethod(), CRurizIzavER::WIND_CPU);
    EXPECT_EQ(tree.GetFrondWindMethod(), CRurizIzavER::WIND_GPU);
    EXPECT_EQ(tree.GetLeafWindMethod(), CRurizIzavER::WIND_CPU);
    // The setter hands the method on to the geometry, and the wind data flag comes on for
    // processor and GPU wind alike.
    EXPECT_EQ(tree.m_pBranchGeometry->m_eWindMethod, CRurizIzavER::WIND_CPU);
    EXPECT_TRUE(tree.m_pBranchGeometry->m_bWindData);
    EXPECT_TRUE(tree.m_pFrondGeometry->m_bWindData);
    EXPECT_TRUE(tree.m_pLeafGeometry->m_bWindData);
    // Going back to WIND_NONE before Compute clears the flag again, so it follows the latest
    // choice and not the first one.
    tree.SetFrondWindMethod(CRurizIzavER::WIND_NONE);
    EXPECT_FALSE(tree.m_pFrondGeometry->m_bWindData);
    // Zero groups is raised to one, so the count stays usable as a divisor or modulus.
    tree.SetNumLeafRockingGroups(0);
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_nNumRockingGroups, 1);
    // A leaf's card number is one byte: a huge group count is held there.
    tree.SetNumLeafRockingGroups(4000000000u);
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_nNumRockingGroups, 256);
    // Two is the value that must survive Compute and the later refused attempt to set five.
    tree.SetNumLeafRockingGroups(2);
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_nNumRockingGroups, 2);

    // Pairs each expected message with the call that should raise it. The lambdas hold the tree by
    // reference and run only in the loop below, after Compute. Each asks for a value different
    // from the current one, so a setter that reported the error but still stored the value would
    // be caught by the checks that follow.
    struct Refusal {
        const char* text;
        std::function<void()> call;
    };
    const Refusal refusals[] = {
        {"SetBranchWindMethod() has no effect after Compute() has been called",
         [&] { tree.SetBranchWindMethod(CRurizIzavER::WIND_NONE); }},
        {"SetFrondWindMethod() has no effect after Compute() has been called",
         [&] { tree.SetFrondWindMethod(CRurizIzavER::WIND_CPU); }},
        {"SetLeafWindMethod() has no effect after Compute() has been called",
         [&] { tree.SetLeafWindMethod(CRurizIzavER::WIND_NONE); }},
        {"SetNumLeafRockingGroups() has no effect after Compute() has been called",
         [&] { tree.SetNumLeafRockingGroups(5); }},
        {"SetLocalMatrices() has no effect after Compute() has been called", [&] { tree.SetLocalMatrices(3, 1); }},
    };
    for (const Refusal& r : refusals) {
        // Clearing the text first proves that the message comes from this call and not from the
        // one before.
        CRurizIzavER::ResetError();
        r.call();
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), r.text);
    }
    EXPECT_EQ(tree.GetBranchWindMethod(), CRurizIzavER::WIND_CPU);
    EXPECT_EQ(tree.GetFrondWindMethod(), CRurizIzavER::WIND_NONE);
    EXPECT_EQ(tree.GetLeafWindMethod(), CRurizIzavER::WIND_CPU);
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_nNumRockingGroups, 2);
    // No call in this test changed the range successfully, so it still spans the whole table,
    // matrices 0 to 3.
    unsigned int start = 0, span = 0;
    tree.GetLocalMatrices(start, span);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(span, 4u);
    // Rocking may change at any time.
    CRurizIzavER::ResetError();
    tree.SetLeafRockingState(false);
    EXPECT_FALSE(tree.GetLeafRockingState());
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "");
}

// Two trees run side by side: one moved by the processor, one whose wind is applied by the caller.
// Both get the same class-wide changes, and only the first may be marked for recomputing.
TEST_F(TreeWind, ClassWideMatricesAndClockReachEveryTree) {
    CRurizIzavER::SetNumWindMatrices(0);
    EXPECT_EQ(CWindEngine::m_cWindMatrices.m_usCount, 1);
    CRurizIzavER::SetNumWindMatrices(-7);
    EXPECT_EQ(CWindEngine::m_cWindMatrices.m_usCount, 1);
    // Four matrices must be back before the trees grow: below, index 1 has to be accepted and
    // index 4 has to be the first one out of range.
    CRurizIzavER::SetNumWindMatrices(4);

    CRurizIzavER cpu;
    CRurizIzavER gpu;
    grow(cpu, CRurizIzavER::WIND_CPU);
    grow(gpu, CRurizIzavER::WIND_GPU);
    // Rocking alone can make a GPU tree's leaves stale, as the strength test shows, so it is
    // switched off here to leave this tree with nothing for the runtime to redo.
    gpu.SetLeafRockingState(false);
    // Without leaf levels the validity helper would return true whatever happened.
    ASSERT_NE(cpu.m_pLeafGeometry->GetNumLods(), 0);

    const std::vector<float> m = scale(2.0f);
    CRurizIzavER::SetWindMatrix(1, nullptr);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetWindMatrix() requires a non-NULL matrix pointer");
    CRurizIzavER::SetWindMatrix(4, m.data());
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetWindMatrix() - matrix index out of range");
    // Neither refused call touched the table: the diagonal of matrix 1 still holds 1 and not the 2
    // of the scale matrix.
    EXPECT_FLOAT_EQ(CWindEngine::Matrix(1)->m_afData[2][2], 1.0f);

    // Each change of wind marks stale only what the runtime itself moves.
    const std::function<void()> changes[] = {[&] { CRurizIzavER::SetWindMatrix(1, m.data()); },
                                             [] { CRurizIzavER::SetTime(3.5f); },
                                             [] { CRurizIzavER::NotifyAllTreesOfEvent(0); }};
    for (const auto& change : changes) {
        // The flags are set again before every change; otherwise the first change would clear them
        // and the other two would seem to work without doing anything.
        for (CRurizIzavER* t : {&cpu, &gpu}) {
            t->m_pBranchGeometry->m_bWindEffectCurrent = true;
            t->m_pFrondGeometry->m_bWindEffectCurrent = true;
            validate_leaves(*t);
        }
        change();
        EXPECT_FALSE(cpu.m_pBranchGeometry->m_bWindEffectCurrent);
        EXPECT_FALSE(cpu.m_pFrondGeometry->m_bWindEffectCurrent);
        EXPECT_FALSE(all_leaf_levels_valid(cpu));
        EXPECT_TRUE(gpu.m_pBranchGeometry->m_bWindEffectCurrent);
        EXPECT_TRUE(gpu.m_pFrondGeometry->m_bWindEffectCurrent);
        EXPECT_TRUE(all_leaf_levels_valid(gpu));
    }
    EXPECT_FLOAT_EQ(CWindEngine::Matrix(1)->m_afData[2][2], 2.0f);
    EXPECT_FLOAT_EQ(CWindEngine::m_fTime, 3.5f);

    // The camera event invalidates every tree's leaves; others do nothing.
    validate_leaves(gpu);
    CRurizIzavER::NotifyAllTreesOfEvent(7);
    EXPECT_TRUE(all_leaf_levels_valid(gpu));
    CRurizIzavER::NotifyAllTreesOfEvent(1);
    EXPECT_FALSE(all_leaf_levels_valid(gpu));
}

// The rocking sine takes rate * time + phase as its argument. A new strength alters the rate, so
// the phase has to absorb the difference or the leaves would jump.
TEST_F(TreeWind, StrengthChangesKeepTheRockingContinuous) {
    CRurizIzavER tree;
    grow(tree, CRurizIzavER::WIND_GPU);
    const CWindEngine& w = *tree.m_pWindEngine;
    // The clock must not be zero here, since at time 0 the rate drops out of the argument. At time
    // 2, a rate that falls by d needs a phase that rises by 2d.
    CRurizIzavER::SetTime(2.0f);
    tree.SetWindStrength(0.6f);
    const float fBefore = w.m_fRockRate * 2.0f + w.m_fRockPhase;
    // With -1 for both the old strength and the phase, the change still carries on from the tree's
    // own current argument.
    tree.SetWindStrength(0.1f, -1.0f, -1.0f);
    EXPECT_FLOAT_EQ(tree.GetWindStrength(), 0.1f);
    EXPECT_NEAR(w.m_fRockRate * 2.0f + w.m_fRockPhase, fBefore, 1e-5f);
    EXPECT_FLOAT_EQ(w.m_fRockAmplitude, 180.0f * 0.1f * w.m_fLeafSwayAngle);

    // NaN is tried beside a negative number because every ordered comparison with NaN is false, so
    // a test for "less than zero" alone would accept it. Both entry points report the same text
    // and keep the strength at 0.1.
    for (float bad : {-0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        CRurizIzavER::ResetError();
        tree.SetWindStrength(bad, -1.0f, -1.0f);
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetWindStrength() expects new wind strength >= 0.0");
        CRurizIzavER::ResetError();
        tree.SetWindStrengthAndLeafAngles(bad, nullptr, nullptr, 0);
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetWindStrength() expects new wind strength >= 0.0");
        EXPECT_FLOAT_EQ(tree.GetWindStrength(), 0.1f);
    }

    // Caller tables replace the sine; rate and amplitude stay as they were.
    const float anglesX[3] = {5.0f, 10.0f, 15.0f};
    const float anglesY[3] = {1.0f, 2.0f, 3.0f};
    const float fRate = w.m_fRockRate;
    validate_leaves(tree);
    tree.SetWindStrengthAndLeafAngles(0.9f, anglesX, anglesY, 3);
    EXPECT_FALSE(all_leaf_levels_valid(tree));  // rocking is on
    // The engine keeps the caller's pointers and makes no copy, so the tables must outlive their
    // use by the tree.
    EXPECT_EQ(w.m_pLeafAnglesX, anglesX);
    EXPECT_EQ(w.m_pLeafAnglesY, anglesY);
    EXPECT_EQ(w.m_nNumLeafAngles, 3u);
    EXPECT_FLOAT_EQ(tree.GetWindStrength(), 0.9f);
    EXPECT_FLOAT_EQ(w.m_fRockRate, fRate);
    // A plain strength change drops the X table and the count.
    tree.SetWindStrength(0.3f);
    EXPECT_EQ(w.m_pLeafAnglesX, nullptr);
    EXPECT_EQ(w.m_nNumLeafAngles, 0u);

    // Strength returns to 0.25 but rate, amplitude and phase go to zero, so the leaves stay at
    // rest until a strength is set again.
    tree.ResetLeafWindState();
    EXPECT_FLOAT_EQ(tree.GetWindStrength(), 0.25f);
    EXPECT_FLOAT_EQ(w.m_fRockRate, 0.0f);
    EXPECT_FLOAT_EQ(w.m_fRockAmplitude, 0.0f);
    EXPECT_FLOAT_EQ(w.m_fRockPhase, 0.0f);
}

TEST_F(TreeWind, ProcessorWindMovesOnlyWhatItOwns) {
    const std::vector<float> m = scale(1.5f);

    // Caller-applied wind: nothing in the tree moves.
    {
        // This tree lives only inside the block. Its end also ends the matrices set here, which is
        // why they are set a second time for the next tree.
        CRurizIzavER gpu;
        grow(gpu, CRurizIzavER::WIND_GPU);
        for (unsigned int i = 0; i < 4; ++i) CRurizIzavER::SetWindMatrix(i, m.data());
        // Full weight makes the check meaningful: vertices with no weight would stay put even if
        // the runtime did apply the matrices.
        for (float& w : gpu.m_pBranchGeometry->m_vWind1Weights) w = 1.0f;
        const std::vector<float> before(gpu.m_pBranchGeometry->m_vVertexCoords.begin(),
                                        gpu.m_pBranchGeometry->m_vVertexCoords.end());
        CRurizIzavER::SetTime(1.0f);
        gpu.ComputeWindEffects(true, true, true);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), gpu.m_pBranchGeometry->m_vVertexCoords.begin(),
                               gpu.m_pBranchGeometry->m_vVertexCoords.end()));
    }

    CRurizIzavER tree;
    grow(tree, CRurizIzavER::WIND_CPU);
    // The last wind engine took the matrices with it; these are new ones.
    for (unsigned int i = 0; i < 4; ++i) CRurizIzavER::SetWindMatrix(i, m.data());
    CIndexedGeometry& g = *tree.m_pBranchGeometry;
    // At least two levels are needed for the least detailed one to differ from the full one once
    // its strips are gone.
    ASSERT_GE(tree.m_pEngine->m_nNumBranchLods, 2);
    ASSERT_EQ(g.GetNumLodLevels(), tree.m_pEngine->m_nNumBranchLods);
    // This small tree's levels share their strips; emptying the least
    // detailed one tells the levels apart by what gets deformed.
    g.DeleteLodStrips(g.GetNumLodLevels() - 1);
    // The file carries no wind weights; full weight shows the matrices act.
    for (float& w : g.m_vWind1Weights) w = 1.0f;
    // Event 0 marks the wind stale so that the compute call does the work again. The count is read
    // from the one shared geometry, even when an instance asks for the deformation.
    const auto deform_at = [&](CRurizIzavER& who) {
        CRurizIzavER::NotifyAllTreesOfEvent(0);
        who.ComputeWindEffects(true, false, false);
        return deformed_vertices(g);
    };
    tree.m_pEngine->m_fLodLevel = 1.0f;
    const int nFull = deform_at(tree);
    tree.m_pEngine->m_fLodLevel = 0.0f;
    const int nLeast = deform_at(tree);
    ASSERT_GT(nFull, 0);
    ASSERT_EQ(nLeast, 0);
    tree.m_pEngine->m_fLodLevel = 0.5f;  // trunc(3 * 0.5): the middle level
    EXPECT_EQ(deform_at(tree), nFull);

    // Weighted vertices follow the matrix; the rest positions are kept.
    bool bMoved = false;
    // One moved coordinate is enough. Scaling by 1.5 shifts a coordinate by half its size, so a
    // vertex at the origin rightly stays where it is.
    for (std::size_t v = 0; v < g.m_vWindComputed.size(); ++v)
        if (g.m_vWindComputed[v] != 0 && g.m_vWind1Weights[v] > 0.0f)
            for (std::size_t a = 0; a < 3; ++a)
                bMoved = bMoved || std::fabs(g.m_vVertexCoords[3 * v + a] - g.m_vOrigVertexCoords[3 * v + a]) > 1e-4f;
    EXPECT_TRUE(bMoved);

    // A shared tree is deformed for the most detailed user; an instance for
    // its own level. Out-of-range levels never leave the geometry.
    tree.m_pEngine->m_fLodLevel = 0.0f;
    // An instance takes the level its source holds at the moment it is made, so the level is set
    // before each MakeInstance call.
    CRurizIzavER* pLeast = tree.MakeInstance();
    ASSERT_NE(pLeast, nullptr);
    tree.m_pEngine->m_fLodLevel = 1.0f;
    CRurizIzavER* pFull = tree.MakeInstance();
    ASSERT_NE(pFull, nullptr);
    // With the tree itself back at level 0, a full count can only come from the detailed instance.
    // Once that one is deleted, the remaining users are all at the lowest level and the count
    // falls to that of the emptied level.
    tree.m_pEngine->m_fLodLevel = 0.0f;
    EXPECT_EQ(deform_at(tree), nFull);
    EXPECT_EQ(deform_at(*pLeast), nLeast);
    EXPECT_EQ(deform_at(*pFull), nFull);
    delete pFull;
    EXPECT_EQ(deform_at(tree), nLeast);
    // Converting NaN or a number this large to an integer is undefined in C++, so the level has to
    // be bounded before it becomes an index.
    for (float wild : {-1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        tree.m_pEngine->m_fLodLevel = wild;
        deform_at(tree);
        EXPECT_TRUE(g.m_bWindEffectCurrent);
    }
    // The caller owns its instances, and this one goes while the tree it shares geometry with is
    // still alive.
    delete pLeast;
}
