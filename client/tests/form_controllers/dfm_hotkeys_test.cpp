// Activations that close or toggle forms, the letter hotkeys and their
// gates, and the order of one Escape press: list, window, menu.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "form_controllers/dfm_hotkeys.hpp"
#include "yeln_dfm_client/controller/activation.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace {

namespace dfm_hotkeys = yeln_client::dfm_hotkeys;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
using yeln_client::client_state::ClientState;
using yeln_dfm_client::widget::DfmComboBox;

// Makes a form with a close button, a button closing it by ComponentId, a list and a text box,
// which are the parts the tests click. Pass false for a window that Escape must pass over.
DfmObject window_form(std::string name, bool escapable = true) {
    static int slot = 0;
    // The counter outlives the call and places forms side by side at 20, 340 and 660, then starts
    // over. With a width of 300 three forms in a row do not overlap, so clicks reach the intended
    // one.
    return DfmObject(std::move(name), "TFORM")
        .num("Left", 20 + 320 * (slot++ % 3))
        .num("Top", 20)
        .num("Width", 300)
        .num("Height", 200)
        .boolean("Escapable", escapable)
        .child(DfmObject("CloseButton", "GUIBUTTON").num("Left", 10).num("Top", 10).num("Width", 40).num("Height", 20))
        .child(DfmObject("Shut", "GUIBUTTON").num("Left", 60).num("Top", 10).num("Width", 40).num("Height", 20)
                   .num("ComponentId", 9999))
        .child(DfmObject("Combo", "GUICOMBOBOX").num("Left", 10).num("Top", 50).num("Width", 80).num("Height", 20))
        .child(DfmObject("Name", "GUIEDIT").num("Left", 10).num("Top", 100).num("Width", 80).num("Height", 20));
}

// What the game's systems see of the keys each frame.
struct SeenKeys {
    // A key on its first frame is in both lists and so appears here twice, while a key held from
    // earlier appears once.
    std::vector<engine::KeyCode> codes;  // pressed or just pressed
    std::vector<engine::Key> keys;
};
// Replaces the record on every run, so a test reads only what the last frame showed to an ordinary
// Update system.
void see_keys(engine::Res<engine::ButtonInput<engine::KeyCode>> codes, engine::Res<engine::ButtonInput<engine::Key>> keys,
              engine::ResMut<SeenKeys> seen) {
    auto& out = seen.write();
    out.codes = codes->get_pressed();
    out.codes.insert(out.codes.end(), codes->get_just_pressed().begin(), codes->get_just_pressed().end());
    out.keys = keys->get_just_pressed();
}

// Fixture with three forms, one of them not escapable, and the client in the game state, which the
// hotkeys require. Systems, resources and recorders are all set up before the app starts.
struct Hotkeys : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(window_form("FormEquip"), "FORMEQUIP.DFM");
        app.add_form(window_form("FormMap"), "FORMMAP.DFM");
        app.add_form(window_form("FormLadder", false), "FORMLADDER.DFM");
        app.app().insert_state(ClientState::InGame);
        app.app().init_resource<yeln_client::dfm_buff_status_ui::DfmBuffStatusState>();
        app.app().add_message<yeln_net_client::SendWorldMessage>();
        dfm_hotkeys::add_systems(app.app());
        app.app().init_resource<SeenKeys>();
        app.app().add_systems(engine::Update, see_keys);
        app.record<lifecycle::DfmFormToggled>();
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
    }
    // Hands over the toggles seen since the last call and clears them. A bare call therefore
    // throws away what the setup caused, so the next check sees only its own keys.
    std::vector<std::string> toggled() {
        std::vector<std::string> names;
        for (const auto& t : app.recorded<lifecycle::DfmFormToggled>()) names.push_back(t.form_name);
        app.clear_recorded<lifecycle::DfmFormToggled>();
        return names;
    }
    // Presses and releases one key with a frame after each. The release matters: without it the
    // key would still be held when the same letter is typed again.
    void letter(std::string text) {
        app.key_down(screen_test_kit::key_code_for(static_cast<unsigned char>(text[0])), text);
        app.frame();
        app.key_up(screen_test_kit::key_code_for(static_cast<unsigned char>(text[0])));
        app.frame();
    }
    bool shown(std::string_view form) { return app.node(*app.instance(form)).display != engine::Display::None; }
    // The change is only queued by set(); the frame afterwards applies it before the next key is
    // pressed.
    void set_state(ClientState s) {
        app.world().get_resource_mut<engine::NextState<ClientState>>()->set(s);
        app.frame();
    }
};

