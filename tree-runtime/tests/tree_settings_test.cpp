// The tree object's settings and queries: lighting settings fixed by
// Compute, the class-wide lights, size, seed and texture names tied to the
// transient data, collision objects and shader values from the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "durizirir/frond_engine.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "sample_tree.hpp"

using namespace durizirir;
using durizirir::testing::SptWriter;

namespace {

// Loads the sample tree with optional extra blocks appended to its bytes. A failed ASSERT leaves
// only this helper, not the calling test, which runs on with an unloaded tree.
void load(CRurizIzavER& tree, const std::vector<std::uint8_t>& extra = {}) {
    std::vector<std::uint8_t> bytes = sample_tree::bridge_tree();
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    ASSERT_TRUE(tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())))
        << CRurizIzavER::GetCurrentError();
}

// Builds a material whose entries all differ: base 20 gives 20, 21, 22 and so on. A shifted or
// swapped entry, or another part's material, then shows up in the comparison.
std::vector<float> material(float base) {
    std::vector<float> m(CLightingEngine::c_nMaterialSize);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = base + static_cast<float>(i);
    return m;
}

// The length compared comes from b, not from the name, so a must point to at least b.size()
// floats. The null test comes first because std::equal would read through a.
bool same13(const float* a, const std::vector<float>& b) { return a != nullptr && std::equal(b.begin(), b.end(), a); }

}  // namespace

TEST(TreeSettings, LightingSettingsAreFixedByCompute) {
    CRurizIzavER tree;
    load(tree);
    const std::vector<float> branch = material(1.0f), leaf = material(20.0f), frond = material(40.0f);
    tree.SetBranchLightingMethod(1);
    tree.SetLeafLightingMethod(0);
    tree.SetFrondLightingMethod(1);
    tree.SetStaticLightingStyle(2);
    tree.SetLeafLightingAdjustment(0.25f);
    tree.SetBranchMaterial(branch.data());
    tree.SetLeafMaterial(leaf.data());
    tree.SetFrondMaterial(frond.data());
    // A null pointer must leave the leaf material set two lines above intact; the comparison with
    // leaf after Compute proves it.
    tree.SetLeafMaterial(nullptr);  // nothing to copy
    ASSERT_TRUE(tree.Compute(nullptr, 1, true)) << CRurizIzavER::GetCurrentError();

    // These values differ from the three materials set earlier, so a refused setter that still
    // wrote something would be caught below.
    const std::vector<float> other = material(-5.0f);
    // Pairs a setter call with the text it must leave behind. The lambdas capture by reference, so
    // they may run only while tree and other exist.
    struct Refusal {
        const char* text;
        std::function<void()> call;
    };
    const Refusal refusals[] = {
        {"SetBranchLightingMethod() has no effect after Compute() has been called", [&] { tree.SetBranchLightingMethod(0); }},
        {"SetLeafLightingMethod() has no effect after Compute() has been called", [&] { tree.SetLeafLightingMethod(1); }},
        {"SetFrondLightingMethod() has no effect after Compute() has been called", [&] { tree.SetFrondLightingMethod(0); }},
        {"SetStaticLightingStyle() has no effect after Compute() has been called", [&] { tree.SetStaticLightingStyle(0); }},
        {"SetLeafLightingAdjustment() has no effect after Compute() has been called",
         [&] { tree.SetLeafLightingAdjustment(0.9f); }},
        {"SetBranchMaterial() has no effect after Compute() has been called", [&] { tree.SetBranchMaterial(other.data()); }},
        {"SetLeafMaterial() has no effect after Compute() has been called", [&] { tree.SetLeafMaterial(other.data()); }},
        {"SetFrondMaterial() has no effect after Compute() has been called", [&] { tree.SetFrondMaterial(other.data()); }},
    };
    for (const Refusal& r : refusals) {
        // Error texts persist, so without the reset a setter that reported nothing could be judged
        // by the previous one's text.
        CRurizIzavER::ResetError();
        r.call();
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), r.text);
    }
    // The refused calls above passed different values, so these reads show that the settings made
    // before Compute survived.
    EXPECT_EQ(tree.GetBranchLightingMethod(), 1);
    EXPECT_EQ(tree.GetLeafLightingMethod(), 0);
    EXPECT_EQ(tree.GetFrondLightingMethod(), 1);
    EXPECT_EQ(tree.GetStaticLightingStyle(), 2);
    EXPECT_FLOAT_EQ(tree.GetLeafLightingAdjustment(), 0.25f);
    EXPECT_TRUE(same13(tree.GetBranchMaterial(), branch));
    EXPECT_TRUE(same13(tree.GetLeafMaterial(), leaf));
    EXPECT_TRUE(same13(tree.GetFrondMaterial(), frond));

    // An instance reads the same lighting engine.
    CRurizIzavER* pInstance = tree.MakeInstance();
    ASSERT_NE(pInstance, nullptr);
    // Compares addresses, not contents: the instance must hand out the very same material array as
    // its source.
    EXPECT_EQ(pInstance->GetLeafMaterial(), tree.GetLeafMaterial());
    delete pInstance;
}

