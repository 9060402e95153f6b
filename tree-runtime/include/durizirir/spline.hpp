#pragma once
// Curve with variance over a position in [0, 1]: a piecewise cubic Bezier
// through control points, resampled once into a 500-value table. Every
// evaluation with variance draws exactly one number from the shared stream.

#include <string>

#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"

namespace durizirir {

class stBezierSpline {
public:
    static constexpr int c_nLookupSize = 500;
    static constexpr int c_nInlinePoints = 10;

    stBezierSpline() = default;
    explicit stBezierSpline(const std::string& strText);
    stBezierSpline(const stBezierSpline& cOther);
    stBezierSpline& operator=(const stBezierSpline& cOther);
    ~stBezierSpline() = default;

    // Loads the text form and builds the table; reports nothing.
    void Parse(const std::string& strText);
    [[nodiscard]] std::string Save() const;
    void AddControlPoint(float fX, float fY, float fTangentX, float fTangentY, float fWeight);
    void SetNumControlPoints(int nCount);
    void CreateEvenlySpacedPoints(unsigned int uiCount);

    [[nodiscard]] float Evaluate(float fT, bool bScaleVariance = false) const;
    [[nodiscard]] float EvaluateWithoutVariance(float fT) const;
    [[nodiscard]] float ScaledVariance(float fT) const;
    static void ClearCache() {}

    [[nodiscard]] bool HasLookupTable() const { return m_bHasLookup; }
    [[nodiscard]] bool UsesInlineStorage() const {
        return m_pControlPoints == nullptr || m_pControlPoints == m_acInlineControlPoints;
    }

    float m_fVariance = 0.0f;
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;
    int m_nNumControlPoints = 0;
    int m_nNumAdded = 0;
    int m_nNumBezierPoints = 0;
    stVec* m_pControlPoints = nullptr;
    stVec* m_pTangents = nullptr;
    float* m_pWeights = nullptr;
    stVec* m_pBezierPoints = nullptr;
    float m_afLookup[c_nLookupSize] = {};

private:
    // Number of control points the selected storage holds.
    [[nodiscard]] int Capacity() const;
    void BuildLookup(int nSamples);
    // Normalized value at t, read from the table (or the defined fallback of
    // a curve that has none).
    [[nodiscard]] float Normalized(float fT) const;

    bool m_bHasLookup = false;
    stVec m_acInlineControlPoints[c_nInlinePoints];
    stVec m_acInlineTangents[c_nInlinePoints];
    float m_afInlineWeights[c_nInlinePoints] = {};
    stVec m_acInlineBezierPoints[3 * c_nInlinePoints - 2];
    st_vector<stVec> m_vControlPoints;
    st_vector<stVec> m_vTangents;
    st_vector<float> m_vWeights;
    st_vector<stVec> m_vBezierPoints;
};

}  // namespace durizirir
