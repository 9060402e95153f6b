// The real client on the sample game directory: in the world the hero
// faceplate shows the character's face inside the portrait mask, and the
// equipment window opened with "c" shows the character, its idle clip
// playing across three screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/client_process.hpp"
#include "layout_reader.hpp"
#include "newcomer_run.hpp"
#include "shot_reader.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace fs = std::filesystem;
using screens_fixture::mean_brightness;

namespace {

const std::string SCRIPT = std::string(screens_fixture::LOG_IN_SCRIPT) + R"(click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 90
shot hero
type c
wait_frames 60
shot equip_a
dump_layout equip
wait 0.5
shot equip_b
wait 0.5
shot equip_c
quit
)";

// The hero faceplate's 112 x 112 "panelhpmp" (6, 6 inside the form at 4, 4)
// and a square inside the sample mask's disc (radius 21 of 64 around the
// middle: 36 of 112).
constexpr int MASK_LEFT = 4 + 6 + 56 - 24, MASK_TOP = 4 + 6 + 56 - 24, MASK_W = 48, MASK_H = 48;

int differing_pixels(const screens_fixture::Shot& a, const screens_fixture::Shot& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const auto p = a.at(x, y), q = b.at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
        }
    return n;
}

}  // namespace

TEST(PortraitsEndToEnd, TheHeroFaceplateShowsTheFaceAndTheEquipmentWindowTheCharacter) {
    test_support::TempDir game, home, work;
    ASSERT_TRUE(yeln_sample::write_sample_game_dir(game.path));
    yeln_test_game::GameServer server;
    screens_fixture::add_newcomer(server);
    const auto script = work.path / "portraits.script";
    std::ofstream(script) << SCRIPT;
    const fs::path shots = fs::path(YELN_SCREENS_OUTPUT_DIR) / "portraits";
    fs::create_directories(shots);
    auto env = screens_fixture::client_env(game, home, work, server, script);
    env.push_back("YELN_SCRIPTED_INPUT_SHOTS=" + shots.string());
    test_support::Client client(env);
    const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
    std::ofstream(shots / "client.stderr.txt") << run.stderr_text;
    ASSERT_EQ(run.status, 0) << run.stderr_text;

    const auto hero = screens_fixture::read_shot(shots / "hero.rgba");
    ASSERT_TRUE(hero) << run.stderr_text;
    // Inside the mask: the studio-lit face (skin, lighter than the cloth),
    // not the opaque black of an empty stage.
    const double inside = mean_brightness(*hero, MASK_LEFT + 8, MASK_TOP + 4, MASK_W - 16, MASK_H - 8);
    EXPECT_GT(inside, 100.0) << "the hero portrait shows no face";
    // Skin, warmer than the grey hair above it.
    const auto centre = hero->at(MASK_LEFT + MASK_W / 2, MASK_TOP + MASK_H / 2);
    EXPECT_GT(centre[0], centre[2] + 25) << centre[0] << "," << centre[1] << "," << centre[2];

    const auto a = screens_fixture::read_shot(shots / "equip_a.rgba");
    const auto b = screens_fixture::read_shot(shots / "equip_b.rgba");
    const auto c = screens_fixture::read_shot(shots / "equip_c.rgba");
    ASSERT_TRUE(a && b && c) << run.stderr_text;
    // The photo where the window shows it, read from what was drawn: the
    // window opens wherever its form and the window size put it.
    const auto layout = screens_fixture::read_layout(shots / "equip.layout");
    ASSERT_TRUE(layout) << run.stderr_text;
    const auto photo = std::ranges::find_if(*layout, [](const screens_fixture::LayoutNode& n) {
        return n.form == "FORMEQUIP.DFM" && n.control == "PanelPhoto" && !n.caption();
    });
    ASSERT_NE(photo, layout->end()) << "no photo drawn in the equipment window";
    const int photo_x = int(photo->left), photo_y = int(photo->top);
    const int photo_w = int(photo->width), photo_h = int(photo->height);
    ASSERT_GT(photo_x, 20);
    ASSERT_GT(photo_w, 64);
    ASSERT_GT(photo_h, 300);
    // The window's panel skin at its left edge, where the world showed before.
    EXPECT_GT(differing_pixels(*a, *hero, photo_x - 20, photo_y, 16, photo_h), 2000) << "the window did not open";
    // The character drawn in the photo, and moving across the shots. The idle
    // clip breathes along a sine of two seconds, so two shots taken either side
    // of a crest can catch the same pose; three shots a quarter period apart
    // cannot all.
    EXPECT_GT(mean_brightness(*a, photo_x + photo_w / 2 - 32, photo_y + 100, 64, 200), 30.0) << "no character in the photo";
    const int ab = differing_pixels(*a, *b, photo_x, photo_y, photo_w, photo_h);
    const int bc = differing_pixels(*b, *c, photo_x, photo_y, photo_w, photo_h);
    const int ac = differing_pixels(*a, *c, photo_x, photo_y, photo_w, photo_h);
    EXPECT_GT(std::max({ab, bc, ac}), 20) << "the character stands still: " << ab << ", " << bc << ", " << ac;
}
