// Picking: hit tests the pointer against last frame's layout, then updates
// Interaction, HoveredNode and UiFocus and writes the pointer messages.

#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/drawn.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

namespace {

// One held mouse button and what its press hit.
struct ButtonPress {
    MouseButton button = MouseButton::Left;
    std::optional<Entity> target;  // empty: the press hit nothing (or its target is gone)
    glm::vec2 press_position{0.0f};  // logical px
    glm::vec2 last_position{0.0f};   // at the press or the latest drag message
    bool dragged = false;
};

struct PickingState {
    std::vector<ButtonPress> presses;
    // Nodes the left press made Pressed; they stay so until the release.
    std::vector<Entity> pressed;
};

// The state a node takes at the end of the frame: a press and a release that
// came in one frame show one after the other, so the systems of the frame see
// the first and those of the next frame the second.
struct QueuedInteraction {
    Interaction state = Interaction::None;
};

struct Hit {
    // Nodes under the pointer that take hover, topmost first, down to the
    // first blocking node.
    std::vector<Entity> hovered;
    // The same walk with non-hoverable blockers as well (the focus looks here).
    std::vector<Entity> reached;
    // The first node of the walk that is hoverable or blocks.
    std::optional<Entity> top;
    // The node the walk ended at: the topmost that blocks the nodes below.
    std::optional<Entity> blocker;
    // The walk ended at a blocking node that has something of itself or of
    // its tree drawn under the pointer: the press is the interface's. A
    // blocking node that shows nothing there (a panel's empty part) still
    // keeps the nodes below from hover, but leaves the press to the world.
    bool blocked = false;
};

bool contains(const std::vector<Entity>& v, Entity e) {
    return std::find(v.begin(), v.end(), e) != v.end();
}

// Pickable when set; otherwise Interaction and FocusPolicy::Block block,
// FocusPolicy::Pass lets through, and any node takes hover.
Pickable pickable_of(const World& world, Entity e) {
    if (const auto* p = world.get<Pickable>(e)) return *p;
    Pickable out;
    if (const auto* policy = world.get<FocusPolicy>(e))
        out.should_block_lower = *policy == FocusPolicy::Block;
    else
        out.should_block_lower = world.has<Interaction>(e);
    return out;
}

// Whether `root` or a node of its tree draws something at the cursor, of
// the nodes under it.
bool tree_draws_at(World& world, Entity root, const std::vector<Entity>& under, glm::vec2 cursor) {
    const UiDrawnParts parts(world);
    for (Entity e : under) {
        if (!parts.at(e, cursor)) continue;
        if (e == root) return true;
        const auto up = world.ancestors(e);
        if (std::find(up.begin(), up.end(), root) != up.end()) return true;
    }
    return false;
}

Hit hit_test(World& world, glm::vec2 cursor) {
    struct Entry {
        std::uint32_t stack;
        Entity entity;
        const ComputedNode* node;
    };
    std::vector<Entry> order;
    for (auto [e, node] : query<Entity, const ComputedNode&>(world))
        if (node.visible) order.push_back({node.stack_index, e, &node});
    // Highest stacking index first: the walk follows drawing order backwards.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return a.stack != b.stack ? a.stack > b.stack : a.entity > b.entity;
    });

    // Every node under the pointer, topmost first.
    std::vector<Entity> under;
    for (const auto& [stack, e, node] : order) {
        const auto* transform = world.get<UiGlobalTransform>(e);
        if (!transform) continue;
        if (!node->shows_at(*transform, world.get<CalculatedClip>(e), cursor)) continue;
        under.push_back(e);
    }

    Hit hit;
    for (Entity e : under) {
        Pickable pickable = pickable_of(world, e);
        if (pickable.is_hoverable) hit.hovered.push_back(e);
        if (pickable.is_hoverable || pickable.should_block_lower) {
            hit.reached.push_back(e);
            if (!hit.top) hit.top = e;
        }
        if (pickable.should_block_lower) {
            hit.blocker = e;
            hit.blocked = tree_draws_at(world, e, under, cursor);
            break;
        }
    }
    return hit;
}

template <class T>
void write_message(World& world, T message) {
    if (auto* m = world.get_resource_mut_untracked<Messages<T>>()) m->write(std::move(message));
}

