/*
 * Collects frond guides, which are lines of points along which fronds grow, and turns them into
 * geometry at several levels of detail. Each guide is entered with StartGuide, AddGuideVertex for
 * its points and EndGuide, which derives length, width and texture. Compute then ranks the guides,
 * picks a share of them for each level, builds vertices for the guides of level 0 and lets all
 * levels refer to those. The static vectors are shared by all engines and are emptied when the
 * last one is destroyed.
 */
#include "durizirir/frond_engine.hpp"

#include <algorithm>

#include "durizirir/errors.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/random.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

int CFrondEngine::m_nRefCount = 0;
st_vector<stVec3> CFrondEngine::m_vRightDirections;
st_vector<stVec3> CFrondEngine::m_vProfile;
st_vector<stVec3> CFrondEngine::m_vNormals;
st_vector<stVec3> CFrondEngine::m_vTangents;
st_vector<float> CFrondEngine::m_vSideLengths;

namespace {
constexpr std::size_t c_uiReserveGuides = 300;
}

// Copies the points by value into this guide's own inline and heap storage, so neither guide
// depends on the other's lifetime afterwards.
SFrondGuide& SFrondGuide::operator=(const SFrondGuide& cOther) {
    if (this == &cOther) return *this;
    m_nRequestedVertices = cOther.m_nRequestedVertices;
    m_nNumVertices = cOther.m_nNumVertices;
    m_fLength = cOther.m_fLength;
    m_fHalfWidth = cOther.m_fHalfWidth;
    m_nTextureIndex = cOther.m_nTextureIndex;
    m_fAngleOffset = cOther.m_fAngleOffset;
    m_fLodSize = cOther.m_fLodSize;
    m_fLodKey = cOther.m_fLodKey;
    m_nStartVertex = cOther.m_nStartVertex;
    m_nProfilePoints = cOther.m_nProfilePoints;
    // The points are copied; the copy keeps them in its own storage.
    for (int i = 0; i < c_nInlineVertices; ++i) m_asInline[i] = cOther.m_asInline[i];
    m_vHeapVertices = cOther.m_vHeapVertices;
    return *this;
}

CFrondEngine::CFrondEngine() {
    m_pProfile = ZovNew<stBezierSpline>(std::string(c_pszDefaultProfile));
    ++m_nRefCount;
    if (CRurizIzavER::ReservesAhead()) m_vGuides.reserve(c_uiReserveGuides);
}

CFrondEngine::~CFrondEngine() {
    ZovDelete(m_pProfile);
    // The shared vectors may still serve other engines, so they are emptied only at a count of
    // zero. Swapping with a temporary gives the memory back, whereas clear() would keep the
    // capacity.
    if (--m_nRefCount == 0) {
        st_vector<stVec3>().swap(m_vRightDirections);
        st_vector<stVec3>().swap(m_vProfile);
        st_vector<stVec3>().swap(m_vNormals);
        st_vector<stVec3>().swap(m_vTangents);
        st_vector<float>().swap(m_vSideLengths);
    }
}

void CFrondEngine::GetRules(float& fThreshold, unsigned int& uiLevelsUp, EConditions& eAbove,
                            EConditions& eBelow) const {
    fThreshold = m_fRuleThreshold;
    uiLevelsUp = m_nRuleLevelsUp;
    eAbove = m_eAboveCondition;
    eBelow = m_eBelowCondition;
}

void CFrondEngine::StartGuide(int nVertices) {
    // Tested before the guide is added, so a rejected count leaves m_vGuides unchanged.
    if (nVertices < 0 || nVertices > c_nMaxGuideVertices)
        throw ZovRuntimeError(ZovFormatString("frond guide of %d points", nVertices));
    // Growing m_vGuides can move the guides, while the level lists hold pointers to them. After
    // adding guides, Compute must run again before those lists are used.
    SFrondGuide& g = m_vGuides.emplace_back();
    g.m_nRequestedVertices = nVertices;
    g.SetCapacity(nVertices);
}

// Fills the next free point of the guide started last. Points beyond the requested number are
// dropped silently: after StartGuide(3), a fourth call changes nothing.
void CFrondEngine::AddGuideVertex(stVec3 cPos, stRotTransform cRotation, float fWindWeight1, float fWindWeight2,
                                  int nWindMatrix1, int nWindMatrix2) {
    if (m_vGuides.empty()) return;
    SFrondGuide& g = m_vGuides.back();
    if (g.m_nNumVertices >= g.m_nRequestedVertices) return;
    SFrondVertex& v = g.Vertices()[g.m_nNumVertices];
    v.m_cPos = cPos;
    v.m_cRotation = cRotation;
    v.m_fWindWeight1 = fWindWeight1;
    v.m_fWindWeight2 = fWindWeight2;
    v.m_nWindMatrix1 = nWindMatrix1;
    v.m_nWindMatrix2 = nWindMatrix2;
    ++g.m_nNumVertices;
}