TEST_F(Hotkeys, LettersToggleTheirFormsInTableOrder) {
    letter("C");  // Shift held: the same key
    EXPECT_EQ(toggled(), std::vector<std::string>{"FORMEQUIP.DFM"});
    // One letter may toggle several forms. Neither of these two was added to the app, so the
    // toggle message does not depend on the form being there.
    letter("v");
    EXPECT_EQ(toggled(), (std::vector<std::string>{"FORMSK2.DFM", "FORMCLASS.DFM"}));
    // Both keys go down before a single frame, so one run has to handle them together. The order
    // of the names, not the order of the presses, is what the check pins down.
    app.key_down(engine::KeyCode::KeyX, std::string("x"));
    app.key_down(engine::KeyCode::KeyB, std::string("b"));
    app.frame();
    EXPECT_EQ(toggled(), (std::vector<std::string>{"FORMBACKPACK.DFM", "FORMOPTIONPLUS.DFM"}));
}

// Tries the same keys behind each gate in turn: a focused text box, a captured keyboard and a
// state other than InGame. Each gate is opened again before the next is closed, and the last
// letter proves that the keys still work.
TEST_F(Hotkeys, GatesStopEveryKey) {
    app.open("FORMEQUIP.DFM");
    toggled();
    // Focus in a text box: no letter, no command, no Escape.
    app.click(*app.control("FORMEQUIP.DFM", "Name"));
    letter("c");
    letter("r");
    app.tap(engine::KeyCode::Escape);
    EXPECT_TRUE(toggled().empty());
    EXPECT_TRUE(app.recorded<yeln_net_client::SendWorldMessage>().empty());
    EXPECT_TRUE(shown("FORMEQUIP.DFM"));
    // A click on empty ground takes the focus out of the box, or the next check would pass because
    // of the wrong gate.
    app.click_at({1275, 715});

    app.world().get_resource_mut<yeln_dfm_client::focus::DfmKeyboardCaptured>()->captured = true;
    letter("c");
    EXPECT_TRUE(toggled().empty());
    app.world().get_resource_mut<yeln_dfm_client::focus::DfmKeyboardCaptured>()->captured = false;

    set_state(ClientState::CharacterSelect);
    letter("c");
    EXPECT_TRUE(toggled().empty());
    set_state(ClientState::InGame);
    letter("c");
    EXPECT_EQ(toggled(), std::vector<std::string>{"FORMEQUIP.DFM"});
}

// With a box focused its keys are its own: no game system sees a letter
// pressed (a walk key held from before is let go), the box gets every
// character, and Enter still reaches the game.
TEST_F(Hotkeys, AFocusedBoxKeepsItsKeysFromEveryGameSystem) {
    app.open("FORMEQUIP.DFM");
    toggled();
    // Returns a copy of the record, so every call shows the state at that moment.
    const auto seen = [&] { return *app.world().get_resource<SeenKeys>(); };
    app.key_down(engine::KeyCode::KeyW, std::string("w"));
    app.frame();
    ASSERT_EQ(seen().codes.size(), 2u) << "held and just pressed, with no box focused";
    const auto box = *app.control("FORMEQUIP.DFM", "Name");
    // W is still down during this click, as no key_up was sent. The box gaining focus must by
    // itself hide the held key.
    app.click(box);
    EXPECT_TRUE(seen().codes.empty()) << "the held walk key stops once the box has the focus";
    app.queue_typed("bcnmol");
    app.frame();
    EXPECT_TRUE(seen().codes.empty());
    EXPECT_TRUE(seen().keys.empty());
    EXPECT_EQ(app.world().get<yeln_dfm_client::widget::DfmEdit>(box)->text, "bcnmol");
    app.key_down(engine::KeyCode::Enter, std::nullopt);
    app.frame();
    // Enter appears twice because it is both pressed and just pressed in this frame. It is let
    // through while the box keeps the letters to itself.
    EXPECT_EQ(seen().codes, (std::vector<engine::KeyCode>{engine::KeyCode::Enter, engine::KeyCode::Enter}));
    EXPECT_TRUE(toggled().empty());
}

// R and T send messages to the world server instead of toggling forms. The record is not cleared
// in between, so the final count of two also proves that two of the four key presses sent nothing.
TEST_F(Hotkeys, SitAndRideSendTheirCommands) {
    letter("r");
    letter("t");  // no mounts: nothing
    auto* pets = app.world().get_resource_mut<yeln_dfm_client::controller::pet::DfmPetState>();
    pets->mounts = {{.instance_id = "m-1", .name = "Horse"}, {.instance_id = "m-2", .name = "Wolf"}};
    // The index counts from zero, so the second mount is chosen and the request must carry "m-2".
    pets->selected = 1;
    letter("t");
    auto* statuses = app.world().get_resource_mut<yeln_client::dfm_buff_status_ui::DfmBuffStatusState>();
    ASSERT_NE(statuses, nullptr);
    // With this entry among the player's own buffs, the next T must send nothing. Otherwise a
    // third message would break the count below.
    statuses->own_buffs.push_back({13112, true, 0.0});
    letter("t");
    const auto& sent = app.recorded<yeln_net_client::SendWorldMessage>();
    ASSERT_EQ(sent.size(), 2u);
    namespace cm = yeln_protocol::client_to_server;
    // The messages are in the order sent: the chat line from R first, then the ride request from
    // T. get_if gives null for another payload type, hence the check before use.
    const auto* chat = std::get_if<cm::Chat>(&sent[0].message.payload);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->channel_key, "normal");
    EXPECT_EQ(chat->text, "/sit");
    const auto* ride = std::get_if<cm::RideMount>(&sent[1].message.payload);
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->instance_id, "m-2");
}

