// Every control of the social windows pressed once through real input, in
// one run against the loopback server with the party companion, the guild
// registrar and the chat's echo: the messenger's seven tabs and the buttons of its friend,
// blacklist, guild and legion pages, its rows' menus, the name box it opens,
// its close button; the companion's menu in the world, the party frame's
// hover, click and menu, the hero's own menu; the trade and watch windows
// and the invitations in the message box; the registrar's founding box.
// Each row of the table is one control and what it visibly did; the run
// names the first control that did not.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "yeln_test_game/party.hpp"

namespace {

struct Press {
    std::string window, control;  // for the failure's words
    std::string lines;            // the presses and what they show, as script lines
};

// A guild member's menu entry, then the message box with Confirm (button1) or Cancel (button2).
std::string member_action(const std::string& member, const std::string& entry, const std::string& answer) {
    return "quick_click FORMMSN.DFM Member" + member + " right\nwait_text " + entry + "\nclick_text " + entry +
           "\nwait_shown FORMMESSAGEBOX.DFM\nwait_caption_has FORMMESSAGEBOX.DFM Info1 " + member +
           "\nquick_click FORMMESSAGEBOX.DFM " + answer + "\nwait_hidden FORMMESSAGEBOX.DFM\n";
}

// The name box of a messenger button, a name typed after a click into it, and OK.
std::string named(const std::string& button, const std::string& title, const std::string& name) {
    return "quick_click FORMMSN.DFM " + button + "\nwait_shown FORMINPUT.DFM\nwait_caption FORMINPUT.DFM LabelTitle " +
           title + "\nquick_click FORMINPUT.DFM EditString\nfast_type " + name + "\nquick_click FORMINPUT.DFM BtnOK\n";
}

// The companion's menu in the world and one of its entries.
std::string companion_menu(const std::string& entry) {
    return "click_world Rowan right\nwait_control PANEL " + entry + "\nquick_click PANEL " + entry + "\n";
}

// The party frame's menu on the companion and one of its entries.
std::string party_menu(const std::string& entry) {
    return "quick_click FORMPARTY.DFM panelphoto0 right\nwait_control PANEL " + entry + "\nquick_click PANEL " + entry +
           "\n";
}

const std::vector<Press>& presses() {
    static const std::vector<Press> table = {
        {"HUD", "O", "wait_frames 30\nkeys O\nwait_shown FORMMSN.DFM\nwait_control PANEL Aldric\nwait_control PANEL Brena\n"},
        // Friends.
        {"FORMMSN Friends", "Remove with nobody selected",
         "quick_click FORMMSN.DFM BtnDelFriend\nwait_text Select a friend in the list first.\n"},
        {"FORMMSN Friends", "Add, OK on no name",
         "quick_click FORMMSN.DFM BtnAddFriend\nwait_shown FORMINPUT.DFM\nwait_caption FORMINPUT.DFM LabelTitle Add Friend\n"
         "quick_click FORMINPUT.DFM BtnOK\nwait_text Please enter a name.\n"},
        // The keys stayed in the box: the letters (C and O among them) are the name, no window's keys.
        {"FORMINPUT", "the name typed after the refusal, OK",
         "fast_type Corvin\nquick_click FORMINPUT.DFM BtnOK\nwait_hidden FORMINPUT.DFM\nwait_control PANEL Corvin\n"
         "expect_shown FORMMSN.DFM\nexpect_hidden FORMEQUIP.DFM\n"},
        {"FORMINPUT", "Cancel",
         "quick_click FORMMSN.DFM BtnAddFriend\nwait_shown FORMINPUT.DFM\nquick_click FORMINPUT.DFM BtnCancel\n"
         "wait_hidden FORMINPUT.DFM\n"},
        {"FORMMSN Friends", "a row, then Remove",
         "quick_click PANEL Brena\nquick_click FORMMSN.DFM BtnDelFriend\nwait_frames 5\ndump_layout friend-removed\n"},
        {"friend menu", "Private Message",
         "quick_click PANEL Aldric right\nwait_control PANEL Private\nquick_click PANEL Private\nwait_frames 2\n"
         "fast_type meet me by the huts\nkeys Enter\nwait_chat_line meet me by the huts\n"},
        {"friend menu", "Party Invite",
         "quick_click PANEL Aldric right\nwait_control PANEL Party\nquick_click PANEL Party\n"
         "wait_chat_line Nobody by that id is here.\n"},
        {"friend menu", "Delete Friend",
         "quick_click PANEL Corvin right\nwait_control PANEL Delete\nquick_click PANEL Delete\n"
         "wait_chat_line Corvin was removed from your friends list.\n"},
        {"FORMMSN", "Enemies tab (no list)",
         "quick_click FORMMSN.DFM BtnEnemy\nwait_frames 5\nexpect_hidden FORMINPUT.DFM\ndump_layout enemies\n"},
        // Blacklist.
        {"FORMMSN", "Blacklist tab", "quick_click FORMMSN.DFM BtnBlack\nwait_control PANEL Grimsel\n"},
        {"FORMMSN Blacklist", "Remove with nobody selected",
         "quick_click FORMMSN.DFM BtnDelBlock\nwait_text Select a player in the blacklist first.\n"},
        {"FORMMSN Blacklist", "Add", named("BtnAddBlock", "New Blockade", "Mordred") + "wait_control PANEL Mordred\n"},
        {"FORMMSN Blacklist", "a row, then Remove",
         "quick_click PANEL Grimsel\nquick_click FORMMSN.DFM BtnDelBlock\nwait_frames 5\ndump_layout blocked-removed\n"},
        // Guild, as its leader.
        {"FORMMSN", "Guild tab", "quick_click FORMMSN.DFM BtnGuild\nwait_caption FORMMSN.DFM LabelGuildFig0 Lanternwardens\n"},
        {"FORMMSN Guild", "Send", "quick_click FORMMSN.DFM BtnGuildSend\nwait_shown FORMINPUT.DFM\n"
         "wait_caption FORMINPUT.DFM LabelTitle Guild Message\nquick_click FORMINPUT.DFM EditString\n"
         "fast_type Bring lanterns.\nquick_click FORMINPUT.DFM BtnOK\nwait_text Bring lanterns.\n"},
        {"FORMMSN Guild", "Add Member, nobody of that name here",
         named("BtnGuildAdd", "Add Member", "Nobody") + "wait_text No player named Nobody is here to invite.\n"},
        {"FORMMSN Guild", "Add Member, the companion",
         named("BtnGuildAdd", "Add Member", "Rowan") + "wait_text Rowan joined the Guild.\nwait_caption FORMMSN.DFM LabelGuildFig3 4\n"},
        {"FORMMSN Guild", "Offline", "quick_click FORMMSN.DFM CheckOffline\nwait_control PANEL Corwen\n"},
        {"guild member menu", "Appoint Deputy Guild Leader",
         member_action("Rowan", "Appoint Deputy Guild Leader", "button1") +
             "wait_caption_has FORMMSN.DFM MemberRowan Deputy Guild Leader\n"},
        {"guild member menu", "Dismiss Deputy Guild Leader, Cancel", member_action("Rowan", "Dismiss", "button2")},
        {"guild member menu", "Dismiss Deputy Guild Leader",
         member_action("Rowan", "Dismiss", "button1") + "wait_caption_has FORMMSN.DFM MemberRowan Online\n"},
        {"guild member menu", "Kick from Guild",
         member_action("Rowan", "Kick", "button1") + "wait_caption FORMMSN.DFM LabelGuildFig3 3\n"},
        {"FORMMSN Guild", "Offline again, by its words", "quick_click FORMMSN.DFM LabelGuildOffline\nwait_frames 5\ndump_layout online-only\n"},
        // Legion, and the tabs without lists.
        {"FORMMSN", "Legion tab", "quick_click FORMMSN.DFM BtnMercenary\nwait_caption FORMMSN.DFM LabelLegionFig0 Emberfold\n"},
        {"FORMMSN Legion", "a guild's expand button", "quick_click FORMMSN.DFM ExpandLegionGuild0\nwait_control PANEL Corwen\n"},
        {"FORMMSN Legion", "Legion Management",
         "quick_click FORMMSN.DFM BtnLegionManage\nwait_text Legion Management is not available.\n"},
        {"FORMMSN", "Kingdom tab (no list)", "quick_click FORMMSN.DFM BtnKingdom\nwait_frames 5\ndump_layout kingdom\n"},
        {"FORMMSN", "Realm tab (no list)", "quick_click FORMMSN.DFM BtnRegion\nwait_frames 5\ndump_layout realm\n"},
        // Guild, as a plain member.
        {"guild member menu", "Appoint Guild Leader",
         "quick_click FORMMSN.DFM BtnGuild\nwait_caption FORMMSN.DFM LabelGuildFig3 3\n" +
             member_action("Aldric", "Appoint Guild Leader", "button1") +
             "wait_caption_has FORMMSN.DFM MemberWanderer Online\n"},
        {"FORMMSN Guild", "Send as a member",
         "quick_click FORMMSN.DFM BtnGuildSend\nwait_text Only the Guild Leader can post a Guild Message.\n"
         "expect_hidden FORMINPUT.DFM\n"},
        {"FORMMSN Guild", "Add Member as a member",
         named("BtnGuildAdd", "Add Member", "Rowan") + "wait_text Only the Guild Leader or a Deputy can invite players.\n"},
        {"FORMMSN Guild", "Leave Guild",
         "quick_click FORMMSN.DFM BtnGuildLeave\nwait_shown FORMMESSAGEBOX.DFM\n"
         "wait_caption_has FORMMESSAGEBOX.DFM Info1 Are you sure you want to leave the Guild?\n"
         "quick_click FORMMESSAGEBOX.DFM button1\nwait_caption FORMMSN.DFM LabelGuildFig3 0\n"},
        {"FORMMSN Guild", "Leave Guild without a guild",
         "quick_click FORMMSN.DFM BtnGuildLeave\nwait_text You are not in a Guild.\nexpect_hidden FORMMESSAGEBOX.DFM\n"},
        // The messenger's close button takes its name box along.
        {"FORMMSN", "x", "quick_click FORMMSN.DFM BtnFriend\nquick_click FORMMSN.DFM BtnAddFriend\nwait_shown FORMINPUT.DFM\n"
         "quick_click FORMMSN.DFM BtnExit\nwait_hidden FORMMSN.DFM\nwait_hidden FORMINPUT.DFM\n"},
        // The companion in the world.
        {"player menu", "Add Friend", companion_menu("Add") + "wait_chat_line Rowan was added to your friends list.\n"},
        {"player menu", "Private Message",
         companion_menu("Private") + "wait_frames 2\nfast_type see you at the gate\nkeys Enter\n"
         "wait_chat_line see you at the gate\n"},
        {"player menu", "Observation",
         companion_menu("Observation") + "wait_shown FORMWATCHPLAYER.DFM\nwait_caption FORMWATCHPLAYER.DFM label1 Rowan\n"},
        {"FORMWATCHPLAYER", "x", "quick_click FORMWATCHPLAYER.DFM BtnExit\nwait_hidden FORMWATCHPLAYER.DFM\n"},
        {"player menu", "Deal",
         companion_menu("Deal") + "wait_shown FORMP2P.DFM\nwait_caption FORMP2P.DFM LabelPlayerName2 Rowan\n"
         "wait_chat_line Rowan accepts.\n"},
        {"FORMP2P", "Gold", "quick_click FORMP2P.DFM GoldBtn\nwait_text Gold cannot be offered in a trade.\nexpect_shown FORMP2P.DFM\n"},
        {"FORMP2P", "Close", "quick_click FORMP2P.DFM ConfirmBtn\nwait_hidden FORMP2P.DFM\n"},
        {"player menu", "Blacklist", companion_menu("Blacklist") + "wait_chat_line Rowan was added to your blacklist.\n"},
        {"player menu", "Party Invite",
         companion_menu("Party") + "wait_shown FORMPARTY.DFM\nwait_caption FORMPARTY.DFM labelname0 Rowan\n"},
        {"FORMMESSAGEBOX trade invitation", "Deny",
         "wait_shown FORMMESSAGEBOX.DFM\nwait_caption_has FORMMESSAGEBOX.DFM Info1 Rowan invites you to trade.\n"
         "quick_click FORMMESSAGEBOX.DFM button2\nwait_hidden FORMMESSAGEBOX.DFM\nexpect_hidden FORMP2P.DFM\n"},
        // The party frame.
        {"FORMPARTY", "hover", "move FORMPARTY.DFM panelphoto0\nwait_text Level: 12\n"},
        // Escape lets go of the target (and opens the escape menu, which a second one closes).
        {"FORMPARTY", "click",
         "keys Escape\nwait_hidden FORMTARGET.DFM\nwait_shown FORMESCMENU.DFM\nkeys Escape\nwait_hidden FORMESCMENU.DFM\n"
         "quick_click FORMPARTY.DFM panelphoto0\nwait_caption FORMTARGET.DFM LabelName Rowan\n"},
        {"party member menu", "Kick Member", party_menu("Kick") + "wait_hidden FORMPARTY.DFM\n"},
        {"FORMMESSAGEBOX party invitation", "Deny",
         "wait_shown FORMMESSAGEBOX.DFM\nwait_caption_has FORMMESSAGEBOX.DFM Info1 Rowan invites you to their party.\n"
         "quick_click FORMMESSAGEBOX.DFM button2\nwait_hidden FORMMESSAGEBOX.DFM\nexpect_hidden FORMPARTY.DFM\n"},
        {"FORMMESSAGEBOX trade invitation", "Accept",
         companion_menu("Party") + "wait_shown FORMPARTY.DFM\nwait_shown FORMMESSAGEBOX.DFM\n"
         "wait_caption_has FORMMESSAGEBOX.DFM Info1 Rowan invites you to trade.\nquick_click FORMMESSAGEBOX.DFM button1\n"
         "wait_shown FORMP2P.DFM\n"},
        {"FORMP2P", "Cancel Trade", "quick_click FORMP2P.DFM CancelBtn\nwait_hidden FORMP2P.DFM\n"},
        {"party member menu", "Promote to Leader", party_menu("Promote")},
        {"own faceplate menu", "Leave Party",
         "quick_click FORMHERO.DFM panelhpmp right\nwait_control PANEL Leave\nquick_click PANEL Leave\n"
         "wait_hidden FORMPARTY.DFM\n"},
        {"FORMMESSAGEBOX party invitation", "Accept",
         "wait_shown FORMMESSAGEBOX.DFM\nwait_caption_has FORMMESSAGEBOX.DFM Info1 Rowan invites you to their party.\n"
         "quick_click FORMMESSAGEBOX.DFM button1\nwait_hidden FORMMESSAGEBOX.DFM\nwait_caption FORMPARTY.DFM labelname0 Rowan\n"},
        // The registrar's founding box, for the guild left above.
        {"FORMINPUT founding", "Cancel",
         journey::walk_with_area_map(104, 110) + journey::walk_with_area_map(104, 123) +
             "click_world Guild Registrar\nwait_shown FORMINPUT.DFM\nwait_caption FORMINPUT.DFM LabelTitle Establish Guild\n"
             "quick_click FORMINPUT.DFM BtnCancel\nwait_hidden FORMINPUT.DFM\n"},
        // The keys stay in the box after a refused name, so Backspace mends it.
        {"FORMINPUT founding", "OK on a name with a digit, then mended",
         "click_world Guild Registrar\nwait_shown FORMINPUT.DFM\nquick_click FORMINPUT.DFM EditString\n"
         "fast_type Lantern2\nquick_click FORMINPUT.DFM BtnOK\nwait_text A Guild name may contain letters only.\n"
         "keys Backspace\nquick_click FORMINPUT.DFM BtnOK\nwait_hidden FORMINPUT.DFM\n"
         "wait_text The Guild Lantern has been founded.\nwait_frames 5\ndump_layout founded\n"},
    };
    return table;
}

}  // namespace

