// The social context menu in a headless app: the requests that open it, the
// rows it shows, a pressed row's action and the ways it closes; Add Friend
// and Blacklist only once the server was asked; the friends page's rows.

#include <gtest/gtest.h>

#include "party_fixture.hpp"

namespace {

using namespace party_fixture;
namespace c2s = yeln_protocol::client_to_server;
using yeln_dfm_client::controller::dialog::DfmMsnState;
using A = party::PartyContextAction;

// A left of 0 marks the list itself, made 1 px wide so that it does not lie under the rows; a row
// further right gets 300 px. With the list at 0, 0, a row's own offsets are also its place on
// screen.
engine::Node hud_nodes_row(float left, float top) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = engine::px(left > 0 ? 300 : 1),
                        .height = engine::px(22)};
}

struct PartyMenu : ::testing::Test {
    PartyScreen s;
    // Gives the actions in the order the menu lists them, and an empty list when no menu is open.
    // Each child of the root is taken to be a button, so another kind of child would break the
    // unchecked read.
    std::vector<A> rows() {
        std::vector<A> out;
        const auto root = s.state().context_menu_root;
        if (!root) return out;
        for (const auto child : *s.get<engine::Children>(*root))
            out.push_back(s.get<party::PartyContextMenuButton>(child)->action);
        return out;
    }
    // Needs an open menu, as the root is dereferenced unchecked. A missing row records a failure
    // but does not stop the test, so an empty entity is returned to give the caller something to
    // hold.
    engine::Entity row(A action) {
        for (const auto child : *s.get<engine::Children>(*s.state().context_menu_root))
            if (s.get<party::PartyContextMenuButton>(child)->action == action) return child;
        ADD_FAILURE() << "no such row";
        return child_none;
    }
    // Opening takes two steps: the call leaves a request in the state, and the next frame turns it
    // into the menu. Without that frame, rows() would not see the menu.
    void open_for(int id, std::string name, float x = 300, float y = 200) {
        s.state().open_player_context_menu(uuid(id), std::move(name), x, y);
        s.app.frames(1);
    }
    // The row is looked up at the moment of the press, because an action closes the menu and a
    // kept entity would be stale.
    void press_row(A action) { s.app.click(row(action)); }
    engine::Entity child_none{};
    // A reference to the recording, so a fresh call shows messages sent since. Tests that expect
    // one message clear the recording first.
    const std::vector<yeln_net_client::SendWorldMessage>& sent() {
        return s.app.recorded<yeln_net_client::SendWorldMessage>();
    }
};

// The rows depend on whom the menu is about and on the player's role. The player leads here, so a
// member's menu ends with promoting and kicking, while the own faceplate offers just leaving the
// party.
TEST_F(PartyMenu, RightClickOnAPanelOrTheOwnFaceplate) {
    s.set_party({member(1, "Me"), member(2, "Ann")}, 1);
    s.app.frames(2);
    // On the member's portrait, a part of the panel that is drawn.
    s.app.hover(s.control(party::PORTRAIT_ID, 0));
    s.app.press(engine::MouseButton::Right);
    s.app.release(engine::MouseButton::Right);
    // Ann is already in the party, so there is no row for inviting her to it.
    EXPECT_EQ(rows(), (std::vector{A::AddFriend, A::PrivateMessage, A::Observation, A::Deal, A::Blacklist,
                                   A::PromoteToLeader, A::KickMember}));
    const auto root = *s.state().context_menu_root;
    EXPECT_EQ(s.get<engine::GlobalZIndex>(root)->value, yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z);
    EXPECT_TRUE(s.get<engine::ImageNode>(root)) << "the skin of this size";
    // The background image is kept in a cache; one menu size so far means one image.
    EXPECT_EQ(s.world().get_resource<party::PartyContextMenuSkinCache>()->images.size(), 1u);

    s.app.hover(*s.app.control("FORMHERO.DFM", "panelhpmp"));
    s.app.press(engine::MouseButton::Right);
    s.app.release(engine::MouseButton::Right);
    // The faceplate was pressed while Ann's menu was still open. Her rows must be gone, and a
    // single root must remain.
    EXPECT_EQ(rows(), std::vector{A::LeaveParty}) << "a new request replaces the menu";
    EXPECT_EQ(s.with<party::PartyContextMenuRoot>().size(), 1u);
    press_row(A::LeaveParty);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<c2s::PartyLeave>(sent()[0].message.payload));
    EXPECT_TRUE(s.with<party::PartyContextMenuRoot>().empty()) << "an action closes the menu";

    s.state().party.reset();
    s.app.frames(1);
    s.app.press(engine::MouseButton::Right);
    s.app.release(engine::MouseButton::Right);
    EXPECT_FALSE(s.state().context_menu_root) << "outside a party the faceplate opens nothing";
}

