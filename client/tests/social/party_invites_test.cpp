// The server's party and trade events in a headless app: the state they
// leave, the chat lines, leaving the world; the invitation dialog through
// the message box; the trade window opened once and the watch window's texts.

#include <gtest/gtest.h>

#include "party_fixture.hpp"

namespace {

using namespace party_fixture;
namespace s2c = yeln_protocol::server_to_client;
namespace social = yeln_protocol::social_state;
namespace c2s = yeln_protocol::client_to_server;
using yeln_client::client_state::ClientState;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

// Builds the event as the server would send it. The strings are taken by value and moved in, and
// the event is then wrapped in the general message type that send expects.
s2c::ServerToClient party_invite(std::string id, std::string from) {
    social::PartyInviteEvent e;
    e.invite.id = std::move(id);
    e.invite.from_name = std::move(from);
    return {e};
}
// One event serves two kinds of invitation: the default kind asks for a trade, and "taxi" offers a
// ride.
s2c::ServerToClient trade_invite(std::string id, std::string from, std::string kind = "trade") {
    social::TradeInviteEvent e;
    e.invite.id = std::move(id);
    e.invite.from_name = std::move(from);
    e.invite.kind = std::move(kind);
    return {e};
}
// The peer's id is uuid(3) for each caller, whatever the name, so tests that accept two trades
// tell the peers apart by name.
s2c::ServerToClient trade_accepted(std::string name, std::string kind = "trade") {
    social::TradeAcceptedEvent e;
    e.peer.character.id = uuid(3);
    e.peer.character.name = std::move(name);
    e.kind = std::move(kind);
    return {e};
}

struct PartyEvents : ::testing::Test {
    PartyScreen s;
    // Looks for a caption on the control itself, then on its direct children, and takes the first
    // found. A missing control or caption gives a readable placeholder instead of a crash, so a
    // failed comparison says which it was.
    std::string caption_of(std::string_view form, std::string_view control) {
        const auto e = s.app.control(form, control);
        if (!e) return "<no control>";
        if (const auto* c = s.get<yeln_dfm_client::widget::DfmCaption>(*e)) return c->text;
        if (const auto* kids = s.get<engine::Children>(*e))
            for (const auto child : *kids)
                if (const auto* c = s.get<yeln_dfm_client::widget::DfmCaption>(child)) return c->text;
        return "<none>";
    }
    // Counts the recorded toggles of one form. A toggle both opens and closes, so an open followed
    // by a close counts as two.
    std::size_t toggles_of(std::string_view form) {
        std::size_t n = 0;
        for (const auto& t : s.app.recorded<DfmFormToggled>()) n += t.form_name == form;
        return n;
    }
    // The lookup is not checked, so the message box must exist. The two frames give the answer
    // time to be read before a test looks at the result.
    void answer(const char* button) {
        s.app.click(*s.app.control("FORMMESSAGEBOX.DFM", button));
        s.app.frames(2);
    }
    // Turns the recorded messages into short lines such as "party p1 yes" in the order they were
    // sent. Other messages are passed over, and nothing is cleared, so each call returns the
    // answers since the recording began.
    std::vector<std::string> answers() {
        std::vector<std::string> out;
        for (const auto& m : s.app.recorded<yeln_net_client::SendWorldMessage>()) {
            if (const auto* p = std::get_if<c2s::PartyInviteResponse>(&m.message.payload))
                out.push_back("party " + p->invite_id + (p->accepted ? " yes" : " no"));
            if (const auto* t = std::get_if<c2s::TradeInviteResponse>(&m.message.payload))
                out.push_back("trade " + t->invite_id + (t->accepted ? " yes" : " no"));
        }
        return out;
    }
};

// Follows the social state from being filled by events to being emptied, first by the party ending
// and then by leaving the world, which must drop open invitations without answering them.
TEST_F(PartyEvents, EventsFillTheStateAndLeavingEmptiesIt) {
    social::PartyUpdateEvent update;
    update.party.emplace().members = {member(1, "Me"), member(2, "Ann")};
    social::PartyInviteResultEvent result{"Ann joined."};
    // Sent together in one batch: a party, a result that produces a chat line, and an accepted
    // ride. The ride uses the same event as a trade and differs only in its kind, which must keep
    // the trade window from being requested.
    s.send({s2c::ServerToClient{update}, s2c::ServerToClient{result}, trade_accepted("Taxi man", "taxi")});
    EXPECT_TRUE(s.state().party);
    EXPECT_FALSE(s.state().trade_window_requested) << "a ride opens no trade window";
    const auto& chat = *s.world().get_resource<yeln_dfm_client::controller::chat::DfmChatState>();
    EXPECT_GT(chat.revision, 0u);

    s.state().open_player_context_menu(uuid(2), "Ann", 1, 1);
    s.state().observe_target = std::pair{uuid(2), std::string("Ann")};
    // An update whose party is left unset is how the server says that the party has ended, unlike
    // the one above, where emplace fills it.
    s.send({s2c::ServerToClient{social::PartyUpdateEvent{}}});
    EXPECT_FALSE(s.state().party);
    EXPECT_FALSE(s.state().context_request) << "the party ended: the request goes";

    s.send({party_invite("p1", "Bo"), trade_invite("t1", "Cy")});
    // Set again so that the check after leaving the world has a watched player to find cleared.
    s.state().observe_target = std::pair{uuid(2), std::string("Ann")};
    // Asks for the state change; the frames below let it take place and the cleanup run.
    s.app.app().world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::CharacterSelect);
    s.app.frames(3);
    const auto& st = s.state();
    // One expectation covers four fields: a single leftover makes the whole expression true and
    // fails it.
    EXPECT_FALSE(st.pending_party_invite || st.pending_trade_invite || st.observe_target || st.trade_peer);
    EXPECT_FALSE(st.invite_dialog_open);
    EXPECT_TRUE(answers().empty()) << "dropped without an answer";
}

