// The start-up sentence reaches the player's box and the log, and a box that
// cannot show is skipped with a word, never waited on. On a real display the
// box neither holds up a quit nor outlives the client.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/env_var.hpp"
#include "../support/client_process.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "platform/error_box.hpp"
#include "shell/startup_notice.hpp"
#include "xvfb_server.hpp"

#include <X11/Xlib.h>

namespace {

struct Shown {
    std::string title;
    std::string sentence;
};
std::vector<Shown> g_shown;
bool g_box_works = true;

bool fake_box(std::string_view title, std::string_view sentence) {
    g_shown.push_back({std::string(title), std::string(sentence)});
    return g_box_works;
}


}  // namespace

TEST(StartupNotice, ABoxIsOnlyShownWhereADisplayCanShowIt) {
    using yeln_client::platform::error_box_unavailable;
    struct Case {
        std::optional<std::string> driver, display, wayland;
        std::optional<std::string> why;
    };
    const Case cases[] = {
        {std::nullopt, ":0", std::nullopt, std::nullopt},
        {"x11", ":1", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, "wayland-0", std::nullopt},
        {"offscreen", ":0", std::nullopt, "the video driver is offscreen"},
        {" Dummy ", ":0", "wayland-0", "the video driver is dummy"},
        {std::nullopt, std::nullopt, std::nullopt, "there is no display"},
        {"x11", "  ", "", "there is no display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver.value_or("<unset>") + " / " + c.display.value_or("<unset>"));
        EXPECT_EQ(error_box_unavailable(c.driver, c.display, c.wayland), c.why);
    }
}

TEST(StartupNotice, TheSentenceReachesTheBoxAndTheLog) {
    test_support::TempDir dir;
    const auto log = dir.path / "client.log";
    const auto previous = yeln_client::platform::error_box_presenter();
    yeln_client::platform::set_error_box_presenter(&fake_box);
    const std::string sentence = "The settings file /x/settings.json could not be used.";
    engine::log::Capture capture;
    {
        const test_support::EnvVar driver("SDL_VIDEODRIVER", std::nullopt);
        const test_support::EnvVar display("DISPLAY", ":0");
        g_shown.clear();
        g_box_works = true;
        yeln_client::tell_player_at_startup(log, sentence);
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].title, yeln_client::STARTUP_NOTICE_TITLE);
        EXPECT_EQ(g_shown[0].sentence, sentence);
        EXPECT_EQ(engine::read_file(log).value_or(""), "[STARTUP] " + sentence + "\n");

        // A box that fails to open is said in the log too.
        g_box_works = false;
        yeln_client::tell_player_at_startup(log, sentence);
        EXPECT_EQ(g_shown.size(), 2u);
        EXPECT_NE(engine::read_file(log).value_or("").find("[STARTUP] The message box could not be shown"),
                  std::string::npos);
    }
    {
        // Offscreen: the box is never asked for, so nothing can wait on it.
        const test_support::EnvVar driver("SDL_VIDEODRIVER", "offscreen");
        const test_support::EnvVar display("DISPLAY", ":0");
        g_shown.clear();
        yeln_client::tell_player_at_startup(log, sentence);
        EXPECT_TRUE(g_shown.empty());
        const auto text = engine::read_file(log).value_or("");
        EXPECT_TRUE(text.ends_with("[STARTUP] " + sentence +
                                   "\n[STARTUP] No message box is shown (the video driver is offscreen); the sentence "
                                   "above is all the player is told.\n"))
            << text;
    }
    // Each telling is one line of the log file, beside the box.
    const auto text = engine::read_file(log).value_or("");
    std::size_t told = 0;
    for (auto at = text.find("[STARTUP] " + sentence); at != std::string::npos;
         at = text.find("[STARTUP] " + sentence, at + 1))
        ++told;
    EXPECT_EQ(told, 3u);
    yeln_client::platform::set_error_box_presenter(previous);
    {
        // The real box on a display nobody serves: the log says why it did not show.
        const test_support::EnvVar driver("SDL_VIDEODRIVER", "x11");
        const test_support::EnvVar display("DISPLAY", ":9931");
        const auto before = engine::read_file(log).value_or("").size();
        yeln_client::tell_player_at_startup(log, sentence);
        const auto added = engine::read_file(log).value_or("").substr(before);
        EXPECT_NE(added.find("[STARTUP] The message box could not be shown (the window system could not be reached: "),
                  std::string::npos)
            << added;
    }
}

