/*
 * Parses, stores, saves and evaluates a curve given as control points with tangents and weights.
 * Parsing sizes the storage, adds the points one by one as cubic Bezier segments and then samples
 * them into a lookup table of heights. Evaluation reads that table instead of solving the curve,
 * and maps the result to the minimum and maximum, with an optional random variance. With fewer
 * than two points no table is built and the curve is flat.
 */
#include "durizirir/spline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "durizirir/errors.hpp"
#include "durizirir/random.hpp"

namespace durizirir {

namespace {
constexpr std::size_t c_uiMaxToken = 255;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whitespace-separated tokens of the curve text form; stops at the end of
// the text. A run longer than 255 characters is cut to its first 255.
class Tokens {
public:
    explicit Tokens(const std::string& strText) : m_strText(strText) {}

    bool Next(std::string& strToken) {
        strToken.clear();
        while (m_uiPos < m_strText.size() && is_space(m_strText[m_uiPos])) ++m_uiPos;
        if (m_uiPos >= m_strText.size()) return false;
        // The whole run is consumed even when it is cut, so the tail of a long token never comes
        // back as a token of its own.
        while (m_uiPos < m_strText.size() && !is_space(m_strText[m_uiPos])) {
            if (strToken.size() < c_uiMaxToken) strToken.push_back(m_strText[m_uiPos]);
            ++m_uiPos;
        }
        return true;
    }

    // Returns false only at the end of the text, and then leaves fOut untouched.
    bool Number(float& fOut) {
        std::string strToken;
        if (!Next(strToken)) return false;
        fOut = ZovAtof<float>(strToken.c_str());
        return true;
    }

