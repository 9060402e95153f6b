#pragma once
// The real client executable in a child process, for the tests that start it
// (YELN_CLIENT_EXE names it), and the temporary folders they give it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/atomic_file.hpp"
#include "real_time_wait.hpp"

namespace test_support {

namespace fs = std::filesystem;

struct Run {
    int status = -1;
    std::string stderr_text;
};

// The client started with a clean environment of its own plus `env`.
class Client {
  public:
    // `exe`: the client executable (a copy of it, say, beside files of its own).
    explicit Client(const std::vector<std::string>& env, std::string exe = YELN_CLIENT_EXE)
        : out_(fs::temp_directory_path() / ("yeln-client-stderr-" + std::to_string(::getpid()))) {
        // Everything the child needs is made before the fork: the test has
        // other threads (the loopback server's), and the child of a threaded
        // process may only make async-signal-safe calls until it execs (an
        // allocation there can wait for ever on a lock another thread held).
        std::vector<std::string> vars = env;
        vars.push_back("PATH=/usr/bin:/bin");
        // The leak checker's dynamic-TLS interceptor misreads blocks that
        // land at one page offset by chance and crashes at exit; static TLS
        // and the heap are still scanned without it.
        vars.push_back("ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0");
        // The test run's leak suppressions (the CPU Vulkan driver's own) hold for the client too.
        if (const char* lsan = std::getenv("LSAN_OPTIONS")) vars.push_back(std::string("LSAN_OPTIONS=") + lsan);
        // Offscreen unless the test gives the client a display of its own.
        if (std::ranges::none_of(env, [](const std::string& v) { return v.starts_with("SDL_VIDEODRIVER="); }))
            vars.push_back("SDL_VIDEODRIVER=offscreen");
        vars.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        const std::string out_path = out_.string();
        char* argv[] = {exe.data(), nullptr};
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(120);
            ::execve(exe.c_str(), argv, envp.data());
            ::_exit(121);
        }
    }
    // What a desktop does when the user closes the window: the video layer
    // turns the termination request into a quit event.
    void close_window() const { ::kill(pid_, SIGTERM); }
    void send_signal(int sig) const { ::kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    // Where standard error goes while the client runs.
    const fs::path& stderr_path() const { return out_; }
    // Whether the client has ended (its status is kept for wait).
    bool ended() {
        if (status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }
    // Waits for the exit; past `limit` the client is killed (status 128 + 9).
    Run wait(std::optional<std::chrono::steady_clock::duration> limit = std::nullopt) {
        if (limit) {
            const auto deadline = std::chrono::steady_clock::now() + *limit;
            while (!ended() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!ended()) ::kill(pid_, SIGKILL);
        }
        if (!status_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
        Run run;
        run.status = WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
        run.stderr_text = engine::read_file(out_).value_or("");
        fs::remove(out_);
        return run;
    }
    Run wait_at_most(std::chrono::steady_clock::duration limit) { return wait(limit); }

  private:
    fs::path out_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

inline Run run_client(const std::vector<std::string>& env) {
    return Client(env).wait();
}

// Polls a file until it holds `needle` (the client writes as it goes), for as
// long as the client runs: what is awaited is the client's own progress
// (frames drawn, lines logged), which a loaded machine only delays.
inline bool wait_for_text(Client& client, const fs::path& file, const std::string& needle,
                          std::chrono::steady_clock::duration bound = NO_HEALTHY_RUN_TAKES) {
    const auto holds = [&] { return engine::read_file(file).value_or("").find(needle) != std::string::npos; };
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        if (holds()) return true;
        if (client.ended()) return holds();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct TempDir {
    fs::path path;
    TempDir() {
        static int n = 0;
        path = fs::temp_directory_path() /
               ("yeln-client-run-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

#ifdef YELN_SAMPLE_GAME_DIR_EXE
// A temporary game directory holding the sample game, as the sample tool
// writes it; `written` is false when the tool failed.
struct SampleGameDir : TempDir {
    bool written = false;
    SampleGameDir() {
        const std::string command = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " '" + path.string() + "' > /dev/null";
        written = std::system(command.c_str()) == 0;
    }
};
#endif

}  // namespace test_support
