// The start-up sentence reaches the player's box and the log, and a box that
// cannot show is skipped with a word, never waited on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../support/env_var.hpp"
#include "../support/client_process.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/log/log.hpp"
#include "platform/error_box.hpp"
#include "shell/startup_notice.hpp"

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
