// Guild management: the menu chosen by the two roles, its place on screen,
// the leave rules, and the confirmation in the shared message box driven in
// a headless app with the messenger's guild page.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "../support/character_screens_fixture.hpp"
#include "../support/entities_with.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_guild_management_ui.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_dfm/universal_localization.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_guild_management_ui;
namespace dialog = yeln_dfm_client::controller::dialog;
namespace guild = yeln_protocol::guild;
namespace c2s = yeln_protocol::client_to_server;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
using yeln_dfm_client::widget::DfmCaption;

using test_support::entities_with;

namespace {

// Exercises guild management first as plain rules, then as a running screen. The rule tests call
// menu_entries, clamp_menu_position, leave_outcome and confirmation_text with tables of input. The
// screen tests use GuildApp: guild_of feeds in a snapshot, right_click_row opens the menu, choose
// picks an entry and answer settles the question in the message box. GuildManagementState holds
// the open menu and the waiting action, while DfmDialogState says who owns the box. No server
// replies here, so a member list stays as it is until the next snapshot is written, even after a
// kick is sent.
constexpr const char* OWN_ID = "0a1b2c3d-0000-4000-8000-0000000000aa";
constexpr const char* DEPUTY_ID = "0a1b2c3d-0000-4000-8000-000000000001";
constexpr const char* MEMBER_ID = "0a1b2c3d-0000-4000-8000-000000000002";

// Everyone is online, so rows appear without turning on the display of offline members.
guild::GuildMemberDto member(std::string id, std::string name, Role role) {
    return {.character_id = std::move(id), .name = std::move(name), .role = role, .online = true};
}

// Headless messenger with the management plugin on top. The forms and shared texts go in before
// the app starts, and the messenger is opened last, so each test begins with an open messenger and
// no guild.
struct GuildApp {
    screen_test_kit::ScreenApp app;
    GuildApp() {
        app.add_form(msn_fixture::guild_messenger_form(), "FORMMSN.DFM");
        app.add_form(test_support::message_box_form(), "FORMMESSAGEBOX.DFM");
        // The texts every bundle carries, whatever the language files hold.
        yeln_dfm_client::form::DfmSharedResources shared;
        yeln_dfm::apply_universal_localization(shared.bundle);
        // OWN_ID becomes the player's character, which decides whose role counts as the own one in
        // the tests below. The shared resources are moved away here and must not be used
        // afterwards.
        msn_fixture::add_messenger(app.app(), OWN_ID, std::move(shared));
        app.app().add_plugins(dfm_guild_management_ui::plugin);
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
        app.open("FORMMSN.DFM");
    }
    engine::World& world() { return app.world(); }
    const GuildManagementState& state() { return *world().get_resource<GuildManagementState>(); }
    // Replaces the whole guild through the same event a server snapshot arrives as. It also
    // switches to page 3, so a test that wants another tab must set the page after this call, not
    // before.
    void guild_of(std::vector<guild::GuildMemberDto> members) {
        guild::GuildDto g;
        g.name = "Wardens";
        g.members = std::move(members);
        guild::GuildSnapshotEvent snapshot;
        snapshot.guild = std::move(g);
        world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {yeln_protocol::server_to_client::ServerToClient{std::move(snapshot)}});
        world().get_resource_mut<dialog::DfmMsnState>()->page = 3;
        app.frames(3);
    }
    // The index is the member's position in the list given to guild_of, which is how the tests
    // name a row.
    std::optional<engine::Entity> row(std::size_t index) {
        for (const engine::Entity e : entities_with<dfm_msn_ui::MsnReportRow>(world()))
            if (const auto* r = world().get<dfm_msn_ui::MsnReportRow>(e); r->kind == 3 && r->index == index) return e;
        return std::nullopt;
    }
    // The cursor is moved and a frame run before the press, so that the row is already under the
    // pointer when the button goes down. The assertion leaves only this helper; the calling test
    // goes on.
    void right_click_row(std::size_t index) {
        const auto r = row(index);
        ASSERT_TRUE(r) << "no guild row " << index;
        app.move_cursor(app.centre_of(*r));
        app.frames(1);
        app.press(engine::MouseButton::Right);
        app.release(engine::MouseButton::Right);
    }
    std::vector<std::pair<MemberAction, engine::Entity>> entries() {
        std::vector<std::pair<MemberAction, engine::Entity>> out;
        for (const engine::Entity e : entities_with<GuildContextButton>(world()))
            out.emplace_back(world().get<GuildContextButton>(e)->action, e);
        return out;
    }
    // Works on the list entries() copied and returns right after the click, because the menu and
    // its entry entities are gone once a choice is made. A missing entry is reported as a failure
    // without stopping the test.
    void choose(MemberAction action) {
        for (auto [a, e] : entries())
            if (a == action) {
                app.click(e);
                app.frames(2);
                return;
            }
        ADD_FAILURE() << "no menu entry " << static_cast<int>(action);
    }
    bool box_shown() {
        const auto e = app.instance("FORMMESSAGEBOX.DFM");
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
    // The caption can sit on the control itself or on a direct child, so both are searched, the
    // control first. A missing control or caption gives an empty string, which shows up as a
    // failed comparison instead of a crash.
    std::string box_text(std::string_view control = "Info1") {
        const auto info = app.control("FORMMESSAGEBOX.DFM", control);
        if (!info) return {};
        if (const auto* c = world().get<DfmCaption>(*info)) return c->text;
        if (const auto* kids = world().get<engine::Children>(*info))
            for (const auto k : kids->entities())
                if (const auto* c = world().get<DfmCaption>(k)) return c->text;
        return {};
    }
    // Answers by message, as the button would, with its fields copied from the control. In these
    // tests "button1" agrees and "button2" refuses. The three frames leave time for sending and
    // for closing the box.
    void answer(std::string_view button) {
        const auto form = *app.instance("FORMMESSAGEBOX.DFM");
        const auto control = *app.control("FORMMESSAGEBOX.DFM", button);
        const auto* c = world().get<yeln_dfm_client::widget::DfmControl>(control);
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{"FORMMESSAGEBOX", c->class_name, c->name, c->component_id, c->tag, form, control});
        app.frames(3);
    }
    // The button need not be visible or laid out for this; only the messenger form has to exist.
    void press_leave() {
        const auto form = *app.instance("FORMMSN.DFM");
        const auto control = *app.control("FORMMSN.DFM", "BtnGuildLeave");
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{"FORMMSN", "GUIBUTTON", "BtnGuildLeave", 73u, 5u, form, control});
        app.frames(3);
    }
    const std::vector<yeln_net_client::SendWorldMessage>& sent() {
        return app.recorded<yeln_net_client::SendWorldMessage>();
    }
};

