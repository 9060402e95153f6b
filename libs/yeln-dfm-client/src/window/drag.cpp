/*
 * Lets the player move windows and hotbars with the left mouse button, keeps them inside the
 * usable area, and closes or raises windows and dialogs. One shared DfmActiveDrag resource says
 * which form is moving, and the systems run as a chain that starts, moves, ends and then bounds a
 * drag. A drag follows one of two paths: pointer messages move ordinary windows, while
 * handle-driven hotbar drags poll the cursor and skip those messages, so no movement counts twice.
 * When a hotbar drag ends, its position goes to the layout preferences. Escape closing runs as a
 * separate system outside the chain.
 */
#include "yeln_dfm_client/window/drag.hpp"

#include "yeln_dfm_client/window/dialog_opener.hpp"

#include "engine/app/schedule.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"

namespace yeln_dfm_client::window {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_dfm_client::window";
constexpr std::string_view COMPACT_HOTBAR = "FORMNEWHOTKEY.DFM";
constexpr std::array<std::string_view, 3> HOTBARS = {"FORMFUNCHOTKEY.DFM", COMPACT_HOTBAR, "FORMNUMHOTKEY.DFM"};
constexpr std::array<std::string_view, 5> NEVER_DRAGGED = {"FORMLOGIN.DFM", "FORMSERVERLIST.DFM",
                                                           "FORMHEROSELECT.DFM", "FORMCHECKCHATMENU.DFM",
                                                           "FORMCHANGECHATMENU.DFM"};
// In these forms a press on a control starts no drag, while a press on the bare background still
// does.
constexpr std::array<std::string_view, 4> CONTROLS_KEEP_PRESS = {"FORMCLASS.DFM", "FORMBACKPACK.DFM",
                                                                 "FORMBACKPACKEX.DFM", "FORMBACKPACKEX2.DFM"};

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
    // The comparison is exact and case-sensitive, so the tables must hold names in the same upper
    // case as the form roots.
    return std::ranges::find(names, name) != names.end();
}

// Compares the object name, whereas the tables above hold form names. may_drag asks this before it
// looks at is_window, so it rules out roots of either kind.
bool is_menu_object(std::string_view object_name) {
    return object_name == "FORMCHECKCHATMENU" || object_name == "FORMCHANGECHATMENU";
}

// The pressed entity and its ancestors below the form, 16 at most.
std::vector<engine::Entity> path_below_form(engine::Entity pressed, engine::Entity form, const ParentQuery& parents) {
    // The form itself is left out, so a press directly on the form gives an empty path and every
    // test run over the path is false.
    std::vector<engine::Entity> path;
    std::optional<engine::Entity> at = pressed;
    while (at && *at != form && path.size() < 16) {
        path.push_back(*at);
        const auto* parent = parents.get(*at).value_or(nullptr);
        at = parent ? std::optional(parent->parent) : std::nullopt;
    }
    return path;
}

// Without the hotkey resource the bar counts as one row, which adds no extra height above it.
std::uint32_t compact_rows(const engine::ResOpt<controller::hotkey::DfmHotkeyState>& hotkeys) {
    return hotkeys ? hotkeys->compact_rows : 1;
}

// Works in physical pixels, with the far edges excluded: on a window 800 wide, x = 799.5 is inside
// and x = 800 is not.
std::optional<glm::vec2> cursor_inside(const engine::Window& window) {
    const auto cursor = window.physical_cursor_position();
    if (!cursor || cursor->x < 0.0f || cursor->y < 0.0f || cursor->x >= static_cast<float>(window.physical_width()) ||
        cursor->y >= static_cast<float>(window.physical_height()))
        return std::nullopt;
    return cursor;
}

// Right and bottom go back to auto so that left and top alone place the form; a leftover right or
// bottom could otherwise stretch or constrain it.
void write_position(engine::Mut<engine::Node>& node, glm::vec2 at) {
    engine::Node next = *node;
    next.position_type = engine::PositionType::Absolute;
    next.left = engine::px(at.x);
    next.top = engine::px(at.y);
    next.right = engine::auto_val();
    next.bottom = engine::auto_val();
    node.set_if_neq(next);
}

