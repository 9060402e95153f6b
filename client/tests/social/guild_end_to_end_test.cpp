// Guild management against the loopback server: the character leads a
// guild of three; a kick confirmed in the message box reaches the server,
// whose next snapshot lists two members. As a player: O opens the
// messenger, the guild tab's rows take right clicks, and the leader, alone
// at last, dismisses the guild.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "../support/client_process.hpp"
#include "../support/character_screens_fixture.hpp"
#include "../support/entities_with.hpp"
#include "../support/world_session_client.hpp"
#include "form_controllers/dfm_hotkeys.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_guild_management_ui.hpp"
#include "social/dfm_legion_blueprint_ui.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
namespace guild = yeln_protocol::guild;

using test_support::entities_with;

namespace {

// Drives a whole client against a server in the same test and judges it by what comes back. Client
// logs in, and the tests then feed it keys, clicks and activation messages, waiting with
// frames_until because replies take an unknown number of frames. Guild data is read from
// DfmMsnState, and requests are counted in the server's own list of frames. The first test starts
// the menu from a stored request, the second goes through the messenger. Helpers use fatal
// assertions, which leave only the helper, so tests look at HasFatalFailure before going on.
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000007f";

// Adds to the world session client the three plugins, the hotkeys and the three forms that guild
// management touches. The message box form is needed as well as the messenger, since kicks,
// demotions and dismissal are each put as a question there.
struct Client : test_support::WorldSessionClient {
    Client()
        : WorldSessionClient(yeln_test_game::ServerOptions{}, {"leader@example.test", "pass words", CHARACTER_ID, "Maren"},
                             nullptr,
                             [](engine::App& app) {
                                 app.insert_resource(yeln_dfm_client::form::DfmSharedResources{});
                                 app.add_plugins(dfm_msn_ui::plugin, dfm_guild_management_ui::plugin,
                                                 dfm_legion_blueprint_ui::plugin);
                                 dfm_hotkeys::add_systems(app);
                             },
                             {{"FORMMSN.DFM", msn_fixture::guild_messenger_form()},
                              {"FORMINPUT.DFM", msn_fixture::input_form()},
                              {"FORMMESSAGEBOX.DFM", test_support::message_box_form()}}) {}
    const yeln_dfm_client::controller::dialog::DfmMsnState& msn() {
        return *world().get_resource<yeln_dfm_client::controller::dialog::DfmMsnState>();
    }
    dfm_guild_management_ui::GuildManagementState& management() {
        return *world().get_resource_mut<dfm_guild_management_ui::GuildManagementState>();
    }
    bool shown(std::string_view form) {
        const auto e = forms.instance(form);
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
    // Null when there is no guild or no such name. The pointer goes into the current member list,
    // so look the member up again after running frames: a new snapshot can replace that list.
    const guild::GuildMemberDto* member_named(std::string_view name) {
        if (!msn().guild) return nullptr;
        const auto m = std::ranges::find(msn().guild->members, name, &guild::GuildMemberDto::name);
        return m == msn().guild->members.end() ? nullptr : &*m;
    }
    // The laid-out guild row of a member, by name.
    std::optional<engine::Entity> row_of(std::string_view name) {
        // Rows refer to members by index, and the list can shrink before the rows are rebuilt.
        // With two members left, a row still holding index 2 is skipped by the bounds test. A
        // centre of exactly (0, 0) is taken to mean not laid out yet, since a click there would
        // miss the row.
        for (const engine::Entity e : entities_with<dfm_msn_ui::MsnReportRow>(world())) {
            const auto* r = world().get<dfm_msn_ui::MsnReportRow>(e);
            if (r->kind != 3 || !r->index || !msn().guild || *r->index >= msn().guild->members.size()) continue;
            if (msn().guild->members[*r->index].name == name && centre(e) != glm::vec2{}) return e;
        }
        return std::nullopt;
    }
    // Finds the menu entry for an action, but only once it has a place on screen to click.
    std::optional<engine::Entity> entry(dfm_guild_management_ui::MemberAction action) {
        for (const engine::Entity e : entities_with<dfm_guild_management_ui::GuildContextButton>(world()))
            if (world().get<dfm_guild_management_ui::GuildContextButton>(e)->action == action && centre(e) != glm::vec2{})
                return e;
        return std::nullopt;
    }
    // The box's question is answered with its first button.
    void confirm() {
        // The form is waited for and given one more frame before it is answered. Waiting for it to
        // hide again afterwards keeps the next question from being mistaken for this one.
        ASSERT_TRUE(frames_until([&] { return shown("FORMMESSAGEBOX.DFM"); }));
        frame();
        const auto box = *forms.instance("FORMMESSAGEBOX.DFM");
        const auto yes = *forms.control("FORMMESSAGEBOX.DFM", "button1");
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{"FORMMESSAGEBOX", "GUIBUTTON", "button1", std::nullopt, std::nullopt, box, yes});
        ASSERT_TRUE(frames_until([&] { return !shown("FORMMESSAGEBOX.DFM"); }));
    }
    // A right click on the member's row, then the menu's entry, confirmed.
    void act_on(std::string_view name, dfm_guild_management_ui::MemberAction action) {
        ASSERT_TRUE(frames_until([&] { return row_of(name).has_value(); })) << name;
        click(centre(*row_of(name)), engine::MouseButton::Right);
        ASSERT_TRUE(frames_until([&] { return entry(action).has_value(); })) << name;
        click(centre(*entry(action)));
        confirm();
    }
    std::size_t frames_with(std::string_view type) {
        const auto frames = server.world_frames();
        // Counts frames, not occurrences. The quotes around the type make it match a whole JSON
        // string, so a longer name that merely contains it is not counted.
        return static_cast<std::size_t>(std::ranges::count_if(
            frames, [&](const std::string& f) { return f.find("\"" + std::string(type) + "\"") != std::string::npos; }));
    }
};

}  // namespace

