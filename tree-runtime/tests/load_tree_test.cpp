// Loading and saving whole tree files through the tree object: the engine
// part, the section loop and its ending rules, every block reader, the checks
// on hostile counts, and save/load equality.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "durizirir/errors.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/projected_shadow.hpp"
#include "durizirir/testing/spt_writer.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"

using namespace durizirir;
using durizirir::testing::SptField;
using durizirir::testing::SptFlag;
using durizirir::testing::SptTreeDescription;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_flat_curve;
using durizirir::testing::spt_tree_file;

namespace {

// Failed loads from memory begin with this text. The bracket it opens is closed by failure() or by
// the expected text itself.
constexpr const char* c_pszMemoryLabel = "CRurizIzavER::LoadTree(Memory block) - failed [";

// Sections are appended behind the engine part. Level i gets 4 + i segments, so the two default
// levels have 4 and 5, and a test can tell which one it is looking at.
std::vector<std::uint8_t> tree_with(const std::vector<std::uint8_t>& sections, int nLevels = 2) {
    SptTreeDescription d;
    d.tree_fields = {{2005, 77}, {2006, 12.0f}};
    for (int i = 0; i < nLevels; ++i) d.levels.push_back({{6008, 4 + i}, {6009, 3}});
    d.sections = sections;
    return spt_tree_file(d);
}

// An empty vector is passed on as a size of 0, which LoadTree has to report like any other data
// that ends too early.
bool load(CRurizIzavER& tree, const std::vector<std::uint8_t>& bytes) {
    return tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Copies the image and hands it back through ReleaseTreeImage, so callers own plain bytes. A
// refused save is recorded as a test failure and gives an empty vector. The flag asks for the
// computed leaves to be written as well.
std::vector<std::uint8_t> save(const CRurizIzavER& tree, bool bLeaves = false) {
    unsigned int uiSize = 0;
    unsigned char* p = tree.SaveTree(uiSize, bLeaves);
    EXPECT_NE(p, nullptr) << CRurizIzavER::GetCurrentError();
    if (p == nullptr) return {};
    std::vector<std::uint8_t> v(p, p + uiSize);
    CRurizIzavER::ReleaseTreeImage(p);
    return v;
}

// The empty brackets at the end are the place for a further detail, which errors of this kind do
// not have; a file that cannot be opened fills it with the reason given by the system.
std::string failure(const char* pMessage) { return std::string(c_pszMemoryLabel) + pMessage + " []]"; }

// A leaf-texture list of n textures, each with a file name.
SptWriter& leaf_textures(SptWriter& w, int n) {
    // The count is written before the textures, each of which sits between its own begin and end
    // token. Names carry a directory on purpose: the loader keeps only the part behind the last
    // separator, so "maps\leaf1.dds" becomes "leaf1.dds".
    w.token(1004).token(1009).i32(1006).i32(n);
    for (int i = 0; i < n; ++i) w.i32(1007).token(4003).str("maps\\leaf" + std::to_string(i) + ".dds").token(1008);
    return w.i32(1010).token(1005);
}

// A file whose engine part has leaf textures, followed by sections.
std::vector<std::uint8_t> tree_with_leaves(int nTextures, const std::vector<std::uint8_t>& sections) {
    // Token 1001 ends the engine part, so the leaf textures must be written before it and the
    // sections after it. There is one branch level here, not the two of tree_with.
    SptWriter w;
    w.begin_file().general_tree({{2006, 10.0f}}, {{{6008, 4}}});
    leaf_textures(w, nTextures).token(1001);
    std::vector<std::uint8_t> v = w.take();
    v.insert(v.end(), sections.begin(), sections.end());
    return v;
}

}  // namespace

TEST(LoadTree, RejectsBrokenEnginePartWithItsMessage) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // The cases break off or go wrong at successively deeper points of the engine part. The header
    // must match in full: one additional character at its end is refused just like a different
    // digit. A list that announces one level and then stops gets the same message as a list of no
    // levels that lacks its end token.
    const std::vector<Case> cases = {
        {"empty", {}, failure("read past the end of the tree data")},
        {"wrong begin token", SptWriter().i32(999).str("__ZovSpt_02_").take(), failure("missing begin_file token")},
        {"header differs", SptWriter().i32(1000).str("__ZovSpt_03_").token(1002).take(),
         failure("not a valid DurizIrir SPT file")},
        {"header too long", SptWriter().i32(1000).str("__ZovSpt_02_x").take(), failure("not a valid DurizIrir SPT file")},
        {"no engine block", SptWriter().begin_file().token(1001).take(), failure("malformed DurizIrir SPT file")},
        {"foreign tree token", SptWriter().begin_file().token(1002).token(2999).i32(0).take(),
         failure("malformed general tree information")},
        {"empty wind block", SptWriter().begin_file().token(1011).token(1012).token(1001).take(),
         failure("malformed general wind information")},
        {"level list cut short", SptWriter().begin_file().token(1002).token(1014).i32(1).take(),
         failure("malformed branch data")},
        {"level list without its end", SptWriter().begin_file().token(1002).token(1014).i32(0).token(1003).take(),
         failure("malformed branch data")},
    };
    for (const Case& c : cases) {
        CRurizIzavER tree;
        // Cleared for each case, so that a message left by the case before cannot make this one
        // pass.
        g_strError.clear();
        EXPECT_FALSE(load(tree, c.bytes)) << c.name;
        EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()), c.text) << c.name;
    }
}

