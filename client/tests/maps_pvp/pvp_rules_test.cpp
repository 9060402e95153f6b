// The PvP and realm screens' rules as plain data: what a click on the hero
// form does, the mode button's text, which licence controls show, the mode
// entries' texts and looks, the licence confirmation step by step, and the
// realm rows and clicks.

#include <gtest/gtest.h>

#include "maps_pvp/dfm_pvp_ui.hpp"
#include "maps_pvp/pvp_licence.hpp"
#include "maps_pvp/pvp_mode_list.hpp"
#include "maps_pvp/realm_invasion_ui.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_pvp_ui;
using yeln_dfm_client::controller::dialog::DfmDialogState;
using yeln_dfm_client::controller::player_profile::DfmPlayerProfile;
using yeln_dfm_client::widget::DfmControl;

namespace {

// Sets only the two keys the classifier is tested on and leaves the rest at its defaults. A null
// id stands for a control whose form gives it no ComponentId, so only its name can match.
DfmControl control(std::string name, std::optional<std::uint32_t> id) {
    DfmControl c;
    c.name = std::move(name);
    c.component_id = id;
    return c;
}

// The licence is the profile's pvp_enabled flag. The mode stays a raw byte, so a test can also
// pass a number outside the mode table, such as 200.
DfmPlayerProfile profile(bool licence, std::uint8_t mode) {
    DfmPlayerProfile p;
    p.pvp_enabled = licence;
    p.pvp_mode = mode;
    return p;
}

}  // namespace

// Either key is enough, and the names match in any letter case. When both keys point to a role,
// the name wins: "pklicensebtn" with id 400 is the licence button, although 400 under an unknown
// name means licence-only. "Badge" is no known name, so with 401 it falls through to Other.
TEST(PvpRules, HeroControlsAreFoundByNameOrComponentId) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> id;
        HeroPvpControl role;
    } cases[] = {
        {"BtnSelectAtkType", std::nullopt, HeroPvpControl::ModeButton},
        {"btnselectatktype", 7, HeroPvpControl::ModeButton},
        {"Other", 40, HeroPvpControl::ModeButton},
        {"LISTBOXATKTYPE", std::nullopt, HeroPvpControl::ModeList},
        {"Other", 50, HeroPvpControl::ModeList},
        {"PkLicenseBtn", std::nullopt, HeroPvpControl::LicenceButton},
        {"Other", 300, HeroPvpControl::LicenceButton},
        {"pklicensebtn", 400, HeroPvpControl::LicenceButton},
        {"Badge", 400, HeroPvpControl::LicencedOnly},
        {"Badge", 401, HeroPvpControl::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_hero_control(control(c.name, c.id)), c.role) << c.name;
    // The logo is stricter than the roles above: name and id must both match.
    EXPECT_TRUE(is_decorative_logo(control("button1", 20)));
    EXPECT_FALSE(is_decorative_logo(control("BUTTON1", 20))) << "the logo's name is exact";
    EXPECT_FALSE(is_decorative_logo(control("button1", 21)));
}

// Each case compares the whole state after the click as well as the returned flag. The flag
// doesn't mean that the state differs: the mode button without a licence returns true even when
// the list was closed before and stays closed. It is false only where the click is left
// unanswered, as with the licence button while its box is already open.
TEST(PvpRules, ClicksOnTheModeAndLicenceButtons) {
    const struct {
        const char* what;
        PvpSelectorState before;
        bool licence;
        HeroPvpControl control;
        PvpSelectorState after;
        bool changed;
    } cases[] = {
        {"no licence: the list stays closed", {}, false, HeroPvpControl::ModeButton, {}, true},
        {"no licence, open somehow: closed", {.open = true}, false, HeroPvpControl::ModeButton, {}, true},
        {"licence: opens", {}, true, HeroPvpControl::ModeButton, {.open = true}, true},
        {"licence: closes", {.open = true}, true, HeroPvpControl::ModeButton, {}, true},
        {"licence button asks for peace and closes the list", {.open = true}, false, HeroPvpControl::LicenceButton,
         {.pending_mode = PvpMode::Peace}, true},
        {"licence button while the box is open", {.confirmation_open = true, .pending_mode = PvpMode::Peace}, false,
         HeroPvpControl::LicenceButton, {.confirmation_open = true, .pending_mode = PvpMode::Peace}, false},
        {"licence button with a licence", {.open = true}, true, HeroPvpControl::LicenceButton, {.open = true}, false},
        {"another control", {.open = true}, true, HeroPvpControl::LicencedOnly, {.open = true}, false},
    };
    for (const auto& c : cases) {
        // The cases are const and the click edits its argument, so each one works on a copy.
        PvpSelectorState s = c.before;
        EXPECT_EQ(apply_selector_click(s, c.licence, c.control), c.changed) << c.what;
        EXPECT_EQ(s, c.after) << c.what;
    }
}

