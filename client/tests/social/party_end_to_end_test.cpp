// Party and trade against the loopback server's companion: the player asks
// for the companion's menu, invites it, sees it in the party HUD in a
// portrait slot, accepts the companion's trade offer in the message box and
// gets the trade window once.

#include <gtest/gtest.h>

#include "../support/world_session_client.hpp"
#include "../world_events/local_player_fixture.hpp"
#include "party_fixture.hpp"
#include "yeln_test_game/party.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;

namespace {

constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000007e";

// A logged-in client joined to a loopback server that runs a party companion, with the party
// plugin and the three forms this flow needs. The methods read the world afresh on each call, so
// they can be polled between frames without holding on to entities or components that have since
// gone.
struct Client : test_support::WorldSessionClient {
    // Without a game directory, bodies are recording stand-ins.
    Client()
        : WorldSessionClient(yeln_test_game::ServerOptions{.party_companion = true},
                             {"party@example.test", "pass words", CHARACTER_ID, "Amity"}, nullptr,
                             [](engine::App& app) {
                                 app.insert_resource(local_player_fixture::recording_spawners(
                                     std::make_shared<local_player_fixture::SpawnLog>()));
                                 // The texture cache is put in place before the party plugin, the
                                 // same order that PartyScreen keeps.
                                 app.init_resource<dfm_hud_composite::DfmHudTextureCache>();
                                 app.add_plugins(dfm_party_ui::plugin);
                             },
                             {{"FORMPARTY.DFM", party_fixture::party_form()},
                              {"FORMMESSAGEBOX.DFM", party_fixture::message_box_form()},
                              {"FORMP2P.DFM", party_fixture::trade_form()}}) {}
    // Assumes the party plugin has created its state; the result is dereferenced unchecked.
    party_ui::PartyUiState& party() { return *world().get_resource_mut<party_ui::PartyUiState>(); }
    bool companion_in_world() {
        for (const auto& p : engine::query<const net::server_event_apply::RemotePlayer&>(world()))
            if (p.character_id == yeln_test_game::PARTY_COMPANION_ID) return true;
        return false;
    }
    // Gives nothing while the menu is closed or has no row for the action, so callers can wait on
    // it.
    std::optional<engine::Entity> menu_row(dfm_party_ui::PartyContextAction action) {
        for (auto [e, row] : engine::query<engine::Entity, const dfm_party_ui::PartyContextMenuButton&>(world()))
            if (row.action == action) return e;
        return std::nullopt;
    }
    // Searches the raw frames received since the server started, so the count is a running total.
    // The closing quote belongs to the pattern: without it, tradeInvite would also match
    // tradeInviteResponse. The match allows no space after the colon.
    std::size_t sent(std::string_view type) {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find("\"type\":\"" + std::string(type) + "\"") != std::string::npos;
        return n;
    }
    // A form can exist and still be hidden, so having an instance is not enough. A form without an
    // instance or a node counts as not shown.
    bool shown(std::string_view form) {
        const auto root = forms.instance(form);
        const auto* node = root ? world().get<engine::Node>(*root) : nullptr;
        return node && node->display != engine::Display::None;
    }
};

}  // namespace

TEST(PartyEndToEnd, InviteTheCompanionThenAcceptItsTrade) {
    Client c;
    c.log_in_and_play();
    // A fatal assertion inside a helper only returns from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.companion_in_world(); })) << "the companion never appeared";
    // Toggling a form that already exists could close it, hence the check first.
    if (!c.forms.instance("FORMPARTY.DFM")) c.forms.toggle("FORMPARTY.DFM");

    // The combat input's right click on a player asks for this menu.
    c.party().open_player_context_menu(yeln_test_game::PARTY_COMPANION_ID, yeln_test_game::PARTY_COMPANION_NAME, 300,
                                       200);
    // A row exists before layout has placed it, and until then its centre is (0, 0). Clicking too
    // early would press the screen's corner.
    ASSERT_TRUE(c.frames_until([&] {
        const auto row = c.menu_row(dfm_party_ui::PartyContextAction::PartyInvite);
        return row && c.centre(*row) != glm::vec2{};
    }));
    c.click(c.centre(*c.menu_row(dfm_party_ui::PartyContextAction::PartyInvite)));
    // The party appears only after the invite has gone to the server and the answer has come back,
    // which takes several frames. The failure text tells a click that sent nothing from an answer
    // that never came.
    ASSERT_TRUE(c.frames_until([&] { return c.party().party.has_value(); })) << c.sent("partyInvite") << " invites sent";
    EXPECT_EQ(c.sent("partyInvite"), 1u);
    EXPECT_FALSE(c.party().context_menu_root) << "the menu closed";

    // Tag 0 is the first slot. The companion is expected there, so the player does not take up a
    // slot in the own party list.
    const auto panel = c.forms.control("FORMPARTY.DFM", dfm_party_ui::PANEL_ID, 0);
    const auto frame = c.forms.control("FORMPARTY.DFM", dfm_party_ui::PORTRAIT_ID, 0);
    ASSERT_TRUE(panel && frame);
    // The frame holds the member: the portrait layers draw its rendered face there.
    ASSERT_TRUE(c.frames_until([&] {
        // These components are attached to the form's controls while frames run. Waiting for both
        // makes the dereferences below valid.
        return c.world().get<dfm_party_ui::PartyMemberPanel>(*panel) &&
               c.world().get<party_ui::PartyMemberPortraitSlot>(*frame);
    }));
    EXPECT_EQ(c.world().get<dfm_party_ui::PartyMemberPanel>(*panel)->name, yeln_test_game::PARTY_COMPANION_NAME);
    EXPECT_EQ(c.world().get<party_ui::PartyMemberPortraitSlot>(*frame)->character_id, yeln_test_game::PARTY_COMPANION_ID);

    // The companion's trade offer waits in the message box; Accept answers it.
    ASSERT_TRUE(c.frames_until([&] { return c.shown("FORMMESSAGEBOX.DFM") && c.party().invite_dialog_open; }));
    const auto accept = c.forms.control("FORMMESSAGEBOX.DFM", "button1");
    ASSERT_TRUE(accept);
    // The message box needs the same wait for layout as the menu row.
    ASSERT_TRUE(c.frames_until([&] { return c.centre(*accept) != glm::vec2{}; }));
    c.click(c.centre(*accept));
    ASSERT_TRUE(c.frames_until([&] { return c.shown("FORMP2P.DFM"); })) << c.sent("tradeInviteResponse") << " answers";
    EXPECT_EQ(c.sent("tradeInviteResponse"), 1u);
    // A second toggle would come on a later frame and close the window again. Checking straight
    // after the wait above could miss it, so twenty more frames pass first.
    for (int i = 0; i < 20; ++i) c.frame();
    EXPECT_TRUE(c.shown("FORMP2P.DFM")) << "opened once, not toggled shut";
    EXPECT_FALSE(c.shown("FORMMESSAGEBOX.DFM"));
    // Fatal, because the next line reads through the optional.
    ASSERT_TRUE(c.party().trade_peer);
    EXPECT_EQ(c.party().trade_peer->character.name, yeln_test_game::PARTY_COMPANION_NAME);
}