// The press position becomes the last cursor, so the move step that runs later in the same frame
// finds a delta of zero and the bar does not jump.
void start_handle_drag(engine::ResMut<DfmActiveDrag>& drag, engine::Entity form, glm::vec2 cursor) {
    drag.set_if_neq(DfmActiveDrag{.form = form,
                                  .companion = std::nullopt,
                                  .has_last_cursor = true,
                                  .last_cursor = cursor,
                                  .clamp_to_window = true,
                                  .handle_driven = true});
}

}  // namespace

// In logical units, like the node positions. The reserve at the bottom is taken off the height,
// and a window shorter than the reserve gives a height of 0, not a negative one.
DragBounds usable_area(const engine::Window& window) {
    return DragBounds{true, window.width(), std::max(window.height() - BOTTOM_RESERVE, 0.0f)};
}

// The transform holds the centre of the node in physical pixels. Both values are brought to
// logical units before half the size is taken off: with an inverse scale of 0.5, size 200 × 100
// and centre (300, 200), the result is size 100 × 50 at (100, 75).
std::optional<FormRect> form_rect(const engine::ComputedNode* computed, const engine::UiGlobalTransform* transform) {
    if (!computed || !transform) return std::nullopt;
    const float k = computed->inverse_scale_factor;
    const glm::vec2 size = computed->size * k;
    return FormRect{transform->translation * k - size / 2.0f, size};
}

// The entity itself is tested first, so passing a form root returns that root. The nearest root
// wins, and the limit of 32 steps ends the walk even if the parent links form a loop.
std::optional<engine::Entity> walk_to_form(engine::Entity entity, const ParentQuery& parents,
                                           const WindowRoots& roots) {
    std::optional<engine::Entity> at = entity;
    for (int i = 0; i < 32 && at; ++i) {
        if (roots.contains(*at)) return at;
        const auto* parent = parents.get(*at).value_or(nullptr);
        at = parent ? std::optional(parent->parent) : std::nullopt;
    }
    return std::nullopt;
}

// Moves the form by a delta in logical units. The result tells whether the laid-out rectangle was
// known; without one the form still moves, but unclamped.
bool apply_drag_delta(engine::Entity form, float dx, float dy, const DragBounds& bounds, FormNodes& nodes) {
    auto item = nodes.get(form);
    if (!item) return false;
    auto& [entity, node, computed, transform] = *item;
    const auto rect = form_rect(computed, transform);
    // A pixel value in the style wins over the laid-out position. Several deltas in one frame
    // therefore add up, because each reads what the previous one wrote, while the laid-out
    // rectangle has not changed yet.
    const auto start = [&](const engine::Val& v, float known) {
        return v.kind == engine::Val::Kind::Px ? v.value : known;
    };
    glm::vec2 at{start(node->left, rect ? rect->top_left.x : 0.0f) + dx,
                 start(node->top, rect ? rect->top_left.y : 0.0f) + dy};
    // The inner max keeps the upper limit from falling below 0, which std::clamp requires. In an
    // area 800 wide a form of 200 may reach left 600, so 590 + 20 ends at 600; a form wider than
    // the area is held at 0.
    if (bounds.clamp && rect) {
        at.x = std::clamp(at.x, 0.0f, std::max(bounds.width - rect->size.x, 0.0f));
        at.y = std::clamp(at.y, 0.0f, std::max(bounds.height - rect->size.y, 0.0f));
    }
    write_position(node, at);
    return rect.has_value();
}

bool is_hotbar_form(std::string_view form_name) { return is_one_of(form_name, HOTBARS); }

// Windows may be dragged unless listed, and other roots may not unless they are hotbars. The
// capability flag and the menu names overrule both.
bool may_drag(const form::lifecycle::DfmFormRoot& root, const DfmWindowCapabilities& caps) {
    if (!caps.can_drag || is_menu_object(root.object_name)) return false;
    if (root.is_window) return !is_one_of(root.form_name, NEVER_DRAGGED);
    return is_hotbar_form(root.form_name);
}