// The order is relied on throughout: index 0 is the player as leader, 1 the deputy, 2 the plain
// member.
std::vector<guild::GuildMemberDto> three_members() {
    return {member(OWN_ID, "Me", Role::Leader), member(DEPUTY_ID, "Dep", Role::Deputy),
            member(MEMBER_ID, "Mem", Role::Member)};
}

}  // namespace

TEST(GuildManagementRules, MenuEntriesByRolePair) {
    using A = MemberAction;
    // The order of the entries counts too, since whole vectors are compared. Rights only run
    // downwards: a leader acts on deputies and members, a deputy can only kick members, and equals
    // or superiors give an empty menu.
    const struct {
        Role own, target;
        std::vector<A> entries;
        float height;
    } cases[] = {
        {Role::Leader, Role::Deputy, {A::DismissDeputy, A::TransferLeadership}, 64},
        {Role::Leader, Role::Member, {A::PromoteDeputy, A::TransferLeadership, A::Kick}, 86},
        {Role::Deputy, Role::Member, {A::Kick}, 42},
        {Role::Deputy, Role::Leader, {}, 0},
        {Role::Deputy, Role::Deputy, {}, 0},
        {Role::Member, Role::Member, {}, 0},
        {Role::Member, Role::Leader, {}, 0},
        {Role::Leader, Role::Leader, {}, 0},
    };
    for (const auto& c : cases) {
        const auto entries = menu_entries(c.own, c.target);
        EXPECT_EQ(entries, c.entries) << static_cast<int>(c.own) << "/" << static_cast<int>(c.target);
        if (!entries.empty()) {
            // Heights grow by 22 per entry over a fixed 20: one entry gives 42, two give 64, three
            // give 86. An empty list opens no menu, so the 0 in those rows is never compared.
            EXPECT_EQ(menu_height(entries.size()), c.height);
        }
    }
}

