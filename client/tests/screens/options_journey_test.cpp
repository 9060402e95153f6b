// A player sets the options as a player does: Escape, System Settings, a
// click on each box or on its words, a preset, a slider dragged by its
// knob, the FPS switch and cap (each taking effect at once), OK; the window
// opened again shows what was set, Cancel puts back what it opened with,
// and after a restart of the client everything is as it was left.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/atomic_file.hpp"
#include "journey.hpp"
#include "layout_reader.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace {

namespace fs = std::filesystem;
namespace op = yeln_dfm_client::controller::option_plus;

const std::string OPEN_OPTIONS = R"(keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnOption
wait_shown FORMOPTIONPLUS.DFM
wait_control FORMOPTIONPLUS.DFM ButtonOptionsOk
)";

// What the window shows once the first run has set the options.
const std::string SHOWS_AS_SET = R"(quick_click FORMOPTIONPLUS.DFM ButtonPageDisplay
wait_knob FORMOPTIONPLUS.DFM TrackReflection 90
expect_ticked FORMOPTIONPLUS.DFM CheckWindowed
expect_unticked FORMOPTIONPLUS.DFM CheckCloak
expect_unticked FORMOPTIONPLUS.DFM CheckWind
expect_unticked FORMOPTIONPLUS.DFM CheckCostume
quick_click FORMOPTIONPLUS.DFM ButtonPageSound
wait_knob FORMOPTIONPLUS.DFM TrackMusic 20
expect_knob FORMOPTIONPLUS.DFM TrackEffects 80
quick_click FORMOPTIONPLUS.DFM ButtonPagePerformance
wait_control FORMOPTIONPLUS.DFM ShowFpsCheckbox
expect_ticked FORMOPTIONPLUS.DFM ShowFpsCheckbox
expect_caption FORMOPTIONPLUS.DFM FpsCapComboBox 60 FPS
)";

// A slider dragged by its knob: pressed on the knob, moved, let go.
std::string drag_knob(const std::string& slider, int to_percent) {
    return "move FORMOPTIONPLUS.DFM " + slider + ".knob\npress\nmove FORMOPTIONPLUS.DFM " + slider + ".50%\n" +
           "move FORMOPTIONPLUS.DFM " + slider + "." + std::to_string(to_percent) + "%\nrelease\n";
}

// The first start: the window shows the defaults, and every control is
// pressed once. The knob ends where the pointer let it go, which it would
// not if the drag had moved the window with it.
const std::string SET_THEM = journey::LOG_IN_AND_PLAY + OPEN_OPTIONS + R"(expect_unticked FORMOPTIONPLUS.DFM CheckWindowed
expect_ticked FORMOPTIONPLUS.DFM CheckCloak
expect_ticked FORMOPTIONPLUS.DFM CheckWind
expect_ticked FORMOPTIONPLUS.DFM CheckCostume
wait_knob FORMOPTIONPLUS.DFM TrackReflection 55
quick_click FORMOPTIONPLUS.DFM ButtonPresetLow
wait_knob FORMOPTIONPLUS.DFM TrackReflection 20
expect_unticked FORMOPTIONPLUS.DFM CheckCloak
expect_unticked FORMOPTIONPLUS.DFM CheckWind
expect_unticked FORMOPTIONPLUS.DFM CheckWindowed
quick_click FORMOPTIONPLUS.DFM ButtonPresetHigh
wait_knob FORMOPTIONPLUS.DFM TrackReflection 100
expect_ticked FORMOPTIONPLUS.DFM CheckCloak
quick_click FORMOPTIONPLUS.DFM ButtonPresetStandard
wait_knob FORMOPTIONPLUS.DFM TrackReflection 55
expect_ticked FORMOPTIONPLUS.DFM CheckWind
quick_click FORMOPTIONPLUS.DFM CheckWindowed
wait_ticked FORMOPTIONPLUS.DFM CheckWindowed
quick_click FORMOPTIONPLUS.DFM CheckCloak
wait_unticked FORMOPTIONPLUS.DFM CheckCloak
click_text Trees sway in the wind
wait_unticked FORMOPTIONPLUS.DFM CheckWind
quick_click FORMOPTIONPLUS.DFM LabelCheckCostume
wait_unticked FORMOPTIONPLUS.DFM CheckCostume
)" + drag_knob("TrackReflection", 90) +
                             R"(wait_knob FORMOPTIONPLUS.DFM TrackReflection 90
quick_click FORMOPTIONPLUS.DFM ButtonPageSound
wait_knob FORMOPTIONPLUS.DFM TrackMusic 70
expect_knob FORMOPTIONPLUS.DFM TrackEffects 80
)" + drag_knob("TrackMusic", 20) +
                             R"(wait_knob FORMOPTIONPLUS.DFM TrackMusic 20
