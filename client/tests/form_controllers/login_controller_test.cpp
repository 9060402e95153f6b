// The login form driven by pointer and keyboard: the boxes mirrored into the
// login state, the quit and screen buttons, the remember check box, and the
// password dropped once the login request is out.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/focus.hpp"

namespace {

namespace login = yeln_dfm_client::controller::login;
namespace screen_state = yeln_dfm_client::controller::screen_state;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_dfm_client::widget::DfmEdit;

// The root name is a parameter so that two forms can carry the same controls at the same places.
// CheckRemember and the label Note share id 1001 on purpose, and AllowAllUp lets a second click
// release the check box again.
DfmObject login_form(std::string root_name = "FormLogin") {
    return DfmObject(std::move(root_name), "TFORM")
        .num("Width", 400)
        .num("Height", 300)
        .child(DfmObject("EditID", "GUIEDIT").num("Left", 10).num("Top", 10).num("Width", 200).num("Height", 20))
        .child(DfmObject("EditPassword", "GUIEDIT").num("Left", 10).num("Top", 40).num("Width", 200).num("Height", 20))
        .child(DfmObject("CheckRemember", "GUIBUTTON")
                   .num("Left", 10).num("Top", 70).num("Width", 20).num("Height", 20)
                   .num("ComponentId", 1001).boolean("AllowAllUp", true))
        .child(DfmObject("ButtonQuit", "GUIBUTTON").num("Left", 10).num("Top", 100).num("Width", 60).num("Height", 20))
        .child(DfmObject("Button_Create", "GUIBUTTON").num("Left", 80).num("Top", 100).num("Width", 60).num("Height", 20))
        .child(DfmObject("Note", "GUILABEL").num("Left", 10).num("Top", 130).num("Width", 60).num("Height", 20)
                   .num("ComponentId", 1001));
}

// Both forms are registered before the app starts, but the login form alone is opened. A test that
// needs the other form opens it itself.
struct LoginScreen : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(login_form(), "FORMLOGIN.DFM");
        app.add_form(login_form("FormInput"), "FORMINPUT.DFM");
        app.record<engine::AppExit>();
        app.start();
        app.open("FORMLOGIN.DFM");
    }
    engine::Entity control(std::string_view name, std::string_view form = "FORMLOGIN.DFM") {
        // A missing control is reported by name and replaced by a default entity, so the test
        // fails with a message instead of dereferencing an empty optional.
        auto e = app.control(form, name);
        EXPECT_TRUE(e.has_value()) << name;
        return e.value_or(engine::Entity{});
    }
    const login::DfmLoginState& state() { return *app.world().get_resource<login::DfmLoginState>(); }
};

// The account loses its leading spaces and the tab, while the password keeps its leading, inner
// and trailing spaces. A space can be part of a password, so trimming it would change what the
// user typed.
TEST_F(LoginScreen, TypedBoxesReachTheStateTrimmedAndAsTyped) {
    app.click(control("EditID"));
    app.type("  player@example.com\t");
    app.key_down(engine::KeyCode::Tab, std::string("\t"));
    app.frame();
    app.click(control("EditPassword"));
    app.type(" pa ss ");
    app.frame();
    EXPECT_EQ(state().email, "player@example.com");
    EXPECT_EQ(state().password.reveal(), " pa ss ");
}

// The input form has a button with the very same name, so a handler that went by the control name
// alone would exit here too.
TEST_F(LoginScreen, QuitButtonExitsOnlyOnTheLoginForm) {
    app.open("FORMINPUT.DFM");
    app.click(control("ButtonQuit", "FORMINPUT.DFM"));
    app.frame();
    EXPECT_TRUE(app.recorded<engine::AppExit>().empty());

    // Both forms put their quit button at the same position, so the input form is closed before
    // the login form's button is clicked.
    app.toggle("FORMINPUT.DFM");
    app.frames(2);
    app.click(control("ButtonQuit"));
    app.frame();
    ASSERT_EQ(app.recorded<engine::AppExit>().size(), 1u);
    EXPECT_EQ(app.recorded<engine::AppExit>()[0].code, 0);
}

