// NPCs and the server's equipment change through the real network path on
// the sample game directory: the loopback world's player-style NPC stands
// beyond reach of the arrival spot, its body is built when the player walks
// near and goes when he walks away; and the equipment snapshot the server
// sends a few seconds after arrival redresses the player's own body.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../forms/form_test_kit.hpp"
#include "../support/client_process.hpp"
#include "../support/instant_scene_loader.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/play_first_character.hpp"
#include "../support/real_time_wait.hpp"
#include "../support/server_event_fixture.hpp"
#include "../support/temp_user_dir.hpp"
#include "characters/npc_activation.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "session/gameplay_enter.hpp"
#include "world_events/plugin.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;
using net::server_event_apply::RemoteNpc;
using npc_activation::ActiveNpcVisual;

namespace {

constexpr const char* EMAIL = "walker@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000b";
constexpr const char* NPC_ID = "npc-hut-keeper";

struct Client {
    test_support::TempUserDir user;
    yeln_test_game::GameServer server{yeln_test_game::ServerOptions{.equipment_change = true}};
    form_test_kit::FormApp forms;

    explicit Client(const std::filesystem::path& game_dir) {
        auto character = yeln_test_game::make_character(CHARACTER_ID, "Walker");
        character.has_seen_prologue = true;
        server.add_account({EMAIL, "Walker", PASSWORD, {}, {character}});
        auto& app = forms.app();
        forms.add_form(test_support::login_form(), "FORMLOGIN.DFM");
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Time<engine::Real>>();
        app.init_resource<engine::Time<engine::Virtual>>();
        app.insert_resource(yeln_net_client::NetClientConfig{
            server.base_url(), server.base_url(), server.websocket_url(), server.base_url() + "/yeln-native/version.json"});
        server_event_fixture::insert_borrowed_resources(app);
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.init_resource<scene_state::PendingGameplaySpawnOverride>();
        app.init_resource<scene_loader::SceneLoadProgress>();
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<auth_scene::AuthCameraPlayback>();
        app.add_plugins(engine::TransformPlugin{});
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(net::YelnClientNetIntegrationPlugin{});
        app.init_state<ClientState>();
        app.add_plugins(gameplay_enter::plugin, loading_screen::plugin, npc_activation::plugin);
        app.init_resource<test_support::PlayRequest>();
        app.add_systems(engine::Update, test_support::instant_scene_loader, test_support::play_first_character);
        forms.start();
        auto game = scene_state::load_game_catalog(game_dir);
        EXPECT_TRUE(game) << game.error();
        if (game) app.insert_resource(std::move(*game));
        forms.toggle("FORMLOGIN.DFM");
    }
    engine::World& world() { return forms.world(); }
    void frame() {
        const auto d = std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(0.05f));
        world().get_resource_mut<engine::Time<>>()->advance_by(d);
        world().get_resource_mut<engine::Time<engine::Real>>()->update_with_duration(d);
        forms.frame();
    }
    bool frames_until(const std::function<bool()>& done) {
        return test_support::frames_until(done, [&] { frame(); }, std::chrono::milliseconds(5));
    }
    std::optional<engine::Entity> player() {
        for (const engine::Entity e : engine::query<engine::Entity, engine::With<PlayerCharacter>>(world())) return e;
        return std::nullopt;
    }
    std::optional<engine::Entity> keeper() {
        for (auto [e, npc] : engine::query<engine::Entity, const RemoteNpc&>(world()))
            if (npc.id == NPC_ID) return e;
        return std::nullopt;
    }
    // The clip owner's label of an entity's animated body ("NPC_PB_" and its body stem), or "".
    std::string body_label(engine::Entity e) {
        const auto* instance = world().get<runtime_thing_asset::AnimatedThingInstance>(e);
        return instance ? instance->mesh_name : "";
    }
    std::string npc_body() {
        const auto npc = keeper();
        const auto* visual = npc ? world().get<ActiveNpcVisual>(*npc) : nullptr;
        return visual && world().is_alive(visual->root) ? body_label(visual->root) : "";
    }
    void walk_to(float z) {
        if (const auto p = player()) world().get_mut<engine::Transform>(*p).write().translation.z = z;
    }
};

TEST(NpcsAndEquipmentEndToEnd, TheNpcAppearsOnApproachAndTheServersEquipmentChangeShowsOnTheBody) {
    test_support::TempDir game;
    const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
    ASSERT_EQ(std::system(make_sample.c_str()), 0);
    Client c(game.path);
    c.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
    c.frame();
    c.world().get_resource_mut<engine::Messages<yeln_net_client::LoginRequested>>()->write({EMAIL, PASSWORD});
    ASSERT_TRUE(c.frames_until(
        [&] { return !c.world().get_resource<net::character_flow::CharacterSelectUiState>()->characters.empty(); }));
    c.world().get_resource_mut<test_support::PlayRequest>()->play = true;

    ASSERT_TRUE(c.frames_until([&] { return c.player() && c.keeper(); })) << "no player or no NPC placement";
    // At the arrival spot the NPC is 52 units away: placed, but without a body.
    for (int i = 0; i < 10; ++i) c.frame();
    EXPECT_EQ(c.world().get<ActiveNpcVisual>(*c.keeper()), nullptr);
    EXPECT_EQ(c.world().get<engine::Name>(*c.keeper())->name, "NPC_METADATA_Hut Keeper");
    EXPECT_EQ(c.world().get_resource<npc_activation::NpcActivationMetrics>()->indexed_npcs, 1u);

    // The server's equipment change: the body is rebuilt in the blue coat.
    const std::string first_body = c.body_label(*c.player());
    EXPECT_NE(first_body, "NPC_PB_M_BODY12001") << "nothing worn at first";
    ASSERT_TRUE(c.frames_until([&] { return c.player() && c.body_label(*c.player()) == "NPC_PB_M_BODY12001"; }))
        << "the player still wears " << (c.player() ? c.body_label(*c.player()) : "nothing");
    EXPECT_TRUE(c.world().get_resource<dfm_equip_ui::EquippedItemsState>()->items.contains("weapon"));

    // A short walk north brings the NPC within 40 units: its player-style body is built.
    c.walk_to(125.0f);
    ASSERT_TRUE(c.frames_until([&] { return !c.npc_body().empty(); })) << "the NPC never got a body";
    EXPECT_EQ(c.npc_body(), "NPC_PB_M_BODY13001") << "a real body, not the placeholder";
    const engine::Entity body = c.world().get<ActiveNpcVisual>(*c.keeper())->root;

    // Walking back past 50 units takes it away again.
    c.walk_to(100.0f);
    ASSERT_TRUE(c.frames_until([&] { return c.world().get<ActiveNpcVisual>(*c.keeper()) == nullptr; }))
        << "the NPC's body stayed";
    EXPECT_FALSE(c.world().is_alive(body));
    EXPECT_EQ(c.world().get_resource<npc_activation::NpcActivationMetrics>()->deactivations, 1u);
}

}  // namespace
