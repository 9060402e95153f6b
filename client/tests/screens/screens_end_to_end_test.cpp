// Every screen as a player sees it: the real client, started offscreen on the
// sample game directory against the loopback game server, is driven by its
// scripted input through login (a wrong password first), character select,
// create and the world. Each screen is saved as a PNG beside the test's
// output and checked against what the sample's forms and bodies must put on
// it, with tolerances: frames of the skins where the forms place them, and a
// body (pixels unlike the scene around them) where the preview and the local
// player stand, the trees above the horizon, the create panel's texts, and
// the HUD in the world only.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/client_process.hpp"
#include "engine/core/atomic_file.hpp"
#include "layout_reader.hpp"
#include "png_writer.hpp"
#include "shot_reader.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace fs = std::filesystem;

namespace {

using screens_fixture::read_shot;
using screens_fixture::Rgb;
using screens_fixture::Shot;

int distance(Rgb a, Rgb b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The share of pixels in the rectangle of the colour's hue (red, green and
// blue shares of the sum within 0.07), whatever their lighting: a body drawn
// with the sample's class colour; terrain, huts and sky have other hues.
double share_of_hue(const Shot& s, Rgb colour, int left, int top, int width, int height) {
    const auto shares = [](Rgb c) {
        const double sum = std::max(c[0] + c[1] + c[2], 1);
        return std::array<double, 3>{c[0] / sum, c[1] / sum, c[2] / sum};
    };
    const auto want = shares(colour);
    std::size_t matching = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const Rgb c = s.at(x, y);
            const auto got = shares(c);
            if (c[0] + c[1] + c[2] > 60 && std::abs(got[0] - want[0]) < 0.07 &&
                std::abs(got[1] - want[1]) < 0.07 && std::abs(got[2] - want[2]) < 0.07)
                ++matching;
        }
    }
    return double(matching) / double(width * height);
}

// The share of pixels in the rectangle that are clearly green (leaves), not
// the sky's blue and white.
double share_of_green(const Shot& s, int left, int top, int width, int height) {
    std::size_t green = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgb c = s.at(x, y);
            green += c[1] > c[0] + 25 && c[1] > c[2] + 25 ? 1 : 0;
        }
    return double(green) / double(width * height);
}

// Pixels in the rectangle bright in every channel: the forms' white text.
std::size_t text_pixels(const Shot& s, int left, int top, int width, int height) {
    std::size_t n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgb c = s.at(x, y);
            n += std::min({c[0], c[1], c[2]}) > 180 ? 1 : 0;
        }
    return n;
}

