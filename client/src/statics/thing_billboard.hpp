#pragma once
// Camera-facing quads of legacy models' billboard parts: each frame the four
// corners are recomputed from the camera and the quad's anchor, and the
// quad's mesh is rewritten only when a corner moved.

#include <array>
#include <cstdint>
#include <optional>

#include <engine/assets/assets.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <glm/glm.hpp>

#include "scene/scene_markers.hpp"

namespace yeln_client::thing_billboard {

using Corners = std::array<glm::vec3, 4>;

struct ThingBillboardBinding {
    engine::Entity anchor{};
    std::optional<Corners> last_corners;  // in the quad's own space
    glm::vec3 reference_a{0.0f};
    glm::vec3 reference_b{0.0f};
    glm::vec3 reference_c{0.0f};
    // 0 faces the camera; 1 stays upright and skips a camera looking straight
    // up or down; anything else stays upright without that skip.
    std::uint8_t facing = 0;
    bool operator==(const ThingBillboardBinding&) const = default;
};

// The camera's right, up and forward directions (scale removed).
struct CameraBasis {
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
};
CameraBasis camera_basis(const glm::mat4& camera_world);

// The quad's corners in its own space, in vertex order; none when it is
// skipped this frame (too small, or upright under a camera looking straight
// up or down).
std::optional<Corners> billboard_corners(const ThingBillboardBinding& binding, const CameraBasis& camera,
                                         const glm::mat4& anchor_world, const glm::mat4& quad_world);

void tick_thing_billboards(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&> anchors,
    engine::Query<engine::Mut<ThingBillboardBinding>, const engine::GlobalTransform&, const engine::Mesh3d&> billboards,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes);

}  // namespace yeln_client::thing_billboard