// The licence is checked before the mode: mode 6 reads "Alliance Territory" with a licence and
// "Peace" without one. Mode 8 is the last entry of the table, and a number past it falls back to
// peace.
TEST(PvpRules, ModeButtonTextAndLicenceControls) {
    EXPECT_EQ(mode_button_text(profile(true, 6)), "Alliance Territory");
    EXPECT_EQ(mode_button_text(profile(false, 6)), "Peace") << "no licence: peace whatever the profile names";
    EXPECT_EQ(mode_button_text(profile(true, 8)), "All");
    EXPECT_EQ(mode_button_text(profile(true, 200)), "Peace") << "a number outside the table";
    // The two licence controls are opposites, so exactly one of them shows at a time. A null
    // result means the licence has no say over that control, which differs from false, an order to
    // hide it.
    for (const bool licence : {false, true}) {
        EXPECT_EQ(licence_control_shown(HeroPvpControl::LicenceButton, licence), !licence);
        EXPECT_EQ(licence_control_shown(HeroPvpControl::LicencedOnly, licence), licence);
        EXPECT_EQ(licence_control_shown(HeroPvpControl::ModeButton, licence), std::nullopt);
    }
}

// The resource bundle is empty, so the nine labels must come from the built-in texts, in table
// order.
TEST(PvpRules, ModeEntriesTextsAndLooks) {
    const yeln_dfm::DfmResourceBundle empty;
    const char* labels[] = {"Peace", "Party", "Guild", "Legion", "Alliance", "Realm", "Alliance Territory", "Justice",
                            "All"};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(mode_entry_label(empty, i), labels[i]);
    // The font shrinks by character count, not by bytes. "Alliance Territory" has 18 characters
    // and gets 10, while the 36-byte text below has only 12 and keeps 12. Counting bytes would
    // shrink the wrong one.
    EXPECT_EQ(mode_entry_font_size("Alliance Territory"), 10.0f);
    EXPECT_EQ(mode_entry_font_size("Peace"), 12.0f);
    EXPECT_EQ(mode_entry_font_size("\xE5\x92\x8C\xE5\xB9\xB3\xE6\xA8\xA1\xE5\xBC\x8F\xE5\x92\x8C\xE5\xB9\xB3\xE6\xA8\xA1"
                                   "\xE5\xBC\x8F\xE5\x92\x8C\xE5\xB9\xB3"),
              12.0f)
        << "twelve characters in 36 bytes";

    using engine::Interaction;
    // Pressed, hovered and current entries share one caption colour, so only the fourth case
    // proves that an idle entry looks different.
    const struct {
        Interaction interaction;
        bool current;
        EntryLook look;
        std::uint32_t caption;
    } looks[] = {
        {Interaction::Pressed, false, EntryLook::Pressed, yeln_dfm_client::widget::pack_caption_color(255, 215, 112, 255)},
        {Interaction::Hovered, false, EntryLook::Hovered, yeln_dfm_client::widget::pack_caption_color(255, 215, 112, 255)},
        {Interaction::None, true, EntryLook::Current, yeln_dfm_client::widget::pack_caption_color(255, 215, 112, 255)},
        {Interaction::None, false, EntryLook::Other, yeln_dfm_client::widget::pack_caption_color(232, 229, 211, 255)},
    };
    for (const auto& l : looks) {
        EXPECT_EQ(entry_look(l.interaction, l.current), l.look);
        EXPECT_EQ(entry_caption_color(l.look), l.caption);
    }
    EXPECT_EQ(entry_background(EntryLook::Pressed), (engine::gpu::Color{0.23, 0.15, 0.05, 0.94}));
    EXPECT_EQ(entry_background(EntryLook::Other), (engine::gpu::Color{0.01, 0.01, 0.012, 0.78}));
}

// The confirmation, frame by frame, with the box's holder and answer.
struct Licence : ::testing::Test {
    // Starts where a click on the licence button leaves the selector: peace is wanted, but the box
    // hasn't been asked for yet.
    PvpSelectorState state{.pending_mode = PvpMode::Peace};
    DfmDialogState dialog;
    LicenceDialogMemory memory;
    // Plays one frame. State, dialog and memory carry over between calls, so the order of the
    // calls is the scenario. The arguments say what this frame sees: whether the box is on screen,
    // whether a close was reported, and the clock, which matters only to the time-out.
    LicenceStep run(bool shown, bool closed = false, double now = 0.0) {
        return step_licence_confirmation(state, dialog, {.box_closed = closed, .box_shown = shown, .now = now}, memory);
    }
};

// The steps run in a fixed order: ask for the box while it is hidden, dress it once it shows, then
// read the answer. The yes planted before the first step must not count as the player's.
TEST_F(Licence, AcceptSendsPeaceOnceAndClosesTheBox) {
    dialog.confirm_answer = true;  // left over from another dialog
    EXPECT_TRUE(run(false).toggle_box);
    EXPECT_TRUE(state.confirmation_open);
    EXPECT_FALSE(dialog.confirm_answer) << "opening clears a stale answer";
    EXPECT_TRUE(run(true).decorate);
    dialog.confirm_answer = true;
    const auto step = run(true);
    EXPECT_EQ(step.send, PvpMode::Peace);
    EXPECT_TRUE(step.toggle_box);
    EXPECT_EQ(state, PvpSelectorState{});
    EXPECT_FALSE(dialog.message_box_owner) << "the box is free again";
    // The pending mode was cleared with the answer, so a further frame has nothing left to send.
    EXPECT_FALSE(run(false).send);
}

