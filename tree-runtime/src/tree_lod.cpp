// Levels of detail, the camera and the billboards of the tree object: which
// level of each geometry kind to draw, the alpha-test fades between levels
// and into the billboards, and the billboard records themselves.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/math.hpp"
#include "durizirir/simple_billboard.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

// Class-wide, like the camera and fade values below: one setting governs all trees at once.
bool CRurizIzavER::m_bDropToBillboard = false;
// In degrees, derived from the view direction by SetCamera.
float CRurizIzavER::m_fCameraAzimuth = 0.0f;
float CRurizIzavER::m_fCameraPitch = 0.0f;
// Nothing is faded in before the camera is first set.
float CRurizIzavER::m_fHorizontalFadeValue = 0.0f;
// Camera pitch in degrees, up or down, between which the horizontal billboard fades in. With 30
// and 60, a pitch of 45 gives a fade value of 0.5.
float CRurizIzavER::m_fHorizontalFadeStartAngle = 30.0f;
float CRurizIzavER::m_fHorizontalFadeEndAngle = 60.0f;

namespace {

// Truncation towards zero that stays inside the int range; NaN gives 0. The
// values come from file parameters, so nothing bounds them beforehand.
int trunc_to_int(double x) {
    // NaN must be caught first: it fails both range tests below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x)) return 0;
    // Converting a double outside the int range is undefined, so both ends are capped before the
    // cast. The lowest int is written as a difference because 2147483648 does not fit an int
    // literal.
    if (x <= -2147483648.0) return -2147483647 - 1;
    if (x >= 2147483647.0) return 2147483647;
    return static_cast<int>(x);
}

// x clamped to [0, 1]; a quotient of zero by zero (equal limits met
// exactly) counts as the upper end.
float unit_clamp(float x) { return std::isnan(x) ? 1.0f : std::clamp(x, 0.0f, 1.0f); }

// The discrete level of n levels: level 1 is 0, level 0 the last one.
int discrete(float x, int n) {
    // With 4 levels, x = 0.6 gives 1.6 and so level 1, while x = 0 gives 4, which is pulled back
    // to 3. With no levels at all the result is -1 for a finite x.
    const int k = trunc_to_int((1.0 - static_cast<double>(x)) * n);
    return k == n ? n - 1 : k;
}

// c + (255 - c) * base^e, the power in double from the float operands.
float fade(float c, float fBase, float e) {
    // A base of 1 gives 255, fully faded out, and a base of 0 with a positive exponent gives c.
    // With c = 84, base 0.5 and exponent 2 the result is 84 + 171 * 0.25 = 126.75.
    return c + (255.0f - c) * static_cast<float>(std::pow(static_cast<double>(fBase), static_cast<double>(e)));
}

}  // namespace

// An argument of exactly -1 asks for the tree's own level: the instance's if there is one, else
// the engine's, else 1 for full detail. Other values pass through unclamped.
float CRurizIzavER::CurrentLodLevel(float fLodLevel) const {
    if (fLodLevel != -1.0f) return fLodLevel;
    if (m_pInstanceInfo != nullptr) return m_pInstanceInfo->m_fLodLevel;
    return m_pEngine != nullptr ? m_pEngine->m_fLodLevel : 1.0f;
}

void CRurizIzavER::SetLodLevel(float fLodLevel) {
    // The negated comparison is deliberate in effect: NaN fails "less than 1" and so becomes 1,
    // while a plain "at least 1" test would let it through.
    const float fLevel = !(fLodLevel < 1.0f) ? 1.0f : (fLodLevel <= 0.0f ? 0.0f : fLodLevel);
    if (m_pInstanceInfo != nullptr)
        m_pInstanceInfo->m_fLodLevel = fLevel;
    else if (m_pEngine != nullptr)
        m_pEngine->m_fLodLevel = fLevel;
}

float CRurizIzavER::GetLodLevel() const { return CurrentLodLevel(); }

