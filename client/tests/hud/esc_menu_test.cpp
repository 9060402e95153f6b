// The escape menu's way out: which form and buttons count, the leave request
// machine (one request per click until the server answers, the refusal's
// text, stray answers ignored, a dropped connection forgetting the request)
// and closing the game only after the goodbye went out.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "hud/esc_menu.hpp"
#include "session/menu_leave.hpp"

namespace {

namespace esc = yeln_client::esc_menu;
namespace leave = yeln_client::gameplay_leave;
namespace s2c = yeln_protocol::server_to_client;
namespace session = yeln_protocol::session;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_client::client_state::ClientState;

// Form names are compared by their stem, ignoring case. A folder before the name, with either
// slash, and a repeated .dfm ending are dropped, so "ui/formescmenu.DFM.dfm" still counts as
// formescmenu.
TEST(EscMenuNames, FormsAndButtonsMatchWhateverTheirCase) {
    for (const char* name : {"FORMESCMENU.DFM", "FormEscMenu", "interface\\FormEscMenu.dfm", "ui/formescmenu.DFM.dfm"})
        EXPECT_TRUE(esc::is_esc_menu_form(name)) << name;
    // The whole stem has to match: FORMESCMENU2 shares the prefix and is still refused, as is an
    // empty name.
    for (const char* name : {"FORMESCMENU2.DFM", "FORMHERO.DFM", ""}) EXPECT_FALSE(esc::is_esc_menu_form(name)) << name;
    EXPECT_EQ(esc::esc_menu_button("BtnLogin"), esc::EscMenuButton::Logout);
    EXPECT_EQ(esc::esc_menu_button("BTNHEROSEL"), esc::EscMenuButton::CharacterSelect);
    EXPECT_EQ(esc::esc_menu_button("btnoption"), esc::EscMenuButton::Settings);
    EXPECT_EQ(esc::esc_menu_button("BtnQuitGame"), esc::EscMenuButton::CloseGame);
    // A button the menu does not handle gives no value rather than a default action, so a click on
    // it cannot start a leave or an exit.
    EXPECT_EQ(esc::esc_menu_button("BtnServerList"), std::nullopt);
    EXPECT_EQ(esc::button_log_line(esc::EscMenuButton::CloseGame), "ESC: Close Game requested \u2014 exiting");
}

TEST(EscMenuAnswers, RefusalsAndConsentsActOnlyOnAPendingLeave) {
    const s2c::ServerToClient refused{session::LeaveWorldRejectedEvent{7}};
    const s2c::ServerToClient accepted{session::WorldClosedEvent{1000, "intentional_leave_accepted"}};
    // The close code is 1000 in both closes, so only the reason text separates the server's
    // consent from any other shutdown.
    const s2c::ServerToClient other_close{session::WorldClosedEvent{1000, "server_shutdown"}};
    const esc::PendingMenuLeave logout{esc::MenuLeaveKind::Logout};
    // The 7 carried by the refusal is the number of seconds put into the text.
    EXPECT_EQ(esc::answer_leave_event(refused, logout).message,
              "You cannot log out or change characters during combat. Try again in 7 seconds.");
    // The three fields are whether the event was dealt with, the text to show, and the leave to
    // start. A consent shows no text and passes on the kind that was pending.
    EXPECT_EQ(esc::answer_leave_event(accepted, logout), (esc::LeaveAnswer{true, std::nullopt, esc::MenuLeaveKind::Logout}));
    // Stray answers clear nothing that was not there and start nothing.
    EXPECT_EQ(esc::answer_leave_event(refused, {}), (esc::LeaveAnswer{true, std::nullopt, std::nullopt}));
    EXPECT_EQ(esc::answer_leave_event(accepted, {}), (esc::LeaveAnswer{true, std::nullopt, std::nullopt}));
    // Unhandled even though a logout is pending, so an unrelated close is not mistaken for the
    // answer to the request.
    EXPECT_FALSE(esc::answer_leave_event(other_close, logout).handled);
}

// Runs the menu's plugin and the leave response system together in a headless app, so a test can
// click a button, play the server's part with answer() and read the resulting messages and
// resources. Everything recorded adds up from start() on, so the counts in the tests are totals
// and not per click.
struct EscMenu : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        const auto button = [](const char* name, int top) {
            // The buttons are 20 high and their tops 30 apart, so they do not overlap and a click
            // on one cannot land on its neighbour.
            return DfmObject(name, "GUIBUTTON").num("Left", 10).num("Top", top).num("Width", 120).num("Height", 20);
        };
        app.add_form(DfmObject("FormEscMenu", "TFORM")
                         .num("Width", 200)
                         .num("Height", 200)
                         .child(button("BtnLogin", 10))
                         .child(button("BtnHeroSel", 40))
                         .child(button("BtnOption", 70))
                         .child(button("BtnQuitGame", 100)),
                     "FORMESCMENU.DFM");
        auto& a = app.app();
        // The clicks count only in this state; OutsideTheWorldClicksDoNothing switches away from
        // it to show that.
        a.insert_state(ClientState::InGame);
        a.add_message<yeln_net_client::SendWorldMessage>();
        a.add_message<yeln_net_client::WorldDisconnectRequested>();
        a.add_message<yeln_net_client::WorldDisconnected>();
        a.add_message<yeln_net_client::ServerWorldEvent>();
        a.add_message<yeln_net_client::LogoutRequested>();
        a.add_message<yeln_net_client::CharacterListRequested>();
        a.init_resource<engine::Time<engine::Real>>();
        a.init_resource<engine::Time<engine::Virtual>>();
        a.init_resource<leave::GameplayLeaveTransition>();
        a.init_resource<leave::GameplayLeaveRequested>();
        a.init_resource<yeln_client::loading_screen::GameplayEntryLoading>();
        a.init_resource<yeln_client::dfm_system_message_ui::DfmSystemMessageState>();
        a.add_plugins(esc::plugin);
        // Added beside the plugin because the tests need both halves: the clicks that ask to leave
        // and the system that takes the server's answers.
        a.add_systems(engine::Update, yeln_client::menu_leave::handle_leave_world_response);
        app.record<yeln_net_client::SendWorldMessage>();
        app.record<yeln_net_client::WorldDisconnectRequested>();
        app.record<yeln_net_client::LogoutRequested>();
        app.record<engine::AppExit>();
        app.start();
        app.open("FORMESCMENU.DFM");
    }
    void click(const char* name) {
        // The control is dereferenced unchecked, so the form has to have been opened and the name
        // has to be one of the four buttons built in SetUp.
        app.click(*app.control("FORMESCMENU.DFM", name));
        app.frames(2);  // the activation is read in the frame after the release
    }
    // Needed after each click that took effect, since that hides the menu and the next click would
    // have nothing to hit.
    void reopen() { app.open("FORMESCMENU.DFM"); }
    void answer(s2c::ServerToClient event) {
        app.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write({std::move(event)});
        app.frames(2);
    }
    // Counts every world message without looking at its payload. That equals the number of leave
    // requests only as long as these tests make nothing else send one.
    std::size_t leave_requests() { return app.recorded<yeln_net_client::SendWorldMessage>().size(); }
    const esc::PendingMenuLeave& pending() { return *app.world().get_resource<esc::PendingMenuLeave>(); }
    bool menu_shown() {
        // Hiding the menu sets its display to None and keeps the form's instance, so the root can
        // still be looked up after a click has closed it.
        const auto root = app.world().get_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>()->get_instance(
            "FORMESCMENU.DFM");
        return app.node(*root).display != engine::Display::None;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& line : app.world().get_resource<yeln_client::dfm_system_message_ui::DfmSystemMessageState>()->lines)
            out.push_back(line);
        return out;
    }
};

