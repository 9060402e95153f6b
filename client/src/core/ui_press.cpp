#include "core/ui_press.hpp"

namespace yeln_client::ui_press {

bool cursor_over_visible_form(const engine::Window& window, const FormRootQuery& forms,
                              const NodeGeometryQuery& geometry) {
    const auto cursor = window.physical_cursor_position();
    if (!cursor) return false;
    for (auto [root, form, node] : forms) {
        if (node.display == engine::Display::None) continue;
        const auto g = geometry.get(root);
        if (!g) continue;
        const auto& [computed, transform] = *g;
        if (computed.contains_point(transform, *cursor)) return true;
    }
    return false;
}

bool TakenPresses::blocked(engine::MouseButton button) const {
    switch (button) {
        case engine::MouseButton::Left: return left;
        case engine::MouseButton::Right: return right;
        case engine::MouseButton::Middle: return middle;
        default: return false;
    }
}

TakenPresses presses_taken_by_ui(UiPressCover& cover) {
    TakenPresses out;
    for (const engine::PointerPress& p : cover.presses.read()) {
        if (!p.blocked) continue;
        if (p.button == engine::MouseButton::Left) {
            out.left = true;
            out.left_top = p.target;
        }
        else if (p.button == engine::MouseButton::Right) out.right = true;
        else if (p.button == engine::MouseButton::Middle) out.middle = true;
    }
    const auto window = cover.windows.single();
    out.over_form = window && cursor_over_visible_form(**window, cover.forms, cover.geometry);
    return out;
}

}  // namespace yeln_client::ui_press
