// A player faster than the frames: clicks, typing and Enter that all reach
// the window between two frames still do, in their order, what each would
// have done alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"

TEST(InputBurstJourney, TwoChatLinesTypedAndSentBetweenTwoFramesBothGoOutWhole) {
    journey::Run run("burst-chat", journey::LOG_IN_AND_PLAY + R"(wait_frames 30
wait_control FORMCHAT.DFM EditChat
quick_click FORMCHAT.DFM EditChat
+fast_type first line here
+keys Enter
+quick_click FORMCHAT.DFM EditChat
+fast_type and the second
+keys Enter
wait_frames 60
)");
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(20)) << run.stderr_text;
    const auto frames = run.server().world_frames();
    const auto sent = [&](const std::string& text) {
        return std::ranges::count_if(frames, [&](const std::string& f) {
            return f.find("\"chat\"") != std::string::npos && f.find("\"" + text + "\"") != std::string::npos;
        });
    };
    EXPECT_EQ(sent("first line here"), 1);
    EXPECT_EQ(sent("and the second"), 1);
}
