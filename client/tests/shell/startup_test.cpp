// The whole start-up sequence, run as the real executable in a child process.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <yeln_fixture/game_dir.hpp>

#include "engine/core/atomic_file.hpp"

namespace fs = std::filesystem;

namespace {

struct Run {
    int status = -1;
    std::string stderr_text;
};

// The client started with a clean environment of its own plus `env`.
class Client {
  public:
    explicit Client(const std::vector<std::string>& env)
        : out_(fs::temp_directory_path() / ("yeln-startup-stderr-" + std::to_string(::getpid()))) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<std::string> vars = env;
            vars.push_back("PATH=/usr/bin:/bin");
            vars.push_back("ASAN_OPTIONS=detect_leaks=1");
            vars.push_back("SDL_VIDEODRIVER=offscreen");
            vars.push_back("SDL_AUDIODRIVER=dummy");
            std::vector<char*> envp;
            for (auto& v : vars) envp.push_back(v.data());
            envp.push_back(nullptr);
            if (std::freopen(out_.c_str(), "w", stderr) == nullptr) ::_exit(120);
            char exe[] = YELN_CLIENT_EXE;
            char* argv[] = {exe, nullptr};
            ::execve(exe, argv, envp.data());
            ::_exit(121);
        }
    }
    // What a desktop does when the user closes the window: the video layer
    // turns the termination request into a quit event.
    void close_window() const { ::kill(pid_, SIGTERM); }
    Run wait() {
        Run run;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.stderr_text = engine::read_file(out_).value_or("");
        fs::remove(out_);
        return run;
    }

  private:
    fs::path out_;
    pid_t pid_ = -1;
};

Run run_client(const std::vector<std::string>& env) { return Client(env).wait(); }

// Polls a file until it holds `needle` (the client writes its log as it goes).
bool wait_for_text(const fs::path& file, const std::string& needle) {
    for (int i = 0; i < 1200; ++i) {
        if (engine::read_file(file).value_or("").find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct TempDir {
    fs::path path;
    TempDir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("yeln-startup-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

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
    EXPECT_EQ(err.find("[WINDOW]"), std::string::npos);  // nothing of the engine exists yet
    const auto text = engine::read_file(log).value_or("");
    const auto banner = position_of(text, "===== YELN client starting =====");
    const auto summary = position_of(text, "===== Renderer selection: Direct3D 12 (Windows default) =====");
    const auto panic = position_of(text, "===== YELN client panic =====");
    EXPECT_LT(banner, summary);
    EXPECT_LT(summary, panic);
    position_of(text.substr(panic), "Failed to open game archives \u2014 set YELN_GAME_DIR.: \"Missing index archive");
    EXPECT_EQ(text.find("Renderer adapter:"), std::string::npos);
    EXPECT_FALSE(fs::exists(logs.path / "yeln-client.running.json"));
    std::size_t reports = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(logs.path / "yeln-crash-reports")) ++reports;
    EXPECT_EQ(reports, 1u);
}

TEST(Startup, RunsFramesOnTheSampleGameDirectoryUntilTheWindowCloses) {
    TempDir game, logs;
    const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
    ASSERT_EQ(std::system(make_sample.c_str()), 0);
    const auto log = logs.path / "yeln-client.log";
    Client client({"YELN_GAME_DIR=" + game.path.string(), "YELN_LOG_FILE=" + log.string(),
                   "YELN_GAME_SERVER_URL=http://127.0.0.1:9", "YELN_AUTH_URL=http://127.0.0.1:9",
                   "YELN_WGPU_BACKENDS=gl"});
    // The renderer's facts are logged in the first frame that has a device.
    const bool framed = wait_for_text(log, "Renderer limits:");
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
                                 "Found 3 scene files.\n");
    const auto text = engine::read_file(log).value_or("");
    position_of(text, "===== game_dir=" + game.path.string() +
                          " initial_scene=MAP\\10300.SCE requested_backends=Gl =====");
    position_of(text, "Renderer adapter: name=");
    EXPECT_FALSE(fs::exists(logs.path / "yeln-client.running.json"));  // a clean end leaves no marker
}
