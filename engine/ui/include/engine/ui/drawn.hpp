#pragma once
// What the UI pass draws of a node, told without drawing: its fill, its
// border ring, its picture (a frame's ring when the picture has no centre),
// the lines of its text and its material. The pointer uses it so that the
// interface takes a press only where something of it shows, never in the
// empty parts of a panel.

#include "engine/ecs/entity.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/node.hpp"

#include <glm/vec2.hpp>

#include <vector>

namespace engine {

// A colour this faint draws nothing a player sees.
inline constexpr double UI_VISIBLE_ALPHA = 0.01;

// One world's view of what its nodes draw (the material nodes are gathered
// once); build it for one use, nodes change under it.
class UiDrawnParts {
  public:
    explicit UiDrawnParts(World& world);
    // The boxes the node draws of itself (not of its children), in window
    // physical pixels and inside its clip: empty when it is hidden or draws
    // nothing.
    std::vector<UiClipRect> boxes(Entity e) const;
    // Whether the node draws something of itself at the physical point.
    bool at(Entity e, glm::vec2 physical) const;

  private:
    World* world_;
    std::vector<Entity> materials_;  // sorted
};

}  // namespace engine