// The system's box shows a long sentence on lines that fit it, and loses no word.
TEST(StartupNotice, ALongSentenceIsBrokenIntoLinesForTheBox) {
    struct Case {
        std::string sentence;
        std::size_t width;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"short", 72, "short"},
        {"the game files could not be opened", 12, "the game\nfiles could\nnot be\nopened"},
        {"in /work/a/very/long/path now", 8, "in\n/work/a/\nvery/lon\ng/path\nnow"},
        {"two  spaces\nkept line", 40, "two spaces\nkept line"},
        {"caf\xC3\xA9 caf\xC3\xA9", 4, "caf\xC3\xA9\ncaf\xC3\xA9"},  // characters, not bytes
        {"", 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(yeln_client::platform::wrap_for_box(c.sentence, c.width), c.lines);
    }
}

// A namespace of its own keeps this file out of the test batches: the window
// system's header defines macros (None, Bool, Status) that other files' names would meet.
namespace startup_notice_test {

// The processes whose parent is this one, but for `except`.
std::vector<pid_t> children_but(pid_t except) {
    std::vector<pid_t> out;
    const std::string own = std::to_string(::getpid());
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(e.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (!line.starts_with("PPid:")) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name));
            if (engine::text::trim(std::string_view(line).substr(5)) == own && pid != except) out.push_back(pid);
            break;
        }
    }
    return out;
}

// What a test does to the window of a title.
enum class WindowAct { AskToClose, Destroy };

// The window titled `title` under `parent`, at any depth (a window manager
// puts a client's window inside a frame of its own).
std::optional<Window> find_titled(Display* d, Window parent, std::string_view title, int depth = 0) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (depth > 4 || XQueryTree(d, parent, &root, &up, &children, &count) == 0) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (!found) found = find_titled(d, children[i], title, depth + 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Asks the window titled `title` to close, as a window manager does for its
// close button or Alt+F4, or destroys it from this connection, as a hostile
// or broken client can; false when no such window is there.
bool act_on_window(const std::string& display, std::string_view title, WindowAct act) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    bool sent = false;
    if (const auto window = find_titled(d, DefaultRootWindow(d), title); window && act == WindowAct::Destroy) {
        sent = XDestroyWindow(d, *window) != 0;
    } else if (window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = *window;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(d, *window, False, NoEventMask, &e) != 0;
    }
    XCloseDisplay(d);  // sends what is queued
    return sent;
}

// The setup's window manager on the test's display, as a player's desktop
// has one: it frames, focuses and unframes the box's window, which a bare
// server never does. Without it installed the display stays bare.
class WindowManager {
  public:
    explicit WindowManager(const std::string& display) {
        if (!std::filesystem::exists(OPENBOX)) return;
        // Made before the fork: the child of a threaded process may not allocate.
        const std::string variable = "DISPLAY=" + display;
        char* envp[] = {const_cast<char*>(variable.c_str()), nullptr};
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) ::dup2(quiet, STDERR_FILENO), ::dup2(quiet, STDOUT_FILENO);
            ::execle(OPENBOX, OPENBOX, static_cast<char*>(nullptr), envp);
            ::_exit(127);
        }
        // Up once it names itself on the root window.
        Display* d = XOpenDisplay(display.c_str());
        if (d == nullptr) return;
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        test_support::polls_until([&] {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            const bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                                  &format, &items, &left, &data) == Success &&
                               items > 0;
            if (data != nullptr) XFree(data);
            return named || ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        });
        XCloseDisplay(d);
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    static constexpr const char* OPENBOX = "/usr/bin/openbox";
    pid_t pid_ = -1;
};

