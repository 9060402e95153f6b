#pragma once
// Lighting methods and materials of one tree, and the static ("baked")
// lighting of branch and frond vertices and of leaves. The eight lights are
// shared by every tree of the process.

#include <cstdint>

#include "durizirir/billboard_leaf.hpp"
#include "durizirir/lighting_method.hpp"
#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"

namespace durizirir {

class CLightingEngine {
public:
    enum EMaterial : std::int32_t { BRANCH_MATERIAL = 0, LEAF_MATERIAL = 1, FROND_MATERIAL = 2 };

    static constexpr int c_nNumLights = 8;
    static constexpr int c_nMaterialSize = 13;
    static constexpr int c_nLightSize = 16;

    CLightingEngine();

    // Light numbers outside 0 ... 7 are ignored: the table has eight entries.
    static void SetLightAttributes(int nLight, const float* pAttributes);
    // rgb in [0, 1] and 1 into pColor[0 ... 3].
    void ComputeStandardStaticLighting(const float* pNormal, const float* pPosition, float* pColor,
                                       EMaterial eMaterial) const;
    // Rewrites the corner colours of every leaf of every list.
    void ComputeLeafStaticLighting(const stVec3& cCenter, st_vector<CBillboardLeaf>* pLeafLists, int nNumLists) const;

    ELightingMethod m_eBranchLightingMethod = 0;
    float m_afBranchMaterial[c_nMaterialSize] = {};
    ELightingMethod m_eLeafLightingMethod = 0;
    float m_afLeafMaterial[c_nMaterialSize] = {};
    float m_fLeafLightingAdjustment = 0.5f;
    EStaticLightingStyle m_eStaticLightingStyle = 0;
    ELightingMethod m_eFrondLightingMethod = 0;
    float m_afFrondMaterial[c_nMaterialSize] = {};

    static bool m_abLightEnabled[c_nNumLights];
    static float m_afLightAttributes[c_nNumLights][c_nLightSize];

private:
    [[nodiscard]] const float* Material(EMaterial eMaterial) const;
};

}  // namespace durizirir
