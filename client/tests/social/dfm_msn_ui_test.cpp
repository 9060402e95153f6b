// The messenger in a headless app: lists from snapshots, removals, the guild
// message with its rollback, the tab pages and the shared input box's owner.

#include <gtest/gtest.h>

#include <functional>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_msn_ui;
namespace dialog = yeln_dfm_client::controller::dialog;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::widget::DfmCaption;
namespace guild = yeln_protocol::guild;

namespace {

// Ends in "aa", which id_of() cannot produce, so the own character does not clash with a listed
// one.
constexpr const char* OWN_ID = "0a1b2c3d-0000-4000-8000-0000000000aa";

// Takes 0 to 9. The text before the digit leaves room for exactly one, and 10 would make the last
// group of the id too long.
std::string id_of(int n) {
    return "0a1b2c3d-0000-4000-8000-00000000000" + std::to_string(n);
}

// A started app with the messenger already open. Tests feed it through the same messages the
// client's network and controls use, and read the result from DfmMsnState, from the captions on
// the forms and from the recorded requests.
struct MsnApp {
    screen_test_kit::ScreenApp app;
    MsnApp() {
        app.add_form(msn_fixture::messenger_form(), "FORMMSN.DFM");
        app.add_form(msn_fixture::input_form(), "FORMINPUT.DFM");
        app.add_form(msn_fixture::army_manage_form(), "FORMARMYMANAGE.DFM");
        // The legion list's expand buttons need these icons. Without the files the expansion test
        // finds no button to click.
        for (const char* icon : {"GCREPORTCHECK_SHRINK", "GCREPORTCHECK_EXPEND"}) {
            const auto dds = yeln_fixture::RgbaCanvas(48, 48, {200, 180, 90, 255}).dds();
            app.add_file(std::string("INTERFACE\\GCGENERAL\\") + icon + ".DDS", std::string(dds.begin(), dds.end()));
        }
        yeln_dfm_client::form::DfmSharedResources shared;
        shared.bundle.sections["UIMSN"][1] = "stand-in";
        msn_fixture::add_messenger(app.app(), OWN_ID, std::move(shared));
        // These are the three kinds of request the messenger sends. Recording is set up before
        // start(), so a test can check that something went out and also that nothing did.
        app.record<yeln_net_client::SocialRelationRemovedRequested>();
        app.record<yeln_net_client::SocialRelationByNameRequested>();
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
        app.open("FORMMSN.DFM");
    }
    engine::World& world() { return app.world(); }
    const DfmMsnState& msn() { return *world().get_resource<DfmMsnState>(); }
    dialog::DfmDialogState& dialog_state() { return *world().get_resource_mut<dialog::DfmDialogState>(); }
    // Sends what a pressed control would report, filled from the control's own component. No
    // pointer or layout is involved, so it reaches buttons on pages that are not shown; form and
    // control must exist, as both are dereferenced unchecked.
    void activate(std::string_view form_file, std::string_view control_name) {
        const auto form = *app.instance(form_file);
        const auto control = *app.control(form_file, control_name);
        const auto* c = world().get<yeln_dfm_client::widget::DfmControl>(control);
        // Cuts the extension, so "FORMMSN.DFM" becomes "FORMMSN". The case is left as it is, which
        // is why callers pass the name in capitals.
        std::string upper(form_file.substr(0, form_file.find('.')));
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{upper, c->class_name, c->name, c->component_id, c->tag, form, control});
        app.frames(2);
    }
    // The id follows from the position in the list: the first name gets id_of(0), the third
    // id_of(2). More than ten names would run out of valid ids.
    void snapshot(std::vector<std::string> names) {
        yeln_net_client::SocialSnapshotLoaded s;
        for (std::size_t i = 0; i < names.size(); ++i) s.friends.push_back({id_of(static_cast<int>(i)), names[i], 1, 5, 0});
        world().get_resource_mut<engine::Messages<yeln_net_client::SocialSnapshotLoaded>>()->write(std::move(s));
        app.frames(2);
    }
    // Wraps any server payload in the event that the network layer would deliver, then runs frames
    // so that state and captions have caught up on return.
    void world_event(yeln_protocol::server_to_client::ServerPayload payload) {
        world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {yeln_protocol::server_to_client::ServerToClient{std::move(payload)}});
        app.frames(2);
    }
    // Replaces the whole text in the edit at once instead of sending keys. That lets a test put
    // text into the digit box which is no number, and so check what OK does with it.
    void type_into(std::string_view control, std::string text) {
        world().get_mut<yeln_dfm_client::widget::DfmEdit>(*app.control("FORMINPUT.DFM", control)).write().text = std::move(text);
    }
    bool input_shown() {
        const auto e = app.instance("FORMINPUT.DFM");
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
    // Every caption text below an entity.
    std::vector<std::string> texts_under(engine::Entity e) {
        // Goes depth first, an entity's own caption before those of its children, so a list's
        // cells come out row by row from left to right. Empty captions are included.
        std::vector<std::string> out;
        if (const auto* c = world().get<DfmCaption>(e)) out.push_back(c->text);
        if (const auto* kids = world().get<engine::Children>(e))
            for (const auto k : kids->entities())
                for (auto& t : texts_under(k)) out.push_back(std::move(t));
        return out;
    }
};

