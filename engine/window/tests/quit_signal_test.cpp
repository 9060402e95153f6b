// A quit signal ends the app whenever it comes: during a slow start-up, with
// no window at all, or while frames run; and, asked to end at once, during a
// start-up step that never looks at the flag, after the program's own last
// action. Each case runs in a child process (this test binary again, running
// one app of QuitChild.Run) that gets a SIGTERM and must exit on its own
// with status 0.

#include "engine/window/window.hpp"

#include "engine/app/quit_signal.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace quit_signal_test {

using namespace engine;
using namespace std::chrono_literals;

constexpr const char* MODE_VARIABLE = "YELN_QUIT_CHILD";
constexpr const char* MARK_VARIABLE = "YELN_QUIT_CHILD_MARK";

void slow_start() { std::this_thread::sleep_for(400ms); }

// The file the at-once action removes, as the program's run marker.
char g_mark[512] = {};
void remove_mark() noexcept { ::unlink(g_mark); }

int run_child(std::string_view mode) {
    if (mode == "at-once") {
        const char* mark = std::getenv(MARK_VARIABLE);
        if (mark == nullptr || std::strlen(mark) >= sizeof g_mark) return 2;
        std::strcpy(g_mark, mark);
        engine::install_quit_signal_handlers();
        engine::set_quit_at_once(&remove_mark);
        std::puts("ready");
        std::fflush(stdout);
        // A start-up step that never looks at the flag.
        for (;;) std::this_thread::sleep_for(1s);
    }
    App app;
    WindowPlugin window{.backend = WindowBackend::Offscreen};
    if (mode == "no-window") window.primary_window = std::nullopt;
    app.add_plugins(InputPlugin{}, window);
    // Frames that do not spin the processor.
    app.insert_resource(EventLoopSettings{UpdateMode::reactive(10ms), UpdateMode::reactive(10ms)});
    if (mode == "slow-start") app.add_systems(Startup, slow_start);
    std::puts("ready");
    std::fflush(stdout);
    return app.run();
}

TEST(QuitChild, Run) {
    const char* mode = std::getenv(MODE_VARIABLE);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the quit signal test";
    std::fflush(stdout);
    std::_Exit(run_child(mode));
}

// The child's exit status, or none when it was still running after `bound`.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

TEST(QuitSignal, EndsTheAppWheneverItComes) {
    struct Case {
        const char* mode;
        std::chrono::milliseconds delay;  // after the child is ready to run frames
    };
    const Case cases[] = {
        {"slow-start", 0ms}, {"slow-start", 150ms}, {"no-window", 100ms}, {"running", 0ms}, {"running", 300ms},
        {"at-once", 0ms},
    };
    const std::string mark = "/tmp/yeln-quit-child-mark-" + std::to_string(::getpid());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " after " + std::to_string(c.delay.count()) + " ms");
        std::FILE* made = std::fopen(mark.c_str(), "w");
        ASSERT_NE(made, nullptr);
        std::fclose(made);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=QuitChild.Run";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        ::setenv(MODE_VARIABLE, c.mode, 1);
        ::setenv(MARK_VARIABLE, mark.c_str(), 1);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        ::unsetenv(MODE_VARIABLE);
        ::unsetenv(MARK_VARIABLE);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ASSERT_EQ(spawned, 0);

        // Read until "ready": the child has built its app and starts running it.
        std::string seen;
        char buffer[256];
        while (seen.find("ready\n") == std::string::npos) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        ASSERT_NE(seen.find("ready\n"), std::string::npos) << seen;
        std::this_thread::sleep_for(c.delay);
        ::kill(pid, SIGTERM);
        const auto status = wait_for(pid, 3000ms);
        if (!status) {
            ::kill(pid, SIGKILL);
            (void)wait_for(pid, 3000ms);
            ADD_FAILURE() << "still running three seconds after the signal";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal instead of exiting";
        if (WIFEXITED(*status)) {
            EXPECT_EQ(WEXITSTATUS(*status), 0);
        }
        // Only the at-once end runs the program's last action.
        EXPECT_EQ(::access(mark.c_str(), F_OK) != 0, std::string_view(c.mode) == "at-once");
    }
    ::unlink(mark.c_str());
}

}  // namespace quit_signal_test

#endif
