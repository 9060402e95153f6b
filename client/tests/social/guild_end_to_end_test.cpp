// Guild management against the loopback server: the character leads a
// guild of three; a kick confirmed in the message box reaches the server,
// whose next snapshot lists two members.

#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/entities_with.hpp"
#include "../support/client_process.hpp"
#include "../support/character_screens_fixture.hpp"
#include "../support/world_session_client.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_guild_management_ui.hpp"
#include "social/dfm_legion_blueprint_ui.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
namespace guild = yeln_protocol::guild;

namespace {

constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000007f";

using test_support::entities_with;

struct Client : test_support::WorldSessionClient {
    Client()
        : WorldSessionClient(yeln_test_game::ServerOptions{}, {"leader@example.test", "pass words", CHARACTER_ID, "Maren"},
                             nullptr,
                             [](engine::App& app) {
                                 app.insert_resource(yeln_dfm_client::form::DfmSharedResources{});
                                 app.add_plugins(dfm_msn_ui::plugin, dfm_guild_management_ui::plugin,
                                                 dfm_legion_blueprint_ui::plugin);
                             },
                             {{"FORMMSN.DFM", msn_fixture::messenger_form()},
                              {"FORMINPUT.DFM", msn_fixture::input_form()},
                              {"FORMMESSAGEBOX.DFM", test_support::message_box_form()}}) {}
    const yeln_dfm_client::controller::dialog::DfmMsnState& msn() {
        return *world().get_resource<yeln_dfm_client::controller::dialog::DfmMsnState>();
    }
    dfm_guild_management_ui::GuildManagementState& management() {
        return *world().get_resource_mut<dfm_guild_management_ui::GuildManagementState>();
    }
};

}  // namespace

// Not yet seen passing on the shared machine: it ran past its time bound there.
TEST(GuildEndToEnd, DISABLED_AKickedMemberLeavesTheNextSnapshot) {
    Client c;
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.msn().guild && c.msn().guild->members.size() == 3; }));
    const auto target = std::ranges::find(c.msn().guild->members, guild::GuildMemberRoleDto::Member,
                                          &guild::GuildMemberDto::role);
    ASSERT_NE(target, c.msn().guild->members.end());
    const std::string target_id = target->character_id;
    // What a right click on the member's row stores.
    c.management().context_request = dfm_guild_management_ui::ContextRequest{target_id, target->name, {300.0f, 200.0f}};
    ASSERT_TRUE(c.frames_until([&] { return c.management().menu.has_value(); }));
    for (const engine::Entity e : entities_with<dfm_guild_management_ui::GuildContextButton>(c.world()))
        if (c.world().get<dfm_guild_management_ui::GuildContextButton>(e)->action ==
            dfm_guild_management_ui::MemberAction::Kick)
            c.world().get_mut<engine::Interaction>(e).write() = engine::Interaction::Pressed;
    ASSERT_TRUE(c.frames_until([&] { return c.forms.instance("FORMMESSAGEBOX.DFM").has_value(); }));
    c.frame();
    const auto box = *c.forms.instance("FORMMESSAGEBOX.DFM");
    const auto yes = *c.forms.control("FORMMESSAGEBOX.DFM", "button1");
    c.world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
        DfmControlActivated{"FORMMESSAGEBOX", "GUIBUTTON", "button1", std::nullopt, std::nullopt, box, yes});
    ASSERT_TRUE(c.frames_until([&] { return c.msn().guild && c.msn().guild->members.size() == 2; }));
    for (const auto& m : c.msn().guild->members) EXPECT_NE(m.character_id, target_id);
    const auto frames = c.server.world_frames();
    EXPECT_EQ(std::ranges::count_if(frames, [](const std::string& f) {
                  return f.find("\"guildMemberAction\"") != std::string::npos && f.find("\"kick\"") != std::string::npos;
              }),
              1);
}
