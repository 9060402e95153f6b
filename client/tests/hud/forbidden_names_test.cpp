/*
 * Checks where the list of forbidden name terms comes from and how its text is cleaned up. The
 * loader is first called directly on in-memory files, then run as a startup system that reads a
 * real archive from a temporary game directory and stores the result as a resource. In both cases
 * the built-in list is the fallback when no file yields a term.
 */
#include <gtest/gtest.h>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "engine/app/app.hpp"
#include "hud/forbidden_names.hpp"
#include "yeln_dfm/archive.hpp"

using namespace yeln_client::forbidden_names;

namespace {

// Reports its files as present but fails every read, which sets an unreadable file apart from a
// missing one.
class FailingReads final : public yeln_dfm::DfmFileSource {
  public:
    yeln_dfm::InMemoryDfmFileSource files;
    std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view) const override { return {}; }
    bool has_file_by_path(std::string_view p) const override { return files.has_file_by_path(p); }
};

const std::vector<std::string> BUILTIN(BUILTIN_FORBIDDEN_TERMS.begin(), BUILTIN_FORBIDDEN_TERMS.end());

}  // namespace

TEST(ForbiddenNameTermList, FirstPathWithTermsWins) {
    yeln_dfm::InMemoryDfmFileSource source;
    EXPECT_EQ(load_forbidden_name_terms(source), BUILTIN);
    // Comments and blank lines only: counts as missing.
    source.add("CONFIG\\MASKNAME.TXT", std::string_view("# none\r\n\r\n   \n#x"));
    EXPECT_EQ(load_forbidden_name_terms(source), BUILTIN);
    source.add("CONFIG\\FORBIDNAME", std::string_view("later"));
    // Beats CONFIG\FORBIDNAME although it was added later, so the loader's path order decides.
    // Lines are trimmed, lowercased beyond ASCII too, sorted and stripped of duplicates, and the
    // invalid byte FF becomes U+FFFD.
    source.add("MASKNAME.TXT", std::string_view("Zed\r\n  Admin \nadmin\n\xFFoo\n\u00C9clair\nbob"));
    EXPECT_EQ(load_forbidden_name_terms(source),
              (std::vector<std::string>{"admin", "bob", "zed", "\u00E9clair", "\uFFFDoo"}));
    FailingReads failing;
    failing.files.add("CONFIG\\MASKNAME.TXT", std::string_view("x"));
    EXPECT_EQ(load_forbidden_name_terms(failing), BUILTIN);
}

TEST(ForbiddenNameTermList, StartupSystemReadsTheGameArchives) {
    const auto dir = yeln_fixture::GameDirBuilder()
                         .file("config.bhl", "CONFIG\\FORBIDNAME.NUT", std::string_view("Villain\nhero\n"))
                         .build();
    auto archives = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(archives);
    engine::App app;
    app.insert_resource(yeln_client::scene_state::DurizIrirCatalog{
        dir.path(), std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*archives))});
    app.add_systems(engine::Startup, load_forbidden_names_on_startup);
    // Startup systems run within the first update, so one is enough.
    ASSERT_TRUE(app.update());
    const auto* terms = app.world().get_resource<ForbiddenNameTerms>();
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->terms, (std::vector<std::string>{"hero", "villain"}));

    // Without the game data the built-in list is used.
    engine::App bare;
    bare.add_systems(engine::Startup, load_forbidden_names_on_startup);
    ASSERT_TRUE(bare.update());
    EXPECT_EQ(bare.world().get_resource<ForbiddenNameTerms>()->terms, BUILTIN);
}
