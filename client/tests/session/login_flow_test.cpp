/*
 * Checks how clicks and keys on the login form become login requests, and how answers, version
 * notices and saved preferences come back to it. There is no network: LoginApp registers the net
 * messages, the tests write the answers themselves, and `record` collects the outgoing requests
 * into Seen at the end of each frame. The helpers state(), activate() and key() run their own
 * frames, while a message or resource written by hand needs a frame() afterwards before its effect
 * can be checked. The last tests follow an error to its words, first through the plain text
 * function and then as an entity placed on the form.
 */
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "../forms/screen_test_kit.hpp"
#include "session/login_flow.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/temp_user_dir.hpp"

using namespace yeln_client;
using namespace yeln_client::net::login_flow;
using yeln_dfm_client::controller::login::DfmLoginPreferences;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

// Grows for the life of the app and is never emptied, so the tests compare running totals.
template <class T>
struct Seen {
    std::vector<T> all;
};
// One instance of this system is added for each message type. It only reads, so the messages
// remain available to other readers.
template <class T>
void record(engine::MessageReader<T> reader, engine::ResMut<Seen<T>> seen) {
    for (const auto& m : reader.read()) seen.write().all.push_back(m);
}

// The login flow plugin on a started form, with a user directory of its own so that saved
// preferences stay apart from real ones. The directory is declared first and therefore outlives
// the app. A test can pass its own form layout; it is still registered as FORMLOGIN.DFM, the name
// the helpers look up.
struct LoginApp {
    test_support::TempUserDir user;
    screen_test_kit::ScreenApp forms;
    explicit LoginApp(form_test_kit::DfmObject form = test_support::login_form()) {
        auto& app = forms.app();
        forms.add_form(std::move(form), "FORMLOGIN.DFM");
        app.init_state<client_state::ClientState>();
        // The net plugin is not added here, so the messages that the flow reads and writes are
        // registered by hand.
        app.add_message<yeln_net_client::LoginRequested>();
        app.add_message<yeln_net_client::LoginSucceeded>();
        app.add_message<yeln_net_client::SessionLoaded>();
        app.add_message<yeln_net_client::LoginFailed>();
        app.add_message<yeln_net_client::CharacterListRequested>();
        app.add_message<yeln_net_client::ClientVersionStatusChanged>();
        app.add_plugins(plugin);
        app.init_resource<Seen<yeln_net_client::LoginRequested>>();
        app.init_resource<Seen<yeln_net_client::CharacterListRequested>>();
        app.add_systems(engine::Last, record<yeln_net_client::LoginRequested>);
        app.add_systems(engine::Last, record<yeln_net_client::CharacterListRequested>);
        // The form is started and toggled on first and the login screen is entered last, so a test
        // begins already on its first visit to that screen.
        forms.start();
        forms.toggle("FORMLOGIN.DFM");
        state(client_state::ClientState::LoginScreen);
    }
    engine::World& world() { return forms.world(); }
    // After the one frame the new state is current. Work that follows from it may take another:
    // the test of the remembered email runs one more before it looks.
    void state(client_state::ClientState s) {
        world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(s);
        forms.frame();
    }
    // The name must exist in the form, as the result of the lookup is used unchecked.
    engine::Entity control(std::string_view name) { return *forms.control("FORMLOGIN.DFM", name); }
    // The reference points into the component, so the tests ask for it again after each frame
    // instead of keeping it.
    std::string& text(std::string_view name) { return world().get_mut<yeln_dfm_client::widget::DfmEdit>(control(name)).write().text; }
    // Form name, control name and id are free to choose, while the instance and the entity are
    // always those of the real login button. A case in the table below therefore differs only in
    // those three values.
    void activate(std::string form, std::string name, std::optional<std::uint32_t> id) {
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{std::move(form), "GUIBUTTON", std::move(name), id, std::nullopt,
                                *forms.instance("FORMLOGIN.DFM"), control("ButtonLogin")});
        forms.frame();
    }
    // Presses for one frame and releases in a second. Shift goes down before the key and up after
    // it, so it is held for the whole press. The logical key stays unidentified, which means that
    // the flow has to recognise the key by its code.
    void key(engine::KeyCode code, bool shift = false) {
        if (shift) engine::inject_key(world(), engine::KeyCode::ShiftLeft, engine::Key::of(engine::NamedKey::Shift), engine::ButtonState::Pressed);
        engine::inject_key(world(), code, engine::Key::unidentified(), engine::ButtonState::Pressed);
        forms.frame();
        engine::inject_key(world(), code, engine::Key::unidentified(), engine::ButtonState::Released);
        if (shift) engine::inject_key(world(), engine::KeyCode::ShiftLeft, engine::Key::of(engine::NamedKey::Shift), engine::ButtonState::Released);
        forms.frame();
    }
    const std::vector<yeln_net_client::LoginRequested>& requests() {
        return world().get_resource<Seen<yeln_net_client::LoginRequested>>()->all;
    }
    // Empty while no box has the focus.
    std::optional<engine::Entity> focus() { return world().get_resource<FocusTarget>()->entity; }
    LoginError& error() { return *world().get_resource_mut<LoginError>(); }
};

}  // namespace