TEST(GuildManagementRules, MenuStaysInsideTheWindow) {
    const glm::vec2 window{1280.0f, 720.0f};
    const struct {
        glm::vec2 request;
        std::optional<glm::vec2> window;
        glm::vec2 expected;
    } cases[] = {
        {{1279.0f, 719.0f}, window, {1064.0f, 628.0f}},
        {{0.0f, 0.0f}, window, {6.0f, 6.0f}},
        {{500.0f, 300.0f}, window, {500.0f, 300.0f}},
        {{300.0f, 90.0f}, glm::vec2{100.0f, 50.0f}, {6.0f, 6.0f}},  // too small a window: the margin wins
        {{2000.0f, -5.0f}, std::nullopt, {2000.0f, -5.0f}},         // no single window: unchanged
    };
    // With three entries the menu is 86 high and keeps a margin of 6, so its lowest top edge in a
    // 720 window is 720 - 86 - 6 = 628. Across, 1280 - 1064 leaves 216, which is the same margin
    // plus a width of 210. In the 100 by 50 window both limits turn negative, and the position
    // falls back to the margin at the top left.
    for (const auto& c : cases) {
        const glm::vec2 at = clamp_menu_position(c.request, menu_height(3), c.window);
        EXPECT_EQ(at, c.expected) << c.request.x << "," << c.request.y;
    }
}

TEST(GuildManagementRules, LeaveRulesAndQuestions) {
    guild::GuildDto g;
    g.members = three_members();
    // The result is a variant: a text when leaving is refused, or the action to be confirmed.
    // std::get throws if the other kind is held, so a wrong kind fails the test as well as a wrong
    // value.
    const auto outcome = [&](std::size_t i) { return leave_outcome(g, g.members[i]); };
    EXPECT_EQ(std::get<std::string_view>(outcome(0)),
              "Appoint another Guild Leader before leaving a Guild that still has members.");
    EXPECT_EQ(std::get<std::string_view>(outcome(1)),
              "A Deputy Guild Leader must resign their position before leaving the Guild.");
    EXPECT_EQ(std::get<PendingGuildAction>(outcome(2)), PendingGuildAction{LeaveGuild{}});
    guild::GuildDto alone;
    alone.members = {member(OWN_ID, "Me", Role::Leader)};
    // The same leader role gives the opposite result once nobody else is in the guild: leaving
    // becomes disbanding instead of a refusal.
    EXPECT_EQ(std::get<PendingGuildAction>(leave_outcome(alone, alone.members[0])), PendingGuildAction{DisbandGuild{}});

    // The text before the line break is the heading; the question naming the member follows it in
    // the same string.
    EXPECT_EQ(confirmation_text(MemberActionChoice{MEMBER_ID, "Mem", MemberAction::Kick}),
              "Kick from Guild\nAre you sure you want to kick Mem from the Guild?");
    EXPECT_EQ(confirmation_text(MemberActionChoice{MEMBER_ID, "Mem", MemberAction::TransferLeadership}),
              "Appoint Guild Leader\nAre you sure you want to give Guild leadership to Mem?");
    EXPECT_EQ(confirmation_text(DisbandGuild{}),
              "Dismiss Guild\nAre you sure you want to dismiss the Guild? This permanently deletes it.");

    // The own record is found by the parsed id, whatever the letter case of the listed text.
    guild::GuildDto upper;
    upper.members = {member("0A1B2C3D-0000-4000-8000-0000000000AA", "Me", Role::Leader)};
    EXPECT_NE(find_member(upper, *yeln_types::CharacterId::parse(OWN_ID)), nullptr);
    // Text that does not parse as an id matches nobody and raises no error, so one bad record
    // cannot pass for the player's own.
    upper.members[0].character_id = "not an id";
    EXPECT_EQ(find_member(upper, *yeln_types::CharacterId::parse(OWN_ID)), nullptr);
}

