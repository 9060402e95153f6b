// A player and the loopback server's companion through real input: a right
// click on the companion and Party Invite, the companion in the party HUD,
// the server's trade offer accepted in the message box, the trade window
// shown, its Gold saying gold cannot be offered and its Close closing it,
// opened again from the menu bar and closed with Cancel Trade, the
// companion watched, the PvP mode list opened beside the party frame, and a
// walk on until the companion stands behind the chat log. The shots show
// the companion's face ringed by its HP and MP, the watch window's preview
// whole and its pictures inside its frame, the mode list drawn over everything it hangs across, and no name
// among the log's lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"
#include "yeln_test_game/party.hpp"

namespace {

using screens_fixture::LayoutNode;
using screens_fixture::Rgb;
using screens_fixture::Shot;

// The first drawn node of the form's control in the layout.
std::optional<LayoutNode> node_of(const std::vector<LayoutNode>& nodes, std::string_view form, std::string_view control) {
    for (const auto& n : nodes)
        if (n.form == form && n.control == control) return n;
    return std::nullopt;
}

// Of the pixels of the ring between radii 0.35 and 0.5 of the box's side
// round its centre, on the box's left or right half: how many hold the
// colour (red or blue clearly above the other channels).
std::size_t ring_half(const Shot& s, const LayoutNode& box, bool left, bool red) {
    const float cx = box.left + box.width / 2, cy = box.top + box.height / 2;
    std::size_t n = 0;
    for (int y = int(box.top); y < int(box.top + box.height); ++y)
        for (int x = int(box.left); x < int(box.left + box.width); ++x) {
            const float r = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / box.width;
            if (r < 0.35f || r > 0.5f || (x < cx) != left || x < 0 || y < 0) continue;
            const Rgb c = s.at(x, y);
            n += red ? c[0] > c[2] + 80 && c[0] > c[1] + 80 : c[2] > c[0] + 80;
        }
    return n;
}

// The share of the box's pixels that are near black.
double dark_share(const Shot& s, const LayoutNode& box) {
    std::size_t dark = 0, all = 0;
    for (int y = int(box.top); y < int(box.top + box.height); ++y)
        for (int x = int(box.left); x < int(box.left + box.width); ++x, ++all) {
            const Rgb c = s.at(x, y);
            dark += std::max({c[0], c[1], c[2]}) < 40;
        }
    return all ? double(dark) / double(all) : 1.0;
}

}  // namespace

// The companion stands by the hero from the first frames of the scene, while
// the loading screen still covers the world: a right click on him as soon as
// the world shows (the click waits for it) offers his menu.
TEST(PartyTradeJourney, TheCompanionRightClickedAsTheWorldShowsOffersHisMenu) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(click_world Rowan right
wait_control PANEL Party
)";
    journey::Options options;
    options.server.party_companion = true;
    journey::Run run("party-first-click", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;
    EXPECT_EQ(run.count("Selected remote player target for active skill: " +
                        std::string(yeln_test_game::PARTY_COMPANION_ID)),
              1u);
}

