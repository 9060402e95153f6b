/*
 * Checks that the random streams repeat exactly from a seed, and that the samplers built on them
 * behave. Tests that compare drawn values seed first, so their results do not depend on what ran
 * before. The uniform stream is checked step by step against an independent recurrence, the normal
 * sampler by its statistics. Sampler tests also compare the memory tally before and after, to show
 * that tables are released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "durizirir/memory.hpp"
#include "durizirir/random.hpp"

using namespace durizirir;

namespace {
// Takes the generator by reference, so the caller's stream moves on by n draws.
std::vector<float> draws(stRandom& r, int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(r.GetUniform(0.0f, 1.0f));
    return v;
}

// The minimal standard generator by plain 64-bit arithmetic, to check the
// overflow-free step against.
std::int64_t reference_after(std::int64_t x, int steps) {
    // x stays below 2^31 and 16807 is below 2^15, so the product fits easily in 64 bits.
    for (int i = 0; i < steps; ++i) x = x * 16807 % 2147483647;
    return x;
}

// Turns the outcome into text, so one comparison checks both that an error was thrown and what it
// said. A value that is accepted does set the seed.
std::string logic_error_text(double s) {
    try {
        Random::Set(s);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no error";
}
}  // namespace

TEST(TreeRandom, ReseedRestartsTheSequence) {
    stRandom r;
    r.Reseed(1200);
    const auto first = draws(r, 50);
    for (float f : first) {
        EXPECT_GT(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    (void)draws(r, 37);
    r.Reseed(1200);
    EXPECT_EQ(draws(r, 50), first);
    r.Reseed(1201);
    EXPECT_NE(draws(r, 50), first);
}

TEST(TreeRandom, NonPositiveSeedsActAsOne) {
    stRandom r;
    r.Reseed(1);
    const auto one = draws(r, 20);
    // A state of 0 would stay 0 under multiplication, so it cannot be used as it stands. -1 is
    // left out because it asks for a fresh seed instead.
    for (long seed : {0L, -5L}) {
        r.Reseed(seed);
        EXPECT_EQ(draws(r, 20), one) << seed;
    }
}

TEST(TreeRandom, StateFollowsTheMinimalStandardSequence) {
    stRandom r;
    // 2147483646 is the largest valid state, one below the modulus, where a step without overflow
    // care would fail first.
    for (std::int64_t seed : {1, 1200, 2147483646}) {
        r.Reseed(static_cast<long>(seed));
        // Reseeding already advances the state by 128 steps before the first draw.
        EXPECT_EQ(r.GetSeed(), reference_after(seed, 128)) << seed;
        (void)r.GetUniform(0.0f, 1.0f);
        // Every draw moves the state by two steps.
        EXPECT_EQ(r.GetSeed(), reference_after(seed, 130)) << seed;
    }
    // The classic check value: the 10000th state from 1.
    r.Reseed(1);
    // 4936 draws of two steps each, plus the 128 from seeding, make 10000 steps.
    for (int i = 0; i < (10000 - 128) / 2; ++i) (void)r.GetUniform(0.0f, 1.0f);
    EXPECT_EQ(r.GetSeed(), 1043618065);
}

TEST(TreeRandom, UniformBoundsAreUsedAsGiven) {
    stRandom r;
    r.Reseed(7);
    EXPECT_EQ(r.GetUniform(3.5f, 3.5f), 3.5f);
    for (int i = 0; i < 200; ++i) {
        // Reversed bounds are neither swapped nor refused; the result still falls between them.
        const float f = r.GetUniform(2.0f, 1.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
}

TEST(TreeRandom, SeedRangeErrorsLeaveTheStateAlone) {
    stRandom r;
    r.Reseed(99);
    const int before = r.GetSeed();
    // The seed must lie strictly between 0 and 1, so both ends are refused.
    for (double s : {1.0, 0.0, -0.5}) EXPECT_EQ(logic_error_text(s), "Random: seed out of range") << s;
    EXPECT_EQ(r.GetSeed(), before);
    EXPECT_EQ(logic_error_text(0.999), "no error");

    Uniform u;
    EXPECT_THROW(u.load(nullptr, nullptr, nullptr), std::logic_error);
    EXPECT_STREQ(u.Name(), "Uniform");
    EXPECT_EQ(u.Density(1.5f), 0.0f);
    // The variance of a uniform value on the unit interval is 1/12.
    EXPECT_EQ(u.Variance().m_fValue, 0.083333336f);
}

TEST(TreeRandom, FreshSeedIsDrawnFromTheStream) {
    stRandom r;
    r.Reseed(5);
    // The new seed comes from the current stream, so the same starting seed leads to the same
    // fresh one. The last check shows that it really differs from plain seed 5.
    r.Reseed(-1);
    const auto a = draws(r, 10);
    r.Reseed(5);
    r.Reseed(-1);
    EXPECT_EQ(draws(r, 10), a);
    r.Reseed(5);
    EXPECT_NE(draws(r, 10), a);
}

TEST(TreeRandom, FlareGeneratorMatchesTheClassicRandSequence) {
    CFlareRandom::Seed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(CFlareRandom::Next(), e);
    // It shares nothing with the uniform stream.
    stRandom r;
    r.Reseed(3);
    const int seed = r.GetSeed();
    CFlareRandom::Seed(444);
    (void)CFlareRandom::Next();
    EXPECT_EQ(r.GetSeed(), seed);
}

namespace {
// The density never falls off, so the area under it exceeds what the table accepts.
class FlatSym : public SymGen {
public:
    float Density(float /*x*/) const override { return 1.0f; }
};
// Nearly all of the range has zero density, so the area falls short.
class NarrowSym : public SymGen {
public:
    float Density(float x) const override { return x < 0.05f ? 1.0f : 0.0f; }
};