TEST(GuildEndToEnd, AKickedMemberLeavesTheNextSnapshot) {
    Client c;
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.msn().guild && c.msn().guild->members.size() == 3; }));
    // The target is picked by role, not by name: a leader's menu offers Kick for a plain member,
    // but not for a deputy.
    const auto target = std::ranges::find(c.msn().guild->members, guild::GuildMemberRoleDto::Member,
                                          &guild::GuildMemberDto::role);
    ASSERT_NE(target, c.msn().guild->members.end());
    // Copied because target points into the member list, which the snapshot after the kick
    // replaces.
    const std::string target_id = target->character_id;
    // What a right click on the member's row stores.
    c.management().context_request = dfm_guild_management_ui::ContextRequest{target_id, target->name, {300.0f, 200.0f}};
    ASSERT_TRUE(c.frames_until([&] { return c.management().menu.has_value(); }));
    // The pointer presses the entry: the picking pass rewrites every
    // interaction each frame, so a state written by hand never reaches the menu.
    const auto kick = [&]() -> std::optional<engine::Entity> {
        for (const engine::Entity e : entities_with<dfm_guild_management_ui::GuildContextButton>(c.world()))
            if (c.world().get<dfm_guild_management_ui::GuildContextButton>(e)->action ==
                dfm_guild_management_ui::MemberAction::Kick)
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(c.frames_until([&] { return kick() && c.centre(*kick()) != glm::vec2{}; }));
    c.click(c.centre(*kick()));
    ASSERT_TRUE(c.frames_until([&] { return c.forms.instance("FORMMESSAGEBOX.DFM").has_value(); }));
    c.frame();
    const auto box = *c.forms.instance("FORMMESSAGEBOX.DFM");
    const auto yes = *c.forms.control("FORMMESSAGEBOX.DFM", "button1");
    c.world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
        DfmControlActivated{"FORMMESSAGEBOX", "GUIBUTTON", "button1", std::nullopt, std::nullopt, box, yes});
    // Two members can only be seen here after the server's reply; the loop below then makes sure
    // the right one went.
    ASSERT_TRUE(c.frames_until([&] { return c.msn().guild && c.msn().guild->members.size() == 2; }));
    for (const auto& m : c.msn().guild->members) EXPECT_NE(m.character_id, target_id);
    const auto frames = c.server.world_frames();
    // Both strings must be in the same frame, and exactly one frame may have them: a repeated kick
    // would fail here even though the member list looks right.
    EXPECT_EQ(std::ranges::count_if(frames, [](const std::string& f) {
                  return f.find("\"guildMemberAction\"") != std::string::npos && f.find("\"kick\"") != std::string::npos;
              }),
              1);
}

