#pragma once
// The game side of networking in one plugin: the consumers and producers of
// the network client's messages, added in a fixed order. The network client
// itself (thread, channels, messages) is added by the shell separately.

#include "engine/app/app.hpp"

namespace yeln_client::net {

struct YelnClientNetIntegrationPlugin {
    void build(engine::App& app);
};

}  // namespace yeln_client::net