TEST(GuildManagementScreen, KickIsConfirmedInTheBoxAndSentOnce) {
    GuildApp g;
    g.guild_of(three_members());
    g.right_click_row(2);
    ASSERT_TRUE(g.state().menu);
    EXPECT_EQ(g.entries().size(), 3u);
    // Three entries for a leader facing a plain member: 20 + 3 * 22 = 86.
    EXPECT_EQ(g.world().get<engine::Node>(*g.state().menu)->height, engine::px(86.0f));
    EXPECT_EQ(g.world().get<engine::GlobalZIndex>(*g.state().menu)->value, MENU_Z);

    g.choose(MemberAction::Kick);
    // The choice closes the menu at once, while the action itself waits for the box.
    EXPECT_FALSE(g.state().menu);
    EXPECT_TRUE(g.entries().empty());
    ASSERT_TRUE(g.box_shown());
    EXPECT_EQ(g.box_text(), "Kick from Guild\nAre you sure you want to kick Mem from the Guild?");
    EXPECT_EQ(g.box_text("button1"), "Confirm") << "the button that kicks";
    EXPECT_EQ(g.box_text("button2"), "Cancel");
    // Choosing alone sends nothing; only the answer below may.
    EXPECT_TRUE(g.sent().empty());

    g.answer("button1");
    ASSERT_EQ(g.sent().size(), 1u);
    const auto* request = std::get_if<guild::GuildMemberActionRequest>(&g.sent()[0].message.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->target_character_id, MEMBER_ID);
    EXPECT_EQ(request->action, guild::GuildMemberActionKind::Kick);
    EXPECT_FALSE(g.box_shown());
    EXPECT_FALSE(g.state().pending_action);
    // Giving up the ownership matters as much as hiding the form, because a box still owned would
    // keep other screens waiting.
    EXPECT_FALSE(g.world().get_resource<dialog::DfmDialogState>()->message_box_owner);
    // Further frames would show an answer that is read twice, as a second kick.
    g.app.frames(5);
    EXPECT_EQ(g.sent().size(), 1u);
}

TEST(GuildManagementScreen, ClosingTheBoxOrCancelSendsNothing) {
    // A fresh app for each way of refusing, so nothing left by the first pass can hide a fault in
    // the second.
    for (const bool close_box : {true, false}) {
        GuildApp g;
        g.guild_of(three_members());
        g.right_click_row(1);
        g.choose(MemberAction::DismissDeputy);
        ASSERT_TRUE(g.box_shown());
        if (close_box) {
            // Toggling the open form closes it with neither button pressed, so there is no answer
            // to read. The waiting action must still be dropped, or it would be asked again or
            // sent later.
            g.world().get_resource_mut<engine::Messages<DfmFormToggled>>()->write({"FORMMESSAGEBOX.DFM", std::nullopt});
            g.app.frames(3);
        } else {
            g.answer("button2");
        }
        EXPECT_FALSE(g.box_shown()) << close_box;
        EXPECT_TRUE(g.sent().empty()) << close_box;
        EXPECT_FALSE(g.state().pending_action) << close_box;
        EXPECT_FALSE(g.world().get_resource<dialog::DfmDialogState>()->message_box_owner) << close_box;
    }
}

