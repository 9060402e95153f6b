// The editors through the real network path on the sample game directory: a
// game master moves a hut and saves; a second player on the same loopback
// server, no game master, sees the hut move. The same request from the second
// player is refused by the server and moves nothing anywhere. The NPC editor
// renames the hut keeper and deletes it for both players, and refuses the
// second player's rename.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <variant>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "gm/gm_mesh_editor.hpp"
#include "gm/gm_npc_editor.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
namespace gme = yeln_client::gm_mesh_editor;
namespace gmn = yeln_client::gm_npc_editor;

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
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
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

namespace {

constexpr const char* HUT_KEEPER = "npc-hut-keeper";

struct WantedNpcPresses {
    std::vector<std::uint8_t> codes;
};
void press_wanted_npc_buttons(engine::ResMut<WantedNpcPresses> wanted,
                              engine::Query<engine::Mut<engine::Interaction>, const gmn::GmNpcButton&> buttons) {
    if (wanted->codes.empty()) return;
    const auto codes = std::exchange(wanted.write().codes, {});
    for (auto [interaction, button] : buttons)
        if (std::find(codes.begin(), codes.end(), button.code) != codes.end())
            interaction.write() = engine::Interaction::Pressed;
}

// What this client wrote to the server, counted as it is written.
struct SentNpcEdits {
    std::size_t updates = 0, deletes = 0;
};
void count_sent_npc_edits(engine::MessageReader<yeln_net_client::SendWorldMessage> sent,
                          engine::ResMut<SentNpcEdits> edits) {
    for (const auto& m : sent.read()) {
        edits.write().updates += std::holds_alternative<yeln_protocol::client_to_server::NpcPlacementUpdate>(m.message.payload);
        edits.write().deletes += std::holds_alternative<yeln_protocol::client_to_server::NpcPlacementDelete>(m.message.payload);
    }
}

struct NpcEditorPlayer : test_support::WorldSessionClient {
    NpcEditorPlayer(yeln_test_game::GameServer& server, const std::filesystem::path& game_dir, const char* email,
                    const char* id, const char* name, bool game_master)
        : WorldSessionClient(server, {email, "pass words", id, name, game_master}, &game_dir, [](engine::App& app) {
              app.init_resource<gme::GameMasterState>();
              app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
              app.init_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>();
              app.init_resource<net::combat_sync::SelectedTarget>();
              app.init_resource<engine::Assets<engine::Mesh>>();
              app.init_resource<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
              app.init_resource<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>>();
              app.init_resource<engine::Assets<scene_mesh_material::SceneMeshMaterial>>();
              // The preview body stands in the NPC's place; its looks are not what this journey checks.
              const auto stub = [](engine::Commands& c, const auto&, const auto*, const auto&) {
                  return std::optional(c.spawn(engine::Transform{}).id());
              };
              app.insert_resource(gmn::GmNpcPreviewSpawners{stub, stub});
              app.init_resource<WantedNpcPresses>();
              app.init_resource<SentNpcEdits>();
              app.add_plugins(gmn::plugin);
              app.add_systems(engine::Last, count_sent_npc_edits);
              app.add_systems(engine::Update,
                              engine::system(press_wanted_npc_buttons).before(gmn::handle_gm_npc_editor_clicks));
          }) {}
    const net::server_event_apply::RemoteNpc* keeper() {
        for (const auto& npc : engine::query<const net::server_event_apply::RemoteNpc&>(world()))
            if (npc.id == HUT_KEEPER) return &npc;
        return nullptr;
    }
    std::string keeper_name() { return keeper() ? keeper()->display_name : std::string("(gone)"); }
    // The editor on the keeper, as a right click on the targeted keeper leaves it.
    void edit_keeper() {
        auto& state = *world().get_resource_mut<gmn::GmNpcEditorState>();
        state.draft = gmn::draft_from_npc(*keeper(), WORLD_SCENE);
        state.open = true;
        state.preview_dirty = true;
        frame();
    }
    void rename(std::string name) { world().get_resource_mut<gmn::GmNpcEditorState>()->draft->display_name = std::move(name); }
    void press(std::uint8_t code) {
        world().get_resource_mut<WantedNpcPresses>()->codes = {code};
        frame();
    }
    const SentNpcEdits& sent() { return *world().get_resource<SentNpcEdits>(); }
    std::size_t received(std::string_view type) { return received_text(std::string("\"type\":\"") + std::string(type) + "\""); }
    std::size_t received_text(const std::string& text) {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST(GmEditingEndToEnd, AGameMasterRenamesAndDeletesAnNpcForEveryoneAndNobodyElseCan) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    yeln_test_game::GameServer server;
    NpcEditorPlayer gm(server, game.path, "keeper@example.test", "0a1b2c3d-0000-4000-8000-00000000000c", "Keeper", true);
    NpcEditorPlayer visitor(server, game.path, "visitor@example.test", "0a1b2c3d-0000-4000-8000-00000000000d",
                            "Visitor", false);
    gm.log_in_and_play();
    visitor.log_in_and_play();
    ASSERT_TRUE(gm.frames_until([&] {
        visitor.frame();
        return gm.keeper() && visitor.keeper();
    })) << "both players meet the hut keeper";
    ASSERT_EQ(gm.keeper_name(), "Hut Keeper");
    // The keeper comes with the snapshot of the connection; each loading
    // screen asks for another once its scene is shown, which may land in the
    // middle of the edits. The server's snapshots carry the edits, so the
    // journey holds either way; waiting for both keeps it the usual order.
    ASSERT_TRUE(gm.frames_until([&] {
        visitor.frame();
        return gm.received_text("\"refreshSnapshot\":true") == 2;
    })) << "both loading screens showed the scene";

    // Rename and Apply: one update, echoed to both players.
    gm.edit_keeper();
    gm.rename("Lamp Keeper");
    for (int i = 0; i < 10 && gm.sent().updates == 0; ++i) gm.press(gmn::CODE_APPLY);
    ASSERT_EQ(gm.sent().updates, 1u);
    ASSERT_TRUE(visitor.frames_until([&] {
        gm.frame();
        return visitor.keeper_name() == "Lamp Keeper" && gm.keeper_name() == "Lamp Keeper";
    })) << "the visitor sees " << visitor.keeper_name();

    // The visitor claims the right and renames the keeper: the server refuses it.
    *visitor.world().get_resource_mut<gme::GameMasterState>() = {true, false};
    visitor.edit_keeper();
    visitor.rename("Usurper");
    for (int i = 0; i < 10 && visitor.sent().updates == 0; ++i) visitor.press(gmn::CODE_APPLY);
    ASSERT_EQ(visitor.sent().updates, 1u);
    ASSERT_TRUE(visitor.frames_until([&] { return visitor.received("npcPlacementUpdate") == 2; }));
    for (int i = 0; i < 20; ++i) {
        visitor.frame();
        gm.frame();
    }
    EXPECT_EQ(gm.keeper_name(), "Lamp Keeper") << "refused: nobody sees the visitor's name";
    EXPECT_EQ(visitor.keeper_name(), "Lamp Keeper");
    visitor.press(gmn::CODE_RESET);

    // Delete, armed and pressed again: the keeper leaves both worlds.
    gm.edit_keeper();
    for (int i = 0; i < 10 && gm.sent().deletes == 0; ++i) gm.press(gmn::CODE_DELETE);
    ASSERT_EQ(gm.sent().deletes, 1u);
    ASSERT_TRUE(visitor.frames_until([&] {
        gm.frame();
        return !visitor.keeper() && !gm.keeper();
    })) << "the keeper is still there";
}