// The point is relative to the centre of the bar, in physical pixels, so the fixed distances are
// multiplied by the scale. Extra rows lift the top strip above the node's own box: for a size of
// 400 × 40, scale 1 and 3 rows, top is -72 - 20 = -92, so the strip spans -92 to -82 and the
// bottom edge 14 to 24.
bool on_compact_grip(glm::vec2 local, glm::vec2 size, float scale, std::uint32_t rows) {
    if (std::abs(local.x) > size.x / 2.0f) return false;
    const float extra = rows > 1 ? static_cast<float>(rows - 1) : 0.0f;
    const float top = -36.0f * scale * extra - size.y / 2.0f;
    const bool top_strip = local.y >= top && local.y <= top + 10.0f * scale;
    const bool bottom_edge = local.y >= size.y / 2.0f - 6.0f * scale && local.y <= size.y / 2.0f + 4.0f * scale;
    return top_strip || bottom_edge;
}

// The range allowed for a form's top left corner. The compact bar keeps 16 units free on both
// sides and 36 above for each extra row: with an area of 800 × 560, a size of 300 × 40 and 3 rows,
// it runs from (16, 72) to (484, 520). The maximum is held at or above the minimum, so the clamp
// stays valid when the form does not fit.
BoundsBox window_bounds(std::string_view form_name, glm::vec2 size, const DragBounds& area, std::uint32_t rows) {
    glm::vec2 min{0.0f};
    if (form_name == COMPACT_HOTBAR) min = {16.0f, 36.0f * static_cast<float>(rows > 1 ? rows - 1 : 0)};
    const glm::vec2 max{std::max(area.width - size.x - min.x, min.x), std::max(area.height - size.y, min.y)};
    return {min, max};
}

// Must run before the drag is reset, because it reads the form from it. Windows and forms that are
// not hotbars are passed over, so callers can use it for any drag.
void save_active_hotbar_position(const DfmActiveDrag& drag, const engine::Window& window, const WindowRoots& roots,
                                 FormNodes& nodes, form::layout_preferences::DfmUiLayoutPreferences& prefs) {
    if (!drag.form) return;
    const auto root = roots.get(*drag.form);
    if (!root) return;
    const auto& form_root = std::get<1>(*root);
    if (form_root.is_window || !is_hotbar_form(form_root.form_name)) return;
    auto item = nodes.get(*drag.form);
    if (!item) return;
    auto& [entity, node, computed, transform] = *item;
    if (node->left.kind != engine::Val::Kind::Px || node->top.kind != engine::Val::Kind::Px) return;
    glm::vec2 size;
    if (const auto rect = form_rect(computed, transform)) {
        size = rect->size;
    } else {
        // Before layout has produced a rectangle, the styled size stands in. A width that is not
        // in pixels becomes 0, and the size test below then skips the save.
        if (node->height.kind != engine::Val::Kind::Px) return;
        size = {node->width.kind == engine::Val::Kind::Px ? node->width.value : 0.0f, node->height.value};
    }
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
    const DragBounds area = usable_area(window);
    const float left = node->left.value, top = node->top.value;
    // The area and the size are stored along with the position. A failed save is logged and the
    // bar stays where it was dropped.
    if (auto saved = prefs.remember(form_root.form_name, left, top, area.width, area.height, size.x, size.y); !saved) {
        engine::log::warn(LOG_TARGET, "Could not save {} position to local UI preferences: {}", form_root.form_name,
                          saved.error());
    } else {
        engine::log::info(LOG_TARGET, "Saved {} position at ({}, {})", form_root.form_name, left, top);
    }
}

