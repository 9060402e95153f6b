// A new player's first steps in the sample world, through window-system input
// only: the login scene's flag stands in view; the create screen's preview
// shows the two genders apart and turns under a right-button drag, and keeps
// the body in view when the press comes in one burst with a move; the
// prologue's pages carry their pictures and story lines and page on by a
// click, Space, Enter and keypad Enter, the last one ending by itself; the
// ore vein struck on the bridge lays its ring on the deck, a hundred strikes
// leave only the rings of the last few, and none is left once the world is;
// the far tower
// shows its proxy (the bare shaft, without its wings) while the camera is
// wheeled back and its full model again when it comes near; a step on the
// bridge keeps to its deck; and back at character select from the world,
// Play goes straight into the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "journey.hpp"
#include "yeln_test_game/movement_reports.hpp"
#include "shot_reader.hpp"

namespace {

using screens_fixture::changed_pixels;
using screens_fixture::read_shot;
using screens_fixture::Rgb;
using screens_fixture::Shot;

constexpr const char* NEWCOMER_ID = "7a41c2e9-3b5d-4e6f-8a90-1b2c3d4e5f60";

// A character that has never entered the world, standing on the bridge.
void add_fresh_character(yeln_test_game::GameServer& server) {
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    auto fledgling = yeln_test_game::make_character(NEWCOMER_ID, "Fledgling");
    const auto bridge = yeln_sample::sample_bridge();
    fledgling.spawn = {bridge.x, bridge.ground, bridge.z, 0.0f};
    account.characters.push_back(fledgling);
    server.add_account(account);
}

// Whether the pixel has the colour's hue (red, green and blue shares of the
// sum within 0.07), whatever its lighting.
bool of_hue(Rgb c, Rgb colour) {
    const double sum = std::max(c[0] + c[1] + c[2], 1), want = colour[0] + colour[1] + colour[2];
    bool match = c[0] + c[1] + c[2] > 60;
    for (int i = 0; i < 3; ++i) match = match && std::abs(c[i] / sum - colour[i] / want) < 0.07;
    return match;
}

// The body's outline in the rectangle: for each row, how many pixels have the
// hue of the first class's cloth, so neither the scenery nor the fire's
// sparks count.
std::vector<int> cloth_rows(const Shot& s, int left, int top, int width, int height) {
    std::vector<int> rows;
    for (int y = top; y < top + height; ++y) {
        int n = 0;
        for (int x = left; x < left + width; ++x) n += of_hue(s.at(x, y), {150, 40, 36}) ? 1 : 0;
        rows.push_back(n);
    }
    return rows;
}

// How much of the body the rectangle shows: its pixels of the cloth's hue.
int cloth_pixels(const Shot& s, const std::array<int, 4>& area) {
    const auto [left, top, width, height] = area;
    int sum = 0;
    for (int n : cloth_rows(s, left, top, width, height)) sum += n;
    return sum;
}

// How far two outlines differ: the sum over the rows of their widths' difference.
int outline_change(const Shot& a, const Shot& b, const std::array<int, 4>& area) {
    const auto [left, top, width, height] = area;
    const auto ra = cloth_rows(a, left, top, width, height), rb = cloth_rows(b, left, top, width, height);
    int sum = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) sum += std::abs(ra[i] - rb[i]);
    return sum;
}

// Light pixels in the rectangle (the story line's letters on its dark band).
std::size_t light_pixels(const Shot& s, int left, int top, int width, int height) {
    std::size_t n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgb c = s.at(x, y);
            n += c[0] > 200 && c[1] > 190 && c[2] > 150 ? 1 : 0;
        }
    return n;
}

// The widest row of lit stone in the rectangle (grey: no channel far from the others).
int widest_stone_row(const Shot& s, int left, int top, int width, int height) {
    int widest = 0;
    for (int y = top; y < top + height; ++y) {
        int n = 0;
        for (int x = left; x < left + width; ++x) {
            const Rgb c = s.at(x, y);
            n += std::abs(c[0] - c[1]) < 20 && std::abs(c[1] - c[2]) < 25 && c[0] > 50 && c[0] < 200 && c[2] > 50 &&
                 c[2] < 200;
        }
        widest = std::max(widest, n);
    }
    return widest;
}

// Pixels lit by the strike rings in the rectangle: a ring's magenta
// lightening the deck's wood (rings lying over each other never add up past
// the brightest); neither the wood, the grass nor the sky is that red and
// that blue at once.
std::size_t ring_pixels(const Shot& s, int left, int top, int width, int height) {
    std::size_t n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgb c = s.at(x, y);
            n += c[0] > 180 && c[2] > 150;
        }
    return n;
}

