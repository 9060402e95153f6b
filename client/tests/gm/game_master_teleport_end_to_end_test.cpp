// The game-master teleport through the real network path on the sample game
// directory: the loopback server opens the panel for its game master, whose
// press on the valley jumps him from the world scene to 10100; a character
// without the right that sends the same request anyway is refused by the server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "gm/game_master_ui.hpp"
#include "scene/scene_portals.hpp"
#include "world_objects/portal_visuals.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;

namespace {

constexpr const char* EMAIL = "keeper@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000c";
constexpr const char* VALLEY = "MAP\\10100.SCE";

// A press on the valley's row, given in the frame's update: the pointer's
// picking at the frame's start would otherwise reset it.
struct ValleyPress {
    bool wanted = false;
};
void press_wanted_rows(engine::ResMut<ValleyPress> press,
                       engine::Query<engine::Mut<engine::Interaction>, engine::With<game_master_ui::GameMasterTeleportRow>> rows) {
    if (!press->wanted) return;
    press.write().wanted = false;
    for (auto interaction : rows) interaction.write() = engine::Interaction::Pressed;
}

struct Client : test_support::WorldSessionClient {
    Client(const std::filesystem::path& game_dir, bool game_master)
        : WorldSessionClient(yeln_test_game::ServerOptions{}, {EMAIL, PASSWORD, CHARACTER_ID, "Keeper", game_master},
                             &game_dir, [](engine::App& app) {
                                 app.insert_resource(scene_state::AvailableScenes{});
                                 app.add_plugins(scene_portals::plugin, game_master_ui::plugin);
                                 app.init_resource<ValleyPress>();
                                 app.add_systems(engine::Update,
                                                 engine::system(press_wanted_rows)
                                                     .before(game_master_ui::handle_game_master_teleport_clicks));
                             }) {
        world().spawn(engine::Interaction::None, game_master_ui::GameMasterTeleportRow{VALLEY});
    }
    const game_master_ui::GameMasterState& gm() { return *world().get_resource<game_master_ui::GameMasterState>(); }
    std::string scene() {
        const auto* terrain = world().get_resource<scene_loader::SceneTerrain>();
        return terrain ? terrain->scene_path : std::string();
    }
    bool in_world_at(std::string_view scene_path) {
        return scene() == scene_path && engine::query<engine::Entity, engine::With<PlayerCharacter>>(world()).count() == 1 &&
               !world().get_resource<scene_portals::ScenePortals>()->transition;
    }
    // The row the panel shows for the valley, pressed.
    void press_valley() {
        world().get_resource_mut<ValleyPress>()->wanted = true;
        frame();
    }
    std::size_t teleport_requests() {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find("\"type\":\"gameMasterTeleport\"") != std::string::npos;
        return n;
    }
    // The request crosses the bridge, the network thread and the socket after
    // the press's frame, so the server is asked only once it can have it.
    std::size_t teleport_requests_arrived() {
        frames_until([&] { return teleport_requests() > 0; });
        return teleport_requests();
    }
};

}  // namespace

TEST(GameMasterTeleportEndToEnd, AGameMasterJumpsToTheValleyAndAnyoneElseIsRefused) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    {
        Client c(game.path, true);
        c.log_in_and_play();
        ASSERT_TRUE(c.frames_until([&] { return c.in_world_at("MAP\\10300.SCE"); }));
        ASSERT_TRUE(c.frames_until([&] { return c.gm().game_master && c.gm().teleport_panel_open; }))
            << "the server opened the panel";
        c.press_valley();
        EXPECT_EQ(c.teleport_requests_arrived(), 1u);
        EXPECT_FALSE(c.gm().teleport_panel_open) << "a press closes the panel";
        ASSERT_TRUE(c.frames_until([&] { return c.in_world_at(VALLEY); }));
    }
    {
        Client c(game.path, false);
        c.log_in_and_play();
        ASSERT_TRUE(c.frames_until([&] { return c.in_world_at("MAP\\10300.SCE"); }));
        EXPECT_FALSE(c.gm().game_master);
        // A client that claims the right for itself: the request goes out, the server refuses it.
        *c.world().get_resource_mut<game_master_ui::GameMasterState>() = {true, true};
        c.press_valley();
        ASSERT_EQ(c.teleport_requests_arrived(), 1u);
        ASSERT_TRUE(c.frames_until([&] { return !c.world().get_resource<scene_portals::ScenePortals>()->transition; }));
        for (int i = 0; i < 20; ++i) c.frame();
        EXPECT_EQ(c.scene(), "MAP\\10300.SCE") << "refused: still in the world scene";
    }
}
