/*
 * Checks the geometry and lighting code on inputs small enough to work out by hand. Branch tests
 * build rings, strips and volumes directly on a CBranch and read the result back from a
 * CIndexedGeometry; later ones light vertices and leaves and project shadow coordinates. Lights
 * and the branch's lighting engine are static, so a test that sets them has to switch them off
 * again or the next test would start with them on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "durizirir/branch.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/projected_shadow.hpp"
#include "tree_kit.hpp"

using namespace durizirir;
using tree_kit::level;

namespace {

// Reads back the stored position, which is in the geometry's output axes and not in the growth
// axes the vertices were added in.
stVec3 vertex(const CIndexedGeometry& g, int i) {
    const float* p = g.GetVertexCoord(static_cast<unsigned>(i));
    return {p[0], p[1], p[2]};
}

// One cross-section at the origin with the identity frame.
SZovBranchVertex section(float radius) {
    SZovBranchVertex v;
    v.m_fRadius = radius;
    return v;
}

}  // namespace

TEST(BranchGeometry, RingVerticesWrapAndKeepTheirRadius) {
    SZovBranchInfo n = level(1.0f, 1.0f, 0.0f);
    // A repeat of 2 makes the closing vertex's U (2) differ from the first vertex's U (0),
    // although both share one position.
    n.m_asTexCoordControls[0].m_fSRepeat = 2.0f;
    tree_kit::BranchStatics statics{&n, &n};
    struct Case {
        float radius;
        float largest;
        float expected;
    };
    // The largest radius caps the ring.
    for (const Case& c : {Case{0.5f, 1.0f, 0.5f}, Case{2.0f, 1.0f, 1.0f}}) {
        // A fresh geometry for each case keeps the vertex count and index at zero before the ring
        // is built.
        CIndexedGeometry g(nullptr, false);
        CBranch b(nullptr, true);
        SZovBranchVertex v = section(c.radius);
        b.BuildCrossSection(v, 0.0f, 6, &g, n, 1, 1, 0, 0, 0, n, c.largest, 10.0f, c.radius, 10.0f, false);
        // Six segments need seven vertices, because the closing one repeats the position of the
        // first in order to carry its own texture coordinate.
        ASSERT_EQ(g.GetVertexCount(), 7);
        EXPECT_EQ(g.m_nVertexIndex, 7);
        EXPECT_EQ(v.m_nNumSegments, 6);
        for (int i = 0; i < 7; ++i) {
            const stVec3 p = vertex(g, i);
            EXPECT_NEAR(std::sqrt(p.Dot(p)), c.expected, 1e-5f) << i;
        }
        // Compared exactly, not within a tolerance: a closing vertex that is even slightly off
        // would leave a crack in the ring.
        EXPECT_EQ(vertex(g, 6), vertex(g, 0));
        // U runs to the end of the repeat on the closing vertex.
        EXPECT_NEAR(g.m_avVertexTexCoords[0][12], 2.0f, 1e-5f);
        EXPECT_EQ(g.m_avVertexTexCoords[0][0], 0.0f);
    }
}

TEST(BranchGeometry, MirroredBranchesTwistTheOtherWay) {
    SZovBranchInfo::STexCoordControls x;
    x.m_fTwist = 0.25f;
    CBranch b(nullptr, true);
    float u = 0, v = 0, um = 0, vm = 0;
    // Halfway up the branch the twist adds 0.25 * 0.5 = 0.125 to U, giving 0.625. The mirrored
    // call below subtracts it, giving 0.375, and V is the same for both.
    b.ComputeTexCoords(u, v, x, 0.5f, 0.5f, 0.0f, 1.0f, 2.0f, false);
    b.ComputeTexCoords(um, vm, x, 0.5f, 0.5f, 0.0f, 1.0f, 2.0f, true);
    EXPECT_FLOAT_EQ(u, 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(um, 0.5f - 0.125f);
    EXPECT_EQ(v, vm);
    // A ranged U with no repeat has no span: it stays at the range start.
    x.m_bSRange = true;
    x.m_fSRepeat = 0.0f;
    x.m_fSRangeStart = 0.25f;
    b.ComputeTexCoords(u, v, x, 0.5f, 0.5f, 0.0f, 1.0f, 2.0f, false);
    // The twist of 0.25 is still set here, yet U stays exactly at the range start.
    EXPECT_EQ(u, 0.25f);
}

TEST(BranchGeometry, FlaresPushOutOnlyBelowTheirReach) {
    SZovBranchInfo n = level(1.0f, 10.0f, 0.0f);
    tree_kit::BranchStatics statics{&n, &n};
    CBranch b(nullptr, true);
    SZovBranchFlare f;
    f.m_fAngle = 0.0f;
    // The influence is narrow enough that, of the four segments, vertex 0 lies in the flare while
    // vertex 2, half a turn away, does not.
    f.m_fRadialInfluence = 1.0f;
    f.m_fRadialExponent = 1.0f;
    // The reach along the branch. The cases sample its root, the exact end at 0.5 and a point
    // beyond it; the end itself already counts as outside.
    f.m_fLengthDistance = 0.5f;
    f.m_fLengthExponent = 1.0f;
    f.m_fDistance = 1.0f;
    b.m_vFlares.push_back(f);
    struct Case {
        float t;
        float radius_at_flare;
    };
    // At t = 0 the flare doubles the radius at its angle; at its reach, nothing.
    for (const Case& c : {Case{0.0f, 2.0f}, Case{0.5f, 1.0f}, Case{0.75f, 1.0f}}) {
        CIndexedGeometry g(nullptr, false);
        SZovBranchVertex v = section(1.0f);
        // The largest radius is 10 here, so the ring cap does not cut off the flared radius of 2.
        b.BuildCrossSection(v, c.t, 4, &g, n, 1, 1, 0, 0, 0, n, 10.0f, 10.0f, 1.0f, 10.0f, false);
        const stVec3 p = vertex(g, 0);
        EXPECT_NEAR(std::sqrt(p.Dot(p)), c.radius_at_flare, 1e-5f) << c.t;
        const stVec3 q = vertex(g, 2);  // opposite side, outside the influence
        EXPECT_NEAR(std::sqrt(q.Dot(q)), 1.0f, 1e-5f) << c.t;
    }
}

TEST(BranchGeometry, StripsJoinSectionsOfDifferentSegmentCounts) {
    CIndexedGeometry g(nullptr, false);
    g.SetNumLodLevels(6);
    const float p[3] = {0, 0, 0};
    // Two rings lie one after the other: 6 + 1 vertices at 0 to 6, then 4 + 1 at 7 to 11. They all
    // share one position, as the strip depends on the segment counts and not on the shape.
    for (int i = 0; i < 12; ++i) g.AddVertexCoord(p);
    CBranch b(nullptr, true);
    SZovBranchVertex v[2];
    v[0].m_nNumSegments = 6;
    v[1].m_nNumSegments = 4;
    b.SetVertices(v, 2);
    b.m_usCrossSectionSegments = 6;
    b.m_nFirstVertex = 0;
    for (int l = 0; l < 3; ++l) b.ComputeLod(l, &g);
    const auto& strip = g.m_vStripIndices[0];
    // 7 index pairs and the closing repeat.
    ASSERT_EQ(strip.size(), 16u);
    // The larger ring sets the number of pairs, and its index i is matched with the nearest vertex
    // of the smaller one, 7 + round(i * 4 / 6). For i = 2 that is 7 + round(1.33) = 8, so vertex 8
    // is used twice.
    const std::vector<int> expected = {7, 0, 8, 1, 8, 2, 9, 3, 10, 4, 10, 5, 11, 6, 11, 11};
    EXPECT_EQ(std::vector<int>(strip.begin(), strip.end()), expected);
    // Included in the first three of six levels: hint 1 - 3/6.
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(g.m_vLodFadeHints[static_cast<std::size_t>(i)], 0.5f) << i;
    // Level 5 is the last of the six. The hint then becomes -1, not the 0 that 1 - 6/6 would give.
    b.ComputeLod(5, &g);
    EXPECT_EQ(g.m_vLodFadeHints[0], -1.0f);

    // One cross-section: an empty strip, not a reset of the level.
    CBranch single(nullptr, true);
    single.SetVertices(v, 1);
    single.m_usCrossSectionSegments = 6;
    single.m_nFirstVertex = 0;
    single.ComputeLod(0, &g);
    // Level 0 has now had two strips added, the second one empty, with two range entries for each.
    // The 16 indices of the first strip are still there.
    EXPECT_EQ(g.m_vStripRanges[0].size(), 4u);
    EXPECT_EQ(g.m_vStripIndices[0].size(), 16u);
}

TEST(BranchGeometry, VolumeOfShortBranchesIsZero) {
    CBranch b(nullptr, true);
    SZovBranchVertex v[2];
    v[0].m_fRadius = 1.0f;
    v[1].m_fRadius = 1.0f;
    v[1].m_cPosition = stVec3(0, 0, 4);
    // With one vertex there is no length to measure, so the result must be exactly 0 and not a
    // leftover or undefined value.
    b.SetVertices(v, 1);
    b.ComputeVolume();
    EXPECT_EQ(b.m_fVolume, 0.0f);
    b.SetVertices(v, 2);
    b.ComputeVolume();
    // Equals (1 + 1) * 4, the two radii added and multiplied by the length. A true cylinder would
    // give about 12.57, so the value is a relative measure.
    EXPECT_EQ(b.m_fVolume, 8.0f);
}

TEST(BranchGeometry, StaticLightingBakesBranchColours) {
    tree_kit::Tree t;
    CLightingEngine lighting;
    lighting.m_eBranchLightingMethod = 1;
    const float light[16] = {0, 1, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0};
    CLightingEngine::SetLightAttributes(0, light);
    CLightingEngine::m_abLightEnabled[0] = true;
    // Must be in place before Compute runs, because the colours are baked while the geometry is
    // built.
    CBranch::m_pLightingEngine = &lighting;
    t.add(level(1.0f, 0.05f, 0.0f));
    t.add(level(1.0f, 0.05f, 0.0f));
    t.engine.Compute(0.5f);
    // Reset before the checks: the engine is a local of this test, and a failing ASSERT returns
    // early, which would leave the static pointer dangling.
    CBranch::m_pLightingEngine = nullptr;
    CLightingEngine::m_abLightEnabled[0] = false;
    // Baked colours replace the normals, so the normal array stays empty and there is one colour
    // per vertex.
    EXPECT_TRUE(t.geometry.m_vVertexNormals.empty());
    ASSERT_EQ(t.geometry.m_vVertexColors.size(), static_cast<std::size_t>(t.geometry.GetVertexCount()));
    for (std::uint32_t c : t.geometry.m_vVertexColors) {
        EXPECT_EQ(c >> 24, 0xFFu);
        // 0.8 * 255 = 204.
        EXPECT_LE(c & 0xFFu, 204u);  // at most the branch diffuse 0.8
    }
}

TEST(Lighting, StandardStaticLightingValues) {
    const float n[3] = {0, 0, 1};
    const float at[3] = {0, 0, 0};
    struct Case {
        const char* what;
        float light[16];
        int lights;
        CLightingEngine::EMaterial material;
        float emissive_red;
        float expected[3];
    };
    // In the light array, entries 0 to 2 are the direction or position, entry 12 is 0 for a
    // directional and 1 for a positional light, and 13 to 15 are the constant, linear and
    // quadratic attenuation. The last case uses black lights that face away, so the 0.2 is purely
    // 0.1 of emissive red added by each of the two.
    const Case cases[] = {
        {"no light", {}, 0, CLightingEngine::BRANCH_MATERIAL, 0, {0, 0, 0}},
        {"directional along the normal", {0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0}, 1,
         CLightingEngine::BRANCH_MATERIAL, 0, {0.8f, 0.8f, 0.8f}},
        {"frond material", {0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0}, 1, CLightingEngine::FROND_MATERIAL, 0,
         {1, 1, 1}},
        // 2 units away with quadratic 0.25: k = 1 / (1 + 1) = 0.5.
        {"positional, attenuated", {0, 0, 2, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0.25f}, 1,
         CLightingEngine::BRANCH_MATERIAL, 0, {0.4f, 0.4f, 0.4f}},
        {"emissive once per light", {0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0}, 2,
         CLightingEngine::BRANCH_MATERIAL, 0.1f, {0.2f, 0, 0}},
    };
    for (const Case& c : cases) {
        CLightingEngine e;
        e.m_afBranchMaterial[9] = c.emissive_red;
        for (int i = 0; i < c.lights; ++i) {
            CLightingEngine::SetLightAttributes(i, c.light);
            CLightingEngine::m_abLightEnabled[i] = true;
        }
        // Starting at -1 makes any component the call fails to write show up, also in the case
        // without lights.
        float out[4] = {-1, -1, -1, -1};
        e.ComputeStandardStaticLighting(n, at, out, c.material);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-5f) << c.what << " " << k;
        EXPECT_EQ(out[3], 1.0f);
        // The flags are static and would carry over into the next case and the next test.
        for (bool& b : CLightingEngine::m_abLightEnabled) b = false;
    }
    // The null pointer makes the check strict: reading any attribute for index 8 would crash.
    CLightingEngine::SetLightAttributes(8, nullptr);  // outside the table: ignored
}

TEST(Lighting, LeavesOnTheFarSideAreDarkened) {
    CLightingEngine e;
    e.m_eLeafLightingMethod = 1;
    e.m_eStaticLightingStyle = 2;
    e.m_fLeafLightingAdjustment = 0.5f;
    CLightingEngine::m_abLightEnabled[0] = true;
    // A positional light at x = 10 with constant attenuation 1, so distance does not dim it.
    const float light[16] = {10, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};
    CLightingEngine::SetLightAttributes(0, light);
    st_vector<CBillboardLeaf> leaves(2);
    leaves[0] = CBillboardLeaf(stVec3(-1, 0, 0), 255, 0, 1, 1, 0, 0);  // opposite the light
    leaves[1] = CBillboardLeaf(stVec3(1, 0, 0), 255, 0, 1, 1, 0, 0);
    for (auto& l : leaves)
        for (int i = 0; i < 4; ++i) l.SetColor(stVec3(1, 1, 1), i, false);
    e.ComputeLeafStaticLighting(stVec3(), &leaves, 1);
    CLightingEngine::m_abLightEnabled[0] = false;
    // 255 * 0.5 = 127.5, cut down to 127. The leaf facing the light keeps its full 255.
    EXPECT_EQ(leaves[0].GetColorUInt(0) & 0xFFu, 127u);
    EXPECT_EQ(leaves[1].GetColorUInt(0) & 0xFFu, 255u);

    // Method 0 leaves the colours alone.
    e.m_eLeafLightingMethod = 0;
    e.ComputeLeafStaticLighting(stVec3(), &leaves, 1);
    // A second darkening would have brought it down to about 63.
    EXPECT_EQ(leaves[0].GetColorUInt(0) & 0xFFu, 127u);
}

TEST(SelfShadow, CoordinatesAcrossTheBoundingSphere) {
    CIndexedGeometry g(nullptr, false);
    // Vertices go in growth axes; the geometry keeps them in output axes.
    const float centre[3] = {0, 0, 0};
    const float edge[3] = {-2, 0, 0};  // output (2, 0, 0)
    g.AddVertexCoord(centre);
    g.AddVertexCoord(edge);
    CProjectedShadow s;
    s.m_cAxisS = stVec3(1, 0, 0);
    s.m_cAxisT = stVec3(0, 0, 0);
    // Any value other than 0 will do; it shows that the call rewinds the index itself.
    g.m_nVertexIndex = 5;
    s.ComputeTexCoords(&g, stVec3(), 2.0f);
    EXPECT_EQ(g.m_nVertexIndex, 0);
    const auto& layer = g.m_avVertexTexCoords[CRurizIzavER::TL_SHADOW];
    ASSERT_EQ(layer.size(), 4u);
    // With radius 2 the centre lands in the middle at 0.5, and a point 2 units along the s axis
    // lands at the edge, 0.5 + 0.5 * 2 / 2 = 1.
    EXPECT_NEAR(layer[0], 0.5f, 0.05f);
    // An axis of length zero must give 0; a NaN from dividing by its length would fail this check.
    EXPECT_NEAR(layer[1], 0.0f, 1e-3f);  // degenerate axis
    EXPECT_NEAR(layer[2], 1.0f, 0.05f);

    // Map coordinates reverse s and spread t.
    CIndexedGeometry g2(nullptr, false);
    g2.AddVertexCoord(edge);
    const float map[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    s.ComputeTexCoords(&g2, stVec3(), 2.0f, map);
    // The same edge vertex had s = 1 without the map, so 0 here shows the reversal.
    EXPECT_NEAR(g2.m_avVertexTexCoords[CRurizIzavER::TL_SHADOW][0], 0.0f, 0.05f);

    EXPECT_EQ(s.ClosestPoint(stVec3(0, 0, 0), stVec3(2, 0, 0), stVec3(1, 5, 0)), stVec3(1, 0, 0));
    // A segment of zero length returns its own point, with no division by the length.
    EXPECT_EQ(s.ClosestPoint(stVec3(1, 2, 3), stVec3(1, 2, 3), stVec3(9, 9, 9)), stVec3(1, 2, 3));
}