// Each press may do only one thing, so after every Escape the test also checks that the windows
// further down are untouched.
TEST_F(Hotkeys, OneEscapeClosesAListThenTheTopWindowThenOpensTheMenu) {
    app.open("FORMMAP.DFM");
    app.open("FORMEQUIP.DFM");  // raised last: on top
    app.open("FORMLADDER.DFM");  // not escapable: never counts
    toggled();
    const auto combo = *app.control("FORMEQUIP.DFM", "Combo");
    // The list gets its items by hand because the form defines none, and it is clicked open only
    // after frames have run with them.
    app.world().get_mut<DfmComboBox>(combo).write().items = {"a", "b"};
    app.frames(2);
    app.click(combo);
    ASSERT_TRUE(app.world().get<DfmComboBox>(combo)->open);

    app.tap(engine::KeyCode::Escape);  // the list only
    EXPECT_FALSE(app.world().get<DfmComboBox>(combo)->open);
    EXPECT_TRUE(shown("FORMEQUIP.DFM"));
    EXPECT_TRUE(shown("FORMMAP.DFM"));
    EXPECT_TRUE(app.events().closed.empty());

    app.tap(engine::KeyCode::Escape);  // the top window only
    EXPECT_FALSE(shown("FORMEQUIP.DFM"));
    EXPECT_TRUE(shown("FORMMAP.DFM"));
    app.tap(engine::KeyCode::Escape);
    EXPECT_FALSE(shown("FORMMAP.DFM"));
    // Escape closes a window with a closed message and not with a toggle, so the toggle record
    // stays empty until the menu is asked for.
    EXPECT_TRUE(toggled().empty());
    ASSERT_EQ(app.events().closed.size(), 2u);
    // The order shows which window counted as the top one: FORMEQUIP was opened after FORMMAP and
    // goes first. FORMLADDER was opened last of all but is passed over.
    EXPECT_EQ(app.events().closed[0].form_name, "FORMEQUIP.DFM");
    EXPECT_EQ(app.events().closed[1].form_name, "FORMMAP.DFM");

    app.tap(engine::KeyCode::Escape);  // nothing closable left
    // Only the toggle message is checked, since the menu form itself is not part of this fixture.
    // The window that cannot be escaped is still open and does not hold the menu back.
    EXPECT_EQ(toggled(), std::vector<std::string>{"FORMESCMENU.DFM"});
    EXPECT_TRUE(shown("FORMLADDER.DFM"));
}

// Two ways to close a form must end alike: a button recognised by the name CloseButton, and one
// with another name that carries ComponentId 9999. Both hide the form and send closed.
TEST_F(Hotkeys, CloseControlsHideToggledFormsAndSendClosed) {
    app.open("FORMEQUIP.DFM");
    app.click(*app.control("FORMEQUIP.DFM", "CloseButton"));
    app.frame();
    EXPECT_FALSE(shown("FORMEQUIP.DFM"));
    app.open("FORMEQUIP.DFM");
    app.click(*app.control("FORMEQUIP.DFM", "Shut"));
    app.frame();
    EXPECT_FALSE(shown("FORMEQUIP.DFM"));
    // The closed record is kept over both rounds, so the count of two gives one message for each
    // button.
    ASSERT_EQ(app.events().closed.size(), 2u);
    EXPECT_EQ(app.events().closed[1].form_name, "FORMEQUIP.DFM");
}

// The ending is matched with its case: a name already ending in ".DFM" is kept and any other gets
// it added, so "formx.dfm" becomes "formx.dfm.DFM".
TEST(Activation, TargetsBecomeFormFileNames) {
    namespace activation = yeln_dfm_client::controller::activation;
    EXPECT_EQ(activation::form_file_of_target("FORMMAP.DFM"), "FORMMAP.DFM");
    EXPECT_EQ(activation::form_file_of_target("FORMEMOTE"), "FORMEMOTE.DFM");
    EXPECT_EQ(activation::form_file_of_target("formx.dfm"), "formx.dfm.DFM");
}

}  // namespace
