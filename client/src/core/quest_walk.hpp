#pragma once
// A walk asked for by a screen (the quest log's NPC links): the point to
// walk to, taken and planned by click-to-move in the same frame.

#include <optional>

#include <glm/vec3.hpp>

namespace yeln_client::quest_walk {

struct PendingQuestWalk {
    std::optional<glm::vec3> target;
    bool operator==(const PendingQuestWalk&) const = default;
};

}  // namespace yeln_client::quest_walk
