// PvP and the realm teleporter against the loopback server on the sample
// game directory, with the pointer as a player uses it: the licence is taken
// through the message box and a mode picked from the hero form's list; the
// teleporter NPC's window sends one invasion of the chosen realm.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "../support/client_process.hpp"
#include "../support/entities_with.hpp"
#include "../support/world_session_client.hpp"
#include "characters/npc_activation.hpp"
#include "control/combat_input.hpp"
#include "engine/render/camera.hpp"
#include "maps_pvp/dfm_pvp_ui.hpp"
#include "maps_pvp/pvp_licence.hpp"
#include "maps_pvp/pvp_mode_list.hpp"
#include "maps_pvp/realm_invasion_ui.hpp"
#include "pvp_fixture.hpp"
#include "yeln_test_game/pvp_realms.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using test_support::entities_with;

namespace {

constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-000000000083";

// Starts the loopback server with realms enabled and hands the base class the account, the game
// directory, the plugins under test and the three forms. The methods below read the client's world
// on one side and the frames the server received on the other.
struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient(yeln_test_game::ServerOptions{.pvp_realms = true},
                             {"duelist@example.test", "pass words", CHARACTER_ID, "Duelist"}, &game_dir,
                             [](engine::App& app) {
                                 app.insert_resource(yeln_dfm_client::form::DfmSharedResources{});
                                 app.init_resource<engine::Assets<engine::Mesh>>();
                                 app.init_resource<engine::Assets<engine::StandardMaterial>>();
                                 app.add_plugins(engine::TransformPlugin{}, dfm_pvp_ui::plugin,
                                                 realm_invasion_ui::plugin);
                                 // The combat input, which takes the world click on an NPC,
                                 // runs with the scene picker and the walk.
                                 app.init_resource<scene_state::ScenePickerState>();
                                 app.init_resource<player_movement::ClickToMoveState>();
                                 app.add_plugins(npc_activation::plugin);
                             },
                             {{"FORMHERO.DFM", pvp_fixture::hero_form()},
                              {"FORMMESSAGEBOX.DFM", pvp_fixture::message_box_form()},
                              {"FORMNEWMULTIUSE.DFM", pvp_fixture::multiuse_form()}}) {}
    const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile() {
        return *world().get_resource<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
    }
    // A form that has no instance yet counts as not shown, so this can be polled before the form
    // exists.
    bool shown(std::string_view form) {
        const auto e = forms.instance(form);
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
    // Empty until the server's NPC has reached the client's world, which lets the test wait for
    // it.
    std::optional<glm::vec3> npc_at(std::string_view id) {
        for (auto [t, npc] :
             engine::query<const engine::Transform&, const net::server_event_apply::RemoteNpc&>(world()))
            if (npc.id == id) return t.translation;
        return std::nullopt;
    }
    // Knowing of the NPC is not enough: its entity must also carry the active visual. An NPC that
    // has not arrived gives false as well.
    bool npc_shown(std::string_view id) {
        for (auto [e, npc] :
             engine::query<engine::Entity, const net::server_event_apply::RemoteNpc&>(world()))
            if (npc.id == id) return world().has<npc_activation::ActiveNpcVisual>(e);
        return false;
    }
    // Puts the main camera ten units in front of the NPC, turned so that the
    // NPC stands in the lower left of the window, clear of the forms; returns
    // where its body is on screen.
    glm::vec2 look_at_npc(glm::vec3 npc) {
        // Aims at the body, 1.2 above the NPC's origin. For an NPC at (0, 0, 0) the camera stands
        // at (0, 1.2, 10) and looks at (2, 3.2, 0), which is right of the body and above it, so
        // the body appears left of and below the centre.
        const glm::vec3 body = npc + glm::vec3(0.0f, 1.2f, 0.0f);
        const auto pose = engine::Transform::from_translation(body + glm::vec3(0.0f, 0.0f, 10.0f))
                              .looking_at(body + glm::vec3(2.0f, 2.0f, 0.0f));
        // The same projection and global transform go to the spawned camera and to the calculation
        // below, so the returned point matches what that camera shows without waiting for a
        // transform update.
        const engine::Projection projection{};
        const auto global = engine::GlobalTransform::from(pose);
        world().spawn(MainCamera{}, projection, pose, global);
        const auto& window = *world().get<engine::Window>(forms.window());
        // A body that cannot be projected gives (0, 0), which the test's check on y, above 420,
        // then rejects.
        return engine::world_to_viewport(projection, global, {window.width(), window.height()}, body)
            .value_or(glm::vec2{});
    }
    // Counts the frames by plain text search, which relies on the JSON having no space after the
    // colon. The closing quote keeps a longer type name with the same beginning from matching.
    std::size_t frames_of(std::string_view type) {
        const auto frames = server.world_frames();
        return static_cast<std::size_t>(std::ranges::count_if(frames, [&](const std::string& f) {
            return f.find("\"type\":\"" + std::string(type) + "\"") != std::string::npos;
        }));
    }
    // Searches from the newest frame back. With no match it returns an empty string, in which the
    // test's find() calls fail as they should.
    std::string last_frame_of(std::string_view type) {
        const auto frames = server.world_frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->find("\"type\":\"" + std::string(type) + "\"") != std::string::npos) return *it;
        return {};
    }
    // Reads the first captioned child and not the control itself. A missing control gives an empty
    // text, so the call can be polled.
    std::string caption(std::optional<engine::Entity> control) {
        if (!control) return {};
        if (const auto* kids = world().get<engine::Children>(*control))
            for (const auto child : *kids)
                if (const auto* c = world().get<yeln_dfm_client::widget::DfmCaption>(child)) return c->text;
        return {};
    }
    // Presses a node with the pointer once it is laid out.
    void press(const std::function<std::optional<engine::Entity>()>& node) {
        // The node is looked up again on each try, because its entity may not exist yet; a centre
        // of (0, 0) is taken as not laid out. A failed assertion leaves only this helper, so
        // callers must check HasFatalFailure() before going on.
        ASSERT_TRUE(frames_until([&] { return node() && centre(*node()) != glm::vec2{}; }));
        click(centre(*node()));
    }
    // Empty while the list is closed; the test uses that to see that picking a mode closed it.
    std::optional<engine::Entity> mode_entry(dfm_pvp_ui::PvpMode mode) {
        for (const auto e : entities_with<dfm_pvp_ui::PvpModeButton>(world()))
            if (world().get<dfm_pvp_ui::PvpModeButton>(e)->mode == mode) return e;
        return std::nullopt;
    }
    std::optional<engine::Entity> realm_row(std::int32_t realm) {
        for (const auto e : entities_with<realm_invasion_ui::RealmDestinationButton>(world()))
            if (world().get<realm_invasion_ui::RealmDestinationButton>(e)->realm_index == realm) return e;
        return std::nullopt;
    }
};

}  // namespace

