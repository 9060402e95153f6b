/*
 * Implements the vectors, 4x4 transforms and axis-aligned regions used for tree geometry. Vectors
 * carry their own size, and most arithmetic runs over that many components, while a few operations
 * read a fixed two or three axes. Transforms are built for row vectors, with translation in row 3,
 * and each building step multiplies on the left, so the step added last acts on a point first.
 * Regions are a pair of corner vectors that start inverted and grow as points or other regions are
 * merged in.
 */
#include "durizirir/math.hpp"

namespace durizirir {

// Shared by all vectors and applied by RoughlyEqual to each component on its own, not to the
// distance between two vectors.
float stVec::m_fTolerance = 0.1f;

const stVec g_cUp(0.0f, 0.0f, 1.0f);
const stVec g_cDown(0.0f, 0.0f, -1.0f);
const stVec g_cOut(1.0f, 0.0f, 0.0f);

namespace {
// Sizes 3 and 4 combine as 3. The cap of 5 bounds the size given to a result.
int pair_size(const stVec& a, const stVec& b) { return std::min(a.m_nSize, std::min(b.m_nSize, 5)); }
}  // namespace

// Starts from a copy, so components the loop does not reach keep the left operand's values. The
// other arithmetic operators follow the same pattern.
stVec stVec::operator+(const stVec& v) const {
    stVec r = *this;
    r.m_nSize = pair_size(*this, v);
    for (int i = 0; i < r.Count(); ++i) r.m_afData[i] = m_afData[i] + v.m_afData[i];
    return r;
}

stVec stVec::operator-(const stVec& v) const {
    stVec r = *this;
    r.m_nSize = pair_size(*this, v);
    for (int i = 0; i < r.Count(); ++i) r.m_afData[i] = m_afData[i] - v.m_afData[i];
    return r;
}

stVec stVec::operator*(float s) const {
    stVec r = *this;
    r.m_nSize = std::min(m_nSize, 5);
    for (int i = 0; i < r.Count(); ++i) r.m_afData[i] = m_afData[i] * s;
    return r;
}

stVec stVec::operator/(float s) const {
    stVec r = *this;
    r.m_nSize = std::min(m_nSize, 5);
    for (int i = 0; i < r.Count(); ++i) r.m_afData[i] = m_afData[i] / s;
    return r;
}

stVec stVec::operator-() const {
    stVec r = *this;
    r.m_nSize = std::min(m_nSize, 5);
    for (int i = 0; i < r.Count(); ++i) r.m_afData[i] = -m_afData[i];
    return r;
}

// Cross product, reading three components whatever the sizes: (1,0,0) * (0,1,0) gives (0,0,1). The
// same operator scales when given a float and transforms when given a matrix.
stVec stVec::operator*(const stVec& v) const {
    const float* a = m_afData;
    const float* b = v.m_afData;
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Dot product. The left operand alone sets the number of terms.
float stVec::operator^(const stVec& v) const {
    float d = 0.0f;
    for (int i = 0; i < Count(); ++i) d += m_afData[i] * v.m_afData[i];
    return d;
}

// Treats the vector as a row. Below four components w is taken as 1, so row 3 is added as
// translation: (1,2,3) times a matrix that shifts x by 10 gives (11,2,3).
stVec stVec::operator*(const stTransform& m) const {
    const auto& M = m.m_afData;
    stVec r = *this;
    const int n = Count();
    if (n < 1) return r;
    if (n >= 4) {
        // The fourth component acts as w; a fifth has no matrix row and is kept.
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int i = 0; i < 4; ++i) s += m_afData[i] * M[i][j];
            r.m_afData[j] = s;
        }
        return r;
    }
    for (int j = 0; j < n; ++j) {
        float s = 0.0f;
        for (int i = 0; i < n; ++i) s += m_afData[i] * M[i][j];
        r.m_afData[j] = s + M[3][j];
    }
    return r;
}

float stVec::Magnitude() const {
    if (Count() < 1) return 0.0f;
    float s = 0.0f;
    for (int i = 0; i < Count(); ++i) s += m_afData[i] * m_afData[i];
    return std::sqrt(s);
}

void stVec::Normalize() {
    const float mag = Magnitude();
    // A zero vector has no direction and is left as it is, which avoids dividing by zero.
    if (mag == 0.0f) return;
    for (int i = 0; i < Count(); ++i) m_afData[i] /= mag;
}

