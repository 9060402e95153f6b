// The start-up sentence reaches the player's box and the log, and a box that
// cannot show is skipped with a word, never waited on. On a real display the
// box neither holds up a quit nor outlives the client.

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

// Asks the top-level window titled `title` to close, as a window manager
// does for its close button or Alt+F4; false when no such window is there.
bool ask_window_to_close(const std::string& display, std::string_view title) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    Window root = DefaultRootWindow(d), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool sent = false;
    if (XQueryTree(d, root, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            if (XFetchName(d, children[i], &name) == 0 || name == nullptr) continue;
            if (title == name) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = children[i];
                e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
                e.xclient.format = 32;
                e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
                e.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(d, children[i], False, NoEventMask, &e) != 0;
            }
            XFree(name);
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(d);  // sends what is queued
    return sent;
}

}  // namespace startup_notice_test

using startup_notice_test::ask_window_to_close;
using startup_notice_test::children_but;

// A settings file the client cannot read puts its box up on a real display.
// A quit signal, or the player closing the box's window, then ends the
// client cleanly (status 0, the bad file kept aside, no run marker left); a
// client killed outright leaves nothing of itself behind either: no helper
// process keeps the box.
TEST(StartupNotice, TheBoxNeitherHoldsUpAQuitNorOutlivesTheClient) {
    namespace fs = std::filesystem;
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
        test_support::TempDir bin, logs, game;
        // The settings file lives beside the executable: a copy of the client has one of its own.
        const auto exe = bin.path / "yeln-client";
        fs::copy_file(YELN_CLIENT_EXE, exe);
        fs::permissions(exe, fs::perms::owner_all);
        std::ofstream(bin.path / "settings.json", std::ios::binary) << std::string("\x93\x01{\"view_", 9);
        test_support::Client client({"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "YELN_GAME_DIR=" + game.path.string(),
                                     "YELN_LOG_FILE=" + (logs.path / "yeln-client.log").string(),
                                     "YELN_GAME_SERVER_URL=http://127.0.0.1:9", "YELN_AUTH_URL=http://127.0.0.1:9"},
                                    exe.string());
        // The box is up once the screen shows anything but the bare root.
        const bool shown = test_support::polls_until([&] {
            if (client.ended()) return true;
            const auto now = test_display::screen_rgb(display);
            return now && *now != *bare;
        }) && !client.ended();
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
        EXPECT_TRUE(fs::exists(bin.path / "settings.json.bad"));
        for (const auto& e : fs::directory_iterator(logs.path))
            EXPECT_FALSE(e.path().filename().string().starts_with("yeln-client.running.")) << e.path();
    }
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}
