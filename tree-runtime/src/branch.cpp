#include "durizirir/branch.hpp"

#include <algorithm>
#include <cmath>

#include "durizirir/errors.hpp"
#include "durizirir/indexed_geometry.hpp"

namespace durizirir {

bool CBranch::m_bComputeLeaves = true;
int CBranch::m_nWeightLevel = 1;
st_vector<const SZovBranchInfo*> CBranch::m_vBranchInfo;
const SZovLeafInfo* CBranch::m_pLeafInfo = nullptr;
bool CBranch::m_bPropagateFlexibility = false;
bool CBranch::m_bFloorEnabled = false;
float CBranch::m_fFloor = 0.0f;
int CBranch::m_nFloorLevel = 1;
float CBranch::m_fFloorExponent = 1.0f;
float CBranch::m_fFloorBias = 1.0f;
int CBranch::m_nFirstBranchLevel = 0;
const SRootSupportInfo* CBranch::m_pRootSupport = nullptr;
int CBranch::m_nRandomIndex = 0;
int CBranch::m_nFrequencyIndex = 0;
int CBranch::m_nRoundRobinWindLevel = 0;
int CBranch::m_nMeshRotateIndex = 0;
float CBranch::m_afRandomBank[CBranch::c_nRandomBankSize] = {};
CFrondEngine* CBranch::m_pFrondEngine = nullptr;
CLightingEngine* CBranch::m_pLightingEngine = nullptr;
int CBranch::m_nRefCount = 0;
// Constructed at start-up; seeds the stream when nothing has yet.
stRandom CBranch::m_cRandom;

CBranch::CBranch(CBranch* pParent, bool bOwnsChildren) : m_pParent(pParent), m_bOwnsChildren(bOwnsChildren) {
    ++m_nRefCount;
}

CBranch::~CBranch() {
    ReleaseVertices();
    if (m_bOwnsChildren) {
        for (SZovBranch& cChild : m_vChildren) {
            ZovDelete(cChild.m_pBranch);
            cChild.m_pBranch = nullptr;
        }
    }
    if (--m_nRefCount == 0) st_vector<const SZovBranchInfo*>().swap(m_vBranchInfo);
}

void CBranch::ReleaseVertices() {
    if (!m_bInlineVertices && m_pVertices != nullptr) st_delete_array(m_pVertices);
    m_pVertices = nullptr;
    m_bInlineVertices = false;
    m_nNumVertices = -1;
}

void CBranch::SetVertices(const SZovBranchVertex* pVertices, int nCount) {
    ReleaseVertices();
    if (nCount < 0) return;
    if (nCount <= c_nInlineVertices) {
        m_pVertices = m_asInlineVertices;
        m_bInlineVertices = true;
    } else {
        m_pVertices = st_new_array<SZovBranchVertex>(static_cast<std::uint64_t>(nCount), "CBranch::m_pVertices");
    }
    std::copy(pVertices, pVertices + nCount, m_pVertices);
    m_nNumVertices = nCount;
}

void CBranch::AddChild(CBranch* pChild, int nVertex, float fInterpolation) {
    SZovBranch cRecord;
    cRecord.m_nVertex = nVertex;
    cRecord.m_fInterpolation = fInterpolation;
    cRecord.m_pBranch = pChild;
    m_vChildren.push_back(cRecord);
}

int CBranch::Compute(unsigned int /*uiSeed*/, float /*fSize*/, int /*nLevel*/, const stVec3& /*cBase*/,
                     float /*fPercent*/, const stRotTransform& /*cParentFrame*/, const stVec3& /*cParentDirection*/,
                     CIndexedGeometry* /*pGeometry*/, st_vector<CBillboardLeaf>& /*vLeaves*/, float /*fWindWeight1*/,
                     float /*fWindWeight2*/, int /*nWindGroup1*/, int /*nWindGroup2*/, float /*fParentRadius*/,
                     bool /*bIsRoot*/) {
    // Growth is not built yet: the trunk stays without cross-sections.
    m_nMeshRotateIndex = 0;
    return 1;
}

void CBranch::ComputeLod(int /*nLod*/, CIndexedGeometry* /*pGeometry*/) const {
    // The strips of a branch come with its geometry builder.
}

void CBranch::ComputeVolume() {
    if (m_pVertices == nullptr || m_nNumVertices < 2) {
        m_fVolume = 0.0f;
        return;
    }
    float fVolume = 0.0f;
    for (int i = 0; i + 1 < m_nNumVertices; ++i) {
        const SZovBranchVertex& a = m_pVertices[i];
        const SZovBranchVertex& b = m_pVertices[i + 1];
        const stVec3 d = b.m_cPosition - a.m_cPosition;
        fVolume += (a.m_fRadius + b.m_fRadius) * FastSqrt(d.Dot(d));
    }
    m_fVolume = fVolume;
}

void CBranch::BuildBranchVector(st_vector<CBranch*>& vBranches) {
    // Iterative depth-first walk: deep hierarchies cannot exhaust the stack.
    st_vector<CBranch*> vStack;
    vStack.push_back(this);
    while (!vStack.empty()) {
        CBranch* pBranch = vStack.back();
        vStack.pop_back();
        vBranches.push_back(pBranch);
        for (auto it = pBranch->m_vChildren.rbegin(); it != pBranch->m_vChildren.rend(); ++it)
            if (it->m_pBranch != nullptr) vStack.push_back(it->m_pBranch);
    }
}

void CBranch::SortBranchVector(st_vector<CBranch*>& vBranches) {
    // A NaN key sorts last, keeping the order strict for any input.
    auto key = [](const CBranch* p) { return std::isnan(p->m_fLodVolume) ? -INFINITY : p->m_fLodVolume; };
    std::stable_sort(vBranches.begin(), vBranches.end(),
                     [&key](const CBranch* a, const CBranch* b) { return key(a) > key(b); });
}

void CBranch::Parse(CTreeFileAccess& s) {
    m_vBranchInfo.clear();
    const int nCount = s.ParseInt();
    for (int i = 0; i < nCount; ++i) {
        SZovBranchInfo cTemporary;
        cTemporary.ParseGeneralBlock(s, true);
    }
    if (s.ParseInt() != 1015) throw ZovFileError("malformed branch data");
}

}  // namespace durizirir
