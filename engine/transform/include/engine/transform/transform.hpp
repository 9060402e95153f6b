#pragma once
// Local and global transforms, the hierarchy's visibility and entity names.
// Propagation runs in PostUpdate, so systems in Update see last frame's
// globals and the renderer sees this frame's.

#include "engine/app/app.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>

namespace engine {

// Translation, rotation, scale relative to the parent (or the world for a
// root). Scale may be negative: a mirror.
struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    static Transform from_xyz(float x, float y, float z) { return from_translation({x, y, z}); }
    static Transform from_translation(glm::vec3 t) {
        Transform r;
        r.translation = t;
        return r;
    }
    static Transform from_rotation(glm::quat q) {
        Transform r;
        r.rotation = q;
        return r;
    }
    static Transform from_scale(glm::vec3 s) {
        Transform r;
        r.scale = s;
        return r;
    }
    // Rotated so that forward (-Z) points at `target`; unchanged rotation when
    // target is the position itself.
    Transform looking_at(glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f}) const;

    glm::mat4 compute_matrix() const;
    glm::vec3 transform_point(glm::vec3 p) const { return translation + rotation * (scale * p); }
    glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
    glm::vec3 right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
    glm::vec3 up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }

    bool operator==(const Transform&) const = default;
};

// The world-from-local matrix, written by propagation.
struct GlobalTransform {
    glm::mat4 matrix{1.0f};

    static GlobalTransform from(const Transform& t) { return GlobalTransform{t.compute_matrix()}; }
    GlobalTransform mul_transform(const Transform& local) const {
        return GlobalTransform{matrix * local.compute_matrix()};
    }
    glm::vec3 translation() const { return glm::vec3(matrix[3]); }
    glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
    glm::vec3 right() const { return safe_normalize(glm::vec3(matrix[0])); }
    glm::vec3 up() const { return safe_normalize(glm::vec3(matrix[1])); }
    glm::vec3 forward() const { return -safe_normalize(glm::vec3(matrix[2])); }
    // A negative determinant mirrors geometry, which flips the winding.
    bool mirrors() const { return glm::determinant(glm::mat3(matrix)) < 0.0f; }
    // Back to translation, rotation and scale (a mirror lands on scale.x).
    Transform compute_transform() const;

    bool operator==(const GlobalTransform&) const = default;

  private:
    static glm::vec3 safe_normalize(glm::vec3 v) {
        float len = glm::length(v);
        return len > 0.0f ? v / len : glm::vec3(0.0f);
    }
};

// Hidden hides the subtree; Inherited follows the parent (visible at a root);
// Visible shows the entity whatever the parent says.
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

// Whether the entity is visible in the hierarchy, written by propagation.
struct InheritedVisibility {
    bool visible = false;
    bool operator==(const InheritedVisibility&) const = default;
};

// Whether any view drew the entity this frame; the renderer resets and sets it.
struct ViewVisibility {
    bool visible = false;
    bool operator==(const ViewVisibility&) const = default;
};

struct Name {
    std::string name;
    bool operator==(const Name&) const = default;
};

// Transform propagation and visibility both run here, in PostUpdate.
struct TransformSystems {};
struct VisibilitySystems {};

// Computes every GlobalTransform from the roots down. Iterative, so depth is
// bounded only by memory.
void propagate_transforms(World& world);
// Computes every InheritedVisibility from the roots down.
void propagate_visibility(World& world);

// Adding Transform also adds GlobalTransform; adding Visibility also adds
// InheritedVisibility and ViewVisibility.
struct TransformPlugin {
    void build(App& app);
};
struct VisibilityPlugin {
    void build(App& app);
};

}  // namespace engine
