// Every control of the login, character and create screens and of the HUD,
// pressed once as a player would, in one run: the language button names the
// next language and nine presses bring English back; the remember box ticks
// and the login keeps the account; a wrong password is told; an empty slot
// leaves the selection; Delete asks, Cancel and Escape keep the character and
// OK deletes a new one; every arrow of the create panel steps its choice and back, Reset
// takes the choices back, Create without a name says why, Cancel creates
// nothing; Back leads to the login screen. In the world every button of both
// bars opens its window and closes it again, System Settings opens the
// options, the faceplate's mode button says why it cannot open its list
// without a licence and the licence button asks, both tooltips of the HUD
// show their numbers, every chat button does what it says, each channel of
// the channel menu carries the next line, every emote of its palette goes into
// the line and every feeling plays and puts its palette away, an item's tooltip comes and goes, and the system messages scroll
// back by their arrows. Character Select and Logout leave the world, and
// Exit on the login screen ends the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "engine/core/atomic_file.hpp"
#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

// A create-panel arrow pair and the choice it steps, shown on its value label.
struct Choice {
    int row;
    const char* value;  // the label showing the choice ("" for the hair colour swatch)
    const char* next;   // after the next arrow, in this order from the first values
    const char* back;   // after the previous arrow, in the reverse order
};
const Choice CHOICES[] = {
    {0, "GenderVal", "Female", "Male"},
    {1, "LabelHairVal", "Long hair 2", "Long hair 1"},
    {2, "", "", ""},
    {3, "LabelStyleVal", "Face 2", "Face 1"},
    {4, "LabelStyle2Val", "Features 2", "Features 1"},
    {5, "LabelClazzVal", "Ranger", "Warrior"},
    {6, "LabelRegionVal", "Green Reach", "Ashen Coast"},
};

// A bar button and the window it opens and closes.
struct BarButton {
    const char* bar;
    const char* button;
    const char* window;
    const char* says = nullptr;  // what the window then shows, where it has nobody to show
};
const BarButton BAR_BUTTONS[] = {
    {"FORMSYSHOTKEY.DFM", "BtnProp", "FORMEQUIP.DFM"},
    {"FORMSYSHOTKEY.DFM", "BtnBackpack", "FORMBACKPACK.DFM"},
    {"FORMSYSHOTKEY.DFM", "BtnPet", "FORMPET.DFM"},
    {"FORMSYSHOTKEY.DFM", "BtnSystem", "FORMESCMENU.DFM"},
    {"FORMSYSHOTKEY.DFM", "BtnQuest", "FORMQUEST.DFM"},
    {"FORMSYSHOTKEY.DFM", "BtnRelation", "FORMMSN.DFM"},
    {"FORMMISCHOTKEY.DFM", "BtnSpCtrl", "FORMSPCTRL.DFM"},
    {"FORMMISCHOTKEY.DFM", "BtnLook", "FORMWATCHPLAYER.DFM", "Right-click a player and choose Observation."},
    {"FORMMISCHOTKEY.DFM", "BtnTrade", "FORMP2P.DFM", "Nobody yet: right-click a player and choose Deal."},
};

// A channel of the channel menu: its button, the key the server hears and
// the word the current-channel button then shows.
struct Channel {
    const char* button;
    const char* key;
    const char* label;
};
const Channel CHANNELS[] = {
    {"BtnChannelTell", "tell", "Tell"},       {"BtnChannelSay", "say", "Say"},
    {"BtnChannelArea", "area", "Area"},       {"BtnChannelParty", "party", "Party"},
    {"BtnChannelNation", "kingdom", "Kingdom"}, {"BtnChannelFamily", "family", "Guild"},
    {"BtnChannelArmy", "army", "Legion"},     {"BtnChannelPrecinct", "realm", "Realm"},
    {"BtnChannelWorld", "world", "World"},    {"BtnChannelFriend", "friend", "Friend"},
    {"BtnChannelCareer", "career", "Class"},  {"BtnChannelRumor", "rumor", "Rumor"},
};