// members[0] is the own character, as Leader. The tests that need a player with fewer rights
// change the role of that entry.
guild::GuildDto sample_guild(std::string bulletin) {
    guild::GuildDto g;
    g.name = "Wardens";
    g.bulletin = std::move(bulletin);
    g.members.push_back({.character_id = OWN_ID, .name = "Me", .role = guild::GuildMemberRoleDto::Leader, .online = true});
    g.members.push_back({.character_id = id_of(1), .name = "Dep", .role = guild::GuildMemberRoleDto::Deputy, .online = true});
    return g;
}

}  // namespace

TEST(MsnUi, SnapshotRowsAndRemovingTheThirdOfFive) {
    MsnApp m;
    const auto host = *m.app.control("FORMMSN.DFM", "ReportFriends");
    // With no snapshot yet the list holds a single line of text instead of rows.
    EXPECT_EQ(m.texts_under(host), (std::vector<std::string>{"No friends."}));
    m.snapshot({"A", "B", "C", "D", "E"});
    ASSERT_EQ(m.msn().friends.size(), 5u);
    EXPECT_EQ(m.texts_under(host).front(), "A");
    EXPECT_EQ(m.texts_under(host).size(), 20u);  // four cells a row

    // Selections are zero-based indices, so 2 is the third friend, "C", and the request must carry
    // id_of(2).
    m.world().get_resource_mut<DfmMsnState>()->selected_friend = 2;
    m.activate("FORMMSN.DFM", "BtnDelFriend");
    // A reference to the growing record, not a copy. The check after the second press reads the
    // same list again to see that nothing was added.
    const auto& sent = m.app.recorded<yeln_net_client::SocialRelationRemovedRequested>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target_id.to_string(), id_of(2));
    EXPECT_EQ(sent[0].relation, "friend");
    // The friend leaves the local list at once, with no new snapshot from the server in between,
    // and the selection goes too, as its index would now point at "D".
    std::vector<std::string> left;
    for (const auto& f : m.msn().friends) left.push_back(f.name);
    EXPECT_EQ(left, (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_FALSE(m.msn().selected_friend);
    // Nothing selected: the button sends nothing more.
    m.activate("FORMMSN.DFM", "BtnDelFriend");
    EXPECT_EQ(sent.size(), 1u);
    // A new snapshot clears a selection.
    m.world().get_resource_mut<DfmMsnState>()->selected_friend = 0;
    // Index 0 would still be valid in the new list of one, so the selection has to be dropped
    // because a snapshot came, not because it ran out of range.
    m.snapshot({"A"});
    EXPECT_FALSE(m.msn().selected_friend);
    // The lists end with the session.
    m.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    m.app.frames(2);
    EXPECT_TRUE(m.msn().friends.empty());
    EXPECT_EQ(m.texts_under(host), (std::vector<std::string>{"No friends."}));
}

TEST(MsnUi, AddingAFriendByNameThroughTheInputBox) {
    MsnApp m;
    m.activate("FORMMSN.DFM", "BtnAddFriend");
    m.app.frames(3);
    ASSERT_TRUE(m.input_shown());
    // Several windows share one input box. The owner noted in the dialog state decides whose OK it
    // is, so the messenger has to hold the box before it may act on a press.
    EXPECT_TRUE(dialog::holds_input_box(m.dialog_state(), INPUT_OWNER));
    EXPECT_EQ(m.world().get<yeln_dfm_client::widget::DfmEdit>(*m.app.control("FORMINPUT.DFM", "EditString"))->max_length, 24u);
    m.type_into("EditString", "   ");
    m.activate("FORMINPUT.DFM", "BtnOK");  // an empty name keeps the box open
    EXPECT_TRUE(m.app.recorded<yeln_net_client::SocialRelationByNameRequested>().empty());
    // Blanks around the name are trimmed before it is sent, so "  Corwen " goes out as "Corwen".
    m.type_into("EditString", "  Corwen ");
    m.activate("FORMINPUT.DFM", "BtnOK");
    const auto& sent = m.app.recorded<yeln_net_client::SocialRelationByNameRequested>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target_name, "Corwen");
    EXPECT_EQ(sent[0].relation, "friend");
    m.app.frames(2);
    // A name that was accepted closes the box and gives up the claim; a claim left behind would
    // keep other windows from using the box.
    EXPECT_FALSE(m.input_shown());
    EXPECT_FALSE(m.dialog_state().input_box_owner);
}

