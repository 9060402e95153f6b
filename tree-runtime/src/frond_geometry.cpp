// Blade and extrusion geometry of fronds.
#include <algorithm>
#include <cmath>

#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/lighting_engine.hpp"

namespace durizirir {

namespace {

// Row i of a frame is its local axis i, expressed in the space the guide points live in. Row 0 is
// the axis that turned() leaves fixed, while rows 1 and 2 span the cross-section that blades and
// profiles are laid out in.
stVec3 row(const stRotTransform& f, int i) { return {f.m_afData[i][0], f.m_afData[i][1], f.m_afData[i][2]}; }

stVec3 normalised(stVec3 v) {
    v.Normalize();
    return v;
}

// The guide point's frame turned about its own axis by alpha degrees.
stRotTransform turned(const stRotTransform& r, float fAlpha) {
    // The angle arrives in degrees, while std::cos and std::sin take radians. Row 0 is copied
    // through and rows 1 and 2 rotate within their own plane: at 90 degrees row 1 becomes the old
    // row 2, and row 2 becomes the old row 1 negated.
    const float a = fAlpha / c_fDegreesPerRadian;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const stVec3 rows[3] = {row(r, 0), row(r, 1) * c + row(r, 2) * s, row(r, 2) * c - row(r, 1) * s};
    stRotTransform o;
    for (int i = 0; i < 3; ++i) {
        o.m_afData[i][0] = rows[i].x;
        o.m_afData[i][1] = rows[i].y;
        o.m_afData[i][2] = rows[i].z;
    }
    return o;
}

// Weights the three axes of g by the components of v, which carries a local vector into the
// guide's space. No translation is added, so directions can be passed as they are and positions
// need the guide point added by the caller.
stVec3 through(const stVec3& v, const stRotTransform& g) { return row(g, 0) * v.x + row(g, 1) * v.y + row(g, 2) * v.z; }

// Reads back a stored position, whose axes were already swapped and mirrored by AddVertexCoord.
// The callers here use just the distance between two such points, which that change leaves intact.
// An index past the stored vertices yields a default vector instead of a null dereference.
stVec3 vertex_at(const CIndexedGeometry& g, int i) {
    const float* p = g.GetVertexCoord(static_cast<unsigned int>(i));
    return p != nullptr ? stVec3(p[0], p[1], p[2]) : stVec3();
}

float fast_length(const stVec3& d) { return FastSqrt(d.Dot(d)); }

// Rewrites the v of one vertex's layer-0 pair, keeping its u.
void respace_v(CIndexedGeometry& g, int nVertex, float fV, int nTexture) {
    // AddVertexTexCoord writes layer 0 at the cursor, so the cursor is moved to the vertex and
    // left there. Callers must save m_nVertexIndex first and put it back afterwards, or the next
    // vertex would overwrite an old pair. The bounds test ensures that an existing pair is
    // rewritten and the layer is not grown.
    const auto& layer = g.m_avVertexTexCoords[CRurizIzavER::TL_DIFFUSE];
    const std::size_t p = 2 * static_cast<std::size_t>(nVertex);
    if (nVertex < 0 || p + 1 >= layer.size()) return;
    g.m_nVertexIndex = nVertex;
    const float afUV[2] = {layer[p], fV};
    g.AddVertexTexCoord(CRurizIzavER::TL_DIFFUSE, afUV, nTexture);
}

// The last level gets -1 as a marker, and the others fall evenly from just under 1. With four
// levels the hints are 0.75, 0.5, 0.25 and -1.
float fade_hint(unsigned int uiLod, int nLevels) {
    if (static_cast<int>(uiLod) == nLevels - 1) return -1.0f;
    return 1.0f - static_cast<float>(uiLod + 1) / static_cast<float>(nLevels);
}

}  // namespace

namespace {
// Position, texture, lighting or frame, then wind of one frond vertex.
void add_vertex(CIndexedGeometry& g, const CLightingEngine& l, const SFrondVertex& w, const stVec3& p, float u,
                float v, int nTexture, const stVec3& n, const stVec3& t, const stVec3& b) {
    // The texture pair goes to the cursor position while the other attributes are appended. The
    // arrays therefore line up only if m_nVertexIndex equals the number of vertices already stored
    // on entry, and the increment at the end keeps that true for the next call.
    const float afPos[3] = {p.x, p.y, p.z};
    g.AddVertexCoord(afPos);
    const float afUV[2] = {u, v};
    g.AddVertexTexCoord(CRurizIzavER::TL_DIFFUSE, afUV, nTexture);
    // Method 1 bakes the light into a vertex colour and stores no frame. Any other method stores
    // normal, tangent and binormal for later lighting. The choice must stay the same for the whole
    // geometry, because these arrays are appended and would otherwise differ in length.
    if (l.m_eFrondLightingMethod == 1) {
        const float afNormal[3] = {n.x, n.y, n.z};
        float afColor[4];
        // Lighting is computed from the unconverted position and normal, in the same space as the
        // guide, before any axis change made on storing.
        l.ComputeStandardStaticLighting(afNormal, afPos, afColor, CLightingEngine::FROND_MATERIAL);
        g.AddVertexColor(afColor);
    } else {
        const float afNormal[3] = {n.x, n.y, n.z};
        const float afTangent[3] = {t.x, t.y, t.z};
        const float afBinormal[3] = {b.x, b.y, b.z};
        g.AddVertexNormal(afNormal, true);
        g.AddVertexTangent(afTangent);
        g.AddVertexBinormal(afBinormal);
    }
    if (g.m_bWindData) {
        g.AddVertexWind1(w.m_fWindWeight1, static_cast<unsigned char>(w.m_nWindMatrix1 & 0xFF));
        g.AddVertexWind2(w.m_fWindWeight2, static_cast<unsigned char>(w.m_nWindMatrix2 & 0xFF));
    }
    ++g.m_nVertexIndex;
}
}  // namespace

// Lays m_nNumBlades flat ribbons along the guide. Point i of blade w owns two vertices, at
// m_nStartVertex + 2 * N * w + 2 * i and the one after it, with u = 1 and u = 0. ComputeBlade
// rebuilds indices from this layout, so both must change together.
void CFrondEngine::BuildBladeVertices(SFrondGuide& cGuide) {
    if (m_pGeometry == nullptr || m_pLightingEngine == nullptr) return;
    CIndexedGeometry& g = *m_pGeometry;
    const int N = cGuide.m_nNumVertices;
    const SFrondVertex* pts = cGuide.Vertices();
    // Both fields are set before the early return, so a guide too short to draw still carries a
    // defined start and profile size.
    cGuide.m_nProfilePoints = 2;
    cGuide.m_nStartVertex = g.m_nVertexIndex;
    // A guide of one point has no direction and no length to span.
    if (N < 2) return;
    const int B = m_nNumBlades;
    const float h = cGuide.m_fHalfWidth;
    const int nTexture = cGuide.m_nTextureIndex;
    m_vRightDirections.resize(static_cast<std::size_t>(N));
    for (int w = 0; w < B; ++w) {
        // Blades share half a turn, since a ribbon reaches out to both sides of the guide and a
        // further 180 degrees would repeat it. Three blades with no offset stand at 0, 60 and 120
        // degrees.
        const float fAlpha = (static_cast<float>(w) * (180.0f / static_cast<float>(B)) + cGuide.m_fAngleOffset) /
                             c_fDegreesPerRadian;
        const float c = std::cos(fAlpha);
        const float s = std::sin(fAlpha);
        for (int i = 0; i < N; ++i) {
            // The last point borrows the rotation of the point before it, so the tip keeps the
            // direction of the final segment. N is at least 2 here, so i - 1 is valid.
            const stRotTransform& r = pts[i == N - 1 ? i - 1 : i].m_cRotation;
            m_vRightDirections[static_cast<std::size_t>(i)] = row(r, 1) * c + row(r, 2) * s;
        }
        const int nBladeStart = g.m_nVertexIndex;
        for (int i = 0; i < N; ++i) {
            const stVec3& p = pts[i].m_cPos;
            const stVec3& ri = m_vRightDirections[static_cast<std::size_t>(i)];
            // The direction is the chord from the guide's first point, not the local segment. The
            // first point has no chord of its own and takes the one to the second point.
            const stVec3 d = normalised(i > 0 ? p - pts[0].m_cPos : pts[1].m_cPos - pts[0].m_cPos);
            stVec3 A = p + ri * h;
            stVec3 Bp = p - ri * h;
            // Inner points average the edge positions given by the previous and the current right
            // direction, which softens a twist between neighbouring points. The two end points use
            // their own direction alone.
            if (i > 0 && i < N - 1) {
                const stVec3& rp = m_vRightDirections[static_cast<std::size_t>(i - 1)];
                A = ((p + rp * h) + (p + ri * h)) * 0.5f;
                Bp = ((p - rp * h) + (p - ri * h)) * 0.5f;
            }
            const float v = static_cast<float>(i) / static_cast<float>(N - 1);
            const stVec3 x = d.Cross(ri);
            // When the chord and the right direction are almost parallel, their cross product is
            // too short to give a stable direction, so the reversed chord stands in.
            const stVec3 b = fast_length(x) < 0.1f ? -d : normalised(-x);
            add_vertex(g, *m_pLightingEngine, pts[i], A, 1.0f, v, nTexture, d, ri, b);
            add_vertex(g, *m_pLightingEngine, pts[i], Bp, 0.0f, v, nTexture, d, ri, b);
        }
        // v follows the edge lengths of the first blade.
        const int nFirst = cGuide.m_nStartVertex;
        // Running lengths of both edges are interleaved: entry 2k holds the u = 1 edge up to point
        // k + 1, and entry 2k + 1 the u = 0 edge. After the loop L and R are the full edge
        // lengths.
        m_vSideLengths.assign(2 * static_cast<std::size_t>(N - 1), 0.0f);
        float L = 0.0f;
        float R = 0.0f;
        for (int k = 0; k + 1 < N; ++k) {
            L += fast_length(vertex_at(g, nFirst + 2 * (k + 1)) - vertex_at(g, nFirst + 2 * k));
            R += fast_length(vertex_at(g, nFirst + 2 * (k + 1) + 1) - vertex_at(g, nFirst + 2 * k + 1));
            m_vSideLengths[2 * static_cast<std::size_t>(k)] = L;
            m_vSideLengths[2 * static_cast<std::size_t>(k) + 1] = R;
        }
        // respace_v moves the cursor, so the end position is kept here and restored below before
        // the next blade appends its vertices.
        const int nAfter = g.m_nVertexIndex;
        // End points keep v = 0 and v = 1, and inner ones get their share of the edge length. With
        // segments of 1, 2 and 1 the total is 4, so the inner points get 0.25 * 0.999 = 0.24975
        // and 0.75 * 0.999 = 0.74925.
        for (int i = 1; i + 1 < N; ++i) {
            // A blade without length keeps its even spacing.
            if (L > 0.0f)
                respace_v(g, nBladeStart + 2 * i, m_vSideLengths[2 * static_cast<std::size_t>(i - 1)] / L * 0.999f,
                          nTexture);
            if (R > 0.0f)
                respace_v(g, nBladeStart + 2 * i + 1,
                          m_vSideLengths[2 * static_cast<std::size_t>(i - 1) + 1] / R * 0.999f, nTexture);
        }
        g.m_nVertexIndex = nAfter;
    }
}

// Adds one strip per blade to the given level. The vertices already alternate between the two
// edges, so consecutive indices form the ribbon. The level does not thin out the points; it
// selects the strip list and the fade hint. uiStart must be the guide's m_nStartVertex for the
// indices to match.
void CFrondEngine::ComputeBlade(unsigned int uiLod, unsigned int uiStart, const SFrondGuide& cGuide) {
    if (m_pGeometry == nullptr) return;
    const int N = cGuide.m_nNumVertices;
    if (N < 2) return;
    for (int w = 0; w < m_nNumBlades; ++w) {
        m_vIndexScratch.clear();
        // With uiStart 10 and three guide points, blade 1 starts at 10 + 2 * 3 * 1 = 16 and uses
        // 16 to 21. The product is formed in 64 bits so that it cannot overflow int on the way.
        const long long nFirst = static_cast<long long>(uiStart) + 2LL * N * w;
        for (int i = 0; i < 2 * N; ++i) m_vIndexScratch.push_back(static_cast<int>(nFirst + i));
        m_pGeometry->AddStrip(static_cast<int>(uiLod), m_vIndexScratch.data(), static_cast<int>(m_vIndexScratch.size()));
        const float fHint = fade_hint(uiLod, m_nNumLodLevels);
        // A vertex holds a single hint, so if several levels share it, the level computed last
        // decides the value.
        for (int i : m_vIndexScratch) m_pGeometry->SetLodFadeHint(i, fHint);
    }
}

// Builds the cross-section in local coordinates, with x = 0, y across the frond and z its height.
// The curve is sampled on one half and mirrored, giving 2b - 1 points with the centre at index b -
// 1. With fewer than two segments or no profile curve the output vectors are left untouched.
void CFrondEngine::BuildProfileVectors(const SFrondGuide& cGuide, st_vector<stVec3>& Q, st_vector<stVec3>& Nv,
                                       st_vector<stVec3>& Tv) const {
    const int b = m_nProfileSegments;
    if (b < 2 || m_pProfile == nullptr) return;
    const int P = 2 * b - 1;
    const float h = cGuide.m_fHalfWidth;
    Q.assign(static_cast<std::size_t>(P), stVec3());
    Nv.assign(static_cast<std::size_t>(P), stVec3());
    Tv.assign(static_cast<std::size_t>(P), stVec3());
    // The height at the middle is subtracted from the samples, so the centre of the profile sits
    // on the guide itself.
    const float d0 = m_pProfile->Evaluate(0.0f, false) * h;
    for (int i = 0; i < b; ++i) {
        // e runs from 1 at the outer edge to 0 in the middle. With b = 3 it takes 1, 0.5 and 0,
        // which places y at -h, -h/2 and 0.
        const float e = 1.0f - static_cast<float>(i) / static_cast<float>(b - 1);
        Q[static_cast<std::size_t>(i)] = stVec3(0.0f, -e * h, m_pProfile->Evaluate(e, false) * h - d0);
    }
    // Point j is mirrored to 2b - 2 - j. For b = 3 that maps 0 to 4 and 1 to 3, and the loop stops
    // before the centre, which is its own mirror image.
    for (int j = 0; j <= b - 2; ++j) {
        stVec3 q = Q[static_cast<std::size_t>(j)];
        q.y = -q.y;
        Q[static_cast<std::size_t>(2 * b - 2 - j)] = q;
    }
    constexpr float c_fHalfPi = 1.5707964f;
    auto slope = [&Q](int a, int c) {
        const stVec3& p = Q[static_cast<std::size_t>(a)];
        const stVec3& n = Q[static_cast<std::size_t>(c)];
        return std::atan2(n.z - p.z, n.y - p.y);
    };
    for (int a = 0; a < P; ++a) {
        // The edges on either side of the centre have opposite slopes, so their average is zero.
        // The constants are what the general formula gives for slope zero in float arithmetic, a
        // normal along z and a tangent along y.
        if (a == b - 1) {
            Nv[static_cast<std::size_t>(a)] = stVec3(0.0f, -4.371139e-08f, 1.0f);
            Tv[static_cast<std::size_t>(a)] = stVec3(0.0f, 1.0f, 8.742278e-08f);
            continue;
        }
        float t = 0.0f;
        if (a == 0) {
            t = slope(0, 1) + c_fHalfPi;
        } else if (a == P - 1) {
            t = slope(a - 1, a) + c_fHalfPi;
        } else {
            // An inner point averages the angles of its two edges, and a quarter turn makes that
            // the normal. With a positive half width y rises along the profile, so the angles stay
            // within a quarter turn of zero and their average cannot wrap around.
            t = (slope(a, a + 1) + slope(a - 1, a)) * 0.5f + c_fHalfPi;
        }
        Nv[static_cast<std::size_t>(a)] = normalised(stVec3(0.0f, std::cos(t), std::sin(t)));
        Tv[static_cast<std::size_t>(a)] = normalised(stVec3(0.0f, -std::cos(t + c_fHalfPi), -std::sin(t + c_fHalfPi)));
    }
}

// Sweeps the profile along the guide, one ring of P vertices per guide point, with profile point a
// of ring k at m_nStartVertex + P * k + a. ComputeExtrusion and the distance pass below both rely
// on that order. m_nProfilePoints is stored here because the strip functions read it from the
// guide.
void CFrondEngine::BuildExtrusionVertices(SFrondGuide& cGuide) {
    if (m_pGeometry == nullptr || m_pLightingEngine == nullptr) return;
    CIndexedGeometry& g = *m_pGeometry;
    const int N = cGuide.m_nNumVertices;
    const int P = 2 * m_nProfileSegments - 1;
    cGuide.m_nStartVertex = g.m_nVertexIndex;
    cGuide.m_nProfilePoints = P;
    if (N < 2 || m_nProfileSegments < 2) return;
    if (m_vProfile.capacity() < 3) m_vProfile.reserve(3);
    BuildProfileVectors(cGuide, m_vProfile, m_vNormals, m_vTangents);
    const SFrondVertex* pts = cGuide.Vertices();
    const int nTexture = cGuide.m_nTextureIndex;
    const float fAlpha = cGuide.m_fAngleOffset;
    for (int k = 0; k < N; ++k) {
        stRotTransform G = turned(pts[k].m_cRotation, fAlpha);
        // From the second ring on, the frame is the element-wise mean of the previous and current
        // ones. Its axes can be shorter than the originals, so a ring narrows at a bend: two axes
        // 90 degrees apart average to about 0.707. Normals and tangents are normalised afterwards
        // for this reason.
        if (k > 0) {
            const stRotTransform Gp = turned(pts[k - 1].m_cRotation, fAlpha);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) G.m_afData[i][j] = 0.5f * (Gp.m_afData[i][j] + G.m_afData[i][j]);
        }
        for (int a = 0; a < P; ++a) {
            const std::size_t ua = static_cast<std::size_t>(a);
            const stVec3 p = pts[k].m_cPos + through(m_vProfile[ua], G);
            const stVec3 n = normalised(through(m_vNormals[ua], G));
            const stVec3 t = normalised(through(m_vTangents[ua], G));
            const stVec3 x = t.Cross(n);
            const stVec3 b = fast_length(x) < 0.1f ? n : normalised(x);
            add_vertex(g, *m_pLightingEngine, pts[k], p, static_cast<float>(a) / static_cast<float>(P - 1),
                       static_cast<float>(k) / static_cast<float>(N - 1), nTexture, n, t, b);
        }
    }
    const int nAfter = g.m_nVertexIndex;
    const int s = cGuide.m_nStartVertex;
    m_vProfileDistances.resize(static_cast<std::size_t>(P));
    m_vProfileLengths.assign(static_cast<std::size_t>(P), 0.0f);
    // Spacing is measured separately along each profile point's line, so the outer side of a
    // curved frond is not stretched by the length of the inner one. With segments of 1 and 3, ring
    // 1 gets 0.24975 and the last ring 0.999, as the last ring is included here, unlike in the
    // blades.
    for (int a = 0; a < P; ++a) {
        st_vector<float>& D = m_vProfileDistances[static_cast<std::size_t>(a)];
        D.assign(static_cast<std::size_t>(N), 0.0f);
        for (int l = 1; l < N; ++l)
            D[static_cast<std::size_t>(l)] =
                D[static_cast<std::size_t>(l - 1)] + fast_length(vertex_at(g, s + a + P * l) - vertex_at(g, s + a + P * (l - 1)));
        const float fTotal = D[static_cast<std::size_t>(N - 1)];
        m_vProfileLengths[static_cast<std::size_t>(a)] = fTotal;
        // A profile point that never moves keeps its even spacing.
        if (!(fTotal > 0.0f)) continue;
        for (int l = 1; l < N; ++l)
            respace_v(g, s + a + P * l, D[static_cast<std::size_t>(l)] / fTotal * 0.999f, nTexture);
    }
    // Undoes the cursor moves of respace_v, so the next guide appends after this one.
    g.m_nVertexIndex = nAfter;
}

