// The sample guild's leader through real input: O, a right click on a
// friend row, O again, and a right click and drag where the row stood, which
// the closed messenger leaves to the world; O, the guild and legion
// tabs with their labels and figures, Legion Management (a window the sample
// lacks) told as not available, a guild message typed with letters
// that are hotkeys (and kept by the server), a deputy dismissed (once
// cancelled), two members kicked, each asked in the message box, the guild
// dismissed once its leader is alone; the name box for a new member stays
// over the messenger when it is clicked and closes with it; and a new guild
// founded at the registrar. The equipment window names the guild and
// legion the messenger shows, the old ones and then the new.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"

namespace {

// Where Aldric's row of the friends page stands (beyond his name), in the
// messenger the sample places at (270, 240) in a 1024 x 768 window.
constexpr int ROW_X = 600, ROW_Y = 291;

// The messenger open: a right click on Aldric's row opens his menu, and
// Escape closes it. Then O closes the messenger, whose rows keep their last
// boxes: a right click where his row stood opens no menu, and a right drag
// from there turns the camera (200 pixels, a radian) and back.
std::string closed_messenger() {
    const std::string at = std::to_string(ROW_X) + " " + std::to_string(ROW_Y);
    return "keys O\nwait_shown FORMMSN.DFM\nwait_text Brena\nwait_frames 10\ndump_layout messenger-open\n"
           "quick_click_at " + at + " right\nwait_control PANEL Delete\nkeys Escape\nwait_frames 5\n"
           "keys O\nwait_hidden FORMMSN.DFM\nwait_frames 5\n"
           "quick_click_at " + at + " right\nwait_frames 10\ndump_layout messenger-closed\n"
           "expect_camera_yaw 0\npress right\nmove_to " + std::to_string(ROW_X + 200) + " " + std::to_string(ROW_Y) +
           "\nrelease right\nwait_frames 3\nexpect_camera_yaw -57.29578\n"
           "press right\nmove_to " + at + "\nrelease right\nwait_frames 3\nexpect_camera_yaw 0\n";
}

// A member's menu entry, then the message box: its captions, and Confirm or Cancel.
std::string member_action(const std::string& member, const std::string& entry, const std::string& button) {
    return "quick_click PANEL " + member + " right\nwait_control PANEL " + entry + "\nquick_click PANEL " + entry +
           "\nwait_shown FORMMESSAGEBOX.DFM\n"
           "expect_caption FORMMESSAGEBOX.DFM button1 Confirm\n"
           "expect_caption FORMMESSAGEBOX.DFM button2 Cancel\n"
           "quick_click FORMMESSAGEBOX.DFM " + button + "\nwait_hidden FORMMESSAGEBOX.DFM\n";
}

}  // namespace

TEST(GuildJourney, TheLeaderManagesDismissesAndFoundsAGuild) {
    std::string script = journey::LOG_IN_AND_PLAY + "wait_frames 30\n" + closed_messenger() + R"(keys O
wait_shown FORMMSN.DFM
quick_click FORMMSN.DFM BtnGuild
wait_caption FORMMSN.DFM LabelGuildFig0 Lanternwardens
wait_caption FORMMSN.DFM LabelGuildFig3 3
wait_caption FORMMSN.DFM LabelGuildPrestige Prestige
wait_text Novice
wait_frames 10
shot guild-tab
dump_layout guild-tab
quick_click FORMMSN.DFM BtnMercenary
wait_caption FORMMSN.DFM LabelLegionFig0 Emberfold
wait_caption FORMMSN.DFM LabelMer11 Legion Bulletin Board
wait_frames 10
dump_layout legion-tab
keys C
wait_shown FORMEQUIP.DFM
quick_click FORMEQUIP.DFM ButtonProp
wait_caption FORMEQUIP.DFM Label1111_2 Lanternwardens
expect_caption FORMEQUIP.DFM Label1111_1 Emberfold
keys C
wait_hidden FORMEQUIP.DFM
quick_click FORMMSN.DFM BtnLegionManage
wait_text Legion Management is not available.
quick_click FORMMSN.DFM BtnLegionManage
wait_frames 10
shot legion-management-missing
dump_layout legion-management-missing
quick_click FORMMSN.DFM BtnGuild
wait_caption FORMMSN.DFM LabelGuildFig0 Lanternwardens
quick_click FORMMSN.DFM BtnGuildSend
wait_shown FORMINPUT.DFM
quick_click FORMINPUT.DFM EditString
fast_type  bring a lantern, mind the fog
wait_frames 10
expect_hidden FORMBACKPACK.DFM
expect_hidden FORMEQUIP.DFM
expect_hidden FORMPET.DFM
expect_hidden FORMQUEST.DFM
expect_hidden FORMMAP.DFM
expect_hidden FORMWORLDMAP.DFM
expect_hidden FORMDOEMOTION.DFM
expect_hidden FORMSPCTRL.DFM
expect_hidden FORMPLAYERBROWSE.DFM
expect_shown FORMMSN.DFM
quick_click FORMINPUT.DFM BtnOK
wait_hidden FORMINPUT.DFM
quick_click FORMMSN.DFM CheckOffline
wait_control PANEL Corwen
)";
    script += member_action("Aldric", "Dismiss", "button2");
    script += member_action("Aldric", "Dismiss", "button1");
    script += member_action("Corwen", "Kick", "button1");
    // The kick's snapshot still carries the message the leader posted.
    script += "wait_caption FORMMSN.DFM LabelGuildFig3 2\nexpect_text bring a lantern\n";
    script += member_action("Aldric", "Kick", "button1");
    script += R"(wait_caption FORMMSN.DFM LabelGuildFig3 1
