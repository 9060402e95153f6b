#pragma once
// One branch of a grown tree and the growth code's process-wide settings.
// The tree engine primes the statics before it grows the trunk.

#include <cstdint>

#include "durizirir/billboard_leaf.hpp"
#include "durizirir/branch_info.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/random.hpp"
#include "durizirir/tree_info.hpp"

namespace durizirir {

class CBranch;
class CIndexedGeometry;
class CFrondEngine;
class CLightingEngine;

// One cross-section of a branch.
struct SZovBranchVertex {
    stVec3 m_cDirection;
    stVec3 m_cPosition;
    float m_fRadius = 0.0f;
    stRotTransform m_cFrame;
    float m_fDistance = 0.0f;
    float m_fWindWeight1 = 0.0f;
    float m_fWindWeight2 = 0.0f;
    int m_nForkCount = 0;
    int m_nNumSegments = 0;
};

// A child and where it sits on its parent.
struct SZovBranch {
    int m_nVertex = 0;
    float m_fInterpolation = 0.0f;
    CBranch* m_pBranch = nullptr;
};

struct SZovBranchFlare {
    float m_fAngle = 0.0f;
    float m_fRadialInfluence = 0.0f;
    float m_fRadialExponent = 0.0f;
    float m_fLengthDistance = 0.0f;
    float m_fLengthExponent = 0.0f;
    float m_fDistance = 0.0f;
};

// Counters of the growth probes (process-wide, never reset): the frond
// ordinal and the number of child_math lines printed so far.
extern int g_nFrondParamDumpCount;
extern int g_nChildMathDumpCount;

class CBranch {
public:
    static constexpr int c_nInlineVertices = 10;
    static constexpr int c_nRandomBankSize = 1000;

    // Growth refuses trees beyond these bounds with a runtime error, so a
    // tree file can neither recurse without end nor ask for endless work.
    static constexpr int c_nMaxLevels = 64;
    static constexpr int c_nMaxCrossSections = 65536;
    static constexpr int c_nMaxCrossSectionSegments = 65535;
    static constexpr int c_nMaxFlares = 65535;
    static constexpr int c_nMaxChildren = 1 << 20;
    static constexpr long long c_nMaxTreeCandidates = 1LL << 22;
    // Branch strips carry 16-bit indices.
    static constexpr int c_nMaxBranchVertices = 65536;

    CBranch(CBranch* pParent, bool bOwnsChildren);
    CBranch(const CBranch&) = delete;
    // Copies the record; the children are shared, not copied.
    CBranch& operator=(const CBranch& cOther);
    ~CBranch();

    // Grows this branch and everything on it. Returns 1 for a branch, 0 for
    // a frond, 2 for a branch the frond rules drop.
    int Compute(unsigned int uiSeed, float fSize, int nLevel, const stVec3& cBase, float fPercent,
                const stRotTransform& cParentFrame, const stVec3& cParentDirection, CIndexedGeometry* pGeometry,
                st_vector<CBillboardLeaf>& vLeaves, float fWindWeight1, float fWindWeight2, int nWindGroup1,
                int nWindGroup2, float fParentRadius, bool bIsRoot);
    // Adds this branch's strip to one level of detail.
    void ComputeLod(int nLod, CIndexedGeometry* pGeometry) const;

    // The k + 1 vertices of one cross-section of segment count k.
    void BuildCrossSection(SZovBranchVertex& cVertex, float fT, int nSegments, CIndexedGeometry* pGeometry,
                           const SZovBranchInfo& cInfo, float fWindWeight1, float fWindWeight2, int nWindGroup1,
                           int nWindGroup2, float fVOffset, const SZovBranchInfo& cInfo2, float fLargestRadius,
                           float fSize, float fBaseRadius, float fLength, bool bMirrored) const;
    // One normal (or baked colour) per vertex of the branch, in vertex order.
    void ComputeBranchNormals(CIndexedGeometry* pGeometry, const stBezierSpline& cBlendProfile, float fBlendBias);
    void ComputeTexCoords(float& fU, float& fV, const SZovBranchInfo::STexCoordControls& cControls, float fRing,
                          float fT, float fVOffset, float fBaseRadius, float fRelativeLength, bool bMirrored) const;

