/*
 * Derives a coarser leaf list from a finer one by merging leaves that lie close together.
 * ComputeNextLevel() has FindPairs() collect pairs of neighbours, then BuildNewLeaves() randomly
 * drops some pairs and turns each of the rest into one averaged leaf. The pairs are plain pointers
 * into the source list, which must stay unchanged between the two steps.
 */
#include "durizirir/leaf_lod.hpp"

#include "durizirir/math.hpp"
#include "durizirir/random.hpp"

namespace durizirir {

CLeafLodEngine::CLeafLodEngine(const SZovLeafInfo& cLeafInfo, float fPairDistance, float fRemovalFraction,
                               float fSizeFactor)
    : m_fPairDistance(fPairDistance),
      m_fRemovalFraction(fRemovalFraction),
      m_pLeafInfo(cLeafInfo),
      m_fSizeFactor(fSizeFactor) {}

// The list is taken by value, so vNext may be the caller's source list. New leaves are appended
// and vNext is not cleared.
void CLeafLodEngine::ComputeNextLevel(st_vector<CBillboardLeaf> vPrevious, st_vector<CBillboardLeaf>& vNext) {
    m_vPairs.clear();
    FindPairs(vPrevious);
    BuildNewLeaves(vNext);
    // The pairs point into the copy, which ends here.
    m_vPairs.clear();
}

void CLeafLodEngine::FindPairs(const st_vector<CBillboardLeaf>& v) {
    const std::size_t n = v.size();
    st_vector<unsigned char> vTaken(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        float fBest = c_fBig;
        std::size_t uiCandidate = n;
        for (std::size_t j = i + 1; j < n && vTaken[j] == 0; ++j) {
            const stVec3 d = v[j].m_cPosition - v[i].m_cPosition;
            const float e = FastSqrt(d.Dot(d));
            // Both tests are strict: a leaf exactly at the pair distance does not count, and of
            // two equally near leaves the earlier one wins.
            if (e < m_fPairDistance && e < fBest) {
                fBest = e;
                uiCandidate = j;
            }
        }
        if (uiCandidate < n) {
            vTaken[uiCandidate] = 1;
            m_vPairs.push_back({&v[i], &v[uiCandidate]});
        }
    }
}

void CLeafLodEngine::BuildNewLeaves(st_vector<CBillboardLeaf>& vOut) {
    // Shared by all engines and kept between calls, so results depend on how many pairs were drawn
    // before.
    static stRandom cDice;
    vOut.reserve(vOut.size() + m_vPairs.size());
    for (const SLodEntry& e : m_vPairs) {
        const float r = cDice.GetUniform(0.0f, 1.0f);
        // A removal fraction of 0.3 keeps about 70 percent of the pairs.
        if (!(r > m_fRemovalFraction)) continue;
        const CBillboardLeaf& a = *e.m_pFirst;
        const CBillboardLeaf& b = *e.m_pSecond;
        // Whatever is not averaged below, such as the map index, comes from the first leaf.
        CBillboardLeaf c = a;
        float h = 0.0f;
        float oy = 0.5f;
        const std::size_t uiTexture = static_cast<std::size_t>(a.m_ucMapIndex >> 1);
        if (uiTexture < m_pLeafInfo.m_vLeafTextures.size()) {
            h = m_pLeafInfo.m_vLeafTextures[uiTexture].m_cSize.y;
            oy = m_pLeafInfo.m_vLeafTextures[uiTexture].m_cOrigin.y;
        }
        c.m_cPosition.x = (a.m_cPosition.x + b.m_cPosition.x) * 0.5f;
        c.m_cPosition.y = (a.m_cPosition.y + b.m_cPosition.y) * 0.5f;
        // The z shift makes up for an origin off the card's middle. A factor of 0.5, height 4 and
        // origin 0.75 add 0.5 * 4 * 0.5 * 0.25 = 0.25; an unknown texture adds nothing.
        c.m_cPosition.z = (a.m_cPosition.z + b.m_cPosition.z) * 0.5f + m_fSizeFactor * h * 0.5f * (oy - 0.5f);
        for (int i = 0; i < 4; ++i) c.SetColor((a.GetColor(i) + b.GetColor(i)) * 0.5f, i, true);
        vOut.push_back(c);
    }
}

}  // namespace durizirir