// Finishes the last guide once its points are in. The segment lengths are added to m_fLength, so
// calling this twice for one guide would count them twice.
void CFrondEngine::EndGuide(float fSizeWeight) {
    if (m_vGuides.empty()) return;
    SFrondGuide& g = m_vGuides.back();
    const SFrondVertex* p = g.Vertices();
    const int n = g.m_nNumVertices;
    if (n >= 2) {
        float fLength = 0.0f;
        for (int i = 1; i < n; ++i) {
            const stVec3 d = p[i].m_cPos - p[i - 1].m_cPos;
            fLength += FastSqrt(d.Dot(d));
        }
        g.m_fLength += fLength;
    }
    if (m_vTextures.empty()) {
        g.m_nTextureIndex = 0;
        g.m_fHalfWidth = 0.5f * g.m_fLength;
        g.m_fAngleOffset = 0.0f;
    } else {
        stRandom cRandom;
        const float fDraw = cRandom.GetUniform(0.0f, 100000.0f);
        const auto nDraw = static_cast<long long>(fDraw);
        // The draw is cut to an integer and wrapped to the number of textures: 12345.6 with 4
        // textures gives 12345 % 4 = 1.
        const auto uiIndex = static_cast<std::size_t>(nDraw) % m_vTextures.size();
        g.m_nTextureIndex = static_cast<unsigned char>(uiIndex);
        const SFrondTexture& t = m_vTextures[uiIndex];
        // A guide of length 10 with aspect ratio 0.4 and size scale 1.5 gets a half width of 10 *
        // 0.4 * 0.5 * 1.5 = 3.
        g.m_fHalfWidth = g.m_fLength * t.m_fAspectRatio * 0.5f * t.m_fSizeScale;
        g.m_fAngleOffset = cRandom.GetUniform(t.m_fMinAngleOffset, t.m_fMaxAngleOffset);
        // The size includes the current guide, so the first, third and fifth guides have their
        // angle negated and neighbours lean to opposite sides when the texture's range is
        // positive.
        if (m_vGuides.size() % 2 == 1) g.m_fAngleOffset = -g.m_fAngleOffset;
    }
    g.m_fLodSize = fSizeWeight * g.m_fLength;
}

