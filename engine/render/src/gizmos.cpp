/*
 * Turns simple shapes into line segments, each stored as two coloured vertices in one list. The
 * shapes all end in line(), so its cap bounds them too. upload_gizmos copies the list into a
 * vertex buffer that is drawn as a line list.
 */
#include "engine/render/gizmos.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A runaway caller cannot grow a frame's lines without bound.
constexpr std::size_t MAX_VERTICES = 2'000'000;
}  // namespace

void Gizmos::line(glm::vec3 a, glm::vec3 b, glm::vec4 color) {
    // The segment is dropped whole, which keeps the vertex count even.
    if (vertices_.size() + 2 > MAX_VERTICES) return;
    vertices_.push_back({a, color});
    vertices_.push_back({b, color});
}

void Gizmos::cross(glm::vec3 c, float h, glm::vec4 color) {
    line(c - glm::vec3(h, 0, 0), c + glm::vec3(h, 0, 0), color);
    line(c - glm::vec3(0, h, 0), c + glm::vec3(0, h, 0), color);
    line(c - glm::vec3(0, 0, h), c + glm::vec3(0, 0, h), color);
}

void Gizmos::aabb(const Aabb& box, const GlobalTransform& t, glm::vec4 color) {
    glm::vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the sign on x, y and z: corner 5 is (+, -, +).
        glm::vec3 s((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        corner[i] = t.transform_point(box.center + s * box.half_extents);
    }
    // An edge joins corners whose numbers differ in one bit. Going only from clear to set gives
    // each of the 12 edges once.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) line(corner[i], corner[i | bit], color);
}

void Gizmos::circle(glm::vec3 center, glm::vec3 normal, float radius, glm::vec4 color, std::uint32_t segments) {
    segments = std::clamp(segments, 3u, 1024u);
    float len = glm::length(normal);
    glm::vec3 n = len > 0.0f ? normal / len : glm::vec3(0, 1, 0);
    // The helper axis must not be parallel to n, or the cross product is zero and normalizing
    // gives NaN.
    glm::vec3 u = glm::cross(n, std::abs(n.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    u = glm::normalize(u);
    glm::vec3 v = glm::cross(n, u);
    const float step = 6.28318530718f / static_cast<float>(segments);
    glm::vec3 prev = center + u * radius;
    for (std::uint32_t i = 1; i <= segments; ++i) {
        float a = step * static_cast<float>(i);
        glm::vec3 p = center + (u * std::cos(a) + v * std::sin(a)) * radius;
        line(prev, p, color);
        prev = p;
    }
}

void Gizmos::sphere(glm::vec3 center, float radius, glm::vec4 color, std::uint32_t segments) {
    circle(center, {1, 0, 0}, radius, color, segments);
    circle(center, {0, 1, 0}, radius, color, segments);
    circle(center, {0, 0, 1}, radius, color, segments);
}

}  // namespace engine
