/*
 * Rebuilds the corner positions of billboard quads from the camera's axes. tick_thing_billboards
 * takes one camera basis per run, looks up each quad's anchor, and has billboard_corners size and
 * centre the card in world space, then bring it into the quad's own space. Only positions are
 * written, so the mesh's indices and uvs must already match the corner order: minus side before
 * plus side, and minus up before plus up within each.
 */
#include "statics/thing_billboard.hpp"

#include <cmath>
#include <vector>

namespace yeln_client::thing_billboard {

namespace {
constexpr float EPSILON = 1.1920929e-07f;

bool same_corners(const Corners& a, const Corners& b) {
    // Exact comparison: a NaN differs even from itself, so such corners count as moved on every
    // run.
    for (std::size_t i = 0; i < 4; ++i)
        if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z)) return false;
    return true;
}
}  // namespace

CameraBasis camera_basis(const glm::mat4& m) {
    const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
    float sx = glm::length(x);
    const float sy = glm::length(y), sz = glm::length(z);
    // A negative determinant means a mirrored camera matrix; the flip is charged to x, so right
    // turns round while up and forward stay.
    if (glm::determinant(glm::mat3(m)) < 0.0f) sx = -sx;
    const auto unit = [](glm::vec3 v, float s) { return s != 0.0f ? v / s : v; };
    return CameraBasis{unit(x, sx), unit(y, sy), -unit(z, sz)};
}

std::optional<Corners> billboard_corners(const ThingBillboardBinding& binding, const CameraBasis& camera,
                                         const glm::mat4& anchor_world, const glm::mat4& quad_world) {
    const auto world = [&](glm::vec3 p) { return glm::vec3(anchor_world * glm::vec4(p, 1.0f)); };
    const glm::vec3 a = world(binding.reference_a), b = world(binding.reference_b), c = world(binding.reference_c);
    const float s = glm::length(b - a);
    if (!(s > EPSILON) || !std::isfinite(s)) return std::nullopt;
    // For a (0,0,0), b (2,0,0), c (0,2,0), s is 2 and m is (1,1,0): s is half the card's edge.
    const glm::vec3 m = (b + c) * 0.5f;
    glm::vec3 side = camera.right, up = camera.up;
    if (binding.facing != 0) {
        // Not normalised: its length is forward's horizontal part, so an upright card narrows as
        // the camera tilts.
        side = {camera.forward.z, 0.0f, -camera.forward.x};
        up = {0.0f, 1.0f, 0.0f};
        if (binding.facing == 1 && side.x * side.x + side.z * side.z <= EPSILON) return std::nullopt;
    }
    const glm::mat4 to_quad = glm::inverse(quad_world);
    const auto local = [&](glm::vec3 p) { return glm::vec3(to_quad * glm::vec4(p, 1.0f)); };
    return Corners{local(m - s * side - s * up), local(m - s * side + s * up), local(m + s * side - s * up),
                   local(m + s * side + s * up)};
}

void tick_thing_billboards(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&> anchors,
    engine::Query<engine::Mut<ThingBillboardBinding>, const engine::GlobalTransform&, const engine::Mesh3d&> billboards,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes) {
    const auto camera = cameras.single();
    if (!camera) return;
    const CameraBasis basis = camera_basis((*camera)->matrix);
    for (auto [binding, global, mesh] : billboards) {
        const auto anchor = anchors.get(binding->anchor);
        if (!anchor) continue;
        const auto corners = billboard_corners(*binding, basis, (*anchor)->matrix, global.matrix);
        if (!corners) continue;
        if (binding->last_corners && same_corners(*binding->last_corners, *corners)) continue;
        binding.write().last_corners = *corners;
        if (engine::Mesh* target = meshes.write().get_mut(mesh.handle))
            target->insert_positions(std::vector<glm::vec3>(corners->begin(), corners->end()));
    }
}

}  // namespace yeln_client::thing_billboard
