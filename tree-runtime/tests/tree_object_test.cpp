// The tree object's main road: construct, load, compute, read the results,
// clone; on a three-level tree with leaves, fronds, texture coordinates and a
// self-shadow, built in code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "durizirir/errors.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/testing/spt_writer.hpp"
#include "sample_tree.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"

using namespace durizirir;
using durizirir::testing::SptField;
using durizirir::testing::SptFlag;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_flat_curve;
using sample_tree::bridge_tree;

namespace {

// Holds copies of one computed tree's results, so they can still be compared after the tree that
// made them is destroyed.
struct Computed {
    std::vector<float> branchCoords;
    std::vector<float> frondCoords;
    std::vector<float> leafCenters;
    float box[6] = {};
};

// Grows a throwaway tree from the bytes with no transform and seed 1, then copies its results out.
// It returns a value, so it must use EXPECT: ASSERT works only in functions returning void. A
// failed load is therefore recorded but doesn't stop the helper.
Computed compute(const std::vector<std::uint8_t>& bytes) {
    Computed out;
    CRurizIzavER tree;
    EXPECT_TRUE(tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size()))) << CRurizIzavER::GetCurrentError();
    // The lighting methods must be chosen before Compute; later calls are refused and leave the
    // settings as they were.
    tree.SetBranchLightingMethod(0);
    tree.SetLeafLightingMethod(0);
    tree.SetFrondLightingMethod(0);
    EXPECT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    out.branchCoords.assign(tree.m_pBranchGeometry->m_vVertexCoords.begin(), tree.m_pBranchGeometry->m_vVertexCoords.end());
    out.frondCoords.assign(tree.m_pFrondGeometry->m_vVertexCoords.begin(), tree.m_pFrondGeometry->m_vVertexCoords.end());
    // A tree without a first leaf level leaves leafCenters empty, so callers comparing centers
    // should know their tree has leaves.
    if (const auto* pLod = tree.m_pLeafGeometry->Lod(0))
        out.leafCenters.assign(pLod->m_vCenters.begin(), pLod->m_vCenters.end());
    tree.GetBoundingBox(out.box);
    return out;
}

}  // namespace

TEST(TreeObject, BridgeSequenceGrowsAConsistentTree) {
    CWindEngine::SetNumWindMatrices(4);
    const std::vector<std::uint8_t> bytes = bridge_tree();
    CRurizIzavER tree;
    ASSERT_TRUE(tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size()))) << CRurizIzavER::GetCurrentError();
    // The box can be read right after loading, before any geometry is grown. Entries 0 to 2 are
    // the minima and 3 to 5 the maxima, so before[3] is the largest x.
    float before[6] = {};
    tree.GetBoundingBox(before);
    EXPECT_FLOAT_EQ(before[3], 1.0f);
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();

    EXPECT_EQ(tree.m_nNumBranchLods, 3);
    EXPECT_EQ(tree.m_nNumLeafLods, 2);
    EXPECT_FLOAT_EQ(tree.m_fTransitionWidth, 0.14f);
    // The stable share is what the transition leaves over: 1 - 0.14 = 0.86.
    EXPECT_FLOAT_EQ(tree.m_fLeafStable, 1.0f - 0.14f);
    const CIndexedGeometry& branches = *tree.m_pBranchGeometry;
    ASSERT_GT(branches.GetVertexCount(), 0);
    EXPECT_GT(tree.m_pFrondGeometry->GetVertexCount(), 0);
    ASSERT_NE(tree.m_pLeafGeometry->Lod(0), nullptr);
    EXPECT_GT(tree.m_pLeafGeometry->Lod(0)->m_nNumLeaves, 0);
    ASSERT_NE(tree.m_pLeafLodRecords, nullptr);
    EXPECT_EQ(st_array_count(tree.m_pLeafLodRecords), 2u);

    // Every branch vertex lies inside the box, and the tree stands up (+Y).
    float box[6] = {};
    tree.GetBoundingBox(box);
    for (int v = 0; v < branches.GetVertexCount(); ++v)
        for (int a = 0; a < 3; ++a) {
            // Coordinates lie flat, three floats to a vertex: vertex 5, axis 1 is element 3 * 5 +
            // 1 = 16.
            const float c = branches.m_vVertexCoords[static_cast<std::size_t>(3 * v + a)];
            // The small margin absorbs float rounding for vertices that lie exactly on a face of
            // the box.
            EXPECT_GE(c, box[a] - 1e-4f);
            EXPECT_LE(c, box[3 + a] + 1e-4f);
        }
    // Compares the extent in y with the extent in x; a tree grown along the wrong axis would come
    // out wider than tall.
    EXPECT_GT(box[4] - box[1], box[3] - box[0]);
    // The member array is longer than the six values GetBoundingBox hands out; entry 6 is checked
    // here directly.
    EXPECT_GT(tree.m_afBoundingBox[6], 0.0f);

    // Strip indices stay inside the vertices of each level.
    const int* pNumStrips = branches.GetNumStrips();
    // Lengths are indexed by level and strip, the strips by level, strip and position. The indices
    // share one vertex array, so the upper bound below is the vertex count of the whole geometry.
    const int* const* pLengths = branches.GetStripLengths();
    const int* const* const* pStrips = branches.GetStripPointers();
    ASSERT_NE(pNumStrips, nullptr);
    for (int lod = 0; lod < tree.m_nNumBranchLods; ++lod)
        for (int s = 0; s < pNumStrips[lod]; ++s)
            for (int i = 0; i < pLengths[lod][s]; ++i) {
                EXPECT_GE(pStrips[lod][s][i], 0);
                EXPECT_LT(pStrips[lod][s][i], branches.GetVertexCount());
            }

    // A second Compute changes nothing and says so.
    const std::vector<float> coords(branches.m_vVertexCoords.begin(), branches.m_vVertexCoords.end());
    // The repeated call still returns true, so the return value alone can't tell a caller that it
    // was ignored; only the error text does.
    EXPECT_TRUE(tree.Compute(nullptr, 1, true));
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "Compute() called more than once for single tree model (ignored)");
    // The four-iterator form also compares the lengths, so a grown or shortened array fails as
    // well.
    EXPECT_TRUE(std::equal(coords.begin(), coords.end(), branches.m_vVertexCoords.begin(), branches.m_vVertexCoords.end()));
    // The text stays until replaced or reset.
    float ignored[6];
    // A successful call doesn't clear the error text, so a text read after success may belong to
    // an earlier call. Call ResetError first when the text matters.
    tree.GetBoundingBox(ignored);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "Compute() called more than once for single tree model (ignored)");
    tree.GetBoundingBox(nullptr);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "GetBoundingBox() expects a non-NULL parameter");
    CRurizIzavER::ResetError();
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "");
}