// Raises the pressed window and decides whether the press starts a drag. Each test that skips a
// press leaves the drag resource untouched.
void tick_window_press(engine::MessageReader<engine::PointerPress> presses, engine::ResMut<DfmActiveDrag> drag,
                       engine::ResMut<form::lifecycle::DfmWindowZCounter> counter,
                       form::lifecycle::FormZIndices z_indices, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                       WindowRoots roots, ParentQuery parents, engine::Query<const engine::Node&> nodes,
                       engine::Query<const widget::DfmControl&> controls,
                       engine::Query<engine::Entity, engine::With<DfmWindowDragHandle>> handles,
                       engine::Query<engine::Entity, engine::With<widget::DfmSkillNode>> skill_nodes,
                       engine::Query<engine::Entity, engine::With<widget::DfmTrackBar>> track_bars) {
    for (const auto& press : presses.read()) {
        if (press.button != engine::MouseButton::Left) continue;
        const auto form = walk_to_form(press.target, parents, roots);
        if (!form) continue;
        // walk_to_form returns only entities found in roots, so this lookup has a value.
        const auto item = *roots.get(*form);
        const auto& [entity, root, caps] = item;
        // Comes before every drag test, so windows that cannot be dragged, and presses that a
        // control keeps, still bring their window to the front.
        if (root.is_window) form::lifecycle::bring_to_front(*form, counter, caps.stay_on_top, z_indices);
        if (!may_drag(root, caps)) continue;

        const auto path = path_below_form(press.target, *form, parents);
        const auto any_on_path = [&](auto&& test) { return std::ranges::any_of(path, test); };
        if (is_one_of(root.form_name, CONTROLS_KEEP_PRESS) &&
            any_on_path([&](engine::Entity e) { return controls.contains(e); }))
            continue;
        // Applies to every form, unlike the list above, which covers only the forms it names.
        if (any_on_path([&](engine::Entity e) { return skill_nodes.contains(e); })) continue;
        // A press on a slider drags its knob, never the window under it.
        if (any_on_path([&](engine::Entity e) { return track_bars.contains(e); })) continue;
        if (is_hotbar_form(root.form_name)) {
            // Here the compact bar moves only by a drag handle. Its frame grip lies partly outside
            // the node box and is tested from the cursor position in tick_drag_handle_mouse_input.
            if (root.form_name == COMPACT_HOTBAR && !any_on_path([&](engine::Entity e) { return handles.contains(e); }))
                continue;
            // The slots and buttons of a hotbar keep their clicks.
            const bool on_slot = any_on_path([&](engine::Entity e) {
                const auto* control = controls.get(e).value_or(nullptr);
                if (!control) return false;
                if (control->component_id == 20u || control->component_id == 30u || control->component_id == 40u)
                    return true;
                // Class names are upper-cased first, so the spelling of their letters does not
                // matter. An entity without a control does not block the drag, and the search goes
                // on up the path.
                const std::string cls = engine::text::ascii_upper(control->class_name);
                return cls == "GUIEDIT" || cls == "GUIEDITNUM" || cls == "GUIBUTTON";
            });
            if (on_slot) continue;
        }

        // These two forms move as a pair, whichever is pressed. The partner joins only if it has
        // an instance that is displayed, so a hidden one keeps its place.
        std::optional<engine::Entity> companion;
        const std::string_view partner = root.form_name == "FORMCLASS.DFM" ? "FORMSK2.DFM"
                                         : root.form_name == "FORMSK2.DFM" ? "FORMCLASS.DFM"
                                                                           : "";
        if (!partner.empty()) {
            if (const auto other = registry->get_instance(partner)) {
                const auto* node = nodes.get(*other).value_or(nullptr);
                if (node && node->display != engine::Display::None) companion = other;
            }
        }
        drag.set_if_neq(DfmActiveDrag{.form = form, .companion = companion, .clamp_to_window = true});
    }
}

void tick_window_drag(engine::ResMut<DfmActiveDrag> drag, engine::MessageReader<engine::PointerDrag> drags,
                      FormNodes nodes, PrimaryWindow windows) {
    // The messages are consumed even when they are not used. Otherwise movement from before a drag
    // could be applied to the next one, and a handle-driven bar would be moved here as well as by
    // its own system.
    if (!drag->form || drag->handle_driven) {
        drags.mark_all_read();
        return;
    }
    DragBounds bounds;
    if (drag->clamp_to_window)
        if (const auto window = windows.single()) bounds = usable_area(**window);
    for (const auto& moved : drags.read()) {
        if (moved.button != engine::MouseButton::Left) continue;
        apply_drag_delta(*drag->form, moved.delta.x, moved.delta.y, bounds, nodes);
        // The companion gets the same delta but is clamped by its own size.
        if (drag->companion) apply_drag_delta(*drag->companion, moved.delta.x, moved.delta.y, bounds, nodes);
    }
}