// Two invitations share one message box. The party invitation is shown first although the trade
// one comes first in the batch, and the second waits until the first is answered.
TEST_F(PartyEvents, InvitationsAreAnsweredInTheMessageBox) {
    // The padding and capitals are deliberate: names must be trimmed for the text, and "TAXI" must
    // be recognised as a ride.
    s.send({trade_invite("t1", " Cy ", "TAXI"), party_invite("p1", "  Bo ")});
    s.app.frames(3);
    // Two pending invitations open the box once; a second toggle would close it again.
    EXPECT_EQ(toggles_of("FORMMESSAGEBOX.DFM"), 1u);
    EXPECT_EQ(caption_of("FORMMESSAGEBOX.DFM", "Info1"), "Party Invite\nBo invites you to their party.");
    EXPECT_EQ(caption_of("FORMMESSAGEBOX.DFM", "button1"), "Accept");
    EXPECT_EQ(caption_of("FORMMESSAGEBOX.DFM", "button2"), "Deny");
    answer("button1");
    EXPECT_EQ(answers(), std::vector<std::string>{"party p1 yes"});
    s.app.frames(3);
    // The ride invitation now fills the same box, with the spaces around "Cy" removed.
    EXPECT_EQ(caption_of("FORMMESSAGEBOX.DFM", "Info1"), "Ride Invite\nCy invites you to ride on their mount.");
    s.app.tap(engine::KeyCode::Escape);  // the form runtime closes the box
    s.app.frames(2);
    // If Escape left the box on screen, it is closed by a toggle instead. The check comes first
    // because a toggle on a closed box would open it.
    if (s.node(*s.app.instance("FORMMESSAGEBOX.DFM")).display != engine::Display::None) {
        s.app.toggle("FORMMESSAGEBOX.DFM");  // its close button
        s.app.frames(2);
    }
    // Closing without pressing a button counts as a refusal, so the server is not left waiting for
    // a reply.
    EXPECT_EQ(answers(), (std::vector<std::string>{"party p1 yes", "trade t1 no"})) << "a close declines";
    s.app.frames(3);
    EXPECT_EQ(answers().size(), 2u) << "answered once";
}

