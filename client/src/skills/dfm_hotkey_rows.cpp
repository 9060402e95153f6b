/*
 * Keeps the compact hotkey bar's rows, key labels, toggles, drag strip and background in step with
 * DfmHotkeyState. Row 0 is the form's own panel; further rows are deep copies of it, stacked
 * upwards by ROW_PITCH and parented to the form root. Three systems run in a chain: the first adds
 * and removes row copies, the second places and updates the controls, the third extends the
 * background. They clamp the row count alike and work on the world directly, so a row spawned by
 * one is there for the next. The last two run through every frame and rewrite a component only
 * when its value differs.
 */
#include "skills/dfm_hotkey_rows.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "skills/dfm_hotkey_slots.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_client::dfm_hotkey_ui {

namespace {

namespace widget = yeln_dfm_client::widget;
using yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRow;
using yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRowClone;
using yeln_dfm_client::controller::hotkey::DfmHotkeyState;

constexpr std::string_view COMPACT_BAR = "FORMNEWHOTKEY.DFM";
constexpr std::uint32_t KEY_LABEL_COMPONENT = 11;
constexpr std::uint32_t ROW_COUNT_COMPONENT = 30;
constexpr std::uint32_t KEY_SET_COMPONENT = 40;
constexpr float TOGGLE_SPRITE = 16.0f;
// Control subtrees of a form are shallow; a deeper one is cut rather than overflow the stack.
constexpr int MAX_CLONE_DEPTH = 32;

// Returns a list rather than acting inside the query, since the callers spawn, insert and despawn
// while going through the bars.
std::vector<engine::Entity> compact_bars(engine::World& world) {
    std::vector<engine::Entity> out;
    for (auto [e, root] : engine::query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&>(world))
        if (root.form_name == COMPACT_BAR) out.push_back(e);
    return out;
}

std::vector<engine::Entity> children_of(const engine::World& world, engine::Entity e) {
    std::vector<engine::Entity> out;
    if (const auto* kids = world.get<engine::Children>(e)) out.assign(kids->begin(), kids->end());
    return out;
}

float pixel_or(const engine::Val& v, float fallback) { return v.kind == engine::Val::Kind::Px ? v.value : fallback; }

// Adds the component when it is missing and leaves an equal one untouched. The systems below call
// this every frame, so a plain write would mark the component as changed each time.
template <class T>
void set_if_neq(engine::World& world, engine::Entity e, const T& value) {
    if (auto m = world.get_mut<T>(e)) {
        m.set_if_neq(value);
    } else {
        world.insert(e, T{value});
    }
}

void set_z(engine::World& world, engine::Entity e, std::int32_t z) { set_if_neq(world, e, engine::ZIndex{z}); }

void set_node(engine::World& world, engine::Entity e, engine::Node wanted) { set_if_neq(world, e, wanted); }

bool owned_by(const engine::World& world, engine::Entity control, engine::Entity root) {
    const auto* owner = world.get<widget::DfmControlOwner>(control);
    return owner && owner->form_root == root;
}

// Copies a control and its subtree, giving every copied control the same owner. The result has no
// parent yet; the caller attaches it. A source that is no control yields an empty entity, so an id
// is returned in either case.
engine::Entity clone_at_depth(engine::World& world, engine::Entity source, engine::Entity owner, int depth) {
    const auto* control = world.get<widget::DfmControl>(source);
    if (!control) return world.spawn();
    const engine::Entity copy = world.spawn(widget::DfmControl{*control}, widget::DfmControlOwner{owner});
    if (const auto* node = world.get<engine::Node>(source)) world.insert(copy, engine::Node{*node});
    // Interaction starts at None, so the copy isn't born hovered or pressed; a missing button
    // state becomes the default one.
    if (const auto* button = world.get<widget::DfmButton>(source)) {
        const widget::DfmButtonState state =
            world.get<widget::DfmButtonState>(source) ? *world.get<widget::DfmButtonState>(source)
                                                      : widget::DfmButtonState{};
        world.insert(copy, widget::DfmButton{*button}, state, engine::Interaction::None);
    }
    // At the limit the control itself is still copied, only its children are left out.
    if (depth >= MAX_CLONE_DEPTH) return copy;
    for (const engine::Entity child : children_of(world, source)) {
        // Labels and icons belong to the slots' own decoration, which a new row gets after it
        // exists.
        if (world.get<DfmHotkeyKeyLabel>(child) || world.get<DfmHotkeySlotIcon>(child)) continue;
        if (world.get<widget::DfmControl>(child)) {
            const engine::Entity c = clone_at_depth(world, child, owner, depth + 1);
            world.set_parent(c, copy);
            continue;
        }
        const auto* paint = world.get<widget::DfmSkinPaint>(child);
        const auto* image = world.get<engine::ImageNode>(child);
        const auto* node = world.get<engine::Node>(child);
        // A child that is no control is copied only as a painted skin piece with all three
        // components; anything else is dropped.
        if (!paint || !image || !node) continue;
        const engine::Entity c = world.spawn(widget::DfmSkinPaint{*paint}, engine::ImageNode{*image}, engine::Node{*node});
        if (const auto* segment = world.get<widget::DfmHorzSegment>(child)) world.insert(c, widget::DfmHorzSegment{*segment});
        if (const auto* pick = world.get<engine::Pickable>(child)) world.insert(c, engine::Pickable{*pick});
        world.set_parent(c, copy);
    }
    return copy;
}

}  // namespace