TEST_F(PartyMenu, RowsSendTheirMessages) {
    struct Case {
        A action;
        std::string tag;
    };
    // Eve is in no party with the player at this point, which is when the invitation row is
    // offered.
    for (const Case& c : {Case{A::PartyInvite, "partyInvite"}, Case{A::Deal, "tradeInvite"}}) {
        // Cleared for each case, so that the first message is the one this row sent and the count
        // of one means something.
        s.app.clear_recorded<yeln_net_client::SendWorldMessage>();
        open_for(5, "Eve");
        press_row(c.action);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0].message.tag(), c.tag);
    }
    // With the player leading and Eve now a member, the rows for promoting and kicking appear.
    s.set_party({member(1, "Me"), member(5, "Eve")}, 1);
    auto* pets = s.world().get_resource_mut<yeln_dfm_client::controller::pet::DfmPetState>();
    ASSERT_TRUE(pets);
    // The ride row needs a mount in use, so one is set before the menu opens.
    pets->active_mount_id = "mount-1";
    for (const Case& c : {Case{A::InviteToRide, "tradeInvite"}, Case{A::PromoteToLeader, "partyPromote"},
                          Case{A::KickMember, "partyKick"}}) {
        s.app.clear_recorded<yeln_net_client::SendWorldMessage>();
        open_for(5, "Eve");
        press_row(c.action);
        ASSERT_EQ(sent().size(), 1u) << c.tag;
        EXPECT_EQ(sent()[0].message.tag(), c.tag);
    }
    // A ride and a trade go out under the same tag, "tradeInvite", so the tag alone cannot tell
    // them apart; the kind inside the message does.
    EXPECT_EQ(std::get<c2s::TradeInvite>(party::action_message(A::InviteToRide, uuid(5))->payload).kind, "taxi");
}

// The local lists follow the request: an entry is added when the server has been asked, and a
// target that cannot be asked about leaves the lists and the chat untouched.
TEST_F(PartyMenu, FriendAndBlacklistOnlyOnceTheServerWasAsked) {
    open_for(6, "Fay");
    press_row(A::AddFriend);
    ASSERT_EQ(s.app.recorded<yeln_net_client::SocialRelationRequested>().size(), 1u);
    EXPECT_EQ(s.app.recorded<yeln_net_client::SocialRelationRequested>()[0].relation, "friend");
    const auto& msn = *s.world().get_resource<DfmMsnState>();
    ASSERT_EQ(msn.friends.size(), 1u);
    EXPECT_EQ(msn.friends[0].name, "Fay");
    EXPECT_TRUE(msn.friends[0].online) << "a player just met is listed online";

    // Already a friend under other capitals: asked again, no second row.
    s.state().open_player_context_menu(uuid(6), "FAY", 10, 10);
    s.app.frames(1);
    press_row(A::AddFriend);
    // The recording was not cleared, so two means that the second press did send its request,
    // while the friend list kept its single entry.
    EXPECT_EQ(s.app.recorded<yeln_net_client::SocialRelationRequested>().size(), 2u);
    EXPECT_EQ(s.world().get_resource<DfmMsnState>()->friends.size(), 1u);

    // A target that is no UUID: nothing asked, nothing listed, nothing said.
    const auto lines = s.world().get_resource<yeln_dfm_client::controller::chat::DfmChatState>()->revision;
    s.state().open_player_context_menu("junk", "Gil", 10, 10);
    s.app.frames(1);
    press_row(A::Blacklist);
    // Still the two requests from before: "junk" is refused before anything is sent.
    EXPECT_EQ(s.app.recorded<yeln_net_client::SocialRelationRequested>().size(), 2u);
    EXPECT_TRUE(s.world().get_resource<DfmMsnState>()->blocked.empty());
    EXPECT_EQ(s.world().get_resource<yeln_dfm_client::controller::chat::DfmChatState>()->revision, lines);
    EXPECT_FALSE(s.state().context_menu_root) << "the menu still closes";

    open_for(7, "Hal");
    press_row(A::Blacklist);
    // The entry keeps both the id and the name the menu was opened with, and "Gil" from the
    // refused attempt is not among them.
    EXPECT_EQ(s.world().get_resource<DfmMsnState>()->blocked,
              (std::vector<yeln_dfm_client::controller::dialog::DfmMsnBlockedEntry>{{uuid(7), "Hal"}}));
}