// The create screen's preview stands between its panels.
constexpr std::array<int, 4> PREVIEW{412, 230, 200, 420};

// A short walk along the bridge, ended by where the player stands rather than
// by frames, whose length the machine's load sets.
std::string a_step_along_the_deck() {
    const auto bridge = yeln_sample::sample_bridge();
    return "walk_to W " + std::to_string(bridge.x) + " " + std::to_string(bridge.z - 1.5f) + " 1.2\n";
}

// The splash stays up for its first seconds; a player waits for the login screen behind it.
const std::string JOURNEY = "wait_state LoginScreen\nwait 7\nshot login\n" + journey::LOG_IN + R"(quick_click FORMHEROSELECT.DFM ButtonNew
wait_state CharacterCreate
wait_control FORMHEROSELECT.DFM ArrowNext0
wait 2
shot male
wait 1
shot male_later
quick_click FORMHEROSELECT.DFM ArrowNext0
wait 2
shot female
move_to 512 420
press right
move_to 812 420
release right
wait 1
shot female_turned
move_to 800 600
+press right
move_to 840 600
release right
wait 1
shot female_burst
quick_click FORMHEROSELECT.DFM ButtonCancel
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
wait 1
quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state Intro
wait 1
shot page1
quick_click_at 512 200
wait 1
shot page2
keys Space
wait 1
shot page3
keys Enter
wait 1
shot page4
keys NumpadEnter
wait 5
shot page5
wait_state InGame
wait 4
shot near
wheel_at 512 300 -44
wait 2
shot far
wheel_at 512 300 44
wait 2
shot near_again
)" + a_step_along_the_deck() + R"(wait 1
wait_chat_line Done for today.
expect_live rings 24
expect_live effects 24
keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnHeroSel
wait_state CharacterSelect
expect_live rings 0
expect_live effects 0
expect_live transients 0
expect_live monsters 0
wait_control FORMHEROSELECT.DFM ButtonPlay
wait 2
click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait 2
)";