// Orders the guides by importance and gives each level a leading part of that order. The lists
// store pointers into m_vGuides, not copies.
void CFrondEngine::BuildGuideLods() {
    float S = 0.0f;
    float Z = 0.0f;
    for (const SFrondGuide& g : m_vGuides) {
        S += g.m_fLodSize;
        Z = std::max(Z, g.m_fLodSize);
    }
    st_vector<SFrondGuide*> vWork;
    st_vector<SFrondGuide*> vLarge;
    stRandom cRandom;
    // With a largest size of 10 and a tolerance of 0.1, guides above 9 count as large. They skip
    // the random key and go ahead of the rest. A tolerance of 0 selects none, because the
    // comparison is strict.
    const float fLargeAbove = (1.0f - m_fLargeFrondTolerance) * Z;
    for (SFrondGuide& g : m_vGuides) {
        if (g.m_fLodSize > fLargeAbove) {
            vLarge.push_back(&g);
            continue;
        }
        const float r = cRandom.GetUniform(0.0f, m_fLodRandomness);
        g.m_fLodKey = r * Z * Z + (1.0f - r) * g.m_fLodSize;
        vWork.push_back(&g);
    }
    auto larger = [](const SFrondGuide* a, const SFrondGuide* b) { return a->m_fLodKey > b->m_fLodKey; };
    // Sorts by descending key, and the stable sort keeps guides with equal keys in the order they
    // were added.
    std::stable_sort(vWork.begin(), vWork.end(), larger);
    // Large guides go to the front one by one, so they end up reversed.
    for (SFrondGuide* g : vLarge) vWork.insert(vWork.begin(), g);

    const int n = std::max(m_nNumLodLevels, 0);
    m_vLodGuides.resize(static_cast<std::size_t>(n));
    std::size_t uiFullCount = vWork.size();
    for (int i = 0; i < n; ++i) {
        // A single level uses the start fraction, which also avoids dividing by n - 1 = 0. With
        // five levels from 1.0 to 0.2, level 2 gets 1.0 + 0.5 * -0.8 = 0.6.
        const float fShare =
            n == 1 ? m_fLodStartFraction
                   : m_fLodStartFraction + (static_cast<float>(i) / static_cast<float>(n - 1)) *
                                               (m_fLodEndFraction - m_fLodStartFraction);
        const float fBudget = fShare * S;
        if (!(fBudget > 0.0f)) continue;
        // Guides are taken until their sum exceeds the budget, so the one that crosses it is still
        // included. Sizes 5, 3 and 2 with a budget of 6 stop at 8 and give k = 2.
        std::size_t k = 0;
        float fSum = 0.0f;
        while (k < vWork.size() && !(fSum > fBudget)) fSum += vWork[k++]->m_fLodSize;
        // Guides without vertices must not be drawn: no level draws more
        // than level 0 built.
        if (i == 0) {
            uiFullCount = k;
        } else {
            k = std::min(k, uiFullCount);
        }
        m_vLodGuides[static_cast<std::size_t>(i)].assign(vWork.begin(), vWork.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// Limits are checked before the geometry is changed, so too many vertices or a bad level count
// throws with pGeometry untouched.
void CFrondEngine::Compute(CIndexedGeometry* pGeometry, CLightingEngine* pLightingEngine) {
    m_pGeometry = pGeometry;
    m_pLightingEngine = pLightingEngine;
    if (m_nNumLodLevels < 0 || m_nNumLodLevels > c_nMaxLods)
        throw ZovRuntimeError(ZovFormatString("frond levels of detail must be 0 to %d", c_nMaxLods));
    if (m_nNumBlades < 0) throw ZovRuntimeError("negative frond blade count");
    BuildGuideLods();
    const bool bAny = !m_vLodGuides.empty() && !m_vLodGuides[0].empty();
    if (bAny) {
        if (m_eFrondType != 0 && m_eFrondType != 1) throw ZovFileError("default reached in CFrondEngine::Compute()");
        if (m_eFrondType == 1 && m_nProfileSegments < 2)
            throw ZovRuntimeError("frond profile needs at least 2 segments");
        long long nEstimate = 0;
        for (const SFrondGuide* g : m_vLodGuides[0]) {
            const long long nPoints = g->m_nNumVertices;
            // Ten points with 3 blades count as 60 vertices, and an extrusion with 4 segments as
            // 10 * 7 = 70. The 64-bit sum and the early break keep large inputs from overflowing.
            nEstimate += m_eFrondType == 0 ? nPoints * m_nNumBlades * 2 : nPoints * (2LL * m_nProfileSegments - 1);
            if (nEstimate > c_nMaxFrondVertices) break;
        }
        if (nEstimate > c_nMaxFrondVertices)
            throw ZovRuntimeError(ZovFormatString("frond vertices exceed %d", c_nMaxFrondVertices));
    }
    if (pGeometry != nullptr) pGeometry->SetNumLodLevels(m_nNumLodLevels);
    // The earlier type check runs only when level 0 has guides; this one also rejects an unknown
    // type when there are none.
    if (m_eFrondType != 0 && m_eFrondType != 1) throw ZovFileError("default reached in CFrondEngine::Compute()");
    if (!bAny) return;
    // Vertices are built once, for level 0 alone. This must precede the next loop, which passes
    // each guide's m_nStartVertex on for every level.
    for (SFrondGuide* g : m_vLodGuides[0]) {
        if (m_eFrondType == 0) {
            BuildBladeVertices(*g);
        } else {
            BuildExtrusionVertices(*g);
        }
    }
    for (std::size_t j = 0; j < m_vLodGuides.size(); ++j) {
        for (const SFrondGuide* g : m_vLodGuides[j]) {
            const auto uiStart = static_cast<unsigned int>(g->m_nStartVertex);
            if (m_eFrondType == 0) {
                ComputeBlade(static_cast<unsigned int>(j), uiStart, *g);
            } else {
                ComputeExtrusion(static_cast<unsigned int>(j), uiStart, *g);
            }
        }
    }
}

// Applies the same eight coordinates to each vertex in turn. Flipping negates the entries at odd
// positions, on a local copy so that the caller's array stays as it was. The geometry's
// m_nVertexIndex serves as the loop position and ends at the vertex count.
void CFrondEngine::SetTextureCoords(CIndexedGeometry* pGeometry, unsigned int uiMap, const float* pCoords, bool bFlip) {
    if (pGeometry == nullptr || pCoords == nullptr) return;
    float afCopy[8];
    std::copy(pCoords, pCoords + 8, afCopy);
    if (bFlip)
        for (int i = 1; i < 8; i += 2) afCopy[i] = -afCopy[i];
    pGeometry->m_nVertexIndex = 0;
    const int n = pGeometry->GetVertexCount();
    for (int v = 0; v < n; ++v) {
        pGeometry->ChangeTexCoord(static_cast<unsigned char>(uiMap & 0xFFu), afCopy);
        ++pGeometry->m_nVertexIndex;
    }
}

}  // namespace durizirir
