/*
 * Computes baked lighting on the CPU from a light table and enable flags shared by all engine
 * instances, combined with per-instance branch, leaf and frond materials. The table gets its start
 * values during static initialisation, after which callers may overwrite single lights. One path
 * lights a single vertex and writes four colour floats; the other walks lists of billboard leaves
 * and changes them in place. Both use the same helpers for light direction, falloff and facing,
 * which read a light as a flat row of floats.
 */
#include "durizirir/lighting_engine.hpp"

#include <algorithm>

namespace durizirir {

namespace {
struct SDefaultLights {
    float m_afTable[CLightingEngine::c_nNumLights][CLightingEngine::c_nLightSize];
    SDefaultLights() : m_afTable{} {
        for (auto& a : m_afTable) {
            // Read by the helpers below as position 0-2, diffuse 3-5, ambient 6-8, positional flag
            // 12 and falloff terms 13-15. The start light is thus white, at the origin, with
            // falloff 1 / (1 + 0 + 0) = 1 at any distance.
            const float afLight[CLightingEngine::c_nLightSize] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};
            std::copy(std::begin(afLight), std::end(afLight), a);
        }
    }
};

// Slots past the first six stay zero, including 9-11, which the lighting sums add without any
// falloff.
void set_material(float* m, float fDiffuse, float fAmbient) {
    std::fill(m, m + CLightingEngine::c_nMaterialSize, 0.0f);
    m[0] = m[1] = m[2] = fDiffuse;
    m[3] = m[4] = m[5] = fAmbient;
}

// A zero in slot 12 marks a directional light, whose first three floats already are the direction.
// The result is not of unit length; facing() normalises it.
stVec3 light_vector(const float* a, const stVec3& p) {
    const stVec3 l(a[0], a[1], a[2]);
    return a[12] != 0.0f ? l - p : l;
}

// 1 / (constant + linear r + quadratic r^2) for a positional light.
float attenuation(const float* a, const stVec3& p, bool bGuardZero) {
    if (a[12] == 0.0f) return 1.0f;
    const stVec3 d = stVec3(a[0], a[1], a[2]) - p;
    const float r = FastSqrt(d.Dot(d));
    // With terms 1, 0.5 and 0 at distance 2, q is 2 and the light arrives at half strength.
    const float q = a[13] + a[14] * r + a[15] * r * r;
    if (bGuardZero && q == 0.0f) return 1.0f;
    return 1.0f / q;
}

// Takes l by value because Normalize changes it in place. The result is a cosine only if n has
// unit length.
float facing(const stVec3& n, stVec3 l) {
    l.Normalize();
    return n.Dot(l);
}
}  // namespace

bool CLightingEngine::m_abLightEnabled[c_nNumLights] = {};
float CLightingEngine::m_afLightAttributes[c_nNumLights][c_nLightSize] = {};

namespace {
// Fills the class-wide table with its start values before main runs.
const bool g_bLightsInitialised = [] {
    // Runs as a dynamic initialiser, so attributes set earlier by another file's static
    // initialiser would be overwritten here.
    const SDefaultLights c;
    for (int i = 0; i < CLightingEngine::c_nNumLights; ++i)
        std::copy(std::begin(c.m_afTable[i]), std::end(c.m_afTable[i]), CLightingEngine::m_afLightAttributes[i]);
    return true;
}();
}  // namespace

CLightingEngine::CLightingEngine() {
    (void)g_bLightsInitialised;
    set_material(m_afBranchMaterial, 0.8f, 0.2f);
    set_material(m_afLeafMaterial, 1.0f, 0.5f);
    set_material(m_afFrondMaterial, 1.0f, 0.5f);
}

// Copies c_nLightSize floats, so the caller's array may go away afterwards. A bad index or null
// pointer is ignored, and the light is not switched on by this call.
void CLightingEngine::SetLightAttributes(int nLight, const float* pAttributes) {
    if (nLight < 0 || nLight >= c_nNumLights || pAttributes == nullptr) return;
    std::copy(pAttributes, pAttributes + c_nLightSize, m_afLightAttributes[nLight]);
}

