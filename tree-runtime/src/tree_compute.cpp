// Growing a loaded tree into its geometry, and the operations around it:
// bounding box, transient data, clone, error texts and the version text.

#include <algorithm>
#include <cstring>
#include <string>

#include "durizirir/branch.hpp"
#include "durizirir/errors.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/math.hpp"
#include "durizirir/projected_shadow.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"

namespace durizirir {

namespace {

// Moves the position by the full matrix, with the translation in elements 12 to 14, and uses
// diagonal elements as scale factors for the dimensions. With m[0] = 2, m[12] = 5 and the other
// elements of that column 0, x = 3 becomes 11.
void transform_collision_object(CRurizIzavER::SShape& c, const float* m) {
    // All three coordinates are saved first, because each output needs the old values of the
    // others.
    const float x = c.m_afPosition[0];
    const float y = c.m_afPosition[1];
    const float z = c.m_afPosition[2];
    c.m_afPosition[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    c.m_afPosition[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    c.m_afPosition[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
    switch (c.m_eType) {
    case CRurizIzavER::CO_SPHERE: c.m_afDimensions[0] *= m[0]; break;
    case CRurizIzavER::CO_CAPSULE:
        c.m_afDimensions[0] *= m[0];
        c.m_afDimensions[1] *= m[0];
        break;
    case CRurizIzavER::CO_BOX:
        c.m_afDimensions[0] *= m[0];
        c.m_afDimensions[1] *= m[5];
        c.m_afDimensions[2] *= m[10];
        break;
    }
}

}  // namespace

// Grows the tree, builds and finishes its geometry, derives the level of detail widths, applies
// the transform and measures the result. pTransform may be null, which leaves the tree where it
// grew.
bool CRurizIzavER::Compute(const float* pTransform, unsigned int uiSeed, bool bCombineStrips) {
    // A repeated call changes nothing in the tree; it leaves an error text but still reports
    // success.
    if (m_bComputed) {
        g_strError = "Compute() called more than once for single tree model (ignored)";
        return true;
    }
    ZovGuard("CRurizIzavER::Compute", false, [&] {
        if (m_pEngine == nullptr || m_pLeafGeometry == nullptr || m_pFrondEngine == nullptr ||
            m_pFrondGeometry == nullptr || m_pBranchGeometry == nullptr || m_pLightingEngine == nullptr ||
            m_pWindEngine == nullptr)
            throw ZovRuntimeError("the tree object is incomplete");
        // Growth reads the branch records that DeleteTransientData() releases, so it cannot start
        // after that call.
        if (!m_pEngine->m_bTransientData) throw ZovRuntimeError("the tree's transient data has been released");
        // These statics have to be in place before the engine grows the branches below.
        CBranch::m_pFrondEngine = m_pFrondEngine;
        CBranch::m_pLightingEngine = m_pLightingEngine;
        // The seed is stored in the tree info, which the engine's Compute() reads, so it has to be
        // set first.
        m_pEngine->SetSeed(uiSeed);
        m_pEngine->Compute(m_fLeafSizeIncrease);
        m_pFrondEngine->Compute(m_pFrondGeometry, m_pLightingEngine);
        SZovLeafInfo& cLeafInfo = m_pEngine->m_sLeafInfo;
        cLeafInfo.InitTables(static_cast<int>(cLeafInfo.m_vLeafTextures.size()));
        const int nLeafLists = m_pEngine->m_pLeafLods != nullptr
                                   ? static_cast<int>(st_array_count(m_pEngine->m_pLeafLods))
                                   : 0;
        if (m_pLightingEngine->m_eLeafLightingMethod == 1) LightLeavesStatically();
        m_pWindEngine->Init(m_pEngine->m_sWindInfo);
        m_pLeafGeometry->Init(nLeafLists, m_pEngine->m_pLeafLods, cLeafInfo, m_fLeafSizeIncrease);

        st_delete_array(m_pLeafLodRecords);
        // Cleared before allocating, so that a failed allocation does not leave a pointer to freed
        // records.
        m_pLeafLodRecords = nullptr;
        m_pLeafLodRecords =
            st_new_array<SGeometry::SLeaf>(static_cast<std::uint64_t>(m_pLeafGeometry->GetNumLods()), "leaf records");

        if (m_pTexCoordTable != nullptr) {
            const STexCoordTable& t = *m_pTexCoordTable;
            // Each map takes eight consecutive floats, so map 2 starts at float 16. A missing
            // table of coordinates ends the loop at once.
            for (int i = 0; i < t.m_nNumLeafMaps && t.m_pLeafTexCoords != nullptr; ++i)
                m_pLeafGeometry->SetTextureCoords(static_cast<unsigned int>(i), t.m_pLeafTexCoords + 8 * i);
            for (int i = 0; i < t.m_nNumFrondMaps && t.m_pFrondTexCoords != nullptr; ++i)
                m_pFrondEngine->SetTextureCoords(m_pFrondGeometry, static_cast<unsigned int>(i),
                                                 t.m_pFrondTexCoords + 8 * i, m_bTextureFlip);
        }
        if (bCombineStrips) {
            m_pBranchGeometry->CombineStrips(false);
            m_pFrondGeometry->CombineStrips(false);
        }
        m_pBranchGeometry->Finish();
        m_pFrondGeometry->Finish();

        m_nNumBranchLods = m_pBranchGeometry->GetNumLodLevels();
        m_nNumFrondLods = m_pFrondGeometry->GetNumLodLevels();
        m_nNumLeafLods = m_pLeafGeometry->GetNumLods();
        m_fTransitionWidth = 2.0f * m_fTransitionHalfWidth;
        // The transition width w is the part of the 0 to 1 detail range in which two neighbouring
        // levels blend; a slot is one stable stretch plus one such transition.
        const float w = m_fTransitionWidth;
        // A single level has nothing to blend into: its stable part covers the whole range.
        if (m_nNumLeafLods == 1) {
            m_fLeafStable = m_fLeafStableBillboard = 1.0f;
            m_fLeafSlot = m_fLeafSlotBillboard = w + 1.0f;
        } else if (m_nNumLeafLods > 1) {
            const auto n = static_cast<float>(m_nNumLeafLods);
            // For 3 levels and w = 0.1 the stable part is (1 - 0.2) / 2 = 0.4 and the slot 0.5, so
            // two slots fill the range. The billboard variant leaves room for one more transition:
            // (1 - 0.3) / 2 = 0.35, slot 0.45, and two slots plus 0.1 again make 1.
            m_fLeafStable = (1.0f - w * (n - 1.0f)) / (n - 1.0f);
            m_fLeafStableBillboard = (1.0f - w * n) / (n - 1.0f);
            m_fLeafSlot = w + m_fLeafStable;
            m_fLeafSlotBillboard = w + m_fLeafStableBillboard;
        }

        if (pTransform != nullptr) {
            stTransform cMatrix;
            // The sixteen floats are read row by row, so elements 12 to 14 land in the last row,
            // matching the collision object code.
            for (int i = 0; i < 16; ++i) cMatrix.m_afData[i / 4][i % 4] = pTransform[i];
            m_pBranchGeometry->Transform(cMatrix);
            m_pLeafGeometry->Transform(cMatrix);
            m_pFrondGeometry->Transform(cMatrix);
            if (m_pCollisionObjects != nullptr)
                for (SShape& c : *m_pCollisionObjects) transform_collision_object(c, pTransform);
        }

        // Measured after the transform, so the box describes the tree as it has been placed.
        stRegion cExtents;
        m_pBranchGeometry->ComputeExtents(cExtents);
        m_pLeafGeometry->ComputeExtents(cExtents);
        m_pFrondGeometry->ComputeExtents(cExtents);
        for (int i = 0; i < 3; ++i) {
            m_afBoundingBox[i] = cExtents.m_cMin[i];
            m_afBoundingBox[3 + i] = cExtents.m_cMax[i];
        }
        // Finds the box corner farthest from the vertical axis through the origin, seen from
        // above. With x from -3 to 1 and z from -4 to 2 that is (-3, -4) at distance 5, so entry 6
        // becomes 10.
        float fLargest = 0.0f;
        for (int xi : {0, 3})
            for (int zi : {2, 5}) {
                const float x = m_afBoundingBox[xi];
                const float z = m_afBoundingBox[zi];
                fLargest = std::max(fLargest, FastSqrt(x * x + z * z));
            }
        m_afBoundingBox[6] = 2.0f * fLargest;

        // Needs the finished bounding box, from which it takes the centre and radius.
        if (m_pProjectedShadow != nullptr) ComputeSelfShadowTexCoords();
        SetupHorizontalBillboard();
        // Set as the very last step, so a step that throws leaves the flag false and the function
        // returns false.
        m_bComputed = true;
        return true;
    });
    return m_bComputed;
}

// Throws when an engine is missing, so callers run it inside a ZovGuard() block, as Compute() and
// ComputeLeafStaticLighting() do.
void CRurizIzavER::LightLeavesStatically() {
    if (m_pLightingEngine == nullptr || m_pEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
    const int nLeafLists =
        m_pEngine->m_pLeafLods != nullptr ? static_cast<int>(st_array_count(m_pEngine->m_pLeafLods)) : 0;
    const stVec3 cCenter((m_afBoundingBox[0] + m_afBoundingBox[3]) * 0.5f,
                         (m_afBoundingBox[1] + m_afBoundingBox[4]) * 0.5f,
                         (m_afBoundingBox[2] + m_afBoundingBox[5]) * 0.5f);
    m_pLightingEngine->ComputeLeafStaticLighting(cCenter, m_pEngine->m_pLeafLods, nLeafLists);
}

void CRurizIzavER::ComputeLeafStaticLighting() {
    ZovGuard("CRurizIzavER::ComputeLeafStaticLighting", false, [&] {
        LightLeavesStatically();
        return true;
    });
}

void CRurizIzavER::ComputeSelfShadowTexCoords() {
    if (m_pBranchGeometry == nullptr || m_pFrondGeometry == nullptr || m_pProjectedShadow == nullptr) return;
    const stVec3 cMin(m_afBoundingBox[0], m_afBoundingBox[1], m_afBoundingBox[2]);
    const stVec3 cMax(m_afBoundingBox[3], m_afBoundingBox[4], m_afBoundingBox[5]);
    const stVec3 cDiagonal(cMax.x - cMin.x, cMax.y - cMin.y, cMax.z - cMin.z);
    const stVec3 cCenter((cMin.x + cMax.x) * 0.5f, (cMin.y + cMax.y) * 0.5f, (cMin.z + cMax.z) * 0.5f);
    // Half the diagonal is the radius of the sphere around the box: sides of 2, 3 and 6 have a
    // diagonal of 7 and give 3.5.
    const float fRadius =
        FastSqrt(cDiagonal.x * cDiagonal.x + cDiagonal.y * cDiagonal.y + cDiagonal.z * cDiagonal.z) * 0.5f;
    // Stays null when the tree has no coordinate table, and is passed on like that.
    const float* pMap = m_pTexCoordTable != nullptr ? m_pTexCoordTable->m_afSelfShadowTexCoords : nullptr;
    m_pProjectedShadow->ComputeTexCoords(m_pBranchGeometry, cCenter, fRadius, pMap);
    m_pProjectedShadow->ComputeTexCoords(m_pFrondGeometry, cCenter, fRadius, pMap);
}

// Writes six floats, the minimum corner and then the maximum. The seventh stored value, the
// horizontal extent, is not handed out.
void CRurizIzavER::GetBoundingBox(float* pBounds) const {
    if (pBounds == nullptr) {
        g_strError = "GetBoundingBox() expects a non-NULL parameter";
        return;
    }
    std::memcpy(pBounds, m_afBoundingBox, 6 * sizeof(float));
}

// Releases what growth needed. A tree that has not been computed by then can no longer be.
void CRurizIzavER::DeleteTransientData() {
    if (m_pEngine == nullptr || !m_pEngine->m_bTransientData) {
        g_strError = "DeleteTransientData() called with no intact transient data";
        return;
    }
    m_pEngine->FreeTransientData();
}

// Copies the tree by saving it to a memory image and loading that into a new object. The caller
// owns the result; null means that saving, creating or loading failed.
CRurizIzavER* CRurizIzavER::Clone() const {
    unsigned int uiSize = 0;
    unsigned char* pImage = SaveTree(uiSize, false);
    if (pImage == nullptr) return nullptr;
    CRurizIzavER* pCopy = nullptr;
    ZovGuard("CRurizIzavER::Clone", false, [&] {
        pCopy = new CRurizIzavER;
        return true;
    });
    // A copy that loaded only in part is destroyed rather than returned.
    if (pCopy != nullptr && !pCopy->LoadTree(pImage, uiSize)) {
        delete pCopy;
        pCopy = nullptr;
    }
    // Reached whether or not the copy succeeded, so the image does not leak.
    ReleaseTreeImage(pImage);
    return pCopy;
}

void CRurizIzavER::ResetError() { g_strError.clear(); }

void CRurizIzavER::SetError(const char* pText) { g_strError = pText != nullptr ? pText : ""; }

const char* CRurizIzavER::Version() {
    // Static, so the returned pointer stays valid after the function returns.
    static std::string strVersion;
    strVersion = "RurizIzavER Version 4.1 (Unsupported Platform / Little-Endian Architecture)";
    strVersion += ", +Y Up Vector";
    return strVersion.c_str();
}

}  // namespace durizirir