TEST(MsnUi, TheInputBoxHeldByAnotherOwnerIgnoresTheMessenger) {
    MsnApp m;
    // Plays another window that has claimed the box and opened it. The messenger's button must
    // then neither set a purpose nor toggle the form, which would close the box under its owner.
    ASSERT_TRUE(dialog::claim_input_box(m.dialog_state(), "guild_creation"));
    m.app.open("FORMINPUT.DFM");
    m.activate("FORMMSN.DFM", "BtnAddFriend");  // the box is taken: no purpose, no toggle
    EXPECT_FALSE(m.world().get_resource<MsnSocialInputState>()->mode);
    EXPECT_TRUE(m.input_shown());
    // The name is one the messenger would accept, so the missing request below can be put down to
    // the owner alone.
    m.type_into("EditString", "Corwen");
    m.activate("FORMINPUT.DFM", "BtnOK");
    EXPECT_TRUE(m.app.recorded<yeln_net_client::SocialRelationByNameRequested>().empty());
    EXPECT_EQ(m.dialog_state().input_box_owner, "guild_creation");

    // Once free, the messenger claims it; closing the box any way ends the purpose.
    dialog::release_input_box(m.dialog_state(), "guild_creation");
    // The box is still open from the other owner. It is toggled shut first, so that the
    // messenger's button can open it afresh.
    m.app.toggle("FORMINPUT.DFM");
    m.app.frames(2);
    m.activate("FORMMSN.DFM", "BtnAddFriend");
    m.app.frames(2);
    ASSERT_TRUE(m.world().get_resource<MsnSocialInputState>()->mode);
    // Closes the box without OK. Purpose and claim must both go, or a later OK meant for another
    // window would be taken as a friend's name.
    m.app.toggle("FORMINPUT.DFM");
    m.app.frames(3);
    EXPECT_FALSE(m.world().get_resource<MsnSocialInputState>()->mode);
    EXPECT_FALSE(m.dialog_state().input_box_owner);
}

