// The whole start-up sequence, run as the real executable in a child process.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <yeln_fixture/game_dir.hpp>

#include "engine/core/atomic_file.hpp"
#include "scene_state.hpp"

namespace fs = std::filesystem;

namespace {

struct Run {
    // Holds the exit status, or 128 plus the signal number if the child was killed.
    int status = -1;
    std::string stderr_text;
};

// Runs the client with a clean environment of its own plus `env`.
Run run_client(const std::vector<std::string>& env) {
    const fs::path out = fs::temp_directory_path() / ("yeln-startup-stderr-" + std::to_string(::getpid()));
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::string> vars = env;
        vars.push_back("PATH=/usr/bin:/bin");
        vars.push_back("ASAN_OPTIONS=detect_leaks=1");
        // These pointers lead into the strings of vars, so vars must not change after this loop.
        // The list ends with a null pointer, as execve requires, and replaces the inherited
        // environment completely.
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        // The codes 120 and 121 tell a failed redirection and a failed start from the client's own
        // status. _exit ends the child without running the exit handlers copied from the test
        // process.
        if (std::freopen(out.c_str(), "w", stderr) == nullptr) ::_exit(120);
        char exe[] = YELN_CLIENT_EXE;
        char* argv[] = {exe, nullptr};
        ::execve(exe, argv, envp.data());
        ::_exit(121);
    }
    Run run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by signal 11, for example, gives 139, so a crash cannot pass for status 0 or
    // 101.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.stderr_text = engine::read_file(out).value_or("");
    fs::remove(out);
    return run;
}

// The process id and a counter make the name, so two directories in one test differ. One left by
// an earlier process with the same id is emptied first.
struct TempDir {
    fs::path path;
    TempDir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("yeln-startup-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error code the removal does not throw, which would end the program if it
        // happened in a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A missing text is recorded as a failure but does not stop the test. Some callers compare the
// positions, others use the call just to check that the text is there.
std::size_t position_of(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << "missing: " << needle << "\nin:\n" << text;
    return at;
}

}  // namespace

TEST(Startup, ArchivesThatDoNotOpenStopWithStatus101) {
    // The game directory stays empty, so the client finds no index archive.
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
    // The order matters as well as the text: the log file is announced before the archives are
    // opened, so the failure can be found in it.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    const auto text = engine::read_file(log).value_or("");
    EXPECT_LT(position_of(text, "===== YELN client starting ====="), position_of(text, "===== YELN client panic ====="));
    EXPECT_FALSE(fs::exists(logs.path / "yeln-client.running.json"));
    // A panic leaves exactly one report. If the directory is missing, the iterator throws and the
    // test fails too.
    std::size_t reports = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(logs.path / "yeln-crash-reports")) ++reports;
    EXPECT_EQ(reports, 1u);
}

TEST(Startup, OpensTheArchivesRunsAndEndsCleanly) {
    yeln_fixture::GameDirBuilder builder;
    // An empty archive for each index name is enough for opening to succeed. The two scene entries
    // then account for the "Found 2 scene files." checked below.
    for (const auto& name : yeln_client::scene_state::game_archive_index_names()) builder.empty_archive(name);
    auto game = builder.file("map.bhl", "MAP\\100.SCE", "login").file("map.bhl", "MAP\\10300.SCE", "home").build();
    TempDir logs;
    const auto log = logs.path / "yeln-client.log";
    const auto run = run_client({"YELN_GAME_DIR=" + game.path().string(), "YELN_LOG_FILE=" + log.string(),
                                 "YELN_GAME_SERVER_URL=http://127.0.0.1:9", "YELN_AUTH_URL=http://127.0.0.1:9",
                                 "YELN_WGPU_BACKENDS=gl"});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    // The three messages are searched for as one text, so nothing may be written between them.
    position_of(run.stderr_text, "DurizIrir: SDK decoder statically linked\nDiscovering MAP\\*.SCE entries \u2026\n"
                                 "Found 2 scene files.\n");
    const auto text = engine::read_file(log).value_or("");
    position_of(text, "===== game_dir=" + game.path().string() +
                          " initial_scene=MAP\\10300.SCE requested_backends=Gl =====");
    position_of(text, "[STARTUP] window \"YELN \u2014 MAP\\10300.SCE\"");
    EXPECT_FALSE(fs::exists(logs.path / "yeln-client.running.json"));  // a clean end leaves no marker
}
