#pragma once
// A dash the local cast predicted, waiting for the server's answer: the skill
// cast fills it, the movement synchronisation turns the answer into a short
// smooth dash.

#include <optional>

#include <glm/vec3.hpp>

namespace yeln_client::net::movement_sync {

struct PendingForcedMovementCorrection {
    std::optional<glm::vec3> dash_origin;
    std::optional<glm::vec3> target;
    double dash_started_at = 0.0;
    double dash_duration = 0.0;
    double expires_at = 0.0;
    bool awaiting_server_dash = false;
    bool dash_active = false;
    bool operator==(const PendingForcedMovementCorrection&) const = default;
};

}  // namespace yeln_client::net::movement_sync
