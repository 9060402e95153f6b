// The C shim: its call sequence and failure records over a fake runtime, the
// strip and leaf flattening on hand-made geometry, and the linked runtime on
// synthetic tree files.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "spt_shim_core.hpp"
#include "tree_fixtures.hpp"
#include "yeln_durizirir/spt_shim.h"

namespace {

using yeln_durizirir::shim::SGeometry;

// Lets a unique_ptr release records through the C interface's own free function, so a failed
// ASSERT that leaves a test early still frees the record. A unique_ptr does not call its deleter
// for null.
struct ResultDeleter {
    void operator()(SptDecodeResult* r) const { spt_decode_result_free(r); }
};
using Result = std::unique_ptr<SptDecodeResult, ResultDeleter>;

// What the fake runtime does, set by each test.
struct Script {
    // One text per runtime call, in call order, with the arguments written into it. The tests
    // compare these texts exactly, so changing a wording in FakeTree means changing the expected
    // lists too.
    std::vector<std::string> calls;
    bool load_ok = true;
    bool compute_ok = true;
    // Returned by GetCurrentError. Null means the runtime has no text to offer, and the shim then
    // reports its own message.
    const char* error = nullptr;
    // Runs after the call has been logged, so a call that throws still appears in the list.
    std::function<void(const std::string&)> on_call;  // may throw
    SGeometry geometry;
    std::size_t card_count = 0;
    // Minimum corner first, then maximum. All six values differ, so a swapped or shifted copy
    // would show.
    float bounds[6] = {-1, -2, -3, 1, 2, 3};
};
// The shim constructs the tree itself and some runtime calls are static, so the script cannot be
// handed in as an argument. It must be set before a decode, since each fake call reads through it
// without a null check.
Script* g_script = nullptr;

// The shim takes the runtime as a template parameter, so this class needs no base class; its
// nested types and member names only have to fit what the template uses.
struct FakeTree {
    using ELightingMethod = int;
    // An unscoped enum converts to int by itself, which lets std::to_string write the wind methods
    // as numbers.
    enum EWindMethod : int { WIND_FIRST = 0 };

