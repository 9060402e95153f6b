/*
 * Decides whether the pointer or a press belongs to the interface, by combining two sources: nodes
 * that block the pointer and the areas that shown forms draw. Either one is enough. The form areas
 * are asked in logical coordinates, so physical points are divided by the window's scale first.
 */
#include "core/ui_press.hpp"

#include <cmath>

namespace yeln_client::ui_press {

bool cursor_over_visible_form(const engine::Window& window, const panel_covers::PanelCovers* covers) {
    const auto cursor = window.physical_cursor_position();
    const float scale = window.scale_factor();
    if (!cursor || !covers || !(std::isfinite(scale) && scale > 0.0f)) return false;
    // A cursor at physical x = 300 with scale 1.5 is tested at 200.
    return covers->holds(*cursor / scale);
}

bool interface_takes_at(engine::World& world, glm::vec2 physical) {
    if (engine::ui_blocks_pointer_at(world, physical)) return true;
    const auto* covers = world.get_resource<panel_covers::PanelCovers>();
    // Returns from the first primary window, so the loop body runs at most once; without such a
    // window only blocking nodes count.
    for (const engine::Window& window : engine::query<const engine::Window&, engine::With<engine::PrimaryWindow>>(world)) {
        const float scale = window.scale_factor();
        return covers && std::isfinite(scale) && scale > 0.0f && covers->holds(physical / scale);
    }
    return false;
}

bool UiPointerHits::on(engine::Entity node) const {
    const auto at = nodes.pointer();
    if (!at || !nodes.under_pointer(node)) return false;
    // Being under the pointer is not enough: a blocking node or a form's drawn area must also take
    // the point. `logical` is already scaled.
    return (nodes.hovered && nodes.hovered->blocked) || (covers && covers->holds(at->logical));
}

bool TakenPresses::blocked(engine::MouseButton button) const {
    switch (button) {
        case engine::MouseButton::Left: return left;
        case engine::MouseButton::Right: return right;
        case engine::MouseButton::Middle: return middle;
        // Other buttons are not tracked here, though `taken` can still claim them through
        // `over_form`.
        default: return false;
    }
}

TakenPresses presses_taken_by_ui(UiPressCover& cover) {
    TakenPresses out;
    for (const engine::PointerPress& p : cover.presses.read()) {
        // Unblocked presses are skipped but still read, so they don't return next frame.
        if (!p.blocked) continue;
        if (p.button == engine::MouseButton::Left) {
            out.left = true;
            // With several blocked left presses in one frame, the last one's target stays.
            out.left_top = p.target;
        }
        else if (p.button == engine::MouseButton::Right) out.right = true;
        else if (p.button == engine::MouseButton::Middle) out.middle = true;
    }
    const auto window = cover.windows.single();
    // This follows the cursor's present position, whether or not a press was made, so `taken` has
    // meaning only for a button pressed this frame.
    out.over_form = window && cursor_over_visible_form(**window, cover.covers ? &*cover.covers : nullptr);
    return out;
}

}  // namespace yeln_client::ui_press