namespace {
struct SExtrusionSteps {
    int m_nRings = 0;
    int m_nPoints = 0;
};

// Blends from the built counts at level 0 down to the configured minimum at the last level. With N
// = 9, two minimum length segments and three levels, m is 3, and level 1 has phi = 0.5, giving (9
// - 3) * 0.5 + 3 = 6 rings. When reduction is prohibited the built counts are used at each level.
SExtrusionSteps extrusion_steps(const CFrondEngine& e, unsigned int uiLod, int N, int P) {
    const int n = e.m_nNumLodLevels;
    const float phi = n <= 1 ? 1.0f : 1.0f - static_cast<float>(uiLod) / static_cast<float>(n - 1);
    SExtrusionSteps s{N, P};
    if (!e.m_bProhibitSegmentReduction) {
        const float m = static_cast<float>(std::max(e.m_nMinLengthSegments, 1) + 1);
        const float q = static_cast<float>(2 * std::max(e.m_nMinProfileSegments, 1) + 1);
        // The clamp comes before the cast because converting a float outside the int range is
        // undefined. It also catches a negative result from a level beyond the last one.
        s.m_nRings = static_cast<int>(std::clamp((static_cast<float>(N) - m) * phi + m, 0.0f, 1.0e9f));
        s.m_nPoints = static_cast<int>(std::clamp((static_cast<float>(P) - q) * phi + q, 0.0f, 1.0e9f));
    }
    // Never more rings or points than were built, never fewer than two.
    s.m_nRings = std::clamp(s.m_nRings, 2, std::max(N, 2));
    s.m_nPoints = std::clamp(s.m_nPoints, 2, std::max(P, 2));
    return s;
}
}  // namespace