// The mean colour of a one-pixel line.
Rgb mean_of_row(const Shot& s, int left, int y, int width) {
    Rgb sum{};
    for (int x = left; x < left + width; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += s.at(x, y)[c];
    for (int& c : sum) c /= width;
    return sum;
}

// Where the sample's login form puts its parts in a 1024 x 768 window (the
// form is centred and as large as the window): the framed box, its two edit
// boxes and the login button, as left, top, width, height.
constexpr std::array<int, 4> LOGIN_BOX{352, 400, 320, 300};
constexpr std::array<int, 4> EDIT_ID{352 + 104, 400 + 50, 192, 26};
constexpr std::array<int, 4> EDIT_PASSWORD{352 + 104, 400 + 88, 192, 26};
constexpr std::array<int, 4> BUTTON_LOGIN{352 + 24, 400 + 164, 128, 30};
// The skins' colours there: the panel's bronze rim, the edit box's light rim.
constexpr Rgb PANEL_RIM{120, 84, 44};
constexpr Rgb EDIT_RIM{170, 160, 140};
// The create panel (280 x 350, 14 from the 720-row form's right and bottom
// edges): its first value label and first left arrow; one row every 32.
constexpr std::array<int, 4> FIRST_VALUE_LABEL{730 + 48, 356 + 18, 184, 20};
constexpr std::array<int, 2> FIRST_ARROW_CENTRE{730 + 16 + 12, 356 + 16 + 12};
constexpr int CREATE_ROW = 32;
constexpr Rgb ARROW_GOLD{214, 178, 104};
// The HUD: the hotbar's framed panel (440 x 50, centred, 6 rows above the
// bottom) at its left and right rims, and the chat's input box (its top row,
// 60 rows above the bottom, 185 below the chat's top).
constexpr std::array<std::array<int, 2>, 2> HOTBAR_RIM{{{292 + 1, 712 + 25}, {292 + 440 - 2, 712 + 25}}};
constexpr std::array<int, 4> CHAT_EDIT{4 + 58, 474 + 185 + 25, 392, 24};
// The sample bodies' cloth colours of the first two classes.
constexpr Rgb FIRST_CLASS{150, 40, 36};
// The festival gown the loopback server dresses every character in; in
// costume mode it is the whole figure under the head.
constexpr Rgb FESTIVAL_GOWN{120, 50, 140};

constexpr const char* SCRIPT = R"(# login with a wrong password, then the right one
wait_state LoginScreen
wait_control FORMLOGIN.DFM EditID
wait 7
shot login
dump_layout login
click FORMLOGIN.DFM EditID
type newcomer@example.test
click FORMLOGIN.DFM EditPassword
type wrong-password
key Enter
wait 2
shot login_error
dump_layout login_error
click FORMLOGIN.DFM EditPassword
type yeln-newcomer
click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonNew
wait 3
shot select
dump_layout select
click FORMHEROSELECT.DFM ButtonNew
wait_state CharacterCreate
wait_control FORMHEROSELECT.DFM ArrowNext5
wait 2
shot create
dump_layout create
click FORMHEROSELECT.DFM ArrowNext5
click FORMHEROSELECT.DFM EditCreateName
type Sampler
click FORMHEROSELECT.DFM ButtonCreate
wait_state CharacterSelect
wait 3
click FORMHEROSELECT.DFM ButtonPlay
wait_state Intro
key Enter
wait 0.5
key Enter
wait 0.5
key Enter
wait 0.5
key Enter
wait 0.5
key Enter
wait_state InGame
wait 6
shot world
dump_layout world
# the backpack with both bag pages, and the tooltip of the sword
keys B
wait_shown FORMBACKPACK.DFM
quick_click FORMBACKPACK.DFM Slot251 right
wait_shown FORMBACKPACKEX.DFM
quick_click FORMBACKPACK.DFM Slot252 right
wait_shown FORMBACKPACKEX2.DFM
move FORMBACKPACK.DFM Slot1
wait_shown FORMTOOLTIP.DFM
wait_frames 30
shot backpack
dump_layout backpack
# the skill and class windows, which open together
keys B
wait_hidden FORMBACKPACK.DFM
keys V
wait_shown FORMCLASS.DFM
wait_frames 30
shot skills
dump_layout skills
# the equipment window and a message box, where a player looks for them
keys V
wait_hidden FORMCLASS.DFM
keys C
wait_shown FORMEQUIP.DFM
wait_frames 10
dump_layout equipment
keys C
wait_hidden FORMEQUIP.DFM
quick_click FORMHERO.DFM pklicensebtn
wait_shown FORMMESSAGEBOX.DFM
wait_frames 10
dump_layout message
quick_click FORMMESSAGEBOX.DFM button2
wait_hidden FORMMESSAGEBOX.DFM
quit
)";

// One run of the client per back end, on a fresh game directory and server;
// the cases read the screenshots and the log of the run of their back end.
struct BackendRun {
    fs::path shots;
    fs::path log;
    test_support::Run run;
};

