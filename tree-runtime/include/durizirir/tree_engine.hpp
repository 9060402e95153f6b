#pragma once
// Everything that describes one tree before it is grown, and the growth
// pipeline: prime the growth statics, fill the random bank, seed the stream,
// grow the trunk, then order the branches into discrete levels of detail.

#include "durizirir/billboard_leaf.hpp"
#include "durizirir/branch.hpp"
#include "durizirir/branch_info.hpp"
#include "durizirir/camera.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/random.hpp"
#include "durizirir/tree_info.hpp"

namespace durizirir {

class CIndexedGeometry;

class CTreeEngine : public stCamera {
public:
    // Branches in level-of-detail order and, per level, how many of the
    // leading ones it keeps.
    struct SBranchLodPlan {
        st_vector<CBranch*> m_vOrder;
        st_vector<int> m_vCounts;
        float m_fTotalVolume = 0.0f;
    };

    // Levels of detail a tree may ask for, of branches and of leaves.
    static constexpr int c_nMaxLods = 256;

    explicit CTreeEngine(CIndexedGeometry* pBranchGeometry);
    CTreeEngine(const CTreeEngine&) = delete;
    CTreeEngine& operator=(const CTreeEngine&) = delete;
    ~CTreeEngine() override;

    void Compute(float fLeafSizeIncrease);
    float ComputeLod();
    void BuildBranchLods();
    // The ordering BuildBranchLods uses, without touching the geometry.
    SBranchLodPlan PlanBranchLods();
    void SynchTexCoords();
    void FreeTransientData();
    // Leaves per leaf level of detail; filled by the leaf reduction.
    void BuildLeafLods(float fLeafSizeIncrease);

    void SetSeed(unsigned int uiSeed);
    // Gives a fresh target engine copies of this tree's level records and
    // growth settings, at another position and, unless the seed is 1, with
    // another seed (SetSeed's rule). The target computes later by itself.
    void Clone(CTreeEngine& cTarget, const stVec3& cPosition, unsigned int uiSeed) const;
    void SetSize(float fSize, float fVariance);
    void GetSize(float& fSize, float& fVariance) const;
    void OverrideTreeSize(float fSize, float fVariance);
    void SetWind(float fStrength);
    void SetLodLimits(float fNear, float fFar);
    void GetLodLimits(float& fNear, float& fFar) const;
    void AddMeshInfo(SZovMeshInfo* pMeshInfo);
    [[nodiscard]] SZovMeshInfo* GetMeshInfo(int nIndex) const;
    void ClearMeshInfo();
    void SetLeafTextureFilename(unsigned int uiIndex, const char* pFilename);
    void SetBranchTextureFilename(const char* pFilename);

    void InitMissingBranchProfiles();