TEST(MsnUi, GuildMessagePostedThenANoticeRestoresTheOldOne) {
    MsnApp m;
    m.world_event(guild::GuildSnapshotEvent{sample_guild("Old words"), std::nullopt});
    const auto host = *m.app.control("FORMMSN.DFM", "GuildMessage");
    EXPECT_EQ(m.texts_under(host), (std::vector<std::string>{"Old words"}));
    m.activate("FORMMSN.DFM", "BtnGuildSend");
    m.app.frames(3);
    // The box opens with the present bulletin in it, so the leader edits the old words instead of
    // starting from nothing.
    EXPECT_EQ(m.world().get<yeln_dfm_client::widget::DfmEdit>(*m.app.control("FORMINPUT.DFM", "EditString"))->text, "Old words");
    m.type_into("EditString", " New words ");
    m.activate("FORMINPUT.DFM", "BtnOK");
    ASSERT_EQ(m.app.recorded<yeln_net_client::SendWorldMessage>().size(), 1u);
    const auto& payload = m.app.recorded<yeln_net_client::SendWorldMessage>()[0].message.payload;
    ASSERT_TRUE(std::holds_alternative<guild::GuildBulletinUpdateRequest>(payload));
    EXPECT_EQ(std::get<guild::GuildBulletinUpdateRequest>(payload).text, "New words");
    // The new words show as soon as they are sent, before any answer from the server. The old ones
    // therefore have to be remembered until the outcome is known.
    EXPECT_EQ(m.texts_under(host), (std::vector<std::string>{"New words"}));

    // With a post outstanding, a notice from the server is taken as its refusal, and the
    // remembered bulletin returns to both the state and the page. The notice here is empty, so its
    // content plays no part.
    m.world_event(yeln_protocol::quest::QuestNoticeEvent{});
    EXPECT_EQ(m.msn().guild->bulletin, "Old words");
    EXPECT_EQ(m.texts_under(host), (std::vector<std::string>{"Old words"}));

    // A deputy's send button does nothing.
    auto deputy = sample_guild("x");
    // members[0] is the own character, so the player is now a plain Member, and the button must
    // not open the input box for a post.
    deputy.members[0].role = guild::GuildMemberRoleDto::Member;
    m.world_event(guild::GuildSnapshotEvent{deputy, std::nullopt});
    m.activate("FORMMSN.DFM", "BtnGuildSend");
    EXPECT_FALSE(m.world().get_resource<MsnSocialInputState>()->mode);
}

