#pragma once
// The 360-degree billboard: one unit quad per process that turns with the
// camera's azimuth, and per tree its corners at the tree's size, made lazily
// and kept until the camera moves again.

#include "durizirir/tree_object.hpp"

namespace durizirir {

class CSimpleBillboard {
public:
    using S360Billboard = CRurizIzavER::SGeometry::S360Billboard;

    // Recomputes the class-wide unit corners and lighting vectors for a
    // camera azimuth in degrees.
    static void ComputeUnitBillboard(float fAzimuth);
    // Scales the unit corners to the tree when they are stale, then points
    // the record at them and at the class-wide lighting vectors.
    void GetTransformedBillboard(float fWidth, float fHeight, S360Billboard& sBillboard);
    static void GetLightingAttributes(S360Billboard& sBillboard);
    // The camera moved: the corners are made again on next use.
    void Invalidate() { m_bCornersCurrent = false; }

    float m_acCorners[4][3] = {};
    bool m_bCornersCurrent = false;

    // Corners of a billboard of width and height 1, top corners first, and
    // the lighting vectors shared by all four corners.
    static float m_acUnitBillboard[4][3];
    static float m_acNormals[4][3];
    static float m_acBinormals[4][3];
    static float m_acTangents[4][3];
};

}  // namespace durizirir
