#pragma once
// Where combat feedback hangs its texts on a character: an offset in the
// root's local space. Stand-in until the combat feedback lands with its own.

#include <glm/glm.hpp>

namespace yeln_client::combat_feedback {

struct CombatFeedbackAnchor {
    glm::vec3 offset{0.0f};
};

}  // namespace yeln_client::combat_feedback
