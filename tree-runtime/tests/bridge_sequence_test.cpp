// The tree-decoding bridge's call sequence, through the tree object's
// operations, on a three-level tree with leaves, fronds, texture coordinates and a
// self-shadow: what it reads must be sound, and the same in a fresh process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "durizirir/leaf_geometry.hpp"
#include "durizirir/tree_object.hpp"
#include "sample_tree.hpp"
#include "self_process.hpp"

using namespace durizirir;
using SGeometry = CRurizIzavER::SGeometry;

namespace {

// The parent sets this variable to 1 for the process it starts, and the test takes its child
// branch only on exactly that value. The tag below marks the hash in the child's output, so the
// printing and the searching side share one constant.
constexpr const char* c_pszChildVariable = "DURIZIRIR_BRIDGE_HASH_CHILD";
constexpr const char* c_pszHashTag = "bridge-output-hash ";

// FNV-1a over every byte the bridge reads.
class Hash {
public:
    // n counts elements, not bytes. A null pointer adds the single byte 0xA5, so an array that
    // disappears between two runs still changes the hash.
    template <class T>
    void add(const T* p, std::size_t n) {
        if (p == nullptr) {
            mix(0xA5);
            return;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n * sizeof(T); ++i) mix(b[i]);
    }
    template <class T>
    void add(const T& v) {
        add(&v, 1);
    }
    [[nodiscard]] std::uint64_t value() const { return m_uiValue; }

private:
    // FNV-1a xors before it multiplies; swapping the two steps would give a different hash. The
    // product wraps modulo 2^64, which is well defined for an unsigned type.
    void mix(unsigned char c) { m_uiValue = (m_uiValue ^ c) * 0x100000001B3ull; }
    std::uint64_t m_uiValue = 0xCBF29CE484222325ull;
};

// Null passes because several arrays are optional. Where an array is required, the caller checks
// the pointer separately. n counts floats, so callers multiply by the components per vertex.
bool all_finite(const float* p, std::size_t n) {
    if (p == nullptr) return true;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// One strip kind: indices inside the vertices, finite vertex data, fewer
// indices per level as the levels coarsen.
void check_indexed(const SGeometry::SIndexed& s, int nLods, const char* pKind, Hash& h) {
    SCOPED_TRACE(pKind);
    // A failed ASSERT leaves only this function. The caller carries on, and the hash then covers
    // less data.
    ASSERT_EQ(s.m_nNumLods, nLods);
    ASSERT_GT(s.m_nNumVertices, 0);
    ASSERT_NE(s.m_pNumStrips, nullptr);
    const auto nv = static_cast<std::size_t>(s.m_nNumVertices);
    // -1 stands for no earlier level, which keeps level 0 out of the comparison below.
    long long nPrevious = -1;
    for (int l = 0; l < s.m_nNumLods; ++l) {
        const int nStrips = s.m_pNumStrips[l];
        ASSERT_GE(nStrips, 0);
        // Counts go into the hash along with the indices, so six indices in one strip do not hash
        // like the same six split into two strips of three.
        h.add(nStrips);
        long long nIndices = 0;
        for (int j = 0; j < nStrips; ++j) {
            const int nLength = s.m_pStripLengths[l][j];
            ASSERT_GE(nLength, 0);
            h.add(nLength);
            // An empty strip may have a null pointer, so it is skipped before the pointer is
            // checked or read.
            if (nLength == 0) continue;
            const int* pStrip = s.m_pStrips[l][j];
            ASSERT_NE(pStrip, nullptr);
            for (int i = 0; i < nLength; ++i) {
                ASSERT_GE(pStrip[i], 0) << "level " << l;
                ASSERT_LT(pStrip[i], s.m_nNumVertices) << "level " << l;
            }
            h.add(pStrip, static_cast<std::size_t>(nLength));
            nIndices += nLength;
        }
        // Only the finest level has to draw something; a coarser one may be empty or equal to the
        // level before it.
        if (l == 0) {
            EXPECT_GT(nIndices, 0);
        }
        if (nPrevious >= 0) {
            EXPECT_LE(nIndices, nPrevious) << "level " << l;
        }
        nPrevious = nIndices;
    }
    // Three floats per vertex. A null array passes the finite check and is hashed as missing; only
    // the coordinates are then required to exist.
    for (const float* p : {s.m_pCoords, s.m_pNormals, s.m_pBinormals, s.m_pTangents}) {
        EXPECT_TRUE(all_finite(p, 3 * nv));
        h.add(p, 3 * nv);
    }
    EXPECT_NE(s.m_pCoords, nullptr);
    for (const float* p : {s.m_pWindWeights1, s.m_pWindWeights2, s.m_pLodFadeHints}) {
        EXPECT_TRUE(all_finite(p, nv));
        h.add(p, nv);
    }
    for (const unsigned char* p : {s.m_pWindMatrixIndices1, s.m_pWindMatrixIndices2}) {
        // The limit matches the 4 given to SetNumWindMatrices in run_bridge_sequence, so the two
        // must change together.
        if (p != nullptr) {
            for (std::size_t i = 0; i < nv; ++i) EXPECT_LT(p[i], 4);
        }
        h.add(p, nv);
    }
    h.add(s.m_pColors, nv);
    // Every layer is checked and hashed with two floats per vertex, but only the diffuse and
    // shadow layers must be present.
    for (const float* p : s.m_pTexCoords) {
        EXPECT_TRUE(all_finite(p, 2 * nv));
        h.add(p, 2 * nv);
    }
    EXPECT_NE(s.m_pTexCoords[CRurizIzavER::TL_DIFFUSE], nullptr);
    EXPECT_NE(s.m_pTexCoords[CRurizIzavER::TL_SHADOW], nullptr);
}

// nCards is the number of cards read from each level's m_pCards, and also the bound for the card
// indices. The caller derives it from the rocking groups.
void check_leaves(const SGeometry& g, int nCards, Hash& h) {
    ASSERT_EQ(g.m_nNumLeafLods, 2);
    ASSERT_NE(g.m_pLeaves, nullptr);
    int nPrevious = -1;
    for (int l = 0; l < g.m_nNumLeafLods; ++l) {
        SCOPED_TRACE(l);
        const SGeometry::SLeaf& r = g.m_pLeaves[l];
        EXPECT_EQ(r.m_nDiscreteLodLevel, l);
        // Checked before the conversion to size_t below, where a negative count would become a
        // huge length.
        ASSERT_GE(r.m_nNumLeaves, 0);
        if (l == 0) {
            EXPECT_GT(r.m_nNumLeaves, 0);
        }
        if (nPrevious >= 0) {
            EXPECT_LE(r.m_nNumLeaves, nPrevious);
        }
        nPrevious = r.m_nNumLeaves;
        const auto n = static_cast<std::size_t>(r.m_nNumLeaves);
        h.add(r.m_nNumLeaves);
        h.add(r.m_afLeafAngleScalars, 2);
        ASSERT_NE(r.m_pLeafMapIndices, nullptr);
        ASSERT_NE(r.m_pLeafCardIndices, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            // The map index stays below 2 whatever the number of rocking groups, while the card
            // index grows with it: with 3 groups the cards run from 0 to 5.
            ASSERT_LT(r.m_pLeafMapIndices[i], 2);
            ASSERT_LT(r.m_pLeafCardIndices[i], nCards);
        }
        h.add(r.m_pLeafMapIndices, n);
        h.add(r.m_pLeafCardIndices, n);
        EXPECT_TRUE(all_finite(r.m_pCenterCoords, 3 * n));
        h.add(r.m_pCenterCoords, 3 * n);
        h.add(r.m_pColors, 4 * n);
        h.add(r.m_pDimming, n);
        // Four corners of three floats for each leaf, so 10 leaves read 120 floats. The wind
        // weights and matrix indices further down have one entry per leaf.
        for (const float* p : {r.m_pNormals, r.m_pBinormals, r.m_pTangents}) {
            EXPECT_TRUE(all_finite(p, 12 * n));
            h.add(p, 12 * n);
        }
        h.add(r.m_pWindWeights1, n);
        h.add(r.m_pWindWeights2, n);
        h.add(r.m_pWindMatrixIndices1, n);
        h.add(r.m_pWindMatrixIndices2, n);
        ASSERT_NE(r.m_pCards, nullptr);
        for (int c = 0; c < nCards; ++c) {
            const SGeometry::SLeaf::SCard& card = r.m_pCards[c];
            // The card is hashed field by field. Its raw bytes would include the pointers it
            // holds, and addresses differ from one process to the next.
            const float afShape[6] = {card.m_fWidth, card.m_fHeight, card.m_afPivotPoint[0], card.m_afPivotPoint[1],
                                      card.m_afAngleOffsets[0], card.m_afAngleOffsets[1]};
            EXPECT_TRUE(all_finite(afShape, 6));
            h.add(afShape, 6);
            // Two floats for each of the four corners.
            ASSERT_NE(card.m_pTexCoords, nullptr);
            EXPECT_TRUE(all_finite(card.m_pTexCoords, 8));
            h.add(card.m_pTexCoords, 8);
            ASSERT_NE(card.m_pCoords, nullptr);
            // The fourth float of each corner is not part of the card.
            for (int corner = 0; corner < 4; ++corner) {
                EXPECT_TRUE(all_finite(card.m_pCoords + 4 * corner, 3));
                h.add(card.m_pCoords + 4 * corner, 3);
            }
            // A card without a mesh is valid and adds nothing to the hash. With a mesh, the
            // indices are checked against its vertex count before they are hashed.
            if (const SGeometry::SLeaf::SMesh* m = card.m_pMesh) {
                for (int i = 0; i < m->m_nNumIndices; ++i) ASSERT_LT(m->m_pIndices[i], m->m_nNumVertices);
                h.add(m->m_pCoords, 3 * static_cast<std::size_t>(m->m_nNumVertices));
                h.add(m->m_pIndices, static_cast<std::size_t>(m->m_nNumIndices));
            }
        }
    }
}

// The bridge's sequence; the hash of everything it reads.
std::uint64_t run_bridge_sequence(const std::vector<std::uint8_t>& bytes) {
    // This function returns a value, so it cannot use ASSERT macros. EXPECT reports a failure, and
    // the if blocks keep the later steps from running on a tree that did not load or compute.
    Hash h;
    CRurizIzavER::SetNumWindMatrices(4);
    auto* pTree = new CRurizIzavER;
    const bool bLoaded = pTree->LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size()));
    EXPECT_TRUE(bLoaded) << CRurizIzavER::GetCurrentError();
    if (bLoaded) {
        // The lighting, wind and rocking choices are all made before Compute.
        pTree->SetBranchLightingMethod(0);
        pTree->SetLeafLightingMethod(0);
        pTree->SetFrondLightingMethod(0);
        pTree->SetBranchWindMethod(CRurizIzavER::WIND_GPU);
        pTree->SetLeafWindMethod(CRurizIzavER::WIND_GPU);
        pTree->SetFrondWindMethod(CRurizIzavER::WIND_GPU);
        pTree->SetLeafRockingState(true);
        // This setting is static, so it outlives the tree. It is switched back off below to keep
        // it from reaching later tests in the same process.
        CRurizIzavER::SetDropToBillboard(true);
        const bool bComputed = pTree->Compute(nullptr, 1, true);
        EXPECT_TRUE(bComputed) << CRurizIzavER::GetCurrentError();
        if (bComputed) {
            // Wind effects and the level of detail are set before the geometry is fetched, so the
            // arrays read below reflect both.
            pTree->ComputeWindEffects(true, true, true);
            pTree->SetLodLevel(0.0f);
            auto* pGeometry = new SGeometry;
            pTree->GetGeometry(*pGeometry, 7);
            check_indexed(pGeometry->m_sBranches, pTree->GetNumBranchLodLevels(), "branches", h);
            check_indexed(pGeometry->m_sFronds, pTree->GetNumFrondLodLevels(), "fronds", h);
            // These counts belong to the sample tree and change with it.
            EXPECT_EQ(pTree->GetNumBranchLodLevels(), 3);
            EXPECT_EQ(pTree->GetNumFrondLodLevels(), 2);
            // Two cards (plain and mirrored) per leaf texture and rocking group.
            const int nCards = 2 * 1 * std::max(pTree->m_pLeafGeometry->m_nNumRockingGroups, 1);
            check_leaves(*pGeometry, nCards, h);
            float afBox[6] = {};
            pTree->GetBoundingBox(afBox);
            EXPECT_TRUE(all_finite(afBox, 6));
            // The first three floats are the low corner and the last three the high one. The
            // comparison is strict, so a box that is flat on one axis fails.
            for (int a = 0; a < 3; ++a) EXPECT_LT(afBox[a], afBox[3 + a]);
            h.add(afBox, 6);
            delete pGeometry;
        }
        CRurizIzavER::SetDropToBillboard(false);
    }
    delete pTree;
    return h.value();
}

}  // namespace

