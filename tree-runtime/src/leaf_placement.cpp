// Leaves made at the buds of a growing tree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "durizirir/branch.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "probe.hpp"

namespace durizirir {

// Runs on across all branches, so the dump limit holds for the whole process and not per tree.
int s_nLeafCandidateDumpCount = 0;

namespace {
const stVec3 c_cUpZ(0.0f, 0.0f, 1.0f);

stVec3 normalised(stVec3 v) {
    v.Normalize();
    return v;
}

// Index into a list of n entries from a draw that may be any float.
std::size_t pick(float fDraw, std::size_t n) {
    long long nWide = 0;
    // Converting a float outside the 64-bit range is undefined in C++, so such draws, infinities
    // and NaN fall back to index 0.
    if (std::isfinite(fDraw) && std::fabs(fDraw) < 9.2e18f) nWide = static_cast<long long>(fDraw);
    // Going through unsigned bits keeps the index non-negative even for a negative draw. A draw of
    // 7.9 with four entries gives 7 % 4 = 3; n must not be 0.
    const auto uiLow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(nWide) & 0xFFFFFFFFu);
    return static_cast<std::size_t>(uiLow) % n;
}
}  // namespace

// Sorts map indices into two lists, two per texture: texture 3 adds 6 and 7. It has to run before
// MakeLeaf(), which makes no leaf while both lists are empty.
void CBranch::BuildBlossomVectors() {
    m_vBlossoms.clear();
    m_vNonBlossoms.clear();
    if (m_pLeafInfo == nullptr) return;
    const auto n = m_pLeafInfo->m_vLeafTextures.size();
    for (std::size_t t = 0; t < n; ++t) {
        st_vector<int>& v = m_pLeafInfo->m_vLeafTextures[t].m_bBlossom ? m_vBlossoms : m_vNonBlossoms;
        v.push_back(static_cast<int>(2 * t));
        v.push_back(static_cast<int>(2 * t + 1));
    }
}

// Blossom level 0 tests the leaf's own percent, level 1 that of pBranch and level 2 that of its
// parent, stopping at the root. The random draw happens only if the distance test passes, so that
// test also affects later draws.
bool CBranch::IsBlossom(const CBranch* pBranch, float fPercent) const {
    if (m_pLeafInfo == nullptr) return false;
    float x = fPercent;
    if (m_pLeafInfo->m_nBlossomLevel != 0 && pBranch != nullptr) {
        const CBranch* p = pBranch;
        for (int i = 1; i < m_pLeafInfo->m_nBlossomLevel && p->m_pParent != nullptr; ++i) p = p->m_pParent;
        x = p->m_fPercent;
    }
    const float d = m_pLeafInfo->m_fBlossomDistance;
    // The sign of the distance picks the side: -0.3 allows blossoms below 0.3, while 0.6 allows
    // them above 0.6.
    const bool bAllowed = d < 0.0f ? x < -d : x > d;
    if (!bAllowed) return false;
    return m_cRandom.GetUniform(0.0f, 1.0f) <= m_pLeafInfo->m_fBlossomWeighting;
}

// Tests a box, not a sphere: a leaf blocks the spot only if it is nearer than h on all three axes.
// A 2 by 3 texture with tolerance 0.5 gives h = 1.5. With a tolerance of 0 nothing blocks.
bool CBranch::RoomForLeaf(const stVec3& cPosition, int nTexture, const st_vector<CBillboardLeaf>& vLeaves) const {
    if (m_pLeafInfo == nullptr || m_pLeafInfo->m_vLeafTextures.empty()) return false;
    if (vLeaves.empty()) return true;
    if (nTexture < 0 || static_cast<std::size_t>(nTexture) >= m_pLeafInfo->m_vLeafTextures.size()) return true;
    const SZovLeafTexture& t = m_pLeafInfo->m_vLeafTextures[static_cast<std::size_t>(nTexture)];
    const float h = std::max(t.m_cSize.x, t.m_cSize.y) * m_pLeafInfo->m_fSpacingTolerance;
    for (auto it = vLeaves.rbegin(); it != vLeaves.rend(); ++it) {
        const stVec3 d = it->m_cPosition - cPosition;
        if (std::fabs(d.x) < h && std::fabs(d.y) < h && std::fabs(d.z) < h) return false;
    }
    return true;
}