TEST(PartyTradeJourney, InviteTheCompanionTradeAndWatchIt) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
click_world Rowan right
wait_control PANEL Party
shot menu
quick_click PANEL Party
wait_shown FORMPARTY.DFM
wait_caption FORMPARTY.DFM labelname0 Rowan
wait_frames 30
shot party
dump_layout party
wait_shown FORMMESSAGEBOX.DFM
wait_caption_has FORMMESSAGEBOX.DFM Info1 Rowan invites you to trade
expect_caption FORMMESSAGEBOX.DFM button1 Accept
expect_caption FORMMESSAGEBOX.DFM button2 Deny
quick_click FORMMESSAGEBOX.DFM button1
wait_shown FORMP2P.DFM
wait_caption FORMP2P.DFM LabelPlayerName2 Rowan
expect_hidden FORMMESSAGEBOX.DFM
shot trade
dump_layout trade
expect_caption FORMP2P.DFM GoldBtn Gold
expect_caption FORMP2P.DFM ConfirmBtn Close
quick_click FORMP2P.DFM GoldBtn
wait_text Gold cannot be offered in a trade.
expect_shown FORMP2P.DFM
quick_click FORMP2P.DFM ConfirmBtn
wait_hidden FORMP2P.DFM
quick_click FORMMISCHOTKEY.DFM BtnTrade
wait_shown FORMP2P.DFM
quick_click FORMP2P.DFM CancelBtn
wait_hidden FORMP2P.DFM
click_world Rowan right
wait_control PANEL Observation
quick_click PANEL Observation
wait_shown FORMWATCHPLAYER.DFM
wait_caption FORMWATCHPLAYER.DFM label1 Rowan
wait_frames 30
shot watch
dump_layout watch
keys Escape
wait_hidden FORMWATCHPLAYER.DFM
quick_click FORMHERO.DFM pklicensebtn
wait_shown FORMMESSAGEBOX.DFM
quick_click FORMMESSAGEBOX.DFM button1
wait_hidden FORMMESSAGEBOX.DFM
wait_caption FORMHERO.DFM LabelPkOn PvP
quick_click FORMHERO.DFM BtnSelectAtkType
wait_control PANEL Guild
wait_frames 10
shot pvp-list
dump_layout pvp-list
)" + journey::walk_with_area_map(133, 110) + journey::walk_with_area_map(133, 109) + R"(wait_frames 20
shot behind-chat
dump_layout behind-chat
click_world Rowan
)";
    journey::Options options;
    options.server.party_companion = true;
    options.server.pvp_realms = true;
    journey::Run run("party-trade", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    EXPECT_EQ(run.frames_with({"partyInvite", yeln_test_game::PARTY_COMPANION_ID}), 1u);
    EXPECT_EQ(run.frames_with({"tradeInviteResponse", "\"accepted\":true"}), 1u);

    const auto layout = [&](const char* name) {
        auto nodes = screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"));
        EXPECT_TRUE(nodes) << "no layout " << name;
        return nodes.value_or(std::vector<LayoutNode>{});
    };
    const auto shot = [&](const char* name) {
        auto s = screens_fixture::read_shot(run.shots / (std::string(name) + ".rgba"));
        EXPECT_TRUE(s) << "no screenshot " << name;
        return s.value_or(Shot{});
    };

    // The companion's face in the party frame has its ring: HP red round the
    // left half, MP blue round the right.
    const Shot party = shot("party");
    const auto photo = node_of(layout("party"), "FORMPARTY.DFM", "panelphoto0");
    ASSERT_TRUE(photo) << "no party portrait drawn";
    ASSERT_GE(party.width, 1024u);
    EXPECT_GT(ring_half(party, *photo, true, true), 150u) << "no HP ring round the party face";
    EXPECT_GT(ring_half(party, *photo, false, false), 150u) << "no MP ring round the party face";

    // The watch window's preview shows the companion, not a dark block over half of it.
    const Shot watch = shot("watch");
    const auto preview = node_of(layout("watch"), "FORMWATCHPLAYER.DFM", "panelpreview");
    ASSERT_TRUE(preview) << "no watch preview drawn";
    ASSERT_GE(watch.width, 1024u);
    // The picture clears see-through onto the window's own dark fill, so the
    // companion is what is not dark: he fills a good part of either half.
    for (const bool upper : {true, false}) {
        LayoutNode half = *preview;
        half.height = preview->height / 2;
        if (!upper) half.top = preview->top + half.height;
        EXPECT_LT(dark_share(watch, half), 0.85) << (upper ? "the upper" : "the lower") << " half of the preview is covered";
    }

    // Its pictures (the companion's and his mount's, which shows only the
    // studio's dark backdrop while he rides none) lie whole inside the
    // window's frame, the sample skin's 16 pixels: none runs under its edge.
    {
        const auto nodes = layout("watch");
        std::optional<LayoutNode> frame;
        for (const auto& n : nodes)
            if (n.form == "FORMWATCHPLAYER.DFM" && n.control == "-" && n.kind == "image" && !frame) frame = n;
        ASSERT_TRUE(frame) << "no watch window frame drawn";
        std::size_t pictures = 0;
        for (const auto& n : nodes) {
            if (n.form != "FORMWATCHPLAYER.DFM" || n.control == "-" || n.kind != "image") continue;
            ++pictures;
            EXPECT_TRUE(n.left >= frame->left + 16 && n.top >= frame->top + 16 &&
                        n.left + n.width <= frame->left + frame->width - 16 &&
                        n.top + n.height <= frame->top + frame->height - 16)
                << n.where() << " runs into " << frame->where();
        }
        EXPECT_GE(pictures, 2u) << "the companion's and the mount's pictures";
    }

    // The trade and watch windows open in the middle, off the HUD.
    for (const auto& [name, dialog] : {std::pair{"trade", "FORMP2P.DFM"}, {"watch", "FORMWATCHPLAYER.DFM"}}) {
        SCOPED_TRACE(name);
        for (const auto& fault : screens_fixture::dialog_off_the_hud(layout(name), dialog, 1024, 768))
            ADD_FAILURE() << fault;
    }

    // The nine modes' rows hang from the mode button over the faceplate's
    // foot and beside the party frame: nothing is drawn over any of them.
    const auto nodes = layout("pvp-list");
    std::size_t rows = 0;
    for (const auto& row : nodes) {
        if (row.form != "FORMHERO.DFM" || row.control != "ListBoxAtkType" || !row.caption()) continue;
        ++rows;
        EXPECT_TRUE(row.overlay) << row.where();
        for (const auto& over : nodes)
            if (over.stack > row.stack && !over.overlay && screens_fixture::shared_area(over, row) > 0.0f)
                ADD_FAILURE() << row.where() << " under " << over.where();
    }
    EXPECT_EQ(rows, 9u);

    // Walked on until the companion stands behind the chat log (by the area
    // map's Move, which ends on its point at any frame rate, where a held key
    // stops a frame's step past it): his name does not show among the log's lines.
    const auto behind = layout("behind-chat");
    const auto log = node_of(behind, "FORMCHAT.DFM", "LayoutChat");
    const auto rowan = run.clicked_at("Rowan");
    ASSERT_TRUE(log && rowan);
    EXPECT_TRUE(rowan->first > log->left && rowan->first < log->left + log->width && rowan->second > log->top &&
                rowan->second < log->top + log->height)
        << "the companion at " << rowan->first << "," << rowan->second << " is not behind the log";
    for (const auto& plate : behind)
        if (plate.control == "NAMEPLATE" && screens_fixture::shared_area(plate, *log) > 0.0f)
            ADD_FAILURE() << plate.where() << " shows through " << log->where();
}
