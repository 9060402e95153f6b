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

class CBranch {
public:
    static constexpr int c_nInlineVertices = 10;
    static constexpr int c_nRandomBankSize = 1000;

    CBranch(CBranch* pParent, bool bOwnsChildren);
    CBranch(const CBranch&) = delete;
    CBranch& operator=(const CBranch&) = delete;
    ~CBranch();

    // Grows this branch and everything on it. Returns 1 for a branch, 0 for
    // a frond, 2 for a branch the frond rules drop.
    int Compute(unsigned int uiSeed, float fSize, int nLevel, const stVec3& cBase, float fPercent,
                const stRotTransform& cParentFrame, const stVec3& cParentDirection, CIndexedGeometry* pGeometry,
                st_vector<CBillboardLeaf>& vLeaves, float fWindWeight1, float fWindWeight2, int nWindGroup1,
                int nWindGroup2, float fParentRadius, bool bIsRoot);
    // Adds this branch's strip to one level of detail.
    void ComputeLod(int nLod, CIndexedGeometry* pGeometry) const;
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

private:
    void ReleaseVertices();
};

}  // namespace durizirir
