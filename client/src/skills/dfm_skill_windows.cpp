/*
 * Places the two root forms FORMSK2.DFM and FORMCLASS.DFM by writing absolute left and top offsets
 * to their nodes. The first system acts only on the frame in which the class form turns visible,
 * and centres the pair in the game window. The second runs right after it, reads the skill form's
 * new position and moves the class form next to the tree panel. The order matters: docking has the
 * last word on the class form's left, while the skill form's position comes from the snap.
 */
#include "skills/dfm_skill_windows.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "skills/skill_nodes.hpp"

namespace yeln_client::dfm_skill_windows {

namespace {

// Stands in for the panel's width when that is unknown, and is the full width that percent sizes
// are taken of.
constexpr float TREE_WIDTH = 219.0f;

// Percent, auto and other non-pixel values count as 0.
float px_or_zero(const engine::Val& v) { return v.kind == engine::Val::Kind::Px ? v.value : 0.0f; }

std::optional<engine::Entity> root_named(const Roots& roots, std::string_view name) {
    for (auto [e, root] : roots)
        if (root.form_name == name) return e;
    return std::nullopt;
}

// Clearing right and bottom leaves left and top alone to decide the position. set_if_neq keeps the
// node unflagged when the window already stands there, which matters because docking calls this
// every frame.
void place(const Nodes& nodes, engine::Entity e, float left, float top) {
    auto node = nodes.get(e);
    if (!node) return;
    engine::Node wanted = **node;
    wanted.position_type = engine::PositionType::Absolute;
    wanted.left = engine::px(left);
    wanted.top = engine::px(top);
    wanted.right = engine::auto_val();
    wanted.bottom = engine::auto_val();
    node->set_if_neq(wanted);
}

// A missing panel or a panel without a node gives found = false, and docked_class_left then uses
// its own defaults.
TreeMetrics panel_sk_tree_metrics(engine::Entity skill_root, const Nodes& nodes, const ChildLists& children,
                                  const Controls& controls) {
    const auto panel = skill_nodes::find_descendant(skill_root, children, [&](engine::Entity e) {
        const auto control = controls.get(e);
        return control && engine::text::ascii_iequals((*control)->name, "PanelSKTree");
    });
    if (!panel) return {};
    const auto node = nodes.get(*panel);
    if (!node) return {};
    const engine::Val& w = (*node)->width;
    // A percent width is measured against 219, so 50 percent gives 109.5; auto and the remaining
    // kinds count as the full 219.
    const float width = w.kind == engine::Val::Kind::Px        ? w.value
                        : w.kind == engine::Val::Kind::Percent ? w.value * TREE_WIDTH / 100.0f
                                                               : TREE_WIDTH;
    return {true, px_or_zero((*node)->left), width};
}

}  // namespace

// For a skill window at 100, no panel and an overflow of 6: 100 + 40 + 219 + 6 + 12 - 2 = 375. The
// result is rounded to a whole pixel.
float docked_class_left(float skill_left, const TreeMetrics& tree, float left_overflow) {
    const float L = tree.found ? tree.left : 40.0f, W = tree.found ? tree.width : TREE_WIDTH;
    return std::round(skill_left + L + W + left_overflow + 12.0f - 2.0f);
}

// The minimum starts at 0, so children inside the form do not count: lefts of 5, -8 and -3 give 8,
// and an empty list gives 0.
float form_left_overflow(std::span<const engine::Val> child_lefts) {
    float smallest = 0.0f;
    for (const auto& v : child_lefts)
        if (v.kind == engine::Val::Kind::Px) smallest = std::min(smallest, v.value);
    return -smallest;
}

// u and t are the skill window's width and height, o and m the class window's. Sizes 250 x 745 and
// 425 x 745 in a 1024 x 768 window give lefts of 174.5 and 424.5 and a top of 11.5. When the pair
// is larger than the game window, the offsets stop at 0 and it overhangs to the right or bottom.
std::optional<SnappedWindows> snap_skill_and_class(float ww, float wh, float u, float t, float o, float m) {
    if (!(u > 0.0f) || !(o > 0.0f)) return std::nullopt;
    const float x0 = std::max((ww - (o + u)) * 0.5f, 0.0f);
    const float y0 = std::max((wh - std::max(t, m)) * 0.5f, 0.0f);
    return SnappedWindows{x0, x0 + u, y0};
}

void tick_snap_skill_class_windows(Roots roots, engine::Query<const engine::Window&> windows, Nodes nodes,
                                   engine::Local<bool> was_visible) {
    const auto class_root = root_named(roots, "FORMCLASS.DFM");
    bool visible = false;
    if (class_root)
        if (const auto node = nodes.get(*class_root)) visible = (*node)->display != engine::Display::None;
    // Only the change from hidden to visible counts. The flag is updated before the early returns
    // below, so an opening that cannot be snapped is not tried again until the form was hidden
    // once more. A missing class form counts as hidden.
    const bool opened = visible && !*was_visible;
    *was_visible = visible;
    if (!opened) return;
    const auto skill_root = root_named(roots, "FORMSK2.DFM");
    if (!skill_root) return;
    const engine::Window* window = nullptr;
    std::size_t count = 0;
    for (const engine::Window& w : windows) {
        window = &w;
        ++count;
    }
    // With no window, or with several, it is not clear which one to centre in, so nothing is
    // moved.
    if (count != 1) return;
    const auto size = [&](engine::Entity e, float w, float h) {
        // The default sizes apply only to a form without a node. A node whose width is not in
        // pixels gives 0, and snap_skill_and_class then declines.
        const auto node = nodes.get(e);
        if (!node) return std::pair{w, h};
        return std::pair{px_or_zero((*node)->width), px_or_zero((*node)->height)};
    };
    const auto [u, t] = size(*skill_root, 250.0f, 745.0f);
    const auto [o, m] = size(*class_root, 425.0f, 745.0f);
    const auto snapped = snap_skill_and_class(window->width(), window->height(), u, t, o, m);
    if (!snapped) return;
    place(nodes, *skill_root, snapped->skill_left, snapped->top);
    place(nodes, *class_root, snapped->class_left, snapped->top);
}

void tick_skill_window_docking(engine::ResOpt<yeln_dfm_client::window::DfmActiveDrag> drag,
                               engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, Nodes nodes,
                               ChildLists children, Controls controls) {
    // A drag of any form pauses docking; once it ends, the class form returns to its place beside
    // the skill form.
    if (!registry || (drag && drag->form) || registry->forms.empty()) return;
    const auto skill_root = registry->get_instance("FORMSK2.DFM");
    const auto class_root = registry->get_instance("FORMCLASS.DFM");
    if (!skill_root || !class_root) return;
    const auto skill_node = nodes.get(*skill_root);
    const auto class_node = nodes.get(*class_root);
    if (!skill_node || !class_node || (*skill_node)->display == engine::Display::None ||
        (*class_node)->display == engine::Display::None)
        return;
    // The class form takes over the skill form's top unchanged, which keeps the two level.
    const float S = px_or_zero((*skill_node)->left), St = px_or_zero((*skill_node)->top);
    const TreeMetrics tree = panel_sk_tree_metrics(*skill_root, nodes, children, controls);
    // Only the class form's direct children are measured, because their left is relative to the
    // form itself.
    std::vector<engine::Val> lefts;
    if (const auto kids = children.get(*class_root))
        for (const engine::Entity child : (*kids)->entities())
            if (const auto n = nodes.get(child)) lefts.push_back((*n)->left);
    place(nodes, *class_root, docked_class_left(S, tree, form_left_overflow(lefts)), St);
}

void add_systems(engine::App& app) {
    app.add_systems(engine::Update, engine::chain(tick_snap_skill_class_windows, tick_skill_window_docking));
}

}  // namespace yeln_client::dfm_skill_windows