// A chat button and the log it leaves: its box (width, height, left from
// the form's left edge) and whether the log has its dark backing.
struct ChatLook {
    const char* button;
    const char* dump;
    float width, height, left;
    bool backing;
};
const ChatLook CHAT_LOOKS[] = {
    {"BtnZoomH", "chat-taller", 250, 285, 0, true},
    {"BtnZoomW", "chat-wider", 450, 285, 0, true},
    {"BtnBackground", "chat-bare", 450, 285, 0, false},
    {"BtnBackground", "chat-backed", 450, 285, 0, true},
    {"BtnZoomW", "chat-narrow", 250, 285, 0, true},
    {"BtnZoomH", "chat-short", 250, 185, 0, true},
    {"BtnChatWindowR", "chat-right", 250, 185, 200, true},
    {"BtnChatWindowW", "chat-whole", 450, 185, 0, true},
    {"BtnChatWindowL", "chat-left", 250, 185, 0, true},
};

const std::string ACCOUNT = "newcomer@example.test";
constexpr const char* NO_LICENCE = "Take a PvP licence before you choose a PvP mode.";
constexpr int EMOTES = 50, FEELINGS = 43;  // the buttons of the two palettes
const std::string NEW_NAME = "Bramble";

std::string pre_game_script() {
    std::string s = "wait_state LoginScreen\nwait_control FORMLOGIN.DFM EditID\n";
    // Nine languages round: the first press names the second, the ninth English again.
    s += "quick_click FORMLOGIN.DFM ButtonLanguage\nwait_caption FORMLOGIN.DFM ButtonLanguage FR\n";
    for (int i = 0; i < 8; ++i) s += "quick_click FORMLOGIN.DFM ButtonLanguage\nwait_frames 2\n";
    s += "wait_caption FORMLOGIN.DFM ButtonLanguage EN\n";
    // The remember box ticks by itself and by its words.
    s += "quick_click FORMLOGIN.DFM CheckRemember\nwait_ticked FORMLOGIN.DFM CheckRemember\n"
         "quick_click FORMLOGIN.DFM LabelRemember\nwait_unticked FORMLOGIN.DFM CheckRemember\n"
         "quick_click FORMLOGIN.DFM LabelRemember\nwait_ticked FORMLOGIN.DFM CheckRemember\n";
    s += "quick_click FORMLOGIN.DFM EditID\nfast_type " + ACCOUNT +
         "\nquick_click FORMLOGIN.DFM EditPassword\nfast_type not-the-password\n"
         "quick_click FORMLOGIN.DFM ButtonLogin\nwait_text Incorrect email, display name, or password.\n"
         "quick_click FORMLOGIN.DFM EditPassword\nfast_type yeln-newcomer\nkeys Enter\n"
         "wait_state CharacterSelect\nwait_control FORMHEROSELECT.DFM ButtonPlay\n"
         "wait_caption FORMHEROSELECT.DFM Detail0 Wanderer\n";
    // An empty slot chooses nothing; Delete asks and Cancel keeps him.
    s += "quick_click FORMHEROSELECT.DFM Slot2\nwait_frames 3\nexpect_caption FORMHEROSELECT.DFM Detail0 Wanderer\n"
         "quick_click FORMHEROSELECT.DFM ButtonDelete\nwait_shown FORMMESSAGEBOX.DFM\n"
         "wait_text Permanently delete Wanderer? This cannot be undone.\n"
         "quick_click FORMMESSAGEBOX.DFM button2\nwait_hidden FORMMESSAGEBOX.DFM\n"
         // Escape is a no as well, and the question stays away.
         "quick_click FORMHEROSELECT.DFM ButtonDelete\nwait_shown FORMMESSAGEBOX.DFM\nkeys Escape\n"
         "wait_hidden FORMMESSAGEBOX.DFM\nwait_frames 10\nexpect_hidden FORMMESSAGEBOX.DFM\n";
    // The create panel: each next arrow, then each previous arrow in turn.
    s += "quick_click FORMHEROSELECT.DFM ButtonNew\nwait_state CharacterCreate\n"
         "wait_caption FORMHEROSELECT.DFM GenderVal Male\nwait_frames 5\nshot hair-colour-first\ndump_layout create\n";
    for (const auto& c : CHOICES) {
        s += "quick_click FORMHEROSELECT.DFM ArrowNext" + std::to_string(c.row) + "\n";
        s += *c.value ? std::string("wait_caption FORMHEROSELECT.DFM ") + c.value + " " + c.next + "\n"
                      : "wait_frames 5\nshot hair-colour-next\n";
    }
    for (auto c = std::rbegin(CHOICES); c != std::rend(CHOICES); ++c) {
        s += "quick_click FORMHEROSELECT.DFM ArrowPrev" + std::to_string(c->row) + "\n";
        s += *c->value ? std::string("wait_caption FORMHEROSELECT.DFM ") + c->value + " " + c->back + "\n"
                       : "wait_frames 5\nshot hair-colour-back\n";
    }
    // The gender takes the hair back to its first style.
    s += "expect_caption FORMHEROSELECT.DFM LabelHairVal Short hair 1\n";
    s += "quick_click FORMHEROSELECT.DFM ArrowNext5\nquick_click FORMHEROSELECT.DFM ArrowNext6\n"
         "wait_caption FORMHEROSELECT.DFM LabelRegionVal Green Reach\nquick_click FORMHEROSELECT.DFM ButtonReset\n"
         "wait_caption FORMHEROSELECT.DFM LabelClazzVal Warrior\nwait_caption FORMHEROSELECT.DFM LabelRegionVal "
         "Ashen Coast\n"
         "quick_click FORMHEROSELECT.DFM ButtonCreate\nwait_text Enter a character name.\n"
         "quick_click FORMHEROSELECT.DFM ButtonCancel\nwait_state CharacterSelect\n"
         "wait_control FORMHEROSELECT.DFM ButtonNew\nquick_click FORMHEROSELECT.DFM ButtonNew\n"
         "wait_state CharacterCreate\nclick_and_type FORMHEROSELECT.DFM EditCreateName " +
         NEW_NAME +
         "\nquick_click FORMHEROSELECT.DFM ButtonCreate\nwait_state CharacterSelect\n"
         "wait_caption FORMHEROSELECT.DFM Detail0 " +
         NEW_NAME +
         "\nquick_click FORMHEROSELECT.DFM ButtonDelete\nwait_shown FORMMESSAGEBOX.DFM\n"
         "wait_text Permanently delete " +
         NEW_NAME +
         "? This cannot be undone.\nquick_click FORMMESSAGEBOX.DFM button1\nwait_hidden FORMMESSAGEBOX.DFM\n"
         "wait_caption FORMHEROSELECT.DFM Detail0 Wanderer\n";
    // Back to the login screen, and in again by Enter.
    s += "quick_click FORMHEROSELECT.DFM ButtonBack\nwait_state LoginScreen\nwait_control FORMLOGIN.DFM EditPassword\n"
         "quick_click FORMLOGIN.DFM EditPassword\nfast_type yeln-newcomer\nkeys Enter\nwait_state CharacterSelect\n"
         "wait_control FORMHEROSELECT.DFM ButtonPlay\nquick_click FORMHEROSELECT.DFM ButtonPlay\nwait_state InGame\n"
         "wait_shown FORMHERO.DFM\nwait_frames 30\n";
    return s;
}