TEST(WorldJourney, GendersDifferThePreviewTurnsAndTheProloguePlaysOnceWithItsStory) {
    journey::Options options{.accounts = add_fresh_character};
    options.server.bridge_miner = true;
    // A hundred strikes, one every 0.3 s: each ring ends with its clip, so
    // about eight lie at a time, and none outlives the world.
    options.server.bridge_pace = {std::chrono::milliseconds(300), 100};
    journey::Run run("first-steps", JOURNEY, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(JOURNEY)) << run.stderr_text;
    const auto shot = [&](const char* name) {
        auto s = read_shot(run.shots / (std::string(name) + ".rgba"));
        EXPECT_TRUE(s) << "no screenshot " << name;
        return s.value_or(Shot{});
    };
    // The login scene's flag waves by the fire, between the logo and the login panel.
    const Shot login = shot("login");
    ASSERT_GT(login.width, 0u);
    std::size_t cloth = 0;
    for (int y = 220; y < 300; ++y)
        for (int x = 470; x < 600; ++x) cloth += of_hue(login.at(x, y), {170, 30, 40}) ? 1 : 0;
    EXPECT_GT(cloth, 1500u) << "no flag in front of the huts";

    const Shot male = shot("male"), male_later = shot("male_later"), female = shot("female"),
               turned = shot("female_turned");
    ASSERT_GT(male.width, 0u);
    ASSERT_GT(female.width, 0u);
    ASSERT_GT(turned.width, 0u);
    // The idle clip alone moves the outline a little; a change of body or of facing much more
    // (the bodies stand at four fifths of their old height, so the margin is three idles).
    const int idle = outline_change(male, male_later, PREVIEW);
    EXPECT_GT(outline_change(male, female, PREVIEW), 3 * idle + 1500) << "the female body looks the male's";
    EXPECT_GT(outline_change(female, turned, PREVIEW), 3 * idle + 1500) << "the drag did not turn the preview";
    // The move that brought the pointer to the press is no part of the drag:
    // the camera keeps its distance and the body stays in view, its size.
    const Shot burst = shot("female_burst");
    ASSERT_GT(burst.width, 0u);
    const int body = cloth_pixels(turned, PREVIEW);
    EXPECT_GT(cloth_pixels(burst, PREVIEW), body * 2 / 3) << "the body left the view";
    EXPECT_LT(cloth_pixels(burst, PREVIEW), body * 3 / 2) << "the camera jumped up to the body";

    // Every page has its own picture, and the story line rises into view.
    std::array<Shot, 5> pages;
    for (int i = 0; i < 5; ++i) {
        pages[i] = shot(("page" + std::to_string(i + 1)).c_str());
        ASSERT_GT(pages[i].width, 0u) << "page " << i + 1;
    }
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(changed_pixels(pages[i - 1], pages[i], 0, 0, 1024, 300), 20000u) << "page " << i + 1;
    EXPECT_GT(light_pixels(pages[4], 192, 300, 640, 400), 800u) << "the last page's story line has no letters";
    EXPECT_EQ(light_pixels(pages[4], 0, 0, 1024, 60), 0u) << "letters outside the story line";

    // The player stands whole in the festival gown the loopback dresses them
    // in: a body costume is the figure from the shoulders to the shoes, since
    // the hands, feet and trousers are not built under it.
    const Shot world = shot("near");
    ASSERT_GT(world.width, 0u);
    int first_row = -1, last_row = -1;
    for (int y = 200; y < 700; ++y) {
        int n = 0;
        for (int x = 412; x < 612; ++x) n += of_hue(world.at(x, y), {120, 50, 140}) ? 1 : 0;
        if (n >= 8) {
            if (first_row < 0) first_row = y;
            last_row = y;
        }
    }
    ASSERT_GE(first_row, 0) << "no gown in view";
    EXPECT_GT(last_row - first_row, 150) << "the gown runs only from row " << first_row << " to " << last_row;

    // With the camera wheeled back the tower is past its switch distance:
    // its proxy, the clip's first frame, is the bare shaft; the full model
    // has raised its wings beside it. (Farther off, the full model would
    // look only a fifth narrower.) Coming near again brings them back.
    const Shot near = shot("near"), far = shot("far"), near_again = shot("near_again");
    ASSERT_GT(near.width, 0u);
    ASSERT_GT(far.width, 0u);
    ASSERT_GT(near_again.width, 0u);
    const int full = widest_stone_row(near, 250, 0, 370, 60);
    EXPECT_GT(full, 100) << "no tower with its wings above the horizon";
    EXPECT_LT(widest_stone_row(far, 250, 0, 370, 60), full / 2) << "the far tower did not swap to its proxy";
    EXPECT_GT(widest_stone_row(near_again, 250, 0, 370, 60), full * 4 / 5) << "the near tower stayed a proxy";
    // The vein's strike ring lies on the deck (seen whole from the wheeled-back camera).
    EXPECT_GT(ring_pixels(far, 200, 380, 630, 140), 1500u) << "no ring on the bridge";

    // A step on the bridge walks its deck, not the ground beneath it.
    const auto bridge = yeln_sample::sample_bridge();
    const auto reports = yeln_test_game::position_reports(run.server());
    ASSERT_FALSE(reports.empty()) << "the walk was not reported";
    const auto& walked = reports.back().position.position;
    EXPECT_NEAR(walked.x, bridge.x, 3.0f);
    EXPECT_NEAR(walked.z, bridge.z, 3.0f);
    EXPECT_NEAR(walked.y, bridge.deck_top, 0.05f) << "the ground is at " << bridge.ground;

    // Once through the story, then straight into the world.
    EXPECT_EQ(run.count("Prologue finished"), 1u) << run.stderr_text;
    const auto requests = run.server().requests();
    const auto entries = std::ranges::count_if(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.target.starts_with("/world") && r.target.find(NEWCOMER_ID) != std::string::npos;
    });
    EXPECT_EQ(entries, 2);
}

// The share of the rectangle's pixels that are near white: every channel at
// 92 % or more.
double near_white_share(const Shot& s, int left, int top, int width, int height) {
    std::size_t white = 0, all = 0;
    for (int y = top; y < top + height && y < int(s.height); ++y)
        for (int x = left; x < left + width && x < int(s.width); ++x, ++all) {
            const Rgb c = s.at(x, y);
            white += c[0] >= 235 && c[1] >= 235 && c[2] >= 235;
        }
    return all ? double(white) / double(all) : 0.0;
}

