/*
 * Decides whether a move between scenes is backed by a configured portal. Rows are tried in order,
 * and the first one that fits the scenes, the arrival point and the player's position is returned;
 * if none fits, the result is an error.
 */
#include "yeln_domain/portals.hpp"

#include <cmath>

namespace yeln_domain::portals {

namespace {

// Height is left out, so only x and z matter.
float ground_distance(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

// The sign is tested before the cast, as -1 would otherwise turn into 4294967295 and could equal a
// row's id.
bool same_scene(std::uint32_t row_scene, std::int32_t scene) {
    return scene >= 0 && row_scene == static_cast<std::uint32_t>(scene);
}

}  // namespace

std::expected<yeln_content::MapLoadingPortal, DomainError> validate_portal_transition(
    const glm::vec3& position, std::int32_t current_scene_id, std::int32_t target_scene_id,
    const glm::vec3& arrival_position, std::span<const yeln_content::MapLoadingPortal> portals,
    const PortalTransitionTolerance& tolerance) {
    for (const auto& row : portals) {
        if (!same_scene(row.sourceSceneId, current_scene_id) || !same_scene(row.targetSceneId, target_scene_id))
            continue;
        // A NaN distance compares false and so fails its test.
        if (!(ground_distance(arrival_position.x, arrival_position.z, row.targetX, row.targetZ) <=
              tolerance.target_radius))
            continue;
        const float m = tolerance.trigger_margin;
        // The margin widens the box on all four sides. Standing near the source point is accepted
        // as an alternative to being inside the box.
        const bool in_trigger = position.x >= row.triggerMinX - m && position.x <= row.triggerMaxX + m &&
                                position.z >= row.triggerMinZ - m && position.z <= row.triggerMaxZ + m;
        const bool near_source =
            ground_distance(position.x, position.z, row.sourceX, row.sourceZ) <= tolerance.source_radius;
        if (in_trigger || near_source) return row;
    }
    return std::unexpected(
        DomainError::invalid_portal_transition("No matching portal transition found at current position"));
}

}  // namespace yeln_domain::portals