TEST(LoadTree, EnginePartAloneLoadsWithDefaults) {
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, tree_with({}))) << CRurizIzavER::GetCurrentError();
    const CTreeEngine& e = *tree.m_pEngine;
    EXPECT_EQ(e.m_vBranchLevels.size(), 2u);
    // The second level was written with 5 segments, so this also shows that levels keep their
    // order.
    EXPECT_EQ(e.m_vBranchLevels[1]->m_nCrossSectionSegments, 5);
    EXPECT_EQ(e.m_sTreeInfo.m_nSeed, 77);
    EXPECT_FLOAT_EQ(e.m_sTreeInfo.m_fSize, 12.0f);
    // Nothing in the file sets the flare seed, so this is the value a tree starts with. The level
    // count and the leaf mode below are defaults too.
    EXPECT_EQ(e.m_sTreeInfo.m_nFlareSeed, 444);
    EXPECT_EQ(e.m_nNumBranchLods, 6);
    EXPECT_EQ(tree.m_nLeafLodMode, 1);
    // These two objects exist only once their sections have been read, so null here means the
    // section was absent.
    EXPECT_EQ(tree.m_pTexCoordTable, nullptr);
    EXPECT_EQ(tree.m_pCollisionObjects, nullptr);
    // Missing curves were given their flat profile.
    EXPECT_FALSE(e.m_vBranchLevels[0]->m_cRoughnessProfile.Save().empty());
}

TEST(LoadTree, UnknownOrUnmatchedTokenEndsTheLoadSuccessfully) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> sections;
    };
    // After the stop, a flare seed that must not be read.
    const std::vector<Case> cases = {
        {"unknown token", SptWriter().token(99999).token(16013).i32(5).take()},
        {"supplemental collisions without a list",
         SptWriter().token(73000).token(73002).token(73003).token(73001).token(16013).i32(5).take()},
        {"supplemental tex coords without a table",
         SptWriter().token(20000).token(20002).str("x").token(20001).token(16013).i32(5).take()},
    };
    for (const Case& c : cases) {
        CRurizIzavER tree;
        // The first flare seed comes ahead of the stop and must survive; the 5 behind it must not
        // replace it. One number thus shows both that earlier sections are kept and that reading
        // really ended. The two supplemental sections count as unmatched because the list or table
        // they add to has not been loaded.
        const std::vector<std::uint8_t> bytes = tree_with(SptWriter().token(16013).i32(9).take());
        std::vector<std::uint8_t> all = bytes;
        all.insert(all.end(), c.sections.begin(), c.sections.end());
        ASSERT_TRUE(load(tree, all)) << c.name << ": " << CRurizIzavER::GetCurrentError();
        EXPECT_EQ(tree.m_pEngine->m_sTreeInfo.m_nFlareSeed, 9) << c.name;
    }
}