std::string world_script() {
    std::string s;
    for (const auto& b : BAR_BUTTONS) {
        const std::string press = std::string("quick_click ") + b.bar + " " + b.button + "\n";
        s += press + "wait_shown " + b.window + "\n";
        if (b.says) s += std::string("wait_text ") + b.says + "\n";
        s += press + "wait_hidden " + b.window + "\n";
    }
    // The class window opens with the skill window, over the menu bar: it
    // goes by its own close button, and the bar's button then closes the
    // skill window. The world map covers the bars: it goes by its own close
    // button.
    s += "quick_click FORMSYSHOTKEY.DFM BtnSkill\nwait_shown FORMSK2.DFM\nwait_shown FORMCLASS.DFM\n"
         "quick_click FORMCLASS.DFM ButtonClose\nwait_hidden FORMCLASS.DFM\n"
         "quick_click FORMSYSHOTKEY.DFM BtnSkill\nwait_hidden FORMSK2.DFM\nexpect_hidden FORMCLASS.DFM\n";
    s += "quick_click FORMMISCHOTKEY.DFM BtnWorldMap\nwait_shown FORMWORLDMAP.DFM\n"
         "quick_click FORMWORLDMAP.DFM ButtonClose\nwait_hidden FORMWORLDMAP.DFM\n";
    s += "keys Escape\nwait_shown FORMESCMENU.DFM\nquick_click FORMESCMENU.DFM BtnOption\n"
         "wait_shown FORMOPTIONPLUS.DFM\nexpect_hidden FORMESCMENU.DFM\nkeys Escape\nwait_hidden FORMOPTIONPLUS.DFM\n";
    // The faceplate and the experience bar.
    s += "quick_click FORMHERO.DFM pklicensebtn\nwait_shown FORMMESSAGEBOX.DFM\n"
         "wait_text Are you sure you want to activate a PvP licence?\n"
         "quick_click FORMMESSAGEBOX.DFM button2\nwait_hidden FORMMESSAGEBOX.DFM\n"
         "move FORMHERO.DFM panelhpmp\nwait_text HP: 100 / 100\nwait_text MP: 50 / 50\n"
         "move FORMEXPBAR.DFM panelexp\nwait_text EXP 0 / 100\nmove_to 512 300\n";
    // The chat window's buttons, each looked at once it has taken.
    s += "wait_frames 3\ndump_layout chat-first\n";
    for (const auto& look : CHAT_LOOKS)
        s += std::string("quick_click FORMCHAT.DFM ") + look.button + "\nwait_frames 3\ndump_layout " + look.dump + "\n";
    for (const auto& c : CHANNELS)
        s += std::string("quick_click FORMCHAT.DFM BtnChannel\nwait_shown FORMCHECKCHATMENU.DFM\n") +
             "quick_click FORMCHECKCHATMENU.DFM " + c.button + "\nwait_hidden FORMCHECKCHATMENU.DFM\n" +
             "wait_caption FORMCHAT.DFM BtnChannel " + c.label + "\nkeys Enter\nfast_type heard on " + c.key +
             "\nkeys Enter\nwait_frames 2\n";
    // The last line came back; the clear button takes the log away.
    s += "wait_chat_line heard on rumor\nquick_click FORMCHAT.DFM BtnClear\nwait_frames 3\n"
         "expect_no_chat_line heard on rumor\n";
    // Every emote of the palette goes into the line, in the order picked;
    // the line sent puts the palette away, and its button shows and hides it.
    s += "quick_click FORMCHAT.DFM BtnEmote\nwait_shown FORMEMOTE.DFM\n";
    for (int n = 1; n <= EMOTES; ++n) s += "quick_click FORMEMOTE.DFM Emote" + std::to_string(n) + "\nwait_frames 1\n";
    s += "quick_click FORMCHAT.DFM EditChat\nfast_type  waves\nkeys Enter\nwait_hidden FORMEMOTE.DFM\n"
         "quick_click FORMCHAT.DFM BtnEmote\nwait_shown FORMEMOTE.DFM\nquick_click FORMCHAT.DFM BtnEmote\n"
         "wait_hidden FORMEMOTE.DFM\n";
    // Each feeling plays and puts its palette away.
    for (int n = 1; n <= FEELINGS; ++n)
        s += "quick_click FORMCHAT.DFM BtnFeeling\nwait_shown FORMFEELING.DFM\nquick_click FORMFEELING.DFM Feeling" +
             std::to_string(n) + "\nwait_hidden FORMFEELING.DFM\n";
    // An item's tooltip shows while the pointer is on it.
    s += "keys B\nwait_shown FORMBACKPACK.DFM\nmove FORMBACKPACK.DFM Slot1\nwait_shown FORMTOOLTIP.DFM\n"
         "move_to 512 300\nwait_hidden FORMTOOLTIP.DFM\nkeys B\nwait_hidden FORMBACKPACK.DFM\n";
    // The mode button without a licence says why, between enough other
    // system messages to scroll; then back and forth by the arrows.
    for (int i = 0; i < 10; ++i) s += "keys k\nwait_frames 1\n";
    s += std::string("quick_click FORMHERO.DFM BtnSelectAtkType\nwait_text ") + NO_LICENCE + "\n";
    for (int i = 0; i < 5; ++i) s += "keys k\nwait_frames 1\n";
    s += "wait_frames 5\ndump_layout messages-end\n";
    for (int i = 0; i < 3; ++i) s += "quick_click MESSAGEBAR up\nwait_frames 2\n";
    s += "wait_frames 3\ndump_layout messages-back\n";
    for (int i = 0; i < 3; ++i) s += "quick_click MESSAGEBAR down\nwait_frames 2\n";
    s += "wait_frames 3\ndump_layout messages-end-again\n";
    // Out by both ways the escape menu offers, and the game ends from the login screen.
    s += "keys Escape\nwait_shown FORMESCMENU.DFM\nquick_click FORMESCMENU.DFM BtnHeroSel\n"
         "wait_state CharacterSelect\nwait_control FORMHEROSELECT.DFM ButtonPlay\n"
         "quick_click FORMHEROSELECT.DFM ButtonPlay\nwait_state InGame\nwait_shown FORMHERO.DFM\nwait_frames 30\n"
         "keys Escape\nwait_shown FORMESCMENU.DFM\nquick_click FORMESCMENU.DFM BtnLogin\nwait_state LoginScreen\n"
         "wait_caption FORMLOGIN.DFM EditID " +
         ACCOUNT + "\nquick_click FORMLOGIN.DFM Button_Exit\n";
    return s;
}