TEST_F(LoginScreen, CreateButtonSwitchesTheScreen) {
    app.click(control("Button_Create"));
    app.frame();
    EXPECT_EQ(app.world().get_resource<screen_state::DfmCurrentScreen>()->screen,
              screen_state::DfmScreenState::CharacterCreate);
}

// The message for the label is written by hand with the shared id 1001. The box is already on at
// that point, so a handler that went by the id alone and toggled or cleared the flag would be
// noticed.
TEST_F(LoginScreen, RememberFollowsTheCheckBoxButNotOtherControlsOfItsId) {
    app.click(control("CheckRemember"));
    app.frame();
    EXPECT_TRUE(state().remember_account);
    // The label shares the id but is no button.
    app.world().get_resource_mut<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>()->write(
        {"FORMLOGIN", "GUILABEL", "Note", 1001u, std::nullopt, *app.instance("FORMLOGIN.DFM"), control("Note")});
    app.frame();
    EXPECT_TRUE(state().remember_account);
    app.click(control("CheckRemember"));
    app.frame();
    EXPECT_FALSE(state().remember_account);
}

// Here no frame lies between press and release, so code that compares the button state once per
// frame could miss the click. Focus is checked right after the click, while results of the login
// controller get one more frame.
TEST_F(LoginScreen, ClicksWithPressAndReleaseInOneFrameAct) {
    app.quick_click(control("EditID"));
    EXPECT_EQ(app.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity, control("EditID"));
    app.quick_click(control("CheckRemember"));
    app.frame();
    EXPECT_TRUE(state().remember_account);
    app.quick_click(control("ButtonQuit"));
    app.frame();
    EXPECT_EQ(app.recorded<engine::AppExit>().size(), 1u);
}

// The whole name has to match, whatever its case: "ButtonQuit2" starts like a quit button and
// still gives None. Names without an action of their own, such as "ButtonLogin", also give None.
TEST(LoginActions, ControlNamesInAnyLetterCase) {
    const std::pair<const char*, login::LoginAction> cases[] = {
        {"ButtonQuit", login::LoginAction::Quit},         {"BUTTON_EXIT", login::LoginAction::Quit},
        {"buttoncancel", login::LoginAction::Quit},       {"Button_Create", login::LoginAction::CreateCharacter},
        {"Button_ReLogin", login::LoginAction::Relogin},  {"ButtonLogin", login::LoginAction::None},
        {"Button_Play", login::LoginAction::None},        {"ButtonQuit2", login::LoginAction::None},
    };
    for (const auto& [name, action] : cases) EXPECT_EQ(login::login_action_for(name), action) << name;
}

TEST_F(LoginScreen, SentRequestWipesThePasswordFromStateAndBox) {
    app.click(control("EditPassword"));
    app.type("secret");
    app.frame();
    ASSERT_EQ(state().password.reveal(), "secret");
    // Writing the message directly stands for a request that went out, so the test needs no
    // server.
    app.world().get_resource_mut<engine::Messages<login::DfmLoginRequestSent>>()->write({});
    app.frames(2);
    // State and box both have to be emptied. The box is mirrored into the state, so text left in
    // it could bring the password back.
    EXPECT_TRUE(state().password.empty());
    EXPECT_EQ(app.world().get<DfmEdit>(control("EditPassword"))->text, "");
}

// No text conversion: the password cannot be formatted into a log line.
static_assert(!fmt::is_formattable<login::SecretText>::value);
// The state contains the password, so a formatter for the whole state would open the same way into
// a log line.
static_assert(!fmt::is_formattable<login::DfmLoginState>::value);

TEST(SecretText, WipeLeavesNoBytesInTheBuffer) {
    std::string text = "hunter2-long-enough-to-live-on-the-heap";
    // Pointer and length are taken before the wipe, because afterwards size() is 0 and the loop
    // would check nothing. The text has 39 characters, more than common libraries keep inside the
    // string object, so the pointer refers to a heap buffer.
    const char* data = text.data();
    const std::size_t size = text.size();
    login::wipe_text(text);
    EXPECT_TRUE(text.empty());
    // The buffer is still the string's own (clear keeps the capacity).
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(data[i], '\0') << i;
}

}  // namespace