// The message box has one owner at a time. An invitation must wait while another dialog holds it,
// and must not take that dialog's answer for its own.
TEST_F(PartyEvents, ABoxHeldByAnotherDialogMakesTheInvitationWait) {
    auto& dialog = *s.world().get_resource_mut<yeln_dfm_client::controller::dialog::DfmDialogState>();
    // Claims the box under another owner's name before opening it, the state an invitation would
    // meet in play.
    yeln_dfm_client::controller::dialog::claim_message_box(dialog, "guild");
    s.app.toggle("FORMMESSAGEBOX.DFM");
    s.app.frames(2);
    // The other dialog's own opening is already counted here, so the checks below compare against
    // this number and not against zero.
    const std::size_t before = toggles_of("FORMMESSAGEBOX.DFM");  // the other dialog's own
    s.send({party_invite("p1", "Bo")});
    s.app.frames(2);
    EXPECT_EQ(toggles_of("FORMMESSAGEBOX.DFM"), before);
    // The other dialog answers yes and closes its box; the answer is not ours.
    auto& d = *s.world().get_resource_mut<yeln_dfm_client::controller::dialog::DfmDialogState>();
    // The order matters: the claim is released while the yes is still stored, which is just when
    // the waiting invitation could pick up an answer not meant for it.
    yeln_dfm_client::controller::dialog::release_message_box(d, "guild");
    d.confirm_answer = true;
    s.app.toggle("FORMMESSAGEBOX.DFM");
    s.app.frames(4);
    // Four frames cover both toggles: the close above and the opening for the invitation that was
    // waiting.
    EXPECT_EQ(toggles_of("FORMMESSAGEBOX.DFM"), before + 2) << "its close, then the invitation's open";
    EXPECT_TRUE(answers().empty()) << "the stale yes is not read";
    EXPECT_EQ(caption_of("FORMMESSAGEBOX.DFM", "Info1"), "Party Invite\nBo invites you to their party.");
}

// The window opens by a toggle, so the code has to know whether it is already open. A second
// accepted trade must change the names in it and leave it showing.
TEST_F(PartyEvents, TradeWindowOpensOncePerAcceptedTrade) {
    // The player's own name in the window comes from the hero HUD state, so this is set up before
    // the trade is accepted.
    s.world().insert_resource(yeln_dfm_client::controller::hud::DfmHeroHudState{});
    s.world().get_resource_mut<yeln_dfm_client::controller::hud::DfmHeroHudState>()->name = "Me";
    s.send({trade_accepted("Dan")});
    s.app.frames(2);
    EXPECT_EQ(toggles_of("FORMP2P.DFM"), 1u);
    EXPECT_EQ(caption_of("FORMP2P.DFM", "LabelCaption"), "Trade Window");
    EXPECT_EQ(caption_of("FORMP2P.DFM", "LabelPlayerName1"), "Me");
    EXPECT_EQ(caption_of("FORMP2P.DFM", "LabelPlayerName2"), "Dan");
    EXPECT_EQ(caption_of("FORMP2P.DFM", "CancelBtn"), "Cancel Trade");
    s.send({trade_accepted("Eve")});
    s.app.frames(2);
    EXPECT_EQ(toggles_of("FORMP2P.DFM"), 1u) << "already open: no toggle, which would close it";
    EXPECT_EQ(caption_of("FORMP2P.DFM", "LabelPlayerName2"), "Eve");
}

