// The messenger against the loopback server: two friends, a blacklisted
// player and a guild arrive after entering the world; adding a friend by name
// posts the name in the request body, and the next snapshot lists it.

#include <gtest/gtest.h>

#include "../support/world_session_client.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000005c";

// A logged-in client with the messenger plugin and two forms, one for the messenger and one for
// typing a name. The shared resources go in before the plugin is added.
struct Client : test_support::WorldSessionClient {
    Client()
        : WorldSessionClient(yeln_test_game::ServerOptions{}, {"friendly@example.test", "pass words", CHARACTER_ID, "Amity"},
                             nullptr,
                             [](engine::App& app) {
                                 yeln_dfm_client::form::DfmSharedResources shared;
                                 shared.bundle.sections["UIMSN"][1] = "stand-in";
                                 app.insert_resource(std::move(shared));
                                 app.add_plugins(dfm_msn_ui::plugin);
                             },
                             {{"FORMMSN.DFM", msn_fixture::messenger_form()}, {"FORMINPUT.DFM", msn_fixture::input_form()}}) {}
    // The resource is dereferenced without a check, so it must exist by the time a test calls
    // this.
    const yeln_dfm_client::controller::dialog::DfmMsnState& msn() {
        return *world().get_resource<yeln_dfm_client::controller::dialog::DfmMsnState>();
    }
    // Writes the activation message a control would send, so no pointer position or layout is
    // needed. The form and the control must exist already, since both lookups are dereferenced.
    // The file is named with its extension for the lookup, and upper is the name without it that
    // goes into the message.
    void activate(std::string_view file, std::string upper, std::string_view name) {
        const auto control = *forms.control(file, name);
        const auto* c = world().get<yeln_dfm_client::widget::DfmControl>(control);
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{upper, c->class_name, c->name, c->component_id, c->tag, *forms.instance(file), control});
    }
};

}  // namespace

TEST(SocialEndToEnd, FriendsAndGuildArriveAndAFriendIsAddedByName) {
    Client c;
    c.log_in_and_play();
    // A fatal failure inside a helper returns only from that helper. Without this line the test
    // would go on with a client that never entered the world.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.msn().friends.size() == 2 && c.msn().guild; }))
        << c.msn().friends.size() << " friends";
    EXPECT_EQ(c.msn().friends[0].name, "Aldric");
    EXPECT_EQ(c.msn().friends[1].name, "Brena");
    ASSERT_EQ(c.msn().blocked.size(), 1u);
    EXPECT_EQ(c.msn().guild->name, "Lanternwardens");
    EXPECT_EQ(c.msn().guild->members.size(), 3u);

    c.forms.toggle("FORMMSN.DFM");
    ASSERT_TRUE(c.frames_until([&] { return c.forms.instance("FORMMSN.DFM").has_value(); }));
    c.frame();
    c.activate("FORMMSN.DFM", "FORMMSN", "BtnAddFriend");
    // The name is typed only after the input dialog reports itself prepared.
    ASSERT_TRUE(c.frames_until([&] {
        return c.world().get_resource<dfm_msn_ui::MsnSocialInputState>()->dialog_prepared;
    }));
    c.world().get_mut<yeln_dfm_client::widget::DfmEdit>(*c.forms.control("FORMINPUT.DFM", "EditString")).write().text =
        "Corwen of the Hill";
    c.activate("FORMINPUT.DFM", "FORMINPUT", "BtnOK");
    ASSERT_TRUE(c.frames_until([&] { return c.msn().friends.size() == 3; }));
    EXPECT_EQ(c.msn().friends[2].name, "Corwen of the Hill");

    bool posted = false;
    for (const auto& r : c.server.requests()) {
        // Only the first word is searched for. Spaces are encoded in a URL, so a search for the
        // whole name could miss it there.
        EXPECT_EQ(r.target.find("Corwen"), std::string::npos) << "a typed name in a URL: " << r.target;
        // The flag gathers over all requests, so the matching one may stand anywhere among them.
        if (r.method == "POST" && r.target == "/api/game/social/relations")
            posted |= r.body.find(R"("targetName":"Corwen of the Hill")") != std::string::npos;
    }
    EXPECT_TRUE(posted);
}
