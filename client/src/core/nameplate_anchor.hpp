#pragma once
// Where a character's nameplate hangs: the anchoring entity and an offset
// above it, taken from the head bone of the rest pose; and what a plate
// may not stand under.

#include <cstddef>
#include <span>

#include <glm/glm.hpp>

#include <engine/ecs/entity.hpp>

namespace yeln_client::dfm_nameplate_ui {

// An interface panel whose whole box keeps plates and numbers out, drawn or
// not (the chat log: its words and the margins round them). Every other
// panel keeps them out of what it draws (hud/panel_covers).
struct NameplateCover {};

struct CharacterNameplateAnchor {
    engine::Entity anchor;
    glm::vec3 offset{0.0f};
    bool enabled = false;
};

// Above the node's rest position by 1.65, never below the feet; (0, 1.65, 0)
// for an index outside the list.
inline glm::vec3 nameplate_anchor_offset_from_rest_pose(std::span<const glm::mat4> rest, std::size_t node) {
    if (node >= rest.size()) return {0.0f, 1.65f, 0.0f};
    const glm::vec3 t(rest[node][3]);
    return {t.x, glm::max(t.y + 1.65f, 0.0f), t.z};
}

}  // namespace yeln_client::dfm_nameplate_ui