// The form has to match, and then the button's name or its id is enough: "ButtonLogin" without an
// id logs in, and so does "Whatever" with 503. Folders, case and a doubled extension in the form
// name make no difference. On FORMCHAT even the login button's name and id start nothing.
TEST(LoginFlow, WhichActivationsStartALogin) {
    const struct {
        const char* form;
        const char* name;
        std::optional<std::uint32_t> id;
        bool logs_in;
    } cases[] = {
        {"FORMLOGIN", "ButtonLogin", std::nullopt, true},
        {"FORMLOGIN", "Whatever", 503, true},
        {"FORMLOGIN", "Whatever", 1000, true},
        {"FORMLOGIN", "button_play", std::nullopt, true},
        {"interface\\Sub/formlogin.dfm.DFM", "x", 30, true},
        {"FORMCHAT", "BUTTONLOGIN", 30, false},
        {"FORMLOGIN", "ButtonQuit", 31, false},
    };
    // One app serves all the cases and no answer ever arrives, so this also shows that an
    // unanswered login does not hold back the next one.
    LoginApp t;
    t.text("EditID") = "  pilot@example.test\t";
    t.text("EditPassword") = " pass word ";
    std::size_t expected = 0;
    for (const auto& c : cases) {
        t.activate(c.form, c.name, c.id);
        // A running total: true adds 1, so it ends at 5, and a refused case must leave it
        // unchanged.
        expected += c.logs_in;
        ASSERT_EQ(t.requests().size(), expected) << c.form << " " << c.name;
    }
    // Trimmed identifier, the password as typed.
    EXPECT_EQ(t.requests().front().identifier, "pilot@example.test");
    EXPECT_EQ(t.requests().front().password, " pass word ");
}

// Without a focus, Tab goes to the first box and Shift+Tab to the last. With one, both move to the
// other box.
TEST(LoginFlow, TabAlternatesTheBoxesAndEnterPressesTheLoginButton) {
    LoginApp t;
    t.key(engine::KeyCode::Tab);
    EXPECT_EQ(t.focus(), t.control("EditID"));
    t.key(engine::KeyCode::Tab);
    EXPECT_EQ(t.focus(), t.control("EditPassword"));
    t.key(engine::KeyCode::Tab, true);
    EXPECT_EQ(t.focus(), t.control("EditID"));
    // Drops the focus so that the backward Tab starts from nothing instead of from EditID.
    t.world().get_resource_mut<FocusTarget>()->entity.reset();
    t.key(engine::KeyCode::Tab, true);
    EXPECT_EQ(t.focus(), t.control("EditPassword"));

    t.text("EditID") = "pilot";
    t.text("EditPassword") = "secret";
    // The Enter key of the number pad counts as well.
    t.key(engine::KeyCode::NumpadEnter);
    ASSERT_EQ(t.requests().size(), 1u);
    EXPECT_EQ(t.requests()[0].identifier, "pilot");

    // Keys captured elsewhere, or another screen: nothing.
    t.world().get_resource_mut<KeyboardCaptured>()->captured = true;
    t.key(engine::KeyCode::Enter);
    t.world().get_resource_mut<KeyboardCaptured>()->captured = false;
    // The capture flag is already lifted here, so only the other screen can hold back the second
    // Enter. Each of the two conditions is tested alone.
    t.state(client_state::ClientState::CharacterSelect);
    t.key(engine::KeyCode::Enter);
    EXPECT_EQ(t.requests().size(), 1u);
}

