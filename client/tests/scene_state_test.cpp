/*
 * Checks loading a game directory into a catalog of archives. Both load tests start from a
 * directory holding an empty archive for each name the client lists, then either put files in some
 * or delete one. The load's result is tested before its value or error is read.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <yeln_fixture/game_dir.hpp>

#include "scene_state.hpp"

using yeln_client::scene_state::game_archive_index_names;
using yeln_client::scene_state::load_game_catalog;
using yeln_fixture::GameDirBuilder;

namespace {
GameDirBuilder with_every_game_archive() {
    GameDirBuilder builder;
    for (const auto& name : game_archive_index_names()) builder.empty_archive(name);
    return builder;
}
}  // namespace

TEST(GameCatalog, ListsThirtyThreeDistinctArchives) {
    const auto names = game_archive_index_names();
    EXPECT_EQ(names.size(), 33u);
    // A set drops repeats, so 33 here too means no name is listed twice.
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
    // The path was stored as MESH\A.ATM, so lookup must ignore case and slash direction; both mesh
    // archives hold it, and the copy in meshupdate.bhl must win.
    const auto bytes = game->archives->read_file_by_path("mesh/a.atm");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "update");
    // Scenes of both map archives come in one list, 100 before 10300 although map.bhl was filled
    // first.
    EXPECT_EQ(game->archives->discover_map_scene_paths(), (std::vector<std::string>{"MAP\\100.SCE", "MAP\\10300.SCE"}));
    EXPECT_EQ(game->archives->summary().archive_count, 33u);

    // A background reader keeps the catalog alive on its own reference.
    auto shared = game->archives;
    std::thread reader([shared] { EXPECT_TRUE(shared->has_file_by_path("MAP\\100.SCE")); });
    // Destroying a thread that is still joinable ends the process, so join comes first.
    reader.join();
}

TEST(GameCatalog, MissingArchiveFailsTheLoad) {
    auto dir = with_every_game_archive().build();
    // Icons1.bhl is the last name listed, so the 32 archives before it are present and the load
    // must still fail.
    std::filesystem::remove(dir.path() / "Icons1.bhl");
    const auto game = load_game_catalog(dir.path());
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error(), "Missing index archive Icons1.bhl.");
}