    [[nodiscard]] std::size_t Remaining() const { return m_strText.size() - std::min(m_uiPos, m_strText.size()); }

private:
    // Held by reference, so the text must outlive the tokenizer.
    const std::string& m_strText;
    std::size_t m_uiPos = 0;
};

// The plain decimal integer conversion of the count, saturated.
int parse_count(const std::string& strToken) {
    const char* p = strToken.c_str();
    bool bNegative = false;
    if (*p == '+' || *p == '-') bNegative = *p++ == '-';
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        // Capping at 2^31 after every digit keeps the next multiplication far inside long long,
        // however many digits follow. The cap is one above the largest int so that the negative
        // limit is still reachable; the final clamp brings a positive value down to 2147483647.
        n = std::min<long long>(n * 10 + (*p++ - '0'), 1LL << 31);
    }
    if (bNegative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

float lerp(float a, float b, float u) { return a + (b - a) * u; }
}  // namespace

stBezierSpline::stBezierSpline(const std::string& strText) { Parse(strText); }

stBezierSpline::stBezierSpline(const stBezierSpline& cOther) { *this = cOther; }

// Copies the inline arrays and the vectors first, then sets the four data pointers.
stBezierSpline& stBezierSpline::operator=(const stBezierSpline& cOther) {
    if (this == &cOther) return *this;
    m_fVariance = cOther.m_fVariance;
    m_fMin = cOther.m_fMin;
    m_fMax = cOther.m_fMax;
    m_nNumControlPoints = cOther.m_nNumControlPoints;
    m_nNumAdded = cOther.m_nNumAdded;
    m_nNumBezierPoints = cOther.m_nNumBezierPoints;
    std::copy(std::begin(cOther.m_acInlineControlPoints), std::end(cOther.m_acInlineControlPoints),
              std::begin(m_acInlineControlPoints));
    std::copy(std::begin(cOther.m_acInlineTangents), std::end(cOther.m_acInlineTangents), std::begin(m_acInlineTangents));
    std::copy(std::begin(cOther.m_afInlineWeights), std::end(cOther.m_afInlineWeights), std::begin(m_afInlineWeights));
    std::copy(std::begin(cOther.m_acInlineBezierPoints), std::end(cOther.m_acInlineBezierPoints),
              std::begin(m_acInlineBezierPoints));
    m_vControlPoints = cOther.m_vControlPoints;
    m_vTangents = cOther.m_vTangents;
    m_vWeights = cOther.m_vWeights;
    m_vBezierPoints = cOther.m_vBezierPoints;
    // The pointers may refer to arrays inside the object itself, so copying them would leave this
    // curve reading the other one's memory. They are aimed at this object's matching storage
    // instead, or stay null if the source has none.
    if (cOther.m_pControlPoints == nullptr) {
        m_pControlPoints = nullptr;
        m_pTangents = nullptr;
        m_pWeights = nullptr;
        m_pBezierPoints = nullptr;
    } else if (cOther.UsesInlineStorage()) {
        m_pControlPoints = m_acInlineControlPoints;
        m_pTangents = m_acInlineTangents;
        m_pWeights = m_afInlineWeights;
        m_pBezierPoints = m_acInlineBezierPoints;
    } else {
        m_pControlPoints = m_vControlPoints.data();
        m_pTangents = m_vTangents.data();
        m_pWeights = m_vWeights.data();
        m_pBezierPoints = m_vBezierPoints.data();
    }
    std::copy(std::begin(cOther.m_afLookup), std::end(cOther.m_afLookup), std::begin(m_afLookup));
    m_bHasLookup = cOther.m_bHasLookup;
    return *this;
}

// Number of points the current storage can hold: 0 before any storage is chosen, the inline size,
// or the length of the vectors. AddControlPoint(), Save() and BuildLookup() use it as their bound.
int stBezierSpline::Capacity() const {
    if (m_pControlPoints == nullptr) return 0;
    if (m_pControlPoints == m_acInlineControlPoints) return c_nInlinePoints;
    return static_cast<int>(m_vControlPoints.size());
}

// Chooses the storage for the declared count. It does not touch m_nNumAdded, so Parse() resets
// that before calling here.
void stBezierSpline::SetNumControlPoints(int nCount) {
    m_nNumControlPoints = nCount;
    if (nCount <= c_nInlinePoints) {
        m_pControlPoints = m_acInlineControlPoints;
        m_pTangents = m_acInlineTangents;
        m_pWeights = m_afInlineWeights;
        m_pBezierPoints = m_acInlineBezierPoints;
        return;
    }
    const auto n = static_cast<std::size_t>(nCount);
    m_vControlPoints.assign(n, stVec(2));
    m_vTangents.assign(n, stVec(2));
    m_vWeights.assign(n, 0.0f);
    // n points join n - 1 cubic segments, and neighbours share their end point, which makes 3n - 2
    // entries: 10 points need 28.
    m_vBezierPoints.assign(3 * n - 2, stVec(2));
    m_pControlPoints = m_vControlPoints.data();
    m_pTangents = m_vTangents.data();
    m_pWeights = m_vWeights.data();
    m_pBezierPoints = m_vBezierPoints.data();
}

// Points must arrive in curve order, because each one also completes the segment from its
// predecessor.
void stBezierSpline::AddControlPoint(float fX, float fY, float fTangentX, float fTangentY, float fWeight) {
    const int k = m_nNumAdded;
    // Storage is sized for the declared count; a point beyond it is dropped.
    if (k < 0 || k >= Capacity()) return;
    stVec cPoint(fX, fY);
    stVec cTangent(fTangentX, fTangentY);
    // The tangent is made unit length so that the weight alone sets how far the handles lie from
    // the point.
    cTangent.Normalize();
    // The two inner handles of the segment can only be placed once both ends are known. For k = 1
    // the entries 1 and 2 are written here and entry 3 becomes the point itself, giving four
    // Bezier points in all.
    if (k > 0) {
        m_pBezierPoints[3 * k - 2] = m_pControlPoints[k - 1] + m_pTangents[k - 1] * m_pWeights[k - 1];
        m_pBezierPoints[3 * k - 1] = cPoint - cTangent * fWeight;
    }
    m_pControlPoints[k] = cPoint;
    m_pBezierPoints[3 * k] = cPoint;
    m_pTangents[k] = cTangent;
    m_pWeights[k] = fWeight;
    m_nNumBezierPoints = 3 * k + 1;
    m_nNumAdded = k + 1;
}

void stBezierSpline::Parse(const std::string& strText) {
    m_nNumAdded = 0;
    m_nNumBezierPoints = 0;
    Tokens cTokens(strText);
    std::string strToken;
    // Expected layout: the word BezierSpline, minimum, maximum, variance, an opening brace, the
    // count, then five numbers per point. Reading stops after the last point, so the closing brace
    // is not checked.
    bool bRead = cTokens.Next(strToken) && strToken == "BezierSpline";
    if (bRead) bRead = cTokens.Number(m_fMin) && cTokens.Number(m_fMax) && cTokens.Number(m_fVariance);
    if (bRead) bRead = cTokens.Next(strToken) && !strToken.empty() && strToken[0] == '{';
    if (bRead && cTokens.Next(strToken)) {
        int n = parse_count(strToken);
        // Five numbers and their separators take at least ten characters per
        // point: a count the rest of the text cannot hold is cut down to it.
        const std::size_t uiFit = (cTokens.Remaining() + 1) / 10;
        if (n > 0 && static_cast<std::size_t>(n) > uiFit) n = static_cast<int>(uiFit);
        SetNumControlPoints(n);
        // A table from an earlier parse must not outlive its points; with no points or just one,
        // Normalized() uses the flat fallback.
        m_bHasLookup = false;
        if (n <= 0) return;
        for (int i = 0; i < n; ++i) {
            float af[5];
            bool bGroup = true;
            // After the first failed read the remaining ones are skipped. The partly filled group
            // is then discarded, so its unset numbers are never used.
            for (float& f : af) bGroup = bGroup && cTokens.Number(f);
            if (!bGroup) break;
            AddControlPoint(af[0], af[1], af[2], af[3], af[4]);
        }
        // A text that ends early keeps the points it held.
        m_nNumControlPoints = m_nNumAdded;
    }
    if (m_nNumControlPoints > 1) BuildLookup(c_nLookupSize);
}

// Writes the layout Parse() reads. The %g format keeps six significant digits, so values may come
// back slightly rounded.
std::string stBezierSpline::Save() const {
    std::string s = "BezierSpline ";
    s += ZovFormatString("%g %g %g\n", static_cast<double>(m_fMin), static_cast<double>(m_fMax),
                         static_cast<double>(m_fVariance));
    s += "{\n";
    s += ZovFormatString("\t%d\n", m_nNumControlPoints);
    const int n = std::min(m_nNumControlPoints, Capacity());
    for (int k = 0; k < n; ++k) {
        s += ZovFormatString("\t%g %g %g %g %g\n", static_cast<double>(m_pControlPoints[k][0]),
                             static_cast<double>(m_pControlPoints[k][1]), static_cast<double>(m_pTangents[k][0]),
                             static_cast<double>(m_pTangents[k][1]), static_cast<double>(m_pWeights[k]));
    }
    s += "\n}\n";
    return s;
}

void stBezierSpline::CreateEvenlySpacedPoints(unsigned int uiCount) {
    if (m_nNumControlPoints <= 1) return;
    BuildLookup(static_cast<int>(std::clamp<unsigned int>(uiCount, 2, c_nLookupSize)));
}

// Works in two passes: it samples the segments at even parameter steps into (x, y) pairs, then
// interpolates heights from those pairs at evenly spaced x values.
void stBezierSpline::BuildLookup(int nSamples) {
    const int n = std::min(m_nNumControlPoints, Capacity());
    if (n < 2) return;
    const int N = nSamples;
    st_vector<float> vSamples(static_cast<std::size_t>(2 * N), 0.0f);
    int nCount = 0;
    // The step spans all segments together. With 3 points and 5 samples it is 2 / 4 = 0.5, so each
    // segment gives u = 0 and 0.5, and the last control point fills the fifth place.
    const float fStep = static_cast<float>(n - 1) / static_cast<float>(N - 1);
    float u = 0.0f;
    for (int s = 0; s < n - 1 && nCount < N; ++s) {
        const stVec* B = m_pBezierPoints + 3 * s;
        while (u < 1.0f && nCount < N) {
            float afPoint[2];
            for (int c = 0; c < 2; ++c) {
                // Repeated linear interpolation between the four Bezier points of the segment, one
                // coordinate at a time.
                const float a = lerp(B[0][c], B[1][c], u);
                const float b = lerp(B[1][c], B[2][c], u);
                const float d = lerp(B[2][c], B[3][c], u);
                const float e = lerp(a, b, u);
                const float f = lerp(b, d, u);
                afPoint[c] = lerp(e, f, u);
            }
            vSamples[2 * nCount] = afPoint[0];
            vSamples[2 * nCount + 1] = afPoint[1];
            ++nCount;
            u += fStep;
        }
        // Carries the overshoot into the next segment so that the spacing stays even across the
        // joint.
        u -= 1.0f;
    }
    // The last control point closes the table; any room left holds it too.
    const stVec& cLast = m_pControlPoints[n - 1];
    for (; nCount < N; ++nCount) {
        vSamples[2 * nCount] = cLast[0];
        vSamples[2 * nCount + 1] = cLast[1];
    }

    m_afLookup[0] = m_pControlPoints[0][1];
    m_afLookup[N - 1] = cLast[1];
    int j = 0;
    for (int i = 1; i < N - 1; ++i) {
        const float X = static_cast<float>(i) / static_cast<float>(N);
        int k = j;
        while (k + 1 < N && !(vSamples[2 * k] <= X && X < vSamples[2 * (k + 1)])) ++k;
        if (k + 1 >= N) {
            // No sampled interval holds X (abscissae that do not increase):
            // take the last sample and keep searching from where we were.
            m_afLookup[i] = vSamples[2 * (N - 1) + 1];
            continue;
        }
        // The next search starts at this interval, since X only grows from entry to entry.
        j = k;
        const float x0 = vSamples[2 * j];
        const float y0 = vSamples[2 * j + 1];
        const float x1 = vSamples[2 * (j + 1)];
        const float y1 = vSamples[2 * (j + 1) + 1];
        m_afLookup[i] = y0 + (y1 - y0) * (X - x0) / (x1 - x0);
    }
    m_bHasLookup = true;
}

float stBezierSpline::Normalized(float fT) const {
    if (!m_bHasLookup) {
        // Without a table the curve is flat at its one point, or at 0.
        return (m_nNumControlPoints >= 1 && Capacity() >= 1) ? m_pControlPoints[0][1] : 0.0f;
    }
    // NaN would pass through the clamp, and converting it to int is undefined, so it counts as 0.
    const float t = std::isnan(fT) ? 0.0f : std::clamp(fT, 0.0f, 1.0f);
    const int i = std::min(static_cast<int>(t * 499.0f), c_nLookupSize - 1);
    // The last entry has no right neighbour to blend with. Otherwise t = 0.5 gives 249.5, so the
    // result lies halfway between entries 249 and 250.
    if (i == c_nLookupSize - 1) return m_afLookup[i];
    const float d = 1.0f / 499.0f;
    return m_afLookup[i] + ((t - static_cast<float>(i) * d) / d) * (m_afLookup[i + 1] - m_afLookup[i]);
}

float stBezierSpline::EvaluateWithoutVariance(float fT) const {
    return m_fMin + (m_fMax - m_fMin) * Normalized(fT);
}

float stBezierSpline::Evaluate(float fT, bool bScaleVariance) const {
    // One generator serves all curves, so a result depends on the calls made before it as well as
    // on fT.
    static stRandom cRandom;
    const float v = Normalized(fT);
    const float fMapped = m_fMin + (m_fMax - m_fMin) * v;
    const float r = cRandom.GetUniform(-m_fVariance, m_fVariance);
    // With minimum 2, maximum 6, variance 1 and v = 0.5 the mapped value is 4. The offset spans -1
    // to 1 unscaled, and -0.5 to 0.5 when scaled by v.
    return bScaleVariance ? fMapped + v * r : fMapped + r;
}

// Returns only a random offset, without the minimum and maximum mapping.
float stBezierSpline::ScaledVariance(float fT) const {
    static stRandom cRandom;
    float fEntry = 0.0f;
    if (m_bHasLookup) {
        const float t = std::isnan(fT) ? 0.0f : std::clamp(fT, 0.0f, 1.0f);
        // Takes the nearest entry rather than blending two: t = 0.5 gives 249.5 + 0.5 and so entry
        // 250.
        const int i = std::min(static_cast<int>(t * 499.0f + 0.5f), c_nLookupSize - 1);
        fEntry = m_afLookup[i];
    } else {
        fEntry = Normalized(fT);
    }
    const float s = fEntry * m_fVariance;
    return cRandom.GetUniform(-s, s);
}

}  // namespace durizirir
