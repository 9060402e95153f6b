// The HUD forms spawned at start-up show only in the world; the compact
// hotbar gives way to the classic bars.
#include <gtest/gtest.h>

#include "../forms/form_test_kit.hpp"
#include "skills/dfm_hotkey_ui.hpp"

using namespace yeln_client;
using client_state::ClientState;
using form_test_kit::DfmObject;

namespace {

DfmObject hud_form(const char* name) {
    return DfmObject(name, "TFORM").num("Width", 200).num("Height", 40).child(DfmObject("Inner", "GUIPANEL"));
}

// Runs the HUD systems on small forms, three of the HUD and one login form. The state is Splash
// and the systems are added before start(), so the rule already has a state to read when the forms
// first appear.
struct HudApp {
    form_test_kit::FormApp forms;
    HudApp() {
        forms.add_form(hud_form("FormChat"), "FORMCHAT.DFM");
        forms.add_form(hud_form("FormNewHotkey"), "FORMNEWHOTKEY.DFM");
        forms.add_form(hud_form("FormHero"), "FORMHERO.DFM");
        forms.add_form(hud_form("FormLogin"), "FORMLOGIN.DFM");
        forms.app().insert_resource(engine::State<ClientState>(ClientState::Splash));
        dfm_hotkey_ui::add_systems(forms.app());
        forms.start();
    }
    // Overwrites the state resource and runs one frame, so the tests see what the systems make of
    // the current value, without a queued state transition.
    void enter(ClientState state) {
        forms.world().insert_resource(engine::State<ClientState>(state));
        forms.frame();
    }
    // A form with no live instance fails the expectation here and then reads as hidden, so an
    // EXPECT_FALSE on the result cannot pass merely because the form is missing.
    bool shown(std::string_view form) {
        const auto root = forms.instance(form);
        EXPECT_TRUE(root) << form;
        return root && forms.node(*root).display != engine::Display::None;
    }
};

}  // namespace

TEST(HudFormDisplay, WhichFormsShowWhere) {
    // An empty shown is a third answer beside true and false: the rule has no say over that form.
    struct Case {
        const char* form;
        bool in_game, classic_bars;
        std::optional<bool> shown;
    };
    // Letter case does not matter, but the name must be bare: with the INTERFACE prefix the same
    // chat form gets no verdict.
    const Case cases[] = {
        {"FORMCHAT.DFM", false, false, false},     {"formchat.dfm", true, false, true},
        {"FORMTARGET.DFM", true, true, {}},        {"FORMNEWHOTKEY.DFM", true, false, true},
        {"FORMNEWHOTKEY.DFM", true, true, false},  {"FORMNEWHOTKEY.DFM", false, false, false},
        {"FORMLOGIN.DFM", false, false, {}},       {"FORMLOADING.DFM", true, false, {}},
        {"INTERFACE\\FORMCHAT.DFM", true, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfm_hotkey_ui::hud_form_shown(c.form, c.in_game, c.classic_bars), c.shown)
            << c.form << " in game " << c.in_game << " classic " << c.classic_bars;
}

TEST(HudFormDisplay, SpawnedHudStaysHiddenUntilTheWorldAndHidesAgainOnLeaving) {
    HudApp t;
    // The loader spawns the HUD shown; from the first frame on it is hidden before the world.
    for (const char* form : {"FORMCHAT.DFM", "FORMNEWHOTKEY.DFM", "FORMHERO.DFM"}) EXPECT_FALSE(t.shown(form)) << form;
    // The login form is opened by hand and must stay visible while the chat is hidden, which shows
    // that the rule leaves forms without a verdict alone.
    t.forms.toggle("FORMLOGIN.DFM");
    t.enter(ClientState::LoginScreen);
    EXPECT_TRUE(t.shown("FORMLOGIN.DFM"));
    EXPECT_FALSE(t.shown("FORMCHAT.DFM"));

    t.enter(ClientState::InGame);
    for (const char* form : {"FORMCHAT.DFM", "FORMNEWHOTKEY.DFM", "FORMHERO.DFM"}) EXPECT_TRUE(t.shown(form)) << form;

    // Only the flag changes here, not the client state, so the systems must react to either one.
    t.forms.world().get_resource_mut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>()->classic_bars = true;
    t.forms.frame();
    EXPECT_FALSE(t.shown("FORMNEWHOTKEY.DFM"));
    EXPECT_TRUE(t.shown("FORMCHAT.DFM"));

    t.enter(ClientState::CharacterSelect);
    for (const char* form : {"FORMCHAT.DFM", "FORMNEWHOTKEY.DFM", "FORMHERO.DFM"}) EXPECT_FALSE(t.shown(form)) << form;
}