quick_click FORMOPTIONPLUS.DFM ButtonPagePerformance
wait_control FORMOPTIONPLUS.DFM ShowFpsCheckbox
expect_unticked FORMOPTIONPLUS.DFM ShowFpsCheckbox
expect_caption FORMOPTIONPLUS.DFM FpsCapComboBox 30 FPS
quick_click FORMOPTIONPLUS.DFM ShowFpsLabel
wait_ticked FORMOPTIONPLUS.DFM ShowFpsCheckbox
wait_text (30 cap)
quick_click FORMOPTIONPLUS.DFM FpsCapComboBox
wait_caption FORMOPTIONPLUS.DFM FpsCapComboBox 60 FPS
wait_text (60 cap)
wait_splash_gone
dump_layout fps-readout
quick_click FORMOPTIONPLUS.DFM ButtonOptionsOk
wait_hidden FORMOPTIONPLUS.DFM
)" + OPEN_OPTIONS + SHOWS_AS_SET +
                             R"(quick_click FORMOPTIONPLUS.DFM ButtonPageDisplay
wait_knob FORMOPTIONPLUS.DFM TrackReflection 90
quick_click FORMOPTIONPLUS.DFM CheckCloak
wait_ticked FORMOPTIONPLUS.DFM CheckCloak
quick_click FORMOPTIONPLUS.DFM ButtonOptionsCancel
wait_hidden FORMOPTIONPLUS.DFM
)" + OPEN_OPTIONS + R"(wait_knob FORMOPTIONPLUS.DFM TrackReflection 90
expect_unticked FORMOPTIONPLUS.DFM CheckCloak
quick_click FORMOPTIONPLUS.DFM ButtonOptionsOk
wait_hidden FORMOPTIONPLUS.DFM
)";

// The second start finds them as they were left, the FPS counter with the
// chosen cap shown from the start.
const std::string FIND_THEM = journey::LOG_IN_AND_PLAY + "wait_text (60 cap)\n" + OPEN_OPTIONS + SHOWS_AS_SET;

// A copy of the client of the journey's own: the settings file lives beside
// the executable, so both runs share it and no other test sees it.
struct OwnClient {
    test_support::TempDir bin;
    fs::path exe = bin.path / "yeln-client";
    OwnClient() {
        fs::copy_file(YELN_CLIENT_EXE, exe);
        fs::permissions(exe, fs::perms::owner_all);
    }
    std::optional<op::DfmOptionPlusSettings> saved() const {
        const auto bytes = engine::read_file(bin.path / "settings.json");
        if (!bytes) return std::nullopt;
        auto parsed = op::parse_settings(*bytes);
        return parsed ? std::optional(*parsed) : std::nullopt;
    }
};

// Where the readout holding `words` is drawn, and what is drawn over it.
std::string drawn_over(const std::vector<screens_fixture::LayoutNode>& nodes, std::string_view words) {
    const auto readout = std::ranges::find_if(nodes, [&](const screens_fixture::LayoutNode& n) {
        return n.text_run() && n.text.find(words) != std::string::npos && n.width > 0 && n.height > 0;
    });
    if (readout == nodes.end()) return "no drawn text holds \"" + std::string(words) + "\"";
    std::string over;
    for (const auto& n : nodes)
        if (n.stack > readout->stack && screens_fixture::shared_area(n, *readout) > 0) over += n.where() + "; ";
    return over;
}

TEST(OptionsJourney, SetFromTheEscapeMenuAndFoundAgainAfterARestart) {
    OwnClient client;
    journey::Options options;
    options.exe = client.exe.string();
    {
        journey::Run run("options-set", SET_THEM, options);
        ASSERT_EQ(run.status, 0) << run.stderr_text;
        ASSERT_TRUE(run.played_all(SET_THEM)) << run.stderr_text;
        // The FPS readout shows at once, with nothing of the HUD over it.
        const auto layout = screens_fixture::read_layout(run.shots / "fps-readout.layout");
        ASSERT_TRUE(layout);
        EXPECT_EQ(drawn_over(*layout, "(60 cap)"), "");
    }
    const auto saved = client.saved();
    ASSERT_TRUE(saved) << "no readable settings.json beside the client";
    op::DfmOptionPlusSettings want;  // the defaults, but for what the player set
    want.display_toggles[0] = true;
    want.display_toggles[2] = false;
    want.display_toggles[5] = false;
    want.others_toggles_2000[0] = false;
    want.show_fps_overlay = true;
    want.fps_cap_index = 1;
    // Where a drag lets go is a matter of pixels: within a point or two.
    EXPECT_NEAR(saved->reflectivity, 90, 2);
    EXPECT_NEAR(saved->bgm_volume, 20, 2);
    want.reflectivity = saved->reflectivity;
    want.bgm_volume = saved->bgm_volume;
    EXPECT_EQ(*saved, want);

    journey::Run again("options-found", FIND_THEM, options);
    ASSERT_EQ(again.status, 0) << again.stderr_text;
    EXPECT_TRUE(again.played_all(FIND_THEM)) << again.stderr_text;
    EXPECT_EQ(client.saved(), saved) << "looking changes nothing";
}

}  // namespace
