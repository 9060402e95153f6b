/*
 * Checks the language button that is added to the login form: where it is placed, the order it
 * steps through the languages, and that each choice is saved. A click is written as a message, the
 * toggle system changes the login preferences, and the other systems carry the new language to the
 * caption fonts and to the button's label. The label follows a frame later than the preference, so
 * the tests run an extra frame before reading it. The placement rule is also tested alone, without
 * an app.
 */
#include <gtest/gtest.h>

#include "../forms/form_test_kit.hpp"
#include "hud/dfm_language_ui.hpp"
#include "../support/temp_user_dir.hpp"

using namespace yeln_client;
using form_test_kit::DfmObject;
using yeln_dfm::DfmLanguageCode;
using yeln_dfm_client::controller::login::DfmLoginPreferences;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

// The temporary user directory is declared before the app, so it is set up first and removed last;
// the preferences that the app saves are read back from it.
struct LanguageApp {
    test_support::TempUserDir user;
    form_test_kit::FormApp forms;
    explicit LanguageApp(DfmObject login) {
        forms.add_form(std::move(login), "FORMLOGIN.DFM");
        auto& app = forms.app();
        // The font resource must exist before the systems run, since the current caption language
        // is kept in it.
        app.insert_resource(yeln_dfm_client::tahoma_font::DfmTahomaFonts{});
        app.add_systems(engine::Update, dfm_language_ui::ensure_login_language_button);
        app.add_systems(engine::Update, dfm_language_ui::tick_login_language_toggle);
        app.add_systems(engine::Update, dfm_language_ui::sync_language_from_login_preferences);
        forms.start();
        // The button can only be attached once the login form is open, so the form is opened first
        // and given two frames.
        forms.toggle("FORMLOGIN.DFM");
        forms.frame();
        forms.frame();
    }
    engine::World& world() { return forms.world(); }
    // Returns the first marked entity, or nothing if the form has not received its button.
    std::optional<engine::Entity> button() {
        for (auto [e, marker] : engine::query<engine::Entity, const dfm_language_ui::DfmLanguageButton&>(world())) {
            (void)marker;
            return e;
        }
        return std::nullopt;
    }
    // The text sits on a child of the button, not on the button itself. An empty result means that
    // the button or its caption was not found.
    std::string label() {
        const auto b = button();
        if (!b) return "";
        for (const auto child : *world().get<engine::Children>(*b))
            if (const auto* caption = world().get<yeln_dfm_client::widget::DfmCaption>(child)) return caption->text;
        return "";
    }
    // A completed click on the button, as the widgets report it: no mouse
    // release needs to be seen in the frame the message is read.
    void click() {
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{"FORMLOGIN", "GUIButton", "ButtonLanguage", 9091, std::nullopt, *forms.instance("FORMLOGIN.DFM"), *button()});
        forms.frame();
        forms.frame();  // the label follows on the next run of the button system
    }
    DfmLanguageCode saved() { return world().get_resource<DfmLoginPreferences>()->language_code(); }
};

// Only the exit button is added, because its position and size decide where the language button
// goes.
DfmObject login_with_exit(double left, double width, double height) {
    return DfmObject("FormLogin", "TFORM").num("Width", 1024).num("Height", 768)
        .child(DfmObject("ButtonExit", "GUIBUTTON").num("Left", left).num("Top", 650).num("Width", width).num("Height", height));
}

}  // namespace

TEST(LanguageButton, PlacementAfterTheExitButton) {
    using dfm_language_ui::AnchorCandidate;
    using dfm_language_ui::ButtonPlacement;
    // The new button starts 4 px after the anchor's right edge, keeps the anchor's top, and is 40
    // wide. For example, 700 + 50 + 4 = 754, while 900 + 100 + 4 = 1004 is capped at 980. With no
    // anchor at all a fixed place is used.
    const struct Case {
        std::vector<AnchorCandidate> controls;
        ButtonPlacement expected;
    } cases[] = {
        {{}, {980, 655, 40, 28}},
        {{{"ButtonExit", 900, 650, 100, 20, true}}, {980, 650, 40, 28}},  // capped, at least 28 high
        {{{"buttonquit", 700, 600, 50, 34, true}}, {754, 600, 40, 34}},
        // The right-most anchor wins; hidden ones and ones without pixel sizes do not count.
        {{{"ButtonCancel", 100, 10, 20, 20, true}, {"ButtonQuit", 500, 20, 20, 20, true},
          {"ButtonExit", 800, 30, 20, 20, false}, {"ButtonExit", 900, 30, std::nullopt, 20, true},
          {"Other", 950, 40, 20, 20, true}},
         {524, 20, 40, 28}},
    };
    for (const auto& c : cases) EXPECT_EQ(dfm_language_ui::language_button_placement(c.controls), c.expected);
}

TEST(LanguageButton, CyclesThroughTheNineLanguagesAndSavesEachChoice) {
    LanguageApp t(login_with_exit(900, 100, 20));
    ASSERT_TRUE(t.button());
    const auto& node = t.forms.node(*t.button());
    // The same capped placement as in the table, now reached through the real form: 1004 becomes
    // 980, and the height of 20 becomes 28.
    EXPECT_EQ(node.left, engine::px(980));
    EXPECT_EQ(node.height, engine::px(28));
    EXPECT_EQ(t.label(), "EN");

    const std::vector<std::string> labels = {"FR", "DE", "ES", "PL", "RU", "TH", "TW", "CN", "EN"};
    // Paired with the labels by position. The numbers do not rise in click order: TH is 8, but TW
    // after it is 5 and CN is 6.
    const std::vector<std::uint8_t> caption_languages = {1, 2, 3, 4, 7, 8, 5, 6, 0};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        t.click();
        EXPECT_EQ(t.label(), labels[i]);
        EXPECT_EQ(t.world().get_resource<yeln_dfm_client::tahoma_font::DfmTahomaFonts>()->language, caption_languages[i]);
        // Loaded afresh from the file on every step, so a choice that was changed only in memory
        // would fail.
        const auto on_disk = DfmLoginPreferences::load_from(t.user.login_prefs());
        ASSERT_TRUE(on_disk);
        EXPECT_EQ(on_disk->language_code(), t.saved());
    }
    EXPECT_EQ(t.saved(), DfmLanguageCode::eng);
}

TEST(LanguageButton, OtherFormsAndControlsDoNotSwitch) {
    LanguageApp t(login_with_exit(900, 100, 20));
    // Set directly on the resource, without a click, so the label must follow the preference and
    // not just the button.
    t.world().get_resource_mut<DfmLoginPreferences>()->set_language_code(DfmLanguageCode::chn);
    auto& messages = *t.world().get_resource_mut<engine::Messages<DfmControlActivated>>();
    // The right button name and number but on another form; the next message has the right form
    // but another button. Neither may switch the language.
    messages.write(DfmControlActivated{"FORMCHAT", "GUIButton", "ButtonLanguage", 9091, std::nullopt, engine::Entity{}, engine::Entity{}});
    messages.write(DfmControlActivated{"FORMLOGIN", "GUIButton", "ButtonLogin", 30, std::nullopt, engine::Entity{}, engine::Entity{}});
    t.forms.frame();
    EXPECT_EQ(t.saved(), DfmLanguageCode::chn);
    t.forms.frame();
    EXPECT_EQ(t.label(), "CN");
    // A real click still works afterwards, and it wraps from the last language back to the first.
    t.click();
    EXPECT_EQ(t.label(), "EN");
}
