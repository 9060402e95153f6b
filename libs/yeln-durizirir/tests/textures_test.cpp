// Texture candidates of a tree, embedded texture names, loading from the
// archives, and the byte-level leaf-section tests.

#include <gtest/gtest.h>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/byte_writer.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "yeln_durizirir/asset_paths.hpp"
#include "yeln_durizirir/procedural_cache.hpp"
#include "yeln_durizirir/scene.hpp"
#include "yeln_durizirir/spt_binary_leaf.hpp"
#include "yeln_durizirir/spt_textures.hpp"

namespace {

using namespace yeln_durizirir;
using Paths = std::vector<std::string>;
// Logical paths are upper case with backslashes, and lookups compare against this form, so each
// expected path starts with this prefix.
const std::string kDir = "DURIZIRIR\\DATA\\TREEMODELS\\";

// A literal passed here becomes a string_view that ends at its first zero byte, so an embedded
// zero and whatever follows it would be lost.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(TreeTextureCandidates, NameDerivedListsWithTgaAlternates) {
    EXPECT_EQ(asset_paths::resolve_spt_path("oak01"), kDir + "OAK01.SPT");
    const Paths expected = {kDir + "OAK01_DIFFUSE.DDS", kDir + "OAK01_LEAF.DDS",    kDir + "OAK01_LEAVES.DDS",
                            kDir + "OAK01_FROND.DDS",   kDir + "OAK01_DIFFUSE.TGA", kDir + "OAK01_LEAF.TGA",
                            kDir + "OAK01_LEAVES.TGA",  kDir + "OAK01_FROND.TGA"};
    const auto meta = spt_textures::parse_spt_texture_metadata(bytes_of("no textures in here"), "oak01");
    EXPECT_TRUE(meta.embedded.empty());
    EXPECT_EQ(spt_textures::leaf_texture_candidates(meta, "oak01"), expected);
    // Besides the names with a suffix, the diffuse list also tries the bare tree name, in second
    // place.
    EXPECT_EQ(asset_paths::diffuse_texture_candidates("a")[1], kDir + "A.DDS");
    // Alternates go after all the originals. Each .DDS in a name is replaced, so X.DDS.DDS gives
    // X.TGA.TGA, while Y.BMP has none and gets no alternate.
    EXPECT_EQ(asset_paths::with_tga_alternates({"X.DDS.DDS", "Y.BMP"}),
              (Paths{"X.DDS.DDS", "Y.BMP", "X.TGA.TGA"}));
}