TEST(LoginFlow, KeysOfOneFrameLandInTheBoxTheirTabChose) {
    // A fast typist gives a whole field and the Tab after it in one frame:
    // Tab, text, Tab, text, all in one frame each time.
    const struct {
        bool shift_first_tab;
        const char* first;
        const char* second;
        const char* identifier;
        const char* password;
    } frames[] = {
        {false, "pilot", "secret", "pilot", "secret"},  // from no focus
        {true, "x", "y", "pilotx", "secrety"},          // from the password box, back and on again
    };
    // Both rows use the same app, so their order matters. The first leaves "pilot" and "secret"
    // with the focus on the password box. In the second, Shift+Tab goes back to EditID and "x"
    // makes "pilotx"; Tab goes forward and "y" makes "secrety".
    LoginApp t;
    // Only queues the two events. LoginApp::key would run frames in between and spoil the point of
    // the test.
    const auto tab = [&] {
        t.forms.key_down(engine::KeyCode::Tab);
        t.forms.key_up(engine::KeyCode::Tab);
    };
    for (const auto& f : frames) {
        if (f.shift_first_tab) t.forms.key_down(engine::KeyCode::ShiftLeft);
        tab();
        // Shift is released before the text and the second Tab, all within the one frame. The
        // second Tab moves forward only if Shift is judged as it was at each event, not once for
        // the whole frame.
        if (f.shift_first_tab) t.forms.key_up(engine::KeyCode::ShiftLeft);
        t.forms.queue_typed(f.first);
        tab();
        t.forms.queue_typed(f.second);
        t.forms.frame();
        EXPECT_EQ(t.text("EditID"), f.identifier);
        EXPECT_EQ(t.text("EditPassword"), f.password);
        EXPECT_EQ(t.focus(), t.control("EditPassword"));
    }
}

// A required update sets the error on arrival and again at every attempt, and no request goes out.
TEST(LoginFlow, RequiredUpdateBlocksTheLoginAndAClearCheckLiftsIt) {
    LoginApp t;
    auto& statuses = *t.world().get_resource_mut<engine::Messages<yeln_net_client::ClientVersionStatusChanged>>();
    statuses.write({.latest_version = "0.2.0", .update_available = true, .update_required = true});
    t.forms.frame();
    EXPECT_EQ(t.error().code, "update_required");
    // Emptied by hand, so that the code found after the click must have been set by the blocked
    // login and is not left over from the notice.
    t.error().code.reset();
    t.activate("FORMLOGIN", "ButtonLogin", 30);
    EXPECT_TRUE(t.requests().empty());
    EXPECT_EQ(t.error().code, "update_required");

    // Both update flags stay at their default. That lifts the error and resets the notice
    // completely: the version 0.1.23 is not kept either.
    statuses.write({.latest_version = "0.1.23"});
    t.forms.frame();
    EXPECT_FALSE(t.error().code);
    EXPECT_EQ(*t.world().get_resource<LoginVersionNotice>(), LoginVersionNotice{});
    t.activate("FORMLOGIN", "ButtonLogin", 30);
    EXPECT_EQ(t.requests().size(), 1u);
}

// The preferences are read back from the file, and no answer to the login has been given, so
// saving does not wait for the login to succeed.
TEST(LoginFlow, PreferencesAreSavedWithTheRequest) {
    LoginApp t;
    t.text("EditID") = " pilot@example.test ";
    t.world().get_resource_mut<LoginFormState>()->remember_account = true;
    t.activate("FORMLOGIN", "ButtonLogin", 30);
    auto saved = DfmLoginPreferences::load_from(t.user.login_prefs());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->remember_account);
    EXPECT_EQ(saved->last_email, "pilot@example.test");

    // The box still holds the address, but switching the option off removes the address from the
    // file as well.
    t.world().get_resource_mut<LoginFormState>()->remember_account = false;
    t.activate("FORMLOGIN", "ButtonLogin", 30);
    saved = DfmLoginPreferences::load_from(t.user.login_prefs());
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->remember_account);
    EXPECT_FALSE(saved->last_email);
}

