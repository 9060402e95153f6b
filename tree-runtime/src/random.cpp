/*
 * Supplies the random numbers that drive tree growth, with a uniform generator at the base and
 * table-driven generators for other densities above it. All of them share one static seed and one
 * 128-entry shuffle table, so each draw anywhere moves the sequence for every user, and changing
 * the number or order of draws changes later results. The state must be seeded before the first
 * draw, which the stRandom constructor ensures. The flare generator keeps a separate state and
 * does not disturb this sequence.
 */
#include "durizirir/random.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "durizirir/memory.hpp"

namespace durizirir {

double Random::seed = 0.0;
float Random::Buffer[128] = {};
Uniform SZovRandomImpl::m_cUniform;
bool SZovRandomImpl::m_bInit = false;
float* Normal::Nsx = nullptr;
float* Normal::Nsfx = nullptr;
float Normal::Nxi = 0.0f;
int Normal::count = 0;
std::uint32_t CFlareRandom::m_uiState = 1;

namespace {
constexpr std::int32_t c_nModulus = 2147483647;

// Minimal standard multiplicative step, overflow-free in 32 bits.
std::int32_t raw_step(std::int32_t x) {
    // Splitting x keeps both products within 32 bits, where 16807 * x would not fit. For x =
    // 127773, hi is 1 and lo is 0, so next is -2836 and the modulus lifts it to 2147480811.
    const std::int32_t hi = x / 127773;
    const std::int32_t lo = x - hi * 127773;
    std::int32_t next = 16807 * lo - 2836 * hi;
    if (next <= 0) next += c_nModulus;
    return next;
}

float raw_fraction(std::int32_t x) { return static_cast<float>(x) * 4.656613e-10f; }

void fill_from(std::int32_t x) {
    float afTable[128];
    for (float& f : afTable) {
        x = raw_step(x);
        f = raw_fraction(x);
    }
    std::memcpy(Random::Buffer, afTable, sizeof(afTable));
    // The seed is an integer held in a double, which represents it exactly.
    Random::seed = static_cast<double>(x);
}

// Truncation of a float to int; out of range counts as INT32_MIN, as the
// hardware conversion does.
std::int32_t truncate_or_min(float f) {
    // The negated test also sends NaN to INT32_MIN.
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<std::int32_t>(f);
}
}  // namespace

void Random::load(int* /*pInts*/, float* /*pFloats*/, Random** /*ppGenerators*/) {
    throw std::logic_error("Random: illegal combination");
}

void Random::Set(double s) {
    if (s >= 1.0 || s <= 0.0 || std::isnan(s)) throw std::logic_error("Random: seed out of range");
    // Maps the open range 0 to 1 onto the integer state: 1 / 12345 becomes 173955.
    fill_from(static_cast<std::int32_t>(s * 2147483648.0));
}

void Random::SetLong(std::int32_t n) { fill_from(n); }

float Random::Next() { return NextUniform(); }

float Random::NextUniform() {
    // Zero marks a generator that was never seeded.
    if (seed == 0.0) throw std::logic_error("Random number generator not initialised");
    std::int32_t x = raw_step(static_cast<std::int32_t>(seed));
    int i = static_cast<int>(raw_fraction(x) * 128.0f);
    // A state near the modulus rounds to a fraction of 1.0, which would give index 128.
    if (i > 127) i = 127;
    // One step picks the slot and a second refills it, so values leave in shuffled order and each
    // draw advances the state twice.
    const float fResult = Buffer[i];
    x = raw_step(x);
    seed = static_cast<double>(x);
    Buffer[i] = raw_fraction(x);
    return fResult;
}

double Random::Get() { return seed * 4.656612873077393e-10; }

int Random::GetSeed() { return static_cast<int>(seed); }

// ---------------------------------------------------------------------------

PosGen::~PosGen() {
    if (m_bOwnsTables) {
        st_delete_array(m_pfAbscissa);
        st_delete_array(m_pfDensity);
    }
}

// Cuts the area under the density into strips of equal area, each step being fStep / f wide, until
// the density reaches zero. A total area of 1 needs about 50 strips of 0.02; the symmetric case
// covers one half with strips of 0.01.
void PosGen::Build(bool bSymmetric) {
    m_bNotReady = false;
    float* pfAbscissa = st_new_array<float>(c_nTableSize, "PosGen::Build");
    float* pfDensity = nullptr;
    try {
        pfDensity = st_new_array<float>(c_nTableSize, "PosGen::Build");
    } catch (...) {
        // The first table is not yet held by a member, so it has to be released here if the second
        // allocation fails.
        st_delete_array(pfAbscissa);
        throw;
    }
    if (m_bOwnsTables) {
        st_delete_array(m_pfAbscissa);
        st_delete_array(m_pfDensity);
    }
    m_pfAbscissa = pfAbscissa;
    m_pfDensity = pfDensity;
    m_bOwnsTables = true;
    float x = 0.0f;
    const float fStep = bSymmetric ? 0.01f : 0.02f;
    int n = -1;
    for (int i = 0; i < c_nTableSize; ++i) {
        m_pfAbscissa[i] = x;
        const float f = Density(x);
        m_pfDensity[i] = f;
        if (f <= 0.0f) {
            n = i;
            break;
        }
        x += fStep / f;
    }
    if (n < 0) throw std::runtime_error("Random: area too large");
    if (n < 50) throw std::runtime_error("Random: area too small");
    // Symmetric callers pass r no higher than 0.5, so the doubled scale still spans all n strips.
    m_fTableScale = bSymmetric ? static_cast<float>(2 * n) : static_cast<float>(n);
}

float PosGen::Sample(float r) {
    // The top table entry is the one where the density fell to zero; an
    // index past it (r at the very top of its range) is kept inside.
    int k = static_cast<int>(r * m_fTableScale);
    const int nLast = c_nTableSize - 2;
    if (k > nLast) k = nLast;
    if (k < 0) k = 0;
    const float a = m_pfAbscissa[k] + (m_pfAbscissa[k + 1] - m_pfAbscissa[k]) * NextUniform();
    const float y = m_pfDensity[k] * NextUniform();
    // On a falling density, a height below the strip's right end is certain to lie under the
    // curve, which saves evaluating Density. NaN reports a rejected point, and the callers draw
    // again.
    if (y < m_pfDensity[k + 1] || y < Density(a)) return a;
    return std::nanf("");
}

float PosGen::Next() {
    if (m_bNotReady) Build(false);
    for (;;) {
        const float a = Sample(NextUniform());
        if (!std::isnan(a)) return a;
    }
}

float SymGen::Next() {
    if (m_bNotReady) Build(true);
    for (;;) {
        float r = NextUniform();
        float fSign = 1.0f;
        // The upper half of the range becomes the negative side: 0.7 turns into 0.3 with sign -1.
        if (r > 0.5f) {
            fSign = -1.0f;
            r = 1.0f - r;
        }
        const float a = Sample(r);
        if (!std::isnan(a)) return a * fSign;
    }
}

// The first instance builds the tables and later ones borrow them. None is marked as owner, so the
// base destructor leaves them alone and the instance count decides when they go.
Normal::Normal() {
    if (count != 0) {
        m_pfAbscissa = Nsx;
        m_pfDensity = Nsfx;
        m_fTableScale = Nxi;
        m_bNotReady = false;
        m_bOwnsTables = false;
    } else {
        Build(true);
        Nsx = m_pfAbscissa;
        Nsfx = m_pfDensity;
        Nxi = m_fTableScale;
        m_bOwnsTables = false;
    }
    ++count;
}

Normal::~Normal() {
    if (--count == 0) {
        st_delete_array(Nsx);
        st_delete_array(Nsfx);
        Nsx = nullptr;
        Nsfx = nullptr;
        Nxi = 0.0f;
    }
    m_pfAbscissa = nullptr;
    m_pfDensity = nullptr;
}

float Normal::Density(float x) const {
    // The cut-off gives Build a true zero at which to end its table.
    if (std::fabs(x) > 8.0f) return 0.0f;
    return 0.3989423f * std::exp(-x * x * 0.5f);
}

// Logarithm of the gamma function. Arguments below 1 are reflected to 2 - x, which is above 1, so
// the recursion goes one level deep: for 0.5 it returns ln(1.5708 / 1) - ln_gamma(1.5), about
// 0.572.
float ln_gamma(float x) {
    if (x < 1.0f) {
        const float z = 3.14159265f * (1.0f - x);
        return std::log(z / std::sin(z)) - ln_gamma(2.0f - x);
    }
    const double a = static_cast<double>(x) - 1.0;
    const double t = a + 5.5;
    double series = 1.0;
    series += 76.18009173 / (a + 1.0);
    series -= 86.50532033 / (a + 2.0);
    series += 24.01409822 / (a + 3.0);
    series -= 1.231739516 / (a + 4.0);
    series += 0.00120858003 / (a + 5.0);
    series -= 5.36382e-6 / (a + 6.0);
    return static_cast<float>(std::log(series * 2.5066282749176025) - (t - (a + 0.5) * std::log(t)));
}

// ---------------------------------------------------------------------------

stRandom::stRandom() {
    // The state is shared, so later instances must not restart the sequence.
    if (!SZovRandomImpl::m_bInit) {
        Random::Set(1.0 / 12345.0);
        SZovRandomImpl::m_bInit = true;
    }
}

// A seed of -1 asks for a generated one: the fixed start value on first use, and after that a
// value drawn from the running sequence. Other seeds below 1 are replaced by 1.
void stRandom::Reseed(long nSeed) {
    if (nSeed != -1) {
        Random::SetLong(nSeed > 0 ? static_cast<std::int32_t>(nSeed) : 1);
        SZovRandomImpl::m_bInit = true;
        return;
    }
    if (!SZovRandomImpl::m_bInit) {
        Random::Set(1.0 / 12345.0);
        SZovRandomImpl::m_bInit = true;
        return;
    }
    const std::int32_t k = truncate_or_min(SZovRandomImpl::m_cUniform.Next() * 2147483648.0f + 0.0f);
    // The reciprocal brings k into the range Set accepts: a draw of 0.5 gives k = 1073741824, and
    // Set then starts from state 2.
    const double s = k <= 1 ? static_cast<double>(k) : 1.0 / static_cast<double>(k);
    Random::Set(s);
    SZovRandomImpl::m_bInit = true;
}

float stRandom::GetUniform(float fLow, float fHigh) {
    const float fDraw = SZovRandomImpl::m_cUniform.Next();
    return (fHigh - fLow) * fDraw + fLow;
}

int stRandom::GetSeed() { return Random::GetSeed(); }

// ---------------------------------------------------------------------------

void CFlareRandom::Seed(std::uint32_t uiSeed) { m_uiState = uiSeed; }

int CFlareRandom::Next() {
    // Unsigned arithmetic wraps by definition, which serves as the modulus. From state 1 the new
    // state is 2745024, and its upper bits give 41; results run from 0 to 32767.
    m_uiState = m_uiState * 214013u + 2531011u;
    return static_cast<int>((m_uiState >> 16) & 0x7FFFu);
}

}  // namespace durizirir
