/*
 * Converts between transforms and matrices and pushes matrices and visibility down the entity
 * hierarchy. The plugins install hooks that add the derived components when an entity gains its
 * Transform or Visibility, and schedule the two propagation passes in PostUpdate. Both passes
 * start at each root and walk depth first with an explicit stack, where every entry carries the
 * parent's result, so a parent is finished before its children.
 */
#include "engine/transform/transform.hpp"

#include "engine/ecs/query.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <utility>
#include <vector>

namespace engine {

// Builds an orthonormal basis whose +Z column points away from the target, as forward is -Z. From
// the origin towards (0, 0, -5), back is (0, 0, 1), right becomes (1, 0, 0) and up (0, 1, 0): no
// rotation.
Transform Transform::looking_at(glm::vec3 target, glm::vec3 up_dir) const {
    Transform r = *this;
    glm::vec3 dir = target - translation;
    if (glm::length(dir) <= 0.0f) return r;
    glm::vec3 back = -glm::normalize(dir);
    glm::vec3 right_dir = glm::cross(up_dir, back);
    if (glm::length(right_dir) <= 1e-6f) {
        // Up is parallel to the view direction: any perpendicular will do.
        glm::vec3 alt = std::abs(back.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        // Picking an axis that is not close to back keeps this cross product away from zero, so
        // the normalize below is well defined.
        right_dir = glm::cross(alt, back);
    }
    right_dir = glm::normalize(right_dir);
    glm::vec3 true_up = glm::cross(back, right_dir);
    r.rotation = glm::quat_cast(glm::mat3(right_dir, true_up, back));
    return r;
}

glm::mat4 Transform::compute_matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns of the rotation applies scale first, then rotation, then translation,
    // the same order as transform_point.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

Transform GlobalTransform::compute_transform() const {
    Transform t;
    t.translation = translation();
    glm::vec3 c0(matrix[0]), c1(matrix[1]), c2(matrix[2]);
    glm::vec3 s(glm::length(c0), glm::length(c1), glm::length(c2));
    // Lengths lose the sign, and a quaternion cannot hold a mirror. Scale (1, -2, 3) without
    // rotation comes back as (-1, 2, 3) plus a half turn about Z, which gives the same matrix.
    if (glm::determinant(glm::mat3(matrix)) < 0.0f) s.x = -s.x;
    t.scale = s;
    // A flattened axis has no direction to recover and would divide by zero, so the rotation stays
    // identity.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return t;
    t.rotation = glm::normalize(glm::quat_cast(glm::mat3(c0 / s.x, c1 / s.y, c2 / s.z)));
    return t;
}

namespace {

// A parent without Transform cuts the chain: its child counts as a root, and transforms further up
// do not reach it.
bool is_transform_root(const World& world, Entity e) {
    auto parent = world.parent(e);
    return !parent || !world.has<Transform>(*parent);
}

}  // namespace

void propagate_transforms(World& world) {
    // Kept across frames: a steady frame allocates nothing.
    thread_local std::vector<std::pair<Entity, glm::mat4>> stack;
    stack.clear();
    for (auto [e, local] : query<Entity, const Transform&>(world)) {
        if (!is_transform_root(world, e)) continue;
        stack.emplace_back(e, glm::mat4(1.0f));
        while (!stack.empty()) {
            // Copies the entry, which must happen before pop_back destroys it.
            auto [cur, parent_matrix] = stack.back();
            stack.pop_back();
            const Transform* t = world.get<Transform>(cur);
            GlobalTransform g{parent_matrix * t->compute_matrix()};
            if (auto out = world.get_mut<GlobalTransform>(cur)) {
                out.set_if_neq(g);
            } else {
                world.insert(cur, g);
            }
            auto children = world.children(cur);
            // Reverse push keeps children in order when popped.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (world.has<Transform>(*it)) stack.emplace_back(*it, g.matrix);
        }
    }
}

void propagate_visibility(World& world) {
    // Kept across frames: a steady frame allocates nothing.
    thread_local std::vector<std::pair<Entity, bool>> stack;
    stack.clear();
    for (auto [e, vis] : query<Entity, const Visibility&>(world)) {
        auto parent = world.parent(e);
        // Same root rule as for transforms, but based on Visibility.
        if (parent && world.has<Visibility>(*parent)) continue;
        stack.emplace_back(e, true);
        while (!stack.empty()) {
            auto [cur, parent_visible] = stack.back();
            stack.pop_back();
            Visibility v = *world.get<Visibility>(cur);
            // Only the direct parent's result counts. Under a Hidden parent a Visible child is
            // shown, and an Inherited grandchild below it is shown too.
            bool visible = v == Visibility::Visible || (v == Visibility::Inherited && parent_visible);
            if (auto out = world.get_mut<InheritedVisibility>(cur)) {
                out.set_if_neq(InheritedVisibility{visible});
            } else {
                world.insert(cur, InheritedVisibility{visible});
            }
            auto children = world.children(cur);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (world.has<Visibility>(*it)) stack.emplace_back(*it, visible);
        }
    }
}

void TransformPlugin::build(App& app) {
    app.world().on_add<Transform>([](World& w, Entity e) {
        // Gives the entity a usable matrix before the first propagation. It is built from the
        // local transform alone, so a parent's part is missing until then. An existing
        // GlobalTransform is kept.
        if (!w.has<GlobalTransform>(e)) w.insert(e, GlobalTransform::from(*w.get<Transform>(e)));
    });
    app.add_systems(PostUpdate, system(propagate_transforms).in_set<TransformSystems>());
}

void VisibilityPlugin::build(App& app) {
    app.world().on_add<Visibility>([](World& w, Entity e) {
        // Starts as not visible; the next propagation computes the real value.
        if (!w.has<InheritedVisibility>(e)) w.insert(e, InheritedVisibility{});
        if (!w.has<ViewVisibility>(e)) w.insert(e, ViewVisibility{});
    });
    app.add_systems(PostUpdate, system(propagate_visibility).in_set<VisibilitySystems>());
}

}  // namespace engine