TEST(LoginFlow, RememberedEmailIsFilledOncePerVisit) {
    LoginApp t;
    // LoginApp has already used up one visit with empty preferences. Leaving the screen first
    // makes the next entry a new visit, which is when the address is filled in.
    t.state(client_state::ClientState::CharacterSelect);
    *t.world().get_resource_mut<DfmLoginPreferences>() = DfmLoginPreferences{true, "pilot@example.test", "eng"};
    t.state(client_state::ClientState::LoginScreen);
    t.forms.frame();
    EXPECT_EQ(t.text("EditID"), "pilot@example.test");
    // Three things have to agree: the text, the ticked box and the form state that the next save
    // reads.
    EXPECT_TRUE(t.world().get<yeln_dfm_client::widget::DfmButton>(t.control("CheckRemember"))->down);
    EXPECT_TRUE(t.world().get_resource<LoginFormState>()->remember_account);
    // The player's typing is left alone for the rest of the visit...
    t.text("EditID") = "other";
    t.forms.frame();
    EXPECT_EQ(t.text("EditID"), "other");
    // ...and the next visit fills it in again.
    t.state(client_state::ClientState::CharacterSelect);
    t.state(client_state::ClientState::LoginScreen);
    t.forms.frame();
    EXPECT_EQ(t.text("EditID"), "pilot@example.test");
}

// A failure keeps the screen and stores the code. A success clears the code, moves on and asks for
// the character list.
TEST(LoginFlow, AnswersMoveToCharacterSelectOrKeepTheCode) {
    LoginApp t;
    auto& w = t.world();
    w.get_resource_mut<engine::Messages<yeln_net_client::LoginFailed>>()->write({"invalid_credentials"});
    t.forms.frame();
    EXPECT_EQ(t.error().code, "invalid_credentials");
    EXPECT_EQ(w.get_resource<engine::State<client_state::ClientState>>()->get(), client_state::ClientState::LoginScreen);

    // The characters of an earlier login are not shown while this one's list comes.
    net::character_flow::CharacterSelectUiState earlier;
    // Two characters with the second one selected: an old list that would look perfectly usable if
    // it were kept.
    earlier.characters.resize(2);
    earlier.selected = 1;
    w.insert_resource(earlier);
    w.get_resource_mut<engine::Messages<yeln_net_client::LoginSucceeded>>()->write({{}, "Pilot"});
    // Both answers arrive in the same frame, yet the count at the end allows only one list request
    // between them.
    w.get_resource_mut<engine::Messages<yeln_net_client::SessionLoaded>>()->write({{}, "Pilot"});
    // The first frame reads the answers, and the second lets the requested state switch take
    // effect.
    t.forms.frame();
    t.forms.frame();
    const auto& waiting = *w.get_resource<net::character_flow::CharacterSelectUiState>();
    EXPECT_TRUE(waiting.characters.empty());
    // An empty list alone would look like an account without characters; Waiting tells the two
    // apart.
    EXPECT_EQ(waiting.list_status, net::character_flow::CharacterListStatus::Waiting);
    EXPECT_FALSE(waiting.list_on_offer());
    EXPECT_FALSE(t.error().code);
    EXPECT_EQ(w.get_resource<DfmCurrentScreen>()->screen, DfmScreenState::CharacterSelect);
    EXPECT_EQ(w.get_resource<engine::State<client_state::ClientState>>()->get(), client_state::ClientState::CharacterSelect);
    EXPECT_EQ(w.get_resource<Seen<yeln_net_client::CharacterListRequested>>()->all.size(), 1u);
}