bool ask_window_to_close(const std::string& display, std::string_view title) {
    return act_on_window(display, title, WindowAct::AskToClose);
}

// An X server of the test's own with the setup's window manager on it, and
// its bare screen as read back before any window shows.
struct Desktop {
    test_display::Xvfb server;
    std::string display = server.display().value_or("");
    std::optional<WindowManager> manager;
    std::optional<std::vector<std::uint8_t>> bare;

    Desktop() {
        if (display.empty()) return;
        manager.emplace(display);
        bare = test_display::screen_rgb(display);
    }
    // Why the test cannot run here; none: it can.
    std::optional<std::string> why_not() const {
        if (display.empty()) return "no X server: " + server.why_not();
        if (!bare) return std::string("the screen cannot be read back (no ImageMagick)");
        return std::nullopt;
    }
};

// A copy of the client with a settings file it cannot read beside it (the
// settings live beside the executable), and the folders of its run.
struct ClientOnBadSettings {
    test_support::TempDir bin, logs, game;
    std::filesystem::path exe = bin.path / "yeln-client";

    ClientOnBadSettings() {
        namespace fs = std::filesystem;
        fs::copy_file(YELN_CLIENT_EXE, exe);
        fs::permissions(exe, fs::perms::owner_all);
        std::ofstream(bin.path / "settings.json", std::ios::binary) << std::string("\x93\x01{\"view_", 9);
    }
    std::vector<std::string> env(const std::string& display) const {
        return {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "YELN_GAME_DIR=" + game.path.string(),
                "YELN_LOG_FILE=" + (logs.path / "yeln-client.log").string(),
                "YELN_GAME_SERVER_URL=http://127.0.0.1:9", "YELN_AUTH_URL=http://127.0.0.1:9"};
    }
    // A clean end leaves the bad file kept aside and no run marker.
    void expect_clean_end() const {
        EXPECT_TRUE(std::filesystem::exists(bin.path / "settings.json.bad"));
        for (const auto& e : std::filesystem::directory_iterator(logs.path))
            EXPECT_FALSE(e.path().filename().string().starts_with("yeln-client.running.")) << e.path();
    }
};

// Whether the box came up: the screen shows anything but the bare root
// while the client runs.
bool box_shows(test_support::Client& client, const std::string& display, const std::vector<std::uint8_t>& bare) {
    return test_support::polls_until([&] {
        if (client.ended()) return true;
        const auto now = test_display::screen_rgb(display);
        return now && *now != bare;
    }) && !client.ended();
}

// A whole number from the environment, or `fallback`.
int env_count(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    const int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

}  // namespace startup_notice_test

using startup_notice_test::act_on_window;
using startup_notice_test::ask_window_to_close;
using startup_notice_test::box_shows;
using startup_notice_test::children_but;
using startup_notice_test::ClientOnBadSettings;
using startup_notice_test::WindowAct;