// A press the messenger cannot act on sends nothing and says why in the
// system messages, once per press; a refused name or amount leaves the keys
// in the box, so the next letters mend it rather than open windows.
TEST(MsnUi, APressItCannotActOnSaysWhy) {
    // One press and the single message it must give. `keys_to` stays null for presses that do not
    // go through the input box; where it is set, the box must stay open with that edit in focus.
    struct Case {
        const char* what;
        std::function<void(MsnApp&)> press;
        const char* told;
        const char* keys_to = nullptr;  // the input box's edit that has the keys again
    };
    // Puts the player in a guild without the right to post, which has to give a different message
    // from being in no guild.
    const auto as_member = [](MsnApp& m) {
        auto g = sample_guild("x");
        g.members[0].role = guild::GuildMemberRoleDto::Member;
        m.world_event(guild::GuildSnapshotEvent{g, std::nullopt});
    };
    const auto in_the_box = [](const char* button, const char* edit, const char* typed) {
        // Captured by value, because the returned function runs long after in_the_box() has
        // returned. The pointers it copies are to string literals, which live as long as the
        // program.
        return [=](MsnApp& m) {
            m.activate("FORMMSN.DFM", button);
            // The box needs these frames to open. Text set earlier could be overwritten when the
            // messenger prepares the edit.
            m.app.frames(3);
            m.type_into(edit, typed);
            // The press on OK takes the keys from the box, as a click does.
            m.world().get_resource_mut<yeln_dfm_client::focus::DfmFocusTarget>()->entity.reset();
            m.activate("FORMINPUT.DFM", "BtnOK");
        };
    };
    const std::vector<Case> cases{
        {"Remove with no friend selected", [](MsnApp& m) { m.snapshot({"A"}); m.activate("FORMMSN.DFM", "BtnDelFriend"); },
         "Select a friend in the list first."},
        {"Remove with nobody of the blacklist selected", [](MsnApp& m) { m.activate("FORMMSN.DFM", "BtnDelBlock"); },
         "Select a player in the blacklist first."},
        {"Send outside a guild", [](MsnApp& m) { m.activate("FORMMSN.DFM", "BtnGuildSend"); }, "You are not in a Guild."},
        {"Send as a plain member", [&](MsnApp& m) { as_member(m); m.activate("FORMMSN.DFM", "BtnGuildSend"); },
         "Only the Guild Leader can post a Guild Message."},
        {"OK on a friend's blank name", in_the_box("BtnAddFriend", "EditString", "  "), "Please enter a name.",
         "EditString"},
        {"OK on a blacklisted player's empty name", in_the_box("BtnAddBlock", "EditString", ""), "Please enter a name.",
         "EditString"},
        {"OK on a contribution of nothing", [&](MsnApp& m) {
             // Contributions start from the army form, not from the messenger, so this case cannot
             // use in_the_box().
             m.app.open("FORMARMYMANAGE.DFM");
             m.activate("FORMARMYMANAGE.DFM", "BtnBrick");
             m.app.frames(3);
             m.type_into("EditDigit", "0");
             m.world().get_resource_mut<yeln_dfm_client::focus::DfmFocusTarget>()->entity.reset();
             m.activate("FORMINPUT.DFM", "BtnOK");
         }, "Please enter an amount of at least 1.", "EditDigit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh app for each case, so that no message or recorded request of one case is counted
        // in the next.
        MsnApp m;
        c.press(m);
        EXPECT_TRUE(m.app.recorded<yeln_net_client::SendWorldMessage>().empty());
        EXPECT_TRUE(m.app.recorded<yeln_net_client::SocialRelationByNameRequested>().empty());
        EXPECT_TRUE(m.app.recorded<yeln_net_client::SocialRelationRemovedRequested>().empty());
        const auto& lines = m.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
        // Compares the whole list, so a missing line, a second copy or an extra message all fail.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), std::vector<std::string>{c.told});
        if (c.keys_to) {
            EXPECT_TRUE(m.input_shown());
            // The press set the focus to nothing before OK, so finding the edit here means that
            // the messenger handed the keys back.
            EXPECT_EQ(m.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity,
                      m.app.control("FORMINPUT.DFM", c.keys_to));
        }
    }
}

// The server's refusal of a relation change is told; other network errors are not the messenger's.
TEST(MsnUi, ARefusedRelationChangeIsTold) {
    MsnApp m;
    // The middle error is about rankings and must give no line. The other two differ in what
    // follows "failed", a status in one and a connection error in the other, yet each gets its
    // fixed sentence, in the order they came.
    for (const char* error : {"Add social relation failed (404 Not Found): not found", "Load rankings failed: timeout",
                              "Remove social relation failed: connection refused"})
        m.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({error});
    m.app.frames(2);
    const auto& lines = m.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"The server did not add the player to your list.",
                                        "The server did not remove the player from your list."}));
}