    static void note(const std::string& call) {
        g_script->calls.push_back(call);
        if (g_script->on_call) g_script->on_call(call);
    }
    // When on_call throws here the object was never fully constructed, so C++ does not run the
    // destructor and no "destroy" is logged.
    FakeTree() { note("construct"); }
    // Logs directly instead of through note, because on_call may throw and an exception leaving a
    // destructor ends the program.
    ~FakeTree() { g_script->calls.push_back("destroy"); }
    static void SetNumWindMatrices(int n) { note("wind matrices " + std::to_string(n)); }
    static void SetDropToBillboard(bool b) { note(std::string("drop to billboard ") + (b ? "on" : "off")); }
    static const char* GetCurrentError() { return g_script->error; }
    // The bytes are ignored; only the size is logged, and the script decides whether the load
    // succeeds.
    bool LoadTree(const unsigned char*, unsigned int size) {
        note("load " + std::to_string(size));
        return g_script->load_ok;
    }
    void SetBranchLightingMethod(int m) { note("branch lighting " + std::to_string(m)); }
    void SetLeafLightingMethod(int m) { note("leaf lighting " + std::to_string(m)); }
    void SetFrondLightingMethod(int m) { note("frond lighting " + std::to_string(m)); }
    void SetBranchWindMethod(EWindMethod m) { note("branch wind " + std::to_string(m)); }
    void SetLeafWindMethod(EWindMethod m) { note("leaf wind " + std::to_string(m)); }
    void SetFrondWindMethod(EWindMethod m) { note("frond wind " + std::to_string(m)); }
    void SetLeafRockingState(bool b) { note(std::string("rocking ") + (b ? "on" : "off")); }
    bool Compute(const float* transform, unsigned int seed, bool composite) {
        // The transform is never dereferenced. Only whether it is null goes into the log, so
        // "compute null 1 composite" pins the missing matrix, the seed and the composite flag
        // together.
        note(std::string("compute ") + (transform == nullptr ? "null " : "matrix ") + std::to_string(seed) +
             (composite ? " composite" : ""));
        return g_script->compute_ok;
    }
    void ComputeWindEffects(bool a, bool b, bool c) {
        note(a && b && c ? "wind effects all" : "wind effects some");
    }
    // std::to_string writes a float with six decimals, hence "lod 0.000000" in the expected calls.
    void SetLodLevel(float l) { note("lod " + std::to_string(l)); }
    // The geometry handed over still points into the arrays of the test's fixtures, so these must
    // live until the decode returns.
    void GetGeometry(SGeometry& g, unsigned int mask) {
        note("geometry " + std::to_string(mask));
        g = g_script->geometry;
    }
    void GetBoundingBox(float* b) const {
        note("bounds");
        std::copy(std::begin(g_script->bounds), std::end(g_script->bounds), b);
    }
    // The leaf level holds its cards as a bare pointer without a length. This count is the limit
    // the card indices are checked against, and a test can set it below the real array size to
    // provoke a refusal.
    std::size_t leaf_card_count(const SGeometry::SLeaf&) const { return g_script->card_count; }
};

class FakeShim : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so every test starts from a default
    // script.
    void SetUp() override { g_script = &script; }
    void TearDown() override { g_script = nullptr; }
    // The array holds three bytes, so len must not exceed 3. Negative values are allowed, to test
    // the refusal.
    Result decode(std::int32_t len = 3) {
        static const std::uint8_t bytes[3] = {1, 2, 3};
        return Result(yeln_durizirir::shim::spt_decode_using<FakeTree>(bytes, len));
    }
    Script script;
};

// What a failed record must look like: no pointer a caller could follow, counts of 0 and zeroed
// bounds, even if some parts had been extracted before the failure.
void expect_no_geometry(const SptDecodeResult& r) {
    for (const CMeshBuffers* b : {&r.branches, &r.fronds, &r.leaves}) {
        EXPECT_EQ(b->positions, nullptr);
        EXPECT_EQ(b->indices, nullptr);
        EXPECT_EQ(b->vertex_count, 0);
    }
    EXPECT_EQ(r.card_centers, nullptr);
    EXPECT_EQ(r.card_vertex_count, 0);
    for (float f : r.bounds) EXPECT_EQ(f, 0.0f);
}

TEST_F(FakeShim, DrivesTheRuntimeInTheFixedOrder) {
    Result r = decode();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 1);
    EXPECT_EQ(r->error, nullptr);
    // The matrix count is a static setting made before the tree exists, and "destroy" comes last,
    // after geometry and bounds were fetched. The whole list is compared, so an extra, missing or
    // moved call fails the test.
    const std::vector<std::string> expected = {"wind matrices 4",
                                               "construct",
                                               "load 3",
                                               "branch lighting 0",
                                               "leaf lighting 0",
                                               "frond lighting 0",
                                               "branch wind 0",
                                               "leaf wind 0",
                                               "frond wind 0",
                                               "rocking on",
                                               "drop to billboard on",
                                               "compute null 1 composite",
                                               "wind effects all",
                                               "lod 0.000000",
                                               "geometry 7",
                                               "bounds",
                                               "destroy"};
    EXPECT_EQ(script.calls, expected);
    EXPECT_EQ(r->bounds[0], -1.0f);
    EXPECT_EQ(r->bounds[5], 3.0f);
}