// Size 2 ignores z, and sizes above 3 ignore what follows z.
float stVec::Distance(const stVec& v) const {
    const float dx = m_afData[0] - v.m_afData[0];
    const float dy = m_afData[1] - v.m_afData[1];
    if (m_nSize == 2) return std::sqrt(dx * dx + dy * dy);
    const float dz = m_afData[2] - v.m_afData[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Returns radians, whereas Rotate takes degrees. Both vectors need a nonzero length, since a zero
// one turns the quotient into 0 / 0.
float stVec::AngleBetween(const stVec& v) const {
    return std::acos((*this ^ v) / (Magnitude() * v.Magnitude()));
}

bool stVec::RoughlyEqual(const stVec& v) const {
    for (int i = 0; i < Count(); ++i) {
        // Written as a negated test so that a NaN component counts as a difference; operator==
        // does the same.
        if (!(std::fabs(m_afData[i] - v.m_afData[i]) <= m_fTolerance)) return false;
    }
    return true;
}

bool stVec::operator==(const stVec& v) const {
    for (int i = 0; i < Count(); ++i) {
        if (!(m_afData[i] == v.m_afData[i])) return false;
    }
    return true;
}

// Orders by x, then y, then z, so (1,5,0) comes before (2,0,0). The overload that takes a region
// tests containment instead.
bool stVec::operator<(const stVec& v) const {
    if (m_afData[0] != v.m_afData[0]) return m_afData[0] < v.m_afData[0];
    if (m_afData[1] != v.m_afData[1]) return m_afData[1] < v.m_afData[1];
    return m_afData[2] < v.m_afData[2];
}

bool stVec::operator>(const stVec& v) const {
    if (m_afData[0] != v.m_afData[0]) return m_afData[0] > v.m_afData[0];
    if (m_afData[1] != v.m_afData[1]) return m_afData[1] > v.m_afData[1];
    return m_afData[2] > v.m_afData[2];
}

// Point inside the region, with the boundary counted as inside; operator< below excludes it. Size
// 2 vectors are tested on x and y alone.
bool stVec::operator<=(const stRegion& r) const {
    const int axes = m_nSize == 2 ? 2 : 3;
    for (int i = 0; i < axes; ++i) {
        if (!(m_afData[i] >= r.m_cMin.m_afData[i] && m_afData[i] <= r.m_cMax.m_afData[i])) return false;
    }
    return true;
}

bool stVec::operator<(const stRegion& r) const {
    const int axes = m_nSize == 2 ? 2 : 3;
    for (int i = 0; i < axes; ++i) {
        if (!(m_afData[i] > r.m_cMin.m_afData[i] && m_afData[i] < r.m_cMax.m_afData[i])) return false;
    }
    return true;
}

stVec stVec::AbsoluteValue() const {
    stVec r = *this;
    for (int i = 0; i < Count(); ++i) r.m_afData[i] = std::fabs(m_afData[i]);
    return r;
}

// Returns the largest signed value, not its index. With no components the start value -c_fBig
// comes back.
float stVec::MaxAxis() const {
    float m = -c_fBig;
    for (int i = 0; i < Count(); ++i) m = std::max(m, m_afData[i]);
    return m;
}

float stVec::MinAxis() const {
    float m = c_fBig;
    for (int i = 0; i < Count(); ++i) m = std::min(m, m_afData[i]);
    return m;
}

// True when a is smaller on at least one axis. This is no ordering: for (0,5,0) and (1,0,0) it
// holds both ways round.
bool stVecAnyLess(const stVec& a, const stVec& b) {
    return b.m_afData[0] > a.m_afData[0] || b.m_afData[1] > a.m_afData[1] || b.m_afData[2] > a.m_afData[2];
}

// ---------------------------------------------------------------------------

void stTransform::LoadIdentity() { *this = stTransform(); }

void stTransform::Set(const float afData[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m_afData[i][j] = afData[i][j];
}

void stTransform::Scale(float s) { Scale(s, s, s); }

// Scaling rows 0 to 2 equals multiplying by a scale matrix on the left. Row 3 stays, so an
// existing translation is not scaled.
void stTransform::Scale(float x, float y, float z) {
    const float f[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m_afData[i][j] *= f[i];
}

// Equals multiplying by a translation matrix on the left, so the shift passes through what is
// already there: after Scale(2) on an identity, Translate(1,0,0) stores 2 in row 3.
void stTransform::Translate(float x, float y, float z) {
    for (int j = 0; j < 4; ++j)
        m_afData[3][j] = x * m_afData[0][j] + y * m_afData[1][j] + z * m_afData[2][j] + m_afData[3][j];
}

// With row vectors, 90 degrees about z takes (1,0,0) to (0,1,0). An unknown axis letter leaves the
// transform unchanged.
void stTransform::Rotate(float fAngle, char chAxis) {
    const float a = fAngle / c_fDegreesPerRadian;
    const float s = std::sin(a);
    const float c = std::cos(a);
    stTransform r;
    switch (chAxis) {
    case 'x':
    case 'X':
        r.m_afData[1][1] = c;
        r.m_afData[1][2] = s;
        r.m_afData[2][1] = -s;
        r.m_afData[2][2] = c;
        break;
    case 'y':
    case 'Y':
        r.m_afData[0][0] = c;
        r.m_afData[0][2] = -s;
        r.m_afData[2][0] = s;
        r.m_afData[2][2] = c;
        break;
    case 'z':
    case 'Z':
        r.m_afData[0][0] = c;
        r.m_afData[0][1] = s;
        r.m_afData[1][0] = -s;
        r.m_afData[1][1] = c;
        break;
    default:
        return;
    }
    *this = r * *this;
}

// Takes the axis by value so that normalising does not touch the caller's copy; it must not be
// zero. For the axis (0,0,1) the rows reduce to the same ones Rotate builds for 'z'.
void stTransform::RotateAxis(float fAngle, stVec cAxis) {
    cAxis.Normalize();
    const float x = cAxis[0];
    const float y = cAxis[1];
    const float z = cAxis[2];
    const float a = fAngle / c_fDegreesPerRadian;
    const float s = std::sin(a);
    const float c = std::cos(a);
    const float t = 1.0f - c;
    stTransform r;
    const float rows[3][3] = {
        {t * x * x + c, t * x * y + s * z, t * x * z - s * y},
        {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
        {t * x * z + s * y, t * y * z - s * x, t * z * z + c},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m_afData[i][j] = rows[i][j];
    *this = r * *this;
}

// Builds a view basis with side, up and backward directions as columns, so the view looks down
// negative z. The up vector must not be parallel to the line of sight, or the cross product
// vanishes.
void stTransform::LookAt(const stVec& cEye, const stVec& cTarget, const stVec& cUp) {
    stVec f = cTarget - cEye;
    f.Normalize();
    stVec u = cUp;
    u.Normalize();
    const stVec s = f * u;
    const stVec u2 = s * f;
    stTransform v;
    for (int i = 0; i < 3; ++i) {
        v.m_afData[i][0] = s[i];
        v.m_afData[i][1] = u2[i];
        v.m_afData[i][2] = -f[i];
        v.m_afData[i][3] = 0.0f;
    }
    *this = v * *this;
    // Multiplied on after the basis, so it acts on points before it: the eye moves to the origin
    // first and the axes are turned second.
    stTransform t;
    t.m_afData[3][0] = -cEye[0];
    t.m_afData[3][1] = -cEye[1];
    t.m_afData[3][2] = -cEye[2];
    *this = t * *this;
}

// Compares exactly, so a matrix that is off by rounding alone is not an identity.
bool stTransform::IsIdentity() const {
    const stTransform id;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m_afData[i][j] != id.m_afData[i][j]) return false;
    return true;
}

stTransform stTransform::operator+(const stTransform& m) const {
    stTransform r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m_afData[i][j] = m_afData[i][j] + m.m_afData[i][j];
    return r;
}

stTransform stTransform::operator-(const stTransform& m) const {
    stTransform r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m_afData[i][j] = m_afData[i][j] - m.m_afData[i][j];
    return r;
}

// For row vectors v * (A * B) equals (v * A) * B, so the left matrix acts first. The result is
// gathered in r, which lets callers assign it back to an operand.
stTransform stTransform::operator*(const stTransform& m) const {
    stTransform r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += m_afData[i][k] * m.m_afData[k][j];
            r.m_afData[i][j] = s;
        }
    return r;
}

// Treats the vector as a column and takes translation from column 3. It is therefore not
// interchangeable with vector * matrix: a matrix made by Translate(10,0,0) leaves (1,2,3) unmoved
// here.
stVec stTransform::operator*(const stVec& v) const {
    stVec r = v;
    r.m_nSize = std::min(v.m_nSize, 5);
    const int n = v.Count();
    if (n < 1) return r;
    if (n >= 4) {
        for (int i = 0; i < 4; ++i) {
            float s = 0.0f;
            for (int j = 0; j < 4; ++j) s += m_afData[i][j] * v.m_afData[j];
            r.m_afData[i] = s;
        }
        return r;
    }
    for (int i = 0; i < n; ++i) {
        float s = 0.0f;
        for (int j = 0; j < n; ++j) s += m_afData[i][j] * v.m_afData[j];
        r.m_afData[i] = s + m_afData[i][3];
    }
    return r;
}

stVec3 stTransform::operator*(const stVec3& v) const {
    stVec3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = m_afData[i][0] * v.x + m_afData[i][1] * v.y + m_afData[i][2] * v.z + m_afData[i][3];
    return r;
}

// Uses the column convention, while region * matrix further down uses the row convention. Both
// transform the two stored corners and nothing else.
stRegion stTransform::operator*(const stRegion& r) const {
    stRegion out = r;
    out.m_cMin = *this * r.m_cMin;
    out.m_cMax = *this * r.m_cMax;
    return out;
}

// ---------------------------------------------------------------------------

void stRegion::Initialize() {
    // The inverted corners mark an empty region. Merging the first point makes both corners equal
    // to it, and IsSet recognises the state by these exact values.
    for (int i = 0; i < 3; ++i) {
        m_cMin[i] = c_fBig;
        m_cMax[i] = -c_fBig;
    }
}

bool stRegion::IsSet() const {
    for (int i = 0; i < 3; ++i)
        if (m_cMin[i] != c_fBig || m_cMax[i] != -c_fBig) return true;
    return false;
}

float stRegion::AverageExtent() const {
    return ((m_cMax[0] - m_cMin[0]) + (m_cMax[1] - m_cMin[1]) + (m_cMax[2] - m_cMin[2])) * 0.33333334f;
}

// Scales about the origin, unlike operator*, which scales about the centre: an axis spanning 2 to
// 4 with factor 2 becomes 4 to 8 here and 1 to 5 there.
void stRegion::Scale(float s) {
    m_cMin = m_cMin * s;
    m_cMax = m_cMax * s;
}

stRegion stRegion::operator*(float s) const {
    const stVec c = (m_cMin + m_cMax) * 0.5f;
    const stVec h = (m_cMax - m_cMin) * 0.5f * s;
    stRegion r;
    r.m_cMin = c - h;
    r.m_cMax = c + h;
    return r;
}

stRegion stRegion::operator^(const stVec3& p) const {
    stRegion r = *this;
    for (int i = 0; i < 3; ++i) {
        r.m_cMin[i] = std::min(r.m_cMin[i], p[i]);
        r.m_cMax[i] = std::max(r.m_cMax[i], p[i]);
    }
    return r;
}

// Smallest region holding both. An empty region is neutral, since its inverted corners lose every
// min and max against ordinary values.
stRegion stRegion::operator+(const stRegion& o) const {
    stRegion r = *this;
    for (int i = 0; i < 3; ++i) {
        r.m_cMin[i] = std::min(m_cMin[i], o.m_cMin[i]);
        r.m_cMax[i] = std::max(m_cMax[i], o.m_cMax[i]);
    }
    return r;
}

stRegion stRegion::operator+(const stVec& v) const {
    stRegion r;
    r.m_cMin = m_cMin + v;
    r.m_cMax = m_cMax + v;
    return r;
}

stRegion stRegion::operator*(const stTransform& m) const {
    stRegion r;
    r.m_cMin = m_cMin * m;
    r.m_cMax = m_cMax * m;
    return r;
}

// Strict on both sides of all three axes, so a region is not inside itself and a shared face is
// enough to fail.
bool stRegion::operator<(const stRegion& o) const {
    for (int i = 0; i < 3; ++i) {
        if (!(m_cMin[i] > o.m_cMin[i] && m_cMax[i] < o.m_cMax[i])) return false;
    }
    return true;
}

}  // namespace durizirir