TEST(MsnUi, TabZeroToThreeSwitchesPagesCaptionsAndButtons) {
    MsnApp m;
    const auto page = [&](const char* name) { return m.world().get<engine::Node>(*m.app.control("FORMMSN.DFM", name))->display; };
    // A tab's caption sits on one of its children, so the first child that has one is used. With
    // none found, an empty text and colour 0 come back, which match neither expected pair.
    const auto caption_colour = [&](const char* tab) {
        for (const auto& t : m.texts_under(*m.app.control("FORMMSN.DFM", tab))) (void)t;
        const auto* kids = m.world().get<engine::Children>(*m.app.control("FORMMSN.DFM", tab));
        for (const auto k : kids->entities())
            if (const auto* c = m.world().get<DfmCaption>(k)) return std::make_pair(c->text, c->color);
        return std::make_pair(std::string(), 0u);
    };
    const auto down = [&](const char* tab) {
        return m.world().get<yeln_dfm_client::widget::DfmButton>(*m.app.control("FORMMSN.DFM", tab))->down;
    };
    // No tab has been pressed yet, so these checks cover the page the messenger opens on.
    m.app.frames(2);
    EXPECT_EQ(page("PageFriends"), engine::Display::Flex);
    EXPECT_EQ(page("PageGuild"), engine::Display::None);
    EXPECT_TRUE(down("Tab0"));
    m.activate("FORMMSN.DFM", "Tab3");
    m.app.frames(2);
    EXPECT_EQ(page("PageFriends"), engine::Display::None);
    EXPECT_EQ(page("PageGuild"), engine::Display::Flex);
    // The open page's tab has a white caption and the others a grey one. The expected values go
    // through the same packing as the captions, so the test does not depend on the order of the
    // colour bytes.
    const std::uint32_t white = yeln_dfm_client::widget::pack_caption_color(255, 255, 255, 255);
    const std::uint32_t grey = yeln_dfm_client::widget::pack_caption_color(132, 132, 128, 255);
    EXPECT_EQ(caption_colour("Tab3"), std::make_pair(std::string("Guild"), white));
    EXPECT_EQ(caption_colour("Tab0"), std::make_pair(std::string("Friends"), grey));
    EXPECT_TRUE(down("Tab3"));
    EXPECT_FALSE(down("Tab0"));
}

TEST(MsnUi, AContributionTakesADigitAmountOnly) {
    MsnApp m;
    m.app.open("FORMARMYMANAGE.DFM");
    m.activate("FORMARMYMANAGE.DFM", "BtnBrick");
    m.app.frames(3);
    ASSERT_TRUE(m.input_shown());
    const auto* state = m.world().get_resource<MsnSocialInputState>();
    // The button pressed decides which resource is given. The key is held with the input state
    // until OK and must be gone once the request is sent.
    EXPECT_EQ(state->resource_key, "brick");
    const auto digit = *m.app.control("FORMINPUT.DFM", "EditDigit");
    // The limit of six characters bounds the amount at 999999. The text edit is hidden, which
    // leaves the digit edit as the one to fill in.
    EXPECT_EQ(m.world().get<yeln_dfm_client::widget::DfmEdit>(digit)->max_length, 6u);
    EXPECT_EQ(m.world().get<engine::Node>(*m.app.control("FORMINPUT.DFM", "EditString"))->display, engine::Display::None);
    // Zero, a negative number, nothing, and a number followed by a letter. The last shows that the
    // whole text must be a number; reading just the leading digits would have sent 12.
    for (const char* refused : {"0", "-1", "", "12a"}) {
        m.type_into("EditDigit", refused);
        m.activate("FORMINPUT.DFM", "BtnOK");
        EXPECT_TRUE(m.app.recorded<yeln_net_client::SendWorldMessage>().empty()) << refused;
        EXPECT_TRUE(m.world().get_resource<MsnSocialInputState>()->mode) << "the box stays open";
    }
    // Blanks and a leading plus sign are accepted, so this goes out as 25.
    m.type_into("EditDigit", " +25 ");
    m.activate("FORMINPUT.DFM", "BtnOK");
    ASSERT_EQ(m.app.recorded<yeln_net_client::SendWorldMessage>().size(), 1u);
    const auto& payload = m.app.recorded<yeln_net_client::SendWorldMessage>()[0].message.payload;
    ASSERT_TRUE(std::holds_alternative<guild::LegionResourceContributionRequest>(payload));
    EXPECT_EQ(std::get<guild::LegionResourceContributionRequest>(payload).resource_key, "brick");
    EXPECT_EQ(std::get<guild::LegionResourceContributionRequest>(payload).amount, 25u);
    EXPECT_FALSE(m.world().get_resource<MsnSocialInputState>()->resource_key);
}

