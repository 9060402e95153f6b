#pragma once
// Whose a mouse press is: the interface's or the world's. A press the
// interface took (a button, a panel that blocks the pointer, any shown form)
// never targets, walks, picks an NPC or a mesh behind it.

#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::ui_press {

using FormRootQuery = engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&,
                                    const engine::Node&>;
using NodeGeometryQuery = engine::Query<const engine::ComputedNode&, const engine::UiGlobalTransform&>;

// The cursor lies on the root of a form that is shown.
bool cursor_over_visible_form(const engine::Window& window, const FormRootQuery& forms,
                              const NodeGeometryQuery& geometry);

// This frame's presses as the interface sees them. A press is the
// interface's when a blocking node took it or when it fell on a shown form.
struct TakenPresses {
    bool left = false;  // taken by a node that blocks the pointer
    bool right = false;
    bool middle = false;
    bool over_form = false;  // the cursor lies on a shown form
    std::optional<engine::Entity> left_top;  // the top node under a blocked left press
    bool blocked(engine::MouseButton button) const;
    // Whether a press of `button` made this frame is the interface's.
    bool taken(engine::MouseButton button) const { return blocked(button) || over_form; }
};

// A system's view of the interface under the pointer. Each system keeps its
// own reader, so every reader sees each press once.
struct UiPressCover {
    engine::MessageReader<engine::PointerPress> presses;
    engine::Query<const engine::Window&> windows;
    FormRootQuery forms;
    NodeGeometryQuery geometry;
};

// Reads this frame's presses: one that a blocking node took is the
// interface's even when that node is gone by now (a panel that closed on
// it). Call it every frame, so that no press is read a frame late.
TakenPresses presses_taken_by_ui(UiPressCover& cover);

}  // namespace yeln_client::ui_press