void tick_window_release(engine::MessageReader<engine::PointerDragEnd> ends,
                         engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::ResMut<DfmActiveDrag> drag,
                         PrimaryWindow windows, WindowRoots roots, FormNodes nodes,
                         engine::ResMut<form::layout_preferences::DfmUiLayoutPreferences> prefs) {
    bool ended = false;
    for (const auto& end : ends.read()) ended = ended || end.button == engine::MouseButton::Left;
    // A press released where it was (a click) ends no drag message, yet ends
    // the drag it started: left standing, it would stop the skill pair
    // docking and move the window with the next drag of anything else.
    if (!drag->handle_driven && drag->form && mouse->just_released(engine::MouseButton::Left)) ended = true;
    if (!ended) return;
    // Saving comes first because the reset on the next line clears the form it reads. Without a
    // primary window nothing is saved, yet the drag still ends.
    if (const auto window = windows.single()) save_active_hotbar_position(*drag, **window, roots, nodes, prefs.write());
    drag.write() = DfmActiveDrag{};
}

// Runs handle-driven hotbar drags from the mouse state and cursor in three stages: release, press
// and hold. A press falls through to the hold stage in the same frame.
void tick_drag_handle_mouse_input(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PrimaryWindow windows,
                                  HandleQuery handles, ParentQuery parents, WindowRoots roots,
                                  engine::ResMut<DfmActiveDrag> drag,
                                  engine::ResOpt<controller::hotkey::DfmHotkeyState> hotkeys,
                                  engine::ResMut<form::layout_preferences::DfmUiLayoutPreferences> prefs,
                                  FormNodes nodes, engine::UiNodeHits hits) {
    const auto window_item = windows.single();
    if (!window_item) return;
    const engine::Window& window = **window_item;
    // Handled before the cursor test, so letting go of the button outside the window still ends
    // the drag.
    if (mouse->just_released(engine::MouseButton::Left)) {
        if (drag->handle_driven) {
            save_active_hotbar_position(*drag, window, roots, nodes, prefs.write());
            drag.write() = DfmActiveDrag{};
        }
        return;
    }
    // While the cursor is outside, the bar stands still and last_cursor keeps its value. When the
    // cursor comes back with the button still held, the whole distance is made up in one step.
    const auto cursor = cursor_inside(window);
    if (!cursor) return;
    const auto is_startup_hotbar = [&](std::optional<engine::Entity> form) {
        if (!form) return false;
        const auto& root = std::get<1>(*roots.get(*form));
        return !root.is_window && is_hotbar_form(root.form_name);
    };
    if (mouse->just_pressed(engine::MouseButton::Left)) {
        bool started = false;
        for (auto [handle, interaction] : handles) {
            const auto form = walk_to_form(handle, parents, roots);
            // A handle counts if it reports the press, if it lies under the pointer, or if
            // tick_window_press has just started a drag on its form. In the last case the
            // message-driven drag is replaced by a handle-driven one.
            const bool candidate = interaction == engine::Interaction::Pressed || hits.under_pointer(handle) ||
                                   (drag->form && form == drag->form);
            if (!candidate || !is_startup_hotbar(form)) continue;
            start_handle_drag(drag, *form, *cursor);
            engine::log::info(LOG_TARGET, "Hotbar drag started from handle at ({}, {})", cursor->x, cursor->y);
            started = true;
            break;
        }
        // With no handle hit, the compact bar can still be taken by its frame grip.
        if (!started) {
            for (auto [entity, root, caps] : roots) {
                if (root.is_window || root.form_name != COMPACT_HOTBAR) continue;
                auto item = nodes.get(entity);
                if (!item) continue;
                const auto* computed = std::get<2>(*item);
                const auto* transform = std::get<3>(*item);
                // The grip reaches past the bar's box: a hidden bar or one
                // under a window has none.
                if (!computed || !transform || !computed->visible || hits.under_higher_window(entity)) continue;
                // Brings the cursor into the node's own space, with the origin at its centre, as
                // on_compact_grip expects. A transform that cannot be inverted gives no point and
                // the bar is skipped.
                const auto local = transform->inverse_transform_point(*cursor);
                if (!local) continue;
                const float inverse = computed->inverse_scale_factor;
                // The computed size is in physical pixels, so the grip needs the forward scale: an
                // inverse of 0.5 gives 2. An inverse of 0 falls back to 1 and avoids the division.
                const float scale = inverse > 0.0f ? 1.0f / inverse : 1.0f;
                if (!on_compact_grip(*local, computed->size, scale, compact_rows(hotkeys))) continue;
                start_handle_drag(drag, entity, *cursor);
                engine::log::info(LOG_TARGET, "Hotbar drag started from frame grip at ({}, {})", cursor->x,
                                  cursor->y);
                break;
            }
        }
    }
    if (!mouse->pressed(engine::MouseButton::Left) || !drag->handle_driven) return;
    if (!drag->form) {
        drag.write() = DfmActiveDrag{};
        return;
    }
    const float scale = window.scale_factor();
    // Cursor positions are physical while node positions are logical, so 30 pixels at a scale
    // factor of 1.5 move the bar by 20.
    const glm::vec2 delta = drag->has_last_cursor ? (*cursor - drag->last_cursor) / scale : glm::vec2{0.0f};
    // last_cursor has to advance after each delta, or the next frame would count the same distance
    // again.
    if (drag->last_cursor != *cursor || !drag->has_last_cursor) {
        auto& value = drag.write();
        value.last_cursor = *cursor;
        value.has_last_cursor = true;
    }
    // Handle drags are clamped to the usable area without looking at clamp_to_window.
    const DragBounds bounds = usable_area(window);
    apply_drag_delta(*drag->form, delta.x, delta.y, bounds, nodes);
    if (drag->companion) apply_drag_delta(*drag->companion, delta.x, delta.y, bounds, nodes);
}