TEST(TreeObject, SameFileGrowsTheSameTree) {
    const std::vector<std::uint8_t> bytes = bridge_tree();
    const Computed a = compute(bytes);
    const Computed b = compute(bytes);
    // Two empty vectors compare equal, so without this check a tree that grew nothing would pass.
    ASSERT_FALSE(a.branchCoords.empty());
    // The comparison is exact, with no tolerance: equal bytes and an equal seed must give
    // identical floats.
    EXPECT_EQ(a.branchCoords, b.branchCoords);
    EXPECT_EQ(a.frondCoords, b.frondCoords);
    EXPECT_EQ(a.leafCenters, b.leafCenters);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.box[i], b.box[i]);
}

TEST(TreeObject, CloneGrowsLikeItsSource) {
    const std::vector<std::uint8_t> bytes = bridge_tree();
    CRurizIzavER tree;
    ASSERT_TRUE(tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())));
    // The clone is taken from a loaded tree that hasn't been computed, and the caller owns it. It
    // must grow its own geometry from the copied data.
    CRurizIzavER* pCopy = tree.Clone();
    ASSERT_NE(pCopy, nullptr) << CRurizIzavER::GetCurrentError();
    ASSERT_TRUE(pCopy->Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();
    // The reference uses the same seed, 1, as the clone. It also sets lighting methods that the
    // clone leaves alone, so positions are what gets compared.
    const Computed direct = compute(bytes);
    EXPECT_EQ(std::vector<float>(pCopy->m_pBranchGeometry->m_vVertexCoords.begin(),
                                 pCopy->m_pBranchGeometry->m_vVertexCoords.end()),
              direct.branchCoords);
    delete pCopy;

    tree.DeleteTransientData();
    // Clone depends on the transient data; once that is gone it returns null, and the text names
    // Save() as the step that refused.
    EXPECT_EQ(tree.Clone(), nullptr);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "cannot Save() after DeleteTransientData() is called");
    tree.DeleteTransientData();
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "DeleteTransientData() called with no intact transient data");
    // This tree was never computed, so the call isn't the ignored repeat that returns true:
    // without transient data there is nothing to grow from, and Compute fails.
    EXPECT_FALSE(tree.Compute(nullptr, 1, true));
}

