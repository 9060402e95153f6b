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

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "characters/npc_activation.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using net::server_event_apply::RemoteNpc;
using npc_activation::ActiveNpcVisual;

namespace {

constexpr const char* EMAIL = "walker@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000b";
constexpr const char* NPC_ID = "npc-hut-keeper";

struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient(yeln_test_game::ServerOptions{.equipment_change = true},
                             {EMAIL, PASSWORD, CHARACTER_ID, "Walker"}, &game_dir, [](engine::App& app) {
                                 app.init_resource<engine::Assets<engine::StandardMaterial>>();
                                 app.add_plugins(engine::TransformPlugin{}, npc_activation::plugin);
                             }) {}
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
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    if (HasFatalFailure()) return;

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
