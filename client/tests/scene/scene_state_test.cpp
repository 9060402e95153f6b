/*
 * Checks what has to be settled before a scene can load: opening the game directory's archives as
 * one catalog, telling scenes apart by path, and choosing which scene to request. The catalog
 * cases build a throwaway game directory and read it back through load_game_catalog. The rest are
 * tables of plain strings, some of them fed in through environment variables that the code under
 * test reads when called.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <yeln_fixture/game_dir.hpp>

#include "../support/env_var.hpp"
#include "core/env_switch.hpp"
#include "scene/scene_state.hpp"

using namespace yeln_client::scene_state;
using yeln_fixture::GameDirBuilder;

namespace {
// Loading fails if one listed archive is absent, so each test starts from a full set of empty ones
// and then adds or removes what it needs.
GameDirBuilder with_every_game_archive() {
    GameDirBuilder builder;
    for (const auto& name : game_archive_index_names()) builder.empty_archive(name);
    return builder;
}

}  // namespace

TEST(GameCatalog, ListsThirtyThreeDistinctArchives) {
    const auto names = game_archive_index_names();
    EXPECT_EQ(names.size(), 33u);
    // The count alone would let a name listed twice hide a missing one.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 33u);
    EXPECT_EQ(names.front(), "map.bhl");
    EXPECT_EQ(names[7], "MapData1.bhl");
    EXPECT_EQ(names.back(), "Icons1.bhl");
}

TEST(GameCatalog, OpensTheGameDirectory) {
    auto dir = with_every_game_archive()
                   .file("mesh.bhl", "MESH\\A.ATM", "base")
                   .file("meshupdate.bhl", "MESH\\A.ATM", "update")
                   .file("map.bhl", "MAP\\10300.SCE", "scene")
                   .file("mapupdate.bhl", "MAP\\100.SCE", "login")
                   .build();
    const auto game = load_game_catalog(dir.path());
    ASSERT_TRUE(game) << game.error();
    EXPECT_EQ(game->game_dir, dir.path());
    ASSERT_TRUE(game->archives);
    // The stored path is MESH\A.ATM, so this lookup also relies on case and slash kind being
    // ignored. Both mesh archives hold the file, and the update's copy must win.
    const auto bytes = game->archives->read_file_by_path("mesh/a.atm");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "update");
    EXPECT_EQ(game->archives->discover_map_scene_paths(), (std::vector<std::string>{"MAP\\100.SCE", "MAP\\10300.SCE"}));
    EXPECT_EQ(game->archives->summary().archive_count, 33u);

    // A background reader keeps the catalog alive on its own reference.
    auto shared = game->archives;
    // The lambda captures the shared pointer by value, so the thread holds its own reference.
    std::thread reader([shared] { EXPECT_TRUE(shared->has_file_by_path("MAP\\100.SCE")); });
    reader.join();
}

TEST(GameCatalog, MissingArchiveFailsTheLoad) {
    auto dir = with_every_game_archive().build();
    std::filesystem::remove(dir.path() / "Icons1.bhl");
    const auto game = load_game_catalog(dir.path());
    ASSERT_FALSE(game);
    // The message names the missing file, so a broken installation can be told from the text
    // alone.
    EXPECT_EQ(game.error(), "Missing index archive Icons1.bhl.");
}

TEST(SceneIdentity, SceneIdIsTheFileStem) {
    const struct {
        const char* path;
        const char* id;
    } cases[] = {
        {"MAP\\10300.SCE", "10300"},      {"map/10300.sce", "10300"},   {"MAP\\100.SCE.SCE", "100"},
        {"MAP\\100.SCE.sce", "100.SCE"},      {"MAP\\100.Sce", "100.Sce"},  {"MAP\\", ""},
        {"10300.SCE", "10300"},           {"MAP\\100.sce.SCE", "100"},
    };
    // Upper-case .SCE endings come off repeatedly, then one lower-case .sce: 100.sce.SCE gives
    // 100, but 100.SCE.sce keeps its inner .SCE. Mixed case is left as it is.
    for (const auto& c : cases) EXPECT_EQ(scene_id_from_path(c.path), c.id) << c.path;
}

TEST(SceneIdentity, PathsMatchIgnoringCaseAndSlashKind) {
    EXPECT_TRUE(scene_paths_match("MAP\\100.SCE", "map/100.sce"));
    EXPECT_FALSE(scene_paths_match("MAP\\100.SCE", "MAP\\100.SCE "));
    EXPECT_FALSE(scene_paths_match("MAP\\100.SCE", "MAP\\1000.SCE"));
}

TEST(SceneIdentity, ProbeFlagsAcceptOnlyLowerCaseWords) {
    const struct {
        std::optional<std::string> value;
        bool on;
    } cases[] = {{"  yes ", true}, {"1", true}, {"true", true}, {"on", true},
                 {"YES", false},   {"2", false}, {"", false},   {std::nullopt, false}};
    for (const auto& c : cases) {
        // Blanks around the word are trimmed before comparing, but case is not folded.
        test_support::EnvVar var("YELN_TEST_PROBE_FLAG", c.value);
        EXPECT_EQ(yeln_client::env_switch::switch_on("YELN_TEST_PROBE_FLAG"), c.on) << c.value.value_or("<unset>");
    }
}

TEST(SceneRequests, InitialSceneComesFromTheEnvironmentVerbatim) {
    const struct {
        std::optional<std::string> value;
        const char* scene;
    } cases[] = {{std::nullopt, "MAP\\10300.SCE"}, {"MAP\\100.SCE", "MAP\\100.SCE"}, {"", ""}, {" x ", " x "}};
    // The default applies only when the variable is unset; a value that is set comes back
    // untrimmed and unchecked.
    for (const auto& c : cases) {
        test_support::EnvVar var("YELN_SCENE_PATH", c.value);
        EXPECT_EQ(resolve_scene_path(), c.scene);
    }
}

TEST(SceneRequests, QueueingReplacesTheRequestAndClearsTheError) {
    PendingSceneLoad pending{.path = "MAP\\1.SCE", .error = "refused"};
    // There is one pending slot and no queue: the newest path wins, and the old refusal must not
    // stay beside it.
    queue_initial_scene(pending, "MAP\\2.SCE");
    queue_initial_scene(pending, "MAP\\3.SCE");
    EXPECT_EQ(pending, (PendingSceneLoad{.path = "MAP\\3.SCE", .error = std::nullopt}));
}
