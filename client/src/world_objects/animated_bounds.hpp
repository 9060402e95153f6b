#pragma once
// A generous box around an animated model, leaving room for geometry that
// moves beyond its bind pose.

#include <span>

#include <glm/glm.hpp>

namespace yeln_client::animated_bounds {

struct AnimatedBounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{6.0f, 10.0f, 6.0f};  // the points' box size, at least 6 × 10 × 6
    bool operator==(const AnimatedBounds&) const = default;
};

AnimatedBounds conservative_animated_aabb(std::span<const glm::vec3> points);

}  // namespace yeln_client::animated_bounds
