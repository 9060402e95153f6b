// The PvP selector and the realm teleporter in a headless app on forms built
// in code: the chain sees the entries it spawns in the same frame, a mode
// click sends one request, the licence is confirmed, declined or waited for
// in the shared message box, the icons are looked up once, and the
// teleporter opens, sends one invasion and closes once.

#include <gtest/gtest.h>

#include <algorithm>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "../support/entities_with.hpp"
#include "pvp_fixture.hpp"
#include "core/client_state.hpp"
#include "engine/log/log.hpp"
#include "maps_pvp/dfm_pvp_ui.hpp"
#include "maps_pvp/pvp_licence.hpp"
#include "maps_pvp/pvp_mode_list.hpp"
#include "maps_pvp/realm_invasion_ui.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_pvp_ui;
using screen_test_kit::DfmObject;
using test_support::entities_with;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
using yeln_dfm_client::widget::DfmCaption;
namespace c2s = yeln_protocol::client_to_server;
namespace dialogs = yeln_dfm_client::controller::dialog;

namespace {

using namespace pvp_fixture;

// One plain 32 by 32 image serves for every icon, since the tests check which files are found and
// not what they look like.
std::string dds() {
    const auto bytes = yeln_fixture::RgbaCanvas(32, 32, {200, 40, 40, 255}).dds();
    return std::string(bytes.begin(), bytes.end());
}

// How often the licence controls' nodes were marked changed.
struct LicenceNodeChanges {
    int count = 0;
};
// Watches ids 300 and 400, the licence button and the badge of the hero form. It counts marks and
// not new values, so a system that rewrites the same display each frame is caught too.
void count_licence_node_changes(
    engine::Query<const yeln_dfm_client::widget::DfmControl&, engine::Changed<engine::Node>> changed,
    engine::ResMut<LicenceNodeChanges> changes) {
    for (const auto& c : changed)
        if (c.component_id == 300u || c.component_id == 400u) ++changes.bypass_change_detection().count;
}

// A headless app with the three forms, both plugins and recorders for what they send. Tests set
// the profile or the selector state, or click a control, then run frames and read the forms and
// the recorded messages. Files, forms, plugins and recorders are all in place before the app
// starts.
struct PvpScreen {
    screen_test_kit::ScreenApp app;
    explicit PvpScreen(bool icons = true) {
        if (icons) {
            // Icon 7 is nowhere; icon 3 only in the third place looked at.
            for (int n : {1, 2, 4, 5, 6, 8, 9})
                app.add_file("INTERFACE\\GCGENERAL\\PKTYPE0" + std::to_string(n) + ".DDS", dds());
            app.add_file("INTERFACE\\PKTYPE03.DDS", dds());
        }
        // The icons are optional, but the forms are always added. The message box is among them,
        // which is why the time-out test builds an app of its own.
        app.add_form(hero_form(), "FORMHERO.DFM");
        app.add_form(message_box_form(), "FORMMESSAGEBOX.DFM");
        app.add_form(multiuse_form(), "FORMNEWMULTIUSE.DFM");
        auto& a = app.app();
        a.insert_state(client_state::ClientState::InGame);
        a.init_resource<yeln_dfm_client::form::DfmSharedResources>();
        a.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
        a.add_plugins(dfm_pvp_ui::plugin, realm_invasion_ui::plugin);
        app.record<yeln_net_client::SendWorldMessage>();
        app.record<DfmFormToggled>();
        a.init_resource<LicenceNodeChanges>();
        a.add_systems(engine::Last, count_licence_node_changes);
        app.start();
        app.resize(1280, 720);
        app.frames(2);
        // The form may already be up after the two frames, so it is opened only if it has no
        // instance yet.
        if (!app.instance("FORMHERO.DFM")) app.open("FORMHERO.DFM");
    }
    engine::World& world() { return app.world(); }
    PvpSelectorState& state() { return *world().get_resource_mut<PvpSelectorState>(); }
    // Writes the profile directly, in place of an update from the server. The mode is always
    // written too, so a call without one also sets it back to 0, peace.
    void licence(bool on, std::uint8_t mode = 0) {
        auto& p = *world().get_resource_mut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        p.pvp_enabled = on;
        p.pvp_mode = mode;
    }
    // The control must exist: the optional is dereferenced unchecked, so a wrong name or a closed
    // hero form breaks the test here.
    engine::Entity hero(std::string_view name) { return *app.control("FORMHERO.DFM", name); }
    // Some controls hold their caption themselves and others in a child, so the control is tried
    // first and then its direct children; the first caption found wins. The pointer leads into the
    // world, so use it before running more frames.
    const DfmCaption* caption_of(engine::Entity control) {
        if (const auto* c = world().get<DfmCaption>(control)) return c;
        if (const auto* kids = world().get<engine::Children>(control))
            for (const auto child : *kids)
                if (const auto* c = world().get<DfmCaption>(child)) return c;
        return nullptr;
    }
    std::string text_of(std::optional<engine::Entity> control) {
        const auto* c = control ? caption_of(*control) : nullptr;
        // A missing control or caption gives a text that no label uses, so a comparison fails with
        // a readable message instead of a crash.
        return c ? c->text : "<none>";
    }
    // A form can have an instance and still be hidden, so it counts as shown only if its root node
    // is displayed as well.
    bool shown(std::string_view form) {
        const auto e = app.instance(form);
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
    // The recorder keeps messages for the whole test, so these are totals and not the requests of
    // the last frame. An unchanged size after more frames means that nothing new was sent.
    std::vector<c2s::SetPvpMode> mode_requests() {
        std::vector<c2s::SetPvpMode> out;
        for (const auto& m : app.recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* r = std::get_if<c2s::SetPvpMode>(&m.message.payload)) out.push_back(*r);
        return out;
    }
    std::vector<c2s::InvadeRealm> invasions() {
        std::vector<c2s::InvadeRealm> out;
        for (const auto& m : app.recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* r = std::get_if<c2s::InvadeRealm>(&m.message.payload)) out.push_back(*r);
        return out;
    }
    // Counts requests to flip a form, whether or not they had an effect. The closes counted below
    // are what really happened to it.
    std::size_t toggles_of(std::string_view form) {
        std::size_t n = 0;
        for (const auto& t : app.recorded<DfmFormToggled>()) n += t.form_name == form;
        return n;
    }
    std::size_t closes_of(std::string_view form) {
        std::size_t n = 0;
        for (const auto& c : app.events().closed) n += c.form_name == form;
        return n;
    }
    // The entry buttons in child order.
    std::vector<engine::Entity> entries() {
        // Stays empty when there is no entries root or it has no children, which the tests read as
        // a closed list.
        std::vector<engine::Entity> out;
        for (const auto root : entities_with<PvpSelectorEntriesRoot>(world()))
            if (const auto* kids = world().get<engine::Children>(root)) out.assign(kids->begin(), kids->end());
        return out;
    }
};

}  // namespace

// The single frame is the point: spawning the entries, labelling them and lighting the current one
// must all be done when it ends. With a second frame, a chain that dressed its entries one frame
// late would pass as well.
TEST(PvpSelector, TheChainDressesTheEntriesItSpawnsInTheSameFrame) {
    PvpScreen s;
    s.licence(true, 2);
    s.state().open = true;
    s.app.frames(1);
    const auto rows = s.entries();
    ASSERT_EQ(rows.size(), 9u);
    const char* labels[] = {"Peace", "Party", "Guild", "Legion", "Alliance", "Realm", "Alliance Territory", "Justice",
                            "All"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(s.world().get<PvpModeButton>(rows[i])->mode, PVP_MODES[i].first);
        EXPECT_EQ(s.text_of(rows[i]), labels[i]);
    }
    // Built with the current-mode colour, then lit by the visuals in the same frame.
    EXPECT_EQ(s.caption_of(rows[2])->color, yeln_dfm_client::widget::pack_caption_color(255, 215, 112, 255));
    // The profile's mode is 2, so row 2, Guild, has the lit colour and row 0 the plain one. Row 6
    // is the long "Alliance Territory", hence its smaller font.
    EXPECT_EQ(s.caption_of(rows[0])->color, yeln_dfm_client::widget::pack_caption_color(232, 229, 211, 255));
    EXPECT_EQ(s.caption_of(rows[6])->font_size, 10.0f);
    EXPECT_EQ(s.caption_of(rows[0])->font_size, 12.0f);
    EXPECT_FALSE(s.app.control("FORMHERO.DFM", "OldRow")) << "the form's own rows make way";
    // The list hangs below the faceplate over the party frame: it draws above every form band.
    for (const auto root : entities_with<PvpSelectorEntriesRoot>(s.world())) {
        const auto* z = s.world().get<engine::GlobalZIndex>(root);
        ASSERT_NE(z, nullptr) << "the mode list stays in the hero form's band, under later HUD forms";
        EXPECT_EQ(z->value, yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z);
    }
    EXPECT_EQ(s.text_of(s.hero("BtnSelectAtkType")), "Guild");
}

// Walks one hero form through a press without a licence, the licence arriving, the list opening
// and closing by its button, and the form closing under an open list.
TEST(PvpSelector, ModeButtonLicenceControlsAndTheClosingHeroForm) {
    PvpScreen s;
    const auto mode_button = s.hero("BtnSelectAtkType");
    // The profile names mode 6 although there is no licence, so the "Peace" read below comes from
    // the missing licence and not from the mode.
    s.licence(false, 6);
    s.app.click(mode_button);
    s.app.frames(1);
    EXPECT_FALSE(s.state().open) << "no licence: the list stays closed";
    // Reads the message lines afresh at each call and counts exact matches, so a repeated notice
    // would give 2.
    const auto said = [&] {
        const auto& lines = s.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
        return std::count(lines.begin(), lines.end(), MODE_NEEDS_LICENCE);
    };
    EXPECT_EQ(said(), 1) << "and the press says why";
    EXPECT_EQ(s.text_of(mode_button), "Peace");
    EXPECT_EQ(s.app.node(s.hero("pklicensebtn")).display, engine::Display::Flex);
    EXPECT_EQ(s.app.node(s.hero("Badge")).display, engine::Display::None);

    s.licence(true, 6);
    s.app.frames(1);
    EXPECT_EQ(s.text_of(mode_button), "Alliance Territory");
    EXPECT_EQ(s.app.node(s.hero("pklicensebtn")).display, engine::Display::None);
    EXPECT_EQ(s.app.node(s.hero("Badge")).display, engine::Display::Flex);
    // Steady frames leave the controls' nodes and the caption unmarked.
    s.app.frames(1);
    const int before = s.world().get_resource<LicenceNodeChanges>()->count;
    s.app.frames(3);
    EXPECT_EQ(s.world().get_resource<LicenceNodeChanges>()->count, before);

    s.app.click(mode_button);
    s.app.frames(1);
    EXPECT_TRUE(s.state().open);
    EXPECT_EQ(s.entries().size(), 9u);
    EXPECT_EQ(said(), 1) << "with a licence the list answers";
    s.app.click(mode_button);
    s.app.frames(1);
    EXPECT_FALSE(s.state().open);
    EXPECT_TRUE(s.entries().empty());

    // Opens the list through the state and not by a click, so that only the closing of the hero
    // form can be what shuts it.
    s.state().open = true;
    s.app.frames(1);
    s.app.toggle("FORMHERO.DFM");
    s.app.frames(2);
    EXPECT_FALSE(s.state().open) << "closing the hero form closes the list";
    s.app.open("FORMHERO.DFM");
    s.app.frames(1);
    // The state was reset at the close, so the reopened form must come up without the old entries.
    EXPECT_TRUE(s.entries().empty());
}

TEST(PvpSelector, APressedEntrySendsItsModeOnceAndClosesTheList) {
    PvpScreen s;
    s.licence(true, 0);
    s.state().open = true;
    s.app.frames(2);
    // Entries follow the mode table, so index 3 is Legion, the mode expected in the request.
    s.app.click(s.entries()[3]);
    s.app.frames(2);
    ASSERT_EQ(s.mode_requests().size(), 1u);
    EXPECT_EQ(s.mode_requests()[0].mode, PvpMode::Legion);
    EXPECT_FALSE(s.state().open);
    EXPECT_TRUE(s.entries().empty());

    // A licence lost while the list is open takes the list away: nothing is pressed or sent.
    s.state().open = true;
    s.app.frames(2);
    // The list is still open when the licence goes, so the entries must leave by the next frame,
    // with no click. The total stays at the one request sent above.
    s.licence(false);
    s.app.frames(1);
    EXPECT_TRUE(s.entries().empty());
    EXPECT_EQ(s.mode_requests().size(), 1u);
}

// The capture is made before the screen, so it also hears warnings logged while the app starts.
TEST(PvpSelector, IconsAreLookedUpOnceAndAMissingOneWarnsOnce) {
    engine::log::Capture logs;
    PvpScreen s;
    s.licence(true);
    // Opens and closes the list twice, because the second opening is what would repeat the
    // lookups. The miss has to be remembered like the hits, or icon 7 would be searched for and
    // warned about again.
    for (int round = 0; round < 2; ++round) {
        s.state().open = true;
        s.app.frames(1);
        s.state().open = false;
        s.app.frames(1);
    }
    const auto& cache = *s.world().get_resource<PvpUiTextureCache>();
    // Seven icons lie in the first folder and icon 3 in another, which makes eight; the ninth is
    // the missing one.
    EXPECT_EQ(cache.loaded.size(), 8u);
    EXPECT_TRUE(cache.loaded.contains(3)) << "found in the third place";
    EXPECT_EQ(cache.missing, std::set<std::uint8_t>{7});
    EXPECT_EQ(logs.count_containing("PvP mode icon is missing: PKTYPE07.DDS"), 1u);

    s.state().open = true;
    s.app.frames(1);
    const auto rows = s.entries();
    ASSERT_EQ(rows.size(), 9u);
    // Counts the image children of a row. Icon numbers run one ahead of the rows: row 6 wants icon
    // 7 and has no image, while row 2 wants icon 3 and has one. A missing icon leaves the row
    // itself in place.
    const auto icons = [&](engine::Entity row) {
        std::size_t n = 0;
        for (const auto child : *s.world().get<engine::Children>(row)) n += s.world().get<engine::ImageNode>(child) != nullptr;
        return n;
    };
    EXPECT_EQ(icons(rows[6]), 0u) << "Alliance Territory has no icon";
    EXPECT_EQ(icons(rows[2]), 1u);
}

// The marker shows that the control has been handled, and the pick setting makes the pointer pass
// it by. The hover then proves the effect: the logo reports no interaction even with the pointer
// on it.
TEST(PvpSelector, TheDecorativeLogoIsMadeInertOncePerControl) {
    PvpScreen s;
    const auto logo = s.hero("button1");
    EXPECT_TRUE(s.world().get<PvpDecorativeLogoLocked>(logo));
    EXPECT_EQ(*s.world().get<engine::Pickable>(logo), engine::Pickable::ignore());
    s.app.hover(logo);
    EXPECT_EQ(*s.world().get<engine::Interaction>(logo), engine::Interaction::None);
}

// Adds the two player actions of the licence flow. Both run two frames after the click, so that
// the request or the answer has been worked through when they return.
struct PvpLicence : ::testing::Test {
    PvpScreen s;
    void press_licence() {
        s.app.click(s.hero("pklicensebtn"));
        s.app.frames(2);
    }
    void answer(const char* button) {
        // Looks the button up in the message box, because the hero form has a "button1" of its
        // own, the logo.
        s.app.click(*s.app.control("FORMMESSAGEBOX.DFM", button));
        s.app.frames(2);
    }
};

TEST_F(PvpLicence, AcceptSendsOnePeaceRequestAndClosesTheBox) {
    press_licence();
    ASSERT_TRUE(s.shown("FORMMESSAGEBOX.DFM"));
    EXPECT_TRUE(s.state().confirmation_open);
    EXPECT_EQ(s.text_of(s.app.control("FORMMESSAGEBOX.DFM", "Info1")), std::string(LICENCE_PROMPT));
    EXPECT_EQ(s.text_of(s.app.control("FORMMESSAGEBOX.DFM", "button1")), "OK");
    EXPECT_EQ(s.text_of(s.app.control("FORMMESSAGEBOX.DFM", "button2")), "Cancel");
    answer("button1");
    ASSERT_EQ(s.mode_requests().size(), 1u);
    EXPECT_EQ(s.mode_requests()[0].mode, PvpMode::Peace);
    EXPECT_FALSE(s.shown("FORMMESSAGEBOX.DFM"));
    EXPECT_EQ(s.state(), PvpSelectorState{});
    // Extra frames with the box gone: an answer read twice would raise the count here.
    s.app.frames(3);
    EXPECT_EQ(s.mode_requests().size(), 1u);
}

// Either way out must leave the selector as new, or the next press of the licence button would be
// ignored as if the box were still open.
TEST_F(PvpLicence, DeclineAndEscapeSendNothing) {
    press_licence();
    answer("button2");
    EXPECT_FALSE(s.shown("FORMMESSAGEBOX.DFM"));
    EXPECT_EQ(s.state(), PvpSelectorState{});

    press_licence();
    ASSERT_TRUE(s.shown("FORMMESSAGEBOX.DFM")) << "the licence button works again";
    s.app.tap(engine::KeyCode::Escape);
    s.app.frames(2);
    // The test doesn't insist that Escape closes the box. If it is still up, it is toggled shut
    // from outside, and the expectations below hold for both ways.
    if (s.shown("FORMMESSAGEBOX.DFM")) {
        s.app.toggle("FORMMESSAGEBOX.DFM");  // its own close control
        s.app.frames(2);
    }
    EXPECT_EQ(s.state(), PvpSelectorState{});
    EXPECT_TRUE(s.mode_requests().empty());
}

// Another screen holds and shows the box when the licence button is pressed. The request has to
// wait, then open the box for itself once it is free, without taking the other screen's yes for
// its own answer.
TEST_F(PvpLicence, ABusyBoxWaitsAndItsStaleAnswerIsNeverRead) {
    auto& dialog = *s.world().get_resource_mut<dialogs::DfmDialogState>();
    dialogs::claim_message_box(dialog, "party");
    s.app.toggle("FORMMESSAGEBOX.DFM");
    s.app.frames(2);
    // Taken after the other screen's own toggle, so any rise from here on would come from the
    // licence request.
    const std::size_t before = s.toggles_of("FORMMESSAGEBOX.DFM");
    press_licence();
    EXPECT_FALSE(s.state().confirmation_open);
    EXPECT_EQ(s.toggles_of("FORMMESSAGEBOX.DFM"), before);
    // The other screen's box is answered yes and closed.
    auto& d = *s.world().get_resource_mut<dialogs::DfmDialogState>();
    // Set on both sides of the release, so a stale yes is in place whatever the release does with
    // the answer.
    d.confirm_answer = true;
    dialogs::release_message_box(d, "party");
    d.confirm_answer = true;
    s.app.toggle("FORMMESSAGEBOX.DFM");
    // Leaves time for the old box to close and for the waiting request to open and dress its own.
    s.app.frames(4);
    EXPECT_TRUE(s.state().confirmation_open);
    EXPECT_TRUE(s.shown("FORMMESSAGEBOX.DFM"));
    EXPECT_TRUE(s.mode_requests().empty()) << "the stale yes is not the player's";
    // A box that another screen left with a hidden button shows both again.
    s.world().get_mut<engine::Node>(*s.app.control("FORMMESSAGEBOX.DFM", "button2")).write().display =
        engine::Display::None;
    s.app.frames(1);
    EXPECT_EQ(s.app.node(*s.app.control("FORMMESSAGEBOX.DFM", "button2")).display, engine::Display::Flex);
}

// Three things have to go together: the request, the hold on the box and the box itself. A hold
// left behind would keep the other screens waiting, since a held box counts as busy even when
// hidden.
TEST_F(PvpLicence, LeavingTheWorldDropsTheRequestAndFreesTheBox) {
    press_licence();
    ASSERT_TRUE(s.state().confirmation_open);
    s.world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(
        client_state::ClientState::CharacterSelect);
    s.app.frames(3);
    EXPECT_EQ(s.state(), PvpSelectorState{});
    EXPECT_FALSE(s.world().get_resource<dialogs::DfmDialogState>()->message_box_owner);
    EXPECT_FALSE(s.shown("FORMMESSAGEBOX.DFM"));
    EXPECT_TRUE(s.mode_requests().empty());
}

// This app has no message box form, so the request opens a confirmation that can never show. Only
// the clock can end it.
TEST(PvpLicenceWithoutBox, TheRequestIsGivenUpAfterATimeOut) {
    engine::log::Capture logs;
    screen_test_kit::ScreenApp app;
    app.add_form(hero_form(), "FORMHERO.DFM");
    app.app().init_resource<yeln_dfm_client::form::DfmSharedResources>();
    app.app().add_plugins(dfm_pvp_ui::plugin);
    app.start();
    app.frames(1);
    if (!app.instance("FORMHERO.DFM")) app.open("FORMHERO.DFM");
    app.click(*app.control("FORMHERO.DFM", "pklicensebtn"));
    app.frames(2);
    auto& state = *app.world().get_resource_mut<PvpSelectorState>();
    EXPECT_TRUE(state.confirmation_open);
    // One second past the limit, so the outcome doesn't hang on an exact comparison.
    app.advance_time(LICENCE_BOX_TIMEOUT_SECS + 1.0);
    app.frames(2);
    EXPECT_EQ(*app.world().get_resource<PvpSelectorState>(), PvpSelectorState{});
    // A long wait afterwards shows that the dropped request neither comes back nor logs again.
    app.advance_time(60.0);
    app.frames(2);
    EXPECT_EQ(logs.count_containing("PvP licence request is dropped"), 1u);
}

struct RealmTeleporter : ::testing::Test {
    PvpScreen s;
    realm_invasion_ui::RealmInvasionUiState& realm() {
        return *s.world().get_resource_mut<realm_invasion_ui::RealmInvasionUiState>();
    }
    // The own realm is set before the request, so the rows are built with it in place. The three
    // frames give the form time to open and be dressed.
    void ask(std::int32_t own_realm) {
        s.world().get_resource_mut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>()->region_index =
            own_realm;
        realm().requested = true;  // what the teleporter NPC's click sets
        s.app.frames(3);
    }
    std::vector<engine::Entity> rows() {
        auto out = entities_with<realm_invasion_ui::RealmDestinationButton>(s.world());
        // The lookup by component promises no order, so the rows are sorted by realm. That makes
        // an index into the result equal to the realm number, as the tests below rely on.
        std::ranges::sort(out, {}, [&](engine::Entity e) {
            return s.world().get<realm_invasion_ui::RealmDestinationButton>(e)->realm_index;
        });
        return out;
    }
};

// Realm 2 is the player's own, so its row is disabled, held down, greyed and marked in its text,
// while the other six stay usable.
TEST_F(RealmTeleporter, TheFormIsDressedWithSevenRowsAndTheOwnRealmDisabled) {
    ask(2);
    ASSERT_TRUE(s.shown("FORMNEWMULTIUSE.DFM"));
    EXPECT_TRUE(realm().form_open);
    EXPECT_EQ(s.text_of(s.app.control("FORMNEWMULTIUSE.DFM", "LabelTitle")), "Realm Teleporter");
    const auto r = rows();
    ASSERT_EQ(r.size(), 7u);
    const char* names[] = {"Germania", "Lutetia", "Mediterrania  \u2014  Current realm", "Anatolia", "Brittania",
                           "Polonia", "New World"};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(s.text_of(r[i]), names[i]);
        // Rows are 27 pixels apart, starting at 3: row 2 sits at 57 and row 6 at 165.
        EXPECT_EQ(s.app.node(r[i]).top, engine::px(27.0f * static_cast<float>(i) + 3)) << i;
        EXPECT_EQ(s.world().get<yeln_dfm_client::widget::DfmControl>(r[i])->enabled, i != 2);
        EXPECT_EQ(s.world().get<yeln_dfm_client::widget::DfmButton>(r[i])->down, i == 2);
    }
    EXPECT_EQ(s.caption_of(r[2])->color, yeln_dfm_client::widget::pack_caption_color(166, 166, 154, 255));
    s.app.click(r[2]);
    s.app.frames(2);
    EXPECT_TRUE(s.invasions().empty()) << "the own realm's row sends nothing";
    EXPECT_TRUE(s.shown("FORMNEWMULTIUSE.DFM"));

