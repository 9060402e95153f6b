/*
 * Grows a tree's branches recursively and writes their mesh. Compute draws one branch's
 * parameters, carries a frame from cross-section to cross-section, hands the sections to the
 * geometry or to the frond engine's guide, then places children and calls itself for them; at the
 * last level ComputeBud makes leaves instead. Level records, wind counters, the random stream and
 * the random bank are static, so results depend on the order in which branches are grown.
 * ComputeLod later builds strips from the vertex ranges that growth recorded. In a frame, row 0 is
 * the growth direction and rows 1 and 2 span the ring.
 */
#include "durizirir/branch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "probe.hpp"

namespace durizirir {

bool CBranch::m_bComputeLeaves = true;
// Branches at this level take their own first wind group and vary the first weight along their
// length; the level after it does the same with the second group and weight.
int CBranch::m_nWeightLevel = 1;
// Indexed by level, with the last record describing the buds. The vector does not own the records:
// the destructor drops the pointers without deleting what they point at.
st_vector<const SZovBranchInfo*> CBranch::m_vBranchInfo;
const SZovLeafInfo* CBranch::m_pLeafInfo = nullptr;
bool CBranch::m_bPropagateFlexibility = false;
bool CBranch::m_bFloorEnabled = false;
float CBranch::m_fFloor = 0.0f;
int CBranch::m_nFloorLevel = 1;
float CBranch::m_fFloorExponent = 1.0f;
float CBranch::m_fFloorBias = 1.0f;
int CBranch::m_nFirstBranchLevel = 0;
const SRootSupportInfo* CBranch::m_pRootSupport = nullptr;
// Cursor into m_afRandomBank for ring roughness. It wraps at the bank size and carries on from one
// branch to the next, so the same branch gets other bumps when something else is grown before it.
int CBranch::m_nRandomIndex = 0;
// Separate cursor into the same bank for thinning out children, so that roughness, which uses a
// value per ring vertex, does not change which children survive.
int CBranch::m_nFrequencyIndex = 0;
int CBranch::m_nRoundRobinWindLevel = 0;
int CBranch::m_nMeshRotateIndex = 0;
float CBranch::m_afRandomBank[CBranch::c_nRandomBankSize] = {};
CFrondEngine* CBranch::m_pFrondEngine = nullptr;
CLightingEngine* CBranch::m_pLightingEngine = nullptr;
// Counts live CBranch objects, temporaries included. When it falls to zero the shared vectors are
// emptied, so the level records must be filled in again before the next tree is grown.
int CBranch::m_nRefCount = 0;
st_vector<CBillboardLeaf> CBranch::m_vLocalLeaves;
st_vector<int> CBranch::m_vBlossoms;
st_vector<int> CBranch::m_vNonBlossoms;
// Running total of child candidates over the whole recursion. It restarts when a parentless level
// 0 branch is computed and bounds the work when the counts of several levels multiply.
long long CBranch::m_nTreeCandidates = 0;
// Constructed at start-up; seeds the stream when nothing has yet.
stRandom CBranch::m_cRandom;

// Counters of the growth probes; process-wide, never reset.
int g_nFrondSpawnDumpCount = 0;
// Counts fronds that reach the parameter stage whether or not they are printed, because the stage
// probe also uses the count as the frond's ordinal.
int g_nFrondParamDumpCount = 0;
int g_nChildMathDumpCount = 0;
int g_nChildCandidateDumpCount = 0;
// Rises for each candidate considered, printed or not, so a probe can select one candidate by a
// number that does not depend on the dump limits.
int g_nChildCandidateOrdinal = 0;
int s_nBudDumpCount = 0;

namespace {

constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fPi = 3.1415927f;
constexpr float c_fHalfPi = 1.5707964f;

// Truncation towards zero that saturates and maps NaN to 0.
int trunc_int(double f) {
    // Converting an out-of-range or NaN floating value to int is undefined in C++, so those cases
    // are settled before the cast. Both int limits are exact as doubles, which makes the
    // comparisons exact too.
    if (std::isnan(f)) return 0;
    if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

// The % operator keeps the sign of the dividend, so a negative remainder is moved up by the bank
// size: index -1 lands on the last slot.
int bank_slot(int nIndex) {
    const int n = nIndex % CBranch::c_nRandomBankSize;
    return n < 0 ? n + CBranch::c_nRandomBankSize : n;
}

stVec3 row(const stRotTransform& f, int i) { return {f.m_afData[i][0], f.m_afData[i][1], f.m_afData[i][2]}; }

void set_row(stRotTransform& f, int i, const stVec3& v) {
    f.m_afData[i][0] = v.x;
    f.m_afData[i][1] = v.y;
    f.m_afData[i][2] = v.z;
}

// Rotation by fAngle radians about axis a (taken as given, not normalised).
stRotTransform axis_rotation(const stVec3& a, float fAngle) {
    // The matrix is a pure rotation only for a unit axis. A zero axis would leave cos(fAngle)
    // times the identity, which shrinks the frame, so callers must not combine a zero axis with a
    // noticeable angle.
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    const float t = 1.0f - c;
    stRotTransform q;
    const float afRows[3][3] = {{c + a.x * a.x * t, a.x * a.y * t - a.z * s, a.x * a.z * t + a.y * s},
                                {a.x * a.y * t + a.z * s, c + a.y * a.y * t, a.y * a.z * t - a.x * s},
                                {a.x * a.z * t - a.y * s, a.y * a.z * t + a.x * s, c + a.z * a.z * t}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q.m_afData[i][j] = afRows[i][j];
    return q;
}

// Each row r_i becomes sum_k Q[k][i] r_k.
void rotate_local(stRotTransform& f, const stRotTransform& q) {
    // The old rows are copied first because each new row mixes all three of them. The turn happens
    // in the branch's own axes, unlike rotate_tree, which works in the tree's axes.
    const stVec3 r[3] = {row(f, 0), row(f, 1), row(f, 2)};
    for (int i = 0; i < 3; ++i)
        set_row(f, i, r[0] * q.m_afData[0][i] + r[1] * q.m_afData[1][i] + r[2] * q.m_afData[2][i]);
}

// Each row r becomes Q r.
void rotate_tree(stRotTransform& f, const stRotTransform& q) {
    // Can work in place, since each new row depends on nothing but its own old value.
    for (int i = 0; i < 3; ++i) {
        const stVec3 r = row(f, i);
        set_row(f, i, stVec3(row(q, 0).Dot(r), row(q, 1).Dot(r), row(q, 2).Dot(r)));
    }
}

// Turns rows 0 and 1 within their plane, so a positive angle tilts the growth direction towards
// row 1. At 90 degrees the new row 0 is the old row 1 and the new row 1 is the negated old row 0.
void rotate_local_z(stRotTransform& f, float fAngle) {
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    const stVec3 r0 = row(f, 0);
    const stVec3 r1 = row(f, 1);
    set_row(f, 0, r0 * c + r1 * s);
    set_row(f, 1, r1 * c - r0 * s);
}

// Takes the cosine and sine instead of an angle, which lets ComputeBud pass fixed values. A
// positive sine tilts the growth direction away from row 2.
void rotate_local_y(stRotTransform& f, float c, float s) {
    const stVec3 r0 = row(f, 0);
    const stVec3 r2 = row(f, 2);
    set_row(f, 0, r0 * c - r2 * s);
    set_row(f, 2, r0 * s + r2 * c);
}

// Turns the frame about its own parent direction by the azimuth.
void rotate_azimuth(stRotTransform& f, const stVec3& d, float fAzimuth) {
    // The dot products express the parent direction in the frame's own axes, which is what
    // rotate_local expects. If d equals row 0 the axis is (1, 0, 0), so the growth direction stays
    // and rows 1 and 2 spin around it.
    const stVec3 a(row(f, 0).Dot(d), row(f, 1).Dot(d), row(f, 2).Dot(d));
    rotate_local(f, axis_rotation(a, fAzimuth / c_fDegreesPerRadian));
}

// What one gravity step computed, for the stage probe.
struct SGravityStage {
    stVec3 m_cAxis;
    float m_fAngle = 0.0f;
    float m_fFacing = 0.0f;
    float m_fProfile = 0.0f;
};

SGravityStage apply_gravity(stRotTransform& f, const SZovBranchInfo& n, float fGravity, float fT) {
    const stVec3 cDirection = row(f, 0);
    const stVec3 cDown(g_cDown[0], g_cDown[1], g_cDown[2]);
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    const float q = std::clamp(cDirection.Dot(cDown), -1.0f, 1.0f);
    const float fAlpha = std::acos(q) * c_fDegreesPerRadian;
    // Falls from 1 for a direction at right angles to down to about 0 for one parallel to it. In
    // the parallel case the cross product below gives no usable axis, but the angle is then about
    // 0 as well, so the frame is hardly touched.
    const float fFacing = 1.0f - std::fabs(90.0f - fAlpha) * 0.011111111f;
    stVec3 cAxis = cDirection.Cross(cDown);
    cAxis.Normalize();
    const float gp = n.m_cGravityProfile.Evaluate(fT);
    // A profile of 0.5 means no bend. For a horizontal direction (90 degrees, facing 1) and
    // gravity 0.5, a profile of 1 gives -45 degrees, away from down, and a profile of 0 gives +45
    // degrees, towards it.
    const float fAngle = fGravity * (-(gp - 0.5f) * 2.0f) * fAlpha * fFacing;
    rotate_tree(f, axis_rotation(cAxis, fAngle / c_fDegreesPerRadian));
    return {cAxis, fAngle, fFacing, gp};
}

// The nine values of a frame, row by row, as printf arguments.
#define DURIZIRIR_FRAME_ARGS(F)                                                                              \
    static_cast<double>((F).m_afData[0][0]), static_cast<double>((F).m_afData[0][1]),                        \
        static_cast<double>((F).m_afData[0][2]), static_cast<double>((F).m_afData[1][0]),                    \
        static_cast<double>((F).m_afData[1][1]), static_cast<double>((F).m_afData[1][2]),                    \
        static_cast<double>((F).m_afData[2][0]), static_cast<double>((F).m_afData[2][1]),                    \
        static_cast<double>((F).m_afData[2][2])

// Turns the whole frame about the tree's z axis, not about the branch's own direction. Since every
// cross-section starts from the previous frame, the turns add up along the branch: gnarl 10 with a
// flat profile of 0.5 adds 5 degrees per section.
void apply_gnarl(stRotTransform& f, const SZovBranchInfo& n, float fT, bool bMirrored) {
    float fGnarl = n.m_fGnarl * n.m_cGnarlProfile.EvaluateWithoutVariance(fT);
    if (bMirrored) fGnarl = -fGnarl;
    const float g = fGnarl / c_fDegreesPerRadian;
    const float c = std::cos(g);
    const float s = std::sin(g);
    for (int i = 0; i < 3; ++i) {
        const stVec3 r = row(f, i);
        set_row(f, i, stVec3(r.x * c - r.y * s, r.x * s + r.y * c, r.z));
    }
}

// Refuses a curve without control points before growth evaluates it, and names the level and the
// curve in the error.
void check_curve(const stBezierSpline& c, const char* pName, int nLevel) {
    if (c.m_nNumControlPoints < 1)
        throw ZovRuntimeError(ZovFormatString("branch level %d has no %s curve", nLevel, pName));
}

// Bounds the file-supplied counts that later size arrays and loops. The length segment limit is
// exclusive because a branch has one more cross-section than segments: 3 segments make 4 sections.
void check_level(const SZovBranchInfo& n, int nLevel) {
    if (n.m_nLengthSegments < 1 || n.m_nLengthSegments >= CBranch::c_nMaxCrossSections)
        throw ZovRuntimeError(ZovFormatString("branch level %d has %d length segments", nLevel, n.m_nLengthSegments));
    if (n.m_nCrossSectionSegments < 1 || n.m_nCrossSectionSegments > CBranch::c_nMaxCrossSectionSegments)
        throw ZovRuntimeError(
            ZovFormatString("branch level %d has %d cross-section segments", nLevel, n.m_nCrossSectionSegments));
    if (n.m_nNumFlares < 0 || n.m_nNumFlares > CBranch::c_nMaxFlares)
        throw ZovRuntimeError(ZovFormatString("branch level %d has %d flares", nLevel, n.m_nNumFlares));
    // Lists the curves that growth evaluates. A curve newly used in Compute belongs here as well,
    // or an empty one goes unnoticed until it is evaluated.
    const struct {
        const stBezierSpline* m_pCurve;
        const char* m_pName;
    } acCurves[] = {{&n.m_cDisturbance, "disturbance"},
                    {&n.m_cGravity, "gravity"},
                    {&n.m_cFlexibility, "flexibility"},
                    {&n.m_cFlexibilityProfile, "flexibility profile"},
                    {&n.m_cLength, "length"},
                    {&n.m_cRadius, "radius"},
                    {&n.m_cRadiusProfile, "radius profile"},
                    {&n.m_cStartAngle, "start angle"},
                    {&n.m_cGravityProfile, "gravity profile"},
                    {&n.m_cRadialSegmentProfile, "radial segment profile"},
                    {&n.m_cNormalBlendProfile, "normal blend profile"},
                    {&n.m_cRoughnessProfile, "roughness profile"},
                    {&n.m_cFrequencyProfile, "frequency profile"},
                    {&n.m_cNormalBlendBias, "normal blend bias"},
                    {&n.m_cGnarlProfile, "gnarl profile"}};
    for (const auto& c : acCurves) check_curve(*c.m_pCurve, c.m_pName, nLevel);
}

}  // namespace

CBranch::CBranch(CBranch* pParent, bool bOwnsChildren) : m_pParent(pParent), m_bOwnsChildren(bOwnsChildren) {
    ++m_nRefCount;
}

// Children are deleted before this object gives up its own count, so the shared vectors are
// released only after the last branch of the hierarchy is gone. A branch that does not own its
// children leaves them alone.
CBranch::~CBranch() {
    ReleaseVertices();
    if (m_bOwnsChildren) {
        for (SZovBranch& cChild : m_vChildren) {
            ZovDelete(cChild.m_pBranch);
            cChild.m_pBranch = nullptr;
        }
    }
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    if (--m_nRefCount == 0) {
        st_vector<const SZovBranchInfo*>().swap(m_vBranchInfo);
        st_vector<CBillboardLeaf>().swap(m_vLocalLeaves);
        st_vector<int>().swap(m_vBlossoms);
        st_vector<int>().swap(m_vNonBlossoms);
    }
}

// Copies the child pointers and the ownership flag, not the children. Afterwards two branches
// claim the same children, so the caller must empty one of the lists, as Compute does. Children
// the target already had are not deleted, so assign to a branch that has none.
CBranch& CBranch::operator=(const CBranch& o) {
    if (this == &o) return *this;
    m_pParent = o.m_pParent;
    m_fPercent = o.m_fPercent;
    m_vChildren = o.m_vChildren;
    ReleaseVertices();
    if (o.m_pVertices != nullptr && o.m_nNumVertices >= 0) {
        // Inline vertices must be copied into this object's own array; taking over the source's
        // pointer would leave it aimed inside another object.
        if (o.m_bInlineVertices) {
            m_pVertices = m_asInlineVertices;
            m_bInlineVertices = true;
        } else {
            m_pVertices = st_new_array<SZovBranchVertex>(static_cast<std::uint64_t>(o.m_nNumVertices),
                                                         "CBranch::m_pVertices");
        }
        std::copy(o.m_pVertices, o.m_pVertices + o.m_nNumVertices, m_pVertices);
        m_nNumVertices = o.m_nNumVertices;
    }
    m_usCrossSectionSegments = o.m_usCrossSectionSegments;
    m_nFirstVertex = o.m_nFirstVertex;
    m_fVolume = o.m_fVolume;
    m_fLodVolume = o.m_fLodVolume;
    m_vFlares = o.m_vFlares;
    m_bOwnsChildren = o.m_bOwnsChildren;
    return *this;
}

// The inline array is part of the object and must not reach st_delete_array. A count of -1 marks a
// branch without vertices, as opposed to an array of length 0.
void CBranch::ReleaseVertices() {
    if (!m_bInlineVertices && m_pVertices != nullptr) st_delete_array(m_pVertices);
    m_pVertices = nullptr;
    m_bInlineVertices = false;
    m_nNumVertices = -1;
}

// The old array is released first, so pVertices must not point into this branch's own vertices. A
// negative count just leaves the branch without any.
void CBranch::SetVertices(const SZovBranchVertex* pVertices, int nCount) {
    ReleaseVertices();
    if (nCount < 0) return;
    if (nCount <= c_nInlineVertices) {
        m_pVertices = m_asInlineVertices;
        m_bInlineVertices = true;
    } else {
        m_pVertices = st_new_array<SZovBranchVertex>(static_cast<std::uint64_t>(nCount), "CBranch::m_pVertices");
    }
    std::copy(pVertices, pVertices + nCount, m_pVertices);
    m_nNumVertices = nCount;
}

// Stores the pointer without copying the branch. If m_bOwnsChildren is set, the destructor deletes
// it, so the child must come from ZovNew and belong to no other owner.
void CBranch::AddChild(CBranch* pChild, int nVertex, float fInterpolation) {
    SZovBranch cRecord;
    cRecord.m_nVertex = nVertex;
    cRecord.m_fInterpolation = fInterpolation;
    cRecord.m_pBranch = pChild;
    m_vChildren.push_back(cRecord);
}

void CBranch::ValidateLevels() {
    const auto uiLevels = m_vBranchInfo.size();
    // The last record serves the buds, so two records are the minimum: one level of branches and
    // the buds on it.
    if (uiLevels < 2) throw ZovRuntimeError("a tree needs at least two branch levels");
    if (uiLevels > static_cast<std::size_t>(c_nMaxLevels))
        throw ZovRuntimeError(ZovFormatString("a tree may have at most %d branch levels", c_nMaxLevels));
    for (std::size_t i = 0; i < uiLevels; ++i) {
        if (m_vBranchInfo[i] == nullptr)
            throw ZovRuntimeError(ZovFormatString("branch level %d is missing", static_cast<int>(i)));
        check_level(*m_vBranchInfo[i], static_cast<int>(i));
    }
    // The root record is checked when a root is grown: many trees have none.
}

// Tests a position against the frond rule and returns the condition for the side it falls on.
// Depth 0 tests fPercent itself; a greater depth climbs that many parents, stopping at the top,
// and tests the stored percent there. Compute calls this before it stores m_fPercent, which is why
// depth 0 must use the argument.
int CBranch::PassesFrondRules(const CBranch* pBranch, float fPercent) const {
    if (m_pFrondEngine == nullptr || !m_pFrondEngine->Enabled()) return CFrondEngine::BRANCH;
    float h = 0.0f;
    unsigned int uiDepth = 0;
    CFrondEngine::EConditions eAbove = CFrondEngine::FROND;
    CFrondEngine::EConditions eBelow = CFrondEngine::FROND;
    m_pFrondEngine->GetRules(h, uiDepth, eAbove, eBelow);
    float x = fPercent;
    if (uiDepth > 0 && pBranch != nullptr) {
        const CBranch* p = pBranch;
        for (unsigned int i = 0; i < uiDepth && p->m_pParent != nullptr; ++i) p = p->m_pParent;
        x = p->m_fPercent;
    }
    // The sign of h picks the side: 0.3 passes positions from 0.3 upwards, -0.3 passes positions
    // below 0.3.
    const bool bPass = (h >= 0.0f && x >= h) || (h < 0.0f && x < -h);
    return bPass ? eAbove : eBelow;
}

void CBranch::ComputeFlareEntries(const SZovBranchInfo& n) {
    if (n.m_nNumFlares == 0) return;
    const int k = std::clamp(n.m_nNumFlares, 0, c_nMaxFlares);
    // Flares draw from CFlareRandom, not m_cRandom, so adding a flare here does not advance the
    // stream that shapes the branches.
    auto fraction = [] { return static_cast<float>(CFlareRandom::Next()) / CFlareRandom::c_fMax; };
    // One draw shared by all flares of the branch, so the whole set is turned by one starting
    // angle.
    const float a0 = static_cast<float>(CFlareRandom::Next());
    m_vFlares.resize(static_cast<std::size_t>(k));
    const float fStep = c_fTwoPi / static_cast<float>(k);
    for (int i = 0; i < k; ++i) {
        SZovBranchFlare& f = m_vFlares[static_cast<std::size_t>(i)];
        const float b = fStep * n.m_fFlareBalance;
        // The balance sets how regular the spacing is. With 4 flares a balance of 1 makes b the
        // full step, so they sit exactly 90 degrees apart; a balance of 0 scales the step by a
        // fresh fraction for each flare. The two draws from here to the radial influence, and the
        // two after it, must keep their order to give the same flares.
        f.m_fAngle = a0 / CFlareRandom::c_fMax * c_fTwoPi + (fraction() * (fStep - b) + b) * static_cast<float>(i);
        // One subtraction is enough while the balance and the fractions lie in 0..1: the start
        // adds at most one turn and the spacing less than another.
        if (f.m_fAngle > c_fTwoPi) f.m_fAngle -= c_fTwoPi;
        const float I = n.m_fFlareRadialInfluence;
        const float vI = n.m_fFlareRadialInfluenceVariance;
        // Spread evenly over the mean plus or minus its variance, so 30 with variance 10 gives 20
        // to 40 degrees. Converted to radians because BuildCrossSection compares it with an angle
        // in radians.
        f.m_fRadialInfluence = (fraction() * ((I + vI) - (I - vI)) + (I - vI)) / c_fDegreesPerRadian;
        f.m_fRadialExponent = n.m_fFlareRadialExponent;
        const float D = n.m_fFlareLengthDistance;
        const float vD = n.m_fFlareLengthDistanceVariance;
        f.m_fLengthDistance = fraction() * ((D + vD) - (D - vD)) + (D - vD);
        f.m_fLengthExponent = n.m_fFlareLengthExponent;
        const float E = n.m_fFlareDistance;
        const float vE = n.m_fFlareDistanceVariance;
        f.m_fDistance = fraction() * ((E + vE) - (E - vE)) + (E - vE);
    }
}

// The weights come in holding the parent's values at the attachment point, and what is not
// assigned here is inherited. At the weight level, flexibility 0.5 takes w1 from 1 at the base to
// 0.5 at the tip. One level on, w2 varies and w1 stays as inherited; deeper levels keep both
// unless flexibility is propagated, which scales w2.
void CBranch::ComputeVertexWeights(float& w1, float& w2, int nLevel, float fT, float fFlexibility) const {
    if (nLevel < m_nWeightLevel) {
        w1 = 1.0f;
        w2 = 1.0f;
    } else if (nLevel == m_nWeightLevel) {
        w1 = 1.0f - fFlexibility * fT;
        w2 = 1.0f;
    } else if (nLevel == m_nWeightLevel + 1) {
        w2 = 1.0f - fFlexibility * fT;
    } else if (m_bPropagateFlexibility) {
        w2 = w2 * (1.0f - fFlexibility);
    }
}

// Moves a child to the nearest cross-section so that it forks exactly there, and returns that
// section's share of the length, or -1 to refuse. With sections at 0, 2, 4 and 6, length 6 and fT
// 0.45, the distance 2.7 is nearest to 2, so the result is 0.333.
float CBranch::ComputeForkPercent(float fT, float fLength, float fMinAngle, int nForkLimit) {
    if (m_pVertices == nullptr || m_nNumVertices <= 1) return -1.0f;
    const float d = fT * fLength;
    const int n = m_nNumVertices;
    int nNearest = n - 1;
    if (d < m_pVertices[n - 1].m_fDistance) {
        for (int i = 1; i < n; ++i) {
            if (m_pVertices[i].m_fDistance > d) {
                const float fBefore = d - m_pVertices[i - 1].m_fDistance;
                const float fAfter = m_pVertices[i].m_fDistance - d;
                // A tie goes to the earlier cross-section.
                nNearest = fBefore <= fAfter ? i - 1 : i;
                break;
            }
        }
    }
    // The tip cannot fork, and a distance at or beyond the last section ends here too.
    if (nNearest >= n - 1) return -1.0f;
    SZovBranchVertex& v = m_pVertices[nNearest];
    if (v.m_nForkCount >= nForkLimit) return -1.0f;
    // The slot is taken before the bend is tested, so a candidate refused for its angle still
    // counts towards the limit of this cross-section.
    ++v.m_nForkCount;
    // The base has no previous section to measure a bend against, so it gets 180 degrees and
    // passes any minimum up to that.
    float fAngle = 180.0f;
    if (nNearest > 0) {
        const float q = std::clamp(v.m_cDirection.Dot(m_pVertices[nNearest - 1].m_cDirection), -1.0f, 1.0f);
        fAngle = std::acos(q) * c_fDegreesPerRadian;
    }
    if (fAngle < fMinAngle || fLength == 0.0f) return -1.0f;
    return v.m_fDistance / fLength;
}

// A threshold of 0.2 prunes positions below 0.2, -0.2 prunes those above 0.2, and 0 prunes no
// position from 0 upwards. Ancestor 0 tests the candidate's own position; 1 tests the percent of
// the branch carrying it, 2 that of the branch's parent, and so on up to the top.
bool CBranch::Prune(const CBranch* pBranch, float fPosition, int nAncestor, float h) const {
    float x = fPosition;
    if (nAncestor != 0 && pBranch != nullptr) {
        const CBranch* p = pBranch;
        for (int i = 1; i < nAncestor && p->m_pParent != nullptr; ++i) p = p->m_pParent;
        x = p->m_fPercent;
    }
    return (h >= 0.0f && x < h) || (h < 0.0f && x > -h);
}

// Finds the segment that holds a distance and how far along it the distance lies. With sections at
// 0, 2 and 4, distance 3 gives vertex 1 and interpolation 0.5.
void CBranch::FillBranch(SZovBranch& c, float fDistance) const {
    c.m_nVertex = 0;
    c.m_fInterpolation = 0.0f;
    if (m_pVertices == nullptr || m_nNumVertices < 2) return;
    const int n = m_nNumVertices;
    int i = 0;
    // The last usable index is n - 2, because callers also read the following vertex. A distance
    // past the tip gives an interpolation above 1, so positions are extended along the last
    // segment.
    if (fDistance >= m_pVertices[n - 1].m_fDistance) {
        i = n - 2;
    } else {
        for (int k = 0; k < n - 1; ++k)
            if (m_pVertices[k].m_fDistance <= fDistance) i = k;
    }
    const float fSpan = m_pVertices[i + 1].m_fDistance - m_pVertices[i].m_fDistance;
    // Cross-sections at one spot (a branch of length 0) share one position.
    c.m_nVertex = i;
    c.m_fInterpolation = fSpan != 0.0f ? (fDistance - m_pVertices[i].m_fDistance) / fSpan : 0.0f;
}

// Parameters c and d are the parent's two wind weights at the attachment point, e and f the wind
// groups, and g the parent's radius there. The result is BRANCH, FROND or PRUNED. A branch writes
// its whole mesh before any child starts, so its vertices form one unbroken run from
// m_nFirstVertex, which normals and strips rely on.
int CBranch::Compute(unsigned int uiSeed, float S, int nLevel, const stVec3& cBase, float p,
                     const stRotTransform& T, const stVec3& D, CIndexedGeometry* pGeometry,
                     st_vector<CBillboardLeaf>& vLeaves, float c, float d, int e, int f, float g, bool bIsRoot) {
    // 1. What this branch is.
    m_nMeshRotateIndex = 0;
    // Whole-tree checks run once, at the parentless trunk. The size has to be non-zero because the
    // child counts below divide by it.
    if (nLevel == 0 && m_pParent == nullptr) {
        ValidateLevels();
        m_nTreeCandidates = 0;
        if (!(S != 0.0f && std::isfinite(S))) throw ZovRuntimeError("the tree's size must be a finite non-zero value");
    }
    if (nLevel < 0 || static_cast<std::size_t>(nLevel) >= m_vBranchInfo.size() ||
        m_vBranchInfo[static_cast<std::size_t>(nLevel)] == nullptr)
        throw ZovRuntimeError(ZovFormatString("no branch level %d", nLevel));
    int nResult = CFrondEngine::BRANCH;
    if (m_pFrondEngine != nullptr && nLevel >= m_pFrondEngine->GetLevel()) {
        nResult = PassesFrondRules(this, p);
        if (nResult == CFrondEngine::PRUNED) return nResult;
        // The rules may prune a root but not turn it into a frond; everything else that is not a
        // frond is grown as a plain branch.
        if (nResult != CFrondEngine::FROND || bIsRoot) nResult = CFrondEngine::BRANCH;
    }
    const bool bFrond = nResult == CFrondEngine::FROND;
    if (bFrond) {
        const auto nLimit = probe::Limit("DURIZIRIR_PROBE_DUMP_FROND_SPAWNS", 64);
        if (nLimit && g_nFrondSpawnDumpCount < *nLimit)
            std::printf("frond_spawn[%d] level=%d percent=%f base=%f,%f,%f\n", g_nFrondSpawnDumpCount++, nLevel,
                        static_cast<double>(p), static_cast<double>(cBase.x), static_cast<double>(cBase.y),
                        static_cast<double>(cBase.z));
    }

    // 2. Wind groups and the drawn parameters.
    if (nLevel == m_nWeightLevel) {
        // Each branch at the weight level takes the next group number, and its descendants receive
        // it through e. The level after it numbers itself from the same counter and passes the
        // number on through f.
        e = m_nRoundRobinWindLevel++;
    } else if (nLevel == m_nWeightLevel + 1) {
        f = m_nRoundRobinWindLevel++;
    }
    if (nLevel == 0) BuildBlossomVectors();
    if (bIsRoot && m_pRootSupport == nullptr) throw ZovRuntimeError("roots without a root record");
    // A root uses the one root record at any depth, which is why that record is checked here
    // against the same limits as the level records.
    const SZovBranchInfo& N = bIsRoot ? m_pRootSupport->m_sBranchInfo : *m_vBranchInfo[static_cast<std::size_t>(nLevel)];
    if (bIsRoot) check_level(N, nLevel);
    // Levels before the first branch level are grown without a mesh: their vertices still carry
    // the children.
    const bool bGeometry = !bFrond && nLevel >= m_nFirstBranchLevel && pGeometry != nullptr;
    if (!bFrond) {
        if (bGeometry) m_nFirstVertex = pGeometry->m_nVertexIndex;
        if (N.m_nNumFlares != 0) ComputeFlareEntries(N);
    }
    m_fPercent = p;
    // Stream positions around the six draws, for the detail probe.
    long alSeeds[7] = {};
    // The order of these evaluations is part of the tree's shape. The azimuth advances the shared
    // stream, and the recorded seeds let the probe show where the stream stood after each step, so
    // moving a line changes later branches.
    alSeeds[0] = m_cRandom.GetSeed();
    const float L = N.m_cLength.Evaluate(p) * S;
    alSeeds[1] = m_cRandom.GetSeed();
    const float fAzimuth = m_cRandom.GetUniform(-180.0f, 180.0f);
    alSeeds[2] = m_cRandom.GetSeed();
    const float fStartAngle = N.m_cStartAngle.Evaluate(p);
    alSeeds[3] = m_cRandom.GetSeed();
    const float fGravity = N.m_cGravity.Evaluate(p);
    alSeeds[4] = m_cRandom.GetSeed();
    // The absolute value keeps the radius from going negative when the size or the curve is
    // negative.
    float R = std::fabs(N.m_cRadius.Evaluate(p) * S);
    alSeeds[5] = m_cRandom.GetSeed();
    const float fFlexibility = N.m_cFlexibility.Evaluate(p);
    alSeeds[6] = m_cRandom.GetSeed();
    m_usCrossSectionSegments = static_cast<std::uint16_t>(N.m_nCrossSectionSegments);
    float fLargestRadius = S * N.m_cRadius.m_fMax;
    // Keeps a child thinner than its parent: at a parent radius of 2 the cap is 1.7, even if the
    // child's own curve reaches 3. Branches at the first branch level and those given a parent
    // radius of 0 are not capped this way.
    if (nLevel > m_nFirstBranchLevel && g > 0.0f) fLargestRadius = std::min(0.85f * g, fLargestRadius);
    R = std::min(fLargestRadius, R);
    const float W = N.m_cRadiusProfile.Evaluate(0.0f);

    // In 64 bits: the counts come from the file.
    long long nWide = static_cast<long long>(N.m_nLengthSegments) + 1;
    if (bFrond && m_pFrondEngine->m_bOverrideSegments) nWide = static_cast<long long>(m_pFrondEngine->m_nOverrideSegments) + 1;
    if (nWide > c_nMaxCrossSections)
        throw ZovRuntimeError(ZovFormatString("branch of %lld cross-sections", nWide));
    int n = static_cast<int>(std::max(nWide, -1LL));
    if (bFrond && m_pFrondEngine->m_bOverrideSegments) {
        // The override replaces both reductions.
    } else {
        // Shorter branches get fewer cross-sections. With 11 sections and a scale of 0.5, the
        // shortest length gives 5 (5.5 truncated), the middle one 8 and the longest 11, with 2 as
        // the floor so that one segment remains.
        const float m = N.m_fMinLengthSegmentScale;
        const float lo = S * N.m_cLength.m_fMin;
        const float hi = S * N.m_cLength.m_fMax;
        if (m != 1.0f && hi > lo) {
            const float u = std::clamp((L - lo) / (hi - lo), 0.0f, 1.0f);
            const float fn = static_cast<float>(n);
            n = std::max(2, trunc_int((fn - m * fn) * u + m * fn));
            if (n > c_nMaxCrossSections)
                throw ZovRuntimeError(ZovFormatString("branch of %d cross-sections", n));
        }
        // The same scaling by radius for the segments around the ring. At least 3 are kept so the
        // ring encloses an area: 8 segments at scale 0.25 would give 2 for the thinnest branch and
        // are raised to 3.
        const float mc = N.m_fMinCrossSectionSegmentScale;
        const float rlo = S * N.m_cRadius.m_fMin;
        const float rhi = S * N.m_cRadius.m_fMax;
        if (mc != 1.0f && rhi > rlo) {
            const float u = std::clamp((R - rlo) / (rhi - rlo), 0.0f, 1.0f);
            const float k = static_cast<float>(m_usCrossSectionSegments);
            const int nSegments = std::max(3, trunc_int((k - mc * k) * u + mc * k));
            m_usCrossSectionSegments = static_cast<std::uint16_t>(std::min(nSegments, c_nMaxCrossSectionSegments));
        }
    }
    if (bFrond) {
        if (const auto nSelect = probe::Select("DURIZIRIR_PROBE_DUMP_FROND_PARAMS");
            nSelect && *nSelect == g_nFrondParamDumpCount)
            std::printf(
                "frond_params[%ld] level=%d percent=%f base=%f,%f,%f azimuth=%f start=%f gravity=%f radius=%f "
                "flexibility=%f vertices=%d z=%f,%f,%f base_trans=%f,%f,%f,%f,%f,%f,%f,%f,%f\n",
                *nSelect, nLevel, static_cast<double>(p), static_cast<double>(cBase.x), static_cast<double>(cBase.y),
                static_cast<double>(cBase.z), static_cast<double>(fAzimuth), static_cast<double>(fStartAngle),
                static_cast<double>(fGravity), static_cast<double>(R), static_cast<double>(fFlexibility), n,
                static_cast<double>(D.x), static_cast<double>(D.y), static_cast<double>(D.z), DURIZIRIR_FRAME_ARGS(T));
        ++g_nFrondParamDumpCount;
    }
    // A segment override of 0 or less leads here, since checked level records give at least 2
    // sections. Nothing is grown from such a frond, neither vertices nor children.
    if (n <= 1) {
        m_fVolume = 0.0f;
        return nResult;
    }

    ReleaseVertices();
    if (n > c_nInlineVertices - 1) {
        m_pVertices = st_new_array<SZovBranchVertex>(static_cast<std::uint64_t>(n), "CBranch::m_pVertices");
    } else {
        m_pVertices = m_asInlineVertices;
        m_bInlineVertices = true;
        // The inline array keeps its old contents after a release, so it is reset to defaults
        // before reuse.
        std::fill(m_asInlineVertices, m_asInlineVertices + c_nInlineVertices, SZovBranchVertex());
    }
    m_nNumVertices = n;

    // 4. Cross-sections.
    const float fVOffset = (fAzimuth + 180.0f) / 360.0f + p;
    bool bMirrored = false;
    float fFlexProfile = 0.0f;
    // The floor applies only to a branch that has been at or above it. One that starts below grows
    // freely until it first rises past the floor.
    bool bStartedAbove = cBase.z >= m_fFloor;
    // The guide is opened here, receives one vertex per cross-section through hand_on, and is
    // closed after the last one.
    if (bFrond) m_pFrondEngine->StartGuide(n);

    // Passes a finished cross-section on. The frame, radius, position and weights must be set
    // before the call, because the mesh or the guide is fed from them straight away.
    auto hand_on = [&](SZovBranchVertex& v, float t, float fShare) {
        if (bFrond) {
            m_pFrondEngine->AddGuideVertex(v.m_cPosition, v.m_cFrame, v.m_fWindWeight1, v.m_fWindWeight2, e, f);
        } else if (bGeometry) {
            // Spreads the share 0..1 between 3 and the branch's full segment count: with 11
            // segments, a share of 0.5 gives 7 and a share of 0 gives 3.
            const double fSegments = static_cast<double>(fShare) * (m_usCrossSectionSegments - 3.0) + 3.0;
            const auto nSegments = static_cast<std::uint16_t>(trunc_int(fSegments));
            // Checked before the ring is written. The extra 1 is the seam vertex, which repeats
            // the ring's first position.
            if (pGeometry->m_nVertexIndex + static_cast<long long>(nSegments) + 1 > c_nMaxBranchVertices)
                throw ZovRuntimeError("branch geometry exceeds what 16-bit strip indices address");
            BuildCrossSection(v, t, nSegments, pGeometry, N, v.m_fWindWeight1, v.m_fWindWeight2, e, f, fVOffset, N,
                              fLargestRadius, S, m_pVertices[0].m_fRadius, L, bMirrored);
        }
    };

    {
        SZovBranchVertex& v = m_pVertices[0];
        v.m_cPosition = cBase;
        // The two disturbance values are evaluated as separate statements to fix their order;
        // inside one expression C++ could evaluate them either way round.
        const float A = N.m_cDisturbance.ScaledVariance(0.0f);
        const float B = N.m_cDisturbance.ScaledVariance(0.0f);
        stRotTransform F = T;
        // Rotations do not commute, so the order matters: azimuth about the parent direction
        // first, then the sideways disturbance, then the start angle with the second disturbance,
        // and finally gravity and gnarl in the tree's axes.
        rotate_azimuth(F, D, fAzimuth);
        rotate_local_z(F, A / c_fDegreesPerRadian);
        const float P = (fStartAngle + B) / c_fDegreesPerRadian;
        rotate_local_y(F, std::cos(P), std::sin(P));
        v.m_fRadius = N.m_cRadiusProfile.Evaluate(0.0f, true) * R;
        fFlexProfile = N.m_cFlexibilityProfile.Evaluate(0.0f);
        // This copy and the one after gravity are kept for the stage probe; growth itself goes on
        // with F.
        const stRotTransform cPre = F;
        const SGravityStage cGravity = apply_gravity(F, N, fGravity, 0.0f);
        const stRotTransform cPostGravity = F;
        // Unless the gnarl is in unison, branches whose whole-degree azimuth is even turn the
        // other way: 37.6 truncates to 37 and is not mirrored, -42.3 gives -42 and is. Decided
        // once at the base and kept for the whole branch, including its texture twist.
        bMirrored = !N.m_bGnarlUnison && trunc_int(fAzimuth) % 2 == 0;
        apply_gnarl(F, N, 0.0f, bMirrored);
        if (bFrond) {
            const long nOrdinal = g_nFrondParamDumpCount - 1L;
            if (const auto nSelect = probe::Select("DURIZIRIR_PROBE_DUMP_FROND_STAGES"); nSelect && *nSelect == nOrdinal) {
                const stVec3 a(row(T, 0).Dot(D), row(T, 1).Dot(D), row(T, 2).Dot(D));
                const stVec3 pre = row(cPre, 0);
                float fGnarl = N.m_fGnarl * N.m_cGnarlProfile.EvaluateWithoutVariance(0.0f);
                if (bMirrored) fGnarl = -fGnarl;
                std::printf(
                    "frond_stages[%ld] rot_axis=%f,%f,%f azimuth_dist=%f pitch_dist=%f pre_dir=%f,%f,%f "
                    "gravity_axis=%f,%f,%f gravity_angle=%f facing=%f gravity_profile=%f "
                    "pre_trans=%f,%f,%f,%f,%f,%f,%f,%f,%f post_gravity_trans=%f,%f,%f,%f,%f,%f,%f,%f,%f gnarl=%f "
                    "final_trans=%f,%f,%f,%f,%f,%f,%f,%f,%f\n",
                    *nSelect, static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z),
                    static_cast<double>(A), static_cast<double>(B), static_cast<double>(pre.x),
                    static_cast<double>(pre.y), static_cast<double>(pre.z), static_cast<double>(cGravity.m_cAxis.x),
                    static_cast<double>(cGravity.m_cAxis.y), static_cast<double>(cGravity.m_cAxis.z),
                    static_cast<double>(cGravity.m_fAngle), static_cast<double>(cGravity.m_fFacing),
                    static_cast<double>(cGravity.m_fProfile), DURIZIRIR_FRAME_ARGS(cPre),
                    DURIZIRIR_FRAME_ARGS(cPostGravity), static_cast<double>(fGnarl), DURIZIRIR_FRAME_ARGS(F));
            }
        }
        v.m_cFrame = F;
        v.m_cDirection = row(F, 0);
        v.m_nForkCount = 0;
        v.m_fDistance = 0.0f;
        // Starts from the parent's weights at the attachment point, so whatever
        // ComputeVertexWeights leaves alone joins the parent without a jump.
        float w1 = c;
        float w2 = d;
        ComputeVertexWeights(w1, w2, nLevel, 0.0f, fFlexProfile * fFlexibility);
        v.m_fWindWeight1 = w1;
        v.m_fWindWeight2 = w2;
        hand_on(v, 0.0f, std::clamp(N.m_cRadialSegmentProfile.EvaluateWithoutVariance(0.0f), 0.0f, 1.0f));
    }
    for (int i = 1; i < n; ++i) {
        SZovBranchVertex& prev = m_pVertices[i - 1];
        SZovBranchVertex& v = m_pVertices[i];
        const float q = static_cast<float>(i) / static_cast<float>(n - 1);
        // The exponent shifts the sections along the branch. With 5 sections and exponent 2, t
        // runs 0, 0.0625, 0.25, 0.5625, 1, which packs them towards the base.
        const auto t = static_cast<float>(std::pow(static_cast<double>(q), static_cast<double>(N.m_fSegmentExponent)));
        // The gap from the previous section to this one: for length 8 and the t values 0.25 and
        // 0.5625, the distances are 2 and 4.5 and the segment is 2.5.
        const float fSegment = L * t - prev.m_fDistance;
        const float fShare = std::clamp(N.m_cRadialSegmentProfile.EvaluateWithoutVariance(t), 0.0f, 1.0f);
        v.m_fRadius = N.m_cRadiusProfile.Evaluate(t, true) * R;
        fFlexProfile = N.m_cFlexibilityProfile.Evaluate(t);
        // Bending starts from the previous section's frame, so gravity, disturbance and gnarl
        // build up towards the tip. Gravity comes before the disturbance here, unlike at the base.
        stRotTransform F = prev.m_cFrame;
        apply_gravity(F, N, fGravity, t);
        const float A = N.m_cDisturbance.ScaledVariance(t);
        const float B = N.m_cDisturbance.ScaledVariance(t);
        rotate_local_z(F, A / c_fDegreesPerRadian);
        rotate_local_y(F, std::cos(B / c_fDegreesPerRadian), std::sin(B / c_fDegreesPerRadian));
        apply_gnarl(F, N, t, bMirrored);
        v.m_cFrame = F;
        v.m_cDirection = row(F, 0);
        // The step follows the previous section's direction. This section's own bend therefore
        // shows first in the next segment.
        v.m_cPosition = prev.m_cPosition + prev.m_cDirection * fSegment;
        // Acts on segments that do not rise and would end below the floor.
        if (m_bFloorEnabled && bStartedAbove && nLevel >= m_nFloorLevel && v.m_cPosition.z <= prev.m_cPosition.z &&
            v.m_cPosition.z < m_fFloor) {
            const auto fPow =
                static_cast<float>(std::pow(static_cast<double>(q), static_cast<double>(m_fFloorExponent)));
            // Scales the depth below the floor instead of cutting it off. With floor 0, z = -2, q
            // = 0.5, exponent 2 and bias 1, the factor is 0.25 and z becomes -0.5. With bias 1 and
            // a positive exponent the effect fades towards the tip, where the factor reaches 1.
            v.m_cPosition.z = m_fFloor + (v.m_cPosition.z - m_fFloor) * (fPow * m_fFloorBias);
        }
        // Updated after the floor test, so the section that first rises past the floor is not
        // itself pulled towards it.
        if (v.m_cPosition.z >= m_fFloor) bStartedAbove = true;
        v.m_nForkCount = 0;
        float w1 = c;
        float w2 = d;
        ComputeVertexWeights(w1, w2, nLevel, t, fFlexProfile * fFlexibility);
        v.m_fWindWeight1 = w1;
        v.m_fWindWeight2 = w2;
        hand_on(v, t, fShare);
        // Counts the nominal segment length even where the floor moved the position, so the
        // distances still match L * t when children are placed.
        v.m_fDistance = prev.m_fDistance + fSegment;
    }
    if (bFrond) {
        m_pFrondEngine->EndGuide(W * R);
    } else if (bGeometry) {
        // Normals need the positions of neighbouring rings, so they are a second pass. The index
        // goes back to the branch's first vertex, and the pass moves it forward once per vertex to
        // where it stood before.
        pGeometry->m_nVertexIndex = m_nFirstVertex;
        ComputeBranchNormals(pGeometry, N.m_cNormalBlendProfile, N.m_cNormalBlendBias.EvaluateWithoutVariance(p));
    }

    // 5. How many children.
    const int nChildLevel = nLevel + 1;
    const int nBudLevel = static_cast<int>(m_vBranchInfo.size()) - 1;
    const bool bBuds = nChildLevel >= nBudLevel;
    // L already includes the size, so dividing by S makes the count independent of it: frequency
    // 10, size 2 and length 3 give 15 children.
    const int k = bIsRoot ? 0 : trunc_int(static_cast<double>(N.m_fFrequency / S * L));
    int nRoots = 0;
    if (!bIsRoot && m_pRootSupport != nullptr && m_pRootSupport->m_nRootLevel == nChildLevel)
        nRoots = trunc_int(static_cast<double>(m_pRootSupport->m_fFrequency / S * L));
    // Added in 64 bits because both counts can be saturated ints, whose sum would overflow an int.
    const long long nTotalWide = static_cast<long long>(std::max(k, 0)) + std::max(nRoots, 0);
    if (nTotalWide > c_nMaxChildren)
        throw ZovRuntimeError(ZovFormatString("a branch of level %d asks for %lld children", nLevel, nTotalWide));
    int nTotal = static_cast<int>(nTotalWide);
    if (const auto nLimit = probe::Limit("DURIZIRIR_PROBE_DUMP_CHILD_MATH", 64);
        nLimit && g_nChildMathDumpCount < *nLimit) {
        const bool bRoots = m_pRootSupport != nullptr;
        std::printf(
            "child_math[%d] level=%d percent=%.12f size=%.12f length=%.12f length_value=%.12f freq=%.12f "
            "child_count=%d total_count=%d root_level=%d root_freq=%.12f\n",
            g_nChildMathDumpCount++, nLevel, static_cast<double>(p), static_cast<double>(S), static_cast<double>(L),
            S != 0.0f ? static_cast<double>(L / S) : 0.0, static_cast<double>(N.m_fFrequency), std::max(k, 0),
            nTotal, bRoots ? m_pRootSupport->m_nRootLevel : -1,
            bRoots ? static_cast<double>(m_pRootSupport->m_fFrequency) : 0.0);
        const long nIndex = g_nChildMathDumpCount - 1L;
        if (const auto nSelect = probe::Select("DURIZIRIR_PROBE_DUMP_CHILD_MATH_DETAIL"); nSelect && *nSelect == nIndex)
            std::printf(
                "child_math_detail[%ld] level=%d percent=%.12f seed_before=%ld seed_after_length=%ld "
                "seed_after_azimuth=%ld seed_after_start=%ld seed_after_gravity=%ld seed_after_radius=%ld "
                "seed_after_flexibility=%ld length_no_variance=%.12f length_value=%.12f length_variance=%.12f "
                "start_angle=%.12f start_angle_final=%.12f gravity=%.12f gravity_final=%.12f radius=%.12f "
                "radius_final=%.12f flexibility=%.12f flexibility_final=%.12f\n",
                *nSelect, nLevel, static_cast<double>(p), alSeeds[0], alSeeds[1], alSeeds[2], alSeeds[3], alSeeds[4],
                alSeeds[5], alSeeds[6], static_cast<double>(N.m_cLength.EvaluateWithoutVariance(p)),
                S != 0.0f ? static_cast<double>(L / S) : 0.0, static_cast<double>(N.m_cLength.m_fVariance),
                static_cast<double>(N.m_cStartAngle.EvaluateWithoutVariance(p)), static_cast<double>(fStartAngle),
                static_cast<double>(N.m_cGravity.EvaluateWithoutVariance(p)), static_cast<double>(fGravity),
                static_cast<double>(N.m_cRadius.EvaluateWithoutVariance(p)),
                S != 0.0f ? static_cast<double>(R / S) : 0.0,
                static_cast<double>(N.m_cFlexibility.EvaluateWithoutVariance(p)), static_cast<double>(fFlexibility));
    }
    const int nOrdinary = std::max(k, 0);
    if (bBuds && (!m_bComputeLeaves || nTotal < 1)) nTotal = 0;
    // Added before any child is grown, so a tree whose counts multiply is stopped before the work
    // of this branch begins.
    m_nTreeCandidates += nTotal;
    if (m_nTreeCandidates > c_nMaxTreeCandidates)
        throw ZovRuntimeError(ZovFormatString("a tree may consider at most %lld children", c_nMaxTreeCandidates));

    // 6. Children.
    unsigned int uiRunning = uiSeed;
    const float first = N.m_fFirstChild;
    const float last = N.m_fLastChild;
    const stVec3 cFirstBase = m_pVertices[0].m_cPosition;
    // One line per culled or prune-tested candidate, while the limit allows.
    auto dump_candidate = [&](int nOrdinal, int j, float fInitial, float fPost, bool bCulled, bool bPruned,
                              bool bRoot) {
        const auto nLimit = probe::Limit("DURIZIRIR_PROBE_DUMP_CHILD_CANDIDATES", 128);
        if (!nLimit || g_nChildCandidateDumpCount >= *nLimit) return;
        ++g_nChildCandidateDumpCount;
        std::printf(
            "child_candidate[%d] level=%d parent_percent=%f parent_base=%f,%f,%f index=%d initial=%f post_fork=%f "
            "culled=%d pruned=%d root=%d buds=%d\n",
            nOrdinal, nLevel, static_cast<double>(m_fPercent), static_cast<double>(cFirstBase.x),
            static_cast<double>(cFirstBase.y), static_cast<double>(cFirstBase.z), j, static_cast<double>(fInitial),
            static_cast<double>(fPost), bCulled ? 1 : 0, bPruned ? 1 : 0, bRoot ? 1 : 0, bBuds ? 1 : 0);
    };
    for (int j = 0; j < nTotal; ++j) {
        const int nOrdinal = g_nChildCandidateOrdinal++;
        const bool bRoot = j >= nOrdinary;
        const bool bOrdinaryBranch = !bRoot && !bBuds;
        // Roots restart from the branch's own seed, so their draws do not depend on how many draws
        // the ordinary children used.
        if (j == nOrdinary) m_cRandom.Reseed(static_cast<long>(uiSeed));
        if (bOrdinaryBranch) {
            // Each ordinary child gets its own seed, three further on: a branch seeded with 100
            // gives 103, 106, 109. One child's draws therefore do not shift the next. Skipped
            // candidates use up their seed as well, and buds are not reseeded but share the
            // running stream.
            uiRunning += 3;
            m_cRandom.Reseed(static_cast<long>(uiRunning));
        }
        float t = 0.0f;
        if (bRoot) {
            t = m_cRandom.GetUniform(m_pRootSupport->m_fStartMin, m_pRootSupport->m_fStartMax);
        } else if (bOrdinaryBranch && j == 0 && nChildLevel > m_nFirstBranchLevel) {
            // Places the first child near the tip, in the stretch from 85 to 95 percent of the
            // allowed range: with first 0.2 and last 1.0, between 0.88 and 0.96.
            t = m_cRandom.GetUniform(first + 0.85f * (last - first), first + 0.95f * (last - first));
        } else {
            t = m_cRandom.GetUniform(first, last);
        }
        const float fInitial = t;
        if (!bRoot) {
            // Rescales the position to 0..1 within the range that bears children, which is how the
            // frequency profile is read. An empty range counts as its end.
            const float fStretch = last != first ? std::clamp((t - first) / (last - first), 0.0f, 1.0f) : 1.0f;
            const float rho = N.m_cFrequencyProfile.EvaluateWithoutVariance(fStretch);
            // A profile value of 1 keeps the child without using up a bank value. Otherwise the
            // candidate goes when the bank value exceeds it, so 0.25 keeps about a quarter if the
            // bank is spread evenly over 0..1.
            if (rho != 1.0f) {
                const float b = m_afRandomBank[bank_slot(m_nFrequencyIndex)];
                m_nFrequencyIndex = bank_slot(m_nFrequencyIndex + 1);
                if (b > rho) {
                    dump_candidate(nOrdinal, j, fInitial, t, true, false, bRoot);
                    continue;
                }
            }
            if (bOrdinaryBranch && N.m_bForking) {
                const float u = m_cRandom.GetUniform(0.0f, 1.0f);
                if (u <= N.m_fForkChance) {
                    const float tf = ComputeForkPercent(t, L, N.m_fForkMinAngle, N.m_nForkLimit);
                    if (const auto nSelect = probe::Select("DURIZIRIR_PROBE_DUMP_FORK_STAGE"); nSelect && *nSelect == nOrdinal)
                        std::printf(
                            "fork_stage[%d] level=%d index=%d initial=%.12f post=%.12f first=%.12f last=%.12f "
                            "angle=%.12f limit=%d\n",
                            nOrdinal, nLevel, j, static_cast<double>(t), static_cast<double>(tf),
                            static_cast<double>(first), static_cast<double>(last),
                            static_cast<double>(N.m_fForkMinAngle), N.m_nForkLimit);
                    // A refused fork comes back as -1 and falls below any first-child bound of 0
                    // or more. The candidate is then dropped, not returned to its original
                    // position.
                    if (tf < first || tf > last) continue;
                    t = tf;
                }
            }
        }
        // Tested after forking, because a fork may have moved t to another cross-section.
        const bool bPruned = Prune(this, t, N.m_nPruneAncestor, N.m_fPruneThreshold);
        dump_candidate(nOrdinal, j, fInitial, t, false, bPruned, bRoot);
        if (bPruned) continue;

        SZovBranch cRecord;
        FillBranch(cRecord, L * t);
        const SZovBranchVertex& a = m_pVertices[cRecord.m_nVertex];
        // Position, wind weights and radius are blended linearly between the two sections around
        // the child, so it starts on the parent's axis with matching wind.
        const SZovBranchVertex& b = m_pVertices[std::min(cRecord.m_nVertex + 1, n - 1)];
        const float w = cRecord.m_fInterpolation;
        if (const auto nSelect = probe::Select("DURIZIRIR_PROBE_DUMP_CHILD_STAGE"); nSelect && *nSelect == nOrdinal)
            std::printf(
                "child_stage[%d] percent=%.12f length=%.12f growth=%.12f pre=%d next=%d pre_run=%.12f next_run=%.12f "
                "interp=%.12f pre_pos=%.12f,%.12f,%.12f next_pos=%.12f,%.12f,%.12f\n",
                nOrdinal, static_cast<double>(t), static_cast<double>(L), static_cast<double>(L * t),
                cRecord.m_nVertex, cRecord.m_nVertex + 1, static_cast<double>(a.m_fDistance),
                static_cast<double>(b.m_fDistance), static_cast<double>(w), static_cast<double>(a.m_cPosition.x),
                static_cast<double>(a.m_cPosition.y), static_cast<double>(a.m_cPosition.z),
                static_cast<double>(b.m_cPosition.x), static_cast<double>(b.m_cPosition.y),
                static_cast<double>(b.m_cPosition.z));
        const stVec3 cPosition = a.m_cPosition + (b.m_cPosition - a.m_cPosition) * w;
        const float w1 = a.m_fWindWeight1 + (b.m_fWindWeight1 - a.m_fWindWeight1) * w;
        const float w2 = a.m_fWindWeight2 + (b.m_fWindWeight2 - a.m_fWindWeight2) * w;
        const float fRadius = a.m_fRadius + (b.m_fRadius - a.m_fRadius) * w;

        // Seeds the child's growth afresh and throws one value away. Its shape then depends on its
        // seed alone and not on how many draws the frequency, fork and position steps used.
        if (bOrdinaryBranch) {
            m_cRandom.Reseed(static_cast<long>(uiRunning));
            (void)m_cRandom.GetUniform(0.0f, 100.0f);
        }
        float pc = 1.0f;
        if (bRoot) {
            const float lo = m_pRootSupport->m_fStartMin;
            const float hi = m_pRootSupport->m_fStartMax;
            pc = hi != lo ? (t - lo) / (hi - lo) : 1.0f;
        } else if (last != first) {
            // The child's own curves are read at its place within the bearing range: first 0.2,
            // last 1.0 and t 0.6 give 0.5.
            pc = (t - first) / (last - first);
        }

        if (!bBuds) {
            // Taken from the section before the child without blending. Segments follow the
            // direction of the section they leave, so this is the direction of the segment the
            // child sits on, apart from any floor adjustment.
            stRotTransform cFrame = a.m_cFrame;
            stVec3 cDirection = a.m_cDirection;
            bool bChildRoot = bRoot;
            // A branch at the first branch level does not lean with its invisible parent: it
            // starts from the identity frame with +z as parent direction, and as an ordinary
            // branch.
            if (nChildLevel == m_nFirstBranchLevel) {
                cFrame.LoadIdentity();
                cDirection = stVec3(0.0f, 0.0f, 1.0f);
                bChildRoot = false;
            }
            // The temporary owns what it grows until the copy takes it over,
            // so an error half-way leaks nothing.
            CBranch cChild(this, true);
            const int nChildResult = cChild.Compute(uiRunning, S, nChildLevel, cPosition, pc, cFrame, cDirection,
                                                    pGeometry, vLeaves, w1, w2, e, f, fRadius, bChildRoot);
            // With the engine enabled, a frond or pruned child is not kept as a branch. The
            // temporary is destroyed here together with what it grew, while leaves already added
            // to vLeaves stay.
            if (m_pFrondEngine != nullptr && m_pFrondEngine->Enabled() && nChildResult != CFrondEngine::BRANCH)
                continue;
            // The kept branch needs heap storage, since cChild ends with this iteration. The
            // assignment shares the child pointers, so one side has to give them up: the copy if
            // the assignment throws, the temporary if it succeeds.
            CBranch* pCopy = ZovNew<CBranch>(this, true);
            try {
                *pCopy = cChild;
            } catch (...) {
                // The temporary still owns the children.
                pCopy->m_vChildren.clear();
                ZovDelete(pCopy);
                throw;
            }
            pCopy->m_bOwnsChildren = true;
            // Without this the temporary's destructor would delete the children that the copy has
            // just taken over.
            cChild.m_vChildren.clear();
            AddChild(pCopy, cRecord.m_nVertex, cRecord.m_fInterpolation);
        } else {
            ComputeBud(this, S, nChildLevel, cPosition, pc, a.m_cFrame, a.m_cDirection, vLeaves, w1, w2, e, f);
        }
    }

    // 8. End.
    if (bBuds) st_vector<CBillboardLeaf>().swap(m_vLocalLeaves);
    ComputeVolume();
    return nResult;
}

// Places one leaf instead of growing a branch. The bud is a single straight step from the parent,
// so neither cross-sections nor a CBranch are created for it.
void CBranch::ComputeBud(CBranch* pParent, float S, int nLevel, const stVec3& cPosition, float fPercent,
                         const stRotTransform& cFrame, const stVec3& cDirection, st_vector<CBillboardLeaf>& vLeaves,
                         float c, float d, int e, int f) {
    if (nLevel < 0 || static_cast<std::size_t>(nLevel) >= m_vBranchInfo.size() ||
        m_vBranchInfo[static_cast<std::size_t>(nLevel)] == nullptr)
        throw ZovRuntimeError(ZovFormatString("no branch level %d", nLevel));
    const SZovBranchInfo& N = *m_vBranchInfo[static_cast<std::size_t>(nLevel)];
    const float fLength = N.m_cLength.Evaluate(fPercent) * S;
    // The leaf sits one length segment out, not at the full length: length 6 with 3 segments puts
    // the tip 2 away. Zero segments leave it on the parent.
    const float fSegment = N.m_nLengthSegments != 0 ? fLength / static_cast<float>(N.m_nLengthSegments) : 0.0f;
    const float fAzimuth = m_cRandom.GetUniform(-180.0f, 180.0f);
    stRotTransform F = cFrame;
    rotate_azimuth(F, cDirection, fAzimuth);
    // The cosine and sine of 60 degrees: a bud leans from its parent's direction by this fixed
    // angle, and the start angle curve of its level is not used.
    rotate_local_y(F, 0.49999997f, 0.86602545f);
    const stVec3 cTip = cPosition + row(F, 0) * fSegment;
    stVec3 cBud = cTip - cPosition;
    cBud.Normalize();
    if (const auto nLimit = probe::Limit("DURIZIRIR_PROBE_DUMP_BUDS", 32); nLimit && s_nBudDumpCount < *nLimit)
        std::printf(
            "bud_sample[%d] level=%d percent=%f length=%f segment=%f azimuth=%f base=%f,%f,%f tip=%f,%f,%f "
            "dir=%f,%f,%f\n",
            s_nBudDumpCount++, nLevel, static_cast<double>(fPercent), static_cast<double>(fLength),
            static_cast<double>(fSegment), static_cast<double>(fAzimuth), static_cast<double>(cPosition.x),
            static_cast<double>(cPosition.y), static_cast<double>(cPosition.z), static_cast<double>(cTip.x),
            static_cast<double>(cTip.y), static_cast<double>(cTip.z), static_cast<double>(cBud.x),
            static_cast<double>(cBud.y), static_cast<double>(cBud.z));
    stVec3 cReference = cBud;
    if (pParent != nullptr && pParent->m_pVertices != nullptr && pParent->m_nNumVertices > 0) {
        // Selects the reference direction handed to MakeLeaf. Level 0 uses the parent's direction
        // near the bud; level 1 points from the parent's base to the tip, level 2 from the
        // grandparent's base, and so on.
        const int m = m_pLeafInfo != nullptr ? m_pLeafInfo->m_nDimmingLevel : 0;
        if (m != 0) {
            const CBranch* p = pParent;
            for (int i = 1; i < m; ++i) {
                // If the hierarchy is too short for the requested level, the direct parent is
                // used, not the topmost ancestor.
                if (p->m_pParent == nullptr) {
                    p = pParent;
                    break;
                }
                p = p->m_pParent;
            }
            // An ancestor without vertices has no base point. The direct parent does, as the
            // enclosing test has established.
            if (p->m_pVertices == nullptr || p->m_nNumVertices < 1) p = pParent;
            cReference = cTip - p->m_pVertices[0].m_cPosition;
        } else {
            const int nVertices = pParent->m_nNumVertices;
            // Picks a section by truncation: 5 vertices at 0.6 give 2.4 and so section 2. The
            // clamp keeps the index valid for percents outside 0..1.
            const int i = std::clamp(trunc_int(static_cast<double>(static_cast<float>(nVertices - 1) * fPercent)), 0,
                                     nVertices - 1);
            cReference = pParent->m_pVertices[i].m_cDirection;
        }
        cReference.Normalize();
    }
    MakeLeaf(cTip, fPercent, pParent, cBud, cReference, c, d, e, f, vLeaves);
}

// ---------------------------------------------------------------------------
// Geometry

void CBranch::ComputeTexCoords(float& fU, float& fV, const SZovBranchInfo::STexCoordControls& x, float o, float t,
                               float fVOffset, float fBaseRadius, float fRelativeLength, bool bMirrored) const {
    // Repeats around the ring. A relative value counts per unit of circumference: 2 at base radius
    // 0.5 gives about 6.28. The base radius serves the whole branch, so the repeat does not change
    // as the branch thins.
    float a = x.m_fSRepeat;
    if (!x.m_bSRepeatAbsolute) a *= fBaseRadius * c_fTwoPi;
    if (!x.m_bSRange) {
        // The twist shifts the texture along the branch and is mirrored together with the gnarl.
        fU = a * o + x.m_fSOffset + (bMirrored ? -x.m_fTwist : x.m_fTwist) * t;
    } else {
        // In range mode the texture covers one angular window, 360 / a degrees wide, that starts
        // at 90 degrees per unit of offset. With 4 repeats and offset 1 it runs from 90 to 180:
        // angles before it take the range start, 135 the middle and angles after it the range end.
        float s0 = x.m_fSOffset * 90.0f;
        if (s0 < 0.0f) {
            s0 = 0.0f;
        } else if (s0 > 360.0f * 1024.0f) {
            // Far too large for stepping down to end (or to stay exact).
            s0 = std::fmod(s0, 360.0f);
            // Agrees with the stepping loop below, which leaves a multiple of 360 at 360 and not
            // at 0.
            if (s0 == 0.0f) s0 = 360.0f;
        } else {
            while (s0 > 360.0f) s0 -= 360.0f;
        }
        float s1 = s0;
        float w = 0.0f;
        if (a != 0.0f) {
            w = 360.0f / a;
            s1 = w + s0;
            // A window that would pass the full turn is slid back to end at 360. Start 315 with
            // width 90 becomes 270 to 360.
            if (s1 > 360.0f) {
                s0 = 360.0f - w;
                s1 = 360.0f;
            }
        }
        float fG = o * 360.0f;
        if (fG < s0) {
            fG = s0;
        } else if (fG > s1) {
            fG = s1;
        }
        // A zero repeat spans no angle: the coordinate stays at the start.
        fU = w != 0.0f ? (fG - s0) / w * (x.m_fSRangeEnd - x.m_fSRangeStart) + x.m_fSRangeStart : x.m_fSRangeStart;
    }
    // A relative repeat is multiplied by the length without the tree's size, so rescaling the tree
    // does not change the number of repeats along a branch.
    float b = x.m_fTRepeat;
    if (!x.m_bTRepeatAbsolute) b *= fRelativeLength;
    fV = ((x.m_bTContinuous ? fVOffset : 0.0f) + t) * b - x.m_fTOffset;
    // Clamped first, so the part of the branch beyond one repeat stays at the edge of the range
    // and does not leave it.
    if (x.m_bTRange) fV = std::clamp(fV, 0.0f, 1.0f) * (x.m_fTRangeEnd - x.m_fTRangeStart) + x.m_fTRangeStart;
}

// Writes one ring of k + 1 vertices. The last one repeats the position of the first but carries
// the texture coordinate of the far edge, so the texture can close without running backwards
// across the last segment.
void CBranch::BuildCrossSection(SZovBranchVertex& cVertex, float t, int k, CIndexedGeometry* pGeometry,
                                const SZovBranchInfo& N, float w1, float w2, int e, int f, float fVOffset,
                                const SZovBranchInfo& /*cInfo2*/, float fLargestRadius, float S, float fBaseRadius,
                                float L, bool bMirrored) const {
    if (pGeometry == nullptr) return;
    k = std::max(k, 1);
    // Remembered on the vertex because ring sizes vary along the branch; normals and strips find
    // the ring starts from it.
    cVertex.m_nNumSegments = k;
    const stVec3 r1 = row(cVertex.m_cFrame, 1);
    const stVec3 r2 = row(cVertex.m_cFrame, 2);
    const float r = cVertex.m_fRadius;
    const float rho = N.m_cRoughnessProfile.EvaluateWithoutVariance(t);
    // Thickness relative to the largest radius. It scales both kinds of roughness, so bumps shrink
    // as the branch thins.
    const float q = fLargestRadius != 0.0f ? r / fLargestRadius : 0.0f;
    const float fRelativeLength = S != 0.0f ? L / S : 0.0f;
    const float fStep = 1.0f / static_cast<float>(k);
    stVec3 cFirst;
    float o = 0.0f;
    for (int i = 0; i <= k; ++i) {
        const float theta = o * c_fTwoPi;
        for (int j = 0; j < SZovBranchInfo::c_nNumTexLayers; ++j) {
            float afUV[2] = {0.0f, 0.0f};
            ComputeTexCoords(afUV[0], afUV[1], N.m_asTexCoordControls[j], o, t, fVOffset, fBaseRadius,
                             fRelativeLength, bMirrored);
            pGeometry->AddVertexTexCoord(static_cast<CRurizIzavER::ETextureLayers>(j), afUV, -1);
        }
        const stVec3 d = r2 * std::sin(theta) + r1 * std::cos(theta);
        const stVec3 cTangent = r2 * std::sin(theta + c_fHalfPi) + r1 * std::cos(theta + c_fHalfPi);
        const stVec3 cBinormal = d.Cross(cTangent);
        const float afTangent[3] = {cTangent.x, cTangent.y, cTangent.z};
        const float afBinormal[3] = {cBinormal.x, cBinormal.y, cBinormal.z};
        pGeometry->AddVertexTangent(afTangent);
        pGeometry->AddVertexBinormal(afBinormal);

        // The seam vertex reuses the first position. Computing it again would take a new bank
        // value and leave a gap in the ring.
        stVec3 cPos = cFirst;
        if (i < k) {
            float fFlare = 1.0f;
            for (const SZovBranchFlare& fl : m_vFlares) {
                // Measures the shorter way round. For theta 0.1 and a flare at 6.2 the plain
                // difference 6.1 exceeds half a turn, and adding a full turn to theta gives about
                // 0.18.
                float delta = std::fabs(theta - fl.m_fAngle);
                if (delta > c_fPi)
                    delta = fl.m_fAngle > theta ? std::fabs(theta + c_fTwoPi - fl.m_fAngle)
                                                : std::fabs(theta - (fl.m_fAngle + c_fTwoPi));
                // These conditions also keep the powers below defined: passing them means the
                // radial influence and, as t is not negative, the length distance are above 0, and
                // both bases are positive.
                if (delta < fl.m_fRadialInfluence && (fl.m_fLengthDistance - t) > 0.0f) {
                    const auto fRadial = static_cast<float>(std::pow(
                        1.0 - static_cast<double>(delta / fl.m_fRadialInfluence), static_cast<double>(fl.m_fRadialExponent)));
                    const auto fAlong = static_cast<float>(
                        std::pow(static_cast<double>((fl.m_fLengthDistance - t) / fl.m_fLengthDistance),
                                 static_cast<double>(fl.m_fLengthExponent)));
                    // Flares add to a factor that starts at 1, so overlapping ones sum. At a
                    // flare's centre at the base, a distance of 0.5 makes the ring 1.5 times as
                    // wide.
                    fFlare += fRadial * fl.m_fDistance * fAlong;
                }
            }
            // The sine terms are zero at t = 0, so this part of the roughness leaves the base ring
            // at its plain radius.
            const float h = N.m_fRoughness * q * S * rho * std::sin(N.m_fRoughnessVerticalFrequency * t) *
                                std::sin(N.m_fRoughnessHorizontalFrequency * t) *
                                std::cos(N.m_fRoughnessHorizontalFrequency * theta) +
                            r;
            const float b = m_afRandomBank[bank_slot(m_nRandomIndex)];
            m_nRandomIndex = bank_slot(m_nRandomIndex + 1);
            // The largest radius caps the regular bumps but not the random part, which is added
            // afterwards. A bank value of 0.5 adds nothing, while 0 and 1 give the full amount
            // inwards and outwards.
            const float fRing = (b - 0.5f) * 2.0f * N.m_fRandomRoughness * S * q * rho + std::min(fLargestRadius, h);
            cPos = fFlare == 1.0f ? cVertex.m_cPosition + d * fRing : cVertex.m_cPosition + d * fRing * fFlare;
            if (i == 0) cFirst = cPos;
        }
        const float afPos[3] = {cPos.x, cPos.y, cPos.z};
        pGeometry->AddVertexCoord(afPos);
        if (pGeometry->m_bWindData) {
            // The mesh keeps the low byte of the group, so group 256 is written as 0.
            pGeometry->AddVertexWind1(w1, static_cast<unsigned char>(e & 0xFF));
            pGeometry->AddVertexWind2(w2, static_cast<unsigned char>(f & 0xFF));
        }
        ++pGeometry->m_nVertexIndex;
        o += fStep;
    }
}

// Runs after all rings of the branch are written, with the geometry's index set back to
// m_nFirstVertex. It reads positions by absolute index and writes one normal or colour per vertex
// in the same order.
void CBranch::ComputeBranchNormals(CIndexedGeometry* pGeometry, const stBezierSpline& cProfile, float fBias) {
    if (pGeometry == nullptr || m_pVertices == nullptr || m_nNumVertices < 1 || m_nFirstVertex < 0) return;
    const int n = m_nNumVertices;
    st_vector<int> vStart(static_cast<std::size_t>(n) + 1, 0);
    // Start of each ring relative to the branch, counting the seam vertex: rings of 4 and 3
    // segments start at 0 and 5, and the next one at 9.
    for (int m = 0; m < n; ++m) vStart[static_cast<std::size_t>(m) + 1] = vStart[static_cast<std::size_t>(m)] + m_pVertices[m].m_nNumSegments + 1;
    auto V = [&](int x) {
        const float* p = pGeometry->GetVertexCoord(static_cast<unsigned int>(m_nFirstVertex + x));
        return p != nullptr ? stVec3(p[0], p[1], p[2]) : stVec3();
    };
    const bool bStatic = m_pLightingEngine != nullptr && m_pLightingEngine->m_eBranchLightingMethod == 1;
    for (int m = 0; m < n; ++m) {
        const int km = std::max(m_pVertices[m].m_nNumSegments, 1);
        const int sm = vStart[static_cast<std::size_t>(m)];
        const stVec3 cBeta = ToOutputFrame(m_pVertices[m].m_cDirection);
        const float u = n > 1 ? static_cast<float>(m) / static_cast<float>(n - 1) : 0.0f;
        // Blends between the branch direction (0) and the surface normal (1). With bias 0.2 and u
        // = 0.25 the factor is 0.8 * 0.5 + 0.2 = 0.6, times the profile; at the base it is the
        // bias alone.
        const float E = ((1.0f - fBias) * std::pow(u, 0.5f) + fBias) * cProfile.EvaluateWithoutVariance(u);
        for (int j = 0; j <= km; ++j) {
            // The first and last vertex of a ring share a position, so the neighbours step over
            // the duplicate. Both then see the same two neighbours and the shading shows no seam.
            const int nBefore = j == 0 ? sm + km - 1 : sm + j - 1;
            const int nAfter = j == km ? sm + 1 : sm + j + 1;
            stVec3 a = V(nAfter) - V(nBefore);
            a.Normalize();
            const float fRing = static_cast<float>(j) / static_cast<float>(km);
            int nAbove = sm + j;
            if (m + 1 < n) {
                const int k1 = m_pVertices[m + 1].m_nNumSegments;
                // Rings can differ in size, so the neighbour is found by its fraction around the
                // ring: halfway round a 4-segment ring maps to vertex 1 of a 3-segment ring (1.5
                // truncated). The first and last rings use their own vertex on the side where no
                // ring follows.
                nAbove = vStart[static_cast<std::size_t>(m) + 1] + trunc_int(static_cast<double>(static_cast<float>(k1) * fRing));
            }
            int nBelow = sm + j;
            if (m > 0) {
                const int k0 = m_pVertices[m - 1].m_nNumSegments;
                nBelow = sm - k0 - 1 + trunc_int(static_cast<double>(static_cast<float>(k0) * fRing));
            }
            stVec3 b = V(nAbove) - V(nBelow);
            b.Normalize();
            stVec3 cSigma = a.Cross(b);
            // Coinciding neighbours, as in a ring of radius 0, leave no surface normal; the branch
            // direction stands in for it.
            if (cSigma == stVec3()) cSigma = cBeta;
            stVec3 cNormal = cBeta + (cSigma - cBeta) * E;
            cNormal.Normalize();
            const float afNormal[3] = {cNormal.x, cNormal.y, cNormal.z};
            // With static lighting the finished colour is stored in place of the normal, which is
            // why the vertex position is read back here.
            if (bStatic) {
                const stVec3 p = V(sm + j);
                const float afPos[3] = {p.x, p.y, p.z};
                float afColor[4];
                m_pLightingEngine->ComputeStandardStaticLighting(afNormal, afPos, afColor,
                                                                 CLightingEngine::BRANCH_MATERIAL);
                pGeometry->AddVertexColor(afColor);
            } else {
                pGeometry->AddVertexNormal(afNormal, false);
            }
            ++pGeometry->m_nVertexIndex;
        }
    }
}

// Joins all rings into one triangle strip for this detail level and sets fade hints for its
// vertices. It changes nothing in the branch and needs the ring sizes and first vertex left by
// growth.
void CBranch::ComputeLod(int nLod, CIndexedGeometry* pGeometry) const {
    if (pGeometry == nullptr || m_usCrossSectionSegments <= 1 || m_nFirstVertex == -1) return;
    st_vector<int> vStrip;
    if (m_pVertices != nullptr && m_nNumVertices >= 2) {
        int p = m_nFirstVertex;
        for (int m = 0; m + 1 < m_nNumVertices; ++m) {
            const int km = m_pVertices[m].m_nNumSegments;
            const int kn = m_pVertices[m + 1].m_nNumSegments;
            const int q = p + km + 1;
            // The finer ring sets the number of steps and the coarser one repeats vertices. From 4
            // segments to 3 the coarser ring is visited as 0, 1, 2, 2, 3, which closes the surface
            // without holes.
            const int z = std::max(km, kn) + 1;
            for (int j = 0; j < z; ++j) {
                const float a = z > 1 ? static_cast<float>(j) / static_cast<float>(z - 1) : 0.0f;
                vStrip.push_back(q + trunc_int(static_cast<double>(a * static_cast<float>(kn) + 0.5f)));
                vStrip.push_back(p + trunc_int(static_cast<double>(a * static_cast<float>(km) + 0.5f)));
            }
            // The two copies join this row to the next through triangles without area. The last of
            // these uses the end and the start of one ring, which share a position. Adding an even
            // number keeps the facing of the following triangles.
            const int nUpper = vStrip[vStrip.size() - 2];
            vStrip.push_back(nUpper);
            vStrip.push_back(nUpper);
            p = q;
        }
    }
    for (int& i : vStrip) {
        // Growth refuses meshes past the 16-bit range, so this never cuts.
        if (i < 0 || i > 0xFFFF) throw ZovRuntimeError("branch strip index beyond 16 bits");
    }
    // An empty strip is still added, with a valid address and a count of 0, so the branch has an
    // entry at this level.
    const int nEmpty = 0;
    pGeometry->AddStrip(nLod, vStrip.empty() ? &nEmpty : vStrip.data(), static_cast<int>(vStrip.size()));
    const int nLevels = pGeometry->GetNumLodLevels();
    // The hint falls evenly with the level and ends in -1 for the last one: four levels give 0.75,
    // 0.5, 0.25 and -1.
    const float fHint = nLod == nLevels - 1 ? -1.0f
                                            : 1.0f - static_cast<float>(nLod + 1) / static_cast<float>(nLevels);
    for (int i : vStrip) pGeometry->SetLodFadeHint(i, fHint);
}

void CBranch::ComputeVolume() {
    if (m_pVertices == nullptr || m_nNumVertices < 2) {
        m_fVolume = 0.0f;
        return;
    }
    float fVolume = 0.0f;
    for (int i = 0; i + 1 < m_nNumVertices; ++i) {
        const SZovBranchVertex& a = m_pVertices[i];
        const SZovBranchVertex& b = m_pVertices[i + 1];
        const stVec3 d = b.m_cPosition - a.m_cPosition;
        // Sums the two end radii times the length of each segment, a measure of size without the
        // constant factors of a true volume: radii 2 and 1 at distance 4 add 12.
        fVolume += (a.m_fRadius + b.m_fRadius) * FastSqrt(d.Dot(d));
    }
    m_fVolume = fVolume;
}

// Appends this branch and its descendants to vBranches, parents before their children, without
// clearing what is already there.
void CBranch::BuildBranchVector(st_vector<CBranch*>& vBranches) {
    // Iterative depth-first walk: deep hierarchies cannot exhaust the stack.
    st_vector<CBranch*> vStack;
    vStack.push_back(this);
    while (!vStack.empty()) {
        CBranch* pBranch = vStack.back();
        vStack.pop_back();
        vBranches.push_back(pBranch);
        // Pushed in reverse because the stack returns the last entry first; the children come out
        // in stored order.
        for (auto it = pBranch->m_vChildren.rbegin(); it != pBranch->m_vChildren.rend(); ++it)
            if (it->m_pBranch != nullptr) vStack.push_back(it->m_pBranch);
    }
}

// Puts the largest m_fLodVolume first, so that field must be filled in beforehand; m_fVolume plays
// no part. The stable sort keeps equal branches in the order they came in.
void CBranch::SortBranchVector(st_vector<CBranch*>& vBranches) {
    // A NaN key sorts last, keeping the order strict for any input.
    auto key = [](const CBranch* p) { return std::isnan(p->m_fLodVolume) ? -INFINITY : p->m_fLodVolume; };
    std::stable_sort(vBranches.begin(), vBranches.end(),
                     [&key](const CBranch* a, const CBranch* b) { return key(a) > key(b); });
}

void CBranch::Parse(CTreeFileAccess& s) {
    m_vBranchInfo.clear();
    const int nCount = s.ParseInt();
    for (int i = 0; i < nCount; ++i) {
        SZovBranchInfo cTemporary;
        cTemporary.ParseGeneralBlock(s, true);
    }
    // This value must follow directly after the last block, so a wrong count or a block read to
    // the wrong length shows up here as an error.
    if (s.ParseInt() != 1015) throw ZovFileError("malformed branch data");
}

}  // namespace durizirir

#undef DURIZIRIR_FRAME_ARGS
