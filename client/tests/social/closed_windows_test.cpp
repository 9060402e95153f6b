// A closed window takes nothing. Each part of the social windows that a
// hand-written hit test serves (the messenger's friend and guild rows, a
// party member's panel, the own faceplate) is pressed or hovered while its
// window shows, which answers; then the window is closed or hidden and the
// same point is pressed again: its part keeps its last box, and nothing
// happens there.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "../support/entities_with.hpp"
#include "msn_fixture.hpp"
#include "party_fixture.hpp"
#include "social/dfm_guild_management_ui.hpp"
#include "yeln_dfm/universal_localization.hpp"

namespace {

using namespace party_fixture;
using test_support::entities_with;
using yeln_client::dfm_msn_ui::MsnReportRow;
using yeln_dfm_client::controller::dialog::DfmMsnState;
namespace guild_ui = yeln_client::dfm_guild_management_ui;
namespace guild = yeln_protocol::guild;

// Setup step handed to PartyScreen's constructor. It fills the shared bundle with the localization
// before moving it into the messenger, since `shared` is given away by that move.
void add_messenger_and_guild(screen_test_kit::ScreenApp& app) {
    app.add_form(msn_fixture::guild_messenger_form(), "FORMMSN.DFM");
    yeln_dfm_client::form::DfmSharedResources shared;
    yeln_dfm::apply_universal_localization(shared.bundle);
    msn_fixture::add_messenger(app.app(), OWN, std::move(shared));
    app.app().add_plugins(guild_ui::plugin);
}

struct ClosedWindows : ::testing::Test {
    PartyScreen s{true, add_messenger_and_guild};

    engine::World& world() { return s.world(); }
    // A form that has not been spawned counts as closed. Only Display is looked at, so a form
    // hidden through Visibility by hide() still counts as shown here.
    bool shown(std::string_view form) {
        const auto e = s.app.instance(form);
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
    // The page is set before the form opens, and a messenger that already shows is left open and
    // just changes its page. The frames afterwards let the rows of that page be built and laid out
    // before a case asks for one.
    void open_messenger(std::uint8_t page) {
        world().get_resource_mut<DfmMsnState>()->page = page;
        if (!shown("FORMMSN.DFM")) s.app.open("FORMMSN.DFM");
        s.app.frames(3);
    }
    // This is a toggle, so the messenger must be showing when it is called; on a closed one it
    // would do the opposite.
    void close_messenger() {
        s.app.toggle("FORMMSN.DFM");
        s.app.frames(2);
    }
    // The cases use the page number as the kind: 0 for friends, 3 for the guild. An index past the
    // list gives nullopt, which the loop reports as a missing part.
    std::optional<engine::Entity> row(std::uint8_t kind, std::size_t index) {
        for (const engine::Entity e : entities_with<MsnReportRow>(world()))
            if (const auto* r = world().get<MsnReportRow>(e); r->kind == kind && r->index == index) return e;
        return std::nullopt;
    }
    // A HUD form hidden as the client hides a panel, its nodes left in place.
    void hide(std::string_view form, engine::Visibility visibility) {
        // Replaces the form's Visibility, so the setting lasts until the loop's last step puts
        // Inherited back.
        world().insert(*s.app.instance(form), visibility);
        s.app.frames(2);
    }
    void right_click() {
        s.app.press(engine::MouseButton::Right);
        s.app.release(engine::MouseButton::Right);
    }
    void left_click() {
        s.app.press();
        s.app.release();
    }
    // The friend row, the party panel and the faceplate share this one menu root. The guild row's
    // menu is kept in GuildManagementState and needs its own check.
    bool menu_open() { return s.state().context_menu_root.has_value(); }
    // Also runs after the press that must do nothing. No Escape is sent then, as with no menu open
    // the key might reach something else.
    void close_menu() {
        if (menu_open()) s.app.tap(engine::KeyCode::Escape);
    }
};

TEST_F(ClosedWindows, APressWhereAClosedWindowsPartStoodDoesNothing) {
    s.set_party({member(1, "Me"), member(2, "Ann")}, 1);
    yeln_net_client::SocialSnapshotLoaded friends;
    friends.friends.push_back({uuid(4), "Aldric", 1, 5, 0});
    friends.friends.push_back({uuid(5), "Brena", 1, 5, 0});
    world().get_resource_mut<engine::Messages<yeln_net_client::SocialSnapshotLoaded>>()->write(std::move(friends));
    guild::GuildSnapshotEvent snapshot;
    snapshot.guild = guild::GuildDto{};
    snapshot.guild->name = "Wardens";
    // Two members, so that index 1 of the guild list has a row besides the own character's.
    snapshot.guild->members = {{.character_id = OWN, .name = "Me", .role = guild::GuildMemberRoleDto::Leader, .online = true},
                               {.character_id = uuid(6), .name = "Corwen", .role = guild::GuildMemberRoleDto::Member,
                                .online = true}};
    world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
        {yeln_protocol::server_to_client::ServerToClient{std::move(snapshot)}});
    s.app.frames(3);