TEST(TreeObject, TransformMovesGeometryAndCollisionObjects) {
    std::vector<std::uint8_t> bytes = bridge_tree();
    // One collision object in a block of its own, appended behind the sample tree's bytes. Its
    // first three floats come back as the position, 0, 0, 0, and the next three as the dimensions,
    // 1, 2, 3.
    const std::vector<std::uint8_t> collision =
        SptWriter().token(12000).token(12004).f32(0).f32(0).f32(0).f32(1).f32(2).f32(3).token(12001).take();
    bytes.insert(bytes.end(), collision.begin(), collision.end());
    // The diagonal scales by 2, 3 and 4, and the translation sits in elements 12 to 14, so x
    // becomes 2x + 10, y becomes 3y + 20 and z becomes 4z + 30.
    const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1};
    CRurizIzavER moved;
    ASSERT_TRUE(moved.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())));
    ASSERT_TRUE(moved.Compute(m, 1, true)) << CRurizIzavER::GetCurrentError();
    const CRurizIzavER::SShape& c = moved.m_pCollisionObjects->at(0);
    EXPECT_FLOAT_EQ(c.m_afPosition[0], 10.0f);
    EXPECT_FLOAT_EQ(c.m_afPosition[2], 30.0f);
    // Dimensions are scaled but not translated: 1 * 2 = 2, 2 * 3 = 6, 3 * 4 = 12.
    EXPECT_FLOAT_EQ(c.m_afDimensions[0], 2.0f);
    EXPECT_FLOAT_EQ(c.m_afDimensions[1], 6.0f);
    EXPECT_FLOAT_EQ(c.m_afDimensions[2], 12.0f);
    // Branch vertices are points: each moves by the matrix.
    const Computed still = compute(bridge_tree());
    const auto& coords = moved.m_pBranchGeometry->m_vVertexCoords;
    // The loop indexes both arrays with one counter, so unequal sizes must end the test here.
    ASSERT_EQ(coords.size(), still.branchCoords.size());
    for (std::size_t i = 0; i < coords.size(); i += 3) {
        EXPECT_NEAR(coords[i], still.branchCoords[i] * 2.0f + 10.0f, 1e-3f);
        EXPECT_NEAR(coords[i + 1], still.branchCoords[i + 1] * 3.0f + 20.0f, 1e-3f);
        EXPECT_NEAR(coords[i + 2], still.branchCoords[i + 2] * 4.0f + 30.0f, 1e-3f);
    }
}

TEST(TreeObject, VersionText) {
    EXPECT_STREQ(CRurizIzavER::Version(),
                 "RurizIzavER Version 4.1 (Unsupported Platform / Little-Endian Architecture), +Y Up Vector");
}

