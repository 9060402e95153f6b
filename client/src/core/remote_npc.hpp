#pragma once
// An NPC placement's entity component, read by targeting, movement and the
// NPC bodies as well as the world events that keep it.

#include <string>

namespace yeln_client::net::server_event_apply {

// An NPC placement's root entity.
struct RemoteNpc {
    std::string id;  // the placement id; the entity's identity, never rewritten
    bool operator==(const RemoteNpc&) const = default;
};

}  // namespace yeln_client::net::server_event_apply