// A settings file the client cannot read puts its box up on a real display.
// A quit signal, or the player closing the box's window, then ends the
// client cleanly (status 0, the bad file kept aside, no run marker left); a
// client killed outright leaves nothing of itself behind either: no helper
// process keeps the box.
TEST(StartupNotice, TheBoxNeitherHoldsUpAQuitNorOutlivesTheClient) {
    test_display::Xvfb server;
    if (!server.display()) GTEST_SKIP() << "no X server: " << server.why_not();
    const std::string display = *server.display();
    const auto bare = test_display::screen_rgb(display);
    if (!bare) GTEST_SKIP() << "the screen cannot be read back (no ImageMagick)";
    // What the client leaves behind becomes this process's, where it is seen.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        const char* name;
        int signal;  // 0: the box's window is closed instead
        int status;
    };
    const Case cases[] = {{"quit signal", SIGTERM, 0}, {"window closed", 0, 0}, {"killed", SIGKILL, 128 + SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientOnBadSettings files;
        test_support::Client client(files.env(display), files.exe.string());
        const bool shown = box_shows(client, display, *bare);
        const bool asked = c.signal != 0 ? (client.send_signal(c.signal), true)
                                         : ask_window_to_close(display, yeln_client::STARTUP_NOTICE_TITLE);
        // Past the bound only a hang is left: the client is killed then.
        const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
        ASSERT_TRUE(shown) << "the box never showed:\n" << run.stderr_text;
        ASSERT_TRUE(asked) << "no window of the box to close";
        EXPECT_EQ(run.status, c.status) << run.stderr_text;
        const auto left = children_but(server.pid());
        EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the client outlived it";
        for (const pid_t pid : left) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (c.signal == SIGKILL) continue;
        files.expect_clean_end();
    }
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

// Start after start on a desktop with a window manager, the box kept up a
// while is alive, and its close button ends the client cleanly: closing
// never races the window system into an error that ends the process (a
// wake-up SDL posted to the box's window, taken by the server after the
// window had gone). The test command runs a few starts; scripts/notice-loop.sh
// runs the long loop (YELN_NOTICE_STARTS starts, the box up
// YELN_NOTICE_SECONDS each).
TEST(StartupNotice, ABoxKeptUpIsAliveAndItsCloseEndsTheClientCleanlyEveryTime) {
    const startup_notice_test::Desktop desktop;
    if (const auto why = desktop.why_not()) GTEST_SKIP() << *why;
    const std::string& display = desktop.display;
    const int starts = startup_notice_test::env_count("YELN_NOTICE_STARTS", 3);
    const auto up = std::chrono::seconds(startup_notice_test::env_count("YELN_NOTICE_SECONDS", 1));
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const ClientOnBadSettings files;
        test_support::Client client(files.env(display), files.exe.string());
        const bool shown = box_shows(client, display, *desktop.bare);
        // Kept up: the player reads the box for a while.
        if (shown) std::this_thread::sleep_for(up);
        const bool alive = !client.ended();
        const bool asked = alive && ask_window_to_close(display, yeln_client::STARTUP_NOTICE_TITLE);
        const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
        ASSERT_TRUE(shown) << "the box never showed:\n" << run.stderr_text;
        ASSERT_TRUE(alive) << "the client ended while its box was up:\n" << run.stderr_text;
        ASSERT_TRUE(asked) << "no window of the box to close";
        EXPECT_EQ(run.status, 0) << run.stderr_text;
        EXPECT_EQ(run.stderr_text.find("X Error"), std::string::npos) << run.stderr_text;
        files.expect_clean_end();
        if (::testing::Test::HasFailure()) break;
    }
}

// A window system error about the box (here its window, destroyed by
// another client) is logged; the box counts as closed and the client ends
// cleanly, neither by the error nor waiting for ever on a window that is
// gone.
TEST(StartupNotice, ABoxWhoseWindowIsDestroyedElsewhereCountsAsClosed) {
    const startup_notice_test::Desktop desktop;
    if (const auto why = desktop.why_not()) GTEST_SKIP() << *why;
    const std::string& display = desktop.display;
    const ClientOnBadSettings files;
    test_support::Client client(files.env(display), files.exe.string());
    const bool shown = box_shows(client, display, *desktop.bare);
    const bool destroyed = shown && act_on_window(display, yeln_client::STARTUP_NOTICE_TITLE, WindowAct::Destroy);
    const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
    ASSERT_TRUE(shown) << "the box never showed:\n" << run.stderr_text;
    ASSERT_TRUE(destroyed) << "no window of the box to destroy";
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("X Error"), std::string::npos) << run.stderr_text;
    const auto log = engine::read_file(files.logs.path / "yeln-client.log").value_or("");
    EXPECT_NE(log.find("[STARTUP] The window system refused "), std::string::npos) << log;
    EXPECT_NE(log.find("Quit asked for during start-up"), std::string::npos) << log;
    files.expect_clean_end();
}