BackendRun run_client(const fs::path& shots, const std::string& backend) {
    fs::create_directories(shots);
    test_support::TempDir game, home;
    EXPECT_TRUE(yeln_sample::write_sample_game_dir(game.path));
    yeln_test_game::GameServer server;
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    account.account_id = "7d1f6a2e-3c4b-4d5e-8f60-718293a4b5c6";
    account.characters.push_back(yeln_test_game::make_character("5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f", "Wanderer"));
    server.add_account(account);
    const auto script = shots / "screens.script";
    std::ofstream(script) << SCRIPT;
    const fs::path log = shots / "client.log";
    test_support::Client client(
        {"YELN_GAME_DIR=" + game.path.string(), "YELN_LOG_FILE=" + log.string(), "HOME=" + home.path.string(),
         "YELN_GAME_SERVER_URL=" + server.base_url(), "YELN_AUTH_URL=" + server.base_url(),
         "YELN_WGPU_BACKENDS=" + backend, "YELN_VULKAN_VALIDATION=1", "YELN_SCRIPTED_INPUT=" + script.string(),
         "YELN_SCRIPTED_INPUT_SHOTS=" + shots.string()});
    // Only a hung client meets this bound: a software driver on a busy
    // machine takes minutes for the whole script.
    BackendRun result{shots, log, client.wait(std::chrono::seconds(840))};
    std::ofstream(shots / "client.stderr.txt") << result.run.stderr_text;
    // The PNGs a reviewer looks at, beside the test's output.
    for (const auto& entry : fs::directory_iterator(shots)) {
        if (entry.path().extension() != ".rgba") continue;
        if (const auto shot = read_shot(entry.path())) {
            const auto png = png_fixture::rgba8(shot->width, shot->height, shot->rgba);
            std::ofstream(fs::path(entry.path()).replace_extension(".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    }
    return result;
}

// The parameter is the back end's word for YELN_WGPU_BACKENDS.
class ScreensEndToEnd : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() { runs_ = new std::map<std::string, BackendRun>(); }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }
    // Each back end runs the client once, when its first test asks: the two
    // back ends' tests may run in separate processes side by side, each
    // clearing only its own folder of screenshots.
    static const BackendRun& backend_run(const std::string& backend) {
        auto it = runs_->find(backend);
        if (it == runs_->end()) {
            const fs::path out = fs::path(YELN_SCREENS_OUTPUT_DIR) / backend;
            fs::remove_all(out);
            it = runs_->emplace(backend, run_client(out, backend)).first;
        }
        return it->second;
    }

    void SetUp() override {
        // A machine without a Vulkan driver runs the client on GL: nothing to see here.
        const auto text = engine::read_file(log_path()).value_or("");
        if (GetParam() == "vulkan" && text.find("backend=Vulkan") == std::string::npos) {
            const auto at = text.find("Vulkan failed to start");
            GTEST_SKIP() << "no Vulkan device here: "
                         << (at == std::string::npos ? std::string("the client did not say why")
                                                     : text.substr(at, text.find('\n', at) - at));
        }
    }

    const test_support::Run& run() const { return backend_run(GetParam()).run; }
    const fs::path& log_path() const { return backend_run(GetParam()).log; }

    Shot shot(const std::string& name) const {
        const auto read = read_shot(backend_run(GetParam()).shots / (name + ".rgba"));
        EXPECT_TRUE(read) << "no screenshot " << name << "; the client's standard error:\n"
                          << run().stderr_text;
        if (!read) return Shot{1024, 768, std::vector<std::uint8_t>(std::size_t{1024} * 768 * 4, 0)};
        EXPECT_EQ(read->width, 1024u);
        EXPECT_EQ(read->height, 768u);
        return read->width == 1024 && read->height == 768
                   ? *read
                   : Shot{1024, 768, std::vector<std::uint8_t>(1024 * 768 * 4)};
    }

    static std::map<std::string, BackendRun>* runs_;
};

std::map<std::string, BackendRun>* ScreensEndToEnd::runs_ = nullptr;

INSTANTIATE_TEST_SUITE_P(Backends, ScreensEndToEnd, ::testing::Values("gl", "vulkan"),
                         [](const auto& info) { return info.param; });

TEST_P(ScreensEndToEnd, TheScriptRunsToTheWorldAndQuits) {
    EXPECT_EQ(run().status, 0) << run().stderr_text;
    const auto log = engine::read_file(log_path()).value_or("");
    EXPECT_NE(log.find("[SCRIPT] line"), std::string::npos) << log;
    EXPECT_EQ(log.find("timed out after"), std::string::npos) << log;
    // The renderer line names the back end in use, and Vulkan ran clean.
    EXPECT_NE(log.find(GetParam() == "vulkan" ? "backend=Vulkan" : "backend=Gl"), std::string::npos);
    EXPECT_EQ(log.find("Vulkan validation"), std::string::npos);
}

TEST_P(ScreensEndToEnd, LoginShowsTheFramedPanelBoxesAndButtons) {
    const Shot s = shot("login");
    const auto [bx, by, bw, bh] = LOGIN_BOX;
    // The panel's rim on all four sides, against the scene just outside it.
    for (const auto& [x, y] : std::array<std::array<int, 2>, 4>{{{bx + 1, by + bh / 2},
                                                                 {bx + bw - 2, by + bh / 2},
                                                                 {bx + bw / 2, by + 1},
                                                                 {bx + bw / 2, by + bh - 2}}}) {
        EXPECT_LT(distance(s.at(x, y), PANEL_RIM), 60) << x << "," << y;
    }
    EXPECT_GT(distance(s.at(bx + bw / 2, by + bh / 2 + 4), s.at(bx - 10, by + bh / 2)), 60);
    // Each edit box: its light rim at the top row, a dark well inside.
    for (const auto& [x, y, w, h] : {EDIT_ID, EDIT_PASSWORD}) {
        EXPECT_LT(distance(mean_of_row(s, x + 2, y, w - 4), EDIT_RIM), 60)
            << "rim of the box at " << x << "," << y;
        EXPECT_GT(distance(mean_of_row(s, x + 2, y, w - 4), mean_of_row(s, x + 4, y + h / 2, w - 8)), 80);
    }
    // The button: a bevelled face lighter than the panel around it.
    const auto [lx, ly, lw, lh] = BUTTON_LOGIN;
    EXPECT_GT(distance(mean_of_row(s, lx + 10, ly + 6, lw - 20), s.at(lx - 6, ly + 6)), 60);
}

TEST_P(ScreensEndToEnd, AWrongPasswordIsToldInsideTheLoginBoxOnABacking) {
    const Shot before = shot("login"), after = shot("login_error");
    // The words stand in the framed box, under its buttons, where the player
    // looks after a try: not in the scene beside it.
    const auto [bx, by, bw, bh] = LOGIN_BOX;
    const auto nodes = screens_fixture::read_layout(backend_run(GetParam()).shots / "login_error.layout");
    ASSERT_TRUE(nodes);
    const auto words = std::ranges::find_if(
        *nodes, [](const auto& n) { return n.text_run() && n.text == "Incorrect email, display name, or password."; });
    ASSERT_NE(words, nodes->end()) << "the error is not drawn";
    EXPECT_GE(words->ink_left, bx + 4) << words->where();
    EXPECT_GE(words->ink_top, by + 164 + 30) << words->where() << ": not under the buttons";
    EXPECT_LE(words->ink_right, bx + bw - 4) << words->where();
    EXPECT_LE(words->ink_bottom, by + bh - 4) << words->where();
    for (const auto& fault : screens_fixture::texts_without_backing(*nodes)) ADD_FAILURE() << "on nothing: " << fault;
    // Read as a player does: red letters on a dark band, whatever the scene
    // behind. Letter pixels are red, the rest of the band is dark.
    std::size_t red = 0, band = 0, dark = 0;
    for (int y = int(words->ink_top); y < int(words->ink_bottom); ++y)
        for (int x = int(words->ink_left); x < int(words->ink_right); ++x) {
            const Rgb c = after.at(x, y);
            ++band;
            red += c[0] > 180 && c[1] < 110 && c[2] < 110;
            dark += std::max({c[0], c[1], c[2]}) < 50;
        }
    ASSERT_GT(band, 0u);
    EXPECT_GT(double(red) / double(band), 0.05) << "the letters";
    EXPECT_GT(double(dark) / double(band), 0.5) << "the backing round them";
    std::size_t changed = 0;
    for (int y = int(words->ink_top); y < int(words->ink_bottom); ++y)
        for (int x = int(words->ink_left); x < int(words->ink_right); ++x)
            changed += distance(before.at(x, y), after.at(x, y)) > 80 ? 1 : 0;
    EXPECT_GT(changed, 200u);
}

TEST_P(ScreensEndToEnd, SelectAndCreatePreviewsShowABody) {
    // The preview stands in the middle of the screen, between the panels:
    // the first character and the create screen's first choice, both of the first class.
    for (const char* name : {"select", "create"}) {
        const Shot s = shot(name);
        EXPECT_GT(share_of_hue(s, FIRST_CLASS, 412, 230, 200, 420), 0.15) << name;
        EXPECT_LT(share_of_hue(s, FIRST_CLASS, 20, 20, 300, 60), 0.01) << name << ": the sky holds no body";
    }
}

TEST_P(ScreensEndToEnd, TreesStandAboveTheHorizonOnLoginAndInTheWorld) {
    // The sample's trees rise above the huts into the sky, in both scenes.
    for (const char* name : {"login", "world"})
        EXPECT_GT(share_of_green(shot(name), 0, 0, 1024, 160), 0.03) << name;
}

TEST_P(ScreensEndToEnd, CreateShowsItsArrowsAndValueLabels) {
    const Shot s = shot("create");
    const auto [lx, ly, lw, lh] = FIRST_VALUE_LABEL;
    for (int row = 0; row < 7; ++row) {
        const int dy = row * CREATE_ROW;
        // Both arrows of the row: the gold triangle at the left arrow's centre and at the right one's.
        EXPECT_LT(distance(s.at(FIRST_ARROW_CENTRE[0], FIRST_ARROW_CENTRE[1] + dy), ARROW_GOLD), 40) << row;
        EXPECT_LT(distance(s.at(FIRST_ARROW_CENTRE[0] + 224, FIRST_ARROW_CENTRE[1] + dy), ARROW_GOLD), 40) << row;
        // Every value but the hair colour (a swatch) is a text from the language file.
        if (row != 2) {
            EXPECT_GT(text_pixels(s, lx, ly + dy, lw, lh), 30u) << "value label of row " << row;
        }
    }
}

TEST_P(ScreensEndToEnd, TheHudShowsInTheWorldOnly) {
    for (const char* name : {"login", "select", "create", "world"}) {
        const Shot s = shot(name);
        const bool world = std::string_view(name) == "world";
        for (const auto& [x, y] : HOTBAR_RIM) EXPECT_EQ(distance(s.at(x, y), PANEL_RIM) < 60, world) << name;
        const auto [cx, cy, cw, ch] = CHAT_EDIT;
        EXPECT_EQ(distance(mean_of_row(s, cx + 2, cy, cw - 4), EDIT_RIM) < 60, world) << name;
    }
}

TEST_P(ScreensEndToEnd, TheWorldShowsTheLocalBodyInTheMiddleThird) {
    // The character made on the create screen, in the loopback's festival gown.
    const Shot s = shot("world");
    EXPECT_GT(share_of_hue(s, FESTIVAL_GOWN, 1024 / 3, 768 / 3, 1024 / 3, 768 / 3), 0.02);
    EXPECT_LT(share_of_hue(s, FESTIVAL_GOWN, 0, 768 / 3, 1024 / 3, 768 / 3), 0.005)
        << "one body, in the middle";
}

// The hero faceplate (form at 4, 4): its 112 x 112 ring picture at 6, 6 and
// its name label at 124, 8.
constexpr int RING_CENTRE_X = 4 + 6 + 56, RING_CENTRE_Y = 4 + 6 + 56, RING_MID_RADIUS = 45;
constexpr std::array<int, 4> HERO_NAME{4 + 124, 4 + 8, 180, 20};

TEST_P(ScreensEndToEnd, TheHeroFaceplateRingsTheFaceAndItsNameStandsOnThePanel) {
    const Shot s = shot("world");
    // The bars go round the face: red HP on the left half of the ring, blue
    // MP on the right, full, at the ring's middle height.
    const Rgb hp = s.at(RING_CENTRE_X - RING_MID_RADIUS, RING_CENTRE_Y);
    const Rgb mp = s.at(RING_CENTRE_X + RING_MID_RADIUS, RING_CENTRE_Y);
    EXPECT_GT(hp[0], hp[2] + 100) << "HP " << hp[0] << "," << hp[1] << "," << hp[2];
    EXPECT_GT(mp[2], mp[0] + 100) << "MP " << mp[0] << "," << mp[1] << "," << mp[2];
    // No bar in the disc the face shows through: neither bar's colour there.
    for (const auto& [dx, dy] : std::array<std::array<int, 2>, 3>{{{0, 0}, {0, 20}, {-14, 14}}}) {
        const Rgb c = s.at(RING_CENTRE_X + dx, RING_CENTRE_Y + dy);
        EXPECT_FALSE(c[0] > 150 && c[1] < 40 && c[2] < 40) << "an HP bar over the face at " << dx << "," << dy;
        EXPECT_FALSE(c[2] > 180 && c[0] < 40) << "an MP bar over the face at " << dx << "," << dy;
    }
    // The name: bright text on the dark panel, not on the sky.
    const auto [nx, ny, nw, nh] = HERO_NAME;
    EXPECT_GT(text_pixels(s, nx, ny, nw, nh), 20u) << "no name";
    std::size_t dark = 0;
    for (int y = ny; y < ny + nh; ++y)
        for (int x = nx; x < nx + nw; ++x) dark += std::max({s.at(x, y)[0], s.at(x, y)[1], s.at(x, y)[2]}) < 90;
    EXPECT_GT(double(dark) / (nw * nh), 0.5) << "the name's ground is not the dark panel";
}

// The radar (200 x 200, a 153-pixel round map 24 in from its edges, inside
// an 8-pixel frame) stands on the sample's opaque plate, its panel's picture
// under the map: between the round map and the square frame only the plate
// shows, however bright the world behind, and the map is drawn over it.
constexpr Rgb RADAR_PLATE{16, 22, 30};
constexpr float RADAR_SIDE = 200.0f, RADAR_MAP = 153.0f, RADAR_MAP_INSET = 24.0f;

TEST_P(ScreensEndToEnd, TheRadarsFrameShowsItsPlateAroundTheRoundMapNotTheWorld) {
    const Shot s = shot("world");
    const auto nodes = screens_fixture::read_layout(backend_run(GetParam()).shots / "world.layout");
    ASSERT_TRUE(nodes);
    // The panel's drawn squares in drawing order: the plate (its picture)
    // first, the round map's backdrop and the map itself (the viewport's
    // fills) next, the frame last, all on the plate's square.
    std::vector<screens_fixture::LayoutNode> squares;
    for (const auto& n : *nodes)
        if (n.form == "FORMRADAR.DFM" && n.control == "PanelRadar" && !n.caption() && !n.text_run() &&
            (std::abs(n.width - RADAR_SIDE) < 1.0f || std::abs(n.width - RADAR_MAP) < 1.0f))
            squares.push_back(n);
    std::string kinds;
    for (const auto& n : squares) kinds += n.kind + " " + std::to_string(int(n.width)) + "; ";
    ASSERT_EQ(kinds, "image 200; fill 153; fill 153; image 200; ")
        << "the plate, the map's backdrop, the map, the frame";
    const auto& plate = squares.front();
    EXPECT_LT(std::abs(squares.back().left - plate.left) + std::abs(squares.back().top - plate.top), 1.0f)
        << squares.back().where();
    for (const auto& map : {squares[1], squares[2]})
        EXPECT_LT(std::abs(map.left - plate.left - RADAR_MAP_INSET) + std::abs(map.top - plate.top - RADAR_MAP_INSET) +
                      std::abs(map.height - RADAR_MAP),
                  1.0f)
            << map.where();

    // What the radar's controls draw over the plate (the clock, the zoom
    // buttons, the realm button, the scene name, the coordinates) is theirs.
    const auto on_a_control = [&](int x, int y) {
        return std::ranges::any_of(*nodes, [&](const auto& n) {
            const bool own = n.control == "PanelRadar" && !n.caption() && !n.text_run();
            return n.form == "FORMRADAR.DFM" && !own && x >= n.left - 2 && x < n.left + n.width + 2 &&
                   y >= n.top - 2 && y < n.top + n.height + 2;
        });
    };
    const float cx = plate.left + RADAR_SIDE / 2, cy = plate.top + RADAR_SIDE / 2;
    std::size_t ring = 0, world = 0, disc = 0, plate_in_disc = 0;
    for (int y = int(plate.top) + 10; y < int(plate.top + RADAR_SIDE) - 10; ++y)
        for (int x = int(plate.left) + 10; x < int(plate.left + RADAR_SIDE) - 10; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (on_a_control(x, y)) continue;
            if (d > RADAR_MAP / 2 + 4) {
                ++ring;
                world += distance(s.at(x, y), RADAR_PLATE) > 24;
            } else if (d < RADAR_MAP / 2 - 8) {
                ++disc;
                plate_in_disc += distance(s.at(x, y), RADAR_PLATE) <= 24;
            }
        }
    EXPECT_GT(ring, 4000u) << "the controls cover the plate between the map and the frame";
    EXPECT_EQ(world, 0u) << "of " << ring << " pixels between the round map and the frame, not the plate";
    EXPECT_LT(double(plate_in_disc), 0.05 * double(disc)) << "the plate covers the round map";

    // And the world beside the radar, where no form draws, is not the plate's
    // colour: the plate hides it, not a world that looks the same.
    std::size_t beside = 0, like_plate = 0;
    for (int y = int(plate.top) + 10; y < int(plate.top + RADAR_SIDE) - 10; ++y)
        for (int x = int(plate.left) - 16; x < int(plate.left) - 2; ++x) {
            if (std::ranges::any_of(*nodes, [&](const auto& n) {
                    return n.on_form() && x >= n.left && x < n.left + n.width && y >= n.top && y < n.top + n.height;
                }))
                continue;
            ++beside;
            like_plate += distance(s.at(x, y), RADAR_PLATE) <= 60;
        }
    EXPECT_GT(beside, 500u) << "forms stand beside the radar";
    EXPECT_LT(double(like_plate), 0.1 * double(beside)) << "the world beside the radar is as dark as its plate";
}

// Read from what the client drew, per screen: the panels of two forms stand
// apart (overlays such as tooltips and dropdowns excepted), no caption runs
// over its control or text out of its clip, every caption of a form stands
// on a picture and under none, and nothing of one panel (a nameplate
// neither) shows over another.
TEST_P(ScreensEndToEnd, PanelsStandApartAndCaptionsAreWholeOnAPanel) {
    // The backpack's windows stack over each other and over the chat, which
    // has no room beside three of them; never over a faceplate or the radar.
    const std::vector<screens_fixture::FormPair> bags{
        {"FORMBACKPACK.DFM", "FORMBACKPACKEX.DFM"},  {"FORMBACKPACK.DFM", "FORMBACKPACKEX2.DFM"},
        {"FORMBACKPACKEX.DFM", "FORMBACKPACKEX2.DFM"}, {"FORMBACKPACKEX.DFM", "FORMCHAT.DFM"},
        {"FORMBACKPACKEX2.DFM", "FORMCHAT.DFM"},     {"FORMBACKPACK.DFM", "FORMCHAT.DFM"},
        {"*", "SYSTEM MESSAGES"}};
    // A window may cover the system messages in the corner (they stand on a
    // backing of their own, under every form).
    const std::vector<screens_fixture::FormPair> over_messages{{"*", "SYSTEM MESSAGES"}};
    // The skill and class windows stand centred side by side, as tall as the
    // screen, over the HUD.
    const std::vector<screens_fixture::FormPair> skills{{"FORMSK2.DFM", "*"}, {"FORMCLASS.DFM", "*"}};
    const std::pair<const char*, std::vector<screens_fixture::FormPair>> screens[] = {
        {"login", {}},       {"select", {}},      {"create", {}},   {"world", {}},
        {"backpack", bags},  {"skills", skills},  {"equipment", over_messages}};
    for (const auto& [name, layered] : screens) {
        SCOPED_TRACE(name);
        const auto nodes = screens_fixture::read_layout(backend_run(GetParam()).shots / (std::string(name) + ".layout"));
        ASSERT_TRUE(nodes) << "no layout of " << name;
        EXPECT_FALSE(nodes->empty());
        for (const auto& fault : screens_fixture::overlapping_forms(*nodes, layered))
            ADD_FAILURE() << "overlap: " << fault;
        for (const auto& fault : screens_fixture::cut_captions(*nodes)) ADD_FAILURE() << "cut: " << fault;
        for (const auto& fault : screens_fixture::captions_without_panel(*nodes))
            ADD_FAILURE() << "no panel behind: " << fault;
        for (const auto& fault : screens_fixture::covered_captions(*nodes)) ADD_FAILURE() << "covered: " << fault;
        for (const auto& fault : screens_fixture::cut_texts(*nodes)) ADD_FAILURE() << "cut: " << fault;
        for (const auto& fault : screens_fixture::drawn_through(*nodes, layered)) ADD_FAILURE() << "through: " << fault;
        for (const auto& fault : screens_fixture::world_labels_on_panels(*nodes))
            ADD_FAILURE() << "world label on a panel: " << fault;
    }
}

// Every screen's press map agrees with what it draws: the interface takes a
// press on each picture, fill and caption of its forms and panels, and none
// where nothing is drawn, so a click beside a panel (a form's empty root,
// the room between a faceplate's pieces) reaches the world.
TEST_P(ScreensEndToEnd, TheInterfaceTakesPressesOnlyWhereItDraws) {
    for (const char* name : {"login", "select", "create", "world", "backpack", "skills", "equipment", "message"}) {
        SCOPED_TRACE(name);
        const auto shots = backend_run(GetParam()).shots;
        const auto nodes = screens_fixture::read_layout(shots / (std::string(name) + ".layout"));
        const auto presses = screens_fixture::read_presses(shots / (std::string(name) + ".presses"));
        ASSERT_TRUE(nodes && presses) << "no layout or press map of " << name;
        EXPECT_FALSE(presses->empty());
        for (const auto& fault : screens_fixture::presses_apart_from_drawing(*presses, *nodes)) ADD_FAILURE() << fault;
    }
}

// The system messages' scrollbar stands beside lines that fill their panel,
// or not at all: a bar alone at the window's right edge belongs to nothing a
// player sees. The bar's parts are the panel's narrow nodes (the lines are
// 150 wide).
TEST_P(ScreensEndToEnd, TheSystemMessagesScrollbarShowsOnlyBesideItsLines) {
    for (const char* name : {"world", "backpack", "skills", "equipment"}) {
        SCOPED_TRACE(name);
        const auto nodes = screens_fixture::read_layout(backend_run(GetParam()).shots / (std::string(name) + ".layout"));
        ASSERT_TRUE(nodes) << "no layout of " << name;
        float lines_top = 1e9f, lines_bottom = -1e9f;
        for (const auto& n : *nodes)
            if (n.form == "SYSTEM MESSAGES" && n.text_run()) {
                lines_top = std::min(lines_top, n.top);
                lines_bottom = std::max(lines_bottom, n.top + n.height);
            }
        for (const auto& n : *nodes) {
            if (n.form != "SYSTEM MESSAGES" || n.text_run() || n.width > 20.0f) continue;
            // A part of the bar: lines beside it from its top to its bottom.
            EXPECT_TRUE(lines_top <= n.top + 20.0f && lines_bottom >= n.top + n.height - 20.0f)
                << n.where() << " beside lines from " << lines_top << " to " << lines_bottom;
        }
    }
}

// Dialogs open inside the window, clear of the faceplates, the party frame,
// the radar, the chat and the hotbar.
TEST_P(ScreensEndToEnd, DialogsOpenInsideTheWindowAndOffTheHud) {
    for (const auto& [name, dialog] : {std::pair{"equipment", "FORMEQUIP.DFM"}, {"message", "FORMMESSAGEBOX.DFM"}}) {
        SCOPED_TRACE(name);
        const auto nodes = screens_fixture::read_layout(backend_run(GetParam()).shots / (std::string(name) + ".layout"));
        ASSERT_TRUE(nodes) << "no layout of " << name;
        for (const auto& fault : screens_fixture::dialog_off_the_hud(*nodes, dialog, 1024, 768)) ADD_FAILURE() << fault;
    }
}

TEST_P(ScreensEndToEnd, NoWarningForAFileTheSampleShouldHold) {
    const auto log = engine::read_file(log_path()).value_or("");
    for (const char* missing : {"Failed to load auth BGM override", "Missing auth environment setting file",
                                "Missing auth camera setting file", "[DFM-SKIN] FAILED", "Prologue: missing",
                                "Failed to spawn local player", "no leaf texture for",
                                "no branch/bark texture for", "FORMCHAT.DFM not found",
                                "FORMNEWHOTKEY.DFM not found", "FORMMISCHOTKEY.DFM not found",
                                "FORMSTATUS.DFM not found", "MASKNAME/FORBIDNAME config not found",
                                "No gameplay map texture found for scene 100",
                                // The splash ends on the login scene's animated flag, not by its fallback.
                                "Splash readiness timed out"}) {
        EXPECT_EQ(log.find(missing), std::string::npos) << missing;
        EXPECT_EQ(run().stderr_text.find(missing), std::string::npos) << missing;
    }
}

}  // namespace