TEST(SocialControlsJourney, EveryControlOfTheSocialWindowsDoesWhatItSays) {
    std::string script = journey::LOG_IN_AND_PLAY;
    std::vector<std::size_t> ends;  // each press's last script line
    for (const auto& p : presses()) {
        script += p.lines;
        ends.push_back(journey::last_line(script));
    }
    journey::Options options;
    options.server.party_companion = true;
    options.server.guild_registrar = true;
    options.server.chat_echo = true;  // a whisper sent comes back as the log's line
    journey::Run run("social-controls", script, options);
    for (std::size_t i = 0; i < presses().size(); ++i)
        if (!run.done(ends[i])) {
            ADD_FAILURE() << presses()[i].window << ": " << presses()[i].control << " did not do what it says\n"
                          << run.stderr_text;
            break;
        }
    ASSERT_EQ(run.status, 0) << run.stderr_text;

    // What went to the server, once each: the requests behind the presses.
    const std::string companion = yeln_test_game::PARTY_COMPANION_ID;
    struct Sent {
        const char* what;
        std::initializer_list<std::string_view> parts;
        std::size_t times;
    };
    const Sent sent[] = {
             {"the friend's whisper", {"\"channelKey\":\"tell\"", "\"text\":\"/Aldric meet me by the huts\""}, 1},
             {"the companion's whisper", {"\"channelKey\":\"tell\"", "\"text\":\"/Rowan see you at the gate\""}, 1},
             {"party invitations", {"\"type\":\"partyInvite\""}, 3},
             {"party invitations of the companion", {"\"type\":\"partyInvite\"", companion}, 2},
             {"guild invitations", {"\"type\":\"guildInvite\""}, 3},
             {"the guild message, the old one kept and the new words after it",
              {"guildUpdateBulletin", "\"text\":\"Meet at the gate at dusk.", "Bring lanterns.\""}, 1},
             {"the deputy appointed", {"guildMemberAction", "promoteDeputy"}, 1},
             {"the deputy dismissed (once cancelled)", {"guildMemberAction", "dismissDeputy"}, 1},
             {"the kick", {"guildMemberAction", "\"kick\""}, 1},
             {"the leadership handed over", {"guildMemberAction", "transferLeadership"}, 1},
             {"the guild left", {"\"type\":\"guildLeave\""}, 1},
             {"trades offered", {"\"type\":\"tradeInvite\"", companion, "\"kind\":\"trade\""}, 1},
             {"the trade refused", {"tradeInviteResponse", "\"accepted\":false"}, 1},
             {"the trade taken", {"tradeInviteResponse", "\"accepted\":true"}, 1},
             {"the party refused", {"partyInviteResponse", "\"accepted\":false"}, 1},
             {"the party taken", {"partyInviteResponse", "\"accepted\":true"}, 1},
             {"the kick from the party", {"\"type\":\"partyKick\"", companion}, 1},
             {"the leadership of the party", {"\"type\":\"partyPromote\"", companion}, 1},
             {"the party left", {"\"type\":\"partyLeave\""}, 1},
             {"the guild founded", {"createGuild", "\"name\":\"Lantern\""}, 1},
             {"the refused name", {"createGuild", "Lantern2"}, 0},
    };
    for (const auto& s : sent) EXPECT_EQ(run.frames_with(s.parts), s.times) << s.what;

    // The lists' changes went to the web API: by name for a typed name, by id for a row or a player met.
    EXPECT_EQ(run.posted("/api/game/social/relations", {"\"targetName\":\"Corvin\"", "\"type\":\"friend\""}), 1u);
    EXPECT_EQ(run.posted("/api/game/social/relations", {"\"targetName\":\"Mordred\"", "\"type\":\"blacklist\""}), 1u);
    EXPECT_EQ(run.posted("/api/game/social/relations", {companion, "\"type\":\"friend\""}), 1u);
    EXPECT_EQ(run.posted("/api/game/social/relations", {companion, "\"type\":\"blacklist\""}), 1u);
    EXPECT_EQ(run.posted("/api/game/social/relations/remove", {"\"type\":\"friend\""}), 2u) << "Brena by Remove, Corvin by the menu";
    EXPECT_EQ(run.posted("/api/game/social/relations/remove", {"\"type\":\"blacklist\""}), 1u);

    // What the lists show after each removal, and what the pages without lists show: nothing of them.
    const auto texts_of = [&](const char* dump) {
        std::vector<std::string> texts;
        const auto nodes = screens_fixture::read_layout(run.shots / (std::string(dump) + ".layout"));
        EXPECT_TRUE(nodes) << dump;
        if (nodes)
            for (const auto& n : *nodes)
                if (n.form == "FORMMSN.DFM" && !n.text.empty()) texts.push_back(n.text);
        return texts;
    };
    const auto shows = [](const std::vector<std::string>& texts, std::string_view text) {
        return std::ranges::find(texts, text) != texts.end();
    };
    const auto friends = texts_of("friend-removed");
    EXPECT_TRUE(shows(friends, "Aldric") && shows(friends, "Corvin"));
    EXPECT_FALSE(shows(friends, "Brena"));
    const auto blocked = texts_of("blocked-removed");
    EXPECT_TRUE(shows(blocked, "Mordred"));
    EXPECT_FALSE(shows(blocked, "Grimsel"));
    EXPECT_FALSE(shows(texts_of("online-only"), "Corwen")) << "the offline member shown without the box ticked";
    for (const char* page : {"enemies", "kingdom", "realm"}) {
        SCOPED_TRACE(page);
        const auto texts = texts_of(page);
        for (const char* listed : {"Aldric", "Mordred", "Lanternwardens", "Emberfold", "No friends."})
            EXPECT_FALSE(shows(texts, listed)) << listed;
    }
    // Not one change the server was asked for came back refused.
    const auto founded = screens_fixture::read_layout(run.shots / "founded.layout");
    ASSERT_TRUE(founded);
    for (const auto& n : *founded) EXPECT_EQ(n.text.find("The server did not"), std::string::npos) << n.where();
}