TEST_F(PartyMenu, WhisperWatchAndTheWaysItCloses) {
    open_for(8, "Ivy");
    press_row(A::PrivateMessage);
    const auto& chat = *s.world().get_resource<yeln_dfm_client::controller::chat::DfmChatState>();
    EXPECT_EQ(chat.channel, "tell");
    // The trailing space lets the player type the message straight after the name.
    EXPECT_EQ(chat.input_text, "/Ivy ");

    open_for(8, "Ivy");
    press_row(A::Observation);
    EXPECT_EQ(s.state().observe_target, (std::pair{uuid(8), std::string("Ivy")}));
    const auto& toggles = s.app.recorded<yeln_dfm_client::form::lifecycle::DfmFormToggled>();
    ASSERT_FALSE(toggles.empty());
    // The toggles are recorded in order, so the last one belongs to the row just pressed.
    EXPECT_EQ(toggles.back().form_name, "FORMWATCHPLAYER.DFM");

    open_for(8, "Ivy");
    s.app.tap(engine::KeyCode::Escape);
    EXPECT_FALSE(s.state().context_menu_root);
    EXPECT_TRUE(s.with<party::PartyContextMenuRoot>().empty());

    open_for(8, "Ivy");
    // The menu was opened at 300, 200, so this point lies well outside it.
    s.app.click_at({1200, 700});
    EXPECT_FALSE(s.state().context_menu_root) << "a left click beside the menu";

    // A pressed row and Escape in one frame: the row acts, the menu closes once.
    open_for(8, "Ivy");
    s.app.clear_recorded<yeln_net_client::SendWorldMessage>();
    // The click is queued rather than carried out, so that it and the key press are both handled
    // in the single frame below. Running them one after the other would not test which of the two
    // wins.
    s.app.queue_quick_click(row(A::PartyInvite));
    s.app.key_down(engine::KeyCode::Escape);
    s.app.frames(1);
    // The row's message must go out even though Escape closes the menu in the same frame, and it
    // must go out once.
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_FALSE(s.state().context_menu_root);
}

// A row of the friends page stands for an entry of the friends list. A right click selects that
// friend and opens a shorter menu than the one for a player in the world.
TEST_F(PartyMenu, FriendRowsOfTheFriendsPageOpenTheFriendMenu) {
    auto& msn = *s.world().get_resource_mut<DfmMsnState>();
    msn.friends.push_back({uuid(4), "Dee"});
    msn.friends.push_back({uuid(5), "Eli"});
    msn.page = 0;
    // Rows as the messenger draws them: filled, and taking the pointer.
    const auto list = s.world().spawn(hud_nodes_row(0, 0));
    const engine::BackgroundColor fill{{0.2, 0.2, 0.2, 1.0}};
    const auto r0 = s.world().spawn(yeln_client::dfm_msn_ui::MsnReportRow{0, 0}, hud_nodes_row(100, 400), fill,
                                    engine::Interaction::None, engine::ChildOf{list});
    // The first number is the row's index: a click on this row selects friend 1, Eli, and not Dee.
    const auto r1 = s.world().spawn(yeln_client::dfm_msn_ui::MsnReportRow{1, 0}, hud_nodes_row(100, 430), fill,
                                    engine::Interaction::None, engine::ChildOf{list});
    s.app.frames(1);
    s.app.hover(r1);
    s.app.press(engine::MouseButton::Right);
    s.app.release(engine::MouseButton::Right);
    EXPECT_EQ(rows(), (std::vector{A::PrivateMessage, A::PartyInvite, A::DeleteFriend}));
    EXPECT_EQ(s.world().get_resource<DfmMsnState>()->selected_friend, 1u);

    // Removing Eli leaves one entry, so the selected index 1 would point past the end of the list;
    // that is why the selection has to be cleared too.
    press_row(A::DeleteFriend);
    EXPECT_EQ(s.world().get_resource<DfmMsnState>()->friends.size(), 1u);
    EXPECT_FALSE(s.world().get_resource<DfmMsnState>()->selected_friend);

    // The row entities still exist after the page changes. Without a check of the page, this click
    // would open a friend's menu from a page that does not list friends.
    s.world().get_resource_mut<DfmMsnState>()->page = 2;
    s.app.hover(r0);
    s.app.press(engine::MouseButton::Right);
    s.app.release(engine::MouseButton::Right);
    EXPECT_FALSE(s.state().context_menu_root) << "another page shows";
}

}  // namespace