TEST(TreeSettings, LightTableKeepsToItsEightEntries) {
    std::vector<float> attributes(CLightingEngine::c_nLightSize);
    for (std::size_t i = 0; i < attributes.size(); ++i) attributes[i] = static_cast<float>(i) * 0.5f;
    // The light functions are static and need no tree; what they set holds for the whole class.
    // Index 7 is the last valid entry.
    CRurizIzavER::SetLightState(7, true);
    EXPECT_TRUE(CRurizIzavER::GetLightState(7));
    CRurizIzavER::SetLightState(7, false);
    EXPECT_FALSE(CRurizIzavER::GetLightState(7));
    CRurizIzavER::SetLightAttributes(3, attributes.data());
    const float* p = CRurizIzavER::GetLightAttributes(3);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::equal(attributes.begin(), attributes.end(), p));
    // Numbers past the table are ignored rather than written past it.
    CRurizIzavER::SetLightState(8, true);
    // Index 8 tests the first number past the end. 4000000000 doesn't fit a signed 32-bit int;
    // converted to one it would turn negative and slip past a check of the upper bound alone.
    CRurizIzavER::SetLightAttributes(4000000000u, attributes.data());
    EXPECT_FALSE(CRurizIzavER::GetLightState(8));
    EXPECT_EQ(CRurizIzavER::GetLightAttributes(8), nullptr);
    const std::vector<float> zero(CLightingEngine::c_nLightSize, 0.0f);
    // The table outlives this test, so entry 3 is set to zeros instead of keeping the test's
    // pattern.
    CRurizIzavER::SetLightAttributes(3, zero.data());
}

TEST(TreeSettings, SizeSeedAndNamesNeedTheTransientData) {
    CRurizIzavER tree;
    load(tree);
    float size = 0, variance = 0;
    tree.GetTreeSize(size, variance);
    const float loaded = size;
    // Zero and negative sizes are both refused, and the size read afterwards must still be the
    // loaded one.
    for (float bad : {0.0f, -3.0f}) {
        CRurizIzavER::ResetError();
        tree.SetTreeSize(bad, 0.0f);
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "SetTreeSize() is only valid for size values greater than 0.0");
        tree.GetTreeSize(size, variance);
        EXPECT_FLOAT_EQ(size, loaded);
    }
    tree.SetTreeSize(12.0f, 2.0f);
    tree.GetTreeSize(size, variance);
    EXPECT_FLOAT_EQ(size, 12.0f);
    EXPECT_FLOAT_EQ(variance, 2.0f);
    tree.SetBranchTextureFilename("bark.dds");
    tree.SetLeafTextureFilename(0, "needle.dds");
    // The index lies past the tree's leaf textures; the call is dropped without adding an entry or
    // throwing.
    tree.SetLeafTextureFilename(9, "ignored.dds");
    EXPECT_EQ(tree.m_pEngine->m_sTreeInfo.m_strBranchTextureFilename, "bark.dds");
    EXPECT_EQ(tree.m_pEngine->m_sLeafInfo.m_vLeafTextures.at(0).m_strFilename, "needle.dds");
    ASSERT_TRUE(tree.Compute(nullptr, 77, true));
    // The second argument of Compute is the seed, and it is kept with the transient data: after
    // deletion GetSeed gives 0.
    EXPECT_EQ(tree.GetSeed(), 77u);

    tree.DeleteTransientData();
    EXPECT_EQ(tree.GetSeed(), 0u);
    // Frond names live in the frond engine and stay settable.
    ASSERT_FALSE(tree.m_pFrondEngine->m_vTextures.empty());
    tree.SetFrondTextureFilename(0, "palm.dds");
    tree.SetFrondTextureFilename(1000, "ignored.dds");
    EXPECT_EQ(tree.m_pFrondEngine->m_vTextures[0].m_strName, "palm.dds");
    // SetTreeSize gets 0.0 here, which is also an invalid size. The expected text shows that the
    // check for transient data comes before the check of the value.
    const std::pair<const char*, std::function<void()>> refusals[] = {
        {"SetTreeSize() has no effect after DeleteTransientData() has been called", [&] { tree.SetTreeSize(0.0f, 0.0f); }},
        {"SetBranchTextureFilename() has no effect after DeleteTransientData() has been called",
         [&] { tree.SetBranchTextureFilename("x"); }},
        {"SetLeafTextureFilename() has no effect after DeleteTransientData() has been called",
         [&] { tree.SetLeafTextureFilename(0, "x"); }},
    };
    for (const auto& [text, call] : refusals) {
        CRurizIzavER::ResetError();
        call();
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), text);
    }
}

