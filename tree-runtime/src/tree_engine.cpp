/*
 * Holds a tree's growth settings and turns them into a branch hierarchy, leaf lists and branch
 * geometry at several levels of detail. Compute() passes the settings to the static members of
 * CBranch, reseeds the generator, grows from the root and then builds the detail levels from the
 * grown branches and leaves. The growth data is owned here until FreeTransientData() releases it,
 * after which the tree cannot be grown again. Other methods edit the settings, copy them to
 * another engine, or read and write the supplemental branch records.
 */
#include "durizirir/tree_engine.hpp"

#include <algorithm>
#include <cmath>

#include "durizirir/errors.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_lod.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

namespace {
constexpr std::size_t c_uiReserveLeaves = 200;

// Volumes that are negative (or not numbers) count as 0.
float usable_volume(float v) { return v > 0.0f ? v : 0.0f; }
}  // namespace

CTreeEngine::CTreeEngine(CIndexedGeometry* pBranchGeometry) : m_pBranchGeometry(pBranchGeometry) {
    m_pRootSupport = ZovNew<SRootSupportInfo>();
    SetWind(0.25f);
    if (CRurizIzavER::ReservesAhead()) m_vLeaves.reserve(c_uiReserveLeaves);
}

CTreeEngine::~CTreeEngine() {
    // The owner normally frees the transient data first; doing it here as
    // well keeps a forgotten call from leaking.
    FreeTransientData();
}

// Two values are special: 0 draws a new seed and 1 keeps the stored one, such as the seed a file
// supplied. Any other value replaces it.
void CTreeEngine::SetSeed(unsigned int uiSeed) {
    if (uiSeed == 0) {
        m_cRandom.Reseed(-1);
        // Starting the range at 2 keeps the drawn seed clear of the two special values.
        m_sTreeInfo.m_nSeed = static_cast<int>(m_cRandom.GetUniform(2.0f, 1000000.0f));
    } else if (uiSeed != 1) {
        m_sTreeInfo.m_nSeed = static_cast<int>(uiSeed);
    }
}

void CTreeEngine::SetSize(float fSize, float fVariance) {
    m_sTreeInfo.m_fSize = fSize;
    m_sTreeInfo.m_fSizeVariance = fVariance;
}

void CTreeEngine::GetSize(float& fSize, float& fVariance) const {
    fSize = m_sTreeInfo.m_fSize;
    fVariance = m_sTreeInfo.m_fSizeVariance;
}

void CTreeEngine::OverrideTreeSize(float fSize, float fVariance) {
    m_fOverrideSize = fSize;
    m_fOverrideSizeVariance = fVariance;
}

// Derives the rocking values from the strength and the leaf factors. With s = 0.25 and factors x =
// 0.5, y = 1 they are -22.5, 22.5 and 2. They are not refreshed when the factors change later, so
// call this again after such a change.
void CTreeEngine::SetWind(float s) {
    const stVec3& f = m_sWindInfo.m_cLeafRockFactors;
    m_sWindInfo.m_cDerivedRocking = stVec3(-180.0f * s * f.x, 180.0f * s * f.x, 8.0f * s * f.y);
    m_sWindInfo.m_fStrength = s;
}

void CTreeEngine::SetLodLimits(float fNear, float fFar) {
    m_sTreeInfo.m_fNearLod = fNear;
    m_sTreeInfo.m_fFarLod = fFar;
}

void CTreeEngine::GetLodLimits(float& fNear, float& fFar) const {
    fNear = m_sTreeInfo.m_fNearLod;
    fFar = m_sTreeInfo.m_fFarLod;
}

// The engine takes ownership: ClearMeshInfo() deletes the record, so it must come from ZovNew and
// not be freed elsewhere.
void CTreeEngine::AddMeshInfo(SZovMeshInfo* pMeshInfo) { m_vMeshInfo.push_back(pMeshInfo); }

SZovMeshInfo* CTreeEngine::GetMeshInfo(int nIndex) const {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_vMeshInfo.size()) return nullptr;
    return m_vMeshInfo[static_cast<std::size_t>(nIndex)];
}

void CTreeEngine::ClearMeshInfo() {
    for (SZovMeshInfo* p : m_vMeshInfo) ZovDelete(p);
    // Swapping with an empty vector also gives back the capacity, which clear() would keep.
    st_vector<SZovMeshInfo*>().swap(m_vMeshInfo);
}