void CRurizIzavER::ComputeLodLevel() {
    ZovGuard("CRurizIzavER::ComputeLodLevel", false, [this] {
        if (m_pEngine == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        // A tree that is no instance can ignore the result, since ComputeLod() leaves the level in
        // the engine. For the same reason the instance path below has to save the engine's level
        // as well as its position.
        if (m_pInstanceInfo == nullptr) {
            (void)m_pEngine->ComputeLod();
            return true;
        }
        // The engine computes for the instance's position; its own position
        // and level are put back afterwards.
        const stVec3 cPosition = m_pEngine->m_cPosition;
        const float fLevel = m_pEngine->m_fLodLevel;
        m_pEngine->m_cPosition = stVec3(m_pInstanceInfo->m_afPosition[0], m_pInstanceInfo->m_afPosition[1],
                                        m_pInstanceInfo->m_afPosition[2]);
        // The result must be stored before the engine's own values are restored, and the
        // instance's position must already be in place when ComputeLod() runs.
        m_pInstanceInfo->m_fLodLevel = m_pEngine->ComputeLod();
        m_pEngine->m_cPosition = cPosition;
        m_pEngine->m_fLodLevel = fLevel;
        return true;
    });
}

void CRurizIzavER::SetLodLimits(float fNear, float fFar) {
    if (m_pEngine != nullptr) m_pEngine->SetLodLimits(fNear, fFar);
}

// The limits live in the engine only, with no separate values per instance. Without an engine both
// outputs keep what the caller put in them.
void CRurizIzavER::GetLodLimits(float& fNear, float& fFar) const {
    if (m_pEngine != nullptr) m_pEngine->GetLodLimits(fNear, fFar);
}

void CRurizIzavER::SetTreePosition(float x, float y, float z) {
    if (m_pInstanceInfo != nullptr) {
        m_pInstanceInfo->m_afPosition[0] = x;
        m_pInstanceInfo->m_afPosition[1] = y;
        m_pInstanceInfo->m_afPosition[2] = z;
    } else if (m_pEngine != nullptr) {
        m_pEngine->m_cPosition = stVec3(x, y, z);
    }
}

// For an instance the pointer shows its live position. Otherwise it points to a buffer in this
// object that is refreshed only by this call, so a later SetTreePosition does not show through a
// pointer obtained earlier.
const float* CRurizIzavER::GetTreePosition() const {
    if (m_pInstanceInfo != nullptr) return m_pInstanceInfo->m_afPosition;
    if (m_pEngine != nullptr) {
        m_afEnginePosition[0] = m_pEngine->m_cPosition.x;
        m_afEnginePosition[1] = m_pEngine->m_cPosition.y;
        m_afEnginePosition[2] = m_pEngine->m_cPosition.z;
    }
    return m_afEnginePosition;
}

int CRurizIzavER::GetNumBranchLodLevels() const { return m_pEngine != nullptr ? m_pEngine->m_nNumBranchLods : 0; }

int CRurizIzavER::GetNumLeafLodLevels() const {
    return m_pEngine != nullptr ? m_pEngine->m_sLeafInfo.m_nNumLeafLods : 0;
}

int CRurizIzavER::GetDiscreteBranchLodLevel(float fLodLevel) const {
    return discrete(CurrentLodLevel(fLodLevel), GetNumBranchLodLevels());
}

int CRurizIzavER::GetDiscreteFrondLodLevel(float fLodLevel) const {
    return discrete(CurrentLodLevel(fLodLevel), m_nNumFrondLods);
}

int CRurizIzavER::GetDiscreteLeafLodLevel(float fLodLevel) const {
    int n = GetNumLeafLodLevels();
    // The billboard is the level past the last leaf level.
    if (m_bDropToBillboard && m_pTexCoordTable != nullptr && m_pTexCoordTable->m_nNumBillboards > 0) ++n;
    // With 4 leaf levels and the billboard counted, n is 5 and level 0 returns 4, an index past
    // the last leaf level that means the billboard.
    return discrete(CurrentLodLevel(fLodLevel), n);
}

// Splits the level into three ranges: 0 and below, 1 and above, and the transitions in between. A
// discrete level of -1 means the part is not drawn. Not every path writes every field, so the
// caller should pass a freshly constructed record; reusing an old one can leave stale values
// behind.
void CRurizIzavER::GetLodValues(SLodValues& v, float fLodLevel) {
    float x = CurrentLodLevel(fLodLevel);
    const int nb = m_nNumBranchLods;
    const int nf = m_nNumFrondLods;
    const int nl = m_nNumLeafLods;
    // c is the alpha test value of a fully visible part. Fades run from c up to 255, where the
    // part has vanished.
    const float c = m_fTargetAlpha;
    const float a = m_fTransitionOverlap;
    const float e = m_fFadeExponent;
    const float w = m_fTransitionWidth;

    if (x <= 0.0f) {
        // Past the last level the billboard replaces the whole tree, so each geometry kind is
        // switched off. Without billboards the coarsest levels stay on at full strength.
        if (m_bDropToBillboard) {
            v.m_nBranchLodLevel = v.m_nFrondLodLevel = -1;
            v.m_anLeafLodLevels[0] = v.m_anLeafLodLevels[1] = -1;
            v.m_afLeafAlphaTestValues[0] = 255.0f;
            v.m_fBillboardFadeOut = 1.0f;
        } else {
            v.m_nBranchLodLevel = nb - 1;
            v.m_nFrondLodLevel = nf - 1;
            v.m_anLeafLodLevels[0] = nl - 1;
            v.m_anLeafLodLevels[1] = -1;
            v.m_fBranchAlphaTestValue = v.m_fFrondAlphaTestValue = v.m_afLeafAlphaTestValues[0] = c;
        }
        return;
    }
    // A level that is not a number draws everything, as level 1 does.
    if (!(x < 1.0f)) {
        v.m_nBranchLodLevel = v.m_nFrondLodLevel = 0;
        v.m_anLeafLodLevels[0] = 0;
        v.m_anLeafLodLevels[1] = -1;
        v.m_fBranchAlphaTestValue = v.m_fFrondAlphaTestValue = v.m_afLeafAlphaTestValues[0] = c;
        return;
    }

    // With 3 branch levels and x = 0.5 this is 1.5, truncated to level 1. Branches and fronds
    // switch levels outright; only leaves can cross-fade between two.
    v.m_nBranchLodLevel = trunc_to_int(static_cast<double>(nb) * (1.0 - static_cast<double>(x)));
    v.m_nFrondLodLevel = trunc_to_int(static_cast<double>(nf) * (1.0 - static_cast<double>(x)));
    float S = m_fLeafStable;
    float P = m_fLeafSlot;
    if (m_bDropToBillboard) {
        // The band of levels just above 0 in which geometry gives way to the billboard. A width of
        // 0.1 and an overlap of 0.5 give W = 0.05. UpdateBillboardGeometry computes the same band,
        // and the two must agree or the tree and its billboard fade out of step.
        const float W = w * (1.0f - a);
        if (x < W) {
            const float t = x / W;
            // As x falls from W to 0, t falls from 1 to 0 and the alpha test value climbs from c
            // to 255.
            const float fAlpha = fade(c, 1.0f - t, e);
            v.m_fBranchAlphaTestValue = v.m_fFrondAlphaTestValue = fAlpha;
            // The factor 1.5 completes this value early: t = 0.5 gives 0.75, and it is already 1
            // at t = 1/3.
            v.m_fBillboardFadeOut = std::min(1.0f, 1.5f * (1.0f - t));
            if (m_nLeafLodMode == 1) {
                v.m_anLeafLodLevels[1] = -1;
                v.m_afLeafAlphaTestValues[1] = 255.0f;
                v.m_afLeafAlphaTestValues[0] = fAlpha;
                // Once the fade has reached 255 no leaf would show, so the level is dropped
                // altogether. Mode 1 ends here because leaves do not cross-fade among themselves
                // inside this band; other modes go on to the common code below.
                v.m_anLeafLodLevels[0] = fAlpha == 255.0f ? -1 : nl - 1;
                return;
            }
        } else {
            v.m_fBranchAlphaTestValue = v.m_fFrondAlphaTestValue = c;
            if (m_nLeafLodMode == 1) {
                v.m_anLeafLodLevels[1] = -1;
                v.m_afLeafAlphaTestValues[1] = 255.0f;
                // The lowest stretch of levels belongs to the billboard, so the leaf slots start
                // at w and use their own lengths. A level between W and w turns negative here; as
                // long as it is less than one slot below zero it truncates to slot 0, the coarsest
                // leaves.
                x -= w;
                S = m_fLeafStableBillboard;
                P = m_fLeafSlotBillboard;
            }
        }
    } else {
        v.m_fBranchAlphaTestValue = v.m_fFrondAlphaTestValue = c;
        if (m_nLeafLodMode == 1) {
            v.m_anLeafLodLevels[1] = -1;
            v.m_afLeafAlphaTestValues[1] = 255.0f;
        }
    }

    if (m_nLeafLodMode == 1) {
        // Counts whole slots up from the coarse end. With 3 levels, P = 0.5, S = 0.4 and x = 0.45,
        // k is 0, the level is 2 and r is 0.45, which lies past the stable part. A slot length of
        // 0 yields infinity, which trunc_to_int caps.
        const int k = trunc_to_int(static_cast<double>(x) / static_cast<double>(P));
        const int nLevel = std::max(0, nl - 1 - k);
        v.m_anLeafLodLevels[0] = nLevel;
        const float r = x - static_cast<float>(k) * P;
        // In the stable part of a slot one level is drawn alone. Entry 1 already holds -1 from the
        // branches above.
        if (r < S) {
            v.m_afLeafAlphaTestValues[0] = c;
            return;
        }
        // From this level towards the next more detailed one.
        const float o = (r - S) / w;
        // Entry 1 takes the coarser level that is leaving and entry 0 the finer one coming in. At
        // level 0 there is nothing finer, and entry 0 becomes -1.
        v.m_anLeafLodLevels[1] = nLevel;
        v.m_anLeafLodLevels[0] = nLevel - 1;
        // The leaving level stays at c until o passes a and reaches 255 at o = 1; the incoming one
        // starts at 255 and reaches c at o = 1 - a. With w = 0.1, a = 0.25 and the numbers above,
        // o is 0.5 and both bases are 1/3, so the two are equally strong midway.
        v.m_afLeafAlphaTestValues[1] = o > a ? fade(c, (o - a) / (1.0f - a), e) : c;
        v.m_afLeafAlphaTestValues[0] = o < 1.0f - a ? fade(c, 1.0f - o / (1.0f - a), e) : c;
    } else if (m_nLeafLodMode == 3) {
        // Mode 3 keeps the most detailed leaves throughout this range.
        v.m_anLeafLodLevels[0] = 0;
        v.m_afLeafAlphaTestValues[0] = c;
    } else {
        v.m_anLeafLodLevels[0] = trunc_to_int(static_cast<double>(nl) * (1.0 - static_cast<double>(x)));
        v.m_anLeafLodLevels[1] = -1;
        v.m_afLeafAlphaTestValues[0] = c;
    }
}

int CRurizIzavER::GetNumBranchTriangles(float fLodLevel) {
    SLodValues v;
    GetLodValues(v, fLodLevel);
    // The level is -1 once the billboard has taken over, and no triangles are counted then.
    if (m_pBranchGeometry == nullptr || v.m_nBranchLodLevel < 0) return 0;
    return m_pBranchGeometry->GetTriangleCount(v.m_nBranchLodLevel);
}

int CRurizIzavER::GetNumFrondTriangles(float fLodLevel) {
    SLodValues v;
    GetLodValues(v, fLodLevel);
    if (m_pFrondGeometry == nullptr || v.m_nFrondLodLevel < 0) return 0;
    return m_pFrondGeometry->GetTriangleCount(v.m_nFrondLodLevel);
}

int CRurizIzavER::GetNumLeafTriangles(float fLodLevel) {
    if (m_pLeafGeometry == nullptr) return 0;
    SLodValues v;
    GetLodValues(v, fLodLevel);
    long long nTriangles = 0;
    // During a cross-fade two leaf levels are drawn at once, so both count.
    for (int nLevel : v.m_anLeafLodLevels)
        if (nLevel >= 0) nTriangles += m_pLeafGeometry->GetTriangleCount(nLevel);
    // The sum is kept in 64 bits because two int counts can exceed the int range; the result is
    // capped instead of wrapping.
    return static_cast<int>(std::min<long long>(nTriangles, 0x7FFFFFFF));
}

// Sets the camera for all trees. The direction must have unit length: a y component beyond 1 in
// size makes asin return NaN for the pitch.
void CRurizIzavER::SetCamera(const float* pPosition, const float* pDirection) {
    ZovGuard("CRurizIzavER::SetCamera", false, [&] {
        if (pPosition == nullptr || pDirection == nullptr) {
            g_strError = "SetCamera() requires non-NULL position and direction values";
            return false;
        }
        stVec3& p = stCamera::m_cCameraPos;
        stVec3& d = stCamera::m_cCameraDir;
        // An unchanged camera returns early and spares the notification of every tree. The
        // comparison is exact, so the smallest change counts.
        if (p.x == pPosition[0] && p.y == pPosition[1] && p.z == pPosition[2] && d.x == pDirection[0] &&
            d.y == pDirection[1] && d.z == pDirection[2])
            return true;
        // The direction (-1, 0, 0) gives azimuth 0, and looking straight down, (0, -1, 0), gives
        // pitch 90.
        m_fCameraAzimuth = std::atan2(pDirection[2], -pDirection[0]) * c_fDegreesPerRadian;
        m_fCameraPitch = -std::asin(pDirection[1]) * c_fDegreesPerRadian;
        p = stVec3(pPosition[0], pPosition[1], pPosition[2]);
        d = stVec3(pDirection[0], pDirection[1], pDirection[2]);
        NotifyAllTreesOfEvent(1);
        // Needs the new azimuth, so it has to follow the angle computation above.
        CSimpleBillboard::ComputeUnitBillboard(m_fCameraAzimuth);
        NotifyAllTreesOfEvent(1);
        // The size of the pitch is used, so looking up and down fade alike: -45 with limits 30 and
        // 60 gives 0.5. Equal limits divide by zero, and unit_clamp turns the outcome into 0 or 1.
        m_fHorizontalFadeValue = unit_clamp((std::fabs(m_fCameraPitch) - m_fHorizontalFadeStartAngle) /
                                            (m_fHorizontalFadeEndAngle - m_fHorizontalFadeStartAngle));
        return true;
    });
}

void CRurizIzavER::GetCamera(float* pPosition, float* pDirection) {
    if (pPosition == nullptr || pDirection == nullptr) {
        g_strError = "GetCamera() requires non-NULL position and direction values";
        return;
    }
    const stVec3& p = stCamera::m_cCameraPos;
    const stVec3& d = stCamera::m_cCameraDir;
    pPosition[0] = p.x;
    pPosition[1] = p.y;
    pPosition[2] = p.z;
    pDirection[0] = d.x;
    pDirection[1] = d.y;
    pDirection[2] = d.z;
}

void CRurizIzavER::GetCameraAngles(float& fAzimuth, float& fPitch) {
    fAzimuth = m_fCameraAzimuth;
    fPitch = m_fCameraPitch;
}

// Stores the limits only; the fade value itself is worked out in SetCamera when the camera
// changes.
void CRurizIzavER::SetHorzBillboardFadeAngles(float fStart, float fEnd) {
    m_fHorizontalFadeStartAngle = fStart;
    m_fHorizontalFadeEndAngle = fEnd;
}

void CRurizIzavER::GetHorzBillboardFadeAngles(float& fStart, float& fEnd) {
    fStart = m_fHorizontalFadeStartAngle;
    fEnd = m_fHorizontalFadeEndAngle;
}

// Lays a flat rectangle through the middle height of the bounding box, its corners in order around
// the edge: heights 0 and 10 put it at 5. The box must be final before this runs, since the
// corners are stored and not recomputed on drawing.
void CRurizIzavER::SetupHorizontalBillboard() {
    if (m_pTexCoordTable == nullptr || !m_bHorizontalBillboard) return;
    const float* b = m_afBoundingBox;
    const float m = (b[1] + b[4]) * 0.5f;
    const float afCorners[12] = {b[3], m, b[5], b[0], m, b[5], b[0], m, b[2], b[3], m, b[2]};
    std::memcpy(m_afHorizontalBillboard, afCorners, sizeof(afCorners));
}

const float* CRurizIzavER::BillboardImage(int nImage) const {
    if (m_pTexCoordTable == nullptr || m_pTexCoordTable->m_pBillboardTexCoords == nullptr || nImage < 0 ||
        nImage >= m_pTexCoordTable->m_nNumBillboards)
        return nullptr;
    // Each image takes eight floats, so image 2 starts at float 16.
    return m_pTexCoordTable->m_pBillboardTexCoords + 8 * static_cast<std::ptrdiff_t>(nImage);
}

// Uses the azimuth and fade value left by SetCamera, so it belongs after the camera update. When
// billboards are off or not set up, the record is left untouched.
void CRurizIzavER::UpdateBillboardGeometry(SGeometry& sGeometry) {
    if (m_pTexCoordTable == nullptr || !m_bDropToBillboard || m_pSimpleBillboard == nullptr) return;
    SGeometry::S360Billboard& b = sGeometry.m_s360Billboard;
    SGeometry::SHorzBillboard& h = sGeometry.m_sHorzBillboard;
    m_pSimpleBillboard->GetTransformedBillboard(m_afBoundingBox[6], std::fabs(m_afBoundingBox[4]), b);

    const float c = m_fTargetAlpha;
    const float a = m_fTransitionOverlap;
    const float e = m_fFadeExponent;
    const float W = m_fTransitionWidth * (1.0f - a);
    // t is 0 where the billboard stands alone and 1 where it has vanished. With W = 0 any level
    // above 0 divides to infinity and takes the early return below.
    float t = CurrentLodLevel() / W;
    // Level 0 with no billboard transition at all: the billboard alone.
    if (std::isnan(t)) t = 0.0f;
    b.m_fLodValue = m_fBillboardLodValue;
    if (t >= 1.0f) {
        b.m_afAlphaTestValues[0] = b.m_afAlphaTestValues[1] = 255.0f;
        h.m_fAlphaTestValue = 255.0f;
        return;
    }

    const int nCount = m_pTexCoordTable->m_nNumBillboards;
    const int n = m_bHorizontalBillboard ? nCount - 1 : nCount;
    // A strength below the billboard's own offset counts as none rather
    // than a power of a negative number.
    auto strength = [&](float f) { return fade(c, std::max(0.0f, (f - m_fBillboardLodValue) / (1.0f - a)), e); };
    // A single image has no neighbour to blend with, so its alpha test value runs straight from c
    // to 255 with t.
    if (n <= 1) {
        b.m_pTexCoords[0] = BillboardImage(0);
        b.m_pTexCoords[1] = nullptr;
        b.m_afAlphaTestValues[0] = c + (255.0f - c) * t;
        b.m_afAlphaTestValues[1] = 255.0f;
    } else {
        // The azimuth lies between -180 and 180, so the shift already brings z into 0 to 360; the
        // wrap covers what rounding may leave outside.
        float z = 180.0f + m_fCameraAzimuth;
        if (z < 0.0f)
            z += 360.0f;
        else if (z > 360.0f)
            z -= 360.0f;
        const float fStep = 360.0f / static_cast<float>(n);
        // Picks the two images on either side of the view. With 8 images the step is 45, and an
        // azimuth of -80 gives z = 100, so k is 2 and images 3 and 2 are blended.
        const int k = std::max(0, trunc_to_int(static_cast<double>(z / fStep)));
        // Indices past the end wrap to image 0: k = 7 pairs image 7 with image 0, and z = 360
        // gives k = 8, which also wraps.
        b.m_pTexCoords[0] = BillboardImage(k + 1 < n ? k + 1 : 0);
        b.m_pTexCoords[1] = BillboardImage(k < n ? k : 0);
        // Distance to each image in steps: for z = 100 it is 35/45 = 0.78 to image 3 and 10/45 =
        // 0.22 to image 2. The nearer one gets the lower alpha test value and shows more strongly.
        // Neither distance drops below a, which holds an image steady while the view is close to
        // it.
        const float f0 = std::max(std::fabs(z - static_cast<float>(k + 1) * fStep) / fStep, a);
        const float f1 = std::max(std::fabs(z - static_cast<float>(k) * fStep) / fStep, a);
        const float v0 = strength(f0);
        const float v1 = strength(f1);
        // Blends the angle fade towards 255 as t nears 1, so both images vanish with the billboard
        // whatever the view.
        b.m_afAlphaTestValues[0] = v0 + (255.0f - v0) * t;
        b.m_afAlphaTestValues[1] = v1 + (255.0f - v1) * t;
    }
    if (m_bHorizontalBillboard) {
        h.m_pCoords = m_afHorizontalBillboard;
        // The horizontal image is the last table entry, which is why n leaves it out above.
        h.m_pTexCoords = BillboardImage(nCount - 1);
        // A fade value of 0 gives 255, hidden, and 1 gives c. With c = 84 and 0.5 the value is
        // 169.5 before t is applied.
        const float v = 255.0f + (c - 255.0f) * m_fHorizontalFadeValue;
        h.m_fAlphaTestValue = v + (255.0f - v) * t;
    } else {
        h.m_fAlphaTestValue = 255.0f;
    }
}

void CRurizIzavER::UpdateBillboardLighting(SGeometry::S360Billboard& sBillboard) {
    CSimpleBillboard::GetLightingAttributes(sBillboard);
}

// Callers must have checked m_pLeafGeometry, which is used here without a test. The records belong
// to the tree and are lent, so each refresh also changes what an earlier caller's record shows.
void CRurizIzavER::RefreshLeafLevels(SGeometry& sGeometry, float fAzimuth, float fPitch) {
    // Only the records Compute made can be lent, whatever the file asked for.
    const int nRecords = m_pLeafLodRecords != nullptr ? static_cast<int>(st_array_count(m_pLeafLodRecords)) : 0;
    sGeometry.m_nNumLeafLods = nRecords;
    sGeometry.m_pLeaves = nRecords > 0 ? m_pLeafLodRecords : nullptr;
    for (int i = 0; i < nRecords; ++i)
        (void)m_pLeafGeometry->Update(m_pLeafLodRecords[i], i, fAzimuth, fPitch, m_fLeafSizeIncrease);
}

void CRurizIzavER::UpdateLeafCards(SGeometry& sGeometry) {
    if (m_pLeafGeometry == nullptr) return;
    RefreshLeafLevels(sGeometry, m_fCameraAzimuth, m_fCameraPitch);
}

const float* CRurizIzavER::GetLeafBillboardTable(unsigned int& uiCount) const {
    // Cleared first so that the caller sees a count of 0 when there is no leaf geometry.
    uiCount = 0;
    const float* pNull = nullptr;
    return ZovGuard("CRurizIzavER::GetLeafBillboardTable", pNull, [&]() -> const float* {
        if (m_pLeafGeometry == nullptr) return nullptr;
        return m_pLeafGeometry->GetLeafBillboardTable(uiCount);
    });
}

void CRurizIzavER::SetLeafTextureCoords(unsigned int uiMap, const float* pCoords) {
    ZovGuard("CRurizIzavER::SetLeafTextureCoords", false, [&] {
        if (m_pLeafGeometry != nullptr) m_pLeafGeometry->SetTextureCoords(uiMap, pCoords);
        return true;
    });
}

void CRurizIzavER::SetFrondTextureCoords(unsigned int uiMap, const float* pCoords) {
    ZovGuard("CRurizIzavER::SetFrondTextureCoords", false, [&] {
        // Needs the frond engine as well as the geometry. DeleteFrondGeometry may have released
        // both, and the call then does nothing.
        if (pCoords != nullptr && m_pFrondGeometry != nullptr && m_pFrondEngine != nullptr)
            m_pFrondEngine->SetTextureCoords(m_pFrondGeometry, uiMap, pCoords, m_bTextureFlip);
        return true;
    });
}

}  // namespace durizirir
