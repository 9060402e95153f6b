#pragma once
// Cameras, projections, render layers, lights and fog: plain data the
// renderer reads each frame.

#include "engine/assets/assets.hpp"
#include "engine/gpu/types.hpp"
#include "engine/render/image.hpp"
#include "engine/transform/transform.hpp"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>

namespace engine {

// The colour cameras clear to when they ask for the default.
struct ClearColor {
    gpu::Color color{0.0, 0.0, 0.0, 1.0};
};

struct ClearColorConfig {
    enum class Kind : std::uint8_t { Default, Custom, None };
    Kind kind = Kind::Default;
    gpu::Color color;
    static ClearColorConfig custom(gpu::Color c) { return {Kind::Custom, c}; }
    // Draws over what the target holds; depth is still cleared.
    static ClearColorConfig none() { return {Kind::None, {}}; }
};

// In physical pixels of the target, from the top left.
struct CameraViewport {
    glm::uvec2 position{0};
    glm::uvec2 size{0};
};

// The primary window, or an image.
struct RenderTarget {
    std::optional<Handle<Image>> image;
    static RenderTarget window() { return {}; }
    static RenderTarget to_image(Handle<Image> h) { return {std::move(h)}; }
};

struct Camera {
    int order = 0;
    bool is_active = true;
    ClearColorConfig clear_color;
    std::optional<CameraViewport> viewport;
    RenderTarget target;
    // Front faces become back faces for this camera (mirror views).
    bool invert_culling = false;
};

struct Camera3d {};

struct PerspectiveProjection {
    float fov = 0.7853982f;  // vertical, radians
    float aspect_ratio = 1.0f;
    float near = 0.1f;
    float far = 1000.0f;
};

// The visible height is `scale` × the target height in pixels unless
// `fixed_height` is set.
struct OrthographicProjection {
    float near = 0.0f;
    float far = 1000.0f;
    float scale = 1.0f;
    std::optional<float> fixed_height;
    float aspect_ratio = 1.0f;
    float target_height = 1.0f;
};

// A projection the program computes itself.
class CameraProjection {
  public:
    virtual ~CameraProjection() = default;
    virtual glm::mat4 clip_from_view() const = 0;
    // Corners in view space: near plane first (bottom left, bottom right, top
    // right, top left), then the far plane in the same order.
    virtual std::array<glm::vec3, 8> frustum_corners(float z_near, float z_far) const = 0;
    virtual float far() const = 0;
    // The target's size changed.
    virtual void update(float width, float height) {
        (void)width;
        (void)height;
    }
};

struct Projection {
    std::variant<PerspectiveProjection, OrthographicProjection, std::shared_ptr<CameraProjection>> kind =
        PerspectiveProjection{};
    // The aspect ratio stays as set instead of following the target.
    bool fixed_aspect = false;
    // A view-space plane (normal xyz, distance w; points with dot(p, plane) > 0
    // are kept) that replaces the near plane (water reflections, portals).
    std::optional<glm::vec4> oblique_near_plane;

    static Projection custom(std::shared_ptr<CameraProjection> p) {
        Projection r;
        r.kind = std::move(p);
        return r;
    }
    static Projection orthographic(OrthographicProjection o) {
        Projection r;
        r.kind = o;
        return r;
    }

    glm::mat4 clip_from_view() const;
    float far() const;
    // View-space corners at distances z_near and z_far, in CameraProjection's order.
    std::array<glm::vec3, 8> frustum_corners(float z_near, float z_far) const;
    void update(float width, float height);
};

// Which layers an entity or camera is on. Entities without the component are
// on layer 0, as are cameras.
class RenderLayers {
  public:
    static constexpr std::uint32_t MAX = 64;
    RenderLayers() : bits_(1) {}
    static RenderLayers layer(std::uint32_t n) { return RenderLayers(0).with(n); }
    static RenderLayers of(std::initializer_list<std::uint32_t> ns) {
        RenderLayers r(0);
        for (auto n : ns) r = r.with(n);
        return r;
    }
    static RenderLayers none() { return RenderLayers(0); }
    RenderLayers with(std::uint32_t n) const { return RenderLayers(n < MAX ? bits_ | (1ull << n) : bits_); }
    RenderLayers without(std::uint32_t n) const { return RenderLayers(n < MAX ? bits_ & ~(1ull << n) : bits_); }
    bool intersects(const RenderLayers& o) const { return (bits_ & o.bits_) != 0; }
    bool contains(std::uint32_t n) const { return n < MAX && (bits_ >> n & 1u) != 0; }
    std::uint64_t bits() const { return bits_; }
    bool operator==(const RenderLayers&) const = default;

  private:
    explicit RenderLayers(std::uint64_t bits) : bits_(bits) {}
    std::uint64_t bits_;
};

// Linear distance fog on a camera.
struct DistanceFog {
    gpu::Color color{0.5, 0.5, 0.5, 1.0};
    float start = 10.0f;
    float end = 100.0f;
};

// Ambient light as a resource (all layers) or on a camera (overrides it there).
struct AmbientLight {
    gpu::Color color{1.0, 1.0, 1.0, 1.0};
    float brightness = 0.0f;
};

// Lights shine along their entity's forward (-Z); RenderLayers limit them.
struct DirectionalLight {
    gpu::Color color{1.0, 1.0, 1.0, 1.0};
    float illuminance = 1.0f;
};
struct PointLight {
    gpu::Color color{1.0, 1.0, 1.0, 1.0};
    float intensity = 1.0f;
    float range = 20.0f;
};
struct SpotLight {
    gpu::Color color{1.0, 1.0, 1.0, 1.0};
    float intensity = 1.0f;
    float range = 20.0f;
    float inner_angle = 0.0f;
    float outer_angle = 0.785f;
};

// Accepted for compatibility; there are no shadow maps.
struct NotShadowCaster {};
struct NotShadowReceiver {};

struct Ray3d {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
};

// The world ray under a viewport position (physical pixels from the top left
// of the viewport). Fails for an empty viewport or a degenerate projection.
std::optional<Ray3d> viewport_to_world(const Projection& projection, const GlobalTransform& camera,
                                       glm::vec2 viewport_size, glm::vec2 position);
// Where a world point lands in the viewport; fails behind the camera.
std::optional<glm::vec2> world_to_viewport(const Projection& projection, const GlobalTransform& camera,
                                           glm::vec2 viewport_size, glm::vec3 world);

}  // namespace engine