TEST(LoadTree, BlockErrorsCarryTheirMessages) {
    // Flare values for two levels, the second missing 16007.
    SptWriter flares;
    flares.token(16000);
    for (int level = 0; level < 2; ++level) {
        // The tokens follow the two branch levels of tree_with, one group for each, so the second
        // group is incomplete while the first is whole.
        flares.token(16002).f32(1.0f).token(16003).i32(2);
        for (int t = 16004; t <= 16012; ++t)
            if (level == 0 || t != 16007) flares.token(t).f32(0.5f);
    }
    flares.token(16001);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> sections;
        std::string text;
    };
    // Inside a known block a foreign token or an early end is an error, while an unknown token
    // between blocks merely ends the load. The supplemental collision case describes two objects
    // where the file holds one sphere. The negative reservation becomes a huge unsigned size, so
    // the text expected there is that of the exception from the standard library's vector, without
    // the empty brackets that failure() adds.
    const std::vector<Case> cases = {
        {"flare level lacks a value", flares.take(), failure("malformed flare info")},
        {"lod info ends early", SptWriter().token(9000).token(9002).i32(1).take(),
         failure("premature end of file reached parsing new lod info")},
        {"lod info foreign token", SptWriter().token(9000).token(9100).take(), failure("malformed lod info")},
        {"engine lod foreign token", SptWriter().token(9000).token(9005).token(9002).take(),
         failure("malformed engine lod data")},
        {"frond foreign token", SptWriter().token(13000).token(13014).take(),
         std::string(c_pszMemoryLabel) + "malformed frond info (token 13014) []]"},
        {"collision block ends after an entry",
         SptWriter().token(12000).token(12002).f32(1).f32(2).f32(3).f32(4).take(),
         failure("premature end of file reached parsing collision object info")},
        {"wind weight foreign token", SptWriter().token(11000).token(11003).take(), failure("malformed new wind info")},
        {"more supplemental collisions than objects",
         SptWriter()
             .token(12000).token(12002).f32(1).f32(2).f32(3).f32(4).token(12001)
             .token(73000).token(73002).token(73003).token(73002).token(73003).token(73001).take(),
         failure("too many collision objects specified in supplemental info")},
        {"tex coord controls need a root group",
         [] {
             // Fourteen groups are seven for each of the two branch levels; the block is refused
             // because the root needs its own groups as well.
             SptWriter w;
             w.token(50000);
             for (int g = 0; g < 2 * 7; ++g) w.token(50002).token(50003);
             return w.token(50001).take();
         }(),
         failure("malformed tex coord controls")},
        {"negative mesh reservation", SptWriter().token(71000).token(71001).i32(-1).token(71015).take(),
         std::string(c_pszMemoryLabel) + "vector::reserve]"},
    };
    for (const Case& c : cases) {
        CRurizIzavER tree;
        EXPECT_FALSE(load(tree, tree_with(c.sections))) << c.name;
        EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()), c.text) << c.name;
    }
}

TEST(LoadTree, HostileCountsFailCleanly) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    SptWriter clusters;
    clusters.token(7000).i32(2);
    // Three groups follow an announced count of two, so the third has no level to go into.
    for (int i = 0; i < 3; ++i) clusters.token(7002).token(7003);
    clusters.token(7001);
    // Counts and indices are checked against what is really there. 1 << 28 textures of eight
    // floats would take 2^33 bytes, a product that wraps to 0 in 32 bits, so it must not be formed
    // in that width. One leaf texture has the map indices 0 and 1, which makes 2 the first bad
    // one; without textures even 0 is refused. The mesh has a single vertex, so index 0 passes and
    // index 1 fails.
    const std::vector<Case> cases = {
        {"three leaf levels announced as two", tree_with(clusters.take()), failure("too many leaf lod levels")},
        {"leaf levels past the limit", tree_with(SptWriter().token(7000).i32(INT_MAX).take()),
         failure("too many leaf lod levels")},
        {"leaf textures beyond the data",
         SptWriter().begin_file().token(1004).token(1009).i32(1006).i32(INT_MAX).take(),
         failure("malformed general leaf information")},
        {"texture coordinates beyond the data", tree_with(SptWriter().token(10000).token(10002).i32(1 << 28).take()),
         failure("malformed texture coord info")},
        {"mesh index past its vertices",
         tree_with(SptWriter()
                       .token(71000).token(71002).token(71005).token(71006).vec3(1, 2, 3).token(71011)
                       .token(71013).i32(0).token(71013).i32(0).token(71013).i32(1).token(71014).token(71015)
                       .take()),
         failure("mesh 0 has an index outside its 1 vertices")},
        {"mesh leaf without its mesh",
         tree_with_leaves(1, SptWriter().token(72000).token(7000).token(72001).flag(true).token(72003).i32(3)
                                 .token(7001).token(72004).take()),
         failure("leaf texture 0 refers to a missing mesh")},
        {"precomputed leaf with a missing texture map",
         tree_with_leaves(1, SptWriter().token(7000).i32(1).token(7002).token(7004).token(7011).byte(2)
                                 .token(7005).token(7003).token(7001).take()),
         failure("a precomputed leaf refers to a missing leaf texture")},
        {"precomputed leaf with a missing rocking group",
         tree_with_leaves(1, SptWriter().token(7000).i32(1).token(7002).token(7004).token(7007).byte(3)
                                 .token(7005).token(7003).token(7001).take()),
         failure("a precomputed leaf has no such rocking group")},
        {"precomputed leaf with a missing texture",
         tree_with_leaves(0, SptWriter().token(7000).i32(1).token(7002).token(7004).token(7011).byte(0)
                                 .token(7005).token(7003).token(7001).take()),
         failure("a precomputed leaf refers to a missing leaf texture")},
    };
    for (const Case& c : cases) {
        CRurizIzavER tree;
        EXPECT_FALSE(load(tree, c.bytes)) << c.name;
        EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()), c.text) << c.name;
    }
}