TEST(TreeObject, GeometryRecordLendsTheComputedStorage) {
    const std::vector<std::uint8_t> bytes = bridge_tree();
    CRurizIzavER tree;
    ASSERT_TRUE(tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())));
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();

    CRurizIzavER::SGeometry g;
    // The second argument is a bit mask: 1 branches, 2 fronds, 4 leaves, 8 billboard. Neither 0
    // nor 16 selects a part, so the record keeps its initial values, among them -1 images.
    tree.GetGeometry(g, 0u);
    tree.GetGeometry(g, 16u);
    EXPECT_EQ(g.m_sBranches.m_nNumVertices, 0);
    EXPECT_EQ(g.m_pLeaves, nullptr);
    EXPECT_EQ(g.m_s360Billboard.m_nNumImages, -1);

    // 7 = 1 + 2 + 4 fills branches, fronds and leaves in one call.
    tree.GetGeometry(g, 7u);
    EXPECT_EQ(g.m_sBranches.m_nNumLods, 3);
    EXPECT_EQ(g.m_sBranches.m_nNumVertices, tree.m_pBranchGeometry->GetVertexCount());
    // The record points into the tree's own storage and holds no copy, so its pointers must not be
    // read after that storage is released.
    EXPECT_EQ(g.m_sBranches.m_pCoords, tree.m_pBranchGeometry->m_vVertexCoords.data());
    EXPECT_NE(g.m_sBranches.m_pStrips, nullptr);
    EXPECT_NE(g.m_sBranches.m_pNormals, nullptr);
    EXPECT_EQ(g.m_sFronds.m_nNumLods, tree.m_nNumFrondLods);
    EXPECT_GT(g.m_sFronds.m_nNumVertices, 0);
    // The self-shadow layer was filled for every branch vertex.
    EXPECT_NE(g.m_sBranches.m_pTexCoords[CRurizIzavER::TL_SHADOW], nullptr);
    ASSERT_EQ(g.m_nNumLeafLods, 2);
    const CRurizIzavER::SGeometry::SLeaf& leaves = g.m_pLeaves[0];
    ASSERT_GT(leaves.m_nNumLeaves, 0);
    EXPECT_NE(leaves.m_pCenterCoords, nullptr);
    EXPECT_NE(leaves.m_pCards, nullptr);
    // Two maps per leaf texture, and the tree has one texture.
    for (int i = 0; i < leaves.m_nNumLeaves; ++i) EXPECT_LT(leaves.m_pLeafMapIndices[i], 2);
    // The billboard part only with its own bit.
    EXPECT_EQ(g.m_s360Billboard.m_nNumImages, -1);
    float box[6];
    tree.GetBoundingBox(box);
    // Bit 8 takes the height from the top of the box, box[4], and the image count goes from -1,
    // not filled, to 0, no images.
    tree.GetGeometry(g, 8u);
    EXPECT_FLOAT_EQ(g.m_s360Billboard.m_fHeight, std::abs(box[4]));
    EXPECT_EQ(g.m_s360Billboard.m_nNumImages, 0);

    // The caller owns the returned array and gives it back through the matching release function.
    // Levels out of range give null.
    unsigned char* pMaps = tree.GetFrondGeometryMapIndexes(0);
    ASSERT_NE(pMaps, nullptr);
    EXPECT_EQ(pMaps[0], 0);
    CRurizIzavER::ReleaseFrondGeometryMapIndexes(pMaps);
    EXPECT_EQ(tree.GetFrondGeometryMapIndexes(-1), nullptr);
    EXPECT_EQ(tree.GetFrondGeometryMapIndexes(1000), nullptr);

    // Once the tree's copy is gone, the record keeps what it had.
    const float* pCoords = g.m_sBranches.m_pCoords;
    tree.DeleteBranchGeometry();
    tree.GetGeometry(g, 1u);
    // Only the addresses are compared. The refused call leaves the record's old pointer in place,
    // and it must not be dereferenced any more.
    EXPECT_EQ(g.m_sBranches.m_pCoords, pCoords);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "no branch geometry exists, possible prior call to DeleteBranchGeometry");
    tree.DeleteFrondGeometry();
    tree.GetGeometry(g, 2u);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "no frond geometry exists, possible prior call to DeleteFrondGeometry");
    tree.DeleteLeafGeometry();
    tree.GetGeometry(g, 4u);
}

TEST(TreeObject, InstancesShareTheTreeUntilTheLastGoes) {
    // The counter is shared by the whole class, so the test measures from its value at the start
    // instead of assuming zero.
    const unsigned int before = CRurizIzavER::m_uiAllRefCount;
    const std::vector<std::uint8_t> bytes = bridge_tree();
    auto* pTree = new CRurizIzavER;
    ASSERT_TRUE(pTree->LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())));
    ASSERT_TRUE(pTree->Compute(nullptr, 1, true));
    CRurizIzavER* pFirst = pTree->MakeInstance();
    ASSERT_NE(pFirst, nullptr) << CRurizIzavER::GetCurrentError();
    // An instance can be made from an instance. InstanceOf then names the direct parent, pFirst,
    // while the geometry is still that of pTree.
    CRurizIzavER* pSecond = pFirst->MakeInstance();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(CRurizIzavER::m_uiAllRefCount, before + 3);
    EXPECT_EQ(pTree->InstanceOf(), nullptr);
    EXPECT_EQ(pFirst->InstanceOf(), pTree);
    EXPECT_EQ(pSecond->InstanceOf(), pFirst);
    EXPECT_EQ(pSecond->m_pBranchGeometry, pTree->m_pBranchGeometry);

    // Shared geometry is not released while instances use it.
    pTree->DeleteBranchGeometry();
    EXPECT_NE(pTree->m_pBranchGeometry, nullptr);

    // The parent goes first; the instances keep the parts alive.
    delete pTree;
    CRurizIzavER::SGeometry g;
    // pTree is already deleted, so reading through pSecond shows that the shared parts don't
    // belong to the tree that computed them.
    pSecond->GetGeometry(g, 1u);
    EXPECT_GT(g.m_sBranches.m_nNumVertices, 0);
    delete pFirst;
    pSecond->GetGeometry(g, 7u);
    EXPECT_GT(g.m_nNumLeafLods, 0);
    // The last user goes here, and the counter is back at its starting value.
    delete pSecond;
    EXPECT_EQ(CRurizIzavER::m_uiAllRefCount, before);
}