TEST_F(Licence, DeclineOrACloseSendsNothing) {
    run(false);
    run(true);
    dialog.confirm_answer = false;
    auto step = run(true);
    EXPECT_FALSE(step.send);
    // The box is still on screen after a decline, so the step has to ask for the toggle that
    // closes it.
    EXPECT_TRUE(step.toggle_box);
    EXPECT_EQ(state, PvpSelectorState{});

    // Stands for a second click. The memory is the one used for the first request, so anything
    // left in it would show up here.
    state.pending_mode = PvpMode::Peace;
    run(false);
    run(true);
    step = run(false, true);
    EXPECT_FALSE(step.send);
    // A toggle flips the form, so asking for one after the box has closed would open it again.
    EXPECT_FALSE(step.toggle_box) << "already closed";
    EXPECT_EQ(state, PvpSelectorState{});
}

// The box counts as busy when it is on screen or when it has a holder, even a hidden one. The
// request stays pending through both and starts on the first frame when neither is true.
TEST_F(Licence, ABusyBoxWaitsAndAnEarlyAnswerIsNotRead) {
    run(true);
    EXPECT_FALSE(state.confirmation_open) << "another screen shows the box";
    yeln_dfm_client::controller::dialog::claim_message_box(dialog, "party");
    run(false);
    EXPECT_FALSE(state.confirmation_open) << "another screen holds the box";
    yeln_dfm_client::controller::dialog::release_message_box(dialog, "party");
    EXPECT_TRUE(run(false).toggle_box);
    // The last holder's close and answer come before our box ever showed.
    dialog.confirm_answer = false;
    // This close is reported before the box was seen on screen in this request, so it belongs to
    // the last holder. Taking it as ours would drop the request before the player saw the prompt.
    EXPECT_FALSE(run(false, true).send);
    EXPECT_TRUE(state.confirmation_open) << "not our close";
    EXPECT_TRUE(run(true).decorate);
}

// The wait is measured from the step that asked for the box, here at 10.0, not from zero. Giving
// up also frees the holder, or other screens would keep waiting for a box that nobody uses.
TEST_F(Licence, ABoxThatNeverShowsIsGivenUpOnce) {
    EXPECT_TRUE(run(false, false, 10.0).toggle_box);
    EXPECT_FALSE(run(false, false, 10.0 + LICENCE_BOX_TIMEOUT_SECS - 0.5).timed_out);
    const auto step = run(false, false, 10.0 + LICENCE_BOX_TIMEOUT_SECS);
    EXPECT_TRUE(step.timed_out);
    EXPECT_EQ(state, PvpSelectorState{});
    EXPECT_FALSE(dialog.message_box_owner);
    EXPECT_FALSE(run(false, false, 100.0).timed_out) << "said once";
}

// Destination numbers are checked at both ends: 6 is the last known realm, while 9 and -1 get the
// fallback text instead of reading outside the table.
TEST(RealmRules, RowsAndClicks) {
    using namespace realm_invasion_ui;
    EXPECT_EQ(destination_row_text(2, true), "Mediterrania  \u2014  Current realm");
    EXPECT_EQ(destination_row_text(6, false), "New World");
    EXPECT_EQ(destination_row_text(9, false), "Unknown Realm");
    EXPECT_EQ(destination_row_text(-1, false), "Unknown Realm");
    EXPECT_EQ(destination_caption_color(true), yeln_dfm_client::widget::pack_caption_color(166, 166, 154, 255));
    EXPECT_EQ(destination_background(engine::Interaction::Pressed, true),
              (engine::gpu::Color{0.11, 0.105, 0.085, 0.82}))
        << "the own row keeps its colour";
    EXPECT_EQ(destination_background(engine::Interaction::Hovered, false), (engine::gpu::Color{0.2, 0.16, 0.08, 0.93}));

    // A row invades only if its tag is a known realm other than the player's own. Tag 2 with own
    // realm 2 does nothing, but with own realm 9, which no row carries, the same tag closes the
    // form and invades 2. The close button closes without a target.
    const struct {
        const char* what;
        std::optional<std::uint32_t> id, tag;
        std::int32_t own;
        bool close;
        std::optional<std::int32_t> invade;
    } clicks[] = {
        {"another realm", 9100, 1, 2, true, 1},
        {"the own realm", 9100, 2, 2, false, std::nullopt},
        {"own realm outside the table: every row works", 9100, 2, 9, true, 2},
        {"a tag outside the table", 9100, 7, 2, false, std::nullopt},
        {"a row without a tag", 9100, std::nullopt, 2, false, std::nullopt},
        {"the close button", 9199, std::nullopt, 2, true, std::nullopt},
        {"another control", 12, 1, 2, false, std::nullopt},
    };
    for (const auto& c : clicks) {
        const auto click = realm_click(c.id, c.tag, c.own);
        EXPECT_EQ(click.close, c.close) << c.what;
        EXPECT_EQ(click.invade, c.invade) << c.what;
    }
}
