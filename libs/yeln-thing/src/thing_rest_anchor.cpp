/*
 * Finds the point a mesh rests on by boxing each renderable submesh, merging the lowest of the
 * flat-based boxes and taking the middle of their x and z extents with their bottom as height.
 */
#include "yeln_thing/thing_rest_anchor.hpp"

#include <limits>

#include "platform_box.hpp"
#include "yeln_thing/static_thing_render_rules.hpp"

namespace yeln_thing::thing_rest_anchor {

std::array<float, 3> compute_thing_rest_anchor(const types::DecodedThingMesh& mesh) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    std::vector<detail::Box> platforms;
    float lowest = INF;
    for (const auto& submesh : mesh.submeshes) {
        if (!static_thing_render_rules::is_renderable_static_thing_submesh(submesh.name)) continue;
        const std::size_t count = submesh.positions.size() / 3;
        if (count == 0) continue;
        detail::Box box = detail::Box::empty(INF);
        for (std::size_t v = 0; v < count; ++v) {
            // x changes sign here, before any box grows, so the centre worked out below is already
            // in the mirrored axes.
            box.add({-submesh.positions[3 * v], submesh.positions[3 * v + 1], submesh.positions[3 * v + 2]});
        }
        if (box.is_flat_base()) platforms.push_back(box);
        if (box.min[1] < lowest) lowest = box.min[1];
    }
    // `lowest` is still infinite when no renderable submesh had a vertex; the height is then 0.
    if (platforms.empty()) return {0.0f, std::isfinite(lowest) ? detail::height_or_zero(lowest) : 0.0f, 0.0f};

    detail::Box merged = detail::Box::empty(INF);
    for (const auto& p : detail::lowest_platforms(platforms)) {
        merged.add(p.min);
        merged.add(p.max);
    }
    return {detail::zero_if_small((merged.min[0] + merged.max[0]) / 2.0f), detail::height_or_zero(merged.min[1]),
            detail::zero_if_small((merged.min[2] + merged.max[2]) / 2.0f)};
}

}  // namespace yeln_thing::thing_rest_anchor
