// The whole start-up sequence, run as the real executable in a child process.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <yeln_fixture/game_dir.hpp>

#include "../support/client_process.hpp"

#include "engine/core/atomic_file.hpp"

namespace fs = std::filesystem;

namespace {

using test_support::Client;
using test_support::run_client;
using test_support::SampleGameDir;
using test_support::TempDir;
using test_support::wait_for_text;

std::size_t position_of(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << "missing: " << needle << "\nin:\n" << text;
    return at;
}

}  // namespace

TEST(Startup, ArchivesThatDoNotOpenStopWithStatus101) {
    TempDir game, logs;
    const auto log = logs.path / "yeln-client.log";
    const auto run = run_client({"YELN_GAME_DIR=" + game.path.string(), "YELN_LOG_FILE=" + log.string(),
                                 "YELN_GAME_SERVER_URL=http://127.0.0.1:9"});
    EXPECT_EQ(run.status, 101);
    const auto& err = run.stderr_text;
    const auto a = position_of(err, "Renderer selection: Direct3D 12 (Windows default)\n");
    const auto b = position_of(err, "Writing client log to " + log.string() + "\n");
    const auto c = position_of(err, "Loading archives from " + game.path.string() + " \u2026\n");
    const auto d = position_of(err, "Failed to open game archives \u2014 set YELN_GAME_DIR.: \"Missing index archive");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    // The player's sentence comes before the panic; no box can show offscreen, and that is said.
    const auto sentence = "[STARTUP] The game files could not be opened in " + game.path.string() + ": Missing index archive";
    const auto told = position_of(err, sentence);
    EXPECT_LT(told, d);
    position_of(err, "[STARTUP] No message box is shown (the video driver is offscreen)");
    EXPECT_EQ(err.find("[WINDOW]"), std::string::npos);  // nothing of the engine exists yet
    const auto text = engine::read_file(log).value_or("");
    const auto banner = position_of(text, "===== YELN client starting =====");
    const auto summary = position_of(text, "===== Renderer selection: Direct3D 12 (Windows default) =====");
    const auto panic = position_of(text, "===== YELN client panic =====");
    EXPECT_LT(banner, summary);
    EXPECT_LT(summary, panic);
    EXPECT_LT(position_of(text, sentence), panic);
    position_of(text, "[STARTUP] No message box is shown (the video driver is offscreen)");
    position_of(text.substr(panic), "Failed to open game archives \u2014 set YELN_GAME_DIR.: \"Missing index archive");
    position_of(text.substr(panic), "\nbacktrace=");
    EXPECT_EQ(text.find("Renderer adapter:"), std::string::npos);
    EXPECT_FALSE(fs::exists(logs.path / "yeln-client.running.json"));
    std::size_t reports = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(logs.path / "yeln-crash-reports")) ++reports;
    EXPECT_EQ(reports, 1u);
}

// A game directory that does not exist, or that cannot be reached: the stop
// and the player's sentence say which, name it, and say where to point the client.
TEST(Startup, AGameDirectoryWithoutGameDataIsNamedInTheStop) {
    TempDir logs;
    ASSERT_TRUE(engine::write_file_atomically(logs.path / "notes.txt", std::string_view("not a folder")));
    // A folder that cannot be opened is not said to lack an archive: what it holds is not known.
    const struct {
        fs::path game;
        std::string lead, why;
    } cases[] = {
        {logs.path / "no-game-here", "Missing index archive audio.bhl: ", "has no game data (there is no such folder)"},
        {logs.path / "notes.txt" / "game", "", "could not be opened (not a directory)"},
    };
    for (const auto& c : cases) {
        const auto run = run_client({"YELN_GAME_DIR=" + c.game.string(), "YELN_LOG_FILE=" + (logs.path / "log").string(),
                                     "YELN_GAME_SERVER_URL=http://127.0.0.1:9"});
        EXPECT_EQ(run.status, 101);
        const std::string reason = c.lead + c.game.string() + " " + c.why;
        position_of(run.stderr_text, "Failed to open game archives \u2014 set YELN_GAME_DIR.: \"" + reason + ".\"");
        position_of(run.stderr_text, "[STARTUP] The game files could not be opened in " + c.game.string() + ": " + reason +
                                         ". Set YELN_GAME_DIR to the folder that holds the game's archives");
    }
}