TEST(GuildEndToEnd, TheLeaderClearsTheGuildFromTheMessengerAndDismissesIt) {
    using dfm_guild_management_ui::MemberAction;
    Client c;
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    // The guild snapshot alone is no proof that play has begun, so the InGame state is awaited too
    // before the hotkey is pressed.
    ASSERT_TRUE(c.frames_until([&] {
        return c.msn().guild && c.msn().guild->members.size() == 3 &&
               c.world().get_resource<engine::State<client_state::ClientState>>()->get() ==
                   client_state::ClientState::InGame;
    }));
    // O opens the messenger; its guild tab shows the members.
    engine::inject_key(c.world(), engine::KeyCode::KeyO, engine::Key::character("o"), engine::ButtonState::Pressed, "o",
                       false, c.forms.window());
    // A frame between press and release lets the press be handled on its own.
    c.frame();
    engine::inject_key(c.world(), engine::KeyCode::KeyO, engine::Key::character("o"), engine::ButtonState::Released,
                       std::nullopt, false, c.forms.window());
    ASSERT_TRUE(c.frames_until([&] { return c.shown("FORMMSN.DFM"); }));
    const auto tab = c.forms.control("FORMMSN.DFM", "Tab3");
    ASSERT_TRUE(tab);
    // The tab exists before it has been laid out; clicking at (0, 0) would hit something else.
    ASSERT_TRUE(c.frames_until([&] { return c.centre(*tab) != glm::vec2{}; }));
    c.click(c.centre(*tab));
    ASSERT_TRUE(c.frames_until([&] { return c.msn().page == 3; }));
    // Offline members show too.
    const auto offline = c.forms.control("FORMMSN.DFM", "BtnShowOffline");
    ASSERT_TRUE(offline);
    ASSERT_TRUE(c.frames_until([&] { return c.centre(*offline) != glm::vec2{}; }));
    // Nothing is awaited here, because act_on waits for the member's row to appear.
    c.click(c.centre(*offline));

    // The deputy steps down first: a leader cannot kick a deputy.
    c.act_on("Aldric", MemberAction::DismissDeputy);
    if (HasFatalFailure()) return;
    // The kick below needs this new role from the server: while Aldric is still a deputy his menu
    // has no Kick entry and act_on would time out.
    ASSERT_TRUE(c.frames_until([&] {
        const auto* m = c.member_named("Aldric");
        return m && m->role == guild::GuildMemberRoleDto::Member;
    }));
    for (const char* name : {"Corwen", "Aldric"}) {
        c.act_on(name, MemberAction::Kick);
        if (HasFatalFailure()) return;
        // Each kick must be visible before the next starts, because removing a member shifts the
        // indexes the rows are found by.
        ASSERT_TRUE(c.frames_until([&] { return !c.member_named(name); })) << name;
    }
    ASSERT_EQ(c.msn().guild->members.size(), 1u);
    // One demotion and two kicks make three; the questions and menus add no frames of this type.
    EXPECT_EQ(c.frames_with("guildMemberAction"), 3u);

    // Alone in it, the leader's leave button dismisses the guild.
    const auto leave = c.forms.control("FORMMSN.DFM", "BtnGuildLeave");
    ASSERT_TRUE(leave);
    // With other members left, this button would only bring a refusal message, and confirm() would
    // find no box to answer.
    c.click(c.centre(*leave));
    c.confirm();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return !c.msn().guild; }));
    EXPECT_EQ(c.frames_with("guildDisband"), 1u);
    // Losing the guild empties the page but must not close the messenger around it.
    EXPECT_TRUE(c.shown("FORMMSN.DFM"));
}