// Chooses a map, tests for room, then builds dimming, vectors and colour before adding the leaf.
// It is const, yet it advances the random generator and the mesh rotation index and may add to
// m_vLocalLeaves. Reordering, adding or removing a draw changes the leaves that follow for the
// same seed.
void CBranch::MakeLeaf(const stVec3& cPosition, float fPercent, const CBranch* pBranch, const stVec3& A,
                       const stVec3& B, float fWindWeight1, float fWindWeight2, int nWindGroup1, int nWindGroup2,
                       st_vector<CBillboardLeaf>& vLeaves) const {
    if (m_pLeafInfo == nullptr || m_pLeafInfo->m_vLeafTextures.empty()) return;
    const SZovLeafInfo& info = *m_pLeafInfo;

    // Leaf map: a blossom where one may grow, else an ordinary leaf.
    int k = 0;
    // Stays at -1 when a list has a single entry and no draw is needed; only the dump reads it
    // afterwards.
    float fDraw = -1.0f;
    if (!m_vBlossoms.empty() && IsBlossom(pBranch, fPercent)) {
        if (m_vBlossoms.size() > 1) fDraw = m_cRandom.GetUniform(0.0f, 100000.0f);
        k = m_vBlossoms.size() > 1 ? m_vBlossoms[pick(fDraw, m_vBlossoms.size())] : m_vBlossoms[0];
    } else {
        if (m_vNonBlossoms.empty()) return;
        if (m_vNonBlossoms.size() > 1) fDraw = m_cRandom.GetUniform(0.0f, 1000000.0f);
        k = m_vNonBlossoms.size() > 1 ? m_vNonBlossoms[pick(fDraw, m_vNonBlossoms.size())] : m_vNonBlossoms[0];
    }
    const int nTexture = k / 2;
    if (static_cast<std::size_t>(nTexture) >= info.m_vLeafTextures.size()) return;
    const SZovLeafTexture& T = info.m_vLeafTextures[static_cast<std::size_t>(nTexture)];

    bool bRoom = true;
    // Type 1 compares with the leaves in this branch's own list, type 2 with the whole output
    // list, and other values skip the test.
    if (info.m_nCollisionType == 1) {
        bRoom = RoomForLeaf(cPosition, nTexture, m_vLocalLeaves);
    } else if (info.m_nCollisionType == 2) {
        bRoom = RoomForLeaf(cPosition, nTexture, vLeaves);
    }
    // Sits before the room check returns, so rejected candidates are printed too, with valid=0.
    if (const auto nLimit = probe::Limit("DURIZIRIR_PROBE_DUMP_LEAF_CANDIDATES", 256);
        nLimit && s_nLeafCandidateDumpCount < *nLimit) {
        const stVec3 cBase = (m_pVertices != nullptr && m_nNumVertices > 0) ? m_pVertices[0].m_cPosition : stVec3();
        std::printf(
            "leaf_candidate[%d] branch_percent=%f branch_base=%f,%f,%f percent=%f pos=%f,%f,%f texture=%d rand=%f "
            "valid=%d collision=%d\n",
            s_nLeafCandidateDumpCount++, static_cast<double>(m_fPercent), static_cast<double>(cBase.x),
            static_cast<double>(cBase.y), static_cast<double>(cBase.z), static_cast<double>(fPercent),
            static_cast<double>(cPosition.x), static_cast<double>(cPosition.y), static_cast<double>(cPosition.z), k,
            static_cast<double>(fDraw), bRoom ? 1 : 0, info.m_nCollisionType);
    }
    if (!bRoom) return;

    float p = 1.0f;
    if (info.m_bDimming) {
        p = fPercent;
        const CBranch* b = pBranch;
        // The walk starts at pBranch itself and ends early at the root.
        for (int i = 0; i < info.m_nDimmingLevel && b != nullptr; ++i, b = b->m_pParent) p *= b->m_fPercent;
        // Depth sets how much of the dimming remains: 1 keeps p and 0 lifts it to full brightness.
        // With p = 0.25 and depth 0.8 the result is 0.25 + 0.2 * 0.75 = 0.4.
        p = p + (1.0f - info.m_fDimmingDepth) * (1.0f - p);
    }
    const int nGroups = std::max(info.m_nNumRockingGroups, 1);
    const float fGroupDraw = m_cRandom.GetUniform(0.0f, 10000.0f);
    const int nDraw = std::isfinite(fGroupDraw) ? static_cast<int>(std::clamp(fGroupDraw, -2.0e9f, 2.0e9f)) : 0;
    // The second modulus brings a negative remainder back into range: -3 with 4 groups becomes 1.
    const int g = ((nDraw % nGroups) + nGroups) % nGroups;
    // Clamped before the cast so that the value fits 16 bits; a p that is not finite becomes 0.
    const float fDim = std::isfinite(p) ? std::clamp(p * 255.0f, 0.0f, 65535.0f) : 0.0f;
    CBillboardLeaf cLeaf(cPosition, static_cast<std::uint16_t>(static_cast<int>(fDim)), g, fWindWeight1, fWindWeight2,
                         nWindGroup1, nWindGroup2);
    cLeaf.m_ucMapIndex = static_cast<std::uint8_t>(k & 0xFF);

    // Normal and card frame.
    stVec3 D = FastSqrt(A.Dot(A)) >= 0.0001f ? B + (A - B) * T.m_fColorVariance : B;
    D.Normalize();
    stVec3 N = D;
    // A blend of 0 keeps D, and 1 points the normal straight up, which leads to the fallback frame
    // below.
    if (m_pLightingEngine != nullptr && m_pLightingEngine->m_eLeafLightingMethod == 0 && T.m_bMeshLeaf)
        N = normalised(D + (c_cUpZ - D) * T.m_fMeshUpBlend);
    stVec3 Tg = normalised(N.Cross(c_cUpZ));
    stVec3 Bn = normalised(Tg.Cross(N));
    // A normal along z has no cross product with z. The frame is then built from the reversed
    // horizontal part of D: with N up and D = (1, 0, 0), Bn is (-1, 0, 0) and Tg is (0, -1, 0).
    if (FastSqrt(Tg.Dot(Tg)) < 0.5f) {
        const float h2 = D.x * D.x + D.y * D.y;
        const float s = h2 > 1.1920929e-05f ? 1.0f / std::sqrt(h2) : 100.0f;
        const stVec3 V = stVec3(-D.x, -D.y, 0.0f) * s;
        Tg = normalised(N.Cross(V));
        Bn = V;
    }
    for (int i = 0; i < 4; ++i) {
        cLeaf.m_acNormals[i] = N;
        cLeaf.m_acTangents[i] = Tg;
        cLeaf.m_acBinormals[i] = Bn;
    }
    if (T.m_bMeshLeaf && T.m_fMeshRotationRange != 0.0f) {
        // Takes the next bank value in turn instead of a fresh draw, so mesh rotation leaves the
        // random sequence alone.
        const int nSlot = ((m_nMeshRotateIndex % c_nRandomBankSize) + c_nRandomBankSize) % c_nRandomBankSize;
        const float r = m_afRandomBank[nSlot];
        m_nMeshRotateIndex = nSlot + 1;
        // For a range of 90 degrees, bank values 0, 0.5 and 1 turn the leaf by -90, 0 and 90.
        // Tangent and binormal turn about the normal, which stays as it was.
        const float fAngle = (2.0f * r - 1.0f) * T.m_fMeshRotationRange / c_fDegreesPerRadian;
        const float s = std::sin(fAngle);
        const float c = std::cos(fAngle);
        for (int i = 0; i < 4; ++i) {
            cLeaf.m_acTangents[i] = Tg * c + Bn * s;
            cLeaf.m_acBinormals[i] = Bn * c - Tg * s;
        }
    } else if (!T.m_bMeshLeaf && info.m_bSmoothNormals) {
        const float fTheta = info.m_fSmoothingAngle / c_fDegreesPerRadian;
        // One setting drives both effects: 30 fans the normals 30 degrees to either side and pulls
        // them 0.3 of the way up or down.
        const float f = info.m_fSmoothingAngle / 100.0f;
        const stVec3 up(g_cUp[0], g_cUp[1], g_cUp[2]);
        const stVec3 down(g_cDown[0], g_cDown[1], g_cDown[2]);
        const stVec3 Pm = N * std::cos(fTheta) - Tg * std::sin(fTheta);
        const stVec3 Pp = N * std::cos(fTheta) + Tg * std::sin(fTheta);
        // Corners 0 and 1 lean towards g_cUp and 2 and 3 towards g_cDown, matching the top and
        // bottom corner order in CLeafGeometry::Update().
        const stVec3 acCorners[4] = {normalised(Pm + (up - Pm) * f), normalised(Pp + (up - Pp) * f),
                                     normalised(Pp + (down - Pp) * f), normalised(Pm + (down - Pm) * f)};
        for (int i = 0; i < 4; ++i) {
            const stVec3& n = acCorners[i];
            const stVec3 t = normalised(n.Cross(c_cUpZ));
            cLeaf.m_acNormals[i] = n;
            cLeaf.m_acTangents[i] = t;
            cLeaf.m_acBinormals[i] = normalised(t.Cross(n));
        }
    }

    // A single shift goes to all three channels and all four corners, so a leaf gets lighter or
    // darker as a whole.
    const float S = m_cRandom.GetUniform(-T.m_fColorVariance, T.m_fColorVariance);
    const stVec3 cColor = T.m_cColor + stVec3(S, S, S);
    for (int i = 0; i < 4; ++i) cLeaf.SetColor(cColor, i, true);

    vLeaves.push_back(cLeaf);
    if (info.m_nCollisionType == 1) m_vLocalLeaves.push_back(cLeaf);
}

