/*
 * Drives the wind engine directly, with no tree around it. The matrix table and clock are static
 * and shared by all engines, while strength, phase, local range and angle tables belong to one
 * engine. Tests that change the count or clock therefore put them back. Rocking angles come from
 * strength and clock, or from caller tables once those are given, and end up as rotation matrices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "durizirir/wind_engine.hpp"

using namespace durizirir;

namespace {
// Compares bit for bit with a default-built transform, so even -0.0 in place of 0.0 counts as a
// difference.
bool is_identity(const stRotTransform& m) {
    const stRotTransform id;
    return std::memcmp(&m, &id, sizeof m) == 0;
}
}  // namespace

TEST(Wind, MatrixTableAndLocalRanges) {
    CWindEngine wind;
    EXPECT_EQ(CWindEngine::m_cWindMatrices.m_usCount, 4);
    struct Case {
        unsigned start;
        unsigned span;
        bool accepted;
    };
    const Case cases[] = {{3, 1, true}, {3, 2, false}, {0, 0, false}, {0, 4, true},
                          {0xFFFFFFFFu, 2, false},  // wraps to 0 in 32 bits
                          {1, 0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        // 7 is outside the table and written straight to the fields, so a refused range visibly
        // leaves it there.
        wind.m_nLocalMatrixStart = 7;
        wind.m_nLocalMatrixSpan = 7;
        EXPECT_EQ(wind.SetLocalMatrices(c.start, c.span), c.accepted) << c.start << " " << c.span;
        unsigned s = 0, n = 0;
        wind.GetLocalMatrices(s, n);
        EXPECT_EQ(s, c.accepted ? c.start : 7u);
        EXPECT_EQ(n, c.accepted ? c.span : 7u);
    }

    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    EXPECT_STREQ(CWindEngine::SetWindMatrix(4, m), "SetWindMatrix() - matrix index out of range");
    EXPECT_STREQ(CWindEngine::SetWindMatrix(0, nullptr), "SetWindMatrix() requires a non-NULL matrix pointer");
    // A null return means success; a failure returns its message.
    EXPECT_EQ(CWindEngine::SetWindMatrix(3, m), nullptr);
    // Element 13 of the flat array is row 3, column 1.
    EXPECT_EQ(CWindEngine::Matrix(3)->m_afData[3][1], 6.0f);
    EXPECT_EQ(CWindEngine::Matrix(4), nullptr);

    for (int n : {0, -5}) {
        CWindEngine::SetNumWindMatrices(n);
        EXPECT_EQ(CWindEngine::m_cWindMatrices.m_usCount, 1) << n;
    }
    CWindEngine::SetNumWindMatrices(4);
}

TEST(Wind, StrengthChangeKeepsTheRockingContinuous) {
    CWindEngine wind;
    SZovWindInfo info;
    info.m_cLeafRockFactors = stVec3(0.5f, 0.5f, 0.0f);
    info.m_fStrength = 0.3f;
    wind.Init(info);
    EXPECT_FLOAT_EQ(wind.m_fRockRate, 1.2f);
    // 180 * 0.3 * 0.5 = 27 degrees.
    EXPECT_FLOAT_EQ(wind.m_fRockAmplitude, 27.0f);
    CWindEngine::SetTime(12.5f);
    const float before = wind.RockAngle(0.25f);
    const float argument = wind.m_fRockRate * CWindEngine::m_fTime + wind.m_fRockPhase;
    wind.SetWindStrength(0.3f, wind.m_fStrength, wind.m_fRockPhase);
    EXPECT_NEAR(wind.m_fRockRate * CWindEngine::m_fTime + wind.m_fRockPhase, argument, 1e-4f);
    EXPECT_NEAR(wind.RockAngle(0.25f), before, 1e-3f);
    // Only the sine's argument is compared this time, because the amplitude grows with the
    // strength.
    wind.SetWindStrength(0.9f, 0.3f, wind.m_fRockPhase);
    EXPECT_NEAR(wind.m_fRockRate * CWindEngine::m_fTime + wind.m_fRockPhase, argument, 1e-4f);
    CWindEngine::SetTime(0.0f);

    wind.ResetLeafWindState();
    EXPECT_EQ(wind.m_fStrength, 0.25f);
    EXPECT_EQ(wind.RockAngle(1.0f), 0.0f);
}

TEST(Wind, RockingRotations) {
    CWindEngine wind;
    wind.m_bLeafRocking = false;
    stRotTransform m;
    wind.RockMesh(0.0f, m);
    EXPECT_TRUE(is_identity(m));

    // Card 7 turns by offset 0 about y and by entry 22 (17) about z.
    stRotTransform card;
    // The -17 cancels the table's 17, leaving no turn.
    wind.RockLeaf(0.0f, -17.0f, 7, 0.0f, card);
    EXPECT_TRUE(is_identity(card));
    // Card numbers wrap every 30 and may be negative.
    stRotTransform a, b;
    // 37 and -23 both fold to card 7; C++ % alone would leave -23 negative.
    wind.RockLeaf(3.0f, 4.0f, 37, 0.5f, a);
    wind.RockLeaf(3.0f, 4.0f, -23, 0.5f, b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

    // Angle tables index by card modulo their length.
    const float x[2] = {10.0f, 20.0f};
    wind.m_bLeafRocking = true;
    wind.SetWindStrengthAndLeafAngles(0.5f, x, nullptr, 2);
    stRotTransform t1, t3;
    // With two entries, cards 1 and 3 both read index 1, the 20 degree angle.
    wind.RockMesh(1, t1);
    wind.RockMesh(3, t3);
    EXPECT_EQ(std::memcmp(&t1, &t3, sizeof t1), 0);
    EXPECT_NEAR(t1.m_afData[1][1], std::cos(20.0f / 57.29578f), 1e-6f);
}
