/*
 * Checks vector, transform and region arithmetic against results worked out by hand. Every test
 * builds its own values, so none depends on another having run. Points multiply a transform from
 * the left as rows, with the translation in row 3, and that convention decides the expected
 * numbers in the transform tests. Results that pass through trigonometry get a tolerance, while
 * small integers and binary fractions are mostly compared exactly.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "durizirir/math.hpp"

using namespace durizirir;

TEST(TreeMath, VectorSizesFollowConstructionAndArithmetic) {
    // A lone integer is a size, not a component, and 7 is cut to 5.
    EXPECT_EQ(stVec(7).m_nSize, 5);
    EXPECT_EQ(stVec().m_nSize, 3);
    EXPECT_EQ(stVec(1.0f, 2.0f).m_nSize, 2);
    const stVec sum = stVec(1.0f, 2.0f, 3.0f) + stVec(1.0f, 1.0f);
    // A mixed-size sum takes the smaller size, so the 3.0f has no partner and is dropped.
    EXPECT_EQ(sum.m_nSize, 2);
    EXPECT_FLOAT_EQ(sum[0], 2.0f);
    EXPECT_FLOAT_EQ(sum[1], 3.0f);

    // A size-0 vector makes every operation a no-op.
    const stVec empty(0);
    const stVec other(4.0f, 5.0f, 6.0f);
    EXPECT_EQ(empty.Magnitude(), 0.0f);
    EXPECT_TRUE(empty.RoughlyEqual(other));
    EXPECT_TRUE(empty == other);
    EXPECT_FALSE(empty != other);
    EXPECT_EQ(empty.MaxAxis(), -c_fBig);
    EXPECT_EQ(empty.MinAxis(), c_fBig);
}

TEST(TreeMath, NormalisationGuards) {
    stVec zero(0.0f, 0.0f, 0.0f);
    zero.Normalize();
    EXPECT_EQ(zero, stVec(0.0f, 0.0f, 0.0f));

    // Length 0.001 comes out as 0.1, which means a divisor of 0.01, so a very short vector is not
    // blown up to unit length.
    stVec3 tiny(0.001f, 0.0f, 0.0f);
    tiny.Normalize();
    EXPECT_FLOAT_EQ(tiny.x, 0.1f);
    EXPECT_EQ(tiny.y, 0.0f);

    stVec3 v(3.0f, 0.0f, 4.0f);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(TreeMath, Comparisons) {
    struct Case {
        stVec a, b;
        bool lt, gt, le, ge, rough;
    };
    // The first differing component decides the order: in the first row 1 ties and 5 > 0 settles
    // it, whatever the 9 says. RoughlyEqual accepts a gap of 0.0625 and rejects 0.125, both exact
    // in binary.
    const Case cases[] = {
        {{1, 5, 0}, {1, 0, 9}, false, true, true, true, false},
        {{1, 5, 0}, {1, 5, 1}, true, false, true, true, false},
        {{1, 2, 3}, {1.0625f, 2, 3}, true, false, true, false, true},
        {{1, 2, 3}, {1.125f, 2, 3}, true, false, true, false, false},
        {{2, 0, 0}, {1, 9, 9}, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.lt) << c.a[0] << "," << c.a[1] << "," << c.a[2];
        EXPECT_EQ(c.a > c.b, c.gt);
        EXPECT_EQ(c.a <= c.b, c.le);
        EXPECT_EQ(c.a >= c.b, c.ge);
        EXPECT_EQ(c.a.RoughlyEqual(c.b), c.rough);
    }
    // Any component larger, not lexicographic.
    EXPECT_TRUE(stVecAnyLess(stVec(5, 0, 0), stVec(0, 0, 1)));
    EXPECT_FALSE(stVecAnyLess(stVec(5, 5, 5), stVec(5, 5, 5)));
    const stVec nan(std::nanf(""), 0.0f, 0.0f);
    EXPECT_TRUE(nan != nan);
}

TEST(TreeMath, VectorProducts) {
    const stVec x(1, 0, 0), y(0, 1, 0);
    const stVec z = x * y;
    EXPECT_EQ(z, stVec(0, 0, 1));
    EXPECT_EQ(z.m_nSize, 3);
    EXPECT_FLOAT_EQ(stVec(1, 2, 3) ^ stVec(4, 5, 6), 32.0f);
    EXPECT_FLOAT_EQ(x.AngleBetween(y), 1.5707964f);
    // The left vector has two components, so the 100 is ignored: sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(stVec(3, 4).Distance(stVec(0, 0, 100)), 5.0f);
    EXPECT_FLOAT_EQ(stVec(0, 0, 0).Distance(stVec(0, 3, 4)), 5.0f);
    EXPECT_EQ(stVec(-1, 2, -3).AbsoluteValue(), stVec(1, 2, 3));
}

TEST(TreeMath, TransformBuildsPreMultiply) {
    stTransform r;
    r.Rotate(90.0f, 'z');
    const stVec p = stVec(1, 0, 0) * r;
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);

    stTransform q;
    q.Rotate(90.0f, 'q');
    EXPECT_TRUE(q.IsIdentity());

    stTransform t;
    t.Translate(1, 2, 3);
    EXPECT_EQ(stVec(0, 0, 0) * t, stVec(1, 2, 3));
    EXPECT_EQ(t * stVec(0, 0, 0), stVec(0, 0, 0));

    // Translate then scale: the scale acts on the point first.
    stTransform ts;
    ts.Translate(10, 0, 0);
    ts.Scale(2.0f);
    // 1 * 2 + 10 = 12 in x; the opposite order would give (1 + 10) * 2 = 22.
    EXPECT_EQ(stVec(1, 1, 1) * ts, stVec(12, 2, 2));

    stTransform look;
    look.LookAt(stVec(0, 0, 5), stVec(0, 0, 0), stVec(0, 1, 0));
    EXPECT_EQ(stVec(0, 0, 0) * look, stVec(0, 0, -5));

    // A zero axis leaves c times the identity.
    stTransform axis;
    axis.RotateAxis(60.0f, stVec(0, 0, 0));
    EXPECT_FLOAT_EQ(axis.m_afData[0][0], std::cos(60.0f / c_fDegreesPerRadian));
    EXPECT_EQ(axis.m_afData[0][1], 0.0f);

    stTransform about_z;
    // The axis has length 2, yet the turned point keeps length 1, so callers need not normalise
    // the axis.
    about_z.RotateAxis(90.0f, stVec(0, 0, 2));
    const stVec rz = stVec(1, 0, 0) * about_z;
    EXPECT_NEAR(rz[1], 1.0f, 1e-6f);
}

TEST(TreeMath, RowAndColumnProductsBySize) {
    stTransform m;
    float k = 1.0f;
    for (auto& row : m.m_afData)
        for (float& f : row) f = k++;
    // Row 3 is (13, 14, 15, 16), column 3 is (4, 8, 12, 16).
    EXPECT_EQ((stVec(1) * m).m_afData[0], 13.0f);
    EXPECT_EQ((m * stVec(1))[0], 4.0f);
    // Row 0 plus row 3, for example 1 + 13 = 14. Shorter vectors behave as if the fourth component
    // were 1, which is why size 1 above already picks up 13 and 4.
    const stVec row4 = stVec(1, 0, 0, 1) * m;
    EXPECT_EQ(row4, stVec(14, 16, 18, 20));
    const stVec col4 = m * stVec(1, 0, 0, 1);
    EXPECT_EQ(col4, stVec(5, 13, 21, 29));
    const stVec3 c3 = m * stVec3(1, 0, 0);
    EXPECT_EQ(c3, stVec3(5, 13, 21));
}

TEST(TreeMath, RegionOperations) {
    stRegion r;
    EXPECT_FALSE(r.IsSet());
    r = r ^ stVec3(1, 2, 3);
    EXPECT_TRUE(r.IsSet());
    EXPECT_EQ(r.m_cMin, stVec(1, 2, 3));
    EXPECT_EQ(r.m_cMax, stVec(1, 2, 3));
    r = r ^ stVec3(3, 4, 5);
    EXPECT_FLOAT_EQ(r.AverageExtent(), 2.0f);
    // Scaling keeps the centre (2, 3, 4) and halves the extents from 2 to 1, so the minimum moves
    // to 1.5 in x.
    const stRegion half = r * 0.5f;
    EXPECT_EQ(half.m_cMin, stVec(1.5f, 2.5f, 3.5f));
    EXPECT_TRUE(half < r);
    EXPECT_FALSE(r < r);
    EXPECT_TRUE(stVec(1, 2, 3) <= r);
    EXPECT_FALSE(stVec(1, 2, 3) < r);
    // The union reaches up to y = 9, so the point sits on its edge, which <= accepts. The point
    // has no z, so z is not tested.
    EXPECT_TRUE(stVec(1.0f, 9.0f) <= stRegion((r ^ stVec3(0, 9, 0))));
    r.Initialize();
    EXPECT_FALSE(r.IsSet());
}

TEST(TreeMath, FastSqrtIsExactAtEvenPowers) {
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
    EXPECT_EQ(FastSqrt(1.0f), 1.0f);
    EXPECT_EQ(FastSqrt(16.0f), 4.0f);
    // Halving the bits of 2.0f, 0x40000000, and adding 0x1FC00000 gives 0x3FC00000, which is 1.5
    // and not 1.414. That error of about 6.1% is why the sweep below allows 0.062.
    EXPECT_EQ(FastSqrt(2.0f), 1.5f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FastSqrt(0.0f)), 0x1FC00000u);
    for (float x = 0.01f; x < 1000.0f; x *= 1.37f) EXPECT_NEAR(FastSqrt(x) / std::sqrt(x), 1.0f, 0.062f) << x;
}