const float* CLightingEngine::Material(EMaterial eMaterial) const {
    if (eMaterial == LEAF_MATERIAL) return m_afLeafMaterial;
    if (eMaterial == FROND_MATERIAL) return m_afFrondMaterial;
    return m_afBranchMaterial;
}

void CLightingEngine::ComputeStandardStaticLighting(const float* pNormal, const float* pPosition, float* pColor,
                                                    EMaterial eMaterial) const {
    const float* m = Material(eMaterial);
    const stVec3 n(pNormal[0], pNormal[1], pNormal[2]);
    const stVec3 p(pPosition[0], pPosition[1], pPosition[2]);
    float afColor[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < c_nNumLights; ++i) {
        if (!m_abLightEnabled[i]) continue;
        const float* a = m_afLightAttributes[i];
        const float d = std::max(0.0f, facing(n, light_vector(a, p)));
        const float k = attenuation(a, p, false);
        // For a start light, the branch material and a facing of 0.5, each channel gains (1 * 0.8
        // * 0.5 + 0 * 0.2) * 1 + 0 = 0.4.
        for (int c = 0; c < 3; ++c) afColor[c] += (a[3 + c] * m[c] * d + a[6 + c] * m[3 + c]) * k + m[9 + c];
    }
    // Clamping waits until all lights are summed, so the order of the lights does not cut off any
    // contribution. pColor needs room for four floats.
    for (int c = 0; c < 3; ++c) pColor[c] = std::clamp(afColor[c], 0.0f, 1.0f);
    pColor[3] = 1.0f;
}

void CLightingEngine::ComputeLeafStaticLighting(const stVec3& cCenter, st_vector<CBillboardLeaf>* pLeafLists,
                                                int nNumLists) const {
    // The style is a bit set: 1 recolours the corners, 2 calls AdjustStaticLighting, and 3 does
    // both.
    if (m_eLeafLightingMethod != 1 || m_eStaticLightingStyle == 0 || nNumLists <= 0 || pLeafLists == nullptr) return;
    const float adj = m_fLeafLightingAdjustment;
    const float* m = m_afLeafMaterial;
    for (int l = 0; l < nNumLists; ++l) {
        for (CBillboardLeaf& leaf : pLeafLists[l]) {
            stVec3 cBrightest;
            for (int corner = 0; corner < 4; ++corner) {
                const stVec3 n = leaf.m_acNormals[corner];
                // The corner's present colour stands in for the diffuse slots of the leaf
                // material.
                const stVec3 cCurrent = leaf.GetColor(corner);
                float fBest = -1.0f;
                float afColor[3] = {0.0f, 0.0f, 0.0f};
                for (int i = 0; i < c_nNumLights; ++i) {
                    if (!m_abLightEnabled[i]) continue;
                    const float* a = m_afLightAttributes[i];
                    const float d = facing(n, light_vector(a, leaf.m_cPosition));
                    // On a tie the later light wins.
                    if (d >= fBest) {
                        fBest = d;
                        cBrightest = stVec3(a[0], a[1], a[2]);
                    }
                    // This test comes after the brightest-light search because style 2 needs that
                    // result even when no corner is recoloured.
                    if ((m_eStaticLightingStyle & 1) == 0) continue;
                    // The adjustment lifts the floor of the diffuse term: with adj 0.25, a facing
                    // of 0.6 gives 0.75 * 0.6 + 0.25 = 0.7, and a corner turned away still gets
                    // 0.25.
                    const float e = (1.0f - adj) * std::max(0.0f, d) + adj;
                    const float k = attenuation(a, leaf.m_cPosition, true);
                    for (int c = 0; c < 3; ++c)
                        afColor[c] += (a[3 + c] * cCurrent[c] * e + a[6 + c] * m[3 + c]) * k + m[9 + c];
                }
                if ((m_eStaticLightingStyle & 1) != 0) {
                    const stVec3 cLit(std::clamp(afColor[0], 0.0f, 1.0f), std::clamp(afColor[1], 0.0f, 1.0f),
                                      std::clamp(afColor[2], 0.0f, 1.0f));
                    leaf.SetColor(cLit, corner, true);
                }
            }
            if ((m_eStaticLightingStyle & 2) != 0) leaf.AdjustStaticLighting(cCenter, cBrightest, adj);
        }
    }
}

}  // namespace durizirir