// The chat log's backing in a layout dump: the fill behind the whole log
// (never smaller than 250 x 185), not the small fills of its rows' labels.
struct LogBox {
    float left = 0, top = 0, width = 0, height = 0;
};
std::optional<LogBox> chat_backing(const std::vector<screens_fixture::LayoutNode>& nodes) {
    for (const auto& n : nodes)
        if (n.form == "FORMCHAT.DFM" && n.control == "LayoutChat" && n.kind == "fill" && n.width >= 240 &&
            n.height >= 180)
            return LogBox{n.left, n.top, n.width, n.height};
    return std::nullopt;
}

// The top of the system message that begins with `words`, shown whole.
std::optional<float> message_top(const std::vector<screens_fixture::LayoutNode>& nodes, std::string_view words) {
    for (const auto& n : nodes)
        if (n.form == "SYSTEM MESSAGES" && n.text_run() && n.text.starts_with(words) && n.cut == "-") return n.top;
    return std::nullopt;
}

// The middle of the drawn node of that control.
std::optional<std::pair<int, int>> middle_of(const std::vector<screens_fixture::LayoutNode>& nodes,
                                             std::string_view control) {
    for (const auto& n : nodes)
        if (n.control == control && n.kind == "fill") return std::pair{int(n.left + n.width / 2), int(n.top + n.height / 2)};
    return std::nullopt;
}

}  // namespace