TEST(MsnUi, ExpandingALegionGuildListsItsMembersUntilTheGuildIsGone) {
    MsnApp m;
    // The snapshot has a legion but no guild, so the legion list has to fill without the player's
    // own guild being known.
    guild::LegionDto legion;
    legion.name = "Host";
    legion.guilds.push_back({.name = "Alpha", .level = 2, .member_count = 2, .leader_name = "Ann",
                             .members = {{.name = "Ann", .role = guild::GuildMemberRoleDto::Leader},
                                         {.name = "Bo", .online = true}}});
    legion.guilds.push_back({.name = "Beta", .level = 1, .member_count = 1, .leader_name = "Cy"});
    m.world_event(guild::GuildSnapshotEvent{std::nullopt, legion});
    const auto host = *m.app.control("FORMMSN.DFM", "ReportLegion");
    // Collapsed, each guild takes four texts and its members stay unlisted, although Alpha's are
    // already in the snapshot.
    EXPECT_EQ(m.texts_under(host), (std::vector<std::string>{"Alpha", "Ann", "2", "2", "Beta", "Cy", "1", "1"}));
    std::optional<engine::Entity> alpha;
    // Buttons are told apart by the guild's name, which is also the key under which the expansion
    // is remembered.
    for (auto [e, b] : engine::query<engine::Entity, const LegionGuildExpandButton&>(m.world()))
        if (b.name == "Alpha") alpha = e;
    ASSERT_TRUE(alpha) << "the expand icon needs its skin";
    // The click below is a real one at the button's place on screen, so its page must be showing
    // first. activate() would not need that.
    m.activate("FORMMSN.DFM", "Tab4");  // the legion page
    m.app.frames(2);
    m.app.click(*alpha);
    m.app.frames(2);
    EXPECT_TRUE(m.world().get_resource<MsnSocialInputState>()->expanded_legion_guilds.contains("Alpha"));
    const auto texts = m.texts_under(host);
    ASSERT_GE(texts.size(), 12u);
    // The first four texts are Alpha's own row, so its two members fill places 4 to 11, four cells
    // each. The last cell gives the rank for the leader and "Online" for Bo, who has none set.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.begin() + 12),
              (std::vector<std::string>{"Ann", "Class 0", "0", "Guild Leader", "Bo", "Class 0", "0", "Online"}));
    // A snapshot without that guild forgets the expansion.
    legion.guilds.erase(legion.guilds.begin());
    m.world_event(guild::GuildSnapshotEvent{std::nullopt, legion});
    EXPECT_TRUE(m.world().get_resource<MsnSocialInputState>()->expanded_legion_guilds.empty());
}

// The guild page's figures follow the snapshots, the name included: once the
// guild is dismissed its name is gone from the page, not left over.
TEST(MsnUi, ADismissedGuildLeavesNoNameOnTheGuildPage) {
    MsnApp m;
    const auto name_on_page = [&] { return m.texts_under(*m.app.control("FORMMSN.DFM", "GuildName")); };
    m.world_event(guild::GuildSnapshotEvent{sample_guild("Old words"), std::nullopt});
    EXPECT_EQ(name_on_page(), std::vector<std::string>{"Wardens"});
    // Neither guild nor legion in the snapshot is how the messenger learns that the player belongs
    // to none.
    m.world_event(guild::GuildSnapshotEvent{std::nullopt, std::nullopt});
    EXPECT_FALSE(m.msn().guild);
    // Accepts an empty caption as well as no caption at all, since either leaves the page without
    // a name.
    for (const auto& text : name_on_page()) EXPECT_EQ(text, "") << "the dismissed guild's name stays";
}

