// The real client on a sample game directory whose model archive is empty:
// no skeleton, body, clip, texture or equipment model is there. It logs in,
// stays 300 frames on character select (where the preview asks for its body
// every frame), enters the world and stays 300 frames more (the local player
// is built from the same missing files). Each distinct failure is logged
// once, not once per frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <yeln_fixture/archive.hpp>

#include "../support/client_process.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* SCRIPT = R"(wait_state LoginScreen
wait_control FORMLOGIN.DFM EditID
click FORMLOGIN.DFM EditID
type newcomer@example.test
click FORMLOGIN.DFM EditPassword
type yeln-newcomer
click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
wait_frames 300
click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 300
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
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    auto wanderer = yeln_test_game::make_character("5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f", "Wanderer");
    wanderer.has_seen_prologue = true;  // straight into the world
    account.characters.push_back(wanderer);
    server.add_account(account);
    const auto script = work.path / "missing-models.script";
    std::ofstream(script) << SCRIPT;
    test_support::Client client({"YELN_GAME_DIR=" + game.path.string(),
                                 "YELN_LOG_FILE=" + (work.path / "client.log").string(), "HOME=" + home.path.string(),
                                 "YELN_GAME_SERVER_URL=" + server.base_url(), "YELN_AUTH_URL=" + server.base_url(),
                                 "YELN_WGPU_BACKENDS=gl", "YELN_SCRIPTED_INPUT=" + script.string()});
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
}

}  // namespace