// An index beyond the known textures is ignored, and a null name is stored as an empty one.
void CTreeEngine::SetLeafTextureFilename(unsigned int uiIndex, const char* pFilename) {
    if (uiIndex >= m_sLeafInfo.m_vLeafTextures.size()) return;
    m_sLeafInfo.m_vLeafTextures[uiIndex].m_strFilename = pFilename != nullptr ? pFilename : "";
}

void CTreeEngine::SetBranchTextureFilename(const char* pFilename) {
    m_sTreeInfo.m_strBranchTextureFilename = pFilename != nullptr ? pFilename : "";
}

void CTreeEngine::ClearBranchLevels() {
    for (SZovBranchInfo* p : m_vBranchLevels) ZovDelete(p);
    st_vector<SZovBranchInfo*>().swap(m_vBranchLevels);
}

// The order matters: the CBranch statics and the random state must be ready before the root grows,
// and the detail levels need the finished branches and leaves. Growing again replaces the previous
// root.
void CTreeEngine::Compute(float fLeafSizeIncrease) {
    // Both counts come from the tree file and size allocations.
    if (m_nNumBranchLods < 0 || m_nNumBranchLods > c_nMaxLods)
        throw ZovRuntimeError(ZovFormatString("a tree may have at most %d branch levels of detail", c_nMaxLods));
    CBranch::m_bComputeLeaves = !m_bLeavesPrecomputed;
    if (m_pRoot != nullptr) {
        ZovDelete(m_pRoot);
        m_pRoot = nullptr;
    }
    m_pRoot = ZovNew<CBranch>(nullptr, true);
    // Precomputed leaves stay as they are; otherwise the old lists are dropped and one empty list
    // per level is allocated.
    if (!m_bLeavesPrecomputed) {
        st_delete_array(m_pLeafLods);
        m_pLeafLods = nullptr;
        if (m_sLeafInfo.m_nNumLeafLods > c_nMaxLods)
            throw ZovRuntimeError(ZovFormatString("a tree may have at most %d leaf levels of detail", c_nMaxLods));
        const int nLeafLods = std::max(m_sLeafInfo.m_nNumLeafLods, 0);
        m_pLeafLods = st_new_array<st_vector<CBillboardLeaf>>(static_cast<std::uint64_t>(nLeafLods), "leaf lods");
    }

    // The statics are shared by all engines, so only one tree can grow at a time. The level
    // records are passed as plain pointers and stay owned by m_vBranchLevels.
    CBranch::m_nWeightLevel = m_nWeightLevel;
    CBranch::m_vBranchInfo.clear();
    for (const SZovBranchInfo* p : m_vBranchLevels) CBranch::m_vBranchInfo.push_back(p);
    CBranch::m_pLeafInfo = &m_sLeafInfo;
    CBranch::m_bPropagateFlexibility = m_bPropagateFlexibility;
    CBranch::m_bFloorEnabled = m_bFloorEnabled;
    CBranch::m_fFloor = m_fFloor;
    CBranch::m_nFloorLevel = m_nFloorLevel;
    CBranch::m_fFloorExponent = m_fFloorExponent;
    CBranch::m_fFloorBias = m_fFloorBias;
    CBranch::m_nFirstBranchLevel = m_nFirstBranchLevel;
    CBranch::m_pRootSupport = m_pRootSupport;
    // Both indices restart at 0 so that the same seed yields the same sequence of draws.
    CBranch::m_nRandomIndex = 0;
    CBranch::m_nFrequencyIndex = 0;

    const int nSeed = m_sTreeInfo.m_nSeed;
    m_cRandom.Reseed(nSeed);
    for (float& f : CBranch::m_afRandomBank) f = m_cRandom.GetUniform(0.0f, 1.0f);

    // Restarting from the seed makes the size independent of how many numbers the bank above
    // consumed. A size of 10 with variance 2 gives a value from 8 to 12.
    m_cRandom.Reseed(nSeed);
    const float fSize = m_cRandom.GetUniform(m_sTreeInfo.m_fSize - m_sTreeInfo.m_fSizeVariance,
                                             m_sTreeInfo.m_fSize + m_sTreeInfo.m_fSizeVariance);
    m_fComputedSize = fSize;

    CFlareRandom::Seed(static_cast<std::uint32_t>(m_sTreeInfo.m_nFlareSeed));

    // Leaf sizes follow the nominal size, not the randomly drawn one: a relative width of 0.1 and
    // a size of 50 give 5. A size of 0 leaves the leaf sizes unchanged.
    if (m_sTreeInfo.m_fSize > 0.0f) {
        for (SZovLeafTexture& t : m_sLeafInfo.m_vLeafTextures) {
            t.m_cSize.x = t.m_cRelativeSize.x * m_sTreeInfo.m_fSize;
            t.m_cSize.y = t.m_cRelativeSize.y * m_sTreeInfo.m_fSize;
        }
    }

    // Growth again starts from the seed, unaffected by the size draw.
    m_cRandom.Reseed(nSeed);

    if (m_pBranchGeometry != nullptr) {
        m_pBranchGeometry->SetNumLodLevels(static_cast<std::uint16_t>(m_nNumBranchLods));
        m_pBranchGeometry->m_nVertexIndex = 0;
    }
    CBranch::m_nRoundRobinWindLevel = nSeed;

    const float fAngle = m_fTrunkRotation / c_fDegreesPerRadian;
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    stRotTransform cTrunkFrame;
    // Rotation about the z axis, the direction in which the trunk starts to grow. At 90 degrees
    // the first row is (0, 1, 0) and the second (-1, 0, 0).
    const float afRows[3][3] = {{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cTrunkFrame.m_afData[i][j] = afRows[i][j];

    m_pRoot->Compute(static_cast<unsigned int>(nSeed), fSize, 0, m_cPosition, 0.0f, cTrunkFrame,
                     stVec3(0.0f, 0.0f, 1.0f), m_pBranchGeometry, m_vLeaves, 1.0f, 1.0f, nSeed,
                     m_sTreeInfo.m_nFlareSeed, -1.0f, false);

    BuildBranchLods();
    if (!m_bLeavesPrecomputed) BuildLeafLods(fLeafSizeIncrease);
}

// Level 0 holds the grown leaves, and each further level is reduced from the one before it, so the
// levels must be built in ascending order.
void CTreeEngine::BuildLeafLods(float fLeafSizeIncrease) {
    if (m_pLeafLods == nullptr) return;
    const auto nLevels = static_cast<int>(st_array_count(m_pLeafLods));
    if (nLevels < 1) return;
    float b = -1.0f;
    for (const SZovLeafTexture& t : m_sLeafInfo.m_vLeafTextures)
        b = std::max(b, std::max(t.m_cSize.x, t.m_cSize.y) * m_sLeafInfo.m_fSpacingTolerance);
    // No leaf texture raised the value above its start, so a fixed size stands in.
    if (!(b > -1.0f)) b = 10.0f;
    if (&m_pLeafLods[0] != &m_vLeaves) m_pLeafLods[0] = m_vLeaves;
    // With a largest leaf side of 3 and a tolerance of 0.5, b is 1.5 and d becomes 15.
    const float d = 10.0f * b;
    for (int i = 1; i < nLevels; ++i) {
        // The last argument rises by the same amount per level: an increase of 0.3 gives 1.3 for
        // level 1 and 1.6 for level 2.
        CLeafLodEngine cLevel(m_sLeafInfo, d, m_fLeafLodShare, static_cast<float>(i) * fLeafSizeIncrease + 1.0f);
        cLevel.ComputeNextLevel(m_pLeafLods[i - 1], m_pLeafLods[i]);
    }
}

// Decides which branches each level shows, without writing geometry. The plan is one ordering of
// the branches plus a count per level, and a level uses that many branches from the front.
CTreeEngine::SBranchLodPlan CTreeEngine::PlanBranchLods() {
    SBranchLodPlan cPlan;
    st_vector<CBranch*>& vAll = cPlan.m_vOrder;
    if (m_pRoot != nullptr && m_pBranchGeometry != nullptr && m_pBranchGeometry->GetVertexCount() > 0)
        m_pRoot->BuildBranchVector(vAll);

    float fTotal = 0.0f;
    float fLargest = 0.0f;
    for (const CBranch* p : vAll) {
        const float v = usable_volume(p->m_fVolume);
        fTotal += v;
        fLargest = std::max(fLargest, v);
    }
    cPlan.m_fTotalVolume = fTotal;

    // The largest branches are never dropped; the rest may be reshuffled by
    // blending their volume towards the largest one.
    const float fThreshold = (1.0f - m_fBranchLodKeepRatio) * fLargest;
    stRandom cRandom;
    st_vector<CBranch*> vKept;
    st_vector<CBranch*> vRest;
    for (CBranch* p : vAll) {
        const float v = usable_volume(p->m_fVolume);
        if (v > fThreshold) {
            vKept.push_back(p);
            continue;
        }
        const float u = cRandom.GetUniform(0.0f, m_fBranchLodShuffle);
        // For v = 20, a largest volume of 100 and u = 0.25 this gives 15 + 25 = 40, so a small
        // branch can move ahead of bigger ones. The real volume in m_fVolume is not changed.
        const float fLod = (1.0f - u) * v + u * fLargest;
        p->m_fLodVolume = fLod > 0.0f ? fLod : 0.0f;
        vRest.push_back(p);
    }
    CBranch::SortBranchVector(vRest);
    CBranch::SortBranchVector(vKept);
    // Each kept branch goes to the front in turn, so they end up reversed.
    vAll.clear();
    vAll.reserve(vKept.size() + vRest.size());
    for (auto it = vKept.rbegin(); it != vKept.rend(); ++it) vAll.push_back(*it);
    vAll.insert(vAll.end(), vRest.begin(), vRest.end());

    const int n = m_nNumBranchLods;
    for (int l = 0; l < std::max(n, 0); ++l) {
        float fTarget = fTotal;
        // A single level aims at the full volume, which also avoids dividing by n - 1 = 0. With
        // three levels and shares from 1 down to 0.2, the targets are 1, 0.6 and 0.2 of the total.
        if (n > 1) {
            const float fShare = (m_fLowestBranchLodShare - m_fHighestBranchLodShare) *
                                     (static_cast<float>(l) / static_cast<float>(n - 1)) +
                                 m_fHighestBranchLodShare;
            fTarget = fShare * fTotal;
        }
        float fSum = 0.0f;
        int nCount = 0;
        // Takes branches until the target is reached, so the last one may overshoot it: volumes
        // 50, 30 and 20 with a target of 60 give a count of 2. The size check ends the loop if
        // rounding keeps the sum below the target.
        while (fTarget > fSum && static_cast<std::size_t>(nCount) < vAll.size()) {
            fSum += usable_volume(vAll[static_cast<std::size_t>(nCount)]->m_fVolume);
            ++nCount;
        }
        cPlan.m_vCounts.push_back(nCount);
    }
    return cPlan;
}

void CTreeEngine::BuildBranchLods() {
    SBranchLodPlan cPlan = PlanBranchLods();
    if (m_nNumBranchLods == 0 || m_pBranchGeometry == nullptr) return;
    m_pBranchGeometry->DeleteLodStrips(0);
    for (int l = 0; l < static_cast<int>(cPlan.m_vCounts.size()); ++l) {
        // Vertex numbering starts over for each level.
        m_pBranchGeometry->m_nVertexIndex = 0;
        const int nCount = cPlan.m_vCounts[static_cast<std::size_t>(l)];
        if (nCount == 0) {
            // An empty level 0 still receives one strip without vertices, while other empty levels
            // get nothing.
            if (l == 0) m_pBranchGeometry->AddStrip(0, nullptr, 0);
            continue;
        }
        for (int i = 0; i < nCount; ++i) cPlan.m_vOrder[static_cast<std::size_t>(i)]->ComputeLod(l, m_pBranchGeometry);
    }
}

// Maps the camera distance to a level from 1 at the near limit to 0 at the far limit, and stores
// it. With limits 100 and 500, a distance of 200 gives 0.75.
float CTreeEngine::ComputeLod() {
    const stVec3 d = m_cPosition - m_cCameraPos;
    const float fDistance = FastSqrt(d.Dot(d));
    const float fNear = m_sTreeInfo.m_fNearLod;
    const float fFar = m_sTreeInfo.m_fFarLod;
    const float fLevel = 1.0f - (fDistance - fNear) / (fFar - fNear);
    // Equal limits met exactly give zero by zero: the tree is at its near
    // limit, so it keeps full detail.
    m_fLodLevel = std::isnan(fLevel) ? 1.0f : std::clamp(fLevel, 0.0f, 1.0f);
    return m_fLodLevel;
}

// Copies the settings, not the grown tree: the target must run its own Compute() to get branches
// and leaves.
void CTreeEngine::Clone(CTreeEngine& cTarget, const stVec3& cPosition, unsigned int uiSeed) const {
    // A target is meant to be fresh; records it still held would be lost
    // with their curves, so they are released rather than forgotten.
    cTarget.ClearBranchLevels();
    cTarget.m_vBranchLevels.reserve(m_vBranchLevels.size());
    for (const SZovBranchInfo* pLevel : m_vBranchLevels) {
        if (pLevel == nullptr) continue;
        // Each record is duplicated, because both engines delete the records they hold.
        SZovBranchInfo* pCopy = ZovNew<SZovBranchInfo>();
        *pCopy = *pLevel;
        cTarget.m_vBranchLevels.push_back(pCopy);
    }
    cTarget.m_cPosition = cPosition;
    cTarget.m_nWeightLevel = m_nWeightLevel;
    cTarget.m_sTreeInfo = m_sTreeInfo;
    cTarget.m_sLeafInfo = m_sLeafInfo;
    // The texture tables belong to a grown tree; the target builds its own.
    st_vector<float>().swap(cTarget.m_sLeafInfo.m_pLeafTexCoords);
    st_vector<float>().swap(cTarget.m_sLeafInfo.m_pRockingOffsets);
    st_vector<st_vector<float>>().swap(cTarget.m_sLeafInfo.m_ppLeafBillboardTables);
    cTarget.m_sWindInfo = m_sWindInfo;
    cTarget.m_fLowestBranchLodShare = m_fLowestBranchLodShare;
    cTarget.m_fHighestBranchLodShare = m_fHighestBranchLodShare;
    cTarget.m_fLodLevel = m_fLodLevel;
    // Has to follow the copy of m_sTreeInfo, which would otherwise overwrite the new seed. Passing
    // 1 keeps the copied seed.
    cTarget.SetSeed(uiSeed);
}

void CTreeEngine::SynchTexCoords() {
    for (SZovBranchInfo* p : m_vBranchLevels) {
        // Layer 0 is the source, so the loop starts at 1; a layer marked as synchronised takes
        // over its whole control record.
        for (int i = 1; i < SZovBranchInfo::c_nNumTexLayers; ++i) {
            if (p->m_asTexCoordControls[i].m_bSyncWithDiffuse) p->m_asTexCoordControls[i] = p->m_asTexCoordControls[0];
        }
    }
}

void CTreeEngine::FreeTransientData() {
    // Makes a repeated call harmless, so the destructor can run this after an explicit release.
    if (!m_bTransientData) return;
    // Growth statics must not keep pointing into this engine.
    if (CBranch::m_pRootSupport == m_pRootSupport) CBranch::m_pRootSupport = nullptr;
    if (CBranch::m_pLeafInfo == &m_sLeafInfo) CBranch::m_pLeafInfo = nullptr;
    ZovDelete(m_pRoot);
    m_pRoot = nullptr;
    st_delete_array(m_pLeafLods);
    m_pLeafLods = nullptr;
    ClearBranchLevels();
    ZovDelete(m_pRootSupport);
    m_pRootSupport = nullptr;
    ClearMeshInfo();
    st_vector<CBillboardLeaf>().swap(m_vLeaves);
    m_bTransientData = false;
}

void CTreeEngine::InitMissingBranchProfiles() {
    if (m_pRootSupport != nullptr) SetMissingProfiles(&m_pRootSupport->m_sBranchInfo);
    for (SZovBranchInfo* p : m_vBranchLevels) SetMissingProfiles(p);
}

// Expects one block per existing branch level, in the same order, so the levels must be loaded
// first. The opening 26000 written by SaveSupplementalBranchInfo() is not read here; the stream
// must already be past it.
void CTreeEngine::ParseSupplementalBranchInfo(CTreeFileAccess& s) {
    for (SZovBranchInfo* p : m_vBranchLevels) {
        if (s.ParseInt() != 26002) throw ZovFileError("malformed supplemental branch info");
        // Reads values until the end token 26003. Tokens outside 26004 to 26023, or ones the
        // record does not accept, end the parse with an exception.
        for (;;) {
            const int nToken = s.ParseInt();
            if (nToken == 26003) break;
            if (nToken < 26004 || nToken > 26023 || !p->ParseSupplementalValue(nToken, s))
                throw ZovFileError("malformed supplemental branch info");
        }
    }
    if (s.ParseInt() != 26001) throw ZovFileError("malformed supplemental branch info");
}

// Writes 26000, then 26002, the values and 26003 for each level, and finally 26001. The number of
// levels is not stored.
void CTreeEngine::SaveSupplementalBranchInfo(CTreeFileAccess& s) const {
    s.SaveInt(26000);
    for (const SZovBranchInfo* p : m_vBranchLevels) {
        s.SaveInt(26002);
        p->SaveEngineSupplementalValues(s);
        s.SaveInt(26003);
    }
    s.SaveInt(26001);
}

}  // namespace durizirir