int CFrondEngine::ExtrusionStripLength(unsigned int uiLod, const SFrondGuide& cGuide) const {
    const SExtrusionSteps s = extrusion_steps(*this, uiLod, cGuide.m_nNumVertices, cGuide.m_nProfilePoints);
    // There are rings - 1 bands of 2 * points indices, with one repeated index between bands.
    // Three points and three rings give 7 * 2 - 1 = 13. This must stay in step with the index loop
    // in ComputeExtrusion, and both take their counts from extrusion_steps.
    return (2 * s.m_nPoints + 1) * (s.m_nRings - 1) - 1;
}

// Covers the frond with a single strip that snakes from band to band. Coarser levels skip rings
// and profile points of the same vertices, so no new vertices are made.
void CFrondEngine::ComputeExtrusion(unsigned int uiLod, unsigned int uiStart, const SFrondGuide& cGuide) {
    if (m_pGeometry == nullptr) return;
    const int N = cGuide.m_nNumVertices;
    const int P = cGuide.m_nProfilePoints;
    if (N < 2 || P < 2) return;
    const SExtrusionSteps steps = extrusion_steps(*this, uiLod, N, P);
    const int f = steps.m_nRings;
    const int e = steps.m_nPoints;
    // The steps divide by one less than the count, and the results are truncated and capped. With
    // P = 9 and e = 5 the step is 2.25, so the chosen points are 0, 2, 4, 6 and 8, and both edges
    // are kept.
    const float tau = static_cast<float>(P) / static_cast<float>(e - 1);
    const float upsilon = static_cast<float>(N) / static_cast<float>(f - 1);
    const long long s = uiStart;
    m_vIndexScratch.clear();
    for (int gi = 0; gi <= f - 2; ++gi) {
        const int I = std::min(static_cast<int>(static_cast<float>(gi) * upsilon), N - 1);
        // The lower ring of one band comes from the same expression as the upper ring of the next,
        // so neighbouring bands meet without gaps. The last band is pinned to the final ring to
        // reach the tip.
        const int J = gi == f - 2 ? N - 1 : std::min(static_cast<int>(static_cast<float>(gi + 1) * upsilon), N - 1);
        for (int step = 0; step < e; ++step) {
            // Odd bands run backwards, so a band starts at the side where the one before it ended
            // and no jump across the frond is needed.
            const int k = gi % 2 == 0 ? step : e - 1 - step;
            const int pk = k == e - 1 ? P - 1 : std::min(static_cast<int>(static_cast<float>(k) * tau), P - 1);
            m_vIndexScratch.push_back(static_cast<int>(s + static_cast<long long>(P) * I + pk));
            m_vIndexScratch.push_back(static_cast<int>(s + static_cast<long long>(P) * J + pk));
        }
        // The repeated index makes a band take an odd number of places, so the next one starts at
        // an odd position. That flips the winding, which cancels the flip caused by running
        // backwards, and the triangles keep facing the same way.
        if (gi != f - 2) m_vIndexScratch.push_back(m_vIndexScratch.back());
    }
    m_pGeometry->AddStrip(static_cast<int>(uiLod), m_vIndexScratch.data(), static_cast<int>(m_vIndexScratch.size()));
    const float fHint = fade_hint(uiLod, m_nNumLodLevels);
    for (int i : m_vIndexScratch) m_pGeometry->SetLodFadeHint(i, fHint);
}

}  // namespace durizirir
