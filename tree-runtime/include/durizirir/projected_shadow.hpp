#pragma once
// Self-shadow projection: texture coordinates of a shadow map laid over the
// whole tree, measured along two axes across the tree's bounding sphere.

#include <string>

#include "durizirir/math.hpp"

namespace durizirir {

class CIndexedGeometry;

class CProjectedShadow {
public:
    // Appends one shadow-layer pair per vertex of the geometry; the map
    // coordinates (eight floats) may be null.
    void ComputeTexCoords(CIndexedGeometry* pGeometry, stVec3 cCenter, float fRadius,
                          const float* pMapCoords = nullptr) const;
    // The point of the line through a and b nearest to p (a when a == b).
    [[nodiscard]] stVec3 ClosestPoint(const stVec3& a, const stVec3& b, const stVec3& p) const;

    stVec3 m_cAxisS;
    stVec3 m_cAxisT;
    stVec3 m_cThirdAxis;
    std::string m_strShadowMap;
};

}  // namespace durizirir
