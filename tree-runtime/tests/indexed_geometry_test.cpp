/*
 * Builds small CIndexedGeometry objects by hand and checks the arrays that come out, from single
 * vertex attributes through strip joining to wind deformation on the CPU. Vertices enter through
 * the Add methods, strips refer to them by index within a level, and CombineStrips or Finish then
 * turns the strips into what the getters return. lod_indices reads a level back as one flat list,
 * so expected strips can be written out literally. The texture flip and the memory preference are
 * process-wide, so a test that changes one puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "durizirir/indexed_geometry.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"

using namespace durizirir;

namespace {
// Vertex i enters as (i, 10 + i, 20 + i) and is stored as (-i, 20 + i, 10 + i), so vertex 5
// becomes (-5, 25, 15). The value ranges of the axes stay apart for the small counts used here,
// which makes a swapped axis show up in the extents.
void add_vertices(CIndexedGeometry& g, int n) {
    for (int i = 0; i < n; ++i) {
        const float p[3] = {static_cast<float>(i), 10.0f + i, 20.0f + i};
        g.AddVertexCoord(p);
    }
}

std::vector<int> lod_indices(const CIndexedGeometry& g, int lod) {
    int count = 0;
    // Each strip has two entries here, a start and a length, both counted in the index array that
    // the whole level shares: the pair {3, 4} stands for strips[3] to strips[6].
    const int* ranges = g.GetStripInfo(lod, count);
    if (ranges == nullptr) return {};
    const int* strips = g.GetStrips(lod);
    if (strips == nullptr) return {};
    std::vector<int> out;
    for (int s = 0; s < count; ++s)
        for (int k = 0; k < ranges[2 * s + 1]; ++k) out.push_back(strips[ranges[2 * s] + k]);
    return out;
}

// Turns the flip off again on every way out of the scope. The destructor sets false and not the
// earlier value, so these scopes cannot be nested.
struct FlipScope {
    FlipScope() { CRurizIzavER::SetTextureFlip(true); }
    ~FlipScope() { CRurizIzavER::SetTextureFlip(false); }
};
}  // namespace

TEST(TreeIndexedGeometry, ConvertsIntoTheOutputFrame) {
    CIndexedGeometry g(nullptr, false);
    const float p[3] = {1.0f, 2.0f, 3.0f};
    g.AddVertexCoord(p);
    // The flag picks the frame: false stores (1, 2, 3) untouched, while true negates x and swaps y
    // with z, giving (-1, 3, 2) as for a position. Both normals go into the same array, one after
    // the other.
    g.AddVertexNormal(p, false);
    g.AddVertexNormal(p, true);
    g.AddVertexTangent(p);
    EXPECT_EQ(g.GetVertexCount(), 1);
    EXPECT_EQ(std::vector<float>(g.GetVertexCoord(0), g.GetVertexCoord(0) + 3), (std::vector<float>{-1, 3, 2}));
    EXPECT_EQ(std::vector<float>(g.m_vVertexNormals.begin(), g.m_vVertexNormals.end()),
              (std::vector<float>{1, 2, 3, -1, 3, 2}));
    EXPECT_EQ(g.m_vVertexTangents[0], -1.0f);
    EXPECT_EQ(g.m_vLodFadeHints[0], 1.0f);
    EXPECT_TRUE(g.m_vOrigVertexCoords.empty());
}

TEST(TreeIndexedGeometry, PacksColoursByAddingParts) {
    CIndexedGeometry g(nullptr, false);
    struct Case {
        float rgb[3];
        std::uint32_t packed;
    };
    // Red sits in the lowest byte and alpha is full. Parts are scaled by 255 and truncated, so 0.5
    // gives 127 or 0x7F. They are added without a clamp: a red of 2.0 is 510 or 0x1FE, whose upper
    // bit carries into the green byte.
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f}, 0xFF007FFFu},
        {{0.0f, 0.0f, 0.0f}, 0xFF000000u},
        {{2.0f, 0.0f, 0.0f}, 0xFF0001FEu},
        {{1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(g.ColorFloatsToUInt(c.rgb), c.packed);
    // No packed value is expected for parts that are huge or not a number; the call only has to
    // return.
    const float odd[3] = {1e30f, -1e30f, std::nanf("")};
    (void)g.ColorFloatsToUInt(odd);
}

TEST(TreeIndexedGeometry, LayerZeroIsWrittenAtTheCursor) {
    FlipScope flip;
    CIndexedGeometry g(nullptr, true);
    const float a[2] = {0.25f, 0.5f};
    // The tests move the cursor themselves. Layer 0 writes its pair at twice this index and grows
    // the array only when the vertex is new.
    g.m_nVertexIndex = 0;
    g.AddVertexTexCoord(CRurizIzavER::TL_DIFFUSE, a, 3);
    EXPECT_EQ(g.m_avVertexTexCoords[0].size(), 2u);
    EXPECT_EQ(g.m_avVertexTexCoords[0][1], -0.5f);
    // The flip negates v in the output array only; the retained copy keeps the value as it was
    // given.
    EXPECT_EQ(g.m_vRetainedTexCoords[1], 0.5f);
    EXPECT_EQ(g.m_vTexIndices[0], 3);

    g.m_nVertexIndex = 1;
    g.AddVertexTexCoord(CRurizIzavER::TL_DIFFUSE, a, 3);
    EXPECT_EQ(g.m_avVertexTexCoords[0].size(), 4u);
    // Back at vertex 0: overwritten, not appended.
    const float b[2] = {0.75f, 0.125f};
    g.m_nVertexIndex = 0;
    g.AddVertexTexCoord(CRurizIzavER::TL_DIFFUSE, b, 3);
    EXPECT_EQ(g.m_avVertexTexCoords[0].size(), 4u);
    EXPECT_EQ(g.m_avVertexTexCoords[0][0], 0.75f);
    // Other layers only append.
    g.AddVertexTexCoord(CRurizIzavER::TL_DETAIL, b);
    // The cursor has stayed at 0 for both calls, so a size of 4 shows that this layer ignores it.
    g.AddVertexTexCoord(CRurizIzavER::TL_DETAIL, b);
    EXPECT_EQ(g.m_avVertexTexCoords[1].size(), 4u);

    // Remapping into a frond map touches only vertices of that map.
    const float map[8] = {1.0f, 1.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.5f};
    g.m_nVertexIndex = 0;
    // Vertex 0 was added with texture index 3, so a remap for index 2 must leave it alone.
    g.ChangeTexCoord(2, map);
    EXPECT_EQ(g.m_avVertexTexCoords[0][0], 0.75f);
    // The map spans 0.5 to 1 on both axes, so u becomes 0.5 * 0.75 + 0.5 = 0.875 and v becomes 0.5
    // * 0.125 + 0.5 = 0.5625. The v used is the retained 0.125; the flipped -0.125 would give
    // 0.4375.
    g.ChangeTexCoord(3, map);
    EXPECT_FLOAT_EQ(g.m_avVertexTexCoords[0][0], (1.0f - 0.5f) * 0.75f + 0.5f);
    EXPECT_FLOAT_EQ(g.m_avVertexTexCoords[0][1], (1.0f - 0.5f) * 0.125f + 0.5f);
    // A cursor with nothing behind it changes nothing.
    g.m_nVertexIndex = 9;
    g.ChangeTexCoord(3, map);
    EXPECT_EQ(g.m_avVertexTexCoords[0].size(), 4u);
}

TEST(TreeIndexedGeometry, WindWeightsAndMatrixWindow) {
    CWindEngine wind;
    wind.m_nLocalMatrixStart = 2;
    wind.m_nLocalMatrixSpan = 3;
    CIndexedGeometry g(&wind, false);
    const float weights[] = {0.25f, -1.0f, 2.0f};
    // A weight is clamped to 0..1 and stored as one minus itself, so 0.25 gives 0.75, -1 gives 1
    // and 2 gives 0. The matrix number is wrapped into the window of the wind engine: 7 % 3 + 2 =
    // 3.
    for (float w : weights) g.AddVertexWind1(w, 7);
    EXPECT_EQ(g.m_vWind1Weights[0], 0.75f);
    EXPECT_EQ(g.m_vWind1Weights[1], 1.0f);
    EXPECT_EQ(g.m_vWind1Weights[2], 0.0f);
    EXPECT_EQ(g.m_vWind1Matrices[0], 3);
    // A window that starts at 255 runs past one byte: 45 % 4 + 255 = 256, which is stored as 0.
    wind.m_nLocalMatrixStart = 255;
    wind.m_nLocalMatrixSpan = 4;
    g.AddVertexWind2(0.0f, 301 & 0xFF);
    EXPECT_EQ(g.m_vWind2Matrices[0], (255 + 45 % 4) & 0xFF);
}

TEST(TreeIndexedGeometry, CombineStripsJoinsWithDegenerates) {
    struct Case {
        bool parity;
        std::vector<int> expected;
        int triangles;
    };
    // Joining repeats the last index of one strip and the first of the next, so 3 + 2 + 4 = 9.
    // Winding alternates along a strip, and the first strip has an odd length, so the second would
    // begin at the odd position 5. With parity on, one more 2 moves it to position 6 and keeps its
    // winding. Triangles are the length minus two, with the degenerate ones counted.
    const Case cases[] = {
        {false, {0, 1, 2, 2, 3, 3, 4, 5, 6}, 7},
        {true, {0, 1, 2, 2, 2, 3, 3, 4, 5, 6}, 8},
    };
    for (const Case& c : cases) {
        CIndexedGeometry g(nullptr, false);
        add_vertices(g, 7);
        g.SetNumLodLevels(1);
        const int a[] = {0, 1, 2};
        const int b[] = {3, 4, 5, 6};
        g.AddStrip(0, a, 3);
        g.AddStrip(0, b, 4);
        EXPECT_EQ(g.CompositeLength(0, c.parity), static_cast<int>(c.expected.size()));
        g.CombineStrips(c.parity);
        EXPECT_EQ(lod_indices(g, 0), c.expected);
        EXPECT_EQ(g.GetTriangleCount(0), c.triangles);
    }
}

TEST(TreeIndexedGeometry, CombineSkipsEmptyStrips) {
    CIndexedGeometry g(nullptr, false);
    add_vertices(g, 7);
    g.SetNumLodLevels(3);
    const int a[] = {0, 1, 2};
    const int b[] = {3, 4, 5, 6};
    // An empty strip between two others joins nothing and leaves no hole.
    g.AddStrip(0, a, 3);
    g.AddStrip(0, a, 0);
    g.AddStrip(0, b, 4);
    g.AddStrip(0, a, 0);
    g.AddStrip(1, nullptr, 0);
    EXPECT_EQ(g.CompositeLength(0, false), 9);
    g.CombineStrips(false);
    EXPECT_EQ(lod_indices(g, 0), (std::vector<int>{0, 1, 2, 2, 3, 3, 4, 5, 6}));
    // Starts at -1 to prove that the call writes a zero even when it returns null.
    int count = -1;
    EXPECT_EQ(g.GetStripInfo(1, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g.GetTriangleCount(1), 0);
    EXPECT_EQ(g.GetStripInfo(2, count), nullptr);

    // Without vertices nothing is merged.
    CIndexedGeometry bare(nullptr, false);
    bare.SetNumLodLevels(1);
    bare.AddStrip(0, a, 3);
    bare.AddStrip(0, a, 3);
    bare.CombineStrips(false);
    // This call also refreshes count, which the next line reads; both strips are still separate.
    EXPECT_EQ(bare.GetStripInfo(0, count) != nullptr, true);
    EXPECT_EQ(count, 2);
}

TEST(TreeIndexedGeometry, FinishBuildsTheOutputTables) {
    CIndexedGeometry g(nullptr, false);
    add_vertices(g, 6);
    g.SetNumLodLevels(2);
    const int five[] = {0, 1, 2, 3, 4};
    const int two[] = {4, 5};
    g.AddStrip(0, five, 5);
    g.AddStrip(0, two, 2);
    // Unlike CombineStrips, Finish keeps an empty strip as an entry, with length 0 and a null
    // pointer.
    g.AddStrip(1, nullptr, 0);
    g.Finish();
    EXPECT_EQ(g.GetNumStrips()[0], 2);
    EXPECT_EQ(g.GetNumStrips()[1], 1);
    EXPECT_EQ(g.GetStripLengths()[0][0], 5);
    EXPECT_EQ(g.GetStripLengths()[0][1], 2);
    EXPECT_EQ(g.GetStripPointers()[0][1][0], 4);
    EXPECT_EQ(g.GetStripLengths()[1][0], 0);
    EXPECT_EQ(g.GetStripPointers()[1][0], nullptr);
    // Five indices make three triangles and two indices make none. The two lines after next ask
    // for levels outside 0..1 and get 0.
    EXPECT_EQ(g.GetTriangleCount(0), 3);
    EXPECT_EQ(g.GetTriangleCount(1), 0);
    EXPECT_EQ(g.GetTriangleCount(-1), 0);
    EXPECT_EQ(g.GetTriangleCount(2), 0);

    // Extents cover only what level 0 uses.
    const float far[3] = {1000.0f, 0.0f, 0.0f};
    g.AddVertexCoord(far);
    stRegion box;
    g.ComputeExtents(box);
    // Vertex 5 sets the -5, although it appears only in the strip that is too short to draw. The
    // far vertex would have pulled x down to -1000, but no strip names it.
    EXPECT_EQ(box.m_cMin, stVec(-5.0f, 20.0f, 10.0f));
    EXPECT_EQ(box.m_cMax, stVec(0.0f, 25.0f, 15.0f));
}

TEST(TreeIndexedGeometry, WindDeformsOnlyTheRequestedLevelOnce) {
    CWindEngine wind;
    wind.m_nLocalMatrixSpan = 2;
    CWindEngine::SetNumWindMatrices(2);
    // The matrices are static members, shared by every wind engine, and two of them are needed for
    // index 1 to exist.
    CWindEngine::m_cWindMatrices.m_pMatrices[1].Translate(10.0f, 0.0f, 0.0f);

    CIndexedGeometry g(&wind, false);
    g.m_bWindData = true;
    g.m_eWindMethod = CRurizIzavER::WIND_CPU;
    add_vertices(g, 3);
    for (int i = 0; i < 3; ++i) {
        g.AddVertexWind1(0.5f, 1);  // half way to the translated matrix
        g.AddVertexWind2(1.0f, 0);  // weight 0
    }
    g.SetNumLodLevels(2);
    // Each vertex appears twice, yet it must be moved by 5 just once: vertex 0 goes from 0 to 5
    // and vertex 1 from -1 to 4.
    const int strip[] = {0, 1, 1, 0};
    g.AddStrip(0, strip, 4);
    EXPECT_FALSE(g.ComputeWindEffect(0));  // a new geometry is current
    g.m_bWindEffectCurrent = false;
    EXPECT_TRUE(g.ComputeWindEffect(0));
    EXPECT_FLOAT_EQ(g.GetVertexCoord(0)[0], 5.0f);
    EXPECT_FLOAT_EQ(g.GetVertexCoord(1)[0], 4.0f);
    EXPECT_FLOAT_EQ(g.GetVertexCoord(2)[0], -2.0f);  // not in level 0
    // The call before marked the positions as current, so this one does no work until the flag is
    // cleared again.
    EXPECT_FALSE(g.ComputeWindEffect(0));
    EXPECT_FLOAT_EQ(g.GetVertexCoord(0)[0], 5.0f);
    // A level out of range moves nothing but marks the positions current.
    g.m_bWindEffectCurrent = false;
    EXPECT_TRUE(g.ComputeWindEffect(7));
    EXPECT_TRUE(g.m_bWindEffectCurrent);

}

TEST(TreeIndexedGeometry, ReservesAheadWhenAsked) {
    // The geometry lives in an inner block so that its arrays are freed before the counter is
    // compared with this value.
    const std::int64_t before = g_sMemoryUsed;
    CRurizIzavER::SetMemoryPreference(CRurizIzavER::MP_RESERVE_AHEAD);
    {
        CIndexedGeometry g(nullptr, false);
        EXPECT_GE(g.m_vVertexCoords.capacity(), 15000u);
        g.SetNumLodLevels(2);
        EXPECT_GE(g.m_vStripIndices[1].capacity(), 2000u);
    }
    CRurizIzavER::SetMemoryPreference(CRurizIzavER::MP_GROW_ON_DEMAND);
    EXPECT_EQ(g_sMemoryUsed, before);
    // Built after the preference was put back, since the constructor is where the first arrays are
    // reserved.
    CIndexedGeometry lean(nullptr, false);
    EXPECT_EQ(lean.m_vVertexCoords.capacity(), 0u);
}
