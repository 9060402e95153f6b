/*
 * Turns raw placement records into world placements, one for each input record and in the same
 * order.
 */
#include "yeln_durizirir/placement.hpp"

#include <cmath>

namespace yeln_durizirir::placement {

std::vector<DurizIrirWorldPlacement> placements_to_world(
    std::span<const sce_placement::SceDurizIrirPlacement> list, const PlacementSpace& space,
    float height_offset, float base_rotation_degrees) {
    constexpr float kDegrees = 0.017453292f;
    std::vector<DurizIrirWorldPlacement> out;
    out.reserve(list.size());
    for (const auto& p : list) {
        // With a = 0, b = 100 and s = 100, an x of 2500 gives 100 - 25 = 75. A NaN, infinite, zero
        // or negative scale becomes 1.
        out.push_back(
            {.asset_name = p.name,
             .source = p,
             .record_id = p.record_id,
             .position = {space.a + space.b - p.x / space.s, p.y / space.s + height_offset, p.z / space.s},
             .yaw = -p.yaw * kDegrees,
             .base_rotation = base_rotation_degrees * kDegrees,
             .scale = std::isfinite(p.scale) && p.scale > 0.0f ? p.scale : 1.0f});
    }
    return out;
}

}  // namespace yeln_durizirir::placement
