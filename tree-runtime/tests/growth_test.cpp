/*
 * Grows small trees from fixed inputs and checks their geometry, child placement, forks, fronds,
 * roots, refused input and probe output. Most tests add levels to a Tree from the trunk outward,
 * run the engine's Compute, then read the branches below m_pRoot or the geometry that all branches
 * write into. Two tests call CBranch::Compute directly, which lets them choose the branch's
 * position on its parent. The frond engine pointer and the probe environment variables are shared
 * by the whole process, so a test that sets them must clear them before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "durizirir/branch.hpp"
#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/tree_engine.hpp"
#include "tree_kit.hpp"

using namespace durizirir;
using tree_kit::level;
using tree_kit::Tree;

namespace {

// Every strip index addresses a vertex, every normal is unit length, every
// position is finite and the per-vertex arrays agree in length.
void expect_sound_geometry(const CIndexedGeometry& g) {
    const int n = g.GetVertexCount();
    // A failing ASSERT leaves only this helper, so the calling test carries on after it.
    ASSERT_EQ(g.m_vVertexNormals.size(), static_cast<std::size_t>(n) * 3);
    ASSERT_EQ(g.m_vVertexTangents.size(), static_cast<std::size_t>(n) * 3);
    ASSERT_EQ(g.m_vLodFadeHints.size(), static_cast<std::size_t>(n));
    // Layer 0 and the last layer are left out of this length check.
    for (int l = 1; l < CIndexedGeometry::c_nNumTexLayers - 1; ++l)
        ASSERT_EQ(g.m_avVertexTexCoords[l].size(), static_cast<std::size_t>(n) * 2) << l;
    for (float f : g.m_vVertexCoords) ASSERT_TRUE(std::isfinite(f));
    for (int v = 0; v < n; ++v) {
        // Normals are packed three floats to a vertex, so vertex 2 starts at index 6.
        const float* p = &g.m_vVertexNormals[3 * static_cast<std::size_t>(v)];
        ASSERT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-4f) << v;
    }
    for (const auto& indices : g.m_vStripIndices)
        for (int i : indices) {
            ASSERT_GE(i, 0);
            ASSERT_LT(i, n);
        }
}

// A three-level tree with branches on the trunk and buds on the branches.
Tree& grow(Tree& t, float frequency = 1.0f) {
    // The frequency decides how many children the trunk bears; the default of 1 gives one. Compute
    // must come after all three levels have been added.
    t.add(level(1.0f, 0.05f, frequency, 4, 8));
    t.add(level(0.4f, 0.02f, 8.0f, 3, 6));
    t.add(level(0.05f, 0.01f, 0.0f, 1, 3));
    t.engine.Compute(0.5f);
    return t;
}

// Comparing bytes is stricter than comparing floats: 0 and -0 count as different, and two NaNs
// with the same bits count as equal.
std::vector<unsigned char> bytes_of(const st_vector<float>& v) {
    std::vector<unsigned char> out(v.size() * sizeof(float));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
    return out;
}

}  // namespace

TEST(Growth, SameSeedGivesTheSameTreeBitForBit) {
    Tree a;
    grow(a);
    Tree b;
    stRandom r;
    r.Reseed(42);  // whatever came before must not matter
    grow(b);
    // Without this check two empty trees would pass every comparison below.
    EXPECT_GT(a.geometry.GetVertexCount(), 0);
    EXPECT_EQ(bytes_of(a.geometry.m_vVertexCoords), bytes_of(b.geometry.m_vVertexCoords));
    EXPECT_EQ(bytes_of(a.geometry.m_vVertexNormals), bytes_of(b.geometry.m_vVertexNormals));
    EXPECT_EQ(bytes_of(a.geometry.m_avVertexTexCoords[0]), bytes_of(b.geometry.m_avVertexTexCoords[0]));
    // The loop indexes both lists by the levels of the first, so a differing count has to stop the
    // test here.
    ASSERT_EQ(a.geometry.m_vStripIndices.size(), b.geometry.m_vStripIndices.size());
    for (std::size_t l = 0; l < a.geometry.m_vStripIndices.size(); ++l)
        EXPECT_EQ(std::vector<int>(a.geometry.m_vStripIndices[l].begin(), a.geometry.m_vStripIndices[l].end()),
                  std::vector<int>(b.geometry.m_vStripIndices[l].begin(), b.geometry.m_vStripIndices[l].end()));

    Tree c;
    // The seed has to be set before grow, which already runs Compute. The different result shows
    // that the seed is really used, which the equal trees above could not prove.
    c.engine.SetSeed(99);
    grow(c);
    EXPECT_NE(bytes_of(a.geometry.m_vVertexCoords), bytes_of(c.geometry.m_vVertexCoords));
}

TEST(Growth, EveryOutputIsSound) {
    for (bool wind : {false, true}) {
        Tree t(wind);
        grow(t);
        // Fatal on purpose, because the next line reads through the pointer.
        ASSERT_NE(t.engine.m_pRoot, nullptr);
        EXPECT_FALSE(t.engine.m_pRoot->m_vChildren.empty());
        expect_sound_geometry(t.geometry);
        if (wind) {
            EXPECT_EQ(t.geometry.m_vWind1Weights.size(), static_cast<std::size_t>(t.geometry.GetVertexCount()));
        }
        // Level 0 draws the whole tree.
        EXPECT_FALSE(t.geometry.m_vStripIndices[0].empty());
    }
}

TEST(Growth, LengthSegmentsShrinkWithTheBranch) {
    // 8 length segments (9 cross-sections) scaled down to half at the
    // shortest branch of the level: 4 there, 9 at the longest.
    struct Case {
        float p;
        int cross_sections;
    };
    for (const Case& c : {Case{0.0f, 4}, Case{1.0f, 9}}) {
        SZovBranchInfo n = level(1.0f, 0.1f, 0.0f, 8, 6);
        // Length now depends on the position along the parent: 0 gives the shortest branch and 1
        // the longest, which is why the cases differ only in p.
        n.m_cLength.Parse(tree_kit::ramp(0.2f, 1.0f));
        n.m_fMinLengthSegmentScale = 0.5f;
        SZovBranchInfo bud = level(0.1f, 0.01f, 0.0f);
        tree_kit::BranchStatics statics{&n, &bud};
        CIndexedGeometry g(nullptr, false);
        g.SetNumLodLevels(1);
        st_vector<CBillboardLeaf> leaves;
        CBranch b(nullptr, true);
        b.Compute(5, 10.0f, 0, stVec3(), c.p, stRotTransform(), stVec3(0, 0, 1), &g, leaves, 1, 1, 0, 0, -1, false);
        EXPECT_EQ(b.m_nNumVertices, c.cross_sections) << c.p;
        // Both cases are expected to keep their vertices inline, and the longer one sits exactly
        // on the limit of nine.
        EXPECT_EQ(b.m_bInlineVertices, c.cross_sections <= 9);
    }
}

TEST(Growth, LeaderSitsNearTheEndOfTheChildStretch) {
    // The position varies with the seed, so several seeds test the range instead of one lucky
    // value.
    for (int seed : {3, 17, 256, 9001}) {
        Tree t;
        t.engine.SetSeed(static_cast<unsigned>(seed));
        grow(t, 1.0f);  // length 10 at size 10: one child
        const CBranch* trunk = t.engine.m_pRoot;
        // Guards the index below, since a trunk without children would make it read past the end.
        ASSERT_EQ(trunk->m_vChildren.size(), 1u) << seed;
        const float p = trunk->m_vChildren[0].m_pBranch->m_fPercent;
        EXPECT_GE(p, 0.85f - 1e-5f) << seed;
        EXPECT_LE(p, 0.95f + 1e-5f) << seed;
    }
}

TEST(Growth, PruningDropsChildrenPastTheThreshold) {
    Tree t;
    SZovBranchInfo trunk = level(1.0f, 0.05f, 30.0f, 6, 6);
    // Children may start right at the base, so the threshold alone decides where they stop.
    trunk.m_fFirstChild = 0.0f;
    // The threshold is given as a negative number, and the loop below expects its size, 0.4, as
    // the highest position a child may keep.
    trunk.m_fPruneThreshold = -0.4f;
    t.add(trunk);
    t.add(level(0.2f, 0.02f, 0.0f));
    t.add(level(0.05f, 0.01f, 0.0f, 1, 3));
    t.engine.Compute(0.5f);
    const auto& children = t.engine.m_pRoot->m_vChildren;
    ASSERT_FALSE(children.empty());
    // Frequency 1 gives one child on a trunk of this length, so 30 would give about 30 without
    // pruning. Fewer than that shows some were dropped.
    EXPECT_LT(children.size(), 30u);
    for (const SZovBranch& c : children) EXPECT_LE(c.m_pBranch->m_fPercent, 0.4f);
}

TEST(Growth, ForksRespectTheirLimitPerCrossSection) {
    Tree t;
    // Forty candidates compete for the few cross-sections of a trunk with five length segments.
    // With a fork chance of 1, it is the limit that has to turn the surplus away.
    SZovBranchInfo trunk = level(1.0f, 0.05f, 40.0f, 5, 6);
    trunk.m_fFirstChild = 0.0f;
    trunk.m_bForking = true;
    trunk.m_fForkChance = 1.0f;
    trunk.m_nForkLimit = 1;
    t.add(trunk);
    t.add(level(0.2f, 0.02f, 0.0f));
    t.add(level(0.05f, 0.01f, 0.0f, 1, 3));
    t.engine.Compute(0.5f);
    const CBranch* root = t.engine.m_pRoot;
    std::set<int> used;
    for (const SZovBranch& c : root->m_vChildren) {
        // A fork sits exactly on a cross-section, never on the last one.
        EXPECT_NEAR(c.m_fInterpolation, 0.0f, 1e-4f);
        // insert reports false for a cross-section seen before, so a second fork at the same place
        // fails here.
        EXPECT_TRUE(used.insert(c.m_nVertex).second) << c.m_nVertex;
        EXPECT_LT(c.m_nVertex, root->m_nNumVertices - 1);
    }
    // The loop above passes trivially when no child exists, so at least one fork is required.
    EXPECT_FALSE(used.empty());
    for (int i = 0; i < root->m_nNumVertices; ++i) EXPECT_LE(root->m_pVertices[i].m_nForkCount, 1);
}

TEST(Growth, FrondsLeaveGuidesAndNoChildRecords) {
    Tree t;
    CFrondEngine fronds;
    fronds.m_bEnabled = true;
    fronds.m_nLevel = 1;
    // The pointer is static while the engine is a local. It must be set before the tree grows and
    // cleared before the local goes away, or later tests would follow a dangling pointer.
    CBranch::m_pFrondEngine = &fronds;
    grow(t);
    CBranch::m_pFrondEngine = nullptr;
    EXPECT_TRUE(t.engine.m_pRoot->m_vChildren.empty());
    // The trunk would have borne one child at this frequency; with fronds on level 1 that child
    // becomes one guide and leaves no entry in m_vChildren.
    ASSERT_EQ(fronds.m_vGuides.size(), 1u);
    const SFrondGuide& g = fronds.m_vGuides[0];
    // Level 1 has three length segments, which makes four vertices.
    EXPECT_EQ(g.m_nNumVertices, 4);
    EXPECT_EQ(g.m_nRequestedVertices, 4);
    EXPECT_GT(g.m_fLength, 0.0f);
    EXPECT_FLOAT_EQ(g.m_fHalfWidth, 0.5f * g.m_fLength);
}

TEST(Growth, BadTreesAreRefusedAtComputeTime) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*spoil)(Tree&);
    };
    const Case cases[] = {
        {"one level", [](Tree& t) { t.add(level(1, 0.1f, 1)); }},
        {"no levels", [](Tree&) {}},
        {"missing curve",
         [](Tree& t) {
             t.add(level(1, 0.1f, 1));
             SZovBranchInfo n = level(1, 0.1f, 1);
             // A default-constructed spline takes the place of the length curve, so the level
             // exists but its curve is missing.
             n.m_cLength = stBezierSpline();
             t.add(n);
         }},
        {"no cross-section segments",
         [](Tree& t) {
             t.add(level(1, 0.1f, 1, 3, 0));
             t.add(level(1, 0.1f, 1));
         }},
        {"no length segments at the buds",
         [](Tree& t) {
             t.add(level(1, 0.1f, 1));
             t.add(level(1, 0.1f, 1, 0, 6));
         }},
        {"zero size",
         [](Tree& t) {
             t.add(level(1, 0.1f, 1));
             t.add(level(1, 0.1f, 1));
             t.engine.SetSize(0.0f, 0.0f);
         }},
        {"endless children",
         [](Tree& t) {
             t.add(level(1, 0.1f, 1e12f));
             t.add(level(1, 0.1f, 1));
         }},
        {"more vertices than 16-bit strips address",
         [](Tree& t) {
             // Three length segments give four cross-sections. At 30000 or more vertices each that
             // is at least 120000, well above the 65536 values a 16-bit index can hold.
             t.add(level(1, 0.1f, 0, 3, 30000));
             t.add(level(1, 0.1f, 1));
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree, so the levels and sizes of one case cannot affect the next.
        Tree t;
        c.spoil(t);
        // Only Compute is inside the expectation: adding levels or setting the size must accept
        // the bad values without throwing.
        EXPECT_THROW(t.engine.Compute(0.5f), ZovRuntimeError) << c.what;
    }
}

namespace {
// A null value removes the variable. Elsewhere than on Windows, the final 1 lets setenv replace a
// value that is already set.
void set_env(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

// Counts the prefix only at the start of the text or right after a line break, so a match in
// mid-line is ignored. The prefix must not be empty, or the search position would never advance.
int lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::size_t at = 0;
    while ((at = text.find(prefix, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') ++n;
        at += prefix.size();
    }
    return n;
}
}  // namespace

TEST(Growth, ProbesPrintWithinTheirLimitsAndChangeNoTree) {
    // Grown before any variable is set, so it serves as the reference for the comparison at the
    // end.
    Tree quiet;
    grow(quiet);

    const char* probes[] = {"DURIZIRIR_PROBE_DUMP_BUDS", "DURIZIRIR_PROBE_DUMP_CHILD_MATH",
                            "DURIZIRIR_PROBE_DUMP_CHILD_CANDIDATES"};
    set_env(probes[0], "2");
    set_env(probes[1], "x");  // not a number: the default limit
    set_env(probes[2], "0");  // starts with 0: off
    // Unlike the candidates probe, a 0 here may still print: the check below allows up to one
    // line.
    set_env("DURIZIRIR_PROBE_DUMP_CHILD_STAGE", "0");
    ::testing::internal::CaptureStdout();
    Tree loud;
    grow(loud);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Cleared before the checks, so a failure there cannot leave the probes on for later tests.
    for (const char* p : probes) set_env(p, nullptr);
    set_env("DURIZIRIR_PROBE_DUMP_CHILD_STAGE", nullptr);

    EXPECT_EQ(lines_starting(out, "bud_sample["), 2);
    EXPECT_GE(lines_starting(out, "child_math["), 2);
    EXPECT_EQ(lines_starting(out, "child_candidate["), 0);
    EXPECT_LE(lines_starting(out, "child_stage["), 1);
    EXPECT_EQ(bytes_of(quiet.geometry.m_vVertexCoords), bytes_of(loud.geometry.m_vVertexCoords));
}

TEST(Growth, ZeroLengthBranchKeepsItsCrossSectionsAtTheBase) {
    SZovBranchInfo n = level(0.0f, 0.1f, 0.0f, 4, 6);
    SZovBranchInfo bud = level(0.1f, 0.01f, 0.0f);
    tree_kit::BranchStatics statics{&n, &bud};
    CIndexedGeometry g(nullptr, false);
    g.SetNumLodLevels(1);
    st_vector<CBillboardLeaf> leaves;
    CBranch b(nullptr, true);
    const stVec3 base(1, 2, 3);
    b.Compute(5, 10.0f, 0, base, 0.0f, stRotTransform(), stVec3(0, 0, 1), &g, leaves, 1, 1, 0, 0, -1, false);
    // Four segments give five cross-sections even at length zero. The check is fatal because the
    // loop below indexes a raw pointer.
    ASSERT_EQ(b.m_nNumVertices, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.m_pVertices[i].m_cPosition, base) << i;
    EXPECT_NEAR(b.m_fVolume, 0.0f, 1e-12f);  // the square-root estimate of 0 is tiny, not 0
    expect_sound_geometry(g);

    // Attachment on cross-sections at one spot stays at the first of them.
    SZovBranch c;
    b.FillBranch(c, 0.0f);
    EXPECT_EQ(c.m_nVertex, 3);
    EXPECT_EQ(c.m_fInterpolation, 0.0f);
}

TEST(Growth, RootsFollowTheOrdinaryChildrenAndGrowNothing) {
    Tree t;
    t.engine.m_pRootSupport->m_nRootLevel = 1;
    t.engine.m_pRootSupport->m_fFrequency = 2.0f;  // two roots on a trunk of length 10 at size 10
    t.engine.m_pRootSupport->m_sBranchInfo = level(0.3f, 0.03f, 5.0f);
    grow(t, 1.0f);
    const auto& children = t.engine.m_pRoot->m_vChildren;
    // One ordinary child from the trunk's frequency of 1, plus two roots from the root frequency
    // of 2.
    ASSERT_EQ(children.size(), 3u);
    // Entry 0 is the ordinary child, so the roots are entries 1 and 2.
    for (std::size_t i = 1; i < 3; ++i) {
        const CBranch* root = children[i].m_pBranch;
        // The root level has a frequency of 5, yet a root must bear no children of its own.
        EXPECT_TRUE(root->m_vChildren.empty()) << i;
        EXPECT_GT(root->m_nNumVertices, 1) << i;
        EXPECT_GE(root->m_fPercent, 0.0f);
        EXPECT_LE(root->m_fPercent, 1.0f);
    }
    expect_sound_geometry(t.geometry);
}

TEST(Growth, SelectingProbesPrintOneLine) {
    const char* probes[] = {"DURIZIRIR_PROBE_DUMP_FROND_PARAMS", "DURIZIRIR_PROBE_DUMP_FROND_STAGES",
                            "DURIZIRIR_PROBE_DUMP_CHILD_MATH_DETAIL", "DURIZIRIR_PROBE_DUMP_CHILD_MATH"};
    // These probes select a line by its running number. The counters are global and earlier tests
    // may have advanced them, so the current value, read just before growing, names the next line
    // to be printed.
    const std::string frond = std::to_string(g_nFrondParamDumpCount);
    const std::string math = std::to_string(g_nChildMathDumpCount);
    set_env(probes[0], frond.c_str());
    set_env(probes[1], frond.c_str());
    set_env(probes[2], math.c_str());
    set_env(probes[3], "1000000");  // detail lines follow a child_math line
    CFrondEngine fronds;
    fronds.m_bEnabled = true;
    fronds.m_nLevel = 1;
    CBranch::m_pFrondEngine = &fronds;
    ::testing::internal::CaptureStdout();
    Tree t;
    grow(t);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Must happen while fronds is still alive, and before the checks, so that it is done even if
    // one of them fails.
    CBranch::m_pFrondEngine = nullptr;
    for (const char* p : probes) set_env(p, nullptr);
    EXPECT_EQ(lines_starting(out, "frond_params[" + frond + "] level=1"), 1);
    EXPECT_EQ(lines_starting(out, "frond_stages[" + frond + "] rot_axis="), 1);
    EXPECT_EQ(lines_starting(out, "child_math_detail[" + math + "] level=0"), 1);
    // Counting without the number proves that no other frond_params line was printed beside the
    // selected one.
    EXPECT_EQ(lines_starting(out, "frond_params["), 1);
}
