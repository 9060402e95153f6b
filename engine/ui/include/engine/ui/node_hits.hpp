#pragma once
// Hit tests that code writes by hand (a list's rows, a map's picture, a drop
// target, the box a tooltip follows) ask here, never of a node's box alone:
// a closed window's nodes keep their last boxes, a row scrolled out of its
// list keeps its box outside the list, and a window's node under a higher
// window is not under the pointer there.

#include "engine/ecs/entity.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"

#include <glm/vec2.hpp>

#include <optional>

namespace engine {

// The pointer on the primary window, when it lies inside it.
struct UiPointer {
    glm::vec2 physical{0.0f};
    glm::vec2 logical{0.0f};  // the window's logical pixels
};

// A system parameter bundle: a system takes it whole.
struct UiNodeHits {
    Query<const ComputedNode&, const UiGlobalTransform&, Opt<const CalculatedClip&>> nodes;
    Query<const ChildOf&> parents;
    Query<const Window&, With<PrimaryWindow>> windows;
    ResOpt<HoveredNode> hovered;

    // The node shows at the physical point (ComputedNode::shows_at).
    bool shows_at(Entity e, glm::vec2 physical) const;
    // The point from the node's top left corner (physical pixels), where the
    // node shows at it; none elsewhere.
    std::optional<glm::vec2> local_point(Entity e, glm::vec2 physical) const;
    std::optional<UiPointer> pointer() const;
    // The node shows under the pointer and no higher window is over it there.
    bool under_pointer(Entity e) const;
    // What stopped the pointer (HoveredNode::blocker) is a node of another
    // window drawn above the node: the pointer does not reach the node's
    // window there, whatever the node's box.
    bool under_higher_window(Entity e) const;
    // Whether `node` is `e` or lies inside it.
    bool lies_in(Entity node, Entity e) const;

  private:
    Entity root_of(Entity e) const;
};

}  // namespace engine