TEST(GuildManagementScreen, EscapeClosesTheMenuThenTheBoxAndSendsNothing) {
    GuildApp g;
    g.guild_of(three_members());
    g.right_click_row(2);
    ASSERT_TRUE(g.state().menu);
    // One Escape closes the menu alone: the messenger under it stays open.
    g.app.tap(engine::KeyCode::Escape);
    g.app.frames(1);
    EXPECT_FALSE(g.state().menu);
    EXPECT_TRUE(g.entries().empty());
    EXPECT_FALSE(g.state().pending_action);
    // Kept for the end of the test as well: the messenger stays open throughout, so the same
    // entity is looked at again after the second Escape.
    const auto messenger = g.app.instance("FORMMSN.DFM");
    ASSERT_TRUE(messenger);
    EXPECT_NE(g.world().get<engine::Node>(*messenger)->display, engine::Display::None);

    // Escape on the question is a refusal.
    g.right_click_row(2);
    g.choose(MemberAction::Kick);
    ASSERT_TRUE(g.box_shown());
    // With the menu already gone, this Escape goes to the box, and again it must not reach the
    // messenger beneath.
    g.app.tap(engine::KeyCode::Escape);
    g.app.frames(3);
    EXPECT_FALSE(g.box_shown());
    EXPECT_TRUE(g.sent().empty());
    EXPECT_FALSE(g.state().pending_action);
    EXPECT_FALSE(g.world().get_resource<dialog::DfmDialogState>()->message_box_owner);
    EXPECT_NE(g.world().get<engine::Node>(*messenger)->display, engine::Display::None);
    // The refusal has to hold: no later frame may pick the kick up again.
    g.app.frames(3);
    EXPECT_TRUE(g.sent().empty());
}

TEST(GuildManagementScreen, AClickAwayClosesTheMenuAndOnlyTheSecondChoiceIsSent) {
    GuildApp g;
    g.guild_of(three_members());
    g.right_click_row(2);
    ASSERT_TRUE(g.state().menu);
    // A left click away from the menu closes it.
    g.app.click_at({5.0f, 700.0f});
    g.app.frames(1);
    EXPECT_FALSE(g.state().menu);
    EXPECT_FALSE(g.state().pending_action);

    g.right_click_row(2);
    g.choose(MemberAction::Kick);
    ASSERT_TRUE(g.box_shown());
    // The box still asks about the kick when the menu is opened a second time. The new choice
    // takes the place of the waiting action and the question is rewritten, so the one answer below
    // applies to the promotion alone.
    g.right_click_row(2);
    g.choose(MemberAction::PromoteDeputy);
    EXPECT_EQ(g.box_text(), "Appoint Deputy Guild Leader\nAre you sure you want to appoint Mem as Deputy Guild Leader?");
    g.answer("button1");
    ASSERT_EQ(g.sent().size(), 1u);
    const auto* request = std::get_if<guild::GuildMemberActionRequest>(&g.sent()[0].message.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->action, guild::GuildMemberActionKind::PromoteDeputy);
}

TEST(GuildManagementScreen, NoMenuOnOneselfOrForAnOrdinaryMember) {
    GuildApp g;
    g.guild_of(three_members());
    // The player's own row; a leader facing a leader has no entries anyway.
    g.right_click_row(0);
    EXPECT_FALSE(g.state().menu);
    // The roles are turned round so that the player is an ordinary member. Member against member
    // gives an empty entry list, and then no menu is created at all.
    g.guild_of({member(OWN_ID, "Me", Role::Member), member(DEPUTY_ID, "Dep", Role::Leader),
                member(MEMBER_ID, "Mem", Role::Member)});
    g.right_click_row(2);
    EXPECT_FALSE(g.state().menu);
    // Another tab: the rows of the guild page take no right click.
    g.guild_of(three_members());
    // Set after guild_of, which switches to page 3. The player is leader again and row 2 would
    // offer three entries, so the page is the only thing left that can stop the menu.
    g.world().get_resource_mut<dialog::DfmMsnState>()->page = 0;
    g.right_click_row(2);
    EXPECT_FALSE(g.state().menu);
}

