// A player and the loopback server's companion through real input: a right
// click on the companion and Party Invite, the companion in the party HUD,
// the server's trade offer accepted in the message box, the trade window
// shown and closed with its cancel button, and the companion watched.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"
#include "yeln_test_game/party.hpp"

TEST(PartyTradeJourney, InviteTheCompanionTradeAndWatchIt) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
click_world Rowan right
wait_control PANEL Party
shot menu
quick_click PANEL Party
wait_shown FORMPARTY.DFM
wait_caption FORMPARTY.DFM labelname0 Rowan
wait_shown FORMMESSAGEBOX.DFM
wait_caption_has FORMMESSAGEBOX.DFM Info1 Rowan invites you to trade
expect_caption FORMMESSAGEBOX.DFM button1 Accept
expect_caption FORMMESSAGEBOX.DFM button2 Deny
quick_click FORMMESSAGEBOX.DFM button1
wait_shown FORMP2P.DFM
wait_caption FORMP2P.DFM LabelPlayerName2 Rowan
expect_hidden FORMMESSAGEBOX.DFM
shot trade
quick_click FORMP2P.DFM CancelBtn
wait_hidden FORMP2P.DFM
click_world Rowan right
wait_control PANEL Observation
quick_click PANEL Observation
wait_shown FORMWATCHPLAYER.DFM
wait_caption FORMWATCHPLAYER.DFM label1 Rowan
shot watch
)";
    journey::Options options;
    options.server.party_companion = true;
    journey::Run run("party-trade", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    EXPECT_EQ(run.frames_with({"partyInvite", yeln_test_game::PARTY_COMPANION_ID}), 1u);
    EXPECT_EQ(run.frames_with({"tradeInviteResponse", "\"accepted\":true"}), 1u);
}