TEST(LoadTree, HugeReservationsAreCappedByTheData) {
    CRurizIzavER tree;
    // All three counts only reserve memory, for meshes, vertices and indices. The amount is
    // limited by the bytes left in the file, so the single mesh with one vertex loads normally.
    // Counts that decide how much is read, such as that of the leaf textures, are refused instead.
    const std::vector<std::uint8_t> bytes =
        tree_with(SptWriter()
                      .token(71000).token(71001).i32(INT_MAX).token(71002).token(71004).i32(INT_MAX)
                      .token(71005).token(71006).vec3(1, 2, 3).token(71011).token(71012).i32(INT_MAX)
                      .token(71014).token(71015).take());
    ASSERT_TRUE(load(tree, bytes)) << CRurizIzavER::GetCurrentError();
    ASSERT_EQ(tree.m_pEngine->m_vMeshInfo.size(), 1u);
    const SZovMeshVertex& v = tree.m_pEngine->m_vMeshInfo[0]->m_vVertices.at(0);
    EXPECT_FLOAT_EQ(v.m_cPosition.y, 2.0f);
    // Only the position was given: the other vectors stay zero.
    EXPECT_FLOAT_EQ(v.m_acVectors[2].z, 0.0f);
    // The texture coordinate token was left out as well, so both coordinates stay at zero.
    EXPECT_FLOAT_EQ(v.m_afTexCoord[1], 0.0f);
}

TEST(LoadTree, FileFramesAndFlipsAreMappedBothWays) {
    // Stays on through both loads and the save, because the flip is applied when reading and
    // undone when writing.
    CRurizIzavER::SetTextureFlip(true);
    SptWriter w;
    w.token(10000).token(10003).i32(1);
    // The values 0 to 7 equal their positions, so element 1, a v, must become -1, while element 2,
    // a u, stays 2.
    for (int i = 0; i < 8; ++i) w.f32(static_cast<float>(i));
    w.token(10001);
    w.token(12000).token(12002).f32(1.0f).f32(2.0f).f32(3.0f).f32(0.5f).token(12001);
    w.token(18000).token(18002).vec3(0.0f, 0.0f, 1.0f).token(18005).str("a/b\\shadow.dds").token(18001);
    const std::vector<std::uint8_t> bytes = tree_with(w.take());
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, bytes)) << CRurizIzavER::GetCurrentError();
    ASSERT_NE(tree.m_pTexCoordTable, nullptr);
    EXPECT_FLOAT_EQ(tree.m_pTexCoordTable->m_pBillboardTexCoords[1], -1.0f);
    EXPECT_FLOAT_EQ(tree.m_pTexCoordTable->m_pBillboardTexCoords[2], 2.0f);
    ASSERT_EQ(tree.m_pCollisionObjects->size(), 1u);
    const CRurizIzavER::SShape& c = (*tree.m_pCollisionObjects)[0];
    EXPECT_EQ(c.m_eType, CRurizIzavER::CO_SPHERE);
    // The centre (1, 2, 3) of the sphere is mapped like a vertex: x is negated, and y and z change
    // places.
    EXPECT_FLOAT_EQ(c.m_afPosition[0], -1.0f);
    EXPECT_FLOAT_EQ(c.m_afPosition[1], 3.0f);
    EXPECT_FLOAT_EQ(c.m_afPosition[2], 2.0f);
    EXPECT_FLOAT_EQ(c.m_afDimensions[0], 0.5f);
    // The file holds (0, 0, 1) for this axis; the swap of y and z moves the 1 to y.
    EXPECT_FLOAT_EQ(tree.m_pProjectedShadow->m_cAxisS.y, 1.0f);
    // Both kinds of slash count as separators, even when mixed in one path.
    EXPECT_EQ(tree.m_pProjectedShadow->m_strShadowMap, "shadow.dds");

    // Saved and read back with the flip still on, the file values return.
    CRurizIzavER again;
    ASSERT_TRUE(load(again, save(tree)));
    CRurizIzavER::SetTextureFlip(false);
    // Had the save written the mapped values, the second load would have mapped them again: this
    // would be 1 instead of -1, and y of the sphere would be 2 instead of 3.
    EXPECT_FLOAT_EQ(again.m_pTexCoordTable->m_pBillboardTexCoords[1], -1.0f);
    EXPECT_FLOAT_EQ((*again.m_pCollisionObjects)[0].m_afPosition[1], 3.0f);
    EXPECT_FLOAT_EQ(again.m_pProjectedShadow->m_cAxisS.y, 1.0f);
}