TEST_F(EscMenu, TwoLogoutClicksSendOneRequestAndARefusalLetsTheNextClickAskAgain) {
    click("BtnLogin");
    EXPECT_FALSE(menu_shown());
    EXPECT_EQ(pending().kind, esc::MenuLeaveKind::Logout);
    // The pending request outlives the menu being hidden and opened again.
    reopen();
    click("BtnLogin");
    // A different button is held back as well: one leave may be pending at a time, whichever kind
    // it is.
    click("BtnHeroSel");
    EXPECT_EQ(leave_requests(), 1u) << "a leave is already pending";
    EXPECT_TRUE(menu_shown()) << "an ignored click leaves the menu up";

    answer({session::LeaveWorldRejectedEvent{7}});
    EXPECT_EQ(pending().kind, std::nullopt);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Try again in 7 seconds."), std::string::npos);
    answer({session::LeaveWorldRejectedEvent{3}});
    EXPECT_EQ(messages().size(), 1u) << "a refusal nobody waits for says nothing";

    // No reopen is needed here, because the ignored clicks above left the menu up.
    click("BtnHeroSel");
    EXPECT_EQ(leave_requests(), 2u);
    EXPECT_EQ(pending().kind, esc::MenuLeaveKind::CharacterSelect);
    // Written straight into the queue, standing for a connection that drops before the server has
    // answered.
    app.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    app.frames(2);
    EXPECT_EQ(pending().kind, std::nullopt) << "a lost connection forgets the request";
}

