#pragma once
// A view's frustum as six planes and the box test the renderer culls with,
// for code that decides before the draw whether a camera sees something.

#include "engine/render/mesh.hpp"

#include <glm/glm.hpp>

#include <array>
#include <cmath>

namespace engine {

// Left, right, bottom, top, near, far of a clip-from-world matrix with depth
// from 0 to 1; a point p is inside when dot(plane.xyz, p) + plane.w >= 0 for
// every plane.
inline std::array<glm::vec4, 6> frustum_planes(const glm::mat4& m) {
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
}

// Whether the box, placed by `model`, is not wholly outside one plane.
inline bool aabb_visible(const std::array<glm::vec4, 6>& planes, const glm::mat4& model, const Aabb& box) {
    glm::vec3 c = glm::vec3(model * glm::vec4(box.center, 1.0f));
    glm::vec3 ax = glm::vec3(model[0]) * box.half_extents.x;
    glm::vec3 ay = glm::vec3(model[1]) * box.half_extents.y;
    glm::vec3 az = glm::vec3(model[2]) * box.half_extents.z;
    for (const auto& p : planes) {
        glm::vec3 n(p);
        float r = std::abs(glm::dot(n, ax)) + std::abs(glm::dot(n, ay)) + std::abs(glm::dot(n, az));
        if (glm::dot(n, c) + p.w < -r) return false;
    }
    return true;
}

}  // namespace engine
