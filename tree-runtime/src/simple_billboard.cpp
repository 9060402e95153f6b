/*
 * Builds an upright quad, one unit wide and one unit high, for a given azimuth and shares it
 * through static tables. ComputeUnitBillboard() must fill those tables first; each object then
 * scales the corners into its own array and hands out pointers, so the billboard struct owns
 * nothing.
 */
#include "durizirir/simple_billboard.hpp"

#include <cmath>

#include "durizirir/math.hpp"

namespace durizirir {

float CSimpleBillboard::m_acUnitBillboard[4][3] = {};
float CSimpleBillboard::m_acNormals[4][3] = {};
float CSimpleBillboard::m_acBinormals[4][3] = {};
float CSimpleBillboard::m_acTangents[4][3] = {};

void CSimpleBillboard::ComputeUnitBillboard(float fAzimuth) {
    const float fRadians = fAzimuth / c_fDegreesPerRadian;
    const float s = std::sin(fRadians);
    const float c = std::cos(fRadians);
    // The quad stands on y = 0 and is centred on the vertical axis. At 90 degrees s = 1 and c = 0,
    // so the top corners are (0.5, 1, 0) and (-0.5, 1, 0).
    const float afCorners[4][3] = {
        {0.5f * s, 1.0f, 0.5f * c}, {-0.5f * s, 1.0f, -0.5f * c}, {-0.5f * s, 0.0f, -0.5f * c}, {0.5f * s, 0.0f, 0.5f * c}};
    for (int i = 0; i < 4; ++i) {
        for (int a = 0; a < 3; ++a) m_acUnitBillboard[i][a] = afCorners[i][a];
        m_acNormals[i][0] = -c;
        m_acNormals[i][1] = 0.0f;
        m_acNormals[i][2] = s;
        m_acBinormals[i][0] = 0.0f;
        m_acBinormals[i][1] = 1.0f;
        m_acBinormals[i][2] = 0.0f;
        m_acTangents[i][0] = s;
        m_acTangents[i][1] = 0.0f;
        m_acTangents[i][2] = c;
    }
}

void CSimpleBillboard::GetTransformedBillboard(float fWidth, float fHeight, S360Billboard& sBillboard) {
    // The size arguments are read only while the flag is false.
    if (!m_bCornersCurrent) {
        for (int i = 0; i < 4; ++i) {
            m_acCorners[i][0] = fWidth * m_acUnitBillboard[i][0];
            m_acCorners[i][1] = fHeight * m_acUnitBillboard[i][1];
            m_acCorners[i][2] = fWidth * m_acUnitBillboard[i][2];
        }
        m_bCornersCurrent = true;
    }
    sBillboard.m_pCoords = &m_acCorners[0][0];
    GetLightingAttributes(sBillboard);
}

void CSimpleBillboard::GetLightingAttributes(S360Billboard& sBillboard) {
    sBillboard.m_pNormals = &m_acNormals[0][0];
    sBillboard.m_pBinormals = &m_acBinormals[0][0];
    sBillboard.m_pTangents = &m_acTangents[0][0];
}

}  // namespace durizirir
