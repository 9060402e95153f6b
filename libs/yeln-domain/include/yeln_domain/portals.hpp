#pragma once
// Checks that a requested scene change matches a portal near the character.

#include <cstdint>
#include <expected>
#include <span>

#include <glm/vec3.hpp>

#include "yeln_content/map_loading.hpp"
#include "yeln_domain/error.hpp"

namespace yeln_domain::portals {

struct PortalTransitionTolerance {
    float source_radius = 0;
    float target_radius = 0;
    float trigger_margin = 0;
};

// The first row that matches, or InvalidPortalTransition.
std::expected<yeln_content::MapLoadingPortal, DomainError> validate_portal_transition(
    const glm::vec3& position, std::int32_t current_scene_id, std::int32_t target_scene_id,
    const glm::vec3& arrival_position, std::span<const yeln_content::MapLoadingPortal> portals,
    const PortalTransitionTolerance& tolerance);

}  // namespace yeln_domain::portals
