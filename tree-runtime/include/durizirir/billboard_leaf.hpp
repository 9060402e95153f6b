#pragma once
// One leaf made by growth: where it sits, its card frame per corner, its
// corner colours, dimming, rocking group and wind data.

#include <cstdint>

#include "durizirir/math.hpp"

namespace durizirir {

class CBillboardLeaf {
public:
    CBillboardLeaf() = default;
    CBillboardLeaf(const stVec3& cPosition, std::uint16_t usDimming, int nRockGroup, float fWindWeight1,
                   float fWindWeight2, int nWindGroup1, int nWindGroup2);

    // Corner colour from rgb in [0, 1] (clamped), optionally dimmed.
    void SetColor(const stVec3& cColor, int nCorner, bool bApplyDimming);
    [[nodiscard]] stVec3 GetColor(int nCorner) const;
    [[nodiscard]] std::uint32_t GetColorUInt(int nCorner) const;
    // A heap copy from the runtime allocator; release with ZovDelete.
    [[nodiscard]] CBillboardLeaf* Clone() const;
    // Darkens the leaf by how far it sits on the far side of the centre from
    // the light: 1 on the light's side down to fAdjustment opposite it.
    void AdjustStaticLighting(const stVec3& cCenter, const stVec3& cLightPos, float fAdjustment);

    std::uint8_t m_ucRockGroup = 0;
    std::uint8_t m_ucDimming = 0;
    std::uint32_t m_aulColors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    stVec3 m_acNormals[4];
    stVec3 m_acTangents[4];
    stVec3 m_acBinormals[4];
    stVec3 m_cPosition;
    std::uint8_t m_ucMapIndex = 0;
    float m_fWindWeight1 = 0.0f;
    float m_fWindWeight2 = 0.0f;
    int m_nWindGroup1 = 0;
    int m_nWindGroup2 = 0;
};

}  // namespace durizirir
