// The tree object's wind operations: the class-wide matrices and clock, the
// per-tree methods, strength and leaf angles, and processor-applied wind.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "durizirir/errors.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"

namespace durizirir {

namespace {

// A leaf's card number is a byte holding its rocking group, so more groups
// than a byte can count would only grow the card tables without use.
constexpr unsigned int c_uiMaxRockingGroups = 256;

// The discrete level of n levels for a level of detail (1 is the most
// detailed); out-of-range levels are caught by the geometry.
int discrete_level(float fLod, int n) {
    // Truncated in double and held inside the int range, so a wild level
    // (or NaN) cannot make the conversion undefined.
    const double x = static_cast<double>(n) * (1.0 - static_cast<double>(fLod));
    // With four levels, a level of detail of 1 gives 0, 0.5 gives 2, and 0.3 gives 2.8, cut to 2.
    // The first test is negated so that NaN lands in its branch, where x != x picks it out and
    // returns 0. The cast in the last branch is reached only by values that fit an int.
    const int k = !(x > -2147483648.0) ? (x != x ? 0 : std::numeric_limits<int>::min())
                  : x >= 2147483647.0 ? std::numeric_limits<int>::max()
                                      : static_cast<int>(x);
    // A level of detail of exactly 0 gives k == n, one past the last level, so it is pulled back:
    // 4 becomes 3. Other values outside the range pass through, and n == 0 gives -1, so the result
    // must not index an array unchecked.
    return k == n ? n - 1 : k;
}

}  // namespace

// Class-wide: the shared table is replaced, not resized, so matrices set earlier are lost and must
// be set again.
void CRurizIzavER::SetNumWindMatrices(int nCount) {
    ZovGuard("CRurizIzavER::SetNumWindMatrices", false, [&] {
        CWindEngine::SetNumWindMatrices(nCount);
        return true;
    });
}

void CRurizIzavER::SetWindMatrix(unsigned int uiIndex, const float* pMatrix) {
    ZovGuard("CRurizIzavER::SetWindMatrix", false, [&] {
        // The engine returns null on success and a message on refusal, so entering this branch
        // means that nothing was stored.
        if (const char* pRefusal = CWindEngine::SetWindMatrix(uiIndex, pMatrix)) {
            g_strError = pRefusal;
            return false;
        }
        // Sent only after a matrix was accepted, since the table is shared and the change concerns
        // every tree, not just one.
        NotifyAllTreesOfEvent(0);
        return true;
    });
}

// There is one clock for all trees. The new time is stored before the trees are notified, so
// anything that reacts to the event reads the new value.
void CRurizIzavER::SetTime(float fTime) {
    CWindEngine::SetTime(fTime);
    NotifyAllTreesOfEvent(0);
}

// Picks the part of the shared table that this tree uses. The range is checked against the table's
// size at the time of the call, so the table should have its final size first.
void CRurizIzavER::SetLocalMatrices(unsigned int uiStart, unsigned int uiSpan) {
    ZovGuard("CRurizIzavER::SetLocalMatrices", false, [&] {
        if (m_bComputed) {
            g_strError = "SetLocalMatrices() has no effect after Compute() has been called";
            return false;
        }
        if (m_pWindEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        // The engine also refuses a span of 0 and a range that wraps past
        // the top of the unsigned range: both would leave matrix numbers
        // outside the table.
        if (!m_pWindEngine->SetLocalMatrices(uiStart, uiSpan)) {
            g_strError = CWindEngine::c_pszLocalRange;
            return false;
        }
        return true;
    });
}

void CRurizIzavER::GetLocalMatrices(unsigned int& uiStart, unsigned int& uiSpan) const {
    // Without a wind engine the two outputs keep the caller's values.
    if (m_pWindEngine != nullptr) m_pWindEngine->GetLocalMatrices(uiStart, uiSpan);
}

namespace {

// Branches and fronds take a new method the same way: leaving processor
// wind puts the rest positions back once, for level 0.
void set_indexed_wind_method(CWindEngine& cWind, CIndexedGeometry* pGeometry,
                             CRurizIzavER::EWindMethod CWindEngine::*pMethod, CRurizIzavER::EWindMethod eMethod) {
    // The old method is read through pMethod, so this must come before the assignment below;
    // afterwards the change from WIND_CPU could no longer be seen. Setting WIND_NONE twice
    // restores only once, because the second call finds WIND_NONE already stored.
    if (pGeometry != nullptr && eMethod == CRurizIzavER::WIND_NONE && cWind.*pMethod == CRurizIzavER::WIND_CPU) {
        // The effect is marked out of date before it is computed again. At this point the geometry
        // still holds its old m_eWindMethod.
        pGeometry->m_bWindEffectCurrent = false;
        pGeometry->ComputeWindEffect(0);
    }
    // The method is kept in two places, the wind engine and the geometry, and they must agree. The
    // engine's copy is set even when the tree has no such geometry.
    cWind.*pMethod = eMethod;
    if (pGeometry != nullptr) {
        pGeometry->m_eWindMethod = eMethod;
        pGeometry->m_bWindData = eMethod != CRurizIzavER::WIND_NONE;
    }
}

}  // namespace

// The pointer to member tells the shared helper which of the engine's method fields to read and
// write, so branches and fronds cannot drift apart.
void CRurizIzavER::SetBranchWindMethod(EWindMethod eMethod) {
    ZovGuard("CRurizIzavER::SetBranchWindMethod", false, [&] {
        if (m_bComputed) {
            g_strError = "SetBranchWindMethod() has no effect after Compute() has been called";
            return false;
        }
        if (m_pWindEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        set_indexed_wind_method(*m_pWindEngine, m_pBranchGeometry, &CWindEngine::m_eBranchWindMethod, eMethod);
        return true;
    });
}

void CRurizIzavER::SetFrondWindMethod(EWindMethod eMethod) {
    ZovGuard("CRurizIzavER::SetFrondWindMethod", false, [&] {
        if (m_bComputed) {
            g_strError = "SetFrondWindMethod() has no effect after Compute() has been called";
            return false;
        }
        if (m_pWindEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        set_indexed_wind_method(*m_pWindEngine, m_pFrondGeometry, &CWindEngine::m_eFrondWindMethod, eMethod);
        return true;
    });
}

// Does not use the shared helper: leaf geometry takes only the wind-data flag, and no rest
// positions are put back here.
void CRurizIzavER::SetLeafWindMethod(EWindMethod eMethod) {
    ZovGuard("CRurizIzavER::SetLeafWindMethod", false, [&] {
        if (m_bComputed) {
            g_strError = "SetLeafWindMethod() has no effect after Compute() has been called";
            return false;
        }
        if (m_pWindEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        m_pWindEngine->m_eLeafWindMethod = eMethod;
        if (m_pLeafGeometry != nullptr) m_pLeafGeometry->m_bWindData = eMethod != WIND_NONE;
        return true;
    });
}

// Without a wind engine the answer is WIND_NONE, the same as for a tree whose wind is switched
// off.
CRurizIzavER::EWindMethod CRurizIzavER::GetBranchWindMethod() const {
    return m_pWindEngine != nullptr ? m_pWindEngine->m_eBranchWindMethod : WIND_NONE;
}

CRurizIzavER::EWindMethod CRurizIzavER::GetFrondWindMethod() const {
    return m_pWindEngine != nullptr ? m_pWindEngine->m_eFrondWindMethod : WIND_NONE;
}

CRurizIzavER::EWindMethod CRurizIzavER::GetLeafWindMethod() const {
    return m_pWindEngine != nullptr ? m_pWindEngine->m_eLeafWindMethod : WIND_NONE;
}

// Can be switched after Compute, unlike the wind methods. Without a wind engine the call does
// nothing.
void CRurizIzavER::SetLeafRockingState(bool bRocking) {
    if (m_pWindEngine != nullptr) m_pWindEngine->m_bLeafRocking = bRocking;
}

bool CRurizIzavER::GetLeafRockingState() const { return m_pWindEngine != nullptr && m_pWindEngine->m_bLeafRocking; }

void CRurizIzavER::SetNumLeafRockingGroups(unsigned int uiGroups) {
    ZovGuard("CRurizIzavER::SetNumLeafRockingGroups", false, [&] {
        if (m_bComputed) {
            g_strError = "SetNumLeafRockingGroups() has no effect after Compute() has been called";
            return false;
        }
        if (m_pEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        // Clamped as an unsigned number before the cast, so the result lies in 1 to 256: 0 becomes
        // 1 and 1000 becomes 256. The count goes to the tree engine's leaf info, not to the wind
        // engine.
        m_pEngine->m_sLeafInfo.m_nNumRockingGroups = static_cast<int>(std::clamp(uiGroups, 1u, c_uiMaxRockingGroups));
        return true;
    });
}

void CRurizIzavER::SetWindStrength(float fStrength, float fOldStrength, float fOldPhase) {
    ZovGuard("CRurizIzavER::SetWindStrength", false, [&] {
        // Written so that NaN is refused along with negative strengths.
        if (!(fStrength >= 0.0f)) {
            g_strError = "SetWindStrength() expects new wind strength >= 0.0";
            return false;
        }
        if (m_pWindEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        // Exactly -1 stands for "use the current value". Both defaults must be read before the
        // engine call below, which overwrites the strength and phase. With a current strength of
        // 0.4, passing -1 makes 0.4 the old strength.
        if (fOldStrength == -1.0f) fOldStrength = m_pWindEngine->m_fStrength;
        if (fOldPhase == -1.0f) fOldPhase = m_pWindEngine->m_fRockPhase;
        m_pWindEngine->SetWindStrength(fStrength, fOldStrength, fOldPhase);
        // Only marks results as out of date; the new positions are worked out later, so several
        // changes in a row do not each cost a recomputation.
        MarkWindStale();
        return true;
    });
}

float CRurizIzavER::GetWindStrength() const { return m_pWindEngine != nullptr ? m_pWindEngine->m_fStrength : 0.0f; }

// The wind engine keeps the two angle pointers and does not copy the arrays. The caller must keep
// both alive, with uiCount entries each, until they are replaced or the strength is set through
// SetWindStrength.
void CRurizIzavER::SetWindStrengthAndLeafAngles(float fStrength, const float* pAnglesX, const float* pAnglesY,
                                                unsigned int uiCount) {
    ZovGuard("CRurizIzavER::SetWindStrengthAndLeafAngles", false, [&] {
        if (!(fStrength >= 0.0f)) {
            g_strError = "SetWindStrength() expects new wind strength >= 0.0";
            return false;
        }
        if (m_pWindEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        m_pWindEngine->SetWindStrengthAndLeafAngles(fStrength, pAnglesX, pAnglesY, uiCount);
        MarkWindStale();
        return true;
    });
}

void CRurizIzavER::ResetLeafWindState() {
    if (m_pWindEngine != nullptr) m_pWindEngine->ResetLeafWindState();
}

// Branches and fronds are marked only under WIND_CPU. Leaves are also marked while rocking is on,
// whatever their wind method.
void CRurizIzavER::MarkWindStale() {
    if (m_pWindEngine == nullptr) return;
    if (m_pWindEngine->m_eBranchWindMethod == WIND_CPU && m_pBranchGeometry != nullptr)
        m_pBranchGeometry->m_bWindEffectCurrent = false;
    if (m_pWindEngine->m_eFrondWindMethod == WIND_CPU && m_pFrondGeometry != nullptr)
        m_pFrondGeometry->m_bWindEffectCurrent = false;
    if ((m_pWindEngine->m_eLeafWindMethod == WIND_CPU || m_pWindEngine->m_bLeafRocking) && m_pLeafGeometry != nullptr)
        m_pLeafGeometry->Invalidate();
}

float CRurizIzavER::WindLodLevel() const {
    // A tree with its own instance info uses that level alone and skips the search through the
    // sharing trees.
    if (m_pInstanceInfo != nullptr) return m_pInstanceInfo->m_fLodLevel;
    float fLod = m_pEngine != nullptr ? m_pEngine->m_fLodLevel : 1.0f;
    // A shared tree is deformed for the most detailed level any user draws.
    if (m_pSharedRefCount != nullptr && *m_pSharedRefCount > 1 && m_pInstances != nullptr)
        for (const CRurizIzavER* pInstance : *m_pInstances)
            if (pInstance != nullptr && pInstance->m_pInstanceInfo != nullptr)
                fLod = std::max(fLod, pInstance->m_pInstanceInfo->m_fLodLevel);
    // For example, if the engine holds 0.3 and two instances draw at 0.6 and 0.8, the result is
    // 0.8. Null list entries and instances without info are passed over.
    return fLod;
}

// Each part needs its flag, the WIND_CPU method and its geometry; otherwise it is skipped
// silently.
void CRurizIzavER::ComputeWindEffects(bool bBranches, bool bLeaves, bool bFronds) {
    ZovGuard("CRurizIzavER::ComputeWindEffects", false, [&] {
        if (m_pWindEngine == nullptr || m_pEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        // Worked out once, so branches and fronds follow the same level of detail. Their discrete
        // levels can still differ, because each has its own number of levels.
        const float fLod = WindLodLevel();
        if (bBranches && m_pWindEngine->m_eBranchWindMethod == WIND_CPU && m_pBranchGeometry != nullptr)
            m_pBranchGeometry->ComputeWindEffect(discrete_level(fLod, m_pEngine->m_nNumBranchLods));
        if (bFronds && m_pWindEngine->m_eFrondWindMethod == WIND_CPU && m_pFrondGeometry != nullptr)
            m_pFrondGeometry->ComputeWindEffect(discrete_level(fLod, m_nNumFrondLods));
        if (bLeaves && m_pWindEngine->m_eLeafWindMethod == WIND_CPU && m_pLeafGeometry != nullptr)
            m_pLeafGeometry->Invalidate();
        return true;
    });
}

}  // namespace durizirir
