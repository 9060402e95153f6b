/*
 * Checks how fronds are built from guides, the rows of points recorded along a branch. The tests
 * feed guides into a frond engine, have it pick the guides for each level of detail, and compare
 * the vertices, strips and texture coordinates that Compute writes into an indexed geometry. Type
 * 0 gives flat blades and the default type an extruded profile. Guides have to be complete before
 * Compute runs, and texture remapping works on its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/lighting_engine.hpp"

using namespace durizirir;

namespace {

// A straight guide of n points along +x, one unit apart, of the given size.
void add_guide(CFrondEngine& e, int n, float sizeWeight = 1.0f) {
    // A guide is opened with its point count, filled with that many vertices and then closed with
    // its size weight. With unit spacing, n points give a length of n - 1.
    e.StartGuide(n);
    for (int i = 0; i < n; ++i) e.AddGuideVertex(stVec3(static_cast<float>(i), 0, 0), stRotTransform(), 1, 1, 0, 0);
    e.EndGuide(sizeWeight);
}

std::vector<int> strip(const CIndexedGeometry& g, int lod, int which = 0) {
    // Ranges are stored as pairs of start and length, so strip 1 is described by entries 2 and 3.
    const auto& ranges = g.m_vStripRanges[static_cast<std::size_t>(lod)];
    const auto& idx = g.m_vStripIndices[static_cast<std::size_t>(lod)];
    const int at = ranges[2 * static_cast<std::size_t>(which)];
    const int n = ranges[2 * static_cast<std::size_t>(which) + 1];
    return {idx.begin() + at, idx.begin() + at + n};
}

}  // namespace

TEST(FrondEngine, GuidesTakeTexturesAndAlternateTheirLean) {
    CFrondEngine plain;
    add_guide(plain, 5, 2.0f);
    add_guide(plain, 1);
    // Five points make a length of 4. The one-point guide below has no extent, so its length and
    // its size for level selection are both 0.
    EXPECT_EQ(plain.m_vGuides[0].m_fLength, 4.0f);
    EXPECT_EQ(plain.m_vGuides[0].m_fHalfWidth, 2.0f);
    EXPECT_EQ(plain.m_vGuides[0].m_fLodSize, 8.0f);
    EXPECT_EQ(plain.m_vGuides[1].m_fLength, 0.0f);
    EXPECT_EQ(plain.m_vGuides[1].m_fLodSize, 0.0f);

    CFrondEngine textured;
    for (int i = 0; i < 2; ++i) {
        SFrondTexture t;
        // Equal limits leave one possible angle, so only the alternating sign can differ between
        // guides.
        t.m_fMinAngleOffset = t.m_fMaxAngleOffset = 10.0f;
        textured.m_vTextures.push_back(t);
    }
    // The textures are in place before these guides are added, because each guide takes its angle
    // offset as it is made.
    for (int i = 0; i < 4; ++i) add_guide(textured, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(textured.m_vGuides[static_cast<std::size_t>(i)].m_fAngleOffset, i % 2 == 0 ? -10.0f : 10.0f);

    // A guide of more than eight points keeps them in its own array, and a
    // copy owns its own.
    CFrondEngine big;
    add_guide(big, 12);
    const SFrondGuide copy = big.m_vGuides[0];
    // Shared storage would show up here as equal pointers.
    EXPECT_NE(copy.Vertices(), big.m_vGuides[0].Vertices());
    EXPECT_EQ(copy.Vertices()[11].m_cPos, stVec3(11, 0, 0));
    EXPECT_THROW(big.StartGuide(-1), ZovRuntimeError);
}

TEST(FrondEngine, LodsDrawPrefixesOfOneOrder) {
    CFrondEngine e;
    // The guides have no points. Their size is set by hand after EndGuide, out of order, so that
    // the result depends on the sorting alone.
    for (float size : {1.0f, 2.0f, 5.0f, 3.0f, 4.0f}) {
        e.StartGuide(0);
        e.EndGuide(0.0f);
        e.m_vGuides.back().m_fLodSize = size;
    }
    e.BuildGuideLods();
    ASSERT_EQ(e.m_vLodGuides.size(), 4u);
    auto sizes = [&](int lod) {
        std::vector<float> out;
        for (const SFrondGuide* g : e.m_vLodGuides[static_cast<std::size_t>(lod)]) out.push_back(g->m_fLodSize);
        return out;
    };
    // Level 0 holds every guide, largest first. Each later level keeps a shorter front part of
    // that order: three guides, then one, then none.
    EXPECT_EQ(sizes(0), (std::vector<float>{5, 4, 3, 2, 1}));
    EXPECT_EQ(sizes(1), (std::vector<float>{5, 4, 3}));
    EXPECT_EQ(sizes(2), (std::vector<float>{5}));
    EXPECT_TRUE(sizes(3).empty());

    // Shares that grow never draw past what level 0 built.
    e.m_fLodStartFraction = 0.2f;
    e.m_fLodEndFraction = 1.0f;
    // The lists are emptied by hand before the second build.
    for (auto& l : e.m_vLodGuides) l.clear();
    e.BuildGuideLods();
    EXPECT_EQ(sizes(3).size(), sizes(0).size());
}

TEST(FrondGeometry, BladeVerticesAndStrips) {
    CIndexedGeometry g(nullptr, true);
    CLightingEngine lighting;
    CFrondEngine e;
    e.m_bEnabled = true;
    e.m_eFrondType = 0;
    e.m_nNumBlades = 2;
    e.m_nNumLodLevels = 1;
    add_guide(e, 3);
    e.Compute(&g, &lighting);
    // 2 blades x 3 points x 2 sides = 12 vertices. The first blade uses 0 to 5 and the second 6 to
    // 11, each as one strip.
    ASSERT_EQ(g.GetVertexCount(), 12);
    EXPECT_EQ(strip(g, 0, 0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(strip(g, 0, 1), (std::vector<int>{6, 7, 8, 9, 10, 11}));
    const auto& uv = g.m_avVertexTexCoords[0];
    // Coordinates are stored as u, v pairs, so entries 1, 5 and 9 are the v of vertices 0, 2 and
    // 4, which lie on the same side of the three points.
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 0.0f);
    EXPECT_NEAR(uv[5], 0.5f * 0.999f, 1e-4f);  // re-spaced by edge length
    EXPECT_EQ(uv[9], 1.0f);
    EXPECT_EQ(g.m_vLodFadeHints[0], -1.0f);
    // Half width 1: the first blade's sides lie one unit either side.
    const float* a = g.GetVertexCoord(0);
    const float* b = g.GetVertexCoord(1);
    EXPECT_NEAR(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 2.0f, 1e-5f);
    for (int v = 0; v < 12; ++v) {
        const float* n = &g.m_vVertexNormals[3 * static_cast<std::size_t>(v)];
        EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1.0f, 1e-5f);
    }
}

TEST(FrondGeometry, ExtrusionStripsShrinkPerLod) {
    CIndexedGeometry g(nullptr, true);
    CLightingEngine lighting;
    CFrondEngine e;
    e.m_bEnabled = true;
    e.m_nProfileSegments = 2;  // 3 profile points
    e.m_nNumLodLevels = 1;
    add_guide(e, 3);
    e.Compute(&g, &lighting);
    // 3 rings x 3 profile points = 9 vertices.
    EXPECT_EQ(g.GetVertexCount(), 9);
    // The first row zigzags between rings 0 and 1 as 0 3 1 4 2 5, and the second runs back as 5 8
    // 4 7 3 6. One extra 5 between them makes triangles without area, so a single strip covers
    // both rows.
    EXPECT_EQ(strip(g, 0), (std::vector<int>{0, 3, 1, 4, 2, 5, 5, 5, 8, 4, 7, 3, 6}));
    EXPECT_EQ(e.ExtrusionStripLength(0, e.m_vGuides[0]), 13);

    // 9 rings of 7 points over four levels.
    CFrondEngine four;
    SFrondGuide guide;
    guide.m_nNumVertices = 9;
    guide.m_nProfilePoints = 7;
    // The expected length is (2 x points + 1) x (rings - 1) - 1: level 0 gives 15 x 8 - 1 = 119
    // and level 3 gives 7 x 2 - 1 = 13.
    const int rings[] = {9, 7, 5, 3};
    const int points[] = {7, 5, 4, 3};
    for (unsigned l = 0; l < 4; ++l)
        EXPECT_EQ(four.ExtrusionStripLength(l, guide), (2 * points[l] + 1) * (rings[l] - 1) - 1) << l;
    // With reduction prohibited, level 3 is as long as level 0.
    four.ProhibitSegmentReduction();
    EXPECT_EQ(four.ExtrusionStripLength(3, guide), (2 * 7 + 1) * 8 - 1);

    // The middle of the profile always faces straight up.
    st_vector<stVec3> q, n, t;
    e.BuildProfileVectors(e.m_vGuides[0], q, n, t);
    ASSERT_EQ(n.size(), 3u);
    // The tiny y is what the cosine of a right angle comes to in single precision, in place of an
    // exact 0.
    EXPECT_EQ(n[1], stVec3(0.0f, -4.371139e-08f, 1.0f));
}

TEST(FrondGeometry, ComputeRefusesBadTypesAndOversizedSets) {
    CIndexedGeometry g(nullptr, true);
    CLightingEngine lighting;
    {
        CFrondEngine e;
        e.m_eFrondType = 2;
        try {
            e.Compute(&g, &lighting);
            FAIL() << "frond type 2 accepted";
        } catch (const ZovFileError& err) {
            // The exception is itself a string, so its text can be searched directly.
            EXPECT_NE(err.find("default reached in CFrondEngine::Compute()"), std::string::npos);
        }
    }
    struct Case {
        int guides;
        bool fits;
    };
    // Two blades of 20 points: 80 vertices a guide, 819 guides fit.
    for (const Case& c : {Case{819, true}, Case{820, false}}) {
        // Geometry and engine are new for each case so that vertices do not add up. 819 x 80 =
        // 65520 stays within 65535, while 820 x 80 = 65600 does not.
        CIndexedGeometry fg(nullptr, true);
        CFrondEngine e;
        e.m_eFrondType = 0;
        for (int i = 0; i < c.guides; ++i) add_guide(e, 20);
        if (c.fits) {
            EXPECT_NO_THROW(e.Compute(&fg, &lighting));
            EXPECT_EQ(fg.GetVertexCount(), 65520);
        } else {
            EXPECT_THROW(e.Compute(&fg, &lighting), ZovRuntimeError);
        }
    }
}

TEST(FrondGeometry, TextureRemapFlipsV) {
    CIndexedGeometry g(nullptr, true);
    CLightingEngine lighting;
    CFrondEngine e;
    e.m_eFrondType = 0;
    e.m_nNumBlades = 1;
    add_guide(e, 2);
    e.Compute(&g, &lighting);
    // Four corners as u, v pairs. The remap rewrites coordinates that already exist, so Compute
    // has to run first.
    const float map[8] = {1, 1, 0, 1, 0, 0, 1, 0};
    e.SetTextureCoords(&g, 0, map, true);
    const auto& uv = g.m_avVertexTexCoords[0];
    // Vertex A of the last point had (1, 1): u = 1, v = (-1 - 0) * 1 + 0.
    EXPECT_EQ(uv[4], 1.0f);
    EXPECT_EQ(uv[5], -1.0f);
}
