/*
 * Builds the text identifier of a placed mesh and the boxes used to pick it. Points are gathered
 * into a padded local box when the mesh is set up; the entity's transform later carries that box,
 * or just its centre, into world space.
 */
#include "core/scene_mesh_identity.hpp"

#include <limits>

#include <fmt/format.h>

#include <engine/core/text.hpp>

namespace yeln_client::gm_mesh_editor {

namespace {

struct BoundsAccumulator {
    // Starting from inverted infinities lets the first point set both corners without a special
    // case.
    glm::vec3 lo{std::numeric_limits<float>::infinity()};
    glm::vec3 hi{-std::numeric_limits<float>::infinity()};
    bool seen = false;

    void add(glm::vec3 q) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
        seen = true;
    }
    std::optional<SceneMeshPickBounds> bounds() const {
        if (!seen) return std::nullopt;
        // Points spanning x from 2 to 6 give centre 4 and half extent 2 + 0.75 = 2.75. A single
        // point or a flat mesh still gets 0.75 on the thin axes, so it keeps a volume to hit.
        return SceneMeshPickBounds{(lo + hi) * 0.5f,
                                   glm::max((hi - lo) * 0.5f + PICK_PADDING, glm::vec3(PICK_PADDING))};
    }
};

}  // namespace

std::string scene_mesh_id(std::string_view kind, std::uint64_t placement_index, std::uint32_t model_number,
                          std::string_view name) {
    return fmt::format("{}:{}:{}:{}", kind, placement_index, model_number, engine::text::ascii_upper(name));
}

std::uint32_t scene_mesh_scene_number(std::string_view scene_id) {
    return engine::text::parse_int<std::uint32_t>(scene_id).value_or(0);
}

std::optional<SceneMeshPickBounds> scene_mesh_pick_bounds_from_points(std::span<const glm::vec3> points,
                                                                      glm::vec3 offset) {
    BoundsAccumulator acc;
    for (const glm::vec3& p : points) acc.add(p + offset);
    return acc.bounds();
}

std::pair<glm::vec3, glm::vec3> world_aabb_for_bounds(const engine::GlobalTransform& global,
                                                      const SceneMeshPickBounds& bounds) {
    const engine::Transform t = global.compute_transform();
    glm::vec3 lo(std::numeric_limits<float>::infinity());
    glm::vec3 hi(-std::numeric_limits<float>::infinity());
    // The three bits of the corner number choose the signs of x, y and z: corner 5 is (+, -, +).
    // All eight are transformed because under rotation any of them can become an extreme, so
    // moving just the minimum and maximum would give a wrong box.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                             (corner & 4) ? 1.0f : -1.0f);
        const glm::vec3 w = t.transform_point(bounds.center + sign * bounds.half_extents);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {lo, hi};
}

glm::vec3 mesh_selection_center(const engine::GlobalTransform& global, const SceneMeshPickBounds* bounds) {
    if (!bounds) return global.translation();
    return global.compute_transform().transform_point(bounds->center);
}

}  // namespace yeln_client::gm_mesh_editor
