// The mesh editor through the real network path on the sample game
// directory: a game master moves a hut and saves; a second player on the same
// loopback server, no game master, sees the hut move. The same request from
// the second player is refused by the server and moves nothing anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "gm/gm_mesh_editor.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
namespace gme = yeln_client::gm_mesh_editor;

namespace {

constexpr const char* HUT_ID = "static:3:1:M_HUT01";
constexpr std::uint32_t WORLD_SCENE = 10300;

// Panel presses wanted this frame, given in the frame's update: the pointer's
// picking at the frame's start would otherwise reset them.
struct WantedPresses {
    std::vector<std::uint8_t> ids;
};
constexpr std::uint8_t CLOSE = 255;  // the close button, which carries no id
void press_wanted_buttons(
    engine::ResMut<WantedPresses> wanted,
    engine::Query<engine::Mut<engine::Interaction>, const gme::GmMeshButton&> buttons,
    engine::Query<engine::Mut<engine::Interaction>, engine::With<gme::GmMeshEditorClose>> close) {
    if (wanted->ids.empty()) return;
    const auto ids = std::exchange(wanted.write().ids, {});
    const auto wanted_id = [&](std::uint8_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (auto [interaction, button] : buttons)
        if (wanted_id(button.id)) interaction.write() = engine::Interaction::Pressed;
    for (auto interaction : close)
        if (wanted_id(CLOSE)) interaction.write() = engine::Interaction::Pressed;
}

struct Player : test_support::WorldSessionClient {
    engine::Entity hut;
    Player(yeln_test_game::GameServer& server, const std::filesystem::path& game_dir, const char* email,
           const char* id, const char* name, bool game_master)
        : WorldSessionClient(server, {email, "pass words", id, name, game_master}, &game_dir, [](engine::App& app) {
              app.init_resource<engine::Gizmos>();
              app.init_resource<gme::GameMasterState>();
              app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
              app.init_resource<WantedPresses>();
              app.add_plugins(gme::plugin);
              app.add_systems(engine::Update,
                              engine::system(press_wanted_buttons).before(gme::handle_gm_mesh_editor_clicks));
          }) {
        // The hut as the static spawner places it in the world scene.
        const auto at = engine::Transform::from_xyz(120, 10, 130);
        hut = world().spawn(gme::SceneMeshEditable{HUT_ID, "m_hut01", "static", WORLD_SCENE},
                            gme::SceneMeshBaseTransform{at}, at, engine::GlobalTransform::from(at),
                            engine::Visibility::Inherited);
    }
    std::string scene() {
        const auto* terrain = world().get_resource<scene_loader::SceneTerrain>();
        return terrain ? terrain->scene_path : std::string();
    }
    bool in_world() {
        return scene() == "MAP\\10300.SCE" &&
               engine::query<engine::Entity, engine::With<PlayerCharacter>>(world()).count() == 1;
    }
    float hut_x() { return world().get<engine::Transform>(hut)->translation.x; }
    // The editor on the hut, as a double right click on it leaves it.
    void select_hut() {
        gme::select_mesh(*world().get_resource_mut<gme::GmMeshEditorState>(),
                         {*world().get<gme::SceneMeshEditable>(hut), *world().get<engine::Transform>(hut), {}},
                         std::nullopt);
        frame();
    }
    void press(std::vector<std::uint8_t> ids) {
        world().get_resource_mut<WantedPresses>()->ids = std::move(ids);
        frame();
    }
    // Save as the editor takes it: the edit goes into this client's own cache
    // in the frame the press lands. The server's count of received updates
    // comes later, from the network thread, so it cannot tell a lost press.
    bool saved_here() {
        const auto* entry = world().get_resource<gme::SceneMeshOverrideCache>()->find(WORLD_SCENE, HUT_ID);
        const auto& pending = world().get_resource<gme::GmMeshEditorState>()->pending;
        return entry && entry->offset == pending.offset && entry->rotation_degrees == pending.rotation_degrees;
    }
    void save() {
        for (int i = 0; i < 10 && !saved_here(); ++i) press({gme::BUTTON_SAVE});
    }
    std::size_t sent(std::string_view type) {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find(std::string("\"type\":\"") + std::string(type) + "\"") != std::string::npos;
        return n;
    }
};

}  // namespace

TEST(GmEditingEndToEnd, AGameMasterMovesAHutForEveryoneAndNobodyElseCan) {
    test_support::TempDir game;
    const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
    ASSERT_EQ(std::system(make_sample.c_str()), 0);
    yeln_test_game::GameServer server;
    Player keeper(server, game.path, "keeper@example.test", "0a1b2c3d-0000-4000-8000-00000000000c", "Keeper", true);
    Player visitor(server, game.path, "visitor@example.test", "0a1b2c3d-0000-4000-8000-00000000000d", "Visitor", false);
    keeper.log_in_and_play();
    visitor.log_in_and_play();
    ASSERT_TRUE(keeper.frames_until([&] {
        visitor.frame();
        return keeper.in_world() && visitor.in_world();
    }));

    // Steps of 0.1 along X, Save, and the panel closed. A press given in the
    // frame right after the selection may be lost to the pointer's picking
    // and a later one may land a frame late, so the journey counts on at
    // least three steps and compares the two players' huts, not a number.
    keeper.select_hut();
    for (int i = 0; i < 10 && keeper.hut_x() < 120.29f; ++i) keeper.press({3});
    EXPECT_GE(keeper.hut_x(), 120.29f) << "the game master's hut follows the pending edit";
    keeper.save();
    ASSERT_TRUE(keeper.saved_here());
    keeper.press({CLOSE});
    ASSERT_TRUE(visitor.frames_until([&] {
        keeper.frame();
        return visitor.hut_x() > 120.29f && std::abs(visitor.hut_x() - keeper.hut_x()) < 1e-3f;
    })) << "the visitor sees the hut move (updates sent " << keeper.sent("sceneMeshOverrideUpdate") << ", visitor's hut at "
        << visitor.hut_x() << ", the game master's at " << keeper.hut_x() << ")";
    EXPECT_EQ(keeper.sent("sceneMeshOverrideUpdate"), 1u);
    const float saved_x = keeper.hut_x();

    // The visitor claims the right and sends a move of its own: the server refuses it.
    *visitor.world().get_resource_mut<gme::GameMasterState>() = {true, false};
    visitor.select_hut();
    for (int i = 0; i < 10 && visitor.hut_x() > saved_x - 0.05f; ++i) visitor.press({2});
    ASSERT_LT(visitor.hut_x(), saved_x - 0.05f) << "the visitor's own hut follows its pending edit";
    visitor.save();
    ASSERT_TRUE(visitor.saved_here());
    ASSERT_TRUE(visitor.frames_until([&] { return visitor.sent("sceneMeshOverrideUpdate") == 2; }));
    for (int i = 0; i < 20; ++i) {
        visitor.frame();
        keeper.frame();
    }
    EXPECT_NEAR(keeper.hut_x(), saved_x, 1e-3f) << "refused: the game master's hut stays";
}
