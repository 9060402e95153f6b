// The party screens' rules on plain data: shown members, ratios, the vitals
// box's place and rows, the status rows, the menu's entries, place and
// messages, the invitation texts and the dialog's steps over the shared box.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "social/party_rules.hpp"

namespace {

namespace party = yeln_client::dfm_party_ui;
namespace c2s = yeln_protocol::client_to_server;
namespace dialogs = yeln_dfm_client::controller::dialog;
using party::PartyContextAction;
using A = PartyContextAction;

// Pads the number with zeros to twelve decimal digits, so uuid(7) ends in 000000000007 and
// uuid(10) in 000000000010. That keeps the text a well-formed UUID for the small positive numbers
// used here, and CharacterId::parse can read it.
std::string uuid(int n) { return fmt::format("00000000-0000-0000-0000-{:012}", n); }

// Members are added in the order of the ids given, and the tests rely on that order. Only the ids
// are filled in; a test that needs a leader sets leader_character_id itself.
yeln_protocol::party::WorldPartySnapshotDto snapshot(std::vector<int> ids) {
    yeln_protocol::party::WorldPartySnapshotDto s;
    s.id = "p";
    for (const int id : ids) s.members.emplace_back().character.id = uuid(id);
    return s;
}

TEST(PartyMembers, OthersInSnapshotOrderAtMostSeven) {
    const auto own = yeln_types::CharacterId::parse(uuid(1));
    // Turns the list of member pointers into their id texts, so that a failed comparison prints
    // ids and not addresses. It copies the strings, but the pointers must still be valid when it
    // runs.
    const auto ids = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto* m : list) out.push_back(m->character.id);
        return out;
    };
    // The list points into the snapshot, so each one is kept here.
    const std::optional<yeln_protocol::party::WorldPartySnapshotDto> alone = snapshot({1}), three = snapshot({3, 1, 2}),
                                                                     ten = snapshot({1, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
                                                                     two = snapshot({1, 2});
    const std::optional<yeln_protocol::party::WorldPartySnapshotDto> none;
    EXPECT_TRUE(party::shown_members(none, own).empty());
    EXPECT_TRUE(party::shown_members(alone, own).empty()) << "a party of the local player alone";
    // The own record, 1, stands in the middle of 3, 1, 2. Taking it out must leave 3 before 2, so
    // a list sorted by id would fail here.
    EXPECT_EQ(ids(party::shown_members(three, own)), (std::vector{uuid(3), uuid(2)}));
    // Ten members less the own one leave nine, 10 to 18. The limit of seven keeps 10 to 16, so the
    // last one shown is 16 although the variable is called nine.
    const auto nine = party::shown_members(ten, own);
    ASSERT_EQ(nine.size(), 7u);
    EXPECT_EQ(nine.back()->character.id, uuid(16));
    EXPECT_EQ(ids(party::shown_members(two, std::nullopt)), (std::vector{uuid(1), uuid(2)}))
        << "no character selected: nobody is left out";
    // Ids are compared as UUIDs, not as text.
    std::optional<yeln_protocol::party::WorldPartySnapshotDto> upper = snapshot({2});
    // The second member has the same id as own_a, but written with braces and a capital A. A plain
    // text comparison would take it for somebody else and list the local player among the others.
    upper->members.push_back({});
    upper->members.back().character.id = "{00000000-0000-0000-0000-00000000000A}";
    const auto own_a = yeln_types::CharacterId::parse("00000000-0000-0000-0000-00000000000a");
    EXPECT_EQ(ids(party::shown_members(upper, own_a)), (std::vector{uuid(2)})) << "the own record in other letters";
}

TEST(PartyMembers, FillRatiosAndTheRebuildThreshold) {
    // A maximum of zero or less gives an empty bar in place of a division by it. Other results
    // stay between 0 and 1: 700 of 500 is a full bar, -3 of 500 an empty one.
    EXPECT_EQ(party::fill_ratio(10, 0), 0.0f);
    EXPECT_EQ(party::fill_ratio(10, -5), 0.0f);
    EXPECT_EQ(party::fill_ratio(700, 500), 1.0f);
    EXPECT_EQ(party::fill_ratio(-3, 500), 0.0f);
    EXPECT_EQ(party::fill_ratio(250, 500), 0.5f);
    // As a float, 0.50000001 rounds to 0.5 itself, so this is the case of an unchanged ratio. The
    // step of 0.01 on the next line must already count as moved.
    EXPECT_FALSE(party::ratio_moved(0.5f, 0.50000001f));
    EXPECT_TRUE(party::ratio_moved(0.5f, 0.51f));
}

TEST(VitalsTooltip, PlacementAgainstTheWindowEdges) {
    // The usual place is 206 px right of the panel's x and 6 px below its y. For the panel at x
    // 1000 that box would run from 1206 to 1406, past 1280, so it goes to the left and ends at
    // 1004. For y 660 it would end at 746, so it is raised to 628 and ends at 708. The last case
    // would start far below zero on the left as well, so x stops at 6.
    struct Case {
        glm::vec2 panel, size, expected;
    };
    const glm::vec2 window{1280, 720};
    for (const Case& c : {
             Case{{1000, 300}, {200, 80}, {804, 306}},  // no room on the right
             Case{{1000, 660}, {200, 80}, {804, 628}},  // pushed up from the bottom
             Case{{100, 300}, {200, 80}, {306, 306}},   // right of the panel
             Case{{100, -40}, {200, 80}, {306, 6}},     // kept 6 px from the top
             Case{{20, 300}, {1200, 80}, {6, 306}},     // fits nowhere: the left edge
         }) {
        EXPECT_EQ(party::place_vitals_tooltip(c.panel, c.size, window), c.expected) << c.panel.x << "," << c.panel.y;
    }
}

TEST(VitalsTooltip, RowsWriteNegativesAsZero) {
    // Health of -20 is written as 0 while its maximum of 5000 stays as it is. The rows come in a
    // fixed order: class, level, HP, MP.
    const auto rows = party::vitals_tooltip_rows("Class 7", {7, 35, -20, 5000, 30, 40});
    EXPECT_EQ(rows, (std::array<std::string, 4>{"Class: Class 7", "Level: 35", "HP: 0 / 5000", "MP: 30 / 40"}));
}

TEST(StatusRows, ByExpiryThenSkillTheFirstEight) {
    using Entry = yeln_client::dfm_buff_status_ui::DfmBuffStatusEntry;
    std::vector<Entry> active;
    // A permanent entry gets an infinite expiry whatever number is passed, so the 0 given for
    // skill 900 below has no effect. Infinity is greater than any finite time, which puts such an
    // entry last in an ascending order.
    const auto add = [&](std::uint32_t skill, double expiry, bool permanent = false) {
        Entry e;
        e.skill_id = skill;
        e.expires_at = permanent ? std::numeric_limits<double>::infinity() : expiry;
        e.permanent = permanent;
        active.push_back(e);
    };
    add(900, 0, true);
    // Skills 100 to 106 get the expiries 50 down to 44, so the order of adding is the reverse of
    // the expected one. With skills 900, 20 and 5 there are ten entries for eight places, and the
    // two that last longest, 5 at 99 and the permanent 900, drop out.
    for (std::uint32_t i = 0; i < 7; ++i) add(100 + i, 50.0 - i);
    add(20, 44.0);  // ties with skill 106 at 44: the lower skill first
    add(5, 99.0);
    const auto row = party::status_row(active);
    std::vector<std::uint32_t> skills;
    for (const auto& e : row) skills.push_back(e.skill_id);
    EXPECT_EQ(skills, (std::vector<std::uint32_t>{20, 106, 105, 104, 103, 102, 101, 100}))
        << "the latest expiry and the unlimited one are left out";
}

TEST(ContextMenu, EntriesForEveryTarget) {
    // The entries are compared as a vector, so their order in the menu is checked as well as their
    // presence.
    struct Case {
        party::MenuFacts facts;
        std::vector<A> entries;
    };
    // The friend list decides first: its target gets the short menu, invitation included, even
    // when already a party member. The local player can at most leave a party, and has no entries
    // outside one. For others, riding adds the ride invitation and leadership adds promote and
    // kick, but both only for a party member. The last case shows this: the leader, riding, can
    // invite an outsider to the party but gets neither a ride nor a kick entry.
    const std::vector<Case> cases{
        {{.from_friend_list = true, .in_party = true, .member = true}, {A::PrivateMessage, A::PartyInvite, A::DeleteFriend}},
        {{.self = true, .in_party = true}, {A::LeaveParty}},
        {{.self = true}, {}},
        {{.in_party = true, .member = true},
         {A::AddFriend, A::PrivateMessage, A::Observation, A::Deal, A::Blacklist}},
        {{.in_party = true, .member = true, .riding = true},
         {A::AddFriend, A::PrivateMessage, A::Observation, A::Deal, A::InviteToRide, A::Blacklist}},
        {{.in_party = true, .member = true, .leader = true},
         {A::AddFriend, A::PrivateMessage, A::Observation, A::Deal, A::Blacklist, A::PromoteToLeader, A::KickMember}},
        {{.in_party = true, .member = true, .leader = true, .riding = true},
         {A::AddFriend, A::PrivateMessage, A::Observation, A::Deal, A::InviteToRide, A::Blacklist, A::PromoteToLeader,
          A::KickMember}},
        {{.in_party = true, .leader = true, .riding = true},
         {A::AddFriend, A::PrivateMessage, A::PartyInvite, A::Observation, A::Deal, A::Blacklist}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(party::menu_entries(cases[i].facts), cases[i].entries) << i;
}

TEST(ContextMenu, FactsCompareIdsAsUuids) {
    party::PartyUiState state;
    state.party = snapshot({1, 2});
    state.party->leader_character_id = "00000000-0000-0000-0000-000000000001";
    const auto own = yeln_types::CharacterId::parse(uuid(1));
    // The target is member 2, written with braces. The leader fact describes the local player and
    // not the target: own and the party's leader are both 1, so leader is true while self is
    // false.
    party::PartyContextRequest request{"{00000000-0000-0000-0000-000000000002}", "Two"};
    auto f = party::menu_facts(request, state, own, false);
    EXPECT_TRUE(f.member);
    EXPECT_TRUE(f.leader);
    EXPECT_FALSE(f.self);
    request.character_id = "00000000-0000-0000-0000-000000000001";
    EXPECT_TRUE(party::menu_facts(request, state, own, false).self);
    // An id that cannot be parsed matches nobody, so the target is neither a member nor the local
    // player.
    request.character_id = "not a uuid";
    f = party::menu_facts(request, state, own, false);
    EXPECT_FALSE(f.member || f.self);
}

TEST(ContextMenu, PlacementStaysSixPixelsInside) {
    struct Case {
        glm::vec2 wanted;
        std::size_t entries;
        std::optional<glm::vec2> window;
        glm::vec2 expected;
    };
    // The menu is 178 px wide, and five entries make it 130 high. In a window 190 wide the largest
    // x is 190 - 178 - 6 = 6, which equals the smallest. In one 100 high, eight entries would need
    // y = 100 - 196 - 6 = -102; there the lower limit of 6 wins, so the top of the menu stays in
    // view and its end runs past the window.
    for (const Case& c : {
             Case{{100, 100}, 5, glm::vec2{1280, 720}, {100, 100}},
             Case{{1279, 719}, 5, glm::vec2{1280, 720}, {1280 - 178 - 6, 720 - 130 - 6}},
             Case{{1, 2}, 1, glm::vec2{1280, 720}, {6, 6}},
             Case{{150, 50}, 3, glm::vec2{190, 400}, {6, 50}},  // narrower than 190 px
             Case{{150, 50}, 8, glm::vec2{190, 100}, {6, 6}},
             Case{{-30, 5000}, 3, std::nullopt, {-30, 5000}},  // no window: as asked
         }) {
        EXPECT_EQ(party::clamp_menu_position(c.wanted, party::menu_height(c.entries), c.window), c.expected)
            << c.wanted.x << "," << c.wanted.y;
    }
    // Both heights used in this test fit 20 px plus 22 px an entry: 130 for five and 196 for
    // eight. The expected positions above depend on them.
    EXPECT_EQ(party::menu_height(8), 196.0f);
}

TEST(ContextMenu, ActionsAndTheirMessages) {
    const std::string id = uuid(7);
    // An action without a server message gives a dash, so local actions can be compared as text in
    // the same way as the sent ones.
    const auto tag = [&](A a) {
        const auto m = party::action_message(a, id);
        return m ? std::string(m->tag()) : std::string("-");
    };
    EXPECT_EQ(tag(A::PartyInvite), "partyInvite");
    EXPECT_EQ(tag(A::PromoteToLeader), "partyPromote");
    EXPECT_EQ(tag(A::KickMember), "partyKick");
    EXPECT_EQ(tag(A::LeaveParty), "partyLeave");
    for (const A local : {A::AddFriend, A::PrivateMessage, A::Observation, A::Blacklist, A::DeleteFriend})
        EXPECT_EQ(tag(local), "-");
    // A deal and a ride travel as the same message type and differ only in its kind, "trade" or
    // "taxi". Checking the tag alone would not tell them apart.
    const auto deal = party::action_message(A::Deal, id);
    const auto ride = party::action_message(A::InviteToRide, id);
    ASSERT_TRUE(deal && ride);
    EXPECT_EQ(std::get<c2s::TradeInvite>(deal->payload).kind, "trade");
    EXPECT_EQ(std::get<c2s::TradeInvite>(ride->payload).kind, "taxi");
    EXPECT_EQ(std::get<c2s::TradeInvite>(ride->payload).target_character_id, id);
    EXPECT_EQ(std::get<c2s::PartyKick>(party::action_message(A::KickMember, id)->payload).target_character_id, id);

    yeln_dfm::DfmResourceBundle bundle;
    // Three sources of a label are covered: a text in the bundle is used, one made of spaces
    // counts as absent, and an entry that does not exist, as for KickMember, gives the built-in
    // text.
    bundle.sections["UIPARTY"][13] = "Quit the party";
    bundle.sections["UIMSN"][11] = "   ";
    EXPECT_EQ(party::resolve_action_label(bundle, A::LeaveParty), "Quit the party");
    EXPECT_EQ(party::resolve_action_label(bundle, A::PrivateMessage), "Private Message") << "blank falls back";
    EXPECT_EQ(party::resolve_action_label(bundle, A::KickMember), "Kick Member");
}

TEST(Invitations, DialogTexts) {
    yeln_dfm::DfmResourceBundle bundle;
    // The one name fills both places marked %s, and %% becomes a single percent sign.
    EXPECT_EQ(party::fill_template("%s and %s at 100%%", "Ann"), "Ann and Ann at 100%");
    party::PartyUiState state;
    EXPECT_EQ(party::invite_dialog_text(state, bundle), std::nullopt);
    state.pending_trade_invite.emplace().from_name = "  Ria ";
    // The kind is matched without regard to case: "TAXI" gives the ride text although
    // action_message writes "taxi". The bundle is empty here, so the texts are the built-in ones.
    state.pending_trade_invite->kind = "TAXI";
    EXPECT_EQ(party::invite_dialog_text(state, bundle)->title, "Ride Invite");
    EXPECT_EQ(party::invite_dialog_text(state, bundle)->prompt, "Ria invites you to ride on their mount.");
    state.pending_trade_invite->kind = "trade";
    EXPECT_EQ(party::invite_dialog_text(state, bundle)->prompt, "Ria invites you to trade.");
    // The trade invitation is still pending at this point, so the result shows which of the two is
    // taken first.
    state.pending_party_invite.emplace().from_name = " Bo";
    const auto text = party::invite_dialog_text(state, bundle);
    EXPECT_EQ(*text, (party::InviteDialogText{"Party Invite", "Bo invites you to their party.", "Accept", "Deny"}))
        << "the party invitation first, the name trimmed";
}

// The dialog's frames against the shared message box.
struct InviteDialog : ::testing::Test {
    // These three objects live across the steps of one test, as they would across frames. The
    // outcome of a step therefore depends on the steps before it, and leaving one out changes what
    // the later ones mean.
    party::PartyUiState state;
    dialogs::DfmDialogState dialog;
    party::InviteDialogMemory memory;
    // Runs one frame of the dialog. The arguments stand in the opposite order to the struct built
    // from them: shown comes first here, closed comes first there.
    party::InviteDialogStep step(bool shown, bool closed = false) {
        return party::step_invite_dialog(state, dialog, {closed, shown}, memory);
    }
    void invite_party(std::string id) { state.pending_party_invite.emplace().id = std::move(id); }
    void invite_trade(std::string id) { state.pending_trade_invite.emplace().id = std::move(id); }
    // Reduces an answer to text such as "party p1 yes", so that kind, invitation id and choice are
    // checked in one comparison.
    static std::string answer(const c2s::ClientToServer& m) {
        if (const auto* p = std::get_if<c2s::PartyInviteResponse>(&m.payload))
            return "party " + p->invite_id + (p->accepted ? " yes" : " no");
        if (const auto* t = std::get_if<c2s::TradeInviteResponse>(&m.payload))
            return "trade " + t->invite_id + (t->accepted ? " yes" : " no");
        return "?";
    }
};

TEST_F(InviteDialog, PartyBeforeTradeEachAnsweredOnce) {
    invite_trade("t1");
    invite_party("p1");
    auto s = step(false);
    // The box is opened and closed by the same request, a toggle. The step must therefore send it
    // once per change and know whether the box is shown; a second one in between would undo the
    // first.
    EXPECT_TRUE(s.toggle_box) << "opens the box";
    EXPECT_TRUE(state.invite_dialog_open);
    EXPECT_TRUE(dialogs::holds_message_box(dialog, party::MESSAGE_BOX_OWNER));
    EXPECT_TRUE(step(true).write_dialog);
    // Stands for the player pressing Accept. The step turns it into one answer, drops the
    // invitation and gives up its hold on the box, all in the same frame.
    dialog.confirm_answer = true;
    s = step(true);
    ASSERT_EQ(s.answers.size(), 1u);
    EXPECT_EQ(answer(s.answers[0]), "party p1 yes");
    EXPECT_TRUE(s.toggle_box) << "closes the box";
    EXPECT_FALSE(state.pending_party_invite);
    EXPECT_FALSE(dialog.message_box_owner);
    // The box's close arrives while the trade invitation already waits for it.
    EXPECT_FALSE(step(true).toggle_box) << "still shown: wait";
    // This close belongs to the party invitation that is already answered. Taking it for a decline
    // would refuse t1 before the player has seen it; instead the step opens the box for t1.
    s = step(false, true);
    EXPECT_TRUE(s.answers.empty()) << "the earlier close is no decline";
    EXPECT_TRUE(s.toggle_box);
    s = step(false, true);  // a late close report of the first use
    EXPECT_TRUE(s.answers.empty());
    EXPECT_TRUE(state.invite_dialog_open);
    // The box is reported as shown for the trade invitation before the answer is given.
    step(true);
    dialog.confirm_answer = false;
    s = step(true);
    ASSERT_EQ(s.answers.size(), 1u);
    EXPECT_EQ(answer(s.answers[0]), "trade t1 no");
    EXPECT_TRUE(step(false).answers.empty()) << "nothing is answered twice";
}

TEST_F(InviteDialog, ABusyBoxWaitsAndAStaleAnswerIsNotRead) {
    dialogs::claim_message_box(dialog, "guild");
    invite_party("p1");
    // Two separate conditions keep the dialog waiting: first the box is visible, then it is hidden
    // but "guild" still owns it. Opening in either case would take the box from the other dialog.
    EXPECT_FALSE(step(true).toggle_box) << "another dialog shows the box";
    EXPECT_FALSE(step(false).toggle_box) << "another dialog still holds it";
    EXPECT_FALSE(state.invite_dialog_open);
    dialog.confirm_answer = true;  // that dialog's answer, never read by it
    dialogs::release_message_box(dialog, "guild");
    // Owner and answer are set by hand after the release, so the starting point is certain
    // whatever the release does to them: nobody holds the box, yet an answer is lying in it.
    dialog.message_box_owner.reset();
    dialog.confirm_answer = true;
    EXPECT_TRUE(step(false).toggle_box);
    EXPECT_EQ(dialog.confirm_answer, std::nullopt) << "opening clears the stale answer";
    // Had the old answer survived the opening, this step would have accepted p1 without the
    // player. The invitation must still be pending afterwards.
    EXPECT_TRUE(step(true).answers.empty());
    EXPECT_TRUE(state.pending_party_invite);
}

TEST_F(InviteDialog, ClosingDeclinesAndLeavingDropsBoth) {
    invite_party("p1");
    step(false);
    // The box has to be seen as shown first. As the test of the two invitations shows, a close
    // that arrives before that counts as a late report and not as a decline.
    step(true);
    auto s = step(false, true);  // Escape or the close button
    ASSERT_EQ(s.answers.size(), 1u);
    EXPECT_EQ(answer(s.answers[0]), "party p1 no");
    EXPECT_FALSE(state.invite_dialog_open);
    EXPECT_FALSE(dialog.message_box_owner);

    invite_party("p2");
    invite_trade("t2");
    step(false);
    step(true);
    // Leaving the world empties the invitations and the open flag.
    state.pending_party_invite.reset();
    // Both invitations and the flag are cleared from outside while the dialog still owns a visible
    // box. The step then has nothing to answer, but it must still release the box, or other
    // dialogs would wait for it.
    state.pending_trade_invite.reset();
    state.invite_dialog_open = false;
    s = step(true);
    EXPECT_TRUE(s.answers.empty());
    EXPECT_FALSE(dialog.message_box_owner) << "the box is let go";
}

}  // namespace