TEST(TreeTextureCandidates, EmbeddedNamesJoinTheListsByTheirWords) {
    // The closing zero is not part of the payload, so the next bytes, "ab", directly follow
    // ".tga". The name must therefore end at its extension and not at a separator.
    std::vector<std::uint8_t> payload = bytes_of("\x01\x02textures\\oak_leaves.tga\x00");
    for (std::string_view more :
         {"ab\x01", "maps/OAK_LEAF_NORMAL.DDS", "\x03", "OAK_DIFFUSE.DDS", "\x03", "x\\..oak.dds", "\x03",
          "textures\\oak_leaves.tga", "\x04", "Tree_Bark.dds"})
        payload.insert(payload.end(), more.begin(), more.end());
    const auto meta = spt_textures::parse_spt_texture_metadata(payload, "oak");
    // Names are kept in order of first appearance, without their folders and in upper case, and
    // the second oak_leaves.tga is dropped. The leading dots of ..oak.dds are stripped too, giving
    // OAK.DDS.
    EXPECT_EQ(meta.embedded, (Paths{kDir + "OAK_LEAVES.TGA", kDir + "OAK_LEAF_NORMAL.DDS",
                                    kDir + "OAK_DIFFUSE.DDS", kDir + "OAK.DDS", kDir + "TREE_BARK.DDS"}));
    EXPECT_EQ(meta.diffuse, kDir + "OAK_DIFFUSE.DDS");
    EXPECT_EQ(meta.bark, kDir + "TREE_BARK.DDS");
    const Paths leaf = spt_textures::leaf_texture_candidates(meta, "oak");
    // The diffuse heads the list; the normal map is excluded; the name-derived
    // OAK_DIFFUSE.DDS is not listed twice.
    ASSERT_GE(leaf.size(), 3u);
    // The order is the embedded diffuse, then embedded leaf names, then names derived from the
    // tree.
    EXPECT_EQ(leaf[0], kDir + "OAK_DIFFUSE.DDS");
    EXPECT_EQ(leaf[1], kDir + "OAK_LEAVES.TGA");
    EXPECT_EQ(leaf[2], kDir + "OAK_LEAF.DDS");
    EXPECT_EQ(std::count(leaf.begin(), leaf.end(), kDir + "OAK_DIFFUSE.DDS"), 1);
    EXPECT_EQ(std::count(leaf.begin(), leaf.end(), kDir + "OAK_LEAF_NORMAL.DDS"), 0);
    EXPECT_EQ(spt_textures::branch_texture_candidates(meta, "oak")[0], kDir + "TREE_BARK.DDS");
    // The embedded bark texture goes first and the name-derived branch list follows it.
    EXPECT_EQ(spt_textures::branch_texture_candidates(meta, "oak")[1], kDir + "OAK_BRANCHES.DDS");
    EXPECT_EQ(spt_textures::frond_texture_candidates(meta, "oak")[0], kDir + "OAK_DIFFUSE.DDS");
    // Nothing is left after spaces, separators and dots are stripped, so there is no path to
    // return.
    EXPECT_EQ(spt_textures::to_logical_texture_path(" \\ .. "), std::nullopt);
}

// One 4 x 4 block with equal end colours and all selectors 0, so each texel has the given colour.
std::vector<std::uint8_t> dds(std::uint16_t colour) {
    return yeln_fixture::dds_file(yeln_fixture::dxt_header("DXT1", 4, 4),
                                  yeln_fixture::dxt1_block(colour, colour, 0));
}

TEST(TreeTextureLoading, FirstExistingCandidateDecidesAndFrondFallsBackToLeaf) {
    const auto dir = yeln_fixture::GameDirBuilder()
                         .file("durizirir.bhl", kDir + "OAK_LEAF.DDS", bytes_of("not a texture"))
                         .file("durizirir.bhl", kDir + "OAK_LEAVES.DDS", dds(yeln_fixture::rgb565(31, 0, 0)))
                         .file("durizirir.bhl", kDir + "PINE_LEAVES.TGA", dds(yeln_fixture::rgb565(0, 63, 0)))
                         .build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(catalog);
    // The order matters here: OAK_LEAF.DDS comes before OAK_LEAVES.DDS, so the damaged file is met
    // first.
    const Paths oak = asset_paths::leaf_texture_candidates("oak");
    // OAK_LEAF.DDS exists but is damaged: the later OAK_LEAVES.DDS is not tried.
    EXPECT_FALSE(scene::load_texture_from_catalog(*catalog, oak, false));
    const Paths pine = asset_paths::leaf_texture_candidates("pine");
    // No DDS name exists for pine, so the search passes over the absent candidates to the TGA
    // alternate. That entry holds DDS bytes, so loading cannot depend on the extension.
    auto t = scene::load_texture_from_catalog(*catalog, pine, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path, kDir + "PINE_LEAVES.TGA");
    EXPECT_EQ(t->image.width, 4u);
}

// Writes two leaf entries followed by two matching blocks, of which only the second has the mesh
// flag and index. The final 1 comes after the index, so tests can cut bytes from the end to stop
// at or inside it.
std::vector<std::uint8_t> leaf_section(bool mesh_flag, std::int32_t mesh_index, bool with_instances) {
    yeln_fixture::ByteWriter w;
    w.zeros(3).i32(1009).i32(1006).i32(2);
    w.i32(1007).i32(4003).i32(8).text("leaf.dds").i32(4005).zeros(12).i32(1008);
    w.i32(1007).i32(4003).i32(5000).i32(4000).u8(1).i32(1008);  // an over-long text counts as 4 bytes
    w.i32(72000).i32(7000).i32(72002).zeros(4);
    w.i32(7000).i32(72001).u8(mesh_flag ? 1 : 0).i32(72003).i32(mesh_index).i32(1);
    if (with_instances) w.i32(7004);
    return w.take();
}

