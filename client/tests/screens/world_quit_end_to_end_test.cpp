// The real client in the world on the sample game directory, ended the way a
// desktop ends it (the window closed: SIGTERM): the server hears
// "leaveWorld", gets the world socket's close frame and the account's
// logout, and the client exits cleanly within a second.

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
    const auto closed_at = std::chrono::steady_clock::now();
    client.close_window();
    const auto run = client.wait(std::chrono::seconds(20));
    const auto took = std::chrono::steady_clock::now() - closed_at;
    ASSERT_TRUE(in_world) << run.stderr_text;
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_LT(took, std::chrono::seconds(1));

    // The server's side lags a little behind.
    for (int i = 0; i < 400 && server.world_close_frames() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.world_close_frames(), 1);
    const auto frames = server.world_frames();
    EXPECT_EQ(std::ranges::count(frames, std::string(R"({"type":"leaveWorld"})")), 1);
    const auto requests = server.requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    }));
}

}  // namespace
