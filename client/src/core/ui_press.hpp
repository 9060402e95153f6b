#pragma once
// Whose a mouse press is: the interface's or the world's. The interface takes
// a press only where something of it is drawn under the pointer (a control,
// a picture, a caption, a backing, a window's frame); the empty parts of a
// shown form, its undrawn root among them, leave the press to the world. A
// press the interface took never targets, walks, picks an NPC or a mesh
// behind it.

#include "core/panel_cover.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"

#include <optional>

namespace yeln_client::ui_press {

// The cursor lies on something a shown form or one of the client's panels
// draws.
bool cursor_over_visible_form(const engine::Window& window, const panel_covers::PanelCovers* covers);

// This frame's presses as the interface sees them. A press is the
// interface's when a blocking node drawn under it took it or when it fell on
// what a shown form draws.
struct TakenPresses {
    bool left = false;  // taken by a node that blocks the pointer
    bool right = false;
    bool middle = false;
    bool over_form = false;  // the cursor lies on what a shown form draws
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
    engine::ResOpt<panel_covers::PanelCovers> covers;
};

// Whether a press at this window point (physical pixels) would be the
// interface's, by the same rule as a real press: for probes of points where
// no pointer is (the layout dump's press map, the journeys' clicks on a
// form's empty part).
bool interface_takes_at(engine::World& world, glm::vec2 physical);

// The presses the client hit-tests by hand (a list's rows, a panel, a
// placement map) ask here whether a press at the pointer lands on a node:
// the node shows under the pointer with no higher window over it there
// (engine::UiNodeHits, which hovers, drops and the wheel ask alone), and the
// interface takes the press there (something of it is drawn under the
// pointer), so that the press is not the world's too. A closed, hidden or
// covered window's nodes take nothing.
struct UiPointerHits {
    engine::UiNodeHits nodes;
    engine::ResOpt<panel_covers::PanelCovers> covers;

    std::optional<engine::UiPointer> pointer() const { return nodes.pointer(); }
    // A press made now at the pointer lands on the node.
    bool on(engine::Entity node) const;
};

// Reads this frame's presses: one that a blocking node took is the
// interface's even when that node is gone by now (a panel that closed on
// it). Call it every frame, so that no press is read a frame late.
TakenPresses presses_taken_by_ui(UiPressCover& cover);

}  // namespace yeln_client::ui_press