// Calls the text function directly, with no app. The client's own sentence comes first, then the
// code, then the version notice.
TEST(LoginErrors, StatusTextByCodeLanguageAndNotice) {
    using yeln_dfm::DfmLanguageCode;
    // Red is for errors and a required update, yellow for an update that is merely available.
    const auto red = engine::gpu::Color{1.0, 72.0 / 255.0, 72.0 / 255.0, 1.0};
    const auto yellow = engine::gpu::Color{1.0, 220.0 / 255.0, 96.0 / 255.0, 1.0};
    // Codes have to match exactly: "Invalid_Credentials" gets the general sentence, and so does a
    // raw network error, whose wording is not shown to the player. An available update with an
    // empty version is still announced, which leaves two spaces in the text.
    const struct {
        DfmLanguageCode language;
        LoginError error;
        LoginVersionNotice notice;
        // Empty when neither an error nor a notice is set, so nothing is shown at all.
        std::optional<LoginStatusText> expected;
    } cases[] = {
        {DfmLanguageCode::deu, {"invalid_credentials"}, {}, LoginStatusText{"E-Mail, Anzeigename oder Passwort ist falsch.", red}},
        {DfmLanguageCode::eng, {"Invalid_Credentials"}, {}, LoginStatusText{"Login failed. Please try again.", red}},
        {DfmLanguageCode::eng, {"Network error: connection refused"}, {}, LoginStatusText{"Login failed. Please try again.", red}},
        {DfmLanguageCode::eng, {"account_already_online"}, {"0.2.0", true, false}, LoginStatusText{"This account is already logged in.", red}},
        {DfmLanguageCode::eng, {}, {"0.2.0", true, false}, LoginStatusText{"Client 0.2.0 is available.", yellow}},
        {DfmLanguageCode::eng, {}, {"", true, false}, LoginStatusText{"Client  is available.", yellow}},
        {DfmLanguageCode::twn, {}, {"0.3.0", true, true}, LoginStatusText{"需要客戶端 0.3.0，請下載最新版本。", red}},
        {DfmLanguageCode::eng, {}, {}, std::nullopt},
        // The client's own sentence is shown as it is, before a code and the notices.
        {DfmLanguageCode::deu, {"invalid_credentials", "The connection to the world was lost: x."}, {"0.3.0", true, true},
         LoginStatusText{"The connection to the world was lost: x.", red}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(login_status_text(login_message_texts(c.language), c.error, c.notice), c.expected)
            << c.error.code.value_or("-");
    }
}

TEST(LoginErrors, OneTextOnTheLoginPanelFollowsLanguageAndScreen) {
    LoginApp t;
    auto& w = t.world();
    // LoginApp does not bring this resource, so the tests that look for the text entity insert it
    // themselves.
    w.insert_resource(ui_fonts::GameUiFonts{});
    // Collects every entity with the marker, not just the first, so that a second text left behind
    // by an update is noticed.
    const auto shown = [&] {
        std::vector<std::pair<engine::Entity, std::string>> out;
        for (auto [e, text, marker] : engine::query<engine::Entity, const engine::Text&, const LoginErrorNode&>(w)) {
            (void)marker;
            out.emplace_back(e, text.text);
        }
        return out;
    };
    t.error().code = "invalid_credentials";
    t.forms.frame();
    auto texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].second, "Incorrect email, display name, or password.");
    // Kept for the comparison after the language change, where the same entity must carry the new
    // words.
    const auto entity = texts[0].first;
    // This form leads to the panel's own place for the words, 650 by 690. The next test finds the
    // same place when its account box has no room.
    EXPECT_EQ(w.get<engine::ChildOf>(entity)->parent, t.control("PanelLogin"));
    EXPECT_EQ(w.get<engine::Node>(entity)->left, engine::px(650));
    EXPECT_EQ(w.get<engine::Node>(entity)->top, engine::px(690));

    // Another saved language rewrites the same entity.
    w.get_resource_mut<DfmLoginPreferences>()->set_language_code(yeln_dfm::DfmLanguageCode::deu);
    t.forms.frame();
    texts = shown();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, entity);
    EXPECT_EQ(texts[0].second, "E-Mail, Anzeigename oder Passwort ist falsch.");

    // Another screen removes it; coming back with the error still set shows it again.
    w.get_resource_mut<DfmCurrentScreen>()->screen = DfmScreenState::CharacterSelect;
    t.forms.frame();
    EXPECT_TRUE(shown().empty());
    // Only DfmCurrentScreen was changed while ClientState stayed at LoginScreen, so it is the
    // screen on show that the text follows.
    w.get_resource_mut<DfmCurrentScreen>()->screen = DfmScreenState::Login;
    t.forms.frame();
    EXPECT_EQ(shown().size(), 1u);
    // Nothing left to show: gone.
    t.error().code.reset();
    t.forms.frame();
    EXPECT_TRUE(shown().empty());
}

