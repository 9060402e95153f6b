// The geometry record: filling it from the tree's branch, frond and leaf
// storage, the billboard part, and releasing the tree's copies.

#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"

namespace durizirir {

namespace {

// Gives null for an empty array, because data() on an empty vector need not be null and callers
// could take it for real data. The result points into the vector's own storage, so it goes stale
// once that vector grows or is destroyed.
template <class T>
const T* first_or_null(const st_vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

// The vertex arrays are lent, not copied: the record points into g and must not be used after g is
// deleted or its vectors change. The level count comes from the caller and is not checked against
// g.
void fill_indexed(CRurizIzavER::SGeometry::SIndexed& s, const CIndexedGeometry& g, int nLods, float fLodValue) {
    s.m_nNumLods = nLods;
    s.m_pNumStrips = g.GetNumStrips();
    s.m_pStripLengths = g.GetStripLengths();
    s.m_pStrips = g.GetStripPointers();
    s.m_nNumVertices = g.GetVertexCount();
    s.m_pColors = first_or_null(g.m_vVertexColors);
    s.m_pNormals = first_or_null(g.m_vVertexNormals);
    s.m_pBinormals = first_or_null(g.m_vVertexBinormals);
    s.m_pTangents = first_or_null(g.m_vVertexTangents);
    s.m_pCoords = first_or_null(g.m_vVertexCoords);
    s.m_pWindWeights1 = first_or_null(g.m_vWind1Weights);
    s.m_pWindWeights2 = first_or_null(g.m_vWind2Weights);
    s.m_pWindMatrixIndices1 = first_or_null(g.m_vWind1Matrices);
    s.m_pWindMatrixIndices2 = first_or_null(g.m_vWind2Matrices);
    s.m_pLodFadeHints = first_or_null(g.m_vLodFadeHints);
    s.m_fLodValue = fLodValue;
    for (int i = 0; i < CRurizIzavER::TL_NUM_TEX_LAYERS; ++i) s.m_pTexCoords[i] = first_or_null(g.m_avVertexTexCoords[i]);
}

}  // namespace

// The bits of uiMask add up: 1 branches, 2 fronds, 4 leaves, 8 billboard, so 5 fills branches and
// leaves. Parts that are not asked for keep what the record already held.
void CRurizIzavER::GetGeometry(SGeometry& sGeometry, unsigned int uiMask) {
    if ((uiMask & 1u) != 0) GetBranchGeometry(sGeometry);
    if ((uiMask & 2u) != 0) GetFrondGeometry(sGeometry);
    if ((uiMask & 4u) != 0) GetLeafGeometry(sGeometry);
    if ((uiMask & 8u) != 0) GetBillboardGeometry(sGeometry);
}

void CRurizIzavER::GetBranchGeometry(SGeometry& sGeometry) {
    // On failure only g_strError is set; the branch part of the record stays as the caller passed
    // it in.
    if (m_pBranchGeometry == nullptr) {
        g_strError = "no branch geometry exists, possible prior call to DeleteBranchGeometry";
        return;
    }
    // Without an engine the level count is 0, although the array pointers are still filled in.
    const int nLods = m_pEngine != nullptr ? m_pEngine->m_nNumBranchLods : 0;
    fill_indexed(sGeometry.m_sBranches, *m_pBranchGeometry, nLods, m_fBranchLodValue);
}

void CRurizIzavER::GetFrondGeometry(SGeometry& sGeometry) {
    if (m_pFrondGeometry == nullptr) {
        g_strError = "no frond geometry exists, possible prior call to DeleteFrondGeometry";
        return;
    }
    fill_indexed(sGeometry.m_sFronds, *m_pFrondGeometry, m_nNumFrondLods, m_fFrondLodValue);
}

void CRurizIzavER::GetLeafGeometry(SGeometry& sGeometry) {
    if (m_pLeafGeometry == nullptr) {
        g_strError = "no leaf geometry exists, possible prior call to DeleteLeafGeometry";
        return;
    }
    // Both angles are zero here; UpdateLeafCards runs the same refresh with the current camera
    // angles.
    RefreshLeafLevels(sGeometry, 0.0f, 0.0f);
}

void CRurizIzavER::GetBillboardGeometry(SGeometry& sGeometry) {
    SGeometry::S360Billboard& b = sGeometry.m_s360Billboard;
    b.m_fWidth = m_afBoundingBox[6];
    // The height is a magnitude, so a box value of -12 gives 12.
    b.m_fHeight = m_afBoundingBox[4] < 0.0f ? -m_afBoundingBox[4] : m_afBoundingBox[4];
    if (m_pTexCoordTable != nullptr) {
        const int nCount = m_pTexCoordTable->m_nNumBillboards;
        // With a horizontal billboard the last table entry is its image and not one of the views
        // around the tree: 9 entries give 8 images here.
        b.m_nNumImages = m_bHorizontalBillboard ? nCount - 1 : nCount;
        b.m_pTexCoordTable = m_pTexCoordTable->m_pBillboardTexCoords;
    }
    // Corners and texture coordinates depend on the camera, so they start out null until
    // UpdateBillboardGeometry chooses them. An alpha test value of 255 stands for fully faded out.
    b.m_pCoords = nullptr;
    b.m_pTexCoords[0] = b.m_pTexCoords[1] = nullptr;
    b.m_afAlphaTestValues[0] = b.m_afAlphaTestValues[1] = 255.0f;
    b.m_fLodValue = m_fBillboardLodValue;
}

// Geometry is released only by a computed tree that nothing shares.
bool CRurizIzavER::SolelyOwnsGeometry() const {
    // The null test has to come before the count is read. A count of 2 means another tree still
    // uses the geometry, and the Delete methods then return without doing anything.
    return m_bComputed && m_pInstanceInfo == nullptr && m_pSharedRefCount != nullptr && *m_pSharedRefCount == 1;
}

// Records filled earlier by GetBranchGeometry point into this object and must not be used after
// the call.
void CRurizIzavER::DeleteBranchGeometry() {
    if (!SolelyOwnsGeometry()) return;
    ZovDelete(m_pBranchGeometry);
    m_pBranchGeometry = nullptr;
    // The engine keeps no pointer it would use after growth, but clear it.
    if (m_pEngine != nullptr) m_pEngine->m_pBranchGeometry = nullptr;
}

void CRurizIzavER::DeleteFrondGeometry() {
    if (!SolelyOwnsGeometry()) return;
    ZovDelete(m_pFrondGeometry);
    m_pFrondGeometry = nullptr;
    // With CPU wind, or with no wind engine, the frond engine outlives the geometry.
    if (m_pWindEngine != nullptr && m_pWindEngine->m_eFrondWindMethod != WIND_CPU) {
        // The class-wide pointer may belong to another tree, so it is cleared only if it names
        // this engine, and before the delete so that it never dangles.
        if (CBranch::m_pFrondEngine == m_pFrondEngine) CBranch::m_pFrondEngine = nullptr;
        ZovDelete(m_pFrondEngine);
        m_pFrondEngine = nullptr;
    }
}

void CRurizIzavER::DeleteLeafGeometry() {
    if (!SolelyOwnsGeometry() || m_pLeafGeometry == nullptr) return;
    if (m_pWindEngine != nullptr && m_pWindEngine->m_eLeafWindMethod == WIND_CPU) return;
    // Unlike branches and fronds, the object itself stays and m_pLeafGeometry remains set.
    m_pLeafGeometry->DeleteGeometry();
}

// Builds one byte per strip of the level, read from the strip's first vertex. A bad level, missing
// geometry or a level with no strips gives null. The caller owns the array and hands it back
// through ReleaseFrondGeometryMapIndexes.
unsigned char* CRurizIzavER::GetFrondGeometryMapIndexes(int nLevel) const {
    if (nLevel < 0 || m_pFrondGeometry == nullptr) return nullptr;
    const CIndexedGeometry& g = *m_pFrondGeometry;
    const int* pNumStrips = g.GetNumStrips();
    if (pNumStrips == nullptr || nLevel >= g.GetNumLodLevels()) return nullptr;
    const int nStrips = pNumStrips[nLevel];
    if (nStrips <= 0) return nullptr;
    unsigned char* pNull = nullptr;
    return ZovGuard("CRurizIzavER::GetFrondGeometryMapIndexes( )", pNull, [&] {
        auto* p = st_new_array<unsigned char>(static_cast<std::uint64_t>(nStrips), "frond map indexes");
        const int* pLengths = g.GetStripLengths()[nLevel];
        const int* const* pStrips = g.GetStripPointers()[nLevel];
        for (int j = 0; j < nStrips; ++j) {
            // Zero remains for an empty strip and for a first vertex outside the index array, such
            // as vertex 12 when there are 10 entries.
            p[j] = 0;
            if (pLengths[j] <= 0 || pStrips[j] == nullptr) continue;
            const int nVertex = pStrips[j][0];
            if (nVertex >= 0 && static_cast<std::size_t>(nVertex) < g.m_vTexIndices.size())
                p[j] = g.m_vTexIndices[static_cast<std::size_t>(nVertex)];
        }
        return p;
    });
}

// Pairs with the st_new_array call above, so the array must come back here and not go to a plain
// delete[].
void CRurizIzavER::ReleaseFrondGeometryMapIndexes(unsigned char* pIndexes) { st_delete_array(pIndexes); }

}  // namespace durizirir
