/*
 * Builds tree objects, lets several of them share one set of engines and geometry, and tears that
 * set down. Construction makes the parts in dependency order and starts a shared count at one.
 * MakeInstance copies the object, attaches instance info and raises that count; the destructor
 * lowers it and calls ReleaseParts at zero. A second, static count covers trees and instances
 * alike and tells when the global list of non-instance trees can be freed. NotifyAllTreesOfEvent
 * walks that list to mark cached data stale.
 */
#include "durizirir/tree_object.hpp"

#include <algorithm>

#include "durizirir/branch.hpp"
#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/map_bank.hpp"
#include "durizirir/projected_shadow.hpp"
#include "durizirir/simple_billboard.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/wind_engine.hpp"

namespace durizirir {

// When set, every second value of the billboard texture coordinates changes sign both on load and
// on save, so it has to hold the same value for both.
bool CRurizIzavER::m_bTextureFlip = false;
unsigned int CRurizIzavER::m_uiAllRefCount = 0;

namespace {
// Every live tree object that is not an instance, in order of construction.
st_vector<CRurizIzavER*>* g_pUniqueTrees = nullptr;

// A null list and an absent tree are both accepted; the constructor's failure path needs this
// because the throw may come before the push_back.
void remove_first(st_vector<CRurizIzavER*>* pList, const CRurizIzavER* pTree) {
    if (pList == nullptr) return;
    auto it = std::find(pList->begin(), pList->end(), pTree);
    if (it != pList->end()) pList->erase(it);
}
}  // namespace

CRurizIzavER::CRurizIzavER() {
    // A part that cannot be made fails the construction as a whole: the
    // error text is set, the parts made so far are released and the
    // exception reaches the caller, so no object with null parts exists.
    try {
        // The wind engine comes first because the geometries take its pointer, and the branch
        // geometry precedes the tree engine for the same reason.
        m_pWindEngine = ZovNew<CWindEngine>();
        m_pBranchGeometry = ZovNew<CIndexedGeometry>(m_pWindEngine, false);
        m_pEngine = ZovNew<CTreeEngine>(m_pBranchGeometry);
        m_pLightingEngine = ZovNew<CLightingEngine>();
        m_pLeafGeometry = ZovNew<CLeafGeometry>(m_pWindEngine);
        m_pSimpleBillboard = ZovNew<CSimpleBillboard>();
        m_pFrondEngine = ZovNew<CFrondEngine>();
        // Fronds keep their own coordinates and maps so the frond maps can be
        // laid onto them again.
        m_pFrondGeometry = ZovNew<CIndexedGeometry>(m_pWindEngine, true);
        // Each new tree overwrites this static, so it refers to the tree built last.
        CBranch::m_pLightingEngine = m_pLightingEngine;
        m_pMapBank = ZovNew<CMapBank>();
        m_pSharedRefCount = ZovNew<unsigned int>(1u);
        m_pInstances = ZovNew<st_vector<CRurizIzavER*>>();
        if (g_pUniqueTrees == nullptr) g_pUniqueTrees = ZovNew<st_vector<CRurizIzavER*>>();
        g_pUniqueTrees->push_back(this);
        m_pLeafGeometry->m_pEngine = m_pEngine;
        // Raised as the last step, so the handler sees a count without this object: zero there
        // means that no other tree uses the list.
        ++m_uiAllRefCount;
    } catch (...) {
        ZovGuard("CRurizIzavER::CRurizIzavER( )", false, [] () -> bool { throw; });
        remove_first(g_pUniqueTrees, this);
        if (m_uiAllRefCount == 0) {
            ZovDelete(g_pUniqueTrees);
            g_pUniqueTrees = nullptr;
        }
        ReleaseParts();
        throw;
    }
}

CRurizIzavER::~CRurizIzavER() {
    if (m_pInstanceInfo != nullptr) {
        // Has to happen before ReleaseParts, which may delete m_pInstances.
        remove_first(m_pInstances, this);
        ZovDelete(m_pInstanceInfo);
        m_pInstanceInfo = nullptr;
    } else {
        remove_first(g_pUniqueTrees, this);
    }
    // A tree with two instances has a count of 3. Deleting the tree first leaves 2, and the parts
    // live on until the second instance goes.
    if (m_pSharedRefCount != nullptr && --*m_pSharedRefCount == 0) ReleaseParts();
    if (m_uiAllRefCount > 0 && --m_uiAllRefCount == 0) {
        ZovDelete(g_pUniqueTrees);
        g_pUniqueTrees = nullptr;
    }
}

CRurizIzavER* CRurizIzavER::MakeInstance() {
    CRurizIzavER* pNull = nullptr;
    return ZovGuard("CRurizIzavER::MakeInstance", pNull, [this] {
        if (m_pSharedRefCount == nullptr || m_pInstances == nullptr || m_pEngine == nullptr)
            throw ZovRuntimeError("the tree object is incomplete");
        auto* pInfo = ZovNew<SInstanceInfo>();
        pInfo->m_pParentTree = this;
        pInfo->m_afPosition[0] = m_pEngine->m_cPosition.x;
        pInfo->m_afPosition[1] = m_pEngine->m_cPosition.y;
        pInfo->m_afPosition[2] = m_pEngine->m_cPosition.z;
        // An instance made from another instance takes its lod level from that one, which also
        // becomes its parent.
        pInfo->m_fLodLevel = m_pInstanceInfo != nullptr ? m_pInstanceInfo->m_fLodLevel : m_pEngine->m_fLodLevel;
        CRurizIzavER* pInstance = nullptr;
        try {
            // Reserving first means the later push_back cannot throw and lose the new instance.
            m_pInstances->reserve(m_pInstances->size() + 1);
            pInstance = new CRurizIzavER(*this);
        } catch (...) {
            ZovDelete(pInfo);
            throw;
        }
        pInstance->m_pInstanceInfo = pInfo;
        m_pInstances->push_back(pInstance);
        ++*m_pSharedRefCount;
        ++m_uiAllRefCount;
        return pInstance;
    });
}

void CRurizIzavER::NotifyAllTreesOfEvent(int nEvent) {
    ZovGuard("CRurizIzavER::NotifyAllTreesOfEvent", false, [nEvent] {
        if (g_pUniqueTrees == nullptr) {
            g_pUniqueTrees = ZovNew<st_vector<CRurizIzavER*>>();
            return true;
        }
        // Instances are reached through the geometry they share.
        for (CRurizIzavER* pTree : *g_pUniqueTrees) {
            if (pTree == nullptr) continue;
            // Event 0 concerns wind, event 1 the leaf and billboard geometry; other values do
            // nothing.
            if (nEvent == 0) {
                pTree->MarkWindStale();
            } else if (nEvent == 1) {
                if (pTree->m_pLeafGeometry != nullptr) pTree->m_pLeafGeometry->Invalidate();
                if (pTree->m_pSimpleBillboard != nullptr) pTree->m_pSimpleBillboard->Invalidate();
            }
        }
        return true;
    });
}

CRurizIzavER* CRurizIzavER::InstanceOf() const {
    return m_pInstanceInfo != nullptr ? m_pInstanceInfo->m_pParentTree : nullptr;
}

// Users go before what they were built on: m_pEngine before m_pBranchGeometry, and both before
// m_pWindEngine. The statics are cleared on a match, so another tree's engines stay registered.
void CRurizIzavER::ReleaseParts() {
    if (CBranch::m_pLightingEngine == m_pLightingEngine) CBranch::m_pLightingEngine = nullptr;
    if (CBranch::m_pFrondEngine == m_pFrondEngine) CBranch::m_pFrondEngine = nullptr;
    ZovDelete(m_pMapBank);
    m_pMapBank = nullptr;
    ZovDelete(m_pTexCoordTable);
    ZovDelete(m_pProjectedShadow);
    ZovDelete(m_pCollisionObjects);
    st_delete_array(m_pUserData);
    st_delete_array(m_pLeafLodRecords);
    ZovDelete(m_pSimpleBillboard);
    m_pSimpleBillboard = nullptr;
    ZovDelete(m_pLeafGeometry);
    ZovDelete(m_pFrondGeometry);
    ZovDelete(m_pFrondEngine);
    ZovDelete(m_pLightingEngine);
    ZovDelete(m_pEngine);
    ZovDelete(m_pBranchGeometry);
    ZovDelete(m_pWindEngine);
    m_pTexCoordTable = nullptr;
    m_pProjectedShadow = nullptr;
    m_pCollisionObjects = nullptr;
    m_pUserData = nullptr;
    m_pLeafLodRecords = nullptr;
    m_pLeafGeometry = nullptr;
    m_pFrondGeometry = nullptr;
    m_pFrondEngine = nullptr;
    m_pLightingEngine = nullptr;
    m_pEngine = nullptr;
    m_pBranchGeometry = nullptr;
    m_pWindEngine = nullptr;
    ZovDelete(m_pSharedRefCount);
    m_pSharedRefCount = nullptr;
    ZovDelete(m_pInstances);
    m_pInstances = nullptr;
}

}  // namespace durizirir
