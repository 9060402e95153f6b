// The tree object's small settings and queries: lighting methods and
// materials, the class-wide lights, size, seed, texture names, user data and
// collision objects.

#include <algorithm>
#include <cstddef>

#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

namespace {

// Runs a setter that Compute fixes: after Compute only the message is
// stored; before it the change is made on the lighting engine.
template <class F>
void before_compute(bool bComputed, CLightingEngine* pLighting, const char* pLabel, const char* pRefusal, F&& fSet) {
    // The lambda returns true only when the change was made. A refusal returns false with the
    // message in g_strError, while a missing lighting engine is raised as an exception inside the
    // guard. The setters below pass their own name as the label, so a new setter needs its own
    // label and refusal text.
    ZovGuard(pLabel, false, [&] {
        // This test comes before the null check, so a computed tree without a lighting engine gets
        // the refusal message and not the exception.
        if (bComputed) {
            g_strError = pRefusal;
            return false;
        }
        if (pLighting == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        fSet(*pLighting);
        return true;
    });
}

// Copies c_nMaterialSize floats, so the caller's array must hold at least that many. A null
// pointer leaves the stored material as it was, and the setter that called this still counts as
// successful, with no message.
void copy_material(float* pTo, const float* pFrom) {
    if (pFrom != nullptr) std::copy(pFrom, pFrom + CLightingEngine::c_nMaterialSize, pTo);
}

}  // namespace

// The value is stored without a range check. The lambda runs before before_compute returns, so
// capturing eMethod by reference is sound.
void CRurizIzavER::SetBranchLightingMethod(ELightingMethod eMethod) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetBranchLightingMethod",
                   "SetBranchLightingMethod() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { l.m_eBranchLightingMethod = eMethod; });
}

// Unlike the branch and frond setters, this one has a second place to update: the leaf geometry
// keeps its own static-lighting flag, which must follow the engine's method.
void CRurizIzavER::SetLeafLightingMethod(ELightingMethod eMethod) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetLeafLightingMethod",
                   "SetLeafLightingMethod() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) {
                       l.m_eLeafLightingMethod = eMethod;
                       // Set inside the guarded lambda, so a refused call changes neither the
                       // engine nor the geometry. The flag is true for method 1 and false for any
                       // other value; a tree without leaf geometry just skips it.
                       if (m_pLeafGeometry != nullptr) m_pLeafGeometry->m_bStaticLighting = eMethod == 1;
                   });
}

void CRurizIzavER::SetFrondLightingMethod(ELightingMethod eMethod) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetFrondLightingMethod",
                   "SetFrondLightingMethod() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { l.m_eFrondLightingMethod = eMethod; });
}

// The getters work before and after Compute. Without a lighting engine the method getters return
// 0, which a caller cannot tell apart from a stored 0.
ELightingMethod CRurizIzavER::GetBranchLightingMethod() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_eBranchLightingMethod : 0;
}

ELightingMethod CRurizIzavER::GetLeafLightingMethod() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_eLeafLightingMethod : 0;
}

ELightingMethod CRurizIzavER::GetFrondLightingMethod() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_eFrondLightingMethod : 0;
}

// One style is stored per lighting engine; there are no separate values for branches, leaves and
// fronds as there are for the methods.
void CRurizIzavER::SetStaticLightingStyle(EStaticLightingStyle eStyle) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetStaticLightingStyle",
                   "SetStaticLightingStyle() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { l.m_eStaticLightingStyle = eStyle; });
}

EStaticLightingStyle CRurizIzavER::GetStaticLightingStyle() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_eStaticLightingStyle : 0;
}

// The adjustment is stored exactly as given, with no clamping, so a reader of
// m_fLeafLightingAdjustment cannot assume a range.
void CRurizIzavER::SetLeafLightingAdjustment(float fAdjustment) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetLeafLightingAdjustment",
                   "SetLeafLightingAdjustment() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { l.m_fLeafLightingAdjustment = fAdjustment; });
}

float CRurizIzavER::GetLeafLightingAdjustment() const {
    // Without a lighting engine the answer is 0.5, not 0 as in the getters above.
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_fLeafLightingAdjustment : 0.5f;
}

// The floats are copied during the call, so the caller may reuse or free its array afterwards.
// Passing null before Compute changes nothing and reports nothing.
void CRurizIzavER::SetBranchMaterial(const float* pMaterial) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetBranchMaterial",
                   "SetBranchMaterial() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { copy_material(l.m_afBranchMaterial, pMaterial); });
}

