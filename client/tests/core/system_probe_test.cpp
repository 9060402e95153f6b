#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/system_probe.hpp"
#include "engine/log/log.hpp"

using namespace yeln_client::system_probe;
using namespace std::chrono_literals;

namespace {

// A probe on a hand-driven clock whose lines are collected.
struct Rig {
    Clock::time_point now{};
    std::vector<std::string> lines;
    SystemProbe probe{true, [this] { return now; }, [this](std::string_view l) { lines.emplace_back(l); }};

    // One call whose body takes `took`.
    void call(Label label, Clock::duration took) {
        probe.profile(label, [&] { now += took; });
    }
};

}  // namespace

TEST(SystemProbeSwitch, SystemProbeDecidesWhenSetElseFpsProbe) {
    using S = std::optional<std::string>;
    struct Case { S system, fps; bool on; };
    const Case cases[] = {
        {"0", "1", false},         {"", "1", false},          {std::nullopt, " yes \t", true},
        {"TRUE", std::nullopt, false}, {"Yes", "1", false},   {"true", "0", true},
        {"on", std::nullopt, true}, {"\xE3\x80\x80" "1\n", std::nullopt, true},  // Unicode blank trimmed
        {std::nullopt, "on", true}, {std::nullopt, "ON", false}, {std::nullopt, std::nullopt, false},
        {"2", std::nullopt, false}, {"yes please", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(switch_from(c.system, c.fps), c.on)
            << c.system.value_or("<unset>") << " / " << c.fps.value_or("<unset>");
    }
}

TEST(SystemProbeLine, FieldWidthsAreMinimums) {
    struct Case { std::string_view label; std::chrono::nanoseconds total; std::uint64_t calls; std::string_view want; };
    const Case cases[] = {
        {"scrolling_uv", 120ms, 240, "[PROF] scrolling_uv                   0.500 ms avg over   240 calls"},
        {"animated_scene_material_anim", 3ms, 1,
         "[PROF] animated_scene_material_anim   3.000 ms avg over     1 calls"},
        {"a_label_longer_than_the_28_wide_field", 1234567ns, 3,
         "[PROF] a_label_longer_than_the_28_wide_field   0.412 ms avg over     3 calls"},
        {"slow", 123456789ms, 123456, "[PROF] slow                         1000.006 ms avg over 123456 calls"},
    };
    for (const auto& c : cases) EXPECT_EQ(report_line(c.label, c.total, c.calls), c.want);
}

TEST(SystemProbe, EachLabelReportsOnItsOwnOneSecondWindow) {
    Rig rig;
    rig.call("scrolling_uv", 2ms);  // entry made when this call ends, at 2 ms
    rig.call("pulsing_uv", 1ms);    // its entry at 3 ms
    rig.now += 994ms;               // 997 ms
    rig.call("scrolling_uv", 4ms);  // ends at 1001 ms: 999 ms after its window began
    EXPECT_TRUE(rig.lines.empty());
    rig.call("scrolling_uv", 1ms);  // ends at 1002 ms: exactly one second
    ASSERT_EQ(rig.lines.size(), 1u);
    EXPECT_EQ(rig.lines[0], report_line("scrolling_uv", 7ms, 3));  // the first call counts
    rig.call("pulsing_uv", 1ms);  // ends at 1003 ms: its own window has run out now
    ASSERT_EQ(rig.lines.size(), 2u);
    EXPECT_EQ(rig.lines[1], report_line("pulsing_uv", 2ms, 2));

    // After a report the window and the counts start again from that call.
    rig.call("scrolling_uv", 10ms);
    EXPECT_EQ(rig.lines.size(), 2u);
    const auto stats = rig.probe.stats_snapshot();
    EXPECT_EQ(stats.at("scrolling_uv").calls, 1u);
    EXPECT_EQ(stats.at("scrolling_uv").total, 10ms);
    EXPECT_EQ(stats.at("scrolling_uv").last_report, Clock::time_point{} + 1002ms);

    // Equal label texts share one entry.
    static constexpr char same[] = "pulsing_uv";
    rig.call(same, 1ms);
    EXPECT_EQ(rig.probe.stats_snapshot().size(), 2u);
}

TEST(SystemProbe, RunsTheBodyOnceAndPassesItsResultOn) {
    for (bool on : {true, false}) {
        Rig rig;
        SystemProbe probe(on, [&] { return rig.now; }, [&](std::string_view l) { rig.lines.emplace_back(l); });
        int runs = 0;
        const int got = probe.profile("x", [&] {
            ++runs;
            return 41 + runs;
        });
        EXPECT_EQ(got, 42);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(probe.stats_snapshot().size(), on ? 1u : 0u);
        // A body's exception is the system's own: it passes through and nothing is counted.
        EXPECT_THROW(probe.profile("y", []() -> int { throw std::runtime_error("system failed"); }), std::runtime_error);
        EXPECT_FALSE(probe.stats_snapshot().contains("y"));
    }
}

TEST(SystemProbe, FailedBookkeepingSwitchesTheProbeOffWithOneWarning) {
    engine::log::Capture capture;
    Clock::time_point now{};
    int sink_calls = 0;
    SystemProbe probe(true, [&] { return now; }, [&](std::string_view) {
        ++sink_calls;
        throw std::runtime_error("stderr is gone");
    });
    probe.profile("x", [&] { now += 2s; });
    probe.profile("x", [&] { now += 2s; });  // the report fails while the lock is held
    EXPECT_EQ(sink_calls, 1);
    EXPECT_FALSE(probe.enabled());
    int runs = 0;
    for (int i = 0; i < 3; ++i) probe.profile("x", [&] { ++runs; now += 2s; });
    EXPECT_EQ(runs, 3);  // the client keeps running, untimed
    EXPECT_EQ(sink_calls, 1);
    EXPECT_EQ(capture.count_containing("system probe mutex poisoned"), 1u);
}

TEST(SystemProbe, GlobalProbeIsOneLinerToUse) {
    // Whatever the environment says, the work runs exactly once.
    int runs = 0;
    profile("dfm_caption_render", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(&global(), &global());
    EXPECT_EQ(enabled(), global().enabled());
}
