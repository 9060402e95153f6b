// The real client on the sample game directory, entering and leaving the
// world: ended in the world the way a desktop ends it (the window closed:
// SIGTERM), the server hears "leaveWorld", gets the world socket's close
// frame and the account's logout, and the client exits cleanly within the
// network's quit bound; sent by the server into a scene the sample lacks, the client says
// so once and is back at character select, its world session closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "../support/client_process.hpp"
#include "newcomer_run.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace {

const std::string SCRIPT = std::string(screens_fixture::LOG_IN_SCRIPT) + R"(click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 60
)";

TEST(WorldQuitEndToEnd, ClosingTheWindowInTheWorldLeavesClosesAndLogsOut) {
    test_support::TempDir game, home, work;
    ASSERT_TRUE(yeln_sample::write_sample_game_dir(game.path));
    yeln_test_game::GameServer server;
    screens_fixture::add_newcomer(server);
    const auto script = work.path / "world-quit.script";
    std::ofstream(script) << SCRIPT;
    test_support::Client client(screens_fixture::client_env(game, home, work, server, script));
    const bool in_world = test_support::wait_for_text(client, client.stderr_path(), "[SCRIPT] line 12 done");
    ASSERT_EQ(server.open_world_sessions(), in_world ? 1 : 0);
    client.close_window();
    // The bound only catches a hang: the farewell's own bound is checked below.
    const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
    ASSERT_TRUE(in_world) << run.stderr_text;
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    // The farewell ended within the network's own quit bound, not by giving up
    // on it (wall time is no measure on a loaded machine).
    EXPECT_EQ(run.stderr_text.find("did not stop in time"), std::string::npos) << run.stderr_text;

    // The server's side lags a little behind.
    test_support::polls_until([&] { return server.world_close_frames() > 0; });
    EXPECT_EQ(server.world_close_frames(), 1);
    const auto frames = server.world_frames();
    EXPECT_EQ(std::ranges::count(frames, std::string(R"({"type":"leaveWorld"})")), 1);
    const auto requests = server.requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    }));
}

TEST(WorldQuitEndToEnd, AStoredSceneTheSampleLacksSendsThePlayerBackToCharacterSelect) {
    test_support::TempDir game, home, work;
    ASSERT_TRUE(yeln_sample::write_sample_game_dir(game.path));
    yeln_test_game::GameServer server(yeln_test_game::ServerOptions{.living = {.stored_scene = "MAP\\10400.SCE"}});
    screens_fixture::add_newcomer(server);
    const auto script = work.path / "missing-scene.script";
    std::ofstream(script) << std::string(screens_fixture::LOG_IN_SCRIPT) +
                                 "click FORMHEROSELECT.DFM ButtonPlay\nwait_state InGame\nwait_state CharacterSelect\n"
                                 "wait_frames 60\nquit\n";
    test_support::Client client(screens_fixture::client_env(game, home, work, server, script));
    const auto run = client.wait(std::chrono::minutes(5));
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_NE(run.stderr_text.find("[SCRIPT] line 12 done"), std::string::npos)
        << "not back at character select:\n" << run.stderr_text;
    const auto count = [&](const std::string& needle) {
        std::size_t n = 0;
        for (auto at = run.stderr_text.find(needle); at != std::string::npos; at = run.stderr_text.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Preparing scene: MAP\\10400.SCE"), 1u) << "no retry loop";
    EXPECT_EQ(count("Scene MAP\\10400.SCE is not in the game data"), 1u) << run.stderr_text;
    EXPECT_EQ(server.world_close_frames(), 1);
    EXPECT_EQ(std::ranges::count(server.world_frames(), std::string(R"({"type":"leaveWorld"})")), 1);
}

}  // namespace