namespace {

// Left and Top count from the parent control, not from the form: a button at 164 inside a box at
// 400 stands at 564 on the panel.
form_test_kit::DfmObject placed(const char* name, const char* kind, int left, int top, int width, int height) {
    return form_test_kit::DfmObject(name, kind)
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height);
}

}  // namespace

// Runs the same form with two heights of the account box. Only the room below the button differs,
// so it alone decides where the words go.
TEST(LoginErrors, TheWordsStandInTheAccountBoxUnderItsLastRowOnABacking) {
    // The account field in a framed box of the panel with room under its
    // buttons: the words go there, on a band of their own. A box with no
    // room leaves them at the panel's place for them.
    struct Case {
        const char* name;
        // The button ends at 164 + 30 = 194. A height of 300 leaves 106 below it, which is enough
        // for the words; 210 leaves 16, which is not.
        int box_height;
        bool in_box;
    };
    for (const Case c : {Case{"room under the buttons", 300, true}, Case{"no room", 210, false}}) {
        SCOPED_TRACE(c.name);
        const auto form = form_test_kit::DfmObject("FormLogin", "TFORM")
                              .num("Width", 1024)
                              .num("Height", 768)
                              .child(placed("PanelLogin", "GUIPANEL", 0, 0, 1024, 768)
                                         .num("ComponentId", 5)
                                         .child(placed("PanelLoginBox", "GUIPANEL", 352, 400, 320, c.box_height)
                                                    .child(placed("EditID", "GUIEDIT", 104, 50, 192, 26))
                                                    .child(placed("EditPassword", "GUIEDIT", 104, 88, 192, 26))
                                                    .child(placed("ButtonLogin", "GUIBUTTON", 24, 164, 128, 30))));
        // A new app for each case, built with this layout in place of the usual fixture.
        LoginApp t(form);
        auto& w = t.world();
        w.insert_resource(ui_fonts::GameUiFonts{});
        t.error().code = "invalid_credentials";
        t.forms.frame();
        std::vector<engine::Entity> texts;
        for (auto [e, marker] : engine::query<engine::Entity, const LoginErrorNode&>(w)) {
            (void)marker;
            texts.push_back(e);
        }
        // One text in either case: it stands in the box or on the panel, not in both.
        ASSERT_EQ(texts.size(), 1u);
        const auto* node = w.get<engine::Node>(texts[0]);
        const auto* backing = w.get<engine::BackgroundColor>(texts[0]);
        ASSERT_TRUE(backing);
        // Checked before the cases part, so the nearly opaque band is required in both places.
        EXPECT_GT(backing->color.a, 0.85) << "red words alone vanish into the scene";
        if (c.in_box) {
            EXPECT_EQ(w.get<engine::ChildOf>(texts[0])->parent, t.control("PanelLoginBox"));
            // The node counts from its parent, the box, so its edges are compared with the
            // button's lower edge at 194 and with the size of the box, 320 wide and box_height
            // high.
            EXPECT_GE(node->top.value, 164.0f + 30.0f) << "under the buttons";
            EXPECT_LE(node->top.value + node->height.value, float(c.box_height)) << "inside the box";
            EXPECT_GE(node->left.value, 0.0f);
            EXPECT_LE(node->left.value + node->width.value, 320.0f);
        } else {
            // With too little room the words go on the outer panel instead of being squeezed into
            // the box or over its buttons.
            EXPECT_EQ(w.get<engine::ChildOf>(texts[0])->parent, t.control("PanelLogin"));
            EXPECT_EQ(node->left, engine::px(650));
            EXPECT_EQ(node->top, engine::px(690));
        }
    }
}