TEST(LoadTree, LeafLodModeTwoBecomesOneWithOverlap) {
    CRurizIzavER tree;
    // The file holds no overlap, so the 0.5 checked below comes from the conversion of mode 2
    // alone.
    ASSERT_TRUE(load(tree, tree_with(SptWriter().token(9000).token(9002).i32(2).token(9001).take())));
    EXPECT_EQ(tree.m_nLeafLodMode, 1);
    EXPECT_FLOAT_EQ(tree.m_fTransitionOverlap, 0.5f);
    CRurizIzavER again;
    // The converted tree is saved and loaded once more to show that a second pass leaves mode and
    // overlap as they are.
    ASSERT_TRUE(load(again, save(tree)));
    EXPECT_EQ(again.m_nLeafLodMode, 1);
    EXPECT_FLOAT_EQ(again.m_fTransitionOverlap, 0.5f);
}

TEST(LoadTree, SeedZeroDrawsARandomSeed) {
    SptTreeDescription d;
    d.tree_fields = {{2005, 0}};
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, spt_tree_file(d)));
    // Seeds 0 and 1 have special meanings in a file: 0 asks for a random seed and 1 stands for
    // 1200. A drawn seed starts at 2, so it cannot be mistaken for either of them when the tree is
    // saved and loaded again.
    EXPECT_GE(tree.m_pEngine->m_sTreeInfo.m_nSeed, 2);
    d.tree_fields = {{2005, 1}};
    CRurizIzavER kept;
    ASSERT_TRUE(load(kept, spt_tree_file(d)));
    EXPECT_EQ(kept.m_pEngine->m_sTreeInfo.m_nSeed, 1200);
}

TEST(LoadTree, BlossomLevelSetsDimmingUntilSmoothingOverrides) {
    SptWriter w;
    // Token 3001 gives the blossom level and with it the dimming level.
    w.begin_file().general_tree({}, {}).token(1004).token(3001).i32(2).token(1005).token(1001);
    // Comes after the engine part, so its 3 replaces the dimming level of 2 while the blossom
    // level stays as it was.
    w.token(28000).token(28004).i32(3).token(28001);
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, w.take())) << CRurizIzavER::GetCurrentError();
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_nBlossomLevel, 2);
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_nDimmingLevel, 3);
}

TEST(LoadTree, LeafMeshGroupsAddressTexturesInOrder) {
    // Group 0 is skipped by a stray token, group 1 sets texture 1; a group
    // past the last texture is read and dropped.
    const std::vector<std::uint8_t> sections = SptWriter()
                                                   .token(72000)
                                                   .token(12345)
                                                   .token(7000).token(72005).f32(0.25f).token(7001)
                                                   .token(7000).token(72006).f32(9.0f).token(7001)
                                                   .token(72004)
                                                   .token(16013).i32(3)
                                                   .take();
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, tree_with_leaves(2, sections))) << CRurizIzavER::GetCurrentError();
    const auto& vTextures = tree.m_pEngine->m_sLeafInfo.m_vLeafTextures;
    ASSERT_EQ(vTextures.size(), 2u);
    // The stray token used up index 0, so the first texture keeps its default and the 0.25 lands
    // in the second.
    EXPECT_FLOAT_EQ(vTextures[0].m_fMeshUpBlend, 0.0f);
    EXPECT_FLOAT_EQ(vTextures[1].m_fMeshUpBlend, 0.25f);
    EXPECT_EQ(vTextures[1].m_strFilename, "leaf1.dds");
    // The group for a third texture has to be read to its end even though its value is dropped.
    // Otherwise the loader would be out of step here and would miss this seed.
    EXPECT_EQ(tree.m_pEngine->m_sTreeInfo.m_nFlareSeed, 3);
}