// Turns physical window pixels into logical UI pixels.
float ui_scale_of(const Window& window, const World& world) {
    float scale = window.scale_factor();
    if (const auto* ui = world.get_resource<UiScale>()) scale *= ui->scale;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

void ui_focus_system(World& world, Local<PickingState> local) {
    PickingState& state = *local;

    std::optional<glm::vec2> physical;
    float scale = 1.0f;
    if (auto window = query<const Window&, With<PrimaryWindow>>(world).single()) {
        physical = (*window)->physical_cursor_position();
        scale = ui_scale_of(**window, world);
    }
    if (physical && !(std::isfinite(physical->x) && std::isfinite(physical->y))) physical.reset();
    std::optional<glm::vec2> logical;
    if (physical) logical = *physical / scale;

    Hit hit = physical ? hit_test(world, *physical) : Hit{};

    // A despawned press target ends its drag without a message.
    for (auto& p : state.presses)
        if (p.target && !world.is_alive(*p.target)) p.target.reset();
    std::erase_if(state.pressed, [&](Entity e) { return !world.is_alive(e); });

    const ButtonInput<MouseButton> no_buttons;
    const auto* buttons_res = world.get_resource<ButtonInput<MouseButton>>();
    const ButtonInput<MouseButton>& buttons = buttons_res ? *buttons_res : no_buttons;

    // Movement since the last message, with the button held (or released
    // this frame: the move came before the release).
    if (logical) {
        for (auto& p : state.presses) {
            if (!p.target || *logical == p.last_position) continue;
            write_message(world, PointerDrag{*p.target, p.button, *logical - p.last_position,
                                             *logical - p.press_position});
            p.last_position = *logical;
            p.dragged = true;
        }
    }

    auto release = [&](MouseButton b) {
        if (hit.top && logical) write_message(world, PointerRelease{*hit.top, b, *logical});
        auto it = std::find_if(state.presses.begin(), state.presses.end(),
                               [&](const ButtonPress& p) { return p.button == b; });
        if (it != state.presses.end()) {
            if (it->target && hit.top == it->target && logical)
                write_message(world, PointerClick{*it->target, b, *logical});
            if (it->target && it->dragged)
                write_message(world, PointerDragEnd{*it->target, b, it->last_position - it->press_position});
            state.presses.erase(it);
        }
        if (b == MouseButton::Left) state.pressed.clear();
    };
    auto press = [&](MouseButton b) {
        // A release the input never reported: close the old press first.
        if (std::any_of(state.presses.begin(), state.presses.end(),
                        [&](const ButtonPress& p) { return p.button == b; }))
            release(b);
        ButtonPress p;
        p.button = b;
        if (logical) {
            p.target = hit.top;
            p.press_position = p.last_position = *logical;
            if (hit.top) write_message(world, PointerPress{*hit.top, b, *logical, hit.blocked});
        }
        state.presses.push_back(p);
        if (b != MouseButton::Left) return;
        state.pressed.clear();
        for (Entity e : hit.hovered)
            if (world.has<Interaction>(e)) state.pressed.push_back(e);
        std::optional<Entity> focus;
        for (Entity e : hit.reached)
            if (world.has<Focusable>(e)) {
                focus = e;
                break;
            }
        auto* f = world.get_resource_mut_untracked<UiFocus>();
        if (f && f->entity != focus) world.get_resource_mut<UiFocus>()->entity = focus;
    };

    // This frame's left-pressed nodes when the frame held both a press and a
    // release, which otherwise would cancel out and never be seen.
    std::optional<std::vector<Entity>> shown_pressed;
    std::vector<MouseButton> changed = buttons.get_just_pressed();
    for (MouseButton b : buttons.get_just_released())
        if (std::find(changed.begin(), changed.end(), b) == changed.end()) changed.push_back(b);
    for (MouseButton b : changed) {
        bool down = buttons.just_pressed(b), up = buttons.just_released(b);
        if (down && up) {
            // Both in one frame: the state now tells which came last.
            if (buttons.pressed(b)) {
                const std::vector<Entity> before = state.pressed;
                release(b);
                press(b);
                // The released nodes show the release first.
                if (b == MouseButton::Left) {
                    shown_pressed = state.pressed;
                    std::erase_if(*shown_pressed, [&](Entity e) { return contains(before, e); });
                }
            } else {
                press(b);
                if (b == MouseButton::Left) shown_pressed = state.pressed;
                release(b);
            }
        } else if (down) {
            press(b);
        } else {
            release(b);
        }
    }

    const std::vector<Entity>& pressed_now = shown_pressed ? *shown_pressed : state.pressed;
    std::vector<std::pair<Entity, Interaction>> queued;
    for (auto [e, interaction] : query<Entity, Mut<Interaction>>(world)) {
        const Interaction hover = contains(hit.hovered, e) ? Interaction::Hovered : Interaction::None;
        const Interaction now = contains(pressed_now, e) ? Interaction::Pressed : hover;
        const Interaction last = contains(state.pressed, e) ? Interaction::Pressed : hover;
        interaction.set_if_neq(now);
        if (last != now) queued.emplace_back(e, last);
    }
    for (auto [e, last] : queued) world.insert(e, QueuedInteraction{last});

    const HoveredNode now{hit.top, hit.blocked, hit.blocker};
    if (auto* h = world.get_resource_mut_untracked<HoveredNode>(); h && *h != now)
        *world.get_resource_mut<HoveredNode>() = now;
    if (auto* f = world.get_resource_mut_untracked<UiFocus>(); f && f->entity && !world.is_alive(*f->entity))
        world.get_resource_mut<UiFocus>()->entity.reset();
}

void apply_queued_interactions(World& world) {
    std::vector<std::pair<Entity, Interaction>> due;
    for (auto [e, queued] : query<Entity, const QueuedInteraction&>(world)) due.emplace_back(e, queued.state);
    for (auto [e, state] : due) {
        world.remove<QueuedInteraction>(e);
        if (auto interaction = world.get_mut<Interaction>(e)) interaction.set_if_neq(state);
    }
}

}  // namespace

bool ui_blocks_pointer_at(World& world, glm::vec2 physical) {
    return std::isfinite(physical.x) && std::isfinite(physical.y) && hit_test(world, physical).blocked;
}

namespace detail {
void build_ui_picking(App& app) {
    app.init_resource<HoveredNode>()
        .init_resource<UiFocus>()
        .add_message<PointerPress>()
        .add_message<PointerRelease>()
        .add_message<PointerClick>()
        .add_message<PointerDrag>()
        .add_message<PointerDragEnd>()
        .configure_sets(PreUpdate, set<UiSystems::Focus>().after(optional_target(set<InputSystems>())))
        .add_systems(PreUpdate, system(ui_focus_system).in_set<UiSystems::Focus>())
        .add_systems(Last, apply_queued_interactions);
}
}  // namespace detail

}  // namespace engine