// The error is expected from the first Next, not from construction, so the sampler is built
// outside the try block.
std::string sampler_error(SymGen& g) {
    try {
        (void)g.Next();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}
}  // namespace

TEST(TreeRandom, TableSamplersCheckTheirArea) {
    const std::int64_t before = g_sMemoryUsed;
    {
        FlatSym flat;
        EXPECT_EQ(sampler_error(flat), "Random: area too large");
        NarrowSym narrow;
        EXPECT_EQ(sampler_error(narrow), "Random: area too small");
    }
    EXPECT_EQ(g_sMemoryUsed, before);
}

TEST(TreeRandom, NormalSamplerSharesItsTables) {
    const std::int64_t before = g_sMemoryUsed;
    stRandom r;
    r.Reseed(17);
    {
        Normal a;
        Normal b;
        EXPECT_EQ(Normal::count, 2);
        EXPECT_EQ(a.m_pfAbscissa, b.m_pfAbscissa);
        double sum = 0.0;
        double squares = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            // Alternating between the two samplers shows that they can draw in turn from the same
            // tables.
            const float x = (i % 2 == 0 ? a : b).Next();
            ASSERT_TRUE(std::isfinite(x));
            sum += x;
            squares += static_cast<double>(x) * x;
        }
        // The mean of 20000 draws has a standard error of about 0.007 and the mean square about
        // 0.01, so these limits leave wide room while still catching a wrong shape.
        EXPECT_NEAR(sum / n, 0.0, 0.05);
        EXPECT_NEAR(squares / n, 1.0, 0.08);
        EXPECT_FLOAT_EQ(a.Density(0.0f), 0.3989423f);
        // The true density here is tiny but not zero, so this pins a cut-off in the tail.
        EXPECT_EQ(a.Density(8.5f), 0.0f);
    }
    // The tables go with the last sampler, and the pointer is cleared so that no stale table is
    // left behind.
    EXPECT_EQ(Normal::count, 0);
    EXPECT_EQ(Normal::Nsx, nullptr);
    EXPECT_EQ(g_sMemoryUsed, before);
}

TEST(TreeRandom, LnGamma) {
    struct Case {
        float x;
        float expected;
    };
    // The gamma function gives 24 at 5 and the square root of pi at 0.5, whose logarithms are
    // 3.178 and 0.572. Two expected values are 0, so the tolerance is absolute.
    const Case cases[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {5.0f, 3.1780539f}, {0.5f, 0.5723649f}, {10.5f, 13.940625f}};
    for (const Case& c : cases) EXPECT_NEAR(ln_gamma(c.x), c.expected, 2e-5f) << c.x;
}
