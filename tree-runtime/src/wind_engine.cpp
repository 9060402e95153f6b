/*
 * Holds a matrix table and a clock shared by every wind engine, and turns each engine's strength
 * and phase into rocking rotations for leaf cards and meshes. The shared table is freed with the
 * last engine. Init stores the sway angle and frequency that SetWindStrength scales, so it has to
 * come first. RockAngle joins the resulting rate, amplitude and phase with the clock for the
 * overloads that take a phase. The overloads with only a card number read the caller's angle
 * tables instead. The matrices are only stored and looked up here; the rocking does not use them.
 */
#include "durizirir/wind_engine.hpp"

#include <algorithm>
#include <cmath>

#include "durizirir/memory.hpp"

namespace durizirir {

CWindEngine::SWindMatrices CWindEngine::m_cWindMatrices;
// Counts living engines, not users of single matrices. It must change only in the constructor and
// destructor, or the table is freed too early or not at all.
int CWindEngine::m_nWindMatricesRefCount = 0;
float CWindEngine::m_fTime = 0.0f;

// Fixed tilts in degrees that keep neighbouring cards from lining up. The table is read from both
// ends, entry i for one axis and 29 - i for the other, so its length and that 29 must change
// together.
const float CWindEngine::c_afLeafOffsets[c_nNumLeafOffsets] = {6,  -10, 16, -8, 2,   -18, -14, 0,  -4, 10,
                                                               -6, 8,   4,  -2, 14,  -12, 14,  -16, 4, -18,
                                                               13, 9,   17, -9, 3,   -7,  -15, 7,  -5, 15};

namespace {
// Clearing the pointer and the count along with the memory lets Matrix report null and lets the
// next constructor see that it must allocate.
void release_matrices() {
    st_delete_array(CWindEngine::m_cWindMatrices.m_pMatrices);
    CWindEngine::m_cWindMatrices.m_pMatrices = nullptr;
    CWindEngine::m_cWindMatrices.m_usCount = 0;
}

// M <- R M for a rotation R given by its rows.
void pre_multiply(stRotTransform& m, const float r[3][3]) {
    // Built in a separate object because each new row needs all three old rows; writing into m
    // directly would mix new values with old ones.
    stRotTransform o;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            o.m_afData[i][j] = r[i][0] * m.m_afData[0][j] + r[i][1] * m.m_afData[1][j] + r[i][2] * m.m_afData[2][j];
    m = o;
}

// At 90 degrees row 1 becomes the old row 2, and row 2 becomes the old row 1 negated; row 0 stays.
void rotate_x(stRotTransform& m, float fDegrees) {
    const float s = std::sin(fDegrees / c_fDegreesPerRadian);
    const float c = std::cos(fDegrees / c_fDegreesPerRadian);
    const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    pre_multiply(m, r);
}

void rotate_y(stRotTransform& m, float fDegrees) {
    const float s = std::sin(fDegrees / c_fDegreesPerRadian);
    const float c = std::cos(fDegrees / c_fDegreesPerRadian);
    const float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    pre_multiply(m, r);
}

void rotate_z(stRotTransform& m, float fDegrees) {
    const float s = std::sin(fDegrees / c_fDegreesPerRadian);
    const float c = std::cos(fDegrees / c_fDegreesPerRadian);
    const float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    pre_multiply(m, r);
}

// Card numbers may be any int; the offsets table wraps every 30 cards.
int card_slot(int nCard) {
    // In C++ the remainder takes the sign of the card number, so negative results are shifted up:
    // 31 gives 1, and -1 gives 29.
    const int n = nCard % CWindEngine::c_nNumLeafOffsets;
    return n < 0 ? n + CWindEngine::c_nNumLeafOffsets : n;
}

// The count must not be 0; callers test that first. Negative cards wrap as unsigned numbers, so
// with 10 entries -1 gives 5 and not 9, unlike card_slot.
std::size_t table_slot(int nCard, std::uint32_t uiCount) {
    const auto u = static_cast<std::uint32_t>(nCard);
    return static_cast<std::size_t>(u % uiCount);
}
}  // namespace

CWindEngine::CWindEngine() {
    // A table already made through SetNumWindMatrices is kept at its size; four matrices are only
    // the fallback.
    if (m_cWindMatrices.m_pMatrices == nullptr) {
        m_cWindMatrices.m_pMatrices = st_new_array<stTransform>(4, "wind matrices");
        m_cWindMatrices.m_usCount = 4;
    }
    ++m_nWindMatricesRefCount;
}

CWindEngine::~CWindEngine() {
    // The angle arrays belong to the caller, so the pointers are dropped and not freed.
    m_pLeafAnglesX = nullptr;
    m_pLeafAnglesY = nullptr;
    if (--m_nWindMatricesRefCount == 0) release_matrices();
}

const stTransform* CWindEngine::Matrix(unsigned int uiIndex) {
    const SWindMatrices& c = m_cWindMatrices;
    if (c.m_pMatrices == nullptr) return nullptr;
    // Trusts the smaller of the stored count and the array's real length, so an index that passes
    // lies inside both.
    const std::uint64_t uiCount = std::min<std::uint64_t>(c.m_usCount, st_array_count(c.m_pMatrices));
    return uiIndex < uiCount ? c.m_pMatrices + uiIndex : nullptr;
}

void CWindEngine::SetNumWindMatrices(int nCount) {
    release_matrices();
    // The limits keep at least one matrix and fit the 16-bit count: -5 becomes 1 and 100000
    // becomes 65535.
    const int n = std::clamp(nCount, 1, 65535);
    m_cWindMatrices.m_usCount = static_cast<std::uint16_t>(n);
    m_cWindMatrices.m_pMatrices = st_new_array<stTransform>(static_cast<std::uint64_t>(n), "wind matrices");
}

// Returns null on success or a message on failure. The input is 16 floats, row by row: row 2,
// column 1 comes from element 9.
const char* CWindEngine::SetWindMatrix(unsigned int uiIndex, const float* pMatrix) {
    if (pMatrix == nullptr) return c_pszNullMatrix;
    stTransform* p = const_cast<stTransform*>(Matrix(uiIndex));
    if (p == nullptr) return c_pszMatrixRange;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) p->m_afData[i][j] = pMatrix[4 * i + j];
    return nullptr;
}

