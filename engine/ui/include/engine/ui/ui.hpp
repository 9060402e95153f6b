#pragma once
// The UI: nodes, layout, picking and drawing.
//
// Frame order: picking in PreUpdate (after input, against last frame's
// layout); layout in PostUpdate (content sizes, then layout, transforms,
// clips, stacking, scroll clamping and text layout); drawing after every 3D
// camera, in stacking order, batched, onto the primary window.

#include "engine/app/app.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/material.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"

namespace engine {

struct UiSystems {
    struct Focus {};     // PreUpdate: Interaction, HoveredNode, UiFocus, pointer messages
    struct Prepare {};   // PostUpdate: ContentSize of text and image nodes
    struct Layout {};    // PostUpdate: ComputedNode, UiGlobalTransform, CalculatedClip, ScrollPosition clamp
};

struct UiPlugin {
    // Clear for headless layout and picking without a renderer.
    bool draw = true;
    void build(App& app);
};

// Runs content sizing and layout once, outside the schedule (tests, tools).
void update_ui_layout(World& world);

namespace detail {
// Each part of the UI registers its own resources and systems.
void build_ui_layout(App& app);
void build_ui_picking(App& app);
void build_ui_draw(App& app);
}  // namespace detail

}  // namespace engine