// Brings displayed, draggable forms back into range each frame, for instance after the game window
// has shrunk. It also applies the side and row margins of the compact bar, which apply_drag_delta
// does not know.
void tick_window_bounds(PrimaryWindow windows, engine::ResOpt<controller::hotkey::DfmHotkeyState> hotkeys,
                        WindowRoots roots, FormNodes nodes) {
    const auto window = windows.single();
    if (!window) return;
    const DragBounds area = usable_area(**window);
    for (auto [entity, root, caps] : roots) {
        if (!may_drag(root, caps)) continue;
        auto item = nodes.get(entity);
        if (!item) continue;
        auto& [e, node, computed, transform] = *item;
        if (node->display == engine::Display::None || (computed && !computed->visible)) continue;
        const auto rect = form_rect(computed, transform);
        // A form without a laid-out size is left alone, since its limits cannot be worked out yet.
        if (!rect || !(rect->size.x > 0.0f) || !(rect->size.y > 0.0f)) continue;
        const BoundsBox box = window_bounds(root.form_name, rect->size, area, compact_rows(hotkeys));
        const glm::vec2 clamped = glm::clamp(rect->top_left, box.min, box.max);
        const glm::vec2 d = clamped - rect->top_left;
        // The squared distance is compared, so corrections of up to 0.01 units are ignored and
        // rounding does not rewrite the node every frame.
        if (d.x * d.x + d.y * d.y <= 1e-4f) continue;
        write_position(node, clamped);
    }
}