// The guild page's labels stand beside their figures, wide enough for their
// words and on the figures' row; the legion page names its bulletin.
TEST(MsnUi, TheGuildFiguresGetTheirLabelsInOneRow) {
    MsnApp m;
    m.world_event(guild::GuildSnapshotEvent{sample_guild("Old words"), std::nullopt});
    m.app.frames(2);
    // Gives a number for pixel values alone. An automatic or percentage value becomes nullopt and
    // fails the comparison, instead of passing because its bare number happens to match.
    const auto px = [](engine::Val v) { return v.kind == engine::Val::Kind::Px ? std::optional(v.value) : std::nullopt; };
    // An empty width, top or left is not checked, so each row states just what the messenger is
    // expected to set on that control.
    struct Case {
        const char* control;
        const char* text;  // nullptr: the form's own caption stays
        std::optional<float> width, top, left;
    };
    const Case cases[] = {
        {"GuildLabel5", "Prestige", 65, 7, {}},      {"GuildLabel6", "Members", 65, 7, {}},
        {"GuildLabel8", "Guild Level", 78, {}, {}},  {"GuildLabel10", "Offline", 80, 8, {}},
        {"GuildLabel4", nullptr, {}, 7, {}},         {"GuildLabel7", nullptr, {}, 8, {}},
        {"LabelGuild11", "Guild Message", 120, {}, {}}, {"LabelMer11", "Legion Bulletin Board", 220, {}, {}},
        {"GuildName", "Wardens", 160, 7, {}},        {"GuildFigure2", nullptr, {}, 7, {}},
        {"GuildFigure4", nullptr, {}, 7, {}},        {"GuildFigure5", nullptr, {}, {}, 88},
        {"BtnGuild0", "Add Member", 95, {}, {}},     {"BtnGuild1", "Guild NPC", 95, {}, {}},
        {"BtnGuildSend", "Send", 95, {}, {}},        {"BtnGuild4", "Check Con..", 90, {}, {}},
        {"BtnGuild5", "Leave Guild", 95, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const auto control = m.app.control("FORMMSN.DFM", c.control);
        ASSERT_TRUE(control);
        const auto* node = m.world().get<engine::Node>(*control);
        if (c.text) {
            EXPECT_EQ(m.texts_under(*control), std::vector<std::string>{c.text});
        }
        if (c.width) {
            EXPECT_EQ(px(node->width), c.width);
        }
        if (c.top) {
            EXPECT_EQ(px(node->top), c.top);
        }
        if (c.left) {
            EXPECT_EQ(px(node->left), c.left);
        }
    }
    // A label the form leaves unlisted keeps the form file's place.
    EXPECT_EQ(px(m.world().get<engine::Node>(*m.app.control("FORMMSN.DFM", "GuildLabel8"))->top), 20.0f);
}

// The legion's resource figures stand right-aligned at size 12 against the
// " /" of their maximum; a resource the legion lacks shows 0.
TEST(MsnUi, LegionResourceFiguresStandRightAlignedAtSizeTwelve) {
    MsnApp m;
    guild::LegionDto legion;
    legion.name = "Host";
    // Funds show in units of ten thousand, cut and not rounded: 15,209,999 / 10,000 is 1520.9999,
    // and the figure must read 1520, not 1521.
    legion.funds = 15'209'999;
    // The legion holds tiles but has no entry for bricks, which is the case where the brick figure
    // has to read 0.
    legion.resources.push_back({.resource_key = "tile", .quantity = 4});
    m.world_event(guild::GuildSnapshotEvent{std::nullopt, legion});
    // The form opens after the snapshot came, so the figures must be filled from the kept state
    // and not just when a new event arrives.
    m.app.open("FORMARMYMANAGE.DFM");
    m.app.frames(3);
    for (const auto& [name, text] : {std::pair{"FigureFunds", "1520 /"}, {"FigureBrick", "0 /"}}) {
        SCOPED_TRACE(name);
        const auto control = *m.app.control("FORMARMYMANAGE.DFM", name);
        ASSERT_EQ(m.texts_under(control), std::vector<std::string>{text});
        // The caption may be on the control itself or on a child, so the control is tried first
        // and then its children until one has it.
        const DfmCaption* c = m.world().get<DfmCaption>(control);
        if (const auto* kids = m.world().get<engine::Children>(control))
            for (const auto k : kids->entities())
                if (!c) c = m.world().get<DfmCaption>(k);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->alignment, 2);
        EXPECT_EQ(c->font_size, 12.0f);
        EXPECT_EQ(c->variant, 3);
        const auto* node = m.world().get<engine::Node>(control);
        // The box spans 135 to 135 + 37 = 172. With right alignment the text ends at that edge
        // however many digits it has, so the slash stays in place.
        EXPECT_EQ(node->left, engine::px(135));
        EXPECT_EQ(node->width, engine::px(37));
    }
}