TEST(PregameHudControlsJourney, EveryControlOfTheLoginCharacterScreensAndHudDoesWhatItSays) {
    const std::string script = pre_game_script() + world_script() + "wait_frames 600\n";
    journey::Options options;
    options.server.chat_echo = true;  // the lines come back, for the clear button to take away
    journey::Run run("pregame-hud-controls", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    const auto last = journey::last_line(script);
    ASSERT_TRUE(run.done(last - 1)) << run.stderr_text;
    EXPECT_FALSE(run.done(last)) << "Exit did not end the game";

    // The remember box was ticked: the account is kept, and the language is English again.
    const auto prefs = engine::read_file(run.home() / ".config" / "yeln-native" / "login-prefs.json").value_or("");
    EXPECT_NE(prefs.find("\"remember_account\": true"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"last_email\": \"" + ACCOUNT + "\""), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"language\": \"eng\""), std::string::npos) << prefs;

    // One character was made and the same one deleted; Cancel, Escape and
    // the empty name sent nothing, and the first character was never deleted.
    EXPECT_EQ(run.posted("/api/game/characters", {}), 1u);
    EXPECT_EQ(run.posted("/api/game/characters/delete", {}), 1u);
    EXPECT_EQ(run.posted("/api/game/characters/delete", {"5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f"}), 0u)
        << "Wanderer was deleted";

    // The hair colour's arrows paint the swatch in the next colour and back
    // in the first (the sRGB bytes of the first two colours of the table).
    const auto shot = [&](const char* name) { return screens_fixture::read_shot(run.shots / (std::string(name) + ".rgba")); };
    const auto first = shot("hair-colour-first"), next = shot("hair-colour-next"), back = shot("hair-colour-back");
    const auto create = screens_fixture::read_layout(run.shots / "create.layout");
    ASSERT_TRUE(first && next && back && create);
    const auto swatch = middle_of(*create, "PanelHairColorVal");
    ASSERT_TRUE(swatch) << "no hair colour swatch drawn";
    const auto near = [](screens_fixture::Rgb got, screens_fixture::Rgb want) {
        return std::abs(got[0] - want[0]) <= 4 && std::abs(got[1] - want[1]) <= 4 && std::abs(got[2] - want[2]) <= 4;
    };
    const screens_fixture::Rgb first_colour{101, 112, 49}, second_colour{126, 44, 44};
    EXPECT_TRUE(near(first->at(swatch->first, swatch->second), first_colour));
    EXPECT_TRUE(near(next->at(swatch->first, swatch->second), second_colour));
    EXPECT_TRUE(near(back->at(swatch->first, swatch->second), first_colour));

    // Each channel carried the line typed after it was chosen.
    for (const auto& c : CHANNELS)
        EXPECT_EQ(run.frames_with({"\"type\":\"chat\"", std::string("\"channelKey\":\"") + c.key + "\"",
                                   std::string("\"text\":\"heard on ") + c.key + "\""}),
                  1u)
            << c.button;
    std::string emotes;
    for (int n = 1; n <= EMOTES; ++n) emotes += "[emote:" + std::to_string(n) + "]";
    EXPECT_EQ(run.frames_with({"\"type\":\"chat\"", emotes + "waves"}), 1u) << "the emotes picked went with the line";
    EXPECT_EQ(run.sent("setPvpMode"), 0u) << "the licence question was answered no";

    // The chat buttons: each leaves the log as its caption says.
    const auto start = screens_fixture::read_layout(run.shots / "chat-first.layout");
    ASSERT_TRUE(start);
    const auto home = chat_backing(*start);
    ASSERT_TRUE(home) << "no chat log drawn";
    EXPECT_NEAR(home->width, 250, 1);
    EXPECT_NEAR(home->height, 185, 1);
    for (const auto& look : CHAT_LOOKS) {
        SCOPED_TRACE(look.dump);
        const auto nodes = screens_fixture::read_layout(run.shots / (std::string(look.dump) + ".layout"));
        ASSERT_TRUE(nodes);
        const auto box = chat_backing(*nodes);
        EXPECT_EQ(box.has_value(), look.backing);
        EXPECT_TRUE(std::ranges::any_of(*nodes, [](const auto& n) { return n.form == "FORMCHAT.DFM" && n.text_run(); }))
            << "the log's lines are gone";
        if (!box) continue;
        EXPECT_NEAR(box->width, look.width, 1);
        EXPECT_NEAR(box->height, look.height, 1);
        EXPECT_NEAR(box->left - home->left, look.left, 1);
        // A taller log grows upwards: its foot stays on the buttons.
        EXPECT_NEAR(box->top + box->height, home->top + home->height, 1);
    }

    // The arrows scroll the messages back and forth.
    const auto at_end = screens_fixture::read_layout(run.shots / "messages-end.layout");
    const auto scrolled = screens_fixture::read_layout(run.shots / "messages-back.layout");
    const auto again = screens_fixture::read_layout(run.shots / "messages-end-again.layout");
    ASSERT_TRUE(at_end && scrolled && again);
    const auto end_top = message_top(*at_end, NO_LICENCE), back_top = message_top(*scrolled, NO_LICENCE),
               again_top = message_top(*again, NO_LICENCE);
    ASSERT_TRUE(end_top && back_top && again_top) << "the licence's words are not shown whole";
    // Three steps of one line's scroll (25 each) towards the oldest lines, and back.
    EXPECT_NEAR(*back_top - *end_top, 75, 2) << "up did not scroll back";
    EXPECT_NEAR(*again_top, *end_top, 1) << "down did not return to the newest lines";
}
