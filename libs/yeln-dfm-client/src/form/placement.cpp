/*
 * Works out where the forms that are not windows sit on screen. The design placement is applied
 * first, then a saved position, then the special case for the experience bar, and each later step
 * overrides the earlier one. One system places each root once and marks it; the other places the
 * roots again when the window changes size. Both go through the same helper, so a form ends up in
 * the same spot either way.
 */
#include "yeln_dfm_client/form/placement.hpp"

#include "engine/ecs/commands.hpp"

namespace yeln_dfm_client::form::placement {

namespace {

using layout_preferences::free_space;

// An exact comparison, so the name has to be in upper case, as the registry's file names are.
bool is_hotkey_bar(std::string_view name) {
    return name == "FORMFUNCHOTKEY.DFM" || name == "FORMNEWHOTKEY.DFM" || name == "FORMNUMHOTKEY.DFM";
}

// Places one root when the registry knows it; false when it was skipped.
bool place(const lifecycle::DfmFormRoot& root, engine::Mut<engine::Node>& node,
           const lifecycle::DfmFormRegistry& registry,
           const layout_preferences::DfmUiLayoutPreferences& preferences, float width, float height) {
    // Windows are not placed here. The false result also covers documents that are not registered
    // yet, which leaves the root unmarked and lets the initial system try again.
    if (root.is_window || registry.forms.empty()) return false;
    const auto* record = registry.record(root.form_name);
    if (record == nullptr) return false;
    // The new layout is worked out on a copy and stored only if it differs, so an unchanged form
    // does not count as changed.
    node.set_if_neq(placed_form_node(*node, record->file_name,
                                     yeln_dfm::DfmFormPlacement::from_node(record->document.root),
                                     preferences.position(record->file_name), width, height));
    return true;
}

}  // namespace

void apply_design_placement(engine::Node& node, const yeln_dfm::DfmFormPlacement& placement,
                            float window_width, float window_height) {
    // Centred: an offset from the centred position; anchored: a distance from the far edge.
    const auto axis = [](engine::Val& start, engine::Val& end, bool centred, bool anchored, float offset,
                         float window, float size) {
        // Both sides are reset first, since a node being placed again may still hold values from a
        // saved position.
        start = engine::auto_val();
        end = engine::auto_val();
        // Centring wins when both flags are set. A form 200 wide with offset 10 in a window 800
        // wide starts at 400 - 100 + 10 = 310.
        if (centred) {
            start = engine::px(window / 2 - size / 2 + offset);
        } else if (anchored) {
            // The design's left or top value is read here as the distance from the right or bottom
            // edge.
            end = engine::px(offset);
        } else {
            start = engine::px(offset);
        }
    };
    node.position_type = engine::PositionType::Absolute;
    node.width = engine::px(placement.width);
    node.height = engine::px(placement.height);
    axis(node.left, node.right, placement.center_horizontal, placement.anchor_right, placement.left,
         window_width, placement.width);
    axis(node.top, node.bottom, placement.center_vertical, placement.anchor_bottom, placement.top,
         window_height, placement.height);
}

engine::Node placed_form_node(engine::Node node, std::string_view form_name,
                              const yeln_dfm::DfmFormPlacement& placement,
                              std::optional<layout_preferences::DfmNormalizedPosition> saved,
                              float window_width, float window_height) {
    // Must come first: it sets the size and all four sides, and would wipe out a saved position
    // applied before it.
    apply_design_placement(node, placement, window_width, window_height);
    if (saved) {
        // Hotkey bars get a shorter window height, so a saved y of 1 leaves the margin free below
        // the bar instead of touching the lower edge.
        const float available =
            is_hotkey_bar(form_name) ? free_space(window_height, HOTKEY_BAR_BOTTOM_MARGIN) : window_height;
        layout_preferences::apply_normalized_position(node, *saved, window_width, available, placement.width,
                                                      placement.height);
    }
    // This bar always spans the whole window, whatever width or horizontal position came before;
    // its vertical place is kept.
    if (form_name.find("EXPBAR") != std::string_view::npos) {
        node.width = engine::px(window_width);
        node.left = engine::px(0);
        node.right = engine::auto_val();
    }
    return node;
}

void apply_initial_form_placement(
    engine::Commands commands,
    engine::Query<engine::Entity, const lifecycle::DfmFormRoot&, engine::Mut<engine::Node>,
                  engine::Without<DfmInitialHudPlacementApplied>>
        roots,
    engine::Res<lifecycle::DfmFormRegistry> registry,
    engine::Res<layout_preferences::DfmUiLayoutPreferences> preferences,
    engine::Query<const engine::Window&> windows) {
    const auto window = windows.single();
    // Without a window there is no size to place against. Nothing is marked, so the roots are
    // taken up again on a later run.
    if (!window) return;
    const float width = (*window)->width();
    const float height = (*window)->height();
    for (auto [entity, root, node] : roots) {
        // Marked only after a real placement. The query leaves marked roots out, so this system
        // does not move a form a second time.
        if (place(root, node, *registry, *preferences, width, height)) {
            commands.entity(entity).insert(DfmInitialHudPlacementApplied{});
        }
    }
}

void reposition_forms_on_resize(
    engine::MessageReader<engine::WindowResized> resized,
    engine::Query<engine::Entity, const lifecycle::DfmFormRoot&, engine::Mut<engine::Node>> roots,
    engine::Res<lifecycle::DfmFormRegistry> registry,
    engine::Res<layout_preferences::DfmUiLayoutPreferences> preferences) {
    const engine::WindowResized* last = nullptr;
    // Reads all waiting messages but keeps the last, because only the newest size still matters.
    for (const auto& message : resized.read()) last = &message;
    if (last == nullptr) return;
    // Marked roots are included here, since each of them has to follow the new size.
    for (auto [entity, root, node] : roots)
        place(root, node, *registry, *preferences, last->width, last->height);
}

}  // namespace yeln_dfm_client::form::placement