TEST(TreeSettings, CollisionObjectsUserDataAndShaderValues) {
    {
        CRurizIzavER bare;
        load(bare);
        EXPECT_EQ(bare.GetNumCollisionObjects(), 0u);
        EXPECT_EQ(bare.GetUserData(), nullptr);
        // Starts as CO_BOX so that the test can see the refused query leave the caller's variable
        // untouched.
        CRurizIzavER::ECollisionObjectType type = CRurizIzavER::CO_BOX;
        bare.GetCollisionObject(0, type, nullptr, nullptr, nullptr);
        EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "no collision objects are stored with this tree");
        EXPECT_EQ(type, CRurizIzavER::CO_BOX);
        CRurizIzavER::SLightShaderParams defaults;
        bare.GetLightShaderParams(defaults);
        // What a tree reports when its file has no shader block: 1 throughout, except 0.5 at
        // indices 4 and 7.
        const float expected[8] = {1, 1, 1, 1, 0.5f, 1, 1, 0.5f};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(defaults.m_afValues[i], expected[i]) << i;
    }

    SptWriter w;
    // A collision object of three position floats and one dimension, 0.5; it is read back as
    // CO_SPHERE.
    w.token(12000).token(12002).f32(1.0f).f32(2.0f).f32(3.0f).f32(0.5f).token(12001);
    w.token(19000).token(19002).str("user text").token(19001);
    w.token(30000);
    // Each token carries its own number less 30000, so 30002 holds 2 and 30009 holds 9. A value
    // read back thus tells which token it came from.
    for (int t = 30002; t <= 30009; ++t) w.token(t).f32(static_cast<float>(t - 30000));
    w.token(30001);
    CRurizIzavER tree;
    load(tree, w.take());
    ASSERT_EQ(tree.GetNumCollisionObjects(), 1u);
    ASSERT_NE(tree.GetUserData(), nullptr);
    EXPECT_STREQ(tree.GetUserData(), "user text");

    CRurizIzavER::ECollisionObjectType type = CRurizIzavER::CO_BOX;
    // -1 marks the elements as unwritten, so the zeros expected below must have come from the
    // call.
    float position[3] = {-1, -1, -1}, dimensions[3] = {-1, -1, -1}, supplemental[3] = {-1, -1, -1};
    // Null output pointers are allowed and skipped; the type is still written.
    tree.GetCollisionObject(0, type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, CRurizIzavER::CO_SPHERE);
    tree.GetCollisionObject(0, type, position, dimensions, supplemental);
    // The stored object is in the output frame (+Y up); it is copied as is.
    const CRurizIzavER::SShape& stored = tree.m_pCollisionObjects->at(0);
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(position[a], stored.m_afPosition[a]);
    EXPECT_FLOAT_EQ(dimensions[0], 0.5f);
    // The object has one dimension, so the remaining ones come back as 0 instead of keeping the
    // -1.
    EXPECT_FLOAT_EQ(dimensions[1], 0.0f);
    EXPECT_FLOAT_EQ(supplemental[0], 0.0f);
    position[0] = 42.0f;
    // With one object stored, index 1 is the first invalid one. The text prints the count, 1, as
    // the maximum, and position[0] keeps its 42.
    tree.GetCollisionObject(1, type, position, nullptr, nullptr);
    EXPECT_STREQ(CRurizIzavER::GetCurrentError(), "collision object index (1) exceeds maximum index (1)");
    EXPECT_FLOAT_EQ(position[0], 42.0f);

    // Handed out with token 30005 first, then 30002 ... 30004, 30006, 30007,
    // 30009, 30008.
    CRurizIzavER::SLightShaderParams params;
    tree.GetLightShaderParams(params);
    // Read against the tokens: slot 0 holds 5 from 30005, slots 1 to 3 hold 2, 3 and 4, and the
    // last two are swapped, 9 before 8.
    const float order[8] = {5, 2, 3, 4, 6, 7, 9, 8};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(params.m_afValues[i], order[i]) << i;
}

TEST(TreeSettings, TextureLayerNames) {
    // Covers layers 0 to 7 and one number beyond each end; 8 and -1 must give a readable text, not
    // a null pointer.
    const std::pair<int, const char*> names[] = {{0, "Diffuse"}, {1, "Detail"}, {2, "Normal"}, {3, "Height"},
                                                 {4, "Specular"}, {5, "User 1"}, {6, "User 2"}, {7, "Shadow"},
                                                 {8, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [layer, name] : names)
        EXPECT_STREQ(CRurizIzavER::GetTextureLayerName(static_cast<CRurizIzavER::ETextureLayers>(layer)), name);
}