quick_click FORMMSN.DFM BtnGuildLeave
wait_shown FORMMESSAGEBOX.DFM
wait_caption_has FORMMESSAGEBOX.DFM Info1 Dismiss Guild
expect_caption FORMMESSAGEBOX.DFM button1 Confirm
expect_caption FORMMESSAGEBOX.DFM button2 Cancel
quick_click FORMMESSAGEBOX.DFM button1
wait_caption FORMMSN.DFM LabelGuildFig3 0
expect_caption FORMMSN.DFM LabelGuildFig0 ""
shot dismissed
quick_click FORMMSN.DFM BtnGuildAdd
wait_shown FORMINPUT.DFM
wait_caption FORMINPUT.DFM LabelTitle Add Member
quick_click FORMMSN.DFM BtnGuild
wait_frames 5
dump_layout member-box
keys O
wait_hidden FORMMSN.DFM
wait_hidden FORMINPUT.DFM
)" + journey::walk_with_area_map(104, 110) + journey::walk_with_area_map(104, 123) + R"(shot walked
click_world Guild Registrar
wait_shown FORMINPUT.DFM
wait_caption FORMINPUT.DFM LabelTitle Establish Guild
quick_click FORMINPUT.DFM EditString
fast_type Lantern
quick_click FORMINPUT.DFM BtnOK
wait_hidden FORMINPUT.DFM
keys O
wait_shown FORMMSN.DFM
quick_click FORMMSN.DFM BtnGuild
wait_caption FORMMSN.DFM LabelGuildFig0 Lantern
wait_caption FORMMSN.DFM LabelGuildFig3 1
shot founded
keys C
wait_shown FORMEQUIP.DFM
wait_caption FORMEQUIP.DFM Label1111_2 Lantern
expect_caption FORMEQUIP.DFM Label1111_1 -
)";
    journey::Options options;
    options.server.guild_registrar = true;
    journey::Run run("guild", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    // The guild tab as the leader first sees it: every figure beside its
    // label on one line, the members' classes by name, the message and its
    // scroll bar inside the messenger, nothing cut or on bare ground; the
    // legion tab likewise, its bulletin titled.
    // The member's name box, opened from the messenger, stays over it when
    // the messenger is clicked (and O then closed both, above).
    // The point right-clicked is on Aldric's row while the messenger shows;
    // once it is closed, nothing of its friend menu was drawn there.
    const auto open = screens_fixture::read_layout(run.shots / "messenger-open.layout");
    const auto closed = screens_fixture::read_layout(run.shots / "messenger-closed.layout");
    ASSERT_TRUE(open && closed);
    EXPECT_EQ(std::ranges::count_if(*open, [](const auto& n) {
                  return n.form == "FORMMSN.DFM" && n.text == "Aldric" && n.top <= ROW_Y && ROW_Y < n.top + n.height &&
                         n.left < ROW_X;
              }),
              1)
        << "Aldric's row is not where the journey right-clicks";
    for (const auto& n : *closed) {
        EXPECT_NE(n.form, "FORMMSN.DFM") << "the closed messenger is drawn";
        for (const char* entry : {"Private Message", "Party Invite", "Delete Friend"})
            EXPECT_NE(n.text, entry) << "the closed messenger's friend menu opened";
    }

    const auto box = screens_fixture::read_layout(run.shots / "member-box.layout");
    ASSERT_TRUE(box);
    unsigned box_bottom = ~0u, messenger_top = 0;
    for (const auto& n : *box) {
        if (n.form == "FORMINPUT.DFM") box_bottom = std::min(box_bottom, n.stack);
        if (n.form == "FORMMSN.DFM") messenger_top = std::max(messenger_top, n.stack);
    }
    EXPECT_NE(box_bottom, ~0u) << "the name box is not drawn";
    EXPECT_GT(box_bottom, messenger_top) << "the name box dropped behind the messenger";

    const auto tab = screens_fixture::read_layout(run.shots / "guild-tab.layout");
    const auto legion = screens_fixture::read_layout(run.shots / "legion-tab.layout");
    ASSERT_TRUE(tab && legion);
    const auto caption_in = [](const std::vector<screens_fixture::LayoutNode>& nodes,
                               const std::string& control) -> std::optional<screens_fixture::LayoutNode> {
        for (const auto& n : nodes)
            if (n.form == "FORMMSN.DFM" && n.control == control && n.caption()) return n;
        return std::nullopt;
    };
    const auto caption = [&](const std::string& control) { return caption_in(*tab, control); };
    for (const auto& [label, text, figure] :
         {std::tuple{"LabelGuildPrestige", "Prestige", "LabelGuildFig2"}, {"LabelGuildMembers", "Members", "LabelGuildFig3"},
          {"LabelGuildLevel", "Guild Level", "LabelGuildFig5"}, {"LabelGuildQuests", "Quests", "LabelGuildFig1"}}) {
        SCOPED_TRACE(label);
        const auto l = caption(label), f = caption(figure);
        ASSERT_TRUE(l && f);
        EXPECT_EQ(l->text, text);
        EXPECT_NEAR(l->top, f->top, 2.0f) << "a label on another line than its figure";
        EXPECT_LE(l->ink_right, f->ink_left) << "the label runs into its figure";
        EXPECT_LT(f->ink_left - l->ink_right, 40.0f) << "the figure stands far from its label";
    }
    const auto title = caption("LabelGuild11");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "Guild Message");
    EXPECT_EQ(std::ranges::count_if(*tab, [](const auto& n) { return n.text.starts_with("Class "); }), 0)
        << "a member's class shown by its number";
    const auto bulletin = caption_in(*legion, "LabelMer11");
    ASSERT_TRUE(bulletin);
    EXPECT_EQ(bulletin->text, "Legion Bulletin Board");
    for (const auto& [name, nodes] : {std::pair{"guild", &*tab}, {"legion", &*legion}}) {
        SCOPED_TRACE(name);
        for (const auto& fault : screens_fixture::outside_own_form(*nodes, "FORMMSN.DFM")) ADD_FAILURE() << fault;
        for (const auto& fault : screens_fixture::overlapping_forms(*nodes)) ADD_FAILURE() << "overlap: " << fault;
        for (const auto& fault : screens_fixture::cut_captions(*nodes)) ADD_FAILURE() << "cut: " << fault;
        for (const auto& fault : screens_fixture::captions_without_panel(*nodes))
            ADD_FAILURE() << "no panel behind: " << fault;
        for (const auto& fault : screens_fixture::covered_captions(*nodes)) ADD_FAILURE() << "covered: " << fault;
    }

    // The words stand over the messenger that asked, whole and readable.
    const auto missing = screens_fixture::read_layout(run.shots / "legion-management-missing.layout");
    ASSERT_TRUE(missing);
    const auto told = std::ranges::count_if(*missing, [](const auto& n) {
        return n.form == "SYSTEM MESSAGES" && n.text.find("available") != std::string::npos;
    });
    EXPECT_GE(told, 1) << "the words are not shown";
    for (const auto& fault : screens_fixture::covered_captions(*missing))
        if (fault.find("SYSTEM MESSAGES") != std::string::npos) ADD_FAILURE() << "covered: " << fault;
    EXPECT_EQ(run.count("Toggle requested for unknown form: FORMARMYMANAGE.DFM"), 1u)
        << "the missing legion management form is not named once in the log";
    EXPECT_EQ(run.frames_with({"guildUpdateBulletin", "bring a lantern, mind the fog"}), 1u)
        << "the message was typed into the box and sent";
    EXPECT_EQ(run.frames_with({"rideMount"}), 0u) << "typing mounted the character";
    EXPECT_EQ(run.frames_with({"guildMemberAction", "dismissDeputy"}), 1u) << "Cancel sent nothing, Confirm once";
    EXPECT_EQ(run.frames_with({"guildMemberAction", "kick"}), 2u);
    EXPECT_EQ(run.frames_with({"guildDisband"}), 1u);
    EXPECT_EQ(run.frames_with({"createGuild", "\"Lantern\"", "npc-guild-registrar"}), 1u);
}
