// The real client on the sample game directory against a loopback server
// whose world strikes the hero down and refuses the first leave: the
// resurrection dialog brings the hero back, the escape menu's Logout is
// refused once with the server's seconds and then leaves for the login
// screen through the server's consent. Back weak, the hero's debuff row
// shows the weakness by its icon, not an empty slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <string>

#include "../screens/layout_reader.hpp"
#include "../screens/newcomer_run.hpp"
#include "../screens/shot_reader.hpp"
#include "../support/client_process.hpp"
#include "yeln_test_game/server.hpp"

namespace {

// Lines 1-9 log in; 10 plays; the rest are counted from there.
const std::string SCRIPT = std::string(screens_fixture::LOG_IN_SCRIPT) + R"(click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
click RESURRECTION weak
wait_frames 30
shot weak
dump_layout weak
key Escape
click FORMESCMENU.DFM BtnLogin
wait 1
key Escape
click FORMESCMENU.DFM BtnLogin
wait_state LoginScreen
wait_frames 30
quit
)";

std::size_t count(const std::vector<std::string>& frames, std::string_view needle) {
    return static_cast<std::size_t>(
        std::ranges::count_if(frames, [&](const std::string& f) { return f.find(needle) != std::string::npos; }));
}

TEST(LeaveWorldEndToEnd, DieResurrectBeRefusedOnceThenLogOut) {
    test_support::TempDir game, home, work;
    const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
    ASSERT_EQ(std::system(make_sample.c_str()), 0);
    yeln_test_game::GameServer server(
        yeln_test_game::ServerOptions{.death_after = std::chrono::milliseconds(1500), .leave_refusals = 1});
    screens_fixture::add_newcomer(server);
    const auto script = work.path / "leave-world.script";
    std::ofstream(script) << SCRIPT;
    test_support::Client client(screens_fixture::client_env(game, home, work, server, script));
    const auto run = client.wait(std::chrono::minutes(5));
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_NE(run.stderr_text.find("[SCRIPT] line 21 done"), std::string::npos)
        << "not back at the login screen:\n" << run.stderr_text;

    // The weakness's icon (the sample's purple burst) in the first debuff slot.
    const auto shot = screens_fixture::read_shot(work.path / "weak.rgba");
    const auto layout = screens_fixture::read_layout(work.path / "weak.layout");
    ASSERT_TRUE(shot && layout) << "no screenshot or layout of the weak hero";
    const auto row = std::ranges::find_if(*layout, [](const screens_fixture::LayoutNode& n) {
        return n.form == "FORMHERO.DFM" && n.control == "PanelDeBuffIcon";
    });
    ASSERT_NE(row, layout->end()) << "no debuff row drawn";
    std::size_t purple = 0;
    for (int y = int(row->top); y < int(row->top) + 32 && y < int(shot->height); ++y)
        for (int x = int(row->left); x < int(row->left) + 32 && x < int(shot->width); ++x) {
            const auto c = shot->at(x, y);
            purple += c[2] > c[1] + 60 && c[0] > c[1] + 30;
        }
    EXPECT_GT(purple, 100u) << "the weakness's slot shows no icon";

    const auto frames = server.world_frames();
    EXPECT_EQ(count(frames, R"("type":"resurrect")"), 1u);
    EXPECT_EQ(count(frames, R"("mode":"weak")"), 1u);
    EXPECT_EQ(count(frames, R"({"type":"leaveWorld"})"), 2u) << "one refused, one accepted";
    EXPECT_NE(run.stderr_text.find("Try again in 7 seconds."), std::string::npos) << run.stderr_text;
    const auto requests = server.requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    }));
}

}  // namespace