    const auto target = [&] { return *world().get_resource<yeln_client::net::combat_sync::SelectedTarget>(); };
    // The written-out return type keeps this a reference to the live state; a plain auto would
    // copy it on each call.
    const auto guild_state = [&]() -> const guild_ui::GuildManagementState& {
        return *world().get_resource<guild_ui::GuildManagementState>();
    };
    // The loop calls open, act, answered, undo, answered, close, act, answered, undo. So
    // `answered` must read live state each time, and `undo` must do no harm when nothing was
    // answered.
    struct Case {
        const char* name;
        std::function<std::optional<engine::Entity>()> open;  // the part, once its window shows
        std::function<void()> act;
        std::function<bool()> answered;
        std::function<void()> undo;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the messenger's friend row, a right click",
         [&] {
             open_messenger(0);
             return row(0, 0);
         },
         [&] { right_click(); }, [&] { return menu_open(); }, [&] { close_menu(); }, [&] { close_messenger(); }},
        {"the messenger's guild row, a right click",
         [&] {
             open_messenger(3);
             return row(3, 1);
         },
         [&] { right_click(); }, [&] { return guild_state().menu.has_value(); },
         [&] { s.app.tap(engine::KeyCode::Escape); }, [&] { close_messenger(); }},
        {"a party member's panel, a left click", [&] { return std::optional(s.control(party::PORTRAIT_ID, 0)); },
         [&] { left_click(); }, [&] { return target().player_id == uuid(2); },
         [&] { *world().get_resource_mut<yeln_client::net::combat_sync::SelectedTarget>() = {}; },
         [&] { hide("FORMPARTY.DFM", engine::Visibility::Hidden); }},
        {"a party member's panel, a right click", [&] { return std::optional(s.control(party::PORTRAIT_ID, 0)); },
         [&] { right_click(); }, [&] { return menu_open(); }, [&] { close_menu(); },
         [&] { hide("FORMPARTY.DFM", engine::Visibility::Hidden); }},
        {"a party member's panel, the pointer held over it",
         [&] { return std::optional(s.control(party::PORTRAIT_ID, 0)); }, [&] { s.app.frames(2); },
         [&] { return !s.with<party::PartyMemberVitalsTooltip>().empty(); }, [] {},
         [&] { hide("FORMPARTY.DFM", engine::Visibility::Hidden); }},
        {"the own faceplate, a right click", [&] { return s.app.control("FORMHERO.DFM", "panelhpmp"); },
         [&] { right_click(); }, [&] { return menu_open(); }, [&] { close_menu(); },
         [&] { hide("FORMHERO.DFM", engine::Visibility::Hidden); }},
    };
    // The first half proves that the point reacts while the window shows. Without it the second
    // half would also pass for a point that hits nothing at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto part = c.open();
        ASSERT_TRUE(part) << "no such part";
        // Taken while the window shows and reused after it closes, so both presses land on the
        // same pixel.
        const glm::vec2 at = s.app.centre_of(*part);
        s.app.move_cursor(at);
        s.app.frames(2);
        c.act();
        EXPECT_TRUE(c.answered()) << "while the window shows";
        c.undo();
        // Parks the pointer away from the part. The tooltip case has an empty undo and relies on
        // this move to end the hover.
        s.app.move_cursor(glm::vec2(1200, 700));
        s.app.frames(2);
        // Stops the test here, because a menu or target left over from the first press would look
        // like an answer from the closed window.
        ASSERT_FALSE(c.answered());

        c.close();
        s.app.move_cursor(at);
        s.app.frames(2);
        c.act();
        EXPECT_FALSE(c.answered()) << "where the closed window's part stood";
        c.undo();
        // Both HUD forms are restored whichever one the case hid. The messenger stays closed until
        // open_messenger() shows it again.
        for (const char* form : {"FORMPARTY.DFM", "FORMHERO.DFM"}) world().insert(*s.app.instance(form), engine::Visibility::Inherited);
        s.app.move_cursor(glm::vec2(1200, 700));
        s.app.frames(2);
    }
}

}  // namespace