TEST(LeafSections, MeshLeafTexturesAndStoredInstances) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool mesh;
        bool procedural;
    };
    // Removing four bytes drops the final 1 and leaves the index as the last complete value, which
    // must still be read.
    auto ends_after_index = leaf_section(true, 0, false);
    ends_after_index.resize(ends_after_index.size() - 4);
    // Removing six bytes takes the final 1 and half of the index, which then counts as absent.
    auto index_cut = leaf_section(true, 0, false);
    index_cut.resize(index_cut.size() - 6);
    // A mesh leaf needs the flag and an index of at least 0, so 0 passes and -1 does not. Stored
    // instances are what separates the two results: the mesh is still found, but no geometry has
    // to be generated.
    const Case cases[] = {
        {"second entry is a mesh", leaf_section(true, 0, false), true, true},
        {"negative mesh index", leaf_section(true, -1, false), false, false},
        {"flag off", leaf_section(false, 3, false), false, false},
        {"stored instances", leaf_section(true, 2, true), true, false},
        {"ends after the index", ends_after_index, true, true},
        {"index cut short", index_cut, false, false},
        {"no 1009", bytes_of("plain bytes with no tokens"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spt_binary_leaf::has_mesh_leaf_textures(c.bytes), c.mesh);
        EXPECT_EQ(procedural_cache::needs_procedural_geometry(c.bytes), c.procedural);
    }
}

}  // namespace

namespace {

// One card with four corners at the same centre, told apart by the corner number in the third data
// value. Branches and fronds stay empty, so the card indices alone make this tree drawable.
ffi::SdkTreeMesh card_only_tree() {
    ffi::SdkTreeMesh t;
    t.name = "oak";
    for (int k = 0; k < 4; ++k) {
        t.card_leaves.card_centers.insert(t.card_leaves.card_centers.end(), {0, 0, 0});
        t.card_leaves.card_data.insert(t.card_leaves.card_data.end(), {1, 1, float(k)});
        t.card_leaves.card_uvs.insert(t.card_leaves.card_uvs.end(), {0, 0});
    }
    t.card_leaves.card_indices = {0, 1, 2, 0, 2, 3};
    return t;
}

TEST(TreeTextureChoice, LeafFallsBackToTheFrondTextureAndEmptyTreesAreDropped) {
    const auto dir = yeln_fixture::GameDirBuilder()
                         .file("durizirir.bhl", kDir + "OAK_FRONDS.DDS", dds(yeln_fixture::rgb565(0, 0, 31)))
                         .build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(catalog);
    const auto asset = scene::decode_asset_from_sdk(*catalog, "oak", bytes_of("no names"), card_only_tree());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name, "oak");
    EXPECT_TRUE(asset->card_leaves.card_leaf);
    // Decoded trees keep their images as read and flip V instead.
    EXPECT_EQ(asset->card_leaves.uvs[0], glm::vec2(0, 1));
    // The fallback runs between leaf and frond only; the branch texture stays unset when none of
    // its own candidates exist.
    EXPECT_FALSE(asset->branch_texture);
    ASSERT_TRUE(asset->frond_texture);
    EXPECT_EQ(asset->frond_texture->path, kDir + "OAK_FRONDS.DDS");
    ASSERT_TRUE(asset->leaf_texture);
    EXPECT_EQ(asset->leaf_texture->path, kDir + "OAK_FRONDS.DDS");

    ffi::SdkTreeMesh empty = card_only_tree();
    // The card's vertices remain, but without indices there is nothing to draw, so no asset is
    // returned.
    empty.card_leaves.card_indices.clear();
    EXPECT_FALSE(scene::decode_asset_from_sdk(*catalog, "oak", {}, empty));
}

}  // namespace