    // Tree files: the header and the engine part (1002, 1004, 1011 up to
    // 1001, then an optional 7000), and the engine's top-level blocks. Each
    // reader starts after its opening token and throws ZovFileError.
    bool Parse(CTreeFileAccess& cStream);
    void Save(CTreeFileAccess& cStream, bool bLeafClusters) const;
    void ParseTreeInfo(CTreeFileAccess& cStream);
    void ParseBranchInfo(CTreeFileAccess& cStream);
    void SaveBranchInfo(CTreeFileAccess& cStream) const;
    void ParseLodInfo(CTreeFileAccess& cStream);
    void SaveLodInfo(CTreeFileAccess& cStream) const;
    void ParseFlareInfo(CTreeFileAccess& cStream);
    void SaveFlareInfo(CTreeFileAccess& cStream) const;
    void ParseFlareSeed(CTreeFileAccess& cStream);
    void SaveFlareSeed(CTreeFileAccess& cStream) const;
    void ParseTextureControls(CTreeFileAccess& cStream);
    void SaveTextureControls(CTreeFileAccess& cStream) const;
    void ParseLightSeamReductionInfo(CTreeFileAccess& cStream);
    void SaveLightSeamReductionInfo(CTreeFileAccess& cStream) const;
    void ParseTexCoordControls(CTreeFileAccess& cStream);
    void SaveTexCoordControls(CTreeFileAccess& cStream) const;
    void ParseFloorInfo(CTreeFileAccess& cStream);
    void SaveFloorInfo(CTreeFileAccess& cStream) const;
    void ParseClusterInfo(CTreeFileAccess& cStream);
    void SaveClusterInfo(CTreeFileAccess& cStream) const;
    void ParseLeafNormalSmoothing(CTreeFileAccess& cStream);
    void SaveLeafNormalSmoothing(CTreeFileAccess& cStream) const;
    void ParseSupplementalLeafPlacementInfo(CTreeFileAccess& cStream);
    void SaveSupplementalLeafPlacementInfo(CTreeFileAccess& cStream) const;
    void ParseSupplementalGlobalInfo(CTreeFileAccess& cStream);
    void SaveSupplementalGlobalInfo(CTreeFileAccess& cStream) const;
    void ParseRootSupportInfo(CTreeFileAccess& cStream);
    void SaveRootSupportInfo(CTreeFileAccess& cStream) const;
    void ParseMeshes(CTreeFileAccess& cStream);
    void SaveMeshes(CTreeFileAccess& cStream) const;
    void ParseLeafMeshInfo(CTreeFileAccess& cStream);
    void SaveLeafMeshInfo(CTreeFileAccess& cStream) const;
    void ParseLeafCluster(CTreeFileAccess& cStream);
    void SaveLeafCluster(CTreeFileAccess& cStream) const;
    // Checks every count and index the file gave against what it refers to;
    // throws ZovFileError naming the first one out of range.
    void ValidateLoadedData() const;
    // The engine supplemental branch block after its opening 26000.
    void ParseSupplementalBranchInfo(CTreeFileAccess& cStream);
    void SaveSupplementalBranchInfo(CTreeFileAccess& cStream) const;

    // Releases the level records (and the array holding them).
    void ClearBranchLevels();

    float m_fUnused = 1.0f;
    float m_fLodLevel = 1.0f;
    float m_fOverrideSize = -1.0f;
    float m_fOverrideSizeVariance = 0.0f;
    stRandom m_cRandom;
    bool m_bTransientData = true;
    SZovTreeInfo m_sTreeInfo;
    CBranch* m_pRoot = nullptr;
    CIndexedGeometry* m_pBranchGeometry;
    st_vector<SZovBranchInfo*> m_vBranchLevels;
    int m_nNumBranchLods = 6;
    st_vector<CBillboardLeaf> m_vLeaves;
    SZovLeafInfo m_sLeafInfo;
    // Count-prefixed array of leaf lists, one per leaf level of detail.
    st_vector<CBillboardLeaf>* m_pLeafLods = nullptr;
    bool m_bLeavesPrecomputed = false;
    float m_fLowestBranchLodShare = 0.5f;
    float m_fHighestBranchLodShare = 1.0f;
    float m_fLeafLodShare = 0.3f;
    float m_fBranchLodShuffle = 0.0f;
    float m_fBranchLodKeepRatio = 0.05f;
    int m_nWeightLevel = 1;
    SZovWindInfo m_sWindInfo;
    bool m_bPropagateFlexibility = false;
    bool m_bFloorEnabled = false;
    float m_fFloor = 0.0f;
    int m_nFloorLevel = 1;
    float m_fFloorExponent = 1.0f;
    float m_fFloorBias = 1.0f;
    int m_nFirstBranchLevel = 0;
    SRootSupportInfo* m_pRootSupport = nullptr;
    st_vector<SZovMeshInfo*> m_vMeshInfo;
    float m_fTrunkRotation = 0.0f;

    // The size drawn by the last Compute.
    float m_fComputedSize = 0.0f;
};

}  // namespace durizirir
