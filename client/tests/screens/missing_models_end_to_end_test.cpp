// The real client on a sample game directory whose model archive is empty:
// no skeleton, body, clip, texture or equipment model is there. It logs in,
// stays 300 frames on character select (where the preview asks for its body
// every frame), enters the world and stays 300 frames more (the local player
// is built from the same missing files). Each distinct failure is logged
// once, not once per frame. The hero, who stands in the world as a stand-in,
// is shown so in the faceplate's portrait and in the equipment window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <yeln_fixture/archive.hpp>

#include "../support/client_process.hpp"
#include "newcomer_run.hpp"
#include "picture_checks.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace fs = std::filesystem;

namespace {

const std::string SCRIPT = std::string(screens_fixture::LOG_IN_SCRIPT) + R"(wait_frames 300
click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 300
shot hero
dump_layout hero
keys C
wait_shown FORMEQUIP.DFM
wait_frames 30
shot equipment
dump_layout equipment
quit
)";

// A failure said more often than this is said per frame (or per retry).
constexpr std::size_t MOST_TIMES_A_FAILURE_IS_SAID = 3;

bool says_a_failure(const std::string& line) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {" warn ", " error ", "warning", "fail", "missing", "not found", "cannot", "skipped"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

TEST(MissingModelsEndToEnd, EachFailureIsSaidOnceNotEveryFrame) {
    test_support::TempDir game, home, work;
    ASSERT_TRUE(yeln_sample::write_sample_game_dir(game.path));
    const auto empty = yeln_fixture::ArchiveBuilder().build();
    ASSERT_TRUE(write_bytes(game.path / "mesh.bhl", empty.bhl));
    ASSERT_TRUE(write_bytes(game.path / "mesh.lpq", empty.lpq));

    yeln_test_game::GameServer server;
    screens_fixture::add_newcomer(server);
    const auto script = work.path / "missing-models.script";
    std::ofstream(script) << SCRIPT;
    const fs::path shots = fs::path(YELN_SCREENS_OUTPUT_DIR) / "missing-models";
    fs::remove_all(shots);
    fs::create_directories(shots);
    auto env = screens_fixture::client_env(game, home, work, server, script);
    env.push_back("YELN_SCRIPTED_INPUT_SHOTS=" + shots.string());
    test_support::Client client(env);
    // Bounded well past any healthy run; the frame counts decide how long it runs.
    const auto run = client.wait(std::chrono::minutes(10));
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_NE(run.stderr_text.find("[SCRIPT] line 13 done"), std::string::npos)
        << "the script did not reach the world:\n" << run.stderr_text;

    std::map<std::string, std::size_t> said;
    std::istringstream lines(run.stderr_text);
    for (std::string line; std::getline(lines, line);)
        if (says_a_failure(line)) ++said[line];
    // The preview's failure is seen at all, so the check below means something.
    bool preview_failed = false;
    for (const auto& [line, times] : said) {
        preview_failed |= line.starts_with("[PREVIEW] Failed to load ATF: ");
        EXPECT_LE(times, MOST_TIMES_A_FAILURE_IS_SAID) << line;
    }
    EXPECT_TRUE(preview_failed) << run.stderr_text;

    // The stand-in, lit, where an empty stage would show black or nothing.
    const auto hero = screens_fixture::read_shot(shots / "hero.rgba");
    const auto hero_layout = screens_fixture::read_layout(shots / "hero.layout");
    ASSERT_TRUE(hero && hero_layout) << run.stderr_text;
    const auto disc = screens_fixture::faceplate_disc(*hero_layout, "FORMHERO.DFM");
    ASSERT_TRUE(disc);
    EXPECT_GT(screens_fixture::mean_brightness(*hero, disc->left, disc->top, disc->width, disc->height), 90.0)
        << "the hero portrait is empty";
    const auto equipment = screens_fixture::read_shot(shots / "equipment.rgba");
    const auto layout = screens_fixture::read_layout(shots / "equipment.layout");
    ASSERT_TRUE(equipment && layout) << run.stderr_text;
    const auto photo = screens_fixture::equipment_photo(*layout);
    ASSERT_TRUE(photo) << "no photo drawn in the equipment window";
    EXPECT_GT(screens_fixture::drawn_pixels(*equipment, *photo), 2000u) << "the equipment window's photo is empty";
}

}  // namespace
