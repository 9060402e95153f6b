#pragma once
// The runtime's single process-wide uniform random stream, its facade
// stRandom, the small generator family around it, and the separate flare
// generator. Every tree depends on these sequences bit for bit.

#include <cstdint>

namespace durizirir {

// A float plus whether it is a value at all.
struct stExtendedValue {
    enum EKind { FINITE, MISSING };
    float m_fValue = 0.0f;
    EKind m_eKind = MISSING;
};

class Random {
public:
    constexpr Random() = default;
    virtual ~Random() = default;
    Random(const Random&) = default;
    Random& operator=(const Random&) = default;

    // One mixed uniform draw in (0, 1].
    virtual float Next();
    virtual const char* Name() const { return "Random"; }
    virtual float Density(float /*x*/) const { return 0.0f; }
    virtual stExtendedValue Mean() const { return {0.5f, stExtendedValue::FINITE}; }
    virtual stExtendedValue Variance() const { return {0.083333336f, stExtendedValue::FINITE}; }
    virtual int nelems() const { return 1; }
    virtual void tDelete() {}
    // Always fails: this family cannot be combined from parts.
    virtual void load(int* pInts, float* pFloats, Random** ppGenerators);

    // Seeds from a fraction in (0, 1); logic_error otherwise.
    static void Set(double s);
    // Seeds from an integer state.
    static void SetLong(std::int32_t n);
    // The draw shared by every generator of the family.
    static float NextUniform();
    static double Get();
    static int GetSeed();

    static double seed;
    static float Buffer[128];
};

class Uniform : public Random {
public:
    constexpr Uniform() = default;
    float Next() override { return NextUniform(); }
    const char* Name() const override { return "Uniform"; }
    float Density(float x) const override { return (x >= 0.0f && x <= 1.0f) ? 1.0f : 0.0f; }
    stExtendedValue Mean() const override { return {0.5f, stExtendedValue::FINITE}; }
    stExtendedValue Variance() const override { return {0.083333336f, stExtendedValue::FINITE}; }
};

// Table-driven rejection sampler for a positive density given by Density.
class PosGen : public Random {
public:
    PosGen() = default;
    ~PosGen() override;
    PosGen(const PosGen&) = delete;
    PosGen& operator=(const PosGen&) = delete;

    float Next() override;
    const char* Name() const override { return "PosGen"; }
    stExtendedValue Mean() const override { return {}; }
    stExtendedValue Variance() const override { return {}; }

    static constexpr int c_nTableSize = 60;

    float m_fTableScale = 0.0f;
    float* m_pfAbscissa = nullptr;
    float* m_pfDensity = nullptr;
    bool m_bNotReady = true;

protected:
    void Build(bool bSymmetric);
    // Draws one accepted abscissa from the tables and a uniform r.
    float Sample(float r);
    // Whether this object owns its tables (false when shared).
    bool m_bOwnsTables = true;
};

// The same sampler for a density symmetric about zero.
class SymGen : public PosGen {
public:
    float Next() override;
    const char* Name() const override { return "SymGen"; }
};

class Normal : public SymGen {
public:
    Normal();
    ~Normal() override;
    const char* Name() const override { return "Normal"; }
    float Density(float x) const override;
    stExtendedValue Mean() const override { return {0.0f, stExtendedValue::FINITE}; }
    stExtendedValue Variance() const override { return {1.0f, stExtendedValue::FINITE}; }

    static float* Nsx;
    static float* Nsfx;
    static float Nxi;
    static int count;
};

float ln_gamma(float x);

struct SZovRandomImpl {
    static Uniform m_cUniform;
    static bool m_bInit;
};

// Facade over the process-wide stream; holds no data of its own.
class stRandom {
public:
    stRandom();
    // -1 picks a fresh seed from the stream; any other value restarts it
    // (values below 1 count as 1).
    void Reseed(long nSeed);
    // (hi - lo) * draw + lo, as is: the bounds are not ordered.
    float GetUniform(float fLow, float fHigh);
    int GetSeed();
};

// The branch flares' own generator, with the classic platform rand sequence.
class CFlareRandom {
public:
    static void Seed(std::uint32_t uiSeed);
    // 0 ... 32767
    static int Next();
    static constexpr float c_fMax = 32767.0f;

    static std::uint32_t m_uiState;
};

}  // namespace durizirir