void CWindEngine::Init(const SZovWindInfo& c) {
    m_fLeafSwayAngle = c.m_cLeafRockFactors.x;
    m_fLeafSwayFrequency = c.m_cLeafRockFactors.y;
    m_fStrength = c.m_fStrength;
    // With strength 0.5, frequency 2 and sway angle 0.1, the rate is 8 and the amplitude 9
    // degrees.
    m_fRockRate = 8.0f * m_fStrength * m_fLeafSwayFrequency;
    m_fRockAmplitude = 180.0f * m_fStrength * m_fLeafSwayAngle;
}

void CWindEngine::SetWindStrength(float s, float b, float p) {
    const float t = m_fTime;
    // Returns to computed rocking. The Y pointer may stay, because a count of 0 stops the table
    // lookups.
    m_pLeafAnglesX = nullptr;
    m_nNumLeafAngles = 0;
    m_fRockRate = 8.0f * s * m_fLeafSwayFrequency;
    m_fRockAmplitude = 180.0f * s * m_fLeafSwayAngle;
    // Chosen so that the sine's argument does not jump when the rate changes. With frequency 1, t
    // = 10, old strength 0.5, new strength 1 and p = 0, the old argument is 40 and the new rate
    // gives 80, so the phase becomes -40.
    m_fRockPhase = 8.0f * b * m_fLeafSwayFrequency * t + p - m_fRockRate * t;
    m_fStrength = s;
}

void CWindEngine::SetWindStrengthAndLeafAngles(float fStrength, const float* pAnglesX, const float* pAnglesY,
                                               unsigned int uiCount) {
    // Rate, amplitude and phase are left alone here; only the strength and the tables change.
    m_pLeafAnglesX = pAnglesX;
    m_nNumLeafAngles = uiCount;
    m_pLeafAnglesY = pAnglesY;
    m_fStrength = fStrength;
}

