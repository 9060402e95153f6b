/*
 * Finds the centre and full size of the box around a point list, with a minimum size per axis.
 */
#include "world_objects/animated_bounds.hpp"

namespace yeln_client::animated_bounds {

AnimatedBounds conservative_animated_aabb(std::span<const glm::vec3> points) {
    AnimatedBounds out;
    if (points.empty()) return out;
    glm::vec3 lo = points.front(), hi = points.front();
    for (const glm::vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    out.center = (lo + hi) * 0.5f;
    // Points spanning 2 × 12 × 8 give 6 × 12 × 8, still centred on the points.
    out.extents = glm::max(hi - lo, out.extents);
    return out;
}

}  // namespace yeln_client::animated_bounds
