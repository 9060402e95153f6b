/*
 * Sets up leaf cards and manages their four packed corner colours. The constructor keeps the low
 * byte of the dimming and rock group and clamps both wind weights to 0..1. Colour writes share one
 * packing step that can darken by the stored dimming, and the lighting adjustment reads the packed
 * colours back, scales them and stores them again.
 */
#include "durizirir/billboard_leaf.hpp"

#include <algorithm>
#include <cmath>

#include "durizirir/memory.hpp"

namespace durizirir {

CBillboardLeaf::CBillboardLeaf(const stVec3& cPosition, std::uint16_t usDimming, int nRockGroup, float fWindWeight1,
                               float fWindWeight2, int nWindGroup1, int nWindGroup2)
    : m_ucRockGroup(static_cast<std::uint8_t>(nRockGroup & 0xFF)),
      m_ucDimming(static_cast<std::uint8_t>(usDimming & 0xFF)),
      m_cPosition(cPosition),
      m_fWindWeight1(std::clamp(fWindWeight1, 0.0f, 1.0f)),
      m_fWindWeight2(std::clamp(fWindWeight2, 0.0f, 1.0f)),
      m_nWindGroup1(nWindGroup1),
      m_nWindGroup2(nWindGroup2) {}

namespace {
std::uint32_t colour_byte(float f) {
    // NaN counts as 0 so the conversion stays defined.
    const float c = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(c * 255.0f);
}
}  // namespace

// Packs x into the lowest byte, then y and z, with the top byte fixed at 255. Example: (1, 0.5, 0)
// without dimming gives 0xFF007FFF, because 127.5 truncates to 127. A corner outside 0..3 is
// ignored.
void CBillboardLeaf::SetColor(const stVec3& cColor, int nCorner, bool bApplyDimming) {
    if (nCorner < 0 || nCorner > 3) return;
    stVec3 c = cColor;
    if (bApplyDimming) c *= static_cast<float>(m_ucDimming) / 255.0f;
    m_aulColors[nCorner] = colour_byte(c.x) + 256u * colour_byte(c.y) + 65536u * colour_byte(c.z) + 0xFF000000u;
}

stVec3 CBillboardLeaf::GetColor(int nCorner) const {
    const std::uint32_t u = GetColorUInt(nCorner);
    return {static_cast<float>(u & 0xFFu) / 255.0f, static_cast<float>((u >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((u >> 16) & 0xFFu) / 255.0f};
}

std::uint32_t CBillboardLeaf::GetColorUInt(int nCorner) const {
    return (nCorner >= 0 && nCorner <= 3) ? m_aulColors[nCorner] : 0xFFFFFFFFu;
}

CBillboardLeaf* CBillboardLeaf::Clone() const { return ZovNew<CBillboardLeaf>(*this); }

void CBillboardLeaf::AdjustStaticLighting(const stVec3& cCenter, const stVec3& cLightPos, float fAdjustment) {
    stVec3 u = m_cPosition - cCenter;
    u.Normalize();
    stVec3 v = cLightPos - cCenter;
    v.Normalize();
    const float t = std::clamp(u.Dot(v), -1.0f, 1.0f);
    const float m = std::cos(std::acos(t));
    // Maps the cosine from -1..1 to fAdjustment..1: with 0.4, a leaf towards the light gets 1, one
    // at right angles 0.7 and one opposite 0.4.
    const float r = (m + 1.0f) * 0.5f * (1.0f - fAdjustment) + fAdjustment;
    for (int i = 0; i < 4; ++i) SetColor(GetColor(i) * r, i, true);
}

}  // namespace durizirir
