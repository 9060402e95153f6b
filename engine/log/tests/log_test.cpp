/*
 * Checks filter matching, the routing of records to layers and captures, logging from several
 * threads, and the shortening of long text values. The filter, the layers and the standard error
 * switch are process-wide, so tests that change them put them back before they end. Captures serve
 * as the probe for output, and each one stops recording when its test's scope closes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/log/log.hpp"

using namespace engine::log;

TEST(LogFilter, DirectivesPickTheLongestMatchingTarget) {
    // The blanks around the second piece test trimming, and "bogus=loud" has no valid level, so
    // "bogus" falls back to the default Warn.
    const auto f = Filter::parse("warn, yeln_client::net=debug ,yeln_client::net::login_flow=error,bogus=loud");
    struct Case { Level level; const char* target; bool kept; };
    const Case cases[] = {
        {Level::Info, "yeln_archive", false},
        {Level::Warn, "yeln_archive", true},
        {Level::Debug, "yeln_client::net", true},
        {Level::Debug, "yeln_client::net::world_session", true},
        {Level::Trace, "yeln_client::net", false},
        {Level::Warn, "yeln_client::net::login_flow", false},
        {Level::Debug, "yeln_client::network", false},  // not a path-segment match
        {Level::Warn, "bogus", true},                    // unknown level ignored
    };
    for (const auto& c : cases) EXPECT_EQ(f.enabled(c.level, c.target), c.kept) << c.target;
    EXPECT_EQ(Filter::parse("").level_for("x"), Level::Info);
    EXPECT_EQ(Filter::parse("off").level_for("x"), Level::Off);
    // Even Error (4) lies below the Off threshold (5).
    EXPECT_FALSE(Filter::parse("off").enabled(Level::Error, "x"));
}

TEST(LogOutput, LayersReceiveKeptRecordsAndCapturesSeeDiagnostics) {
    struct Collect : Layer {
        std::vector<std::string> lines;
        void on_record(const Record& r) override { lines.push_back(r.target + "|" + r.message); }
    };
    set_filter(Filter::parse("info,noisy=error"));
    set_stderr_output(false);
    auto layer = std::make_shared<Collect>();
    const auto id = add_layer(layer);
    // Its default Trace filter lowers the global minimum, which is what lets the debug call below
    // get as far as emit.
    Capture capture;
    info("yeln_client::net", "[NET] connected to {}", "host");
    // Warn (3) is below the Error (4) set for "noisy", so the layer must not see this record.
    warn("noisy", "[NOISY] dropped");
    debug("yeln_client", "hidden from the layer");
    eprintln("[FPS] 60");
    println("[PROF] x");
    remove_layer(id);
    info("yeln_client", "after removal");
    set_stderr_output(true);

    EXPECT_EQ(layer->lines, (std::vector<std::string>{"yeln_client::net|[NET] connected to host"}));
    // The capture's own filter is trace: it sees records the main filter drops.
    EXPECT_EQ(capture.count_containing("hidden"), 1u);
    EXPECT_EQ(capture.count_containing("[NET] connected"), 1u);
    EXPECT_EQ(capture.stderr_lines(), (std::vector<std::string>{"[FPS] 60"}));
    EXPECT_EQ(capture.stdout_lines(), (std::vector<std::string>{"[PROF] x"}));
    // Without this the "noisy=error" directive would carry over into later tests in the same
    // process.
    set_filter(Filter(Level::Info));
}

TEST(LogOutput, ManyThreadsLogWithoutLosingRecords) {
    set_stderr_output(false);
    Capture capture{Filter(Level::Info)};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) info("worker", "[W] {} {}", t, i);
        });
    }
    // Joining first ensures that every emit has finished before the records are counted: 8 threads
    // × 200 records = 1600.
    for (auto& th : threads) th.join();
    set_stderr_output(true);
    EXPECT_EQ(capture.records().size(), 1600u);
}

TEST(LogOutput, LongTextValuesAreCutInTheLine) {
    engine::log::Capture capture;
    const std::string path(100'000, 'A');
    engine::log::info("t", "[LOAD SCENE] Loading {} now", path);
    // The short text fits the limit and the integer is not text, so both are written unchanged.
    engine::log::info("t", "{} and {}", std::string_view("short"), 42);
    // A cut never splits a character: two-byte letters all the way.
    std::string accented;
    for (int i = 0; i < 5000; ++i) accented += "\xC3\xA9";
    // Passes a C string, so that capping is also tested for a plain character pointer.
    engine::log::warn("t", "{}", accented.c_str());
    // Keeps the copy in a local, because the references below point into it.
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    const std::string& cut = records[0].message;
    EXPECT_LT(cut.size(), 2048u);
    EXPECT_TRUE(cut.starts_with("[LOAD SCENE] Loading AAAA")) << cut.substr(0, 40);
    // 100000 − 1024 = 98976 bytes are left out. The limit applies to the argument alone, so the "
    // now" of the format string still follows.
    EXPECT_TRUE(cut.ends_with("A\u2026 (98976 more bytes) now")) << cut.substr(cut.size() - 40);
    EXPECT_EQ(records[1].message, "short and 42");
    const std::string& letters = records[2].message;
    EXPECT_LT(letters.size(), 2048u);
    EXPECT_TRUE(letters.starts_with("\xC3\xA9\xC3\xA9"));
    // 5000 letters of two bytes make 10000 bytes; offset 1024 is even and so starts a letter,
    // which puts the cut right there and leaves 8976.
    EXPECT_TRUE(letters.ends_with("\xC3\xA9\u2026 (8976 more bytes)")) << letters.substr(letters.size() - 30);
}