void tick_escape_close(engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
                       engine::Res<focus::DfmKeyboardCaptured> captured, engine::Res<focus::DfmFocusTarget> target,
                       focus::EditQuery edits,
                       engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const DfmWindowCapabilities&,
                                     engine::Opt<const engine::ZIndex&>, engine::Mut<engine::Node>>
                           roots,
                       engine::MessageWriter<form::lifecycle::DfmFormClosed> closed) {
    // While the keyboard is captured or a text field has focus, Escape is left untouched for
    // whoever holds it.
    if (captured->captured || focus::text_input_has_focus(*target, edits)) return;
    if (!keys->just_pressed(engine::KeyCode::Escape)) return;
    std::optional<engine::Entity> top;
    std::int32_t top_z = 0;
    for (auto [entity, root, caps, z, node] : roots) {
        if (!root.is_window || !caps.escapable || node->display == engine::Display::None) continue;
        const std::int32_t value = z ? z->value : 0;
        // A missing z index counts as 0. The test on top lets the first window in even with a
        // negative z, and on equal values the one found first stays.
        if (!top || value > top_z) {
            top = entity;
            top_z = value;
        }
    }
    if (!top) return;
    auto [entity, root, caps, z, node] = *roots.get(*top);
    // The window is hidden, not removed, and the message tells other systems that it closed.
    node.write().display = engine::Display::None;
    closed.write({root.form_name});
    // Uses up the key press so that later systems do not act on it too. With no window to close,
    // the function returns earlier and the press stays available.
    keys.write().clear_just_pressed(engine::KeyCode::Escape);
}

// Keeps each shown dialog above the other windows and closes it together with the window that
// opened it.
void tick_dialog_openers(
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const DfmDialogOpener&,
                  engine::Mut<engine::Node>>
        dialogs,
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const engine::Node&> windows,
    engine::ResMut<form::lifecycle::DfmWindowZCounter> counter, form::lifecycle::FormZIndices z_indices,
    engine::MessageWriter<form::lifecycle::DfmFormClosed> closed) {
    const auto z_of = [&](engine::Entity e) -> std::int32_t {
        const auto item = z_indices.get(e);
        return item ? std::get<1>(*item)->value : 0;
    };
    // A question waits in front of every window until it is answered: a
    // press that raised another window over it hid it from the player.
    // Dialogs are left out, so two shown at once do not climb over each other.
    std::int32_t front = 0;
    for (auto [entity, root, node] : windows) {
        if (!root.is_window || node.display == engine::Display::None || dialogs.contains(entity)) continue;
        front = std::max(front, z_of(entity));
    }
    for (auto [dialog, root, opener, node] : dialogs) {
        if (node->display == engine::Display::None) continue;
        // Covers both a window that no longer exists and one that is merely hidden.
        const auto window = windows.get(opener.window);
        if (!window || std::get<2>(*window).display == engine::Display::None) {
            // Its window closed under it: left standing, it would ask about
            // a window the player no longer sees.
            node.write().display = engine::Display::None;
            closed.write({root.form_name});
            continue;
        }
        // The dialog is raised only when it is not already in front: with front 12 and its window
        // at 15, a dialog at 14 is raised and one at 16 is left alone, so the counter does not
        // climb every frame.
        const std::int32_t over = std::max(front, z_of(opener.window));
        if (z_of(dialog) <= over)
            form::lifecycle::bring_to_front(dialog, counter, over > form::lifecycle::STAY_ON_TOP_Z_BASE, z_indices);
    }
}

void plugin(engine::App& app) {
    app.insert_resource(DfmActiveDrag{});
    // The order matters. Dialogs react to a window raised by the same press, the handle system can
    // take over the drag that press began, the last movement is applied before a release saves the
    // position, and the bounds check comes last.
    app.add_systems(engine::Update, engine::chain(tick_window_press, tick_dialog_openers, tick_drag_handle_mouse_input,
                                                  tick_window_drag, tick_window_release, tick_window_bounds));
    // One Escape does one thing: an open list closes first, then the top
    // window; the escape menu (the letter hotkeys, after this) only when
    // neither.
    app.add_systems(engine::Update, engine::system(tick_escape_close)
                                        .after(widget::interaction::close_dropdowns_on_outside_clicks));
}

}  // namespace yeln_dfm_client::window