TEST_F(FakeShim, RuntimeFailuresAndExceptionsBecomeFailedRecords) {
    struct Case {
        const char* name;
        bool load_ok;
        bool compute_ok;
        const char* runtime_text;
        // Must equal a logged call text exactly, arguments included. An empty string matches no
        // call, so those rows do not throw.
        std::string throw_at;
        bool throw_standard;
        std::string expected;
    };
    const Case cases[] = {
        {"load with text", false, true, "not a tree file", "", true, "not a tree file"},
        {"load without text", false, true, nullptr, "", true, "LoadTree failed"},
        {"compute with text", true, false, "no branches", "", true, "no branches"},
        {"compute without text", true, false, nullptr, "", true, "Compute failed"},
        {"load throws", true, true, nullptr, "load 3", true, "bad tree stream"},
        {"geometry throws", true, true, nullptr, "geometry 7", true, "bad tree stream"},
        {"construct throws other", true, true, nullptr, "construct", false,
         "the tree runtime threw an unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assignment replaces the contents but not the object, so g_script stays valid while the
        // log and callback of the previous row are dropped.
        script = Script{};
        script.load_ok = c.load_ok;
        script.compute_ok = c.compute_ok;
        script.error = c.runtime_text;
        const std::string at = c.throw_at;
        const bool standard = c.throw_standard;
        // The captures are copies, so the stored callback does not depend on the locals of this
        // loop pass.
        script.on_call = [at, standard](const std::string& call) {
            if (call != at) return;
            if (standard) throw std::runtime_error("bad tree stream");
            // An int does not derive from std::exception, so this reaches the handler for unknown
            // exceptions and its fixed text.
            throw 42;
        };
        Result r = decode();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ok, 0);
        ASSERT_NE(r->error, nullptr);
        EXPECT_EQ(std::string(r->error), c.expected);
        expect_no_geometry(*r);
        // A tree object that was made is always destroyed.
        if (c.throw_at != "construct") {
            EXPECT_EQ(script.calls.back(), "destroy");
        }
    }
}

TEST_F(FakeShim, RefusesANegativeLengthWithoutTouchingTheRuntime) {
    Result r = decode(-1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 0);
    // An empty log shows that the refusal comes before even the static matrix call, the first one
    // of a normal decode.
    EXPECT_TRUE(script.calls.empty());
}

// Strip geometry with two levels; the second holds the longest strip.
struct StripFixture {
    std::vector<float> coords, normals, uvs, wind;
    // Level 0 has one strip and level 1 has two. Lengths are looked up as lens[level][strip] and
    // indices as strips[level][strip][position], so these tables must agree in size with the
    // counts.
    std::vector<int> counts{1, 2};
    std::vector<int> lengths0{3}, lengths1{6, 2};
    // The repeated 3 in strip1a is a degenerate join of the kind used to link strips. The highest
    // index is 5, so a full set needs six vertices.
    std::vector<int> strip0{0, 1, 2}, strip1a{0, 1, 2, 3, 3, 4}, strip1b{4, 5};
    std::vector<const int*> lens, strips0, strips1;
    std::vector<const int* const*> strips;

    // The strips stay the same whatever the vertex count, so a small count makes some indices
    // point past the end. Vertex i lies at (i, i / 2, -i).
    explicit StripFixture(int vertices) {
        for (int i = 0; i < vertices; ++i) {
            coords.insert(coords.end(), {float(i), 0.5f * float(i), -float(i)});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {0.1f * float(i), 0.2f});
            wind.push_back(0.25f);
        }
        // The tables point into this object's own vectors, so they are built after those are
        // filled. A copied fixture would still point into the original.
        lens = {lengths0.data(), lengths1.data()};
        strips0 = {strip0.data()};
        strips1 = {strip1a.data(), strip1b.data()};
        strips = {strips0.data(), strips1.data()};
    }
    // Lends pointers without copying, so the fixture must outlive the result. Changing a strip
    // value in place shows up in a view already made.
    SGeometry::SIndexed indexed() const {
        SGeometry::SIndexed s;
        s.m_nNumLods = 2;
        s.m_pNumStrips = counts.data();
        s.m_pStripLengths = lens.data();
        s.m_pStrips = strips.data();
        s.m_nNumVertices = static_cast<int>(coords.size() / 3);
        s.m_pCoords = coords.data();
        s.m_pNormals = normals.data();
        s.m_pWindWeights1 = wind.data();
        s.m_pTexCoords[0] = uvs.data();
        return s;
    }
};