TEST_F(EscMenu, ConsentStartsTheLeaveOnceAndOnlyForAPendingRequest) {
    // Nothing was clicked yet, so the consent finds no pending request and the transition stays
    // idle.
    answer({session::WorldClosedEvent{1000, "intentional_leave_accepted"}});
    EXPECT_EQ(app.world().get_resource<leave::GameplayLeaveTransition>()->phase, leave::LeavePhase::Idle);

    click("BtnLogin");
    answer({session::WorldClosedEvent{1000, "some_other_reason"}});
    EXPECT_EQ(pending().kind, esc::MenuLeaveKind::Logout) << "another close code leaves the request waiting";
    answer({session::WorldClosedEvent{1000, "intentional_leave_accepted"}});
    EXPECT_EQ(pending().kind, std::nullopt);
    const auto& transition = *app.world().get_resource<leave::GameplayLeaveTransition>();
    // Only "not idle" is checked, as the frames run by answer() may already have moved the leave
    // past its first phase.
    EXPECT_NE(transition.phase, leave::LeavePhase::Idle);
    EXPECT_EQ(transition.destination, leave::GameplayLeaveDestination::Login);
    EXPECT_TRUE(app.world().get_resource<leave::GameplayLeaveRequested>()->value);
    EXPECT_EQ(app.recorded<yeln_net_client::LogoutRequested>().size(), 1u);

    // A second consent while the leave runs asks for nothing more.
    app.world().get_resource_mut<esc::PendingMenuLeave>()->kind = esc::MenuLeaveKind::CharacterSelect;
    // The pending kind was set by hand to get past the check for a waiting request. What stops the
    // second leave is the transition already running, which also keeps Login as its destination
    // instead of switching to character select.
    answer({session::WorldClosedEvent{1000, "intentional_leave_accepted"}});
    EXPECT_EQ(app.recorded<yeln_net_client::LogoutRequested>().size(), 1u);
    EXPECT_EQ(app.world().get_resource<leave::GameplayLeaveTransition>()->destination,
              leave::GameplayLeaveDestination::Login);
}

TEST_F(EscMenu, SettingsHidesTheMenuAndCloseGameExitsAtOnce) {
    click("BtnOption");
    EXPECT_FALSE(menu_shown());
    EXPECT_EQ(leave_requests(), 0u);
    reopen();
    click("BtnLogin");  // a pending leave does not hold the exit back
    reopen();
    click("BtnQuitGame");
    // The disconnect and the exit in the click's own frame, waiting for no answer.
    EXPECT_EQ(app.recorded<yeln_net_client::WorldDisconnectRequested>().size(), 1u);
    // Asserted, not just expected, because front() on an empty list below would be undefined.
    ASSERT_EQ(app.recorded<engine::AppExit>().size(), 1u);
    EXPECT_EQ(app.recorded<engine::AppExit>().front().code, 0);
}

TEST_F(EscMenu, OutsideTheWorldClicksDoNothing) {
    app.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::CharacterSelect);
    // Lets the state change take effect before the click; set() only asks for it.
    app.frames(2);
    click("BtnLogin");
    EXPECT_EQ(leave_requests(), 0u);
    EXPECT_EQ(pending().kind, std::nullopt);
}

}  // namespace