bool CWindEngine::SetLocalMatrices(unsigned int uiStart, unsigned int uiSpan) {
    // In 64 bits, so a start near the top of the range cannot wrap into it.
    if (uiSpan == 0) return false;
    // The last matrix used, not one past it. With four matrices, start 2 and span 2 end at 3 and
    // pass; start 3 and span 2 end at 4 and are refused.
    const std::uint64_t uiLast = static_cast<std::uint64_t>(uiStart) + uiSpan - 1;
    if (uiLast >= m_cWindMatrices.m_usCount) return false;
    m_nLocalMatrixStart = static_cast<int>(uiStart);
    m_nLocalMatrixSpan = static_cast<int>(uiSpan);
    return true;
}

void CWindEngine::GetLocalMatrices(unsigned int& uiStart, unsigned int& uiSpan) const {
    uiStart = static_cast<unsigned int>(m_nLocalMatrixStart);
    uiSpan = static_cast<unsigned int>(m_nLocalMatrixSpan);
}

void CWindEngine::ResetLeafWindState() {
    m_fRockPhase = 0.0f;
    m_fStrength = 0.25f;
    // With rate and amplitude at 0, rocking leaves rest at angle 0 until a strength is set again,
    // although the stored strength is 0.25.
    m_fRockRate = 0.0f;
    m_fRockAmplitude = 0.0f;
}

float CWindEngine::RockAngle(float fPhase) const {
    float s = 0.0f;
    float A = 0.0f;
    if (m_bLeafRocking) {
        s = std::sin(m_fRockRate * m_fTime + fPhase + m_fRockPhase);
        A = m_fRockAmplitude;
    } else {
        // Without rocking the clock is left out, so each phase gives a fixed small tilt.
        s = std::sin(fPhase);
        A = 0.15f * m_fLeafSwayAngle;
    }
    // Maps the sine from -1 to 1 onto -A to A: with A = 9 and s = 0.5 the result is 4.5 degrees.
    return (s + 1.0f) * 0.5f * (A + A) - A;
}

// The rotations do not commute, so the order Y, Z, X must match the other overload.
void CWindEngine::RockLeaf(float a, float b, int nCard, float fPhase, stRotTransform& m) const {
    const int i = card_slot(nCard);
    rotate_y(m, a + c_afLeafOffsets[i]);
    rotate_z(m, b + c_afLeafOffsets[29 - i]);
    rotate_x(m, -RockAngle(fPhase));
}

void CWindEngine::RockLeaf(float a, float b, int nCard, stRotTransform& m) const {
    const int i = card_slot(nCard);
    rotate_y(m, a + c_afLeafOffsets[i]);
    rotate_z(m, b + c_afLeafOffsets[29 - i]);
    // The fixed tilt above is applied even when rocking is off; only the table angles are skipped.
    // This also protects table_slot from a count of 0.
    if (!m_bLeafRocking || m_nNumLeafAngles == 0) return;
    if (m_pLeafAnglesY != nullptr) rotate_y(m, -m_pLeafAnglesY[table_slot(nCard, m_nNumLeafAngles)] * m_fLeafAngleScalarY);
    if (m_pLeafAnglesX != nullptr) rotate_x(m, m_pLeafAnglesX[table_slot(nCard, m_nNumLeafAngles)] * m_fLeafAngleScalarX);
}

// The argument type picks the overload: an int is a card number, a float is a phase. Passing a
// phase as an int would silently read the table.
void CWindEngine::RockMesh(int nCard, stRotTransform& m) const {
    if (m_bLeafRocking && m_pLeafAnglesX != nullptr && m_nNumLeafAngles != 0)
        rotate_x(m, m_pLeafAnglesX[table_slot(nCard, m_nNumLeafAngles)] * m_fLeafAngleScalarX);
}

void CWindEngine::RockMesh(float fPhase, stRotTransform& m) const { rotate_x(m, -RockAngle(fPhase)); }

}  // namespace durizirir
