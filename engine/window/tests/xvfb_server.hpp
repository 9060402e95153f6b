#pragma once
// An X server of a test's own (Xvfb) on a display it picks itself, and what
// its screen shows as ImageMagick reads it back. Tests that need a real
// display start one; where none can be started they skip with the reason.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_display {

inline constexpr const char* XVFB = "/usr/bin/Xvfb";
inline constexpr const char* IMPORT = "/usr/bin/import";
inline constexpr int SCREEN_WIDTH = 800;
inline constexpr int SCREEN_HEIGHT = 600;
// Generous: what is awaited is the server's own progress.
inline constexpr auto XVFB_PATIENCE = std::chrono::seconds(60);

// The server says which display it took once it listens.
class Xvfb {
public:
    explicit Xvfb(int width = SCREEN_WIDTH, int height = SCREEN_HEIGHT) {
        if (!std::filesystem::exists(XVFB)) {
            why_not_ = std::string(XVFB) + " is not installed";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            why_not_ = "no pipe for Xvfb";
            return;
        }
        // Made before the fork: the child of a threaded process may not allocate.
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            // -noreset: the server would otherwise reset when its last client (a read
            // back of the screen) leaves, and refuse whoever connects meanwhile.
            ::execl(XVFB, XVFB, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + XVFB_PATIENCE;
        while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[16];
            const auto n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // the server ended without a display
            number.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            why_not_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::optional<std::string>& display() const { return display_; }
    const std::string& why_not() const { return why_not_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<std::string> display_;
    std::string why_not_;
};

// The whole screen as RGB8 rows; none without the tool or on a short read.
inline std::optional<std::vector<std::uint8_t>> screen_rgb(const std::string& display) {
    if (!std::filesystem::exists(IMPORT)) return std::nullopt;
    const std::string command = std::string(IMPORT) + " -display " + display + " -window root -depth 8 rgb:- 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return std::nullopt;
    std::vector<std::uint8_t> rgb;
    std::uint8_t buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) rgb.insert(rgb.end(), buf, buf + n);
    ::pclose(out);
    if (rgb.size() != static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3) return std::nullopt;
    return rgb;
}

// The colour of one pixel of the screen; none without the tool.
inline std::optional<std::array<int, 3>> screen_pixel(const std::string& display, int x, int y) {
    if (!std::filesystem::exists(IMPORT)) return std::nullopt;
    const std::string command = std::string(IMPORT) + " -display " + display + " -window root -crop 1x1+" +
                                std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return std::nullopt;
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    ::pclose(out);
    const auto hash = text.find('#', text.find('\n'));
    if (hash == std::string::npos || hash + 7 > text.size()) return std::nullopt;
    const auto channel = [&](int i) { return std::stoi(text.substr(hash + 1 + 2 * i, 2), nullptr, 16); };
    return std::array<int, 3>{channel(0), channel(1), channel(2)};
}

}  // namespace test_display