// A FIFO where the log, or a stale run marker, should be: the start goes on
// at once (without a log file) and stops only where the archives fail.
TEST(Startup, FifosInTheLogFolderNeitherBlockNorAreReplaced) {
    TempDir game, logs;
    const auto log = logs.path / "yeln-client.log";
    const auto marker = logs.path / "yeln-client.running.json";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    Client client({"YELN_GAME_DIR=" + game.path.string(), "YELN_LOG_FILE=" + log.string(),
                   "YELN_GAME_SERVER_URL=http://127.0.0.1:9"});
    const auto run = client.wait_at_most(test_support::NO_HEALTHY_RUN_TAKES);
    EXPECT_EQ(run.status, 101) << run.stderr_text;
    position_of(run.stderr_text, "Loading archives from " + game.path.string());
    EXPECT_TRUE(fs::is_fifo(log));
    EXPECT_TRUE(fs::is_fifo(marker));
}

TEST(Startup, RunsFramesOnTheSampleGameDirectoryUntilTheWindowCloses) {
    SampleGameDir game;
    TempDir logs;
    ASSERT_TRUE(game.written);
    const auto log = logs.path / "yeln-client.log";
    Client client({"YELN_GAME_DIR=" + game.path.string(), "YELN_LOG_FILE=" + log.string(),
                   "YELN_GAME_SERVER_URL=http://127.0.0.1:9", "YELN_AUTH_URL=http://127.0.0.1:9",
                   "YELN_WGPU_BACKENDS=gl"});
    // The renderer's facts are logged in the first frame that has a device.
    const bool framed = wait_for_text(client, log, "Renderer limits:");
    // The run is under way: its own marker, named by its process id, exists.
    bool marked = false;
    for (const auto& e : fs::directory_iterator(logs.path))
        marked = marked || e.path().filename().string().starts_with("yeln-client.running.");
    EXPECT_TRUE(marked);
    client.close_window();
    const auto run = client.wait();
    ASSERT_TRUE(framed) << run.stderr_text;
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    position_of(run.stderr_text, "DurizIrir: SDK decoder statically linked\nDiscovering MAP\\*.SCE entries \u2026\n"
                                 "Found 4 scene files.\n");
    const auto text = engine::read_file(log).value_or("");
    position_of(text, "===== game_dir=" + game.path.string() +
                          " initial_scene=MAP\\10300.SCE requested_backends=Gl =====");
    position_of(text, "Renderer adapter: name=");
    EXPECT_FALSE(fs::exists(logs.path / "yeln-client.running.json"));  // a clean end leaves no marker
}