TEST(StripFlattening, LongestLevelBecomesAlternatingTriangles) {
    // Level 1 is the one used, because its longest strip has 6 indices against 3 in level 0.
    StripFixture f(6);
    yeln_durizirir::shim::MeshBuilder out;
    // The return value is an optional error text, so false means success.
    ASSERT_FALSE(yeln_durizirir::shim::extract_indexed_lod0(f.indexed(), out, "branch"));
    // Six indices give four triangles, odd ones with their last two swapped,
    // the degenerate join included; the strip of two gives none.
    EXPECT_EQ(out.indices, (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2, 2, 3, 3, 3, 4, 3}));
    EXPECT_EQ(out.positions.size(), 18u);
    EXPECT_EQ(out.anchors, out.positions);
    EXPECT_EQ(out.wind_weights, std::vector<float>(6, 0.25f));
    // Vertex 4 keeps its u at index 2 * 4 = 8, and the fixture gave it 0.1 * 4 = 0.4.
    EXPECT_FLOAT_EQ(out.uvs[2 * 4], 0.4f);
    EXPECT_TRUE(out.leaf_tangents.empty());
}

TEST(StripFlattening, MissingStreamsGetDefaultsAndBadIndicesRefuseTheTree) {
    StripFixture f(6);
    SGeometry::SIndexed s = f.indexed();
    // Each stream may be null on its own: normals then default to (0, 1, 0), uvs and wind weights
    // to 0, still sized for all six vertices.
    s.m_pNormals = nullptr;
    s.m_pTexCoords[0] = nullptr;
    s.m_pWindWeights1 = nullptr;
    yeln_durizirir::shim::MeshBuilder out;
    ASSERT_FALSE(yeln_durizirir::shim::extract_indexed_lod0(s, out, "branch"));
    EXPECT_EQ(std::vector<float>(out.normals.begin(), out.normals.begin() + 3),
              (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(out.uvs, std::vector<float>(12, 0.0f));
    EXPECT_EQ(out.wind_weights, std::vector<float>(6, 0.0f));

    // Four vertices: the strip value 4 lies past them.
    StripFixture small(4);
    yeln_durizirir::shim::MeshBuilder refused;
    // The part name passed in begins the message. In strip 0 of the longest level, 0, 1, 2, 3, 3
    // fit four vertices and the final 4 is the first that does not.
    const auto error = yeln_durizirir::shim::extract_indexed_lod0(small.indexed(), refused, "frond");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("frond strip 0 holds index 4"), std::string::npos) << *error;
    // Writing in place keeps the vector's buffer, so the strip table built in the constructor sees
    // the -1. A negative index is refused like one that is too large.
    f.strip1a[2] = -1;
    yeln_durizirir::shim::MeshBuilder negative;
    EXPECT_TRUE(yeln_durizirir::shim::extract_indexed_lod0(f.indexed(), negative, "branch"));
}

// One leaf level over three cards: a mesh card, a plain card and a card
// without texture coordinates.
struct LeafFixture {
    std::vector<float> centers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // One card number per leaf: leaves 0 and 2 use the plain card 1, leaf 1 uses the empty card 2
    // and leaf 3 uses the mesh card 0.
    std::vector<unsigned char> card_of{1, 2, 1, 0};
    std::vector<float> wind{0.5f, 0.6f, 0.7f, 0.8f};
    std::vector<float> card_uv{0, 0, 1, 0, 1, 1, 0, 1};
    // One vertex at the origin, one along x and one along z. The z vertex reveals the axis change,
    // as it must land along y.
    std::vector<float> mesh_coords{0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> mesh_uvs{0, 0, 1, 0, 0, 1};
    std::vector<int> mesh_indices{0, 1, 2};
    std::vector<float> v1, v2, v3;
    SGeometry::SLeaf::SMesh mesh;
    SGeometry::SLeaf::SCard cards[3];

    LeafFixture() {
        mesh.m_nNumVertices = 3;
        mesh.m_pCoords = mesh_coords.data();
        mesh.m_pTexCoords = mesh_uvs.data();
        mesh.m_nNumIndices = 3;
        mesh.m_pIndices = mesh_indices.data();
        // The card points at the member, so a test that edits the mesh after construction changes
        // what the card sees.
        cards[0].m_pMesh = &mesh;
        cards[1].m_fWidth = 2.0f;
        cards[1].m_fHeight = 3.0f;
        // Pivots 0.75 and 0.25 are expected as 0.25 and -0.25, their offsets from 0.5.
        cards[1].m_afPivotPoint[0] = 0.75f;
        cards[1].m_afPivotPoint[1] = 0.25f;
        // Given in degrees and expected in radians: 180 becomes pi and -90 becomes -pi / 2.
        cards[1].m_afAngleOffsets[0] = 180.0f;
        cards[1].m_afAngleOffsets[1] = -90.0f;
        cards[1].m_pTexCoords = card_uv.data();
        // Card 2 has neither mesh nor texture coordinates.
    }
    // The struct carries the number of leaves but not of cards, which is why extract_leaves takes
    // the card count separately.
    SGeometry::SLeaf leaf() const {
        SGeometry::SLeaf l;
        l.m_nNumLeaves = 4;
        l.m_pLeafCardIndices = card_of.data();
        l.m_pCenterCoords = centers.data();
        l.m_pWindWeights1 = wind.data();
        l.m_pCards = cards;
        return l;
    }
};

TEST(LeafFlattening, CardsAndMeshLeavesFollowTheirCards) {
    LeafFixture f;
    yeln_durizirir::shim::MeshBuilder meshes;
    yeln_durizirir::shim::CardLeafBuilder cards;
    ASSERT_FALSE(yeln_durizirir::shim::extract_leaves(f.leaf(), 3, meshes, cards));
    // Leaves 0 and 2 are cards; leaf 1 (card 2) adds nothing and does not
    // shift the second card's indices.
    ASSERT_EQ(cards.centers.size(), 24u);
    // Each card makes two triangles over its four corners, 0 1 2 and 0 2 3. The second card starts
    // at vertex 4, so its indices are the same pattern plus 4.
    EXPECT_EQ(cards.indices, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cards.data[3 * k + 0], 2.0f);
        EXPECT_EQ(cards.data[3 * k + 1], 3.0f);
        EXPECT_EQ(cards.data[3 * k + 2], float(k));
        // Vertices 4 to 7 belong to the second card, made from leaf 2, whose centre has x = 7.
        EXPECT_EQ(cards.centers[3 * (4 + k)], 7.0f);
        // The first rotation slot carries the leaf's wind weight, 0.5 for leaf 0; the angles
        // follow it.
        EXPECT_FLOAT_EQ(cards.rotation[4 * k + 0], 0.5f);
        EXPECT_FLOAT_EQ(cards.rotation[4 * k + 1], 3.1415927f);
        EXPECT_FLOAT_EQ(cards.rotation[4 * k + 2], -3.1415927f / 2.0f);
        EXPECT_FLOAT_EQ(cards.pivot[4 * k + 0], 0.25f);
        EXPECT_FLOAT_EQ(cards.pivot[4 * k + 1], -0.25f);
        EXPECT_EQ(cards.uvs[2 * k], f.card_uv[2 * k]);
    }
    // Leaf 3 is a mesh leaf: without orientation arrays A = x, B = y and the
    // normal is -(A x B) = -z; vertices land at v.x A + v.y C + v.z B + centre.
    ASSERT_EQ(meshes.positions.size(), 9u);
    EXPECT_EQ(std::vector<float>(meshes.positions.begin(), meshes.positions.begin() + 3),
              (std::vector<float>{10, 11, 12}));
    // Vertex (1, 0, 0) moves along A: (10, 11, 12) + (1, 0, 0) = (11, 11, 12).
    EXPECT_EQ(std::vector<float>(meshes.positions.begin() + 3, meshes.positions.begin() + 6),
              (std::vector<float>{11, 11, 12}));
    // Vertex (0, 0, 1) moves along B, which is y: (10, 11, 12) + (0, 1, 0) = (10, 12, 12).
    EXPECT_EQ(std::vector<float>(meshes.positions.begin() + 6, meshes.positions.end()),
              (std::vector<float>{10, 12, 12}));
    EXPECT_EQ(std::vector<float>(meshes.normals.begin(), meshes.normals.begin() + 3),
              (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(meshes.indices, (std::vector<std::int32_t>{0, 1, 2}));
    // All three mesh vertices share the weight of their leaf, 0.8 for leaf 3.
    EXPECT_EQ(meshes.wind_weights, std::vector<float>(3, 0.8f));
}

TEST(LeafFlattening, BadCardOrMeshIndicesRefuseTheTree) {
    {
        LeafFixture f;
        yeln_durizirir::shim::MeshBuilder meshes;
        yeln_durizirir::shim::CardLeafBuilder cards;
        // Leaf 1 names card 2, past a card array of two.
        const auto e = yeln_durizirir::shim::extract_leaves(f.leaf(), 2, meshes, cards);
        ASSERT_TRUE(e);
        EXPECT_EQ(*e, "leaf 1 uses card 2 of 2");
    }
    {
        LeafFixture f;
        // The mesh has three vertices, so 2 is its last valid index and 3 is one past the end.
        f.mesh_indices[1] = 3;
        yeln_durizirir::shim::MeshBuilder meshes;
        yeln_durizirir::shim::CardLeafBuilder cards;
        EXPECT_TRUE(yeln_durizirir::shim::extract_leaves(f.leaf(), 3, meshes, cards));
    }
    {
        // Fewer than three mesh indices: vertices, no triangles.
        LeafFixture f;
        f.mesh.m_nNumIndices = 2;
        yeln_durizirir::shim::MeshBuilder meshes;
        yeln_durizirir::shim::CardLeafBuilder cards;
        ASSERT_FALSE(yeln_durizirir::shim::extract_leaves(f.leaf(), 3, meshes, cards));
        // Three vertices of three floats each are kept although nothing refers to them.
        EXPECT_EQ(meshes.positions.size(), 9u);
        EXPECT_TRUE(meshes.indices.empty());
    }
}

TEST_F(FakeShim, ABadCardIndexFailsTheWholeRecord) {
    LeafFixture leaves;
    StripFixture strips(6);
    // The script's geometry keeps a pointer to this local, so it has to stay in scope for both
    // decodes.
    const SGeometry::SLeaf level = leaves.leaf();
    // The branches are valid in both decodes, so the empty record after the first shows that one
    // bad leaf withholds the good parts too.
    script.geometry.m_sBranches = strips.indexed();
    script.geometry.m_nNumLeafLods = 1;
    script.geometry.m_pLeaves = &level;
    script.card_count = 2;
    Result r = decode();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ok, 0);
    EXPECT_STREQ(r->error, "leaf 1 uses card 2 of 2");
    expect_no_geometry(*r);

    script.calls.clear();
    // With the third card admitted the same geometry decodes, which shows that the count alone
    // caused the refusal.
    script.card_count = 3;
    Result good = decode();
    ASSERT_EQ(good->ok, 1);
    EXPECT_EQ(good->branches.vertex_count, 6);
    // The strip of six gives four triangles, so 4 * 3 = 12 indices.
    EXPECT_EQ(good->branches.index_count, 12);
    EXPECT_EQ(good->branches.leaf_tangents, nullptr);
    EXPECT_EQ(good->leaves.vertex_count, 3);
    // Two leaves use the plain card, giving 2 * 4 corners and 2 * 6 indices.
    EXPECT_EQ(good->card_vertex_count, 8);
    EXPECT_EQ(good->card_index_count, 12);
    EXPECT_EQ(good->fronds.positions, nullptr);
}

// Valid indices run from 0 to vertices - 1. With n = 0 the pointer is not read and the result is
// true.
bool indices_inside(const std::int32_t* p, std::int32_t n, std::int32_t vertices) {
    for (std::int32_t i = 0; i < n; ++i)
        if (p[i] < 0 || p[i] >= vertices) return false;
    return true;
}

TEST(RuntimeShim, DecodesASyntheticTree) {
    const auto bytes = tree_fixtures::tree_file();
    Result r(spt_decode(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ok, 1) << (r->error ? r->error : "");
    // Runs the linked runtime, whose exact counts are not fixed here; the checks cover what any
    // triangle list must satisfy.
    for (const auto* part : {&r->branches, &r->fronds}) {
        EXPECT_GT(part->vertex_count, 0);
        EXPECT_GT(part->index_count, 0);
        EXPECT_EQ(part->index_count % 3, 0);
        EXPECT_TRUE(indices_inside(part->indices, part->index_count, part->vertex_count));
        EXPECT_EQ(part->leaf_tangents, nullptr);
        for (std::int32_t i = 0; i < 3 * part->vertex_count; ++i)
            ASSERT_TRUE(std::isfinite(part->positions[i]));
    }
    EXPECT_GT(r->card_vertex_count, 0);
    EXPECT_EQ(r->card_vertex_count % 4, 0);
    // Four corners need six indices. The check above makes the vertex count a multiple of 4, so
    // the integer division loses nothing.
    EXPECT_EQ(r->card_index_count, r->card_vertex_count / 4 * 6);
    EXPECT_TRUE(indices_inside(r->card_indices, r->card_index_count, r->card_vertex_count));
    // The third card value is the corner number, which restarts at 0 for each card.
    for (std::int32_t v = 0; v < r->card_vertex_count; ++v) EXPECT_EQ(r->card_data[3 * v + 2], float(v % 4));
    // Strictly smaller on every axis, so the zeroed bounds of a failed record would not pass.
    for (int a = 0; a < 3; ++a) EXPECT_LT(r->bounds[a], r->bounds[3 + a]);
}

TEST(RuntimeShim, BrokenAndFrondlessFiles) {
    // Not a tree file: the runtime's own load text, nothing else set.
    const std::vector<std::uint8_t> junk(64, 0x5A);
    Result bad(spt_decode(junk.data(), static_cast<std::int32_t>(junk.size())));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->ok, 0);
    ASSERT_NE(bad->error, nullptr);
    // The wording belongs to the runtime, so the test asks only that there is some.
    EXPECT_GT(std::string(bad->error).size(), 0u);
    expect_no_geometry(*bad);

    // The first two arguments repeat the defaults to reach the third, which leaves the fronds out
    // of the file.
    const auto bytes = tree_fixtures::tree_file(4.0f, "leaf.dds", false);
    Result r(spt_decode(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    ASSERT_EQ(r->ok, 1) << (r->error ? r->error : "");
    EXPECT_GT(r->branches.vertex_count, 0);
    EXPECT_EQ(r->fronds.vertex_count, 0);
    EXPECT_EQ(r->fronds.index_count, 0);
    EXPECT_EQ(r->fronds.positions, nullptr);
    // The free function must accept null. This needs a direct call, because Result never passes
    // null to its deleter.
    spt_decode_result_free(nullptr);
}

}  // namespace