TEST(LoadTree, PrecomputedLeavesRoundTripEveryWindByte) {
    SptWriter w;
    // Two levels are announced; the second is left empty to show that an empty level is kept.
    w.token(7000).i32(2).token(7002);
    // Every leaf gets its own wind byte, colour and position, so a mixed-up order shows as well as
    // a lost value.
    for (int b = 0; b < 256; ++b)
        w.token(7004).token(7012).byte(static_cast<std::uint8_t>(b)).token(7006).u64_low(0x11223344u + b)
            .token(7015).vec3(static_cast<float>(b), 0.0f, 1.0f).token(7005);
    w.token(7003).token(7002).token(7003).token(7001);
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, tree_with_leaves(1, w.take()))) << CRurizIzavER::GetCurrentError();
    ASSERT_TRUE(tree.m_pEngine->m_bLeavesPrecomputed);
    CRurizIzavER again;
    // Without the flag the leaves would not be part of the saved image.
    ASSERT_TRUE(load(again, save(tree, true))) << CRurizIzavER::GetCurrentError();
    ASSERT_TRUE(again.m_pEngine->m_bLeavesPrecomputed);
    const auto& vLeaves = again.m_pEngine->m_pLeafLods[0];
    ASSERT_EQ(vLeaves.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        // A byte b is loaded as b / 255, and the save has to turn it back into the same byte.
        // Simple truncation could lose one step where the product falls just below a whole number,
        // so all 256 values are tried and compared exactly.
        EXPECT_EQ(vLeaves[static_cast<std::size_t>(b)].m_fWindWeight1, static_cast<float>(b) / 255.0f) << b;
        EXPECT_EQ(vLeaves[static_cast<std::size_t>(b)].m_aulColors[0], 0x11223344u + static_cast<unsigned>(b));
    }
    EXPECT_TRUE(again.m_pEngine->m_pLeafLods[1].empty());
}

