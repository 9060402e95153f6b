/*
 * Projects the vertices of a geometry onto two shadow axes and stores the results as texture
 * coordinates for the shadow layer. Each axis becomes a line through the centre, and a vertex's
 * coordinate is its distance along that line from the start, divided by the full span.
 */
#include "durizirir/projected_shadow.hpp"

#include "durizirir/indexed_geometry.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

// Projects onto the endless line through a and b, so the result may lie outside the segment. Equal
// points give no direction and return a.
stVec3 CProjectedShadow::ClosestPoint(const stVec3& a, const stVec3& b, const stVec3& p) const {
    if (a == b) return a;
    stVec3 d = b - a;
    d.Normalize();
    return a + d * (p - a).Dot(d);
}

void CProjectedShadow::ComputeTexCoords(CIndexedGeometry* pGeometry, stVec3 c, float x,
                                        const float* pMapCoords) const {
    if (pGeometry == nullptr) return;
    pGeometry->m_nVertexIndex = 0;
    const int nVertices = pGeometry->GetVertexCount();
    if (nVertices <= 0) return;
    struct SAxis {
        stVec3 m_cStart;
        stVec3 m_cDirection;
        bool m_bDegenerate = false;
    };
    SAxis acAxes[2];
    const stVec3* apAxes[2] = {&m_cAxisS, &m_cAxisT};
    for (int i = 0; i < 2; ++i) {
        const stVec3 Q = c - *apAxes[i] * x;
        const stVec3 E = c + *apAxes[i] * x;
        acAxes[i].m_cStart = Q;
        acAxes[i].m_bDegenerate = Q == E;
        if (!acAxes[i].m_bDegenerate) {
            acAxes[i].m_cDirection = E - Q;
            acAxes[i].m_cDirection.Normalize();
        }
    }
    const float fSpan = 2.0f * x;
    for (int v = 0; v < nVertices; ++v) {
        const float* pPos = pGeometry->GetVertexCoord(static_cast<unsigned int>(v));
        const stVec3 cPos = pPos != nullptr ? stVec3(pPos[0], pPos[1], pPos[2]) : stVec3();
        float afValue[2];
        for (int i = 0; i < 2; ++i) {
            const SAxis& a = acAxes[i];
            if (a.m_bDegenerate) {
                afValue[i] = FastSqrt(0.0f) / fSpan;
                continue;
            }
            const float g = (cPos - a.m_cStart).Dot(a.m_cDirection);
            const stVec3 d = a.m_cDirection * g;
            // The length drops the sign of g. With centre 0, axis (1,0,0) and x = 5, the start is
            // -5 and the span 10, so a vertex at 0 gets 5 / 10 = 0.5.
            afValue[i] = FastSqrt(d.Dot(d)) / fSpan;
        }
        float afCoord[2] = {afValue[0], afValue[1]};
        if (pMapCoords != nullptr) {
            // Maps 0 to pMapCoords[2] and 1 to pMapCoords[0]; the second coordinate uses entries 5
            // and 1. The array must hold at least six floats.
            afCoord[0] = pMapCoords[2] + afValue[0] * (pMapCoords[0] - pMapCoords[2]);
            afCoord[1] = pMapCoords[5] + afValue[1] * (pMapCoords[1] - pMapCoords[5]);
        }
        pGeometry->AddVertexTexCoord(CRurizIzavER::TL_SHADOW, afCoord, -1);
    }
}

}  // namespace durizirir