// Cancel Trade and Close (the confirm button, "Close" in the game's texts)
// close the window, fast and slow clicks alike, and tell the server nothing,
// which has no message for it; the next accepted trade opens it again. Gold
// keeps it open and tells the player that gold cannot be offered.
TEST_F(PartyEvents, TradeWindowButtonsCloseItOrSayGoldCannotBeOffered) {
    // Looks the form up on each call, since it may not exist before the first trade. No instance
    // counts as not shown.
    const auto shown = [&] {
        const auto root = s.app.instance("FORMP2P.DFM");
        return root && s.app.node(*root).display != engine::Display::None;
    };
    // Counts the system message lines; the cases compare this before and after a click.
    const auto said = [&] {
        return s.world().get_resource<yeln_client::dfm_system_message_ui::DfmSystemMessageState>()->lines.size();
    };
    struct Case {
        const char* button;
        bool fast;
        bool closes;
    };
    // The closing buttons come first and gold last. After each close the loop has to accept a
    // trade again, which also shows that a closed window can be reopened.
    for (const Case c : {Case{"CancelBtn", true, true}, Case{"CancelBtn", false, true}, Case{"ConfirmBtn", true, true},
                         Case{"ConfirmBtn", false, true}, Case{"GoldBtn", true, false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.fast ? " fast" : " slow"));
        if (!shown()) s.send({trade_accepted("Dan")});
        s.app.frames(3);
        ASSERT_TRUE(shown());
        // Messages and lines add up over the cases, so each case takes its own starting numbers.
        const std::size_t sent = s.app.recorded<yeln_net_client::SendWorldMessage>().size();
        const std::size_t lines = said();
        // Looked up after the window is shown again, so that the click goes to the button of the
        // window now open.
        const auto button = *s.app.control("FORMP2P.DFM", c.button);
        if (c.fast) s.app.quick_click(button);
        else s.app.click(button);
        s.app.frames(2);
        EXPECT_EQ(shown(), !c.closes);
        EXPECT_EQ(s.app.recorded<yeln_net_client::SendWorldMessage>().size(), sent);
        // A button that closes adds no line, and gold adds exactly one, whose text is checked
        // below.
        EXPECT_EQ(said(), lines + (c.closes ? 0 : 1));
        if (!c.closes)
            EXPECT_EQ(s.world().get_resource<yeln_client::dfm_system_message_ui::DfmSystemMessageState>()->lines.back(),
                      party::TRADE_GOLD_REFUSAL);
        // The peer outlives the window: after a close the state still names Dan.
        ASSERT_TRUE(s.state().trade_peer);
        EXPECT_EQ(s.state().trade_peer->character.name, "Dan");
    }
}

// Opened from the bar, with nobody to trade with or watch, each window says
// how a player gets someone there.
TEST_F(PartyEvents, TradeAndWatchWindowsOpenedWithNobodySayHowToChooseSomeone) {
    s.app.open("FORMP2P.DFM");
    s.app.open("FORMWATCHPLAYER.DFM");
    s.app.frames(2);
    EXPECT_EQ(caption_of("FORMP2P.DFM", "LabelPlayerName2"), party::TRADE_NOBODY);
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label1"), party::WATCH_NOBODY);
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label2"), party::WATCH_HOW);
    s.send({trade_accepted("Dan")});
    // No player entity exists for this id. The name comes from the pair stored here, while the
    // second line needs a live player, so it turns from the hint to empty.
    s.state().observe_target = std::pair{uuid(4), std::string("Fay")};
    s.app.frames(2);
    EXPECT_EQ(caption_of("FORMP2P.DFM", "LabelPlayerName2"), "Dan");
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label1"), "Fay");
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label2"), "") << "not yet in view";
}

// The window has two sources: the name is kept in observe_target, while class, level and mount
// come from the player's entity and vanish with it.
TEST_F(PartyEvents, WatchWindowShowsThePlayerWhileInView) {
    s.world().insert_resource(yeln_client::portrait_capture::PortraitRenderTarget{});
    s.state().observe_target = std::pair{uuid(4), std::string("Fay")};
    s.app.open("FORMWATCHPLAYER.DFM");
    yeln_client::net::server_event_apply::RemotePlayer fay;
    fay.character_id = uuid(4);
    fay.class_id = 3;
    fay.level = 35;
    // The mount is optional, so it must be created before its fields may be written through the
    // arrow.
    fay.active_mount.emplace();
    fay.active_mount->mount_type = "Wolf";
    fay.active_mount->name = "Grey";
    fay.active_mount->level = 4;
    fay.active_mount->speed = 120;
    const auto remote = s.world().spawn(fay);
    s.app.frames(2);
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label1"), "Fay");
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label2"), "Class 3  Lv.35");
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "Mount5"), "120");
    EXPECT_EQ(s.with<party::ObservePreviewImage>().size(), 1u);
    // Going out of view empties the details but does not end the watching: the target stays, and
    // with it the name.
    s.world().despawn(remote);
    s.app.frames(2);
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label1"), "Fay");
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "label2"), "");
    EXPECT_EQ(caption_of("FORMWATCHPLAYER.DFM", "Mount2"), "");
    // The count stays at one across the player's leaving, so the preview is neither removed nor
    // added a second time.
    EXPECT_EQ(s.with<party::ObservePreviewImage>().size(), 1u) << "spawned once, then kept";
}

}  // namespace
