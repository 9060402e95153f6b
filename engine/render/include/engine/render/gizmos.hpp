#pragma once
// Immediate-mode lines for developer tools: what is added during a frame is
// drawn by the cameras that share the gizmo layers, then forgotten.

#include "engine/gpu/types.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/transform/transform.hpp"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine {

struct GizmoVertex {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
};

class Gizmos {
  public:
    // Lines are drawn over depth-tested geometry, without writing depth.
    RenderLayers layers;

    void line(glm::vec3 a, glm::vec3 b, glm::vec4 color);
    void ray(glm::vec3 origin, glm::vec3 vector, glm::vec4 color) { line(origin, origin + vector, color); }
    void cross(glm::vec3 center, float half_size, glm::vec4 color);
    // The box's twelve edges, in the world of `transform`.
    void aabb(const Aabb& box, const GlobalTransform& transform, glm::vec4 color);
    void circle(glm::vec3 center, glm::vec3 normal, float radius, glm::vec4 color, std::uint32_t segments = 32);
    void sphere(glm::vec3 center, float radius, glm::vec4 color, std::uint32_t segments = 32);

    const std::vector<GizmoVertex>& vertices() const { return vertices_; }
    void clear() { vertices_.clear(); }

  private:
    std::vector<GizmoVertex> vertices_;
};

}  // namespace engine
