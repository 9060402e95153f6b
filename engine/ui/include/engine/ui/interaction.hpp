#pragma once
// Picking: which node the pointer is over, pressed states, focus and
// pointer messages. Updated in PreUpdate from the same frame's input, against
// last frame's layout.

#include "engine/ecs/entity.hpp"
#include "engine/input/input.hpp"

#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>

namespace engine {

// On nodes that want to know the pointer. A press over the node makes it
// Pressed; it stays Pressed while the button is held, wherever the pointer
// goes. A release over the node reports Hovered (that is a click); a release
// elsewhere reports None. A press and a release in one frame are both shown:
// the first for that frame's systems, the second from the frame's end on.
enum class Interaction : std::uint8_t { None, Hovered, Pressed };

// Block: the pointer stops at this node (nodes below it are not hovered).
// Pass: nodes below are picked as well.
enum class FocusPolicy : std::uint8_t { Block, Pass };

// A node's part in picking. Without it a node with Interaction or
// FocusPolicy::Block blocks, and every other node lets the pointer through.
struct Pickable {
    bool should_block_lower = true;
    bool is_hoverable = true;
    // Neither blocks the nodes below nor takes hover (text over buttons).
    static constexpr Pickable ignore() { return {false, false}; }
    bool operator==(const Pickable&) const = default;
};

// The node under the pointer that blocks, or the topmost hoverable one;
// none when the pointer is outside the window or over no node.
struct HoveredNode {
    std::optional<Entity> entity;
    // A node that blocks the pointer is under it with something of it drawn
    // there (as PointerPress::blocked): the pointer is on the interface.
    bool blocked = false;
    // Where the pointer stopped: the topmost node under it that blocks the
    // nodes below (drawn there or not); none when nothing blocks there.
    std::optional<Entity> blocker;
    bool operator==(const HoveredNode&) const = default;
};

// The node that takes keyboard input. A press on a node with `Focusable`
// focuses it; a press elsewhere clears the focus. Code may set it.
struct Focusable {};
struct UiFocus {
    std::optional<Entity> entity;
};

// Pointer messages, addressed to the topmost pickable node under the pointer
// when the button went down (the drag keeps that target until the button is
// released). Positions are logical window pixels.
struct PointerPress {
    Entity target;
    MouseButton button = MouseButton::Left;
    glm::vec2 position{0.0f};
    // A node that blocks the pointer was under it with something of itself
    // or of its tree drawn there: the press belongs to the interface, not to
    // whatever is drawn behind it (the world). The empty part of a panel
    // takes no press. Kept with the message because the node may be gone by
    // the time a reader looks.
    bool blocked = false;
};
struct PointerRelease {
    Entity target;  // the node under the pointer at release (may differ from the press target)
    MouseButton button = MouseButton::Left;
    glm::vec2 position{0.0f};
};
// A press and its release on the same node (the topmost pickable node under
// the pointer both times), written after the release; moving away and back
// in between still clicks.
struct PointerClick {
    Entity target;
    MouseButton button = MouseButton::Left;
    glm::vec2 position{0.0f};  // at the release
};
// The pointer moved with the button held after a press on `target`.
struct PointerDrag {
    Entity target;
    MouseButton button = MouseButton::Left;
    glm::vec2 delta{0.0f};     // since the previous drag message (logical px)
    glm::vec2 distance{0.0f};  // since the press
};
struct PointerDragEnd {
    Entity target;
    MouseButton button = MouseButton::Left;
    glm::vec2 distance{0.0f};
};

class World;
// Whether a press at this window point (physical pixels) would be blocked, as
// PointerPress::blocked tells it, against the current layout: for probes
// and tests that ask of points where no pointer is.
bool ui_blocks_pointer_at(World& world, glm::vec2 physical);

}  // namespace engine
