/*
 * Turns a projection, held as a perspective, an orthographic or a shared custom variant, into a
 * clip matrix, frustum corners and viewport conversions. The built-in matrices map view space
 * looking down -Z to clip depth 0..1. A resize must reach update first, since clip_from_view works
 * from the aspect ratio and height stored there. viewport_to_world and world_to_viewport are
 * opposite trips through that matrix and the camera transform, and give nullopt where no usable
 * result exists.
 */
#include "engine/render/camera.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The negated comparisons also catch NaN, which fails every ordering test. Callers holding a ready
// ratio pass it with height 1, so 1920x1080 gives about 1.78 and 1920x0 gives 1.
float sane_aspect(float width, float height) {
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width / height)) return 1.0f;
    return width / height;
}

// Replaces the near plane with `plane` (view space) for a 0..1 depth range.
glm::mat4 apply_oblique(glm::mat4 p, glm::vec4 plane) {
    glm::mat4 inv = glm::inverse(p);
    // The far corner of the clip volume on the side the plane faces, taken back to view space.
    // Scaling the plane so that its dot product with q is 1 keeps that corner at depth 1, while
    // points on the plane get depth 0.
    glm::vec4 q = inv * glm::vec4(plane.x > 0 ? 1.0f : (plane.x < 0 ? -1.0f : 0.0f),
                                  plane.y > 0 ? 1.0f : (plane.y < 0 ? -1.0f : 0.0f), 1.0f, 1.0f);
    // The clip plane keeps dot(p, plane) > 0; GL view space looks down -Z,
    // so a forward plane has plane.z < 0.
    float d = glm::dot(plane, q);
    if (!(std::abs(d) > 1e-12f) || !std::isfinite(d)) return p;
    glm::vec4 c = plane * (1.0f / d);
    // Row 2 (z) of the matrix becomes c.
    p[0][2] = c.x;
    p[1][2] = c.y;
    p[2][2] = c.z;
    p[3][2] = c.w;
    return p;
}

}  // namespace

glm::mat4 Projection::clip_from_view() const {
    glm::mat4 m(1.0f);
    if (const auto* persp = std::get_if<PerspectiveProjection>(&kind)) {
        float fov = std::clamp(persp->fov, 1e-4f, 3.1415f);
        float near = std::max(persp->near, 1e-6f);
        // Keeps the depth range from collapsing: near 0.1 with far 0.05 gives a far of about
        // 0.10001.
        float far = std::max(persp->far, near * 1.0001f);
        m = glm::perspectiveRH_ZO(fov, sane_aspect(persp->aspect_ratio, 1.0f), near, far);
    } else if (const auto* ortho = std::get_if<OrthographicProjection>(&kind)) {
        // A fixed height wins over the target's size. Otherwise 720 pixels at scale 0.01 show 7.2
        // units, and an aspect of 2 makes the width 14.4.
        float h = ortho->fixed_height ? *ortho->fixed_height : ortho->target_height * ortho->scale;
        if (!(h > 0.0f) || !std::isfinite(h)) h = 1.0f;
        float w = h * sane_aspect(ortho->aspect_ratio, 1.0f);
        float far = ortho->far > ortho->near ? ortho->far : ortho->near + 1.0f;
        m = glm::orthoRH_ZO(-w / 2, w / 2, -h / 2, h / 2, ortho->near, far);
    } else if (const auto& custom = std::get<std::shared_ptr<CameraProjection>>(kind)) {
        m = custom->clip_from_view();
    }
    if (oblique_near_plane) m = apply_oblique(m, *oblique_near_plane);
    return m;
}

// Gives the stored distance, without the corrections clip_from_view makes to it; a null custom
// projection gives 0.
float Projection::far() const {
    if (const auto* p = std::get_if<PerspectiveProjection>(&kind)) return p->far;
    if (const auto* o = std::get_if<OrthographicProjection>(&kind)) return o->far;
    const auto& custom = std::get<std::shared_ptr<CameraProjection>>(kind);
    return custom ? custom->far() : 0.0f;
}