void CRurizIzavER::SetLeafMaterial(const float* pMaterial) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetLeafMaterial",
                   "SetLeafMaterial() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { copy_material(l.m_afLeafMaterial, pMaterial); });
}

void CRurizIzavER::SetFrondMaterial(const float* pMaterial) {
    before_compute(m_bComputed, m_pLightingEngine, "CRurizIzavER::SetFrondMaterial",
                   "SetFrondMaterial() has no effect after Compute() has been called",
                   [&](CLightingEngine& l) { copy_material(l.m_afFrondMaterial, pMaterial); });
}

// Hands out the lighting engine's own storage, not a copy. The pointer is good only while that
// engine lives, and a later SetBranchMaterial shows through it. The result is null if there is no
// lighting engine, so callers must test it.
const float* CRurizIzavER::GetBranchMaterial() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_afBranchMaterial : nullptr;
}

const float* CRurizIzavER::GetLeafMaterial() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_afLeafMaterial : nullptr;
}

const float* CRurizIzavER::GetFrondMaterial() const {
    return m_pLightingEngine != nullptr ? m_pLightingEngine->m_afFrondMaterial : nullptr;
}

// The light table has eight entries; a larger number would reach past it.
void CRurizIzavER::SetLightState(unsigned int uiLight, bool bEnabled) {
    // The table belongs to the class, so a change here is seen by every tree and is not blocked by
    // Compute. The index is unsigned, so a caller's -1 arrives as a huge number and fails this one
    // test. A bad index is ignored without a message.
    if (uiLight < static_cast<unsigned int>(CLightingEngine::c_nNumLights))
        CLightingEngine::m_abLightEnabled[uiLight] = bEnabled;
}

bool CRurizIzavER::GetLightState(unsigned int uiLight) {
    // The range test must stay on the left: && stops there for a bad index, so the table is not
    // read out of bounds and the light is reported as off.
    return uiLight < static_cast<unsigned int>(CLightingEngine::c_nNumLights) &&
           CLightingEngine::m_abLightEnabled[uiLight];
}

// Only the index is checked here; pAttributes is handed on as it is.
void CRurizIzavER::SetLightAttributes(unsigned int uiLight, const float* pAttributes) {
    if (uiLight < static_cast<unsigned int>(CLightingEngine::c_nNumLights))
        CLightingEngine::SetLightAttributes(static_cast<int>(uiLight), pAttributes);
}

const float* CRurizIzavER::GetLightAttributes(unsigned int uiLight) {
    // The pointer leads into the class-wide table itself, so it shows later changes to that light.
    // A bad index gives null.
    return uiLight < static_cast<unsigned int>(CLightingEngine::c_nNumLights)
               ? CLightingEngine::m_afLightAttributes[uiLight]
               : nullptr;
}

void CRurizIzavER::GetLightShaderParams(SLightShaderParams& sParams) const {
    // Stored in the order of the file's tokens 30002 ... 30009; handed out
    // with 30005 first.
    static constexpr int c_anOrder[8] = {3, 0, 1, 2, 4, 5, 6, 7};
    // The order table holds source positions: output 0 comes from stored value 3, outputs 1 to 3
    // from stored values 0 to 2, and 4 to 7 keep their places. Reordering either side means
    // changing c_anOrder too.
    for (int i = 0; i < 8; ++i) sParams.m_afValues[i] = m_afLightShaderParams[c_anOrder[i]];
}

// Depends on the engine's transient data, not on m_bComputed, so Compute alone does not block it.
void CRurizIzavER::SetTreeSize(float fSize, float fVariance) {
    ZovGuard("CRurizIzavER::SetTreeSize", false, [&] {
        if (m_pEngine == nullptr || !m_pEngine->m_bTransientData) {
            g_strError = "SetTreeSize() has no effect after DeleteTransientData() has been called";
            return false;
        }
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // sizes. The variance is passed on unchecked.
        if (!(fSize > 0.0f)) {
            g_strError = "SetTreeSize() is only valid for size values greater than 0.0";
            return false;
        }
        m_pEngine->SetSize(fSize, fVariance);
        return true;
    });
}

void CRurizIzavER::GetTreeSize(float& fSize, float& fVariance) const {
    // Without an engine both outputs keep whatever the caller had in them, so callers should
    // initialise them first.
    if (m_pEngine != nullptr) m_pEngine->GetSize(fSize, fVariance);
}