TEST(BridgeSequence, ReadsSoundGeometryTheSameInAFreshProcess) {
    // Parent and child both compute the hash here, before the branch, so the two values come from
    // the same path.
    const std::uint64_t uiHash = run_bridge_sequence(sample_tree::bridge_tree());
    if (const char* p = std::getenv(c_pszChildVariable); p != nullptr && std::strcmp(p, "1") == 0) {
        std::printf("%s%016llx\n", c_pszHashTag, static_cast<unsigned long long>(uiHash));
        std::fflush(stdout);
        // Without this return the child would start a child of its own, and so on without end.
        return;
    }
    // Whatever the process has done before does not change the tree.
    EXPECT_EQ(run_bridge_sequence(sample_tree::bridge_tree()), uiHash);
    const std::optional<std::string> child =
        self_process::run_again(std::string(c_pszChildVariable) + "=1", "BridgeSequence.*");
    if (!child) GTEST_SKIP() << "this platform cannot run the test binary again";
    // The child's output also holds the test framework's log, so the tag is searched for rather
    // than expected at the start.
    const std::size_t uiAt = child->find(c_pszHashTag);
    ASSERT_NE(uiAt, std::string::npos) << *child;
    // Parsing is in base 16, like the printed form, and stops at the newline after the digits.
    const unsigned long long uiChild = std::strtoull(child->c_str() + uiAt + std::strlen(c_pszHashTag), nullptr, 16);
    EXPECT_EQ(uiChild, uiHash);
}

TEST(BridgeSequence, BrokenFileGivesTheLoaderText) {
    std::vector<std::uint8_t> bytes = sample_tree::bridge_tree();
    // Only the first third of the bytes is kept, so the data ends early.
    bytes.resize(bytes.size() / 3);
    CRurizIzavER::SetNumWindMatrices(4);
    auto* pTree = new CRurizIzavER;
    EXPECT_FALSE(pTree->LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())));
    // The text is copied into a string before the tree is deleted.
    const std::string strError = CRurizIzavER::GetCurrentError();
    // rfind with position 0 matches only at the start. The prefix is fixed, while the reason
    // inside the brackets is left open.
    EXPECT_EQ(strError.rfind("CRurizIzavER::LoadTree(Memory block) - failed [", 0), 0u) << strError;
    delete pTree;
}
