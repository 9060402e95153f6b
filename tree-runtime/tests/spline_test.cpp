/*
 * Checks the text-built curve class: its text form, its lookup table, its random variance and how
 * it copes with broken input. Curves are parsed from short strings, then read through the table,
 * with or without a random offset. The random tests depend on one number stream shared between the
 * curves and a local stRandom object, so they reseed it before they compare. Later tests cover the
 * change of storage for many points and what a failed parse leaves behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "durizirir/branch_info.hpp"
#include "durizirir/random.hpp"
#include "durizirir/spline.hpp"
#include "durizirir/testing/spt_writer.hpp"

using namespace durizirir;
using durizirir::testing::SptCurvePoint;
using durizirir::testing::spt_curve;

namespace {
// An S-shaped curve over [2, 10] with variance 0.5.
std::string s_curve() {
    // The header numbers are minimum, maximum and variance. Each point starts with its abscissa,
    // its normalised value and a tangent, so the middle point's 0.7 stands for 2 + 8 * 0.7 = 7.6.
    return spt_curve(2.0f, 10.0f, 0.5f,
                     {{0.0f, 0.0f, 1.0f, 0.0f, 0.2f}, {0.5f, 0.7f, 1.0f, 1.0f, 0.1f}, {1.0f, 1.0f, 3.0f, 0.0f, 0.2f}});
}

// The points lie on the diagonal, so the curve's value at t is close to t. n must be at least 2,
// because n - 1 is the divisor.
std::string many_points(int n) {
    std::string s = "BezierSpline 0 1 0 { " + std::to_string(n);
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        s += " " + std::to_string(x) + " " + std::to_string(x) + " 1 1 0.01";
    }
    return s + " }";
}
}  // namespace

TEST(TreeSpline, SaveAndParseRoundTrip) {
    const stBezierSpline a(s_curve());
    ASSERT_TRUE(a.HasLookupTable());
    const std::string text = a.Save();
    EXPECT_EQ(text.rfind("BezierSpline 2 10 0.5\n{\n\t3\n", 0), 0u) << text;
    // Tangents come back normalised.
    EXPECT_NE(text.find("\t0.5 0.7 0.707107 0.707107 0.1\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
    const stBezierSpline b(text);
    // The tables are compared with a tolerance because the saved text holds rounded tangents.
    for (int i = 0; i < stBezierSpline::c_nLookupSize; ++i) EXPECT_NEAR(a.m_afLookup[i], b.m_afLookup[i], 1e-5f) << i;
    EXPECT_EQ(b.Save(), text);
}

TEST(TreeSpline, EvaluateReadsTheTableEnds) {
    const stBezierSpline c(s_curve());
    EXPECT_FLOAT_EQ(c.EvaluateWithoutVariance(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(c.EvaluateWithoutVariance(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(c.m_afLookup[499], 1.0f);
    // Monotone rising shape: the middle lies between the ends.
    const float mid = c.EvaluateWithoutVariance(0.5f);
    EXPECT_GT(mid, 2.0f);
    EXPECT_LT(mid, 10.0f);
    EXPECT_NEAR(mid, 2.0f + 8.0f * 0.7f, 0.2f);
    // Outside [0, 1] the table is not read past its ends.
    EXPECT_FLOAT_EQ(c.EvaluateWithoutVariance(7.0f), 10.0f);
    EXPECT_FLOAT_EQ(c.EvaluateWithoutVariance(-3.0f), 2.0f);
    // NaN fails ordinary range comparisons, so it needs its own check; it must land on the low
    // end.
    EXPECT_FLOAT_EQ(c.EvaluateWithoutVariance(std::nanf("")), 2.0f);
}

TEST(TreeSpline, EveryEvaluationDrawsOneNumber) {
    stRandom r;
    stBezierSpline flat(c_pszMissingProfile);
    ASSERT_EQ(flat.m_fVariance, 0.0f);
    for (float t : {0.0f, 0.3f, 0.77f, 1.0f}) EXPECT_FLOAT_EQ(flat.Evaluate(t), 1.0f) << t;

    // Reseeding r also sets the stream that flat draws from. Two curve calls must leave the same
    // state as two direct draws, even though this curve's variance is 0.
    r.Reseed(42);
    (void)flat.Evaluate(0.5f);
    (void)flat.ScaledVariance(0.5f);
    const int after_two = r.GetSeed();
    r.Reseed(42);
    (void)r.GetUniform(0.0f, 1.0f);
    (void)r.GetUniform(0.0f, 1.0f);
    EXPECT_EQ(r.GetSeed(), after_two);
    (void)flat.EvaluateWithoutVariance(0.5f);
    // Reading without variance must not advance the stream, or every later draw of a growing tree
    // would shift.
    EXPECT_EQ(r.GetSeed(), after_two);
}

TEST(TreeSpline, VarianceStaysInsideItsBand) {
    stRandom r;
    r.Reseed(9);
    const stBezierSpline c(s_curve());
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
        const float m = c.EvaluateWithoutVariance(t);
        const float e = c.Evaluate(t);
        EXPECT_LE(std::fabs(e - m), 0.5f + 1e-5f);
    }
    // Scaled variance vanishes where the normalised value is 0.
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f, true), 2.0f);
    EXPECT_EQ(c.ScaledVariance(0.0f), 0.0f);
}

TEST(TreeSpline, StorageSwitchesAfterTenPoints) {
    const stBezierSpline ten(many_points(10));
    const stBezierSpline eleven(many_points(11));
    EXPECT_TRUE(ten.UsesInlineStorage());
    EXPECT_FALSE(eleven.UsesInlineStorage());
    // Eleven control points make ten segments: one starting point plus three more for each
    // segment, 1 + 3 * 10 = 31.
    EXPECT_EQ(eleven.m_nNumBezierPoints, 31);
    EXPECT_NEAR(eleven.EvaluateWithoutVariance(0.5f), 0.5f, 0.01f);
    // A copy owns its storage and keeps working after the source is gone.
    auto* source = new stBezierSpline(eleven);
    const stBezierSpline copy(*source);
    delete source;
    EXPECT_FALSE(copy.UsesInlineStorage());
    EXPECT_EQ(copy.Save(), eleven.Save());
    EXPECT_NEAR(copy.EvaluateWithoutVariance(0.25f), 0.25f, 0.01f);
}

TEST(TreeSpline, IncompleteTexts) {
    struct Case {
        const char* text;
        int points;
        bool table;
    };
    const Case cases[] = {
        {"BezierSpline 0 1 0 { 1 0 0.5 1 0 0.1 }", 1, false},
        {"BezierSpline 0 1 0 { 0 }", 0, false},
        {"BezierSpline 0 1 0 {", 0, false},
        {"BezierSpline 0 1", 0, false},
        {"Spline 0 1 0 { 2 0 0 1 0 0.1 1 1 1 0 0.1 }", 0, false},
        {"BezierSpline 0 1 0 x 2 0 0 1 0 0.1 1 1 1 0 0.1", 0, false},
        // Ends inside the second point: the first is kept.
        {"BezierSpline 0 1 0 { 2 0 0.25 1 0 0.1 1 1", 1, false},
        // A count far beyond what the text holds.
        {"BezierSpline 0 1 0 { 2000000000 0 0 1 0 0.1 1 1 1 0 0.1 }", 2, true},
        {"", 0, false},
    };
    for (const Case& c : cases) {
        const stBezierSpline s{std::string(c.text)};
        EXPECT_EQ(s.m_nNumControlPoints, c.points) << c.text;
        EXPECT_EQ(s.HasLookupTable(), c.table) << c.text;
        // Evaluation is defined with or without a table.
        EXPECT_TRUE(std::isfinite(s.EvaluateWithoutVariance(0.5f))) << c.text;
    }
    // A single point is the curve's value everywhere.
    const stBezierSpline one("BezierSpline 0 4 0 { 1 0 0.5 1 0 0.1 }");
    // The normalised 0.5 is scaled to the range [0, 4], which gives 2.
    EXPECT_FLOAT_EQ(one.EvaluateWithoutVariance(0.9f), 2.0f);
}

TEST(TreeSpline, FailedReloadKeepsThePreviousShape) {
    stBezierSpline c(s_curve());
    const float before = c.EvaluateWithoutVariance(0.4f);
    // A wrong leading word stops the parse before the range is read, so even the scaled value
    // stays the same.
    c.Parse("Curve 5 6 7");
    EXPECT_FLOAT_EQ(c.EvaluateWithoutVariance(0.4f), before);
    c.Parse("BezierSpline 0 1 0 nope");
    // Range and variance were read before the failure; the shape stays.
    EXPECT_EQ(c.m_fMin, 0.0f);
    // The old value was scaled to [2, 10]. Taking off 2 and dividing by 8 gives the normalised
    // value, which the new range [0, 1] returns directly.
    EXPECT_NEAR(c.EvaluateWithoutVariance(0.4f), (before - 2.0f) / 8.0f, 1e-5f);
}

TEST(TreeSpline, BackwardsAbscissaeStayInsideTheSamples) {
    const stBezierSpline back("BezierSpline 0 1 0 { 3 1 0 -1 0 0.3 0.5 1 -1 0 0.3 0 0.5 -1 0 0.3 }");
    EXPECT_TRUE(back.HasLookupTable());
    for (float t = 0.0f; t <= 1.0f; t += 0.1f) EXPECT_TRUE(std::isfinite(back.EvaluateWithoutVariance(t)));
    stBezierSpline even(s_curve());
    even.CreateEvenlySpacedPoints(50);
    // With 50 samples the last entry in use is index 49, not 499, and it must hold the curve's end
    // value.
    EXPECT_FLOAT_EQ(even.m_afLookup[49], 1.0f);
}