unsigned int CRurizIzavER::GetSeed() const {
    // The seed counts as available only while the transient data exists. Afterwards the result is
    // 0, the same as a genuine seed of 0, and no message is stored.
    if (m_pEngine == nullptr || !m_pEngine->m_bTransientData) return 0;
    return static_cast<unsigned int>(m_pEngine->m_sTreeInfo.m_nSeed);
}

// Returns the tree's own pointer, which may be null; the caller does not take ownership.
const char* CRurizIzavER::GetUserData() const { return m_pUserData; }

void CRurizIzavER::SetLeafTextureFilename(unsigned int uiIndex, const char* pFilename) {
    ZovGuard("CRurizIzavER::SetLeafTextureFilename", false, [&] {
        if (m_pEngine == nullptr || !m_pEngine->m_bTransientData) {
            g_strError = "SetLeafTextureFilename() has no effect after DeleteTransientData() has been called";
            return false;
        }
        // This method does not check uiIndex or pFilename; both go to the engine unchanged.
        m_pEngine->SetLeafTextureFilename(uiIndex, pFilename);
        return true;
    });
}

void CRurizIzavER::SetBranchTextureFilename(const char* pFilename) {
    ZovGuard("CRurizIzavER::SetBranchTextureFilename", false, [&] {
        if (m_pEngine == nullptr || !m_pEngine->m_bTransientData) {
            g_strError = "SetBranchTextureFilename() has no effect after DeleteTransientData() has been called";
            return false;
        }
        m_pEngine->SetBranchTextureFilename(pFilename);
        return true;
    });
}

void CRurizIzavER::SetFrondTextureFilename(unsigned int uiIndex, const char* pFilename) {
    ZovGuard("CRurizIzavER::SetFrondTextureFilename", false, [&] {
        // Indexes past the frond textures are ignored.
        if (m_pFrondEngine == nullptr || uiIndex >= m_pFrondEngine->m_vTextures.size()) return false;
        // The null test keeps a null pointer out of the string assignment.
        m_pFrondEngine->m_vTextures[uiIndex].m_strName = pFilename != nullptr ? pFilename : "";
        return true;
    });
}

const char* CRurizIzavER::GetTextureLayerName(ETextureLayers eLayer) {
    static constexpr const char* c_apNames[TL_NUM_TEX_LAYERS] = {"Diffuse",  "Detail", "Normal", "Height",
                                                                 "Specular", "User 1", "User 2", "Shadow"};
    // Widened to a signed 64-bit value so that both range checks work whatever integer type lies
    // behind the enum. A value of 2 gives "Normal", while -1 gives "Unknown".
    const auto n = static_cast<std::int64_t>(eLayer);
    return n >= 0 && n < TL_NUM_TEX_LAYERS ? c_apNames[n] : "Unknown";
}

// A missing list and an empty list both count as 0, so GetCollisionObject needs only one test for
// the two cases.
unsigned int CRurizIzavER::GetNumCollisionObjects() const {
    return m_pCollisionObjects != nullptr ? static_cast<unsigned int>(m_pCollisionObjects->size()) : 0u;
}

// On either error the outputs are left untouched and only g_strError tells the caller. Each
// non-null array must have room for three floats; a null one is skipped, so a caller can ask for
// just the parts it needs.
void CRurizIzavER::GetCollisionObject(unsigned int uiIndex, ECollisionObjectType& eType, float* pPosition,
                                      float* pDimensions, float* pSupplemental) const {
    const unsigned int uiCount = GetNumCollisionObjects();
    if (uiCount == 0) {
        g_strError = "no collision objects are stored with this tree";
        return;
    }
    if (uiIndex >= uiCount) {
        // The second number is the count, as callers have always read it.
        g_strError = ZovFormatString("collision object index (%d) exceeds maximum index (%d)", static_cast<int>(uiIndex),
                                     static_cast<int>(uiCount));
        return;
    }
    // The list pointer can be followed here without another test, because a count above 0 means
    // that it is not null.
    const SShape& c = (*m_pCollisionObjects)[uiIndex];
    eType = c.m_eType;
    if (pPosition != nullptr) std::copy(c.m_afPosition, c.m_afPosition + 3, pPosition);
    if (pDimensions != nullptr) std::copy(c.m_afDimensions, c.m_afDimensions + 3, pDimensions);
    if (pSupplemental != nullptr) std::copy(c.m_afSupplemental, c.m_afSupplemental + 3, pSupplemental);
}

}  // namespace durizirir
