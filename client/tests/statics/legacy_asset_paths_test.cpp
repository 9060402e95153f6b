/*
 * Checks how bare model names and texture tokens become archive paths. The lookup tests pack a few
 * named files into a temporary archive, load a catalog from it and compare the resolved path, and
 * on several hits its hash pair, with the expected spelling. The candidate tests need no catalog:
 * they compare the ordered list of paths that a texture lookup would try. The last test covers the
 * stem comparison that leaves meshes out of a scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "statics/legacy_asset_paths.hpp"

using namespace yeln_client::legacy_asset_paths;
using yeln_archive::catalog::LpqCatalog;
using yeln_archive::name_hash::compute_name_hash_pair;

namespace {

// A game directory holding one archive with the given files (stored paths as given).
struct Catalog {
    // Declared before the catalog, so it is destroyed after it: the directory outlives the catalog
    // that was loaded from it.
    yeln_fixture::TempGameDir dir;
    LpqCatalog catalog;
};

// Each file gets the one-byte content "x", since these tests look only at names and never read a
// file back.
Catalog catalog_with(const std::vector<std::string>& paths) {
    yeln_fixture::ArchiveBuilder archive;
    for (const auto& p : paths) archive.add_file(p, "x");
    auto dir = yeln_fixture::GameDirBuilder().archive("data.bhl", archive).build();
    auto catalog = LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    EXPECT_TRUE(catalog) << catalog.error().message();
    return {std::move(dir), std::move(*catalog)};
}

std::optional<std::string> mesh_path(const LpqCatalog& c, std::string_view name,
                                     std::optional<std::uint32_t> hint) {
    const auto r = resolve_mesh_path(c, name, hint);
    if (!r) return std::nullopt;
    // The hash pair must belong to the path that is returned, so a caller can use either to reach
    // the same entry.
    EXPECT_EQ(r->hash_pair, compute_name_hash_pair(r->path));
    return r->path;
}

}  // namespace

TEST(LegacyAssetPaths, MeshPathTriesTheHintedFolderFirst) {
    // One name is stored in two folders so that the hint can decide between them. The tree is
    // stored in lower case but expected in upper case: the lookup ignores case and returns the
    // path it built, not the stored spelling.
    const auto c = catalog_with(
        {"MESH\\BUILDING\\M_HAD033.OBJ", "MESH\\INTERIOR\\M_HAD033.OBJ", "mesh\\nature\\m_tree01.obj"});
    const struct {
        // A std::string, because the first name carries two trailing NUL bytes: eight characters
        // plus two give the explicit length 10, where a plain literal would stop at the first NUL.
        // Padding like this is trimmed before the lookup. Hint 3 selects INTERIOR, while hint 7
        // matches nothing and falls back to the usual order, in which BUILDING comes first.
        std::string name;
        std::optional<std::uint32_t> hint;
        std::optional<std::string> want;
    } cases[] = {
        {std::string("m_had033\0\0", 10), std::nullopt, "MESH\\BUILDING\\M_HAD033.OBJ"},
        {"M_HAD033", 3, "MESH\\INTERIOR\\M_HAD033.OBJ"},
        {"M_HAD033", 7, "MESH\\BUILDING\\M_HAD033.OBJ"},
        {"m_tree01 ", std::nullopt, "MESH\\NATURE\\M_TREE01.OBJ"},
        {"m_tree01\xE2\x80\xA6", 1, "MESH\\NATURE\\M_TREE01.OBJ"},     // trailing U+2026 is punctuation
        {"m_tree01\xFF", std::nullopt, "MESH\\NATURE\\M_TREE01.OBJ"},  // a byte that does not decode
        {"M_HAD033.OBJ", std::nullopt, std::nullopt},                  // the name comes without extension
        {"   ", std::nullopt, std::nullopt},
        {"", 0, std::nullopt},
        {"M_NOWHERE", 2, std::nullopt},
    };
    for (const auto& k : cases) EXPECT_EQ(mesh_path(c.catalog, k.name, k.hint), k.want) << k.name;
}

TEST(LegacyAssetPaths, TextureCandidateOrderOutsideTheModelFolders) {
    // A model in no search folder gets every candidate: 37 of them.
    const std::vector<std::string> want = {
        "MESH\\BEING\\SKIN03.DDS",       "MESH\\BEING\\SKIN.DDS",       "MESH\\BEING\\SKIN00.DDS",
        "MESH\\BEING\\M_MOB03.DDS",      "MESH\\BEING\\M_MOB0000.DDS",  "MESH\\BEING\\M_MOB.DDS",
        "EFFECT\\EFM\\SKIN03.DDS",       "EFFECT\\EFM\\SKIN.DDS",       "EFFECT\\EFM\\SKIN00.DDS",
        "EFFECT\\EFM\\M_MOB03.DDS",      "EFFECT\\EFM\\M_MOB0000.DDS",  "EFFECT\\EFM\\M_MOB.DDS",
        "MESH\\BUILDING\\SKIN03.DDS",    "MESH\\BUILDING\\SKIN.DDS",    "MESH\\BUILDING\\M_MOB03.DDS",
        "MESH\\BUILDING\\M_MOB0000.DDS", "MESH\\BUILDING\\M_MOB.DDS",   "MESH\\ARTICLE\\SKIN03.DDS",
        "MESH\\ARTICLE\\SKIN.DDS",       "MESH\\ARTICLE\\M_MOB03.DDS",  "MESH\\ARTICLE\\M_MOB0000.DDS",
        "MESH\\ARTICLE\\M_MOB.DDS",      "MESH\\NATURE\\SKIN03.DDS",    "MESH\\NATURE\\SKIN.DDS",
        "MESH\\NATURE\\M_MOB03.DDS",     "MESH\\NATURE\\M_MOB0000.DDS", "MESH\\NATURE\\M_MOB.DDS",
        "MESH\\INTERIOR\\SKIN03.DDS",    "MESH\\INTERIOR\\SKIN.DDS",    "MESH\\INTERIOR\\M_MOB03.DDS",
        "MESH\\INTERIOR\\M_MOB0000.DDS", "MESH\\INTERIOR\\M_MOB.DDS",   "MESH\\TREASURE\\SKIN03.DDS",
        "MESH\\TREASURE\\SKIN.DDS",      "MESH\\TREASURE\\M_MOB03.DDS", "MESH\\TREASURE\\M_MOB0000.DDS",
        "MESH\\TREASURE\\M_MOB.DDS",
    };
    // The length 6 covers "skin", a blank and a NUL, which are trimmed before the token is
    // upper-cased. The 37 candidates are six each for the model's own folder and EFFECT\EFM, then
    // five each for five more folders, which lack the "SKIN00" form: 6 + 6 + 25.
    EXPECT_EQ(texture_path_candidates("MESH\\BEING\\m_mob.obj", std::string_view("skin \0", 6), 3), want);
}

TEST(LegacyAssetPaths, TextureCandidateRules) {
    // The counts follow from the folders left after the model's own one is skipped. Without a
    // token each folder gives three stem names, so six folders give 18. With a token it is 6 + 6 +
    // 4 × 5 = 32, or 37 if no folder is skipped. The variant is padded to at least two digits, so
    // 7 gives "07" and 123 stays whole. A model path without a backslash serves whole as its own
    // folder.
    const struct {
        const char* what;
        std::string model;
        std::optional<std::string> token;
        std::uint32_t variant;
        std::size_t count;
        std::vector<std::string> first;  // the leading candidates
    } cases[] = {
        {"no token, own folder skipped",
         "MESH\\BUILDING\\M_HAD033.OBJ",
         std::nullopt,
         1,
         18,
         {"MESH\\BUILDING\\M_HAD03301.DDS", "MESH\\BUILDING\\M_HAD0330000.DDS",
          "MESH\\BUILDING\\M_HAD033.DDS", "EFFECT\\EFM\\M_HAD03301.DDS", "EFFECT\\EFM\\M_HAD0330000.DDS",
          "EFFECT\\EFM\\M_HAD033.DDS", "MESH\\ARTICLE\\M_HAD03301.DDS"}},
        {"effect token takes its plain name first",
         "MESH\\NATURE\\M_NAR007.OBJ",
         "effect_glow",
         7,
         32,
         {"MESH\\NATURE\\EFFECT_GLOW.DDS", "MESH\\NATURE\\EFFECT_GLOW07.DDS",
          "MESH\\NATURE\\EFFECT_GLOW00.DDS"}},
        {"extension kept, three-digit variant",
         "mesh\\nature\\m_nar007.obj",
         "wood01.bmp",
         123,
         32,
         {"mesh\\nature\\WOOD01.BMP123.DDS", "mesh\\nature\\WOOD01.BMP.DDS"}},
        {"effect model gets no effect candidates",
         "effect\\efm\\boom.obj",
         std::nullopt,
         0,
         18,
         {"effect\\efm\\BOOM00.DDS", "effect\\efm\\BOOM0000.DDS", "effect\\efm\\BOOM.DDS",
          "MESH\\BUILDING\\BOOM00.DDS"}},
        {"empty token still counts",
         "M_X.OBJ",
         "",
         3,
         37,
         {"M_X.OBJ\\03.DDS", "M_X.OBJ\\.DDS", "M_X.OBJ\\00.DDS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = texture_path_candidates(c.model, c.token, c.variant);
        EXPECT_EQ(got.size(), c.count);
        // Must be fatal: the next line builds an iterator c.first.size() steps into the list,
        // which would run past the end of a shorter one.
        ASSERT_GE(got.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first.size()), c.first);
        // Only the lower-case model path gets here. Its own candidates keep that lower case, so an
        // upper-case MESH\NATURE entry could only mean that the folder was searched a second time.
        if (std::string_view(c.model).starts_with("mesh\\nature")) {
            for (const auto& path : got) EXPECT_FALSE(path.starts_with("MESH\\NATURE")) << path;
        }
    }
}

TEST(LegacyAssetPaths, TextureResolutionTakesTheFirstCandidateTheCatalogHolds) {
    // Both files are candidates for the first lookup. The plain SKIN in NATURE wins over the exact
    // variant 03 of the stem in INTERIOR, because all names of one folder are tried before the
    // next folder.
    const auto c = catalog_with({"mesh\\interior\\m_mob03.dds", "MESH\\NATURE\\SKIN.DDS"});
    const auto hit = resolve_texture_path(c.catalog, "MESH\\BEING\\M_MOB.OBJ", "skin", 3);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->path, "MESH\\NATURE\\SKIN.DDS");
    EXPECT_EQ(hit->hash_pair, compute_name_hash_pair("MESH\\NATURE\\SKIN.DDS"));

    // Found without regard to case; the path keeps the case of its pieces.
    const auto stem_hit = resolve_texture_path(c.catalog, "MESH\\BEING\\M_MOB.OBJ", std::nullopt, 3);
    ASSERT_TRUE(stem_hit);
    EXPECT_EQ(stem_hit->path, "MESH\\INTERIOR\\M_MOB03.DDS");
    EXPECT_FALSE(resolve_texture_path(c.catalog, "MESH\\BEING\\M_OTHER.OBJ", "bark", 0));
}

TEST(LegacyAssetPaths, NamesAreCatalogKeysNotFiles) {
    // A loose file named exactly like a candidate, beside the archives, is never found.
    auto c = catalog_with({"MESH\\BUILDING\\M_HAD033.OBJ"});
    const std::vector<std::uint8_t> bytes = {1};
    c.dir.write("MESH\\BUILDING\\M_LOOSE.OBJ", bytes);
    c.dir.write("M_LOOSE.DDS", bytes);
    EXPECT_FALSE(resolve_mesh_path(c.catalog, "M_LOOSE", std::nullopt));
    EXPECT_FALSE(resolve_texture_path(c.catalog, "M_LOOSE.OBJ", std::nullopt, 0));
    // Dot segments are not resolved, so this name does not lead back to the archived M_HAD033.
    EXPECT_FALSE(resolve_mesh_path(c.catalog, "..\\..\\M_HAD033", std::nullopt));
}

TEST(LegacyAssetPaths, SceneMeshExclusionComparesStems) {
    // Folder, extension and case are ignored on comparison, but the whole stem must match:
    // M_NAR0071 merely begins with the excluded name and stays in.
    const SceneMeshExclusion exclusion{{"m_nar007"}};
    EXPECT_TRUE(exclusion.should_exclude("MESH\\NATURE\\M_NAR007.OBJ"));
    EXPECT_TRUE(exclusion.should_exclude("m_nar007.obj"));
    EXPECT_FALSE(exclusion.should_exclude("MESH\\NATURE\\M_NAR0071.OBJ"));
    EXPECT_FALSE(SceneMeshExclusion{}.should_exclude("M_NAR007"));
}