TEST(PvpEndToEnd, TakeALicencePickAModeAndInvadeARealmThroughTheTeleporter) {
    // Declared before the client, which receives a pointer to its path, and so destroyed after it.
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        c.frames_until([&] { return c.npc_at(yeln_test_game::REALM_TELEPORTER_PLACEMENT_ID).has_value(); }));
    // The hero form is part of the world's HUD: it is on screen without being asked for.
    ASSERT_TRUE(c.frames_until([&] { return c.shown("FORMHERO.DFM"); }));
    EXPECT_FALSE(c.profile().pvp_enabled);

    // The licence: asked, confirmed, taken.
    c.press([&] { return c.forms.control("FORMHERO.DFM", "pklicensebtn"); });
    if (HasFatalFailure()) return;
    // Waits for the prompt as well as the box, so that the button pressed next answers the licence
    // question.
    ASSERT_TRUE(c.frames_until([&] {
        return c.shown("FORMMESSAGEBOX.DFM") &&
               c.caption(c.forms.control("FORMMESSAGEBOX.DFM", "Info1")) == dfm_pvp_ui::LICENCE_PROMPT;
    }));
    c.press([&] { return c.forms.control("FORMMESSAGEBOX.DFM", "button1"); });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.profile().pvp_enabled; }));
    // Taking the licence has no message type of its own here: it goes out as setPvpMode with
    // "peace".
    EXPECT_EQ(c.frames_of("setPvpMode"), 1u);
    EXPECT_NE(c.last_frame_of("setPvpMode").find("\"mode\":\"peace\""), std::string::npos);
    EXPECT_FALSE(c.shown("FORMMESSAGEBOX.DFM"));
    ASSERT_TRUE(c.frames_until([&] {
        return c.world().get<engine::Node>(*c.forms.control("FORMHERO.DFM", "pklicensebtn"))->display ==
               engine::Display::None;
    })) << "the licence button goes once the licence is held";

    // A mode from the list.
    c.press([&] { return c.forms.control("FORMHERO.DFM", "BtnSelectAtkType"); });
    if (HasFatalFailure()) return;
    c.press([&] { return c.mode_entry(dfm_pvp_ui::PvpMode::Guild); });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(c.frames_until([&] { return c.profile().pvp_mode == 2; }));
    // The count runs over the whole session: one frame for the licence and one for this pick.
    EXPECT_EQ(c.frames_of("setPvpMode"), 2u);
    EXPECT_NE(c.last_frame_of("setPvpMode").find("\"mode\":\"guild\""), std::string::npos);
    ASSERT_TRUE(c.frames_until(
        [&] { return c.caption(c.forms.control("FORMHERO.DFM", "BtnSelectAtkType")) == "Guild"; }));
    EXPECT_FALSE(c.mode_entry(dfm_pvp_ui::PvpMode::Guild)) << "the list closed";
    EXPECT_TRUE(c.world().get_resource<dfm_pvp_ui::PvpUiTextureCache>()->missing.empty())
        << "the sample holds every mode icon";

    // A click on the teleporter NPC in the world, once its body shows, then a realm.
    ASSERT_TRUE(c.frames_until([&] { return c.npc_shown(yeln_test_game::REALM_TELEPORTER_PLACEMENT_ID); }));
    const glm::vec2 npc_on_screen = c.look_at_npc(*c.npc_at(yeln_test_game::REALM_TELEPORTER_PLACEMENT_ID));
    // Screen y grows downwards, so below 560 in x and above 420 in y is the lower left area. A
    // click that landed on the form would not test the way through the world.
    ASSERT_LT(npc_on_screen.x, 560.0f) << "clear of the hero form";
    ASSERT_GT(npc_on_screen.y, 420.0f) << "clear of the hero form";
    c.click(npc_on_screen);
    ASSERT_TRUE(c.frames_until([&] { return c.shown("FORMNEWMULTIUSE.DFM"); }));
    EXPECT_EQ(c.world().get_resource<net::combat_sync::SelectedTarget>()->npc_id,
              yeln_test_game::REALM_TELEPORTER_PLACEMENT_ID);
    // The same click could also have started a quest talk, so the absence of that frame is checked
    // too.
    EXPECT_EQ(c.frames_of("questInteract"), 0u) << "the teleporter is no quest giver";
    c.press([&] { return c.realm_row(1); });
    if (HasFatalFailure()) return;
    // Both conditions must hold in the same frame. A double send would pass the count of 1 by and
    // end in a timeout.
    ASSERT_TRUE(
        c.frames_until([&] { return c.frames_of("invadeRealm") == 1 && !c.shown("FORMNEWMULTIUSE.DFM"); }));
    const std::string invasion = c.last_frame_of("invadeRealm");
    EXPECT_NE(invasion.find("\"targetRegionIndex\":1"), std::string::npos) << invasion;
    EXPECT_NE(invasion.find("\"npcPlacementId\":\"20100:143:122:21\""), std::string::npos) << invasion;
    // Some further frames, so that a late second request or a window that opens again would be
    // noticed.
    for (int i = 0; i < 5; ++i) c.frame();
    EXPECT_EQ(c.frames_of("invadeRealm"), 1u);
    EXPECT_FALSE(c.shown("FORMNEWMULTIUSE.DFM"));
}
