#pragma once
// Vector, matrix, rotation and box types of the tree runtime. Matrices are
// stored row by row and transform row vectors (translation in row 3); the
// building operations pre-multiply. Angles are degrees.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace durizirir {

// Degrees to radians divisor used throughout the runtime.
inline constexpr float c_fDegreesPerRadian = 57.29578f;
inline constexpr float c_fBig = 3.4028235e38f;

// Square-root estimate used for distance decisions: halve the exponent by a
// shift of the bit pattern. Exact for even powers of two.
inline float FastSqrt(float x) {
    const auto bits = std::bit_cast<std::int32_t>(x);
    return std::bit_cast<float>((bits >> 1) + 0x1FC00000);
}

class stVec3;
class stTransform;
class stRegion;

class stVec {
public:
    float m_afData[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int m_nSize = 3;

    static float m_fTolerance;

    stVec() = default;
    explicit stVec(int nSize) : m_nSize(std::min(nSize, 5)) {}
    stVec(float x, float y) : m_afData{x, y, 0.0f, 0.0f, 0.0f}, m_nSize(2) {}
    stVec(float x, float y, float z) : m_afData{x, y, z, 0.0f, 0.0f}, m_nSize(3) {}
    stVec(float x, float y, float z, float w) : m_afData{x, y, z, w, 0.0f}, m_nSize(4) {}
    stVec(float a, float b, float c, float d, float e) : m_afData{a, b, c, d, e}, m_nSize(5) {}

    // Components in use, bounded to the five slots so a stray size never
    // indexes past the array.
    [[nodiscard]] int Count() const { return std::clamp(m_nSize, 0, 5); }

    float& operator[](int i) { return m_afData[i]; }
    const float& operator[](int i) const { return m_afData[i]; }

    stVec operator+(const stVec& v) const;
    stVec operator-(const stVec& v) const;
    stVec& operator+=(const stVec& v) { return *this = *this + v; }
    stVec& operator-=(const stVec& v) { return *this = *this - v; }
    stVec operator*(float s) const;
    stVec operator/(float s) const;
    stVec& operator*=(float s) { return *this = *this * s; }
    stVec& operator/=(float s) { return *this = *this / s; }
    stVec operator-() const;
    // Cross product of the first three components.
    stVec operator*(const stVec& v) const;
    stVec& operator*=(const stVec& v) { return *this = *this * v; }
    // Dot product over this vector's size.
    float operator^(const stVec& v) const;
    // Row vector times matrix (translation from row 3).
    stVec operator*(const stTransform& m) const;

    [[nodiscard]] float Magnitude() const;
    void Normalize();
    [[nodiscard]] float Distance(const stVec& v) const;
    [[nodiscard]] float AngleBetween(const stVec& v) const;
    [[nodiscard]] bool RoughlyEqual(const stVec& v) const;
    bool operator==(const stVec& v) const;
    bool operator!=(const stVec& v) const { return !(*this == v); }
    // Lexicographic on x, y, z.
    bool operator<(const stVec& v) const;
    bool operator>(const stVec& v) const;
    // First component only.
    bool operator<=(const stVec& v) const { return m_afData[0] <= v.m_afData[0]; }
    bool operator>=(const stVec& v) const { return m_afData[0] >= v.m_afData[0]; }
    // Point inside a box: bounds included, or strict.
    bool operator<=(const stRegion& r) const;
    bool operator<(const stRegion& r) const;

    [[nodiscard]] stVec AbsoluteValue() const;
    [[nodiscard]] float MaxAxis() const;
    [[nodiscard]] float MinAxis() const;
};

// True when any of x, y, z of b exceeds that of a (not lexicographic). The
// member operator< is the lexicographic order, so this one has its own name.
bool stVecAnyLess(const stVec& a, const stVec& b);

class stVec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr stVec3() = default;
    constexpr stVec3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr stVec3 operator+(const stVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr stVec3 operator-(const stVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr stVec3 operator-() const { return {-x, -y, -z}; }
    constexpr stVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    stVec3& operator+=(const stVec3& v) { return *this = *this + v; }
    stVec3& operator-=(const stVec3& v) { return *this = *this - v; }
    stVec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const stVec3& v) const = default;

    [[nodiscard]] constexpr float Dot(const stVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    [[nodiscard]] constexpr stVec3 Cross(const stVec3& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // Guarded normalisation: a near-zero vector is scaled by 100 instead of
    // being divided by a tiny length, so callers always stay finite.
    void Normalize() {
        const float q = x * x + y * y + z * z;
        if (q > 1.1920929e-05f) {
            const float inv = 1.0f / std::sqrt(q);
            x *= inv;
            y *= inv;
            z *= inv;
        } else {
            x *= 100.0f;
            y *= 100.0f;
            z *= 100.0f;
        }
    }
};

class stTransform {
public:
    float m_afData[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    stTransform() = default;

    void LoadIdentity();
    void Set(const float afData[4][4]);
    void Scale(float s);
    void Scale(float x, float y, float z);
    void Translate(float x, float y, float z);
    // Axis letter x/X, y/Y or z/Z; any other letter leaves the matrix alone.
    void Rotate(float fAngle, char chAxis);
    void RotateAxis(float fAngle, stVec cAxis);
    void LookAt(const stVec& cEye, const stVec& cTarget, const stVec& cUp);
    [[nodiscard]] bool IsIdentity() const;

    stTransform operator+(const stTransform& m) const;
    stTransform operator-(const stTransform& m) const;
    stTransform operator*(const stTransform& m) const;
    // Matrix times column vector (translation from column 3).
    stVec operator*(const stVec& v) const;
    stVec3 operator*(const stVec3& v) const;
    stRegion operator*(const stRegion& r) const;
};

class stRotTransform {
public:
    float m_afData[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    void LoadIdentity() { *this = stRotTransform(); }
};

class stRegion {
public:
    stVec m_cMin{c_fBig, c_fBig, c_fBig};
    stVec m_cMax{-c_fBig, -c_fBig, -c_fBig};

    stRegion() = default;

    void Initialize();
    [[nodiscard]] bool IsSet() const;
    [[nodiscard]] float AverageExtent() const;
    // Scaling about the origin.
    void Scale(float s);
    // Scaling about the centre.
    stRegion operator*(float s) const;
    // The box grown to contain a point.
    stRegion operator^(const stVec3& p) const;
    stRegion operator+(const stRegion& r) const;
    stRegion operator+(const stVec& v) const;
    // Each corner as a row vector; not re-fitted.
    stRegion operator*(const stTransform& m) const;
    // Strictly inside the other box on all three axes.
    bool operator<(const stRegion& r) const;
};

// Growth-frame constants: +Z is up.
extern const stVec g_cUp;
extern const stVec g_cDown;
extern const stVec g_cOut;

// Growth frame (+Z up) to output frame (+Y up).
inline stVec3 ToOutputFrame(const stVec3& v) { return {-v.x, v.z, v.y}; }

}  // namespace durizirir