TEST(GuildManagementScreen, SoleLeaderLeavingDismissesTheGuild) {
    GuildApp g;
    g.guild_of({member(OWN_ID, "Me", Role::Leader)});
    // One leader and no other member, so leave_outcome gives the disband action and the box asks
    // for it.
    g.press_leave();
    ASSERT_TRUE(g.box_shown());
    EXPECT_EQ(g.box_text(), "Dismiss Guild\nAre you sure you want to dismiss the Guild? This permanently deletes it.");
    EXPECT_EQ(g.box_text("button1"), "Confirm") << "the button that dismisses";
    EXPECT_EQ(g.box_text("button2"), "Cancel");
    g.answer("button1");
    ASSERT_EQ(g.sent().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<c2s::GuildDisband>(g.sent()[0].message.payload));

    // A leader with members is told why, and nothing is asked.
    g.guild_of(three_members());
    g.press_leave();
    EXPECT_FALSE(g.box_shown());
    EXPECT_EQ(g.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines.back(),
              "Appoint another Guild Leader before leaving a Guild that still has members.");

    // Once the guild is gone the button says there is none to leave.
    g.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
        {yeln_protocol::server_to_client::ServerToClient{guild::GuildSnapshotEvent{}}});
    g.app.frames(2);
    g.press_leave();
    EXPECT_FALSE(g.box_shown());
    // Still only the disband from the start: neither refusal has sent anything.
    EXPECT_EQ(g.sent().size(), 1u);
    EXPECT_EQ(g.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines.back(),
              "You are not in a Guild.");
}

TEST(GuildManagementScreen, WaitsWhileAnotherScreenHoldsTheBox) {
    GuildApp g;
    g.guild_of({member(OWN_ID, "Me", Role::Leader)});
    // The box is claimed under another name before the button is pressed, so the action has to
    // queue up instead of taking the box over.
    dialog::claim_message_box(*g.world().get_resource_mut<dialog::DfmDialogState>(), "someone_else");
    g.press_leave();
    EXPECT_FALSE(g.box_shown());
    // The action is kept, not dropped, while the box is busy.
    EXPECT_TRUE(g.state().pending_action);
    g.world().get_resource_mut<dialog::DfmDialogState>()->confirm_answer = true;  // their answer, not ours
    g.app.frames(2);
    EXPECT_TRUE(g.sent().empty());
    // Released under the name that claimed it. The next frames must put the waiting question to
    // the player: a shown box proves that the answer meant for the other screen was not used for
    // it.
    dialog::release_message_box(*g.world().get_resource_mut<dialog::DfmDialogState>(), "someone_else");
    g.app.frames(3);
    ASSERT_TRUE(g.box_shown());
    g.answer("button1");
    ASSERT_EQ(g.sent().size(), 1u);
}

TEST(GuildManagementScreen, SessionEndDropsTheMenuAndTheWaitingAction) {
    GuildApp g;
    g.guild_of(three_members());
    g.right_click_row(2);
    g.choose(MemberAction::Kick);
    ASSERT_TRUE(g.box_shown());
    // A second menu over the open question, so that the disconnect meets both kinds of state at
    // once: a waiting action with the box claimed, and an open menu.
    g.right_click_row(2);
    ASSERT_TRUE(g.state().menu);
    g.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    g.app.frames(2);
    EXPECT_FALSE(g.state().menu);
    EXPECT_TRUE(g.entries().empty());
    EXPECT_FALSE(g.state().pending_action);
    EXPECT_FALSE(g.world().get_resource<dialog::DfmDialogState>()->message_box_owner);
    // An answer that comes after the session has ended finds no action waiting and no ownership,
    // so it must not turn into a kick.
    g.world().get_resource_mut<dialog::DfmDialogState>()->confirm_answer = true;
    g.app.frames(2);
    EXPECT_TRUE(g.sent().empty());
}
