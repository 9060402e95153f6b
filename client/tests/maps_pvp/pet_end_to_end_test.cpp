// The pet window against the loopback server's mount roster: four mounts
// arrive, the player opens the ride page, picks one and rides it; the
// server's ride state turns the button to "Dismount", and a second press
// gets off again.

#include <gtest/gtest.h>

#include <optional>

#include "../support/world_session_client.hpp"
#include "core/party_ui_state.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "pet_fixture.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using yeln_dfm_client::controller::pet::DfmPetState;
using yeln_dfm_client::widget::DfmCaption;

namespace {

constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-0000000000a7";

struct Client : test_support::WorldSessionClient {
    Client()
        : WorldSessionClient(yeln_test_game::ServerOptions{.mount_roster = true},
                             {"rider@example.test", "pass words", CHARACTER_ID, "Halden"}, nullptr,
                             [](engine::App& app) {
                                 app.init_resource<party_ui::PartyUiState>();
                                 app.add_plugins(dfm_pet_ui::plugin);
                             },
                             {{"FORMPET.DFM", pet_fixture::pet_form()}, {"FORMINPUT.DFM", pet_fixture::input_form()}}) {}
    const DfmPetState& pets() { return *world().get_resource<DfmPetState>(); }
    std::string caption(std::uint32_t id, std::uint32_t tag) {
        const auto control = forms.control("FORMPET.DFM", id, tag);
        if (!control) return "<no control>";
        for (auto child : world().children(*control))
            if (const auto* c = world().get<DfmCaption>(child)) return c->text;
        return "<none>";
    }
    template <class Message>
    void send(Message message) {
        world().get_resource_mut<engine::Messages<yeln_net_client::SendWorldMessage>>()->write(
            {{yeln_protocol::client_to_server::ClientToServer{std::move(message)}}});
    }
    // Presses a button once the form has it laid out: a toggled form opens
    // in a later frame.
    bool press(std::uint32_t tag) {
        std::optional<engine::Entity> control;
        if (!frames_until([&] {
                control = forms.control("FORMPET.DFM", dfm_pet_ui::BUTTONS, tag);
                return control && centre(*control) != glm::vec2{};
            }))
            return false;
        click(centre(*control));
        return true;
    }
};

}  // namespace

TEST(PetEndToEnd, TheRosterArrivesAndTheRideButtonRidesAndDismounts) {
    Client c;
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.pets().mounts.size() == 4; })) << "no roster of four";
    EXPECT_EQ(c.pets().mounts[0].name, "Chestnut");
    EXPECT_EQ(c.pets().mounts[3].body_texture_stem, "MOUNT_HORSE0103");

    // The game's texts are not in this directory: one entry stands for them.
    c.world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections["FORMPET"][3] = "Ride";
    c.forms.toggle("FORMPET.DFM");
    ASSERT_TRUE(c.press(3)) << "the ride tab";
    ASSERT_TRUE(c.frames_until([&] { return c.pets().tab == 2 && c.caption(10, 48) == "Ash"; }));
    ASSERT_TRUE(c.press(48));
    ASSERT_TRUE(c.frames_until([&] { return c.pets().selected == 1; }));
    EXPECT_EQ(c.caption(10, 42), "Ride");

    ASSERT_TRUE(c.press(42));
    ASSERT_TRUE(c.frames_until([&] { return c.caption(10, 42) == "Dismount"; })) << "no ride state came back";
    EXPECT_EQ(c.pets().active_mount_id, "mount-2");

    // Every scene shown brings a snapshot, and the one after a ride still has the
    // rider on it. The rename's roster, answered after that snapshot, tells it arrived.
    c.send(yeln_protocol::client_to_server::SceneReady{10300, "MAP\\10300.SCE", true});
    c.send(yeln_protocol::client_to_server::RenameMount{"mount-2", "Ember"});
    ASSERT_TRUE(c.frames_until([&] { return c.pets().mounts.size() == 4 && c.pets().mounts[1].name == "Ember"; }));
    EXPECT_EQ(c.pets().active_mount_id, "mount-2") << "a later snapshot took the ride back";
    EXPECT_EQ(c.caption(10, 42), "Dismount");

    ASSERT_TRUE(c.press(42));
    ASSERT_TRUE(c.frames_until([&] { return !c.pets().active_mount_id; }));
    EXPECT_TRUE(c.frames_until([&] { return c.caption(10, 42) == "Ride"; }));
}