// Takes positive distances in front of the camera. Corners 0 to 3 lie at z_near and 4 to 7 at
// z_far, both counter-clockwise from bottom left.
std::array<glm::vec3, 8> Projection::frustum_corners(float z_near, float z_far) const {
    if (const auto& custom = std::get_if<std::shared_ptr<CameraProjection>>(&kind); custom && *custom)
        return (*custom)->frustum_corners(z_near, z_far);
    std::array<glm::vec3, 8> out{};
    auto extent = [&](float z) -> glm::vec2 {
        if (const auto* p = std::get_if<PerspectiveProjection>(&kind)) {
            // Half the height at distance z: a 90 degree fov at z 10 gives 10, and aspect 2 makes
            // the half width 20.
            float t = std::tan(std::clamp(p->fov, 1e-4f, 3.1415f) * 0.5f) * z;
            return {t * sane_aspect(p->aspect_ratio, 1.0f), t};
        }
        if (const auto* o = std::get_if<OrthographicProjection>(&kind)) {
            float h = o->fixed_height ? *o->fixed_height : o->target_height * o->scale;
            return {h * 0.5f * sane_aspect(o->aspect_ratio, 1.0f), h * 0.5f};
        }
        return {0.0f, 0.0f};
    };
    const glm::vec2 signs[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float zs[] = {z_near, z_far};
    for (int plane = 0; plane < 2; ++plane) {
        glm::vec2 e = extent(zs[plane]);
        for (int i = 0; i < 4; ++i) out[plane * 4 + i] = glm::vec3(signs[i] * e, -zs[plane]);
    }
    return out;
}

void Projection::update(float width, float height) {
    if (auto* p = std::get_if<PerspectiveProjection>(&kind)) {
        if (!fixed_aspect) p->aspect_ratio = sane_aspect(width, height);
    } else if (auto* o = std::get_if<OrthographicProjection>(&kind)) {
        if (!fixed_aspect) o->aspect_ratio = sane_aspect(width, height);
        // Follows the viewport even with a fixed aspect; a zero height keeps the last usable one.
        if (height > 0.0f && std::isfinite(height)) o->target_height = height;
    } else if (auto& custom = std::get<std::shared_ptr<CameraProjection>>(kind)) {
        custom->update(width, height);
    }
}

std::optional<Ray3d> viewport_to_world(const Projection& projection, const GlobalTransform& camera,
                                       glm::vec2 viewport_size, glm::vec2 position) {
    if (!(viewport_size.x > 0.0f) || !(viewport_size.y > 0.0f)) return std::nullopt;
    // Pixel y grows downwards and NDC y upwards, so in an 800x600 viewport (0, 0) becomes (-1, 1)
    // and (400, 300) becomes (0, 0).
    glm::vec2 ndc(position.x / viewport_size.x * 2.0f - 1.0f, 1.0f - position.y / viewport_size.y * 2.0f);
    glm::mat4 world_from_clip = camera.matrix * glm::inverse(projection.clip_from_view());
    glm::vec4 near = world_from_clip * glm::vec4(ndc, 1e-3f, 1.0f);
    glm::vec4 far = world_from_clip * glm::vec4(ndc, 1.0f, 1.0f);
    if (near.w == 0.0f || far.w == 0.0f) return std::nullopt;
    glm::vec3 a = glm::vec3(near) / near.w, b = glm::vec3(far) / far.w;
    glm::vec3 dir = b - a;
    float len = glm::length(dir);
    if (!(len > 0.0f) || !std::isfinite(len) || !std::isfinite(a.x + a.y + a.z)) return std::nullopt;
    return Ray3d{a, dir / len};
}

std::optional<glm::vec2> world_to_viewport(const Projection& projection, const GlobalTransform& camera,
                                           glm::vec2 viewport_size, glm::vec3 world) {
    glm::vec4 clip = projection.clip_from_view() * glm::inverse(camera.matrix) * glm::vec4(world, 1.0f);
    if (!(clip.w > 0.0f)) return std::nullopt;  // behind the camera (or degenerate)
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Only depth is bounded. A point off to the side still gets a position, outside the viewport:
    // ndc.x 2 at width 800 gives 1200.
    if (ndc.z < 0.0f || ndc.z > 1.0f || !std::isfinite(ndc.x + ndc.y)) return std::nullopt;
    return glm::vec2((ndc.x + 1.0f) * 0.5f * viewport_size.x, (1.0f - ndc.y) * 0.5f * viewport_size.y);
}

}  // namespace engine