TEST(SaveTree, LoadSaveLoadKeepsEveryValue) {
    // One file goes through nearly all blocks. The order matters in places: sections that add to a
    // list or table must follow the one that creates it, since a supplemental section without its
    // base would end the load quietly and drop everything behind it.
    SptWriter w;
    w.begin_file().general_tree({{2000, std::string("bark.dds")}, {2001, 900.0f}, {2005, 31}, {2006, 20.0f}},
                                {{{6008, 5}, {6004, spt_flat_curve(0.0f, 8.0f)}}, {{6009, 4}}});
    leaf_textures(w, 2).token(1011).token(5005).f32(0.4f).token(5004).vec3(0.3f, 0.6f, 0.0f).token(1012).token(1001);
    w.token(8000).token(8002).i32(1).token(8005);
    // Value i is 0.1 * i, so the last of the thirteen is the 1.2 checked below at index 12.
    for (int i = 0; i < 13; ++i) w.f32(0.1f * static_cast<float>(i));
    w.token(8001);
    w.token(9000).token(9003).f32(0.2f).token(9005).token(9007).i32(3).token(9011).i32(2).token(9006).token(9001);
    w.token(11000).token(11002).i32(2).token(11001);
    w.token(10000).token(10002).i32(2);
    // Two textures of eight floats each; the table they create is what the section with the
    // composite name adds to.
    for (int i = 0; i < 16; ++i) w.f32(static_cast<float>(i) / 16.0f);
    w.token(10001);
    w.token(20000).token(20002).str("dir/composite.dds").token(20003).flag(true).token(20001);
    w.token(12000).token(12004).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).token(12001);
    w.token(13000).token(13007).flag(true).token(13003).i32(0).token(13008).i32(1).i32(14000).token(14002)
        .str("x/frond.dds").token(14003).f32(0.7f).token(14001).token(13001);
    w.token(16013).i32(808).token(16014).f32(0.25f);
    w.token(19000).token(19002).str("user text").token(19001);
    w.token(21000).f32(0.6f).token(21001).f32(0.7f).token(22000).flag(true);
    // One pair for each branch level: 0.3 and 0.4 for the first, 0.5 and 0.6 for the second.
    w.token(23000).token(23002).f32(0.3f).token(23003).f32(0.4f).token(23002).f32(0.5f).token(23003).f32(0.6f)
        .token(23001);
    w.token(24000).token(24002).f32(2.0f).token(24003).i32(7).token(24001);
    w.token(25000).token(25003).i32(2).token(25007).flag(true).token(25001);
    w.token(27000).token(27002).flag(true).token(27003).f32(-1.5f).token(27001);
    w.token(29000).token(29002).i32(1).token(29001);
    w.token(30000).token(30009).f32(0.9f).token(30001);
    w.token(40000).token(40002).i32(2).token(40005).f32(0.4f).token(40001);
    // The second and third vertices are empty blocks, which still count, so the indices 0, 1 and 2
    // are all in range.
    w.token(71000).token(71001).i32(1).token(71002).token(71003).str("card").token(71005).token(71006).vec3(1, 2, 3)
        .token(71010).f32(0.5f).f32(0.25f).token(71011).token(71005).token(71011).token(71005).token(71011)
        .token(71013).i32(0).token(71013).i32(1).token(71013).i32(2).token(71014).token(71015);
    w.token(72000).token(7000).token(72001).flag(true).token(72003).i32(0).token(7001).token(72004);
    // Relies on the box written earlier: supplemental groups are matched to the loaded collision
    // objects in order.
    w.token(73000).token(73002).token(73005).f32(8.0f).token(73003).token(73001);
    w.token(74000).token(74002).f32(45.0f).token(74001);
    w.token(75000).token(75002).f32(0.1f).token(75004).flag(true).token(75001);

    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, w.take())) << CRurizIzavER::GetCurrentError();
    // The saved image is compared with a later save and not with the input, because saving also
    // writes values the input left at their defaults and drops directories from names.
    const std::vector<std::uint8_t> first = save(tree);
    CRurizIzavER again;
    ASSERT_TRUE(load(again, first)) << CRurizIzavER::GetCurrentError();
    // Two saves of equal trees give equal images: every saved value came back.
    EXPECT_EQ(save(again), first);

    // Equal images cannot reveal a value that the first save had already lost, so these lines
    // compare the reloaded tree with what was put into the original file.
    const CTreeEngine& e = *again.m_pEngine;
    EXPECT_EQ(e.m_sTreeInfo.m_strBranchTextureFilename, "bark.dds");
    EXPECT_EQ(e.m_sTreeInfo.m_nSeed, 31);
    EXPECT_EQ(e.m_sTreeInfo.m_nFlareSeed, 808);
    EXPECT_EQ(e.m_vBranchLevels.size(), 2u);
    EXPECT_FLOAT_EQ(e.m_sWindInfo.m_fStrength, 0.4f);
    EXPECT_EQ(e.m_nNumBranchLods, 3);
    EXPECT_EQ(e.m_nWeightLevel, 2);
    EXPECT_TRUE(e.m_bFloorEnabled);
    EXPECT_EQ(e.m_pRootSupport->m_nRootLevel, 2);
    EXPECT_FLOAT_EQ(e.m_fTrunkRotation, 45.0f);
    EXPECT_TRUE(e.m_sLeafInfo.m_vLeafTextures[0].m_bMeshLeaf);
    EXPECT_EQ(e.m_vMeshInfo.at(0)->m_vIndices.size(), 3u);
    EXPECT_EQ(again.m_pLightingEngine->m_eBranchLightingMethod, 1);
    EXPECT_FLOAT_EQ(again.m_pLightingEngine->m_afLeafMaterial[12], 1.2f);
    // Written as "x/frond.dds"; the directory is dropped, as it is for the composite texture.
    EXPECT_EQ(again.m_pFrondEngine->m_vTextures.at(0).m_strName, "frond.dds");
    EXPECT_TRUE(again.m_pFrondEngine->m_bProhibitSegmentReduction);
    EXPECT_EQ(std::string(again.m_pUserData), "user text");
    EXPECT_EQ(again.m_pTexCoordTable->m_strTextureName, "composite.dds");
    EXPECT_TRUE(again.m_bHorizontalBillboard);
    EXPECT_FLOAT_EQ(again.m_afLightShaderParams[6], 0.9f);
    EXPECT_FLOAT_EQ((*again.m_pCollisionObjects)[0].m_afSupplemental[1], 8.0f);
    EXPECT_FLOAT_EQ(again.m_pWindEngine->m_fLeafAngleScalarY, 0.7f);
    // Light seam reduction and supplemental placement are never saved.
    EXPECT_FLOAT_EQ(tree.m_pEngine->m_vBranchLevels[1]->m_afLightSeamReduction[1], 0.6f);
    // The first tree still holds 0.6 from its file, while the reloaded one is back at the default
    // of 1.0.
    EXPECT_FLOAT_EQ(e.m_vBranchLevels[1]->m_afLightSeamReduction[1], 1.0f);
    EXPECT_EQ(e.m_sLeafInfo.m_nSupplementalPlacement, 0);
}

TEST(SaveTree, RefusedAfterTransientDataIsGone) {
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, tree_with({})));
    tree.m_pEngine->FreeTransientData();
    // Preset to a value other than 0, so it gives no hint about the result; the null pointer is
    // what tells that the save was refused.
    unsigned int uiSize = 1;
    EXPECT_EQ(tree.SaveTree(uiSize), nullptr);
    // This message stands alone, without the label that failed loads carry.
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "cannot Save() after DeleteTransientData() is called");
}

