/*
 * Builds an app with the network plugin and compares the positions of five of its systems in the
 * Update schedule, then checks that adding the plugin a second time makes the build fail with an
 * error.
 */
#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "net/net_integration.hpp"

TEST(NetIntegration, SubPluginsRegisterInOrderAndTwiceIsAStartUpError) {
    engine::App app;
    app.add_plugins(yeln_client::net::YelnClientNetIntegrationPlugin{});
    ASSERT_TRUE(app.build());
    const auto update = app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    const int login = update->index_of("yeln_client::net::login_flow::login_activation_listener");
    const int world = update->index_of("yeln_client::net::world_flow::world_connection_state_listener");
    const int chat = update->index_of("yeln_client::net::chat_sync::chat_sync_system");
    const int characters = update->index_of("yeln_client::net::character_flow::character_list_drain");
    const int events = update->index_of("yeln_client::net::server_event_apply::server_event_apply_system");
    // A negative position would pass the first less-than check, so it is ruled out here. The
    // strictly rising chain below then proves that the other four systems are present too.
    ASSERT_GE(login, 0);
    EXPECT_LT(login, characters);
    EXPECT_LT(characters, world);
    EXPECT_LT(world, events);
    EXPECT_LT(events, chat);

    engine::App twice;
    twice.add_plugins(yeln_client::net::YelnClientNetIntegrationPlugin{});
    twice.add_plugins(yeln_client::net::YelnClientNetIntegrationPlugin{});
    const auto built = twice.build();
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().find("added twice"), std::string::npos) << built.error();
}