// The render benchmark: the route flies over the sample's login scene while the
// probes report. Every probe line must keep its shape, since scripts read them.
// The first report needs 240 drawn frames, minutes of a sanitised client on a
// software renderer beside the other tests: the test has a CTest entry of its
// own that starts first (client/CMakeLists.txt), and its wait, a hang bound
// only, is near that entry's time limit.
TEST(Startup, BenchmarkRouteAndProbesReportOnStandardError) {
    SampleGameDir game;
    TempDir logs;
    ASSERT_TRUE(game.written);
    Client client({"YELN_GAME_DIR=" + game.path.string(), "YELN_LOG_FILE=" + (logs.path / "client.log").string(),
                   "YELN_GAME_SERVER_URL=http://127.0.0.1:9", "YELN_AUTH_URL=http://127.0.0.1:9",
                   "YELN_WGPU_BACKENDS=gl", "YELN_FPS_PROBE=1", "YELN_BENCH_ROUTE=1",
                   "YELN_BENCH_ROUTE_SECONDS=8", "YELN_FPS_CAP=240"});
    // The frame report comes once 240 frames are sampled.
    const bool reported =
        wait_for_text(client, client.stderr_path(), "[FRAME-PACING] target=", std::chrono::minutes(13));
    client.close_window();
    const auto run = client.wait();
    ASSERT_TRUE(reported) << run.stderr_text;
    EXPECT_EQ(run.status, 0) << run.stderr_text;

    const std::string num = R"(-?\d+\.\d+)";
    const std::string vec = "\\(" + num + "," + num + "," + num + "\\)";
    const std::vector<std::string> shapes = {
        R"(\[BENCH-ROUTE\] enabled duration=8\.0s)",
        R"(\[BENCH-ROUTE\] scene=MAP\\100\.SCE keyframes=6 world=\[)" + num + "," + num + R"(\] height=\[)" + num +
            "," + num + "\\]",
        R"(\[BENCH-ROUTE\] t=)" + num + R"(s phase=overview_south pos=)" + vec + " target=" + vec,
        R"(\[FPS-CAP\] target=240\.0 frame_duration=4\.17ms vsync=on)",
        R"(\[FPS-CONFIG\] present_mode=\w+ physical=\d+x\d+ logical=\d+x\d+ scale=\d\.\d\d mode=\w+ )"
        R"(sample_window=240 frames fps_cap=240\.0 tree_wind=(on|off))",
        R"(\[FPS\] )" + num + R"( fps  avg=)" + num + "ms p95=" + num + "ms p99=" + num + "ms max=" + num +
            R"(ms  render=\d+x\d+ tree_wind=(on|off) mesh_visible=\d+/\d+ animated_skeletons=\d+/\d+ )"
            R"(npc_visuals=\d+/\d+ views=\d+)",
        R"(\[MESH-MATERIALS\] standard_visible=\d+/\d+ unique_visible_materials=\d+ opaque=\d+ mask=\d+ blend=\d+ )"
        R"(premul=\d+ atc=\d+ add=\d+ multiply=\d+ missing=\d+)",
        R"(\[RENDER-TIME-cpu\] \w+=\d+\.\d{3}ms( \| \w+=\d+\.\d{3}ms)*)",
        R"(\[FRAME-PACING\] dist: <8ms=\d+ 8-12ms=\d+ 12-16ms=\d+ 16-17ms=\d+ 17-20ms=\d+ 20-25ms=\d+ 25-33ms=\d+ )"
        R"(>33ms=\d+ \| jitter_max=)" + num + R"(ms spikes=\d+)",
        R"(\[FRAME-PACING\] target=)" + num + R"(ms \(\d+ FPS cap\) in_budget=\d+/240 \()" + num +
            R"(%\) over_budget=\d+)",
        R"(\[MAIN-STAGES\] schedule=)" + num + "ms\\(max=" + num + "\\) interframe_wait=" + num + "ms\\(max=" + num +
            "\\)",
        R"(\[ASSET-MUTATIONS\] standard=)" + num + "/frame animated_scene=" + num + " scene=" + num +
            " gpu_anim=" + num + " gpu_particles=" + num + " legacy_fx=" + num + " terrain=" + num +
            " durizirir=" + num + " water=" + num + " images=" + num + " meshes=" + num + " storage=" + num,
        R"(\[RENDER-STAGES\] total=)" + num + R"(ms( \| \w+=)" + num + R"(ms\(max=)" + num + R"(\)){10})",
        R"(\[RENDER-PHASE\] opaque_views=\d+ opaque_bins=\d+ opaque_unbatchable=\d+ alpha_views=\d+ alpha_bins=\d+ )"
        R"(alpha_unbatchable=\d+ transparent_views=\d+ transparent_items=\d+ transmissive_views=\d+ )"
        R"(transmissive_items=\d+)",
        R"(\[MAT-WORKLOAD\] === Material Workload Report ===)",
        R"(\[MAT-WORKLOAD\] summary: visible=\d+ opaque=\d+ mask=\d+ blend=\d+ add=\d+ other=\d+ )"
        R"(total_uniq_mat=\d+ total_uniq_tex=\d+)",
    };
    std::vector<std::string> lines;
    std::istringstream in(run.stderr_text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const auto& shape : shapes) {
        const std::regex re(shape);
        const bool found =
            std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, re); });
        EXPECT_TRUE(found) << "no line of the shape " << shape << "\nin:\n" << run.stderr_text;
    }
}