TEST(LoadTree, PathFormReportsFileErrors) {
    // A null path returns false but sets no message, so a caller sees whatever error was there
    // before.
    g_strError = "unchanged";
    CRurizIzavER tree;
    EXPECT_FALSE(tree.LoadTree(static_cast<const char*>(nullptr)));
    EXPECT_EQ(g_strError, "unchanged");
    EXPECT_FALSE(tree.LoadTree("/nonexistent/dir/tree.spt"));
    // The inner brackets hold the system's own text for a missing file, so this comparison depends
    // on the platform's wording.
    EXPECT_EQ(g_strError, "CRurizIzavER::LoadTree(Filename) - failed [failed to load file '/nonexistent/dir/tree.spt' "
                          "[No such file or directory]]");
}

TEST(MapBank, OlderFilesRecoverTheirNames) {
    SptWriter w;
    w.begin_file().general_tree({{2000, std::string("bark.dds")}}, {});
    // The file has no map bank block, so the names in the record can come only from the branch
    // texture and the leaf texture list.
    leaf_textures(w, 1).token(1001);
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, w.take())) << CRurizIzavER::GetCurrentError();
    CRurizIzavER::SMapBank bank;
    tree.GetMapBank(bank);
    EXPECT_STREQ(bank.m_pBranchMaps[CRurizIzavER::TL_DIFFUSE], "bark.dds");
    // A layer without a name gives an empty string and not null, so callers can use the pointer
    // directly. The array of frond maps, in contrast, is null when there are none.
    EXPECT_STREQ(bank.m_pBranchMaps[CRurizIzavER::TL_NORMAL], "");
    ASSERT_EQ(bank.m_uiNumLeafMaps, 1u);
    EXPECT_STREQ(bank.m_pLeafMaps[0][CRurizIzavER::TL_DIFFUSE], "leaf0.dds");
    EXPECT_EQ(bank.m_uiNumFrondMaps, 0u);
    EXPECT_EQ(bank.m_pFrondMaps, nullptr);
    EXPECT_STREQ(bank.m_pCompositeMaps[CRurizIzavER::TL_DIFFUSE], "");
}

TEST(MapBank, BlockReadsSavesAndFails) {
    // The first of the two leaf collections is empty and the second names one layer, so reading
    // the name at index 1 also proves that empty collections take up a place.
    const std::vector<std::uint8_t> block = SptWriter()
                                                .token(60000)
                                                .token(60002).token(70000).token(70004).str("dir/normal.dds").token(70001)
                                                .token(60003).token(60007).i32(2)
                                                .token(70000).token(70001)
                                                .token(70000).token(70008).str("u2").token(70001)
                                                .token(60006).str("shadow.dds")
                                                .token(60001)
                                                .take();
    CRurizIzavER tree;
    ASSERT_TRUE(load(tree, tree_with(block))) << CRurizIzavER::GetCurrentError();
    CRurizIzavER again;
    ASSERT_TRUE(load(again, save(tree)));
    CRurizIzavER::SMapBank bank;
    again.GetMapBank(bank);
    // Names in this block keep their directory, unlike those of the textures in the engine part.
    EXPECT_STREQ(bank.m_pBranchMaps[CRurizIzavER::TL_NORMAL], "dir/normal.dds");
    EXPECT_STREQ(bank.m_pBranchMaps[CRurizIzavER::TL_DIFFUSE], "");
    ASSERT_EQ(bank.m_uiNumLeafMaps, 2u);
    EXPECT_STREQ(bank.m_pLeafMaps[1][CRurizIzavER::TL_USER2], "u2");
    EXPECT_STREQ(bank.m_pSelfShadowMap, "shadow.dds");
    // Filling a record twice keeps no arrays of the first fill.
    again.GetMapBank(bank);

    struct Case {
        std::vector<std::uint8_t> sections;
        std::string text;
    };
    // A leaf or frond list must begin with its count, and a collection with its own begin token. A
    // huge count is refused before anything is read for it. An unknown token inside the bank is an
    // error, although the same token between sections would simply end the load.
    const std::vector<Case> cases = {
        {SptWriter().token(60000).token(60003).token(60008).take(),
         failure("malformed map bank (expected num leaf maps)")},
        {SptWriter().token(60000).token(60004).token(60007).take(),
         failure("malformed map bank (expected num frond maps)")},
        {SptWriter().token(60000).token(60002).token(70003).take(), failure("malformed map collection")},
        {SptWriter().token(60000).token(60002).token(70000).token(70009).take(), failure("malformed map collection")},
        {SptWriter().token(60000).token(60003).token(60007).i32(INT_MAX).take(), failure("malformed map bank")},
        {SptWriter().token(60000).token(60010).take(), failure("malformed map bank")},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree, so nothing loaded by an earlier one can affect the result.
        CRurizIzavER bad;
        EXPECT_FALSE(load(bad, tree_with(c.sections)));
        EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()), c.text);
    }
}