// Pixels of the strike ring's magenta, whatever it lies on: red and blue
// well above green, as nothing else of the sample is.
std::size_t magenta_pixels(const Shot& s, int left, int top, int width, int height) {
    std::size_t n = 0;
    for (int y = top; y < top + height && y < int(s.height); ++y)
        for (int x = left; x < left + width && x < int(s.width); ++x) {
            const Rgb c = s.at(x, y);
            n += c[0] > 150 && c[2] > 120 && c[1] + 50 < std::min(c[0], c[2]);
        }
    return n;
}

// Whether a pixel shows the gate's teal glow over what lies behind it: its
// green and blue lifted well above its red (the grass turns a pale teal).
bool glow_tinted(Rgb c) { return c[2] > c[0] + 10 && c[1] > c[0] + 20 && c[2] > 100; }

// The widest run of neighbouring columns, each tinted by the glow over half
// the shot's height or more: a glow card standing in front of the camera.
int widest_glow_column(const Shot& s) {
    int widest = 0, run = 0;
    for (int x = 0; x < int(s.width); ++x) {
        int n = 0;
        for (int y = 0; y < int(s.height); ++y) n += glow_tinted(s.at(x, y));
        run = 2 * n >= int(s.height) ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    return widest;
}

// A player's window on a desktop (1600 × 1000) at the arrival spot beside the
// bridge, where the vein is struck every 0.3 s: after a minute of strikes
// the deck's rings still read as rings, never a white band. Through the gate
// to the hills nothing of the bridge comes along (no ring lies there a
// moment after arriving), and back at the gate a full turn of the camera,
// wheeled back so that it passes through the gate's glow, never looks
// through a pale column.
TEST(WorldJourney, AMinuteOfQuickStrikesTheHillsAndATurnAtTheGateNeverWashOut) {
    std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
wait 60
shot deck
keys Y
wait_shown FORMWORLDMAP.DFM
quick_click FORMWORLDMAP.DFM BtnScene10500
wait_caption FORMWORLDMAP.DFM LabelMapName Sample Hills
quick_click FORMWORLDMAP.DFM ButtonConfirm
wait_hidden FORMWORLDMAP.DFM
wait_shown FORMLOADING.DFM
wait_hidden FORMLOADING.DFM
expect_live rings 0
wait 1
shot hills
expect_live rings 0
wait 1
expect_live rings 0
keys Y
wait_shown FORMWORLDMAP.DFM
quick_click FORMWORLDMAP.DFM BtnScene10300
wait_caption FORMWORLDMAP.DFM LabelMapName Sample World
quick_click FORMWORLDMAP.DFM ButtonConfirm
wait_hidden FORMWORLDMAP.DFM
wait_shown FORMLOADING.DFM
wait_hidden FORMLOADING.DFM
wait 1
wheel_at 800 400 -6
wait 1
)";
    // Eight eighths of a turn (0.005 rad a pixel), a shot after each.
    for (int step = 1; step <= 8; ++step)
        script += "move_to 600 500\npress right\nmove_to 757 500\nrelease right\nwait 1\nshot turn" +
                  std::to_string(step) + "\n";
    journey::Options options;
    options.server.bridge_miner = true;
    options.server.bridge_pace = {std::chrono::milliseconds(300), 0};
    options.screen = std::pair{1600, 1000};
    journey::Run run("quick-strikes", script, options);
    if (!run.no_screen.empty()) GTEST_SKIP() << "no X server for a desktop window: " << run.no_screen;
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;
    const auto shot = [&](const std::string& name) {
        auto s = read_shot(run.shots / (name + ".rgba"));
        EXPECT_TRUE(s) << "no screenshot " << name;
        return s.value_or(Shot{});
    };

    // The lower 60 % of the window holds the deck and its rings.
    const Shot deck = shot("deck");
    ASSERT_EQ(deck.width, 1600u);
    ASSERT_EQ(deck.height, 1000u);
    EXPECT_LE(near_white_share(deck, 0, 400, 1600, 600), 0.01) << "the rings added up to white";
    EXPECT_GT(magenta_pixels(deck, 0, 400, 1600, 600), 1500u) << "no ring on the bridge";

    // The hills show no ring of the bridge's strikes.
    EXPECT_LT(magenta_pixels(shot("hills"), 0, 0, 1600, 1000), 50u) << "a ring of the bridge in the hills";

    for (int step = 1; step <= 8; ++step) {
        const Shot turn = shot("turn" + std::to_string(step));
        ASSERT_GT(turn.width, 0u);
        EXPECT_LT(widest_glow_column(turn), 40) << "a pale column of the gate's glow in turn " << step;
    }
}

}  // namespace
