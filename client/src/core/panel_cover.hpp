#pragma once
// Where the interface stands over the world this frame, as the open forms and
// the client's own panels draw it (logical pixels). Two things read it: world
// labels (nameplates, damage numbers), which hide where they would show
// through a panel, and the pointer, which the interface takes only where it
// draws, never in the empty parts of a form. Gathered once a frame by the HUD
// (`panel_covers::gather_panel_covers`).

#include <glm/vec2.hpp>

#include <vector>

namespace yeln_client::panel_covers {

struct PanelRect {
    glm::vec2 min{0.0f}, max{0.0f};
    bool operator==(const PanelRect&) const = default;
};

struct PanelCovers {
    // What is drawn: fills, pictures, frames, text lines.
    std::vector<PanelRect> rects;
    // Panels whose whole box hides world labels though parts of it are
    // empty (the chat log's margins); those parts take no press.
    std::vector<PanelRect> wholes;
    // Whether a box (top-left corner and size, logical pixels) shares more
    // than a touch with any panel.
    bool meets(glm::vec2 corner, glm::vec2 size) const;
    // Whether the point lies on something a panel draws.
    bool holds(glm::vec2 logical) const;
    bool operator==(const PanelCovers&) const = default;
};

}  // namespace yeln_client::panel_covers
