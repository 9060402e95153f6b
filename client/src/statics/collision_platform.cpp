#include <cmath>

#include "statics/static_thing_spawner.hpp"

namespace yeln_client::static_thing_spawner {

namespace {
// Rays are cast down from this height; plates above it are not sampled.
constexpr float RAY_TOP = 1000.0f;
constexpr float EDGE_SLACK = 0.0001f;
}  // namespace

std::optional<float> SceneCollisionPlatforms::sample_height(float x, float z) const {
    return sample_height_below(x, z, RAY_TOP);
}

std::optional<float> SceneCollisionPlatforms::sample_height_below(float x, float z, float ceiling) const {
    ceiling = std::fmin(ceiling, RAY_TOP);  // a NaN ceiling is the ray's top
    std::optional<float> best;
    for (const auto& [a, b, c] : triangles) {
        const float e1x = b.x - a.x, e1z = b.z - a.z;
        const float e2x = c.x - a.x, e2z = c.z - a.z;
        const float den = e1x * e2z - e1z * e2x;
        if (!(std::fabs(den) >= 1e-8f)) continue;  // edge-on (or NaN) in the ground plane
        const float px = x - a.x, pz = z - a.z;
        const float u = (px * e2z - pz * e2x) / den;
        const float v = (e1x * pz - e1z * px) / den;
        if (!(u >= -EDGE_SLACK) || !(v >= -EDGE_SLACK) || !(u + v <= 1.0f + EDGE_SLACK)) continue;
        const float h = a.y + u * (b.y - a.y) + v * (c.y - a.y);
        if (!(h <= ceiling)) continue;
        if (!best || h > *best) best = h;
    }
    return best;
}

}  // namespace yeln_client::static_thing_spawner
