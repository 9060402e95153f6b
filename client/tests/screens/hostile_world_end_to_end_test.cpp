// The real client in the world of a hostile loopback server: a flood of
// monsters, each with an id of its own, is held to the client's bounds with
// one warning each, and the player stays in the world and quits; a frame far
// past the largest message taken ends the world session unread (not copied,
// not decoded), the login screen says so, and the client still quits.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../support/client_process.hpp"
#include "newcomer_run.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace {

const std::string SCRIPT = std::string(screens_fixture::LOG_IN_SCRIPT) + R"(click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 30
)";

std::size_t occurrences(const std::string& text, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

struct HostileRun {
    test_support::TempDir game, home, work;
    yeln_test_game::GameServer server;

    explicit HostileRun(yeln_test_game::ServerOptions options) : server(std::move(options)) {
        EXPECT_TRUE(yeln_sample::write_sample_game_dir(game.path));
        screens_fixture::add_newcomer(server);
        std::ofstream(work.path / "hostile.script") << SCRIPT;
    }
    std::filesystem::path log() const { return work.path / "client.log"; }
    std::vector<std::string> env() const {
        return screens_fixture::client_env(game, home, work, server, work.path / "hostile.script");
    }
};

TEST(HostileWorldEndToEnd, AMonsterFloodIsHeldToTheBoundsAndThePlayerStillQuits) {
    yeln_test_game::ServerOptions options;
    options.living.flood_mobs = 20000;
    HostileRun t(options);
    test_support::Client client(t.env());
    const bool flooded = test_support::wait_for_text(client, t.log(), "monsters at once");
    const bool in_world = test_support::wait_for_text(client, client.stderr_path(), "[SCRIPT] line 12 done");
    client.close_window();
    const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
    const std::string log = engine::read_file(t.log()).value_or("");
    ASSERT_TRUE(flooded) << log.substr(0, 4000);
    ASSERT_TRUE(in_world) << run.stderr_text;
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(occurrences(log, "monsters at once"), 1u);
    EXPECT_EQ(occurrences(log, "new monsters within a second"), 1u);
    EXPECT_EQ(run.stderr_text.find("did not stop in time"), std::string::npos) << run.stderr_text;
}

TEST(HostileWorldEndToEnd, AFrameFarPastTheLargestMessageEndsTheSessionUnreadAndTheClientStillQuits) {
    yeln_test_game::ServerOptions options;
    options.oversized_chat_bytes = std::size_t{63} << 20;
    HostileRun t(options);
    test_support::Client client(t.env());
    const bool told = test_support::wait_for_text(
        client, t.log(), "The connection to the world was lost: the server sent a message larger than this client accepts.");
    client.close_window();
    const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
    const std::string log = engine::read_file(t.log()).value_or("");
    ASSERT_TRUE(told) << log.substr(0, 4000);
    EXPECT_NE(log.find("WS read error"), std::string::npos);
    EXPECT_EQ(log.find("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), std::string::npos) << "the line was never decoded";
    EXPECT_EQ(run.status, 0) << run.stderr_text;
}

}  // namespace
