#include "net/net_integration.hpp"

#include "control/combat_sync.hpp"
#include "session/character_flow.hpp"
#include "net/chat_sync.hpp"
#include "net/movement_sync.hpp"
#include "session/login_flow.hpp"
#include "world_events/plugin.hpp"
#include "session/world_flow.hpp"

namespace yeln_client::net {

void YelnClientNetIntegrationPlugin::build(engine::App& app) {
    // In this order: login flow, character flow, world flow, server event
    // apply, movement sync, chat sync, combat sync. The two synchronisations
    // join here as they land.
    app.add_plugins(login_flow::plugin);
    app.add_plugins(character_flow::plugin);
    app.add_plugins(world_flow::plugin);
    app.add_plugins(server_event_apply::plugin);
    app.add_plugins(movement_sync::plugin);
    app.add_plugins(chat_sync::plugin);
    app.add_plugins(combat_sync::plugin);
}

}  // namespace yeln_client::net