// Searches below root without testing root itself, ignoring ASCII case. The children of a visited
// entity are compared in order before any of them is descended into, so a direct child wins over a
// deeper control of the same name.
std::optional<engine::Entity> find_named_control(const engine::World& world, engine::Entity root, std::string_view name) {
    const std::string wanted = engine::text::ascii_upper(name);
    std::vector<engine::Entity> stack{root};
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        const auto* kids = world.get<engine::Children>(e);
        if (!kids) continue;
        for (const engine::Entity child : *kids) {
            if (const auto* c = world.get<widget::DfmControl>(child); c && engine::text::ascii_iequals(c->name, wanted))
                return child;
            stack.push_back(child);
        }
    }
    return std::nullopt;
}

// The panel goes in by hand as row 0. It also gets a DfmCompactHotkeyRow but no clone marker, so
// asking for both components keeps it from being listed twice. Only direct children of the root
// are looked at, which is where tick_compact_hotkey_rows puts the copies.
std::vector<std::pair<engine::Entity, std::uint32_t>> collect_compact_row_entities(const engine::World& world,
                                                                                   engine::Entity form_root,
                                                                                   engine::Entity panel) {
    std::vector<std::pair<engine::Entity, std::uint32_t>> rows{{panel, 0}};
    for (const engine::Entity child : children_of(world, form_root)) {
        const auto* row = world.get<DfmCompactHotkeyRow>(child);
        if (row && world.get<DfmCompactHotkeyRowClone>(child)) rows.emplace_back(child, row->row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return rows;
}

engine::Entity clone_control_entity(engine::World& world, engine::Entity source, engine::Entity owner) {
    return clone_at_depth(world, source, owner, 0);
}

void tick_compact_hotkey_rows(engine::World& world) {
    const auto* state = world.get_resource<DfmHotkeyState>();
    if (!state) return;
    const std::uint32_t rows = std::clamp<std::uint32_t>(state->compact_rows, 1, MAX_COMPACT_ROWS);
    const DfmCompactHotkeyUiSynced wanted{rows, state->function_key_row, state->number_key_row};
    for (const engine::Entity root : compact_bars(world)) {
        const auto panel = find_named_control(world, root, "PanelHK1");
        // A bar without its panel gets no synced marker, so it is tried again next frame.
        if (!panel) continue;
        // The marker on the root records what was last built; the work below is repeated only when
        // the row count or either key row differs from it.
        if (const auto* synced = world.get<DfmCompactHotkeyUiSynced>(root); synced && *synced == wanted) continue;
        std::vector<bool> present(MAX_COMPACT_ROWS, false);
        for (const auto& [e, r] : collect_compact_row_entities(world, root, *panel)) {
            if (e == *panel) continue;
            // With rows at 2, copies for row 2 and above go and row 1 stays. The list is separate
            // from the child list, so despawning doesn't disturb the loop.
            if (r >= rows) {
                world.despawn(e);
            } else {
                present[r] = true;
            }
        }
        const engine::Node panel_node = world.get<engine::Node>(*panel) ? *world.get<engine::Node>(*panel) : engine::Node{};
        const float top = pixel_or(panel_node.top, DEFAULT_ROW_TOP);
        for (std::uint32_t r = 1; r < rows; ++r) {
            if (present[r]) continue;
            const engine::Entity copy = clone_control_entity(world, *panel, root);
            // The copy takes the panel's whole Node and is then moved up: row 2 sits two pitches
            // above the panel's top. Display is forced to Flex so that a hidden panel doesn't
            // yield a hidden row.
            engine::Node node = panel_node;
            node.top = engine::px(top - ROW_PITCH * static_cast<float>(r));
            node.display = engine::Display::Flex;
            world.insert(copy, DfmCompactHotkeyRow{r}, DfmCompactHotkeyRowClone{}, engine::ZIndex{2}, std::move(node));
            world.set_parent(copy, root);
        }
        world.insert(root, DfmCompactHotkeyUiSynced{wanted});
    }
}

// Unlike the row building, this isn't gated by the synced marker: controls that appear or change
// later are brought in line on the next run.
void tick_hotkey_ui(engine::World& world) {
    const auto* state = world.get_resource<DfmHotkeyState>();
    if (!state) return;
    const std::uint32_t rows = std::clamp<std::uint32_t>(state->compact_rows, 1, MAX_COMPACT_ROWS);
    const std::uint32_t f_row = state->function_key_row, n_row = state->number_key_row;
    for (const engine::Entity root : compact_bars(world)) {
        const auto panel = find_named_control(world, root, "PanelHK1");
        if (!panel) continue;
        const engine::Node panel_node = world.get<engine::Node>(*panel) ? *world.get<engine::Node>(*panel) : engine::Node{};
        const float u = pixel_or(panel_node.top, DEFAULT_ROW_TOP);

        for (const engine::Entity e : world.descendants(root)) {
            const auto* c = world.get<widget::DfmControl>(e);
            if (!c || !c->component_id || !owned_by(world, e, root)) continue;
            // Tag 2 is the label for the function keys, tag 3 the one for the number keys. Each
            // follows the row its keys are bound to and is hidden when that row isn't shown: with
            // 2 rows, a binding to row 1 puts it one pitch up, a binding to row 2 hides it.
            if (*c->component_id == KEY_LABEL_COMPONENT && (c->tag == 2u || c->tag == 3u)) {
                const std::uint32_t bound = c->tag == 2u ? f_row : n_row;
                const auto* n = world.get<engine::Node>(e);
                if (!n) continue;
                engine::Node wanted = *n;
                if (bound < rows) {
                    wanted.display = engine::Display::Flex;
                    wanted.top = engine::px(u + KEY_LABEL_OFFSET - ROW_PITCH * static_cast<float>(bound));
                    set_z(world, e, 3);
                } else {
                    wanted.display = engine::Display::None;
                }
                set_node(world, e, wanted);
            } else if (*c->component_id == ROW_COUNT_COMPONENT) {
                // Tag 0 or no tag means adding a row and is disabled at the maximum; any other tag
                // is enabled only while there is more than one row.
                const bool add = !c->tag || *c->tag == 0;
                widget::DfmControl wanted = *c;
                wanted.enabled = add ? rows < MAX_COMPACT_ROWS : rows > 1;
                set_if_neq(world, e, wanted);
            }
        }
        if (const auto change_row = find_named_control(world, root, "PanelChangeRow")) set_z(world, *change_row, 5);
        set_if_neq(world, *panel, DfmCompactHotkeyRow{0});
        set_z(world, *panel, 2);

        // The strip lies directly above the topmost row. With 3 rows its top is the panel's top
        // less two pitches less the strip's own height; rounding keeps left and top on whole
        // pixels.
        engine::Node strip{.display = engine::Display::Flex,
                           .position_type = engine::PositionType::Absolute,
                           .left = engine::px(std::round(pixel_or(panel_node.left, 0.0f))),
                           .top = engine::px(std::round(u - ROW_PITCH * static_cast<float>(rows - 1) - DRAG_STRIP_HEIGHT)),
                           .width = engine::px(pixel_or(panel_node.width, 0.0f)),
                           .height = engine::px(DRAG_STRIP_HEIGHT)};
        // An existing strip is found by its marker and moved, so a new one isn't spawned every
        // frame. Its z-index of 6 is above the row-change panel at 5, the labels at 3 and the rows
        // at 2.
        std::optional<engine::Entity> handle;
        for (const engine::Entity child : children_of(world, root))
            if (world.get<DfmCompactHotkeyDragHandle>(child)) handle = child;
        if (handle) {
            set_node(world, *handle, strip);
            set_z(world, *handle, 6);
        } else {
            const engine::Entity e = world.spawn(DfmCompactHotkeyDragHandle{}, yeln_dfm_client::window::DfmWindowDragHandle{},
                                                 std::move(strip), engine::BackgroundColor{}, engine::Interaction::None,
                                                 engine::Pickable{}, engine::ZIndex{6});
            world.set_parent(e, root);
        }

        for (const auto& [row_entity, r] : collect_compact_row_entities(world, root, *panel)) {
            for (const engine::Entity e : world.descendants(row_entity)) {
                const auto* c = world.get<widget::DfmControl>(e);
                if (!c || c->component_id != KEY_SET_COMPONENT) continue;
                const bool numbers = c->tag == 1u;
                // Tag 1 stands for the number keys, tag 0 or none for the function keys; higher
                // tags are left alone.
                if (c->tag && *c->tag > 1) continue;
                const float column = numbers ? 32.0f : 0.0f;
                const bool selected = (numbers ? n_row : f_row) == r;
                if (auto button = world.get_mut<widget::DfmButton>(e)) {
                    widget::DfmButton b = *button;
                    b.down = selected;
                    button.set_if_neq(b);
                }
                widget::DfmControl enabled = *c;
                enabled.enabled = true;
                set_if_neq(world, e, enabled);
                // Each toggle has two 16-pixel pictures side by side, unselected then selected:
                // function keys start at x 0 and 16, number keys at 32 and 48. A selected number
                // toggle therefore shows x 48 to 64, at the frame's own y.
                const float x = selected ? column + TOGGLE_SPRITE : column;
                for (const engine::Entity child : children_of(world, e)) {
                    const auto* paint = world.get<widget::DfmSkinPaint>(child);
                    auto image = world.get_mut<engine::ImageNode>(child);
                    if (!paint || !image) continue;
                    engine::ImageNode wanted = *image;
                    wanted.rect = engine::ImageRect{{x, paint->frame_y}, {x + TOGGLE_SPRITE, paint->frame_y + TOGGLE_SPRITE}};
                    image.set_if_neq(wanted);
                }
            }
        }
    }
}

void tick_compact_hotkey_stack_background(engine::World& world) {
    const auto* state = world.get_resource<DfmHotkeyState>();
    if (!state) return;
    const std::uint32_t rows = std::clamp<std::uint32_t>(state->compact_rows, 1, MAX_COMPACT_ROWS);
    const float top = -ROW_PITCH * static_cast<float>(rows - 1);
    for (const engine::Entity root : compact_bars(world)) {
        // The first unmarked child with an image serves as the source. The loop runs to the end
        // because the marked copy may come after it.
        std::optional<engine::Entity> copy, source;
        for (const engine::Entity child : children_of(world, root)) {
            if (world.get<DfmCompactHotkeyStackBackground>(child)) {
                copy = child;
            } else if (!source && world.get<engine::ImageNode>(child)) {
                source = child;
            }
        }
        if (copy) {
            if (const auto* n = world.get<engine::Node>(*copy)) {
                engine::Node wanted = *n;
                // At one row the copy is hidden, not despawned, and its old top is kept until it
                // is shown again.
                wanted.display = rows > 1 ? engine::Display::Flex : engine::Display::None;
                if (rows > 1) wanted.top = engine::px(top);
                set_node(world, *copy, wanted);
            }
            continue;
        }
        if (rows < 2 || !source) continue;
        // Taken by value before the spawn, so nothing depends on the component staying in place
        // while the world changes.
        const engine::ImageNode image = *world.get<engine::ImageNode>(*source);
        // The same picture at the root's full size, shifted up by one pitch for each extra row.
        // Z-index 0 keeps it behind the rows at 2, and it takes no part in picking.
        const engine::Entity e = world.spawn(DfmCompactHotkeyStackBackground{}, image,
                                             engine::Node{.position_type = engine::PositionType::Absolute,
                                                          .left = engine::px(0),
                                                          .top = engine::px(top),
                                                          .width = engine::percent(100),
                                                          .height = engine::percent(100)},
                                             engine::Pickable::ignore(), engine::ZIndex{0});
        world.set_parent(e, root);
    }
}

// The chain also matters among these three: tick_hotkey_ui sets the toggles of rows that the first
// system has just copied.
void add_row_systems(engine::App& app) {
    // Rows first, so the slots of a new row are decorated in the same frame.
    app.add_systems(engine::Update, engine::chain(tick_compact_hotkey_rows, tick_hotkey_ui,
                                                  tick_compact_hotkey_stack_background)
                                        .before(engine::optional_target(tick_hotkey_skill_icons)));
}

}  // namespace yeln_client::dfm_hotkey_ui