    // A realm outside the table: every row works, no suffix.
    s.world().get_resource_mut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>()->region_index = 9;
    s.app.frames(1);
    for (const auto row : rows()) {
        EXPECT_TRUE(s.world().get<yeln_dfm_client::widget::DfmControl>(row)->enabled);
        EXPECT_EQ(s.text_of(row).find("Current realm"), std::string::npos);
    }
}

// Three ways to end the dialog, one after the other on the same screen: choosing a realm, the
// close button, and the form closing by itself. Each must leave the state as new, or the next
// request would start from old flags.
TEST_F(RealmTeleporter, AChosenRealmIsSentOnceAndTheFormClosesOnce) {
    ask(2);
    ASSERT_TRUE(s.shown("FORMNEWMULTIUSE.DFM"));
    s.app.click(rows()[1]);
    s.app.frames(3);
    ASSERT_EQ(s.invasions().size(), 1u);
    EXPECT_EQ(s.invasions()[0].target_region_index, 1);
    EXPECT_EQ(s.invasions()[0].npc_placement_id, "20100:143:122:21");
    EXPECT_FALSE(s.shown("FORMNEWMULTIUSE.DFM"));
    EXPECT_EQ(s.closes_of("FORMNEWMULTIUSE.DFM"), 1u) << "one close, however many toggles asked";
    EXPECT_EQ(realm(), realm_invasion_ui::RealmInvasionUiState{});
    // A toggle too many would open the form again, so it is checked once more after some idle
    // frames.
    s.app.frames(3);
    EXPECT_FALSE(s.shown("FORMNEWMULTIUSE.DFM"));

    // Again, then the close button: nothing sent, one set of rows.
    ask(2);
    ASSERT_TRUE(s.shown("FORMNEWMULTIUSE.DFM"));
    // Seven and not fourteen: the rows of the first opening must not survive into the second.
    EXPECT_EQ(rows().size(), 7u);
    const auto close = entities_with<realm_invasion_ui::RealmInvasionCloseButton>(s.world());
    ASSERT_EQ(close.size(), 1u);
    s.app.click(close[0]);
    s.app.frames(3);
    EXPECT_FALSE(s.shown("FORMNEWMULTIUSE.DFM"));
    // Still the one invasion from the first round, since the recorder counts over the whole test.
    EXPECT_EQ(s.invasions().size(), 1u);
    EXPECT_EQ(realm(), realm_invasion_ui::RealmInvasionUiState{});

    // Closed by the form's own means: both flags clear.
    ask(2);
    ASSERT_TRUE(s.shown("FORMNEWMULTIUSE.DFM"));
    // Goes past the teleporter's own buttons, so its state can be cleared only by noticing that
    // the form has closed.
    s.app.toggle("FORMNEWMULTIUSE.DFM");
    s.app.frames(2);
    EXPECT_EQ(realm(), realm_invasion_ui::RealmInvasionUiState{});
}