    void ComputeBud(CBranch* pParent, float fSize, int nLevel, const stVec3& cPosition, float fPercent,
                    const stRotTransform& cFrame, const stVec3& cDirection, st_vector<CBillboardLeaf>& vLeaves,
                    float fWindWeight1, float fWindWeight2, int nWindGroup1, int nWindGroup2);
    [[nodiscard]] int PassesFrondRules(const CBranch* pBranch, float fPercent) const;
    // Snaps a child position to the nearest cross-section that may still
    // take a fork; -1 when none may.
    float ComputeForkPercent(float fT, float fLength, float fMinAngle, int nForkLimit);
    [[nodiscard]] bool Prune(const CBranch* pBranch, float fPosition, int nAncestor, float fThreshold) const;
    void ComputeVertexWeights(float& fWeight1, float& fWeight2, int nLevel, float fT, float fFlexibility) const;
    void FillBranch(SZovBranch& cChild, float fDistance) const;
    void ComputeFlareEntries(const SZovBranchInfo& cInfo);

    // Leaf placement at a bud.
    void MakeLeaf(const stVec3& cPosition, float fPercent, const CBranch* pBranch, const stVec3& cBudDirection,
                  const stVec3& cOutDirection, float fWindWeight1, float fWindWeight2, int nWindGroup1,
                  int nWindGroup2, st_vector<CBillboardLeaf>& vLeaves) const;
    [[nodiscard]] bool IsBlossom(const CBranch* pBranch, float fPercent) const;
    [[nodiscard]] bool RoomForLeaf(const stVec3& cPosition, int nTexture, const st_vector<CBillboardLeaf>& vLeaves) const;
    static void BuildBlossomVectors();

    // Checks the level records before a tree grows; throws ZovRuntimeError.
    static void ValidateLevels();
    // Sum over consecutive cross-sections of (r_i + r_i+1) * |c_i+1 - c_i|.
    void ComputeVolume();
    // This branch, then depth first every descendant in child order.
    void BuildBranchVector(st_vector<CBranch*>& vBranches);
    // By level-of-detail volume, largest first; equal keys keep their order.
    static void SortBranchVector(st_vector<CBranch*>& vBranches);
    // Reads the legacy branch list (count, general blocks, 1015); keeps nothing.
    static void Parse(CTreeFileAccess& cStream);

    // Adopts a block of cross-sections (inline when they fit).
    void SetVertices(const SZovBranchVertex* pVertices, int nCount);
    // Appends a child record; the child becomes owned when this branch owns
    // its children.
    void AddChild(CBranch* pChild, int nVertex = 0, float fInterpolation = 0.0f);

    CBranch* m_pParent;
    float m_fPercent = 0.0f;
    st_vector<SZovBranch> m_vChildren;
    SZovBranchVertex* m_pVertices = nullptr;
    int m_nNumVertices = -1;
    std::uint16_t m_usCrossSectionSegments = 0;
    int m_nFirstVertex = -1;
    float m_fVolume = 0.0f;
    float m_fLodVolume = 0.0f;
    bool m_bOwnsChildren;
    SZovBranchVertex m_asInlineVertices[c_nInlineVertices];
    bool m_bInlineVertices = false;
    st_vector<SZovBranchFlare> m_vFlares;

    static bool m_bComputeLeaves;
    static int m_nWeightLevel;
    static st_vector<const SZovBranchInfo*> m_vBranchInfo;
    static const SZovLeafInfo* m_pLeafInfo;
    static bool m_bPropagateFlexibility;
    static bool m_bFloorEnabled;
    static float m_fFloor;
    static int m_nFloorLevel;
    static float m_fFloorExponent;
    static float m_fFloorBias;
    static int m_nFirstBranchLevel;
    static const SRootSupportInfo* m_pRootSupport;
    static int m_nRandomIndex;
    static int m_nFrequencyIndex;
    static int m_nRoundRobinWindLevel;
    static int m_nMeshRotateIndex;
    static float m_afRandomBank[c_nRandomBankSize];
    static CFrondEngine* m_pFrondEngine;
    static CLightingEngine* m_pLightingEngine;
    static stRandom m_cRandom;
    static int m_nRefCount;
    static st_vector<CBillboardLeaf> m_vLocalLeaves;
    static st_vector<int> m_vBlossoms;
    static st_vector<int> m_vNonBlossoms;
    // Candidates the tree being grown has considered so far.
    static long long m_nTreeCandidates;

private:
    void ReleaseVertices();
};

}  // namespace durizirir