// Set m_nNumRockingGroups and m_nNumLeafLods first, since they size the tables. Call this before
// CLeafGeometry::Init(): the cards there point into these vectors, and refilling them would break
// those pointers.
void SZovLeafInfo::InitTables(int nTextures) {
    m_nNumTextures = std::max(nTextures, 0);
    const auto uiTextures = static_cast<std::size_t>(m_nNumTextures);
    const auto uiGroups = static_cast<std::size_t>(std::max(m_nNumRockingGroups, 1));
    stRandom cRandom;
    m_pRockingOffsets.clear();
    for (std::size_t g = 0; g < uiGroups; ++g) m_pRockingOffsets.push_back(cRandom.GetUniform(0.0f, 10000.0f));
    const float e = CRurizIzavER::GetTextureFlip() ? -1.0f : 1.0f;
    const float afCorners[8] = {0.0f, e, e, e, e, 0.0f, 0.0f, 0.0f};
    m_pLeafTexCoords.clear();
    // Both maps of a texture start with the same corners until SetTextureCoords() writes a set for
    // each.
    for (std::size_t t = 0; t < 2 * uiTextures; ++t) m_pLeafTexCoords.insert(m_pLeafTexCoords.end(), afCorners, afCorners + 8);
    const auto uiLevels = static_cast<std::size_t>(std::max(m_nNumLeafLods, 0));
    // The 32 floats per texture and group are the 2 * 16 that InitClusters() expects, so it need
    // not grow the table.
    m_ppLeafBillboardTables.assign(uiLevels, st_vector<float>(uiTextures * uiGroups * 32, 0.0f));
}

}  // namespace durizirir
