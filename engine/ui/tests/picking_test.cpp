// Picking. Most cases place nodes by hand (ComputedNode and UiGlobalTransform
// written by the test) and run only the picking part; the last ones go
// through the real layout.

#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/drawn.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace picking_test {

using namespace engine;

struct Changes {
    std::vector<std::pair<Entity, Interaction>> seen;
};

void record_changes(ResMut<Changes> changes, Query<Entity, const Interaction&, Changed<Interaction>> q) {
    for (auto [e, i] : q) changes.write().seen.emplace_back(e, i);
}

// Collects a message type after every frame (messages live two frames).
template <class T>
struct Inbox {
    std::uint64_t cursor = 0;
    std::vector<T> got;
    void pump(World& world) {
        MessageCursorRange<T> range(world.get_resource<Messages<T>>(), &cursor);
        for (const auto& m : range) got.push_back(m);
    }
    std::vector<T> take(World&) { return std::exchange(got, {}); }
};

struct Picking : ::testing::Test {
    App app;
    Entity window;
    Inbox<PointerPress> presses;
    Inbox<PointerRelease> releases;
    Inbox<PointerDrag> drags;
    Inbox<PointerDragEnd> drag_ends;

    void SetUp() override {
        app.add_plugins(InputPlugin{});
        app.init_resource<UiScale>();
        detail::build_ui_picking(app);
        app.init_resource<Changes>();
        app.add_systems(Update, record_changes);
        window = w().spawn(Window{}, PrimaryWindow{});
    }
    World& w() { return app.world(); }

    // A node whose border box spans [min, min + size) in physical pixels.
    template <class... C>
    Entity node(glm::vec2 min, glm::vec2 size, std::uint32_t stack, C&&... extra) {
        return w().spawn(ComputedNode{.size = size, .stack_index = stack},
                         UiGlobalTransform{.translation = min + size * 0.5f}, std::forward<C>(extra)...);
    }
    void cursor(std::optional<glm::vec2> p) { w().get_mut<Window>(window).write().set_physical_cursor_position(p); }
    void frame() {
        ASSERT_TRUE(app.update());
        presses.pump(w());
        releases.pump(w());
        drags.pump(w());
        drag_ends.pump(w());
    }
    void move(glm::vec2 p) {
        cursor(p);
        frame();
    }
    void button(ButtonState state, MouseButton b = MouseButton::Left) {
        inject_mouse_button(w(), b, state);
        frame();
    }
    Interaction interaction(Entity e) { return *w().get<Interaction>(e); }
    std::optional<Entity> hovered() { return w().get_resource<HoveredNode>()->entity; }
    std::optional<Entity> focus() { return w().get_resource<UiFocus>()->entity; }
    std::vector<std::pair<Entity, Interaction>> take_changes() {
        return std::exchange(w().get_resource_mut<Changes>()->seen, {});
    }
};

TEST_F(Picking, ClickIsPressedThenHoveredAndWritesOnlyOnChange) {
    Entity b = node({100, 100}, {50, 20}, 1, Interaction::None);
    cursor(glm::vec2{10, 10});
    frame();
    take_changes();
    EXPECT_EQ(interaction(b), Interaction::None);
    EXPECT_EQ(hovered(), std::nullopt);

    move({120, 110});
    EXPECT_EQ(interaction(b), Interaction::Hovered);
    EXPECT_EQ(hovered(), b);
    frame();  // nothing moved: no write
    EXPECT_EQ(take_changes(), (std::vector<std::pair<Entity, Interaction>>{{b, Interaction::Hovered}}));

    button(ButtonState::Pressed);  // seen in the frame it was injected
    EXPECT_EQ(interaction(b), Interaction::Pressed);
    frame();
    frame();
    EXPECT_EQ(interaction(b), Interaction::Pressed);
    button(ButtonState::Released);
    EXPECT_EQ(interaction(b), Interaction::Hovered);
    EXPECT_EQ(take_changes(), (std::vector<std::pair<Entity, Interaction>>{{b, Interaction::Pressed},
                                                                           {b, Interaction::Hovered}}));

    auto p = presses.take(w());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].target, b);
    EXPECT_EQ(p[0].button, MouseButton::Left);
    EXPECT_EQ(p[0].position, glm::vec2(120, 110));
    auto r = releases.take(w());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].target, b);
    EXPECT_TRUE(drags.take(w()).empty());
    EXPECT_TRUE(drag_ends.take(w()).empty());
}

TEST_F(Picking, StaysPressedAwayAndReleaseAwayIsNone) {
    Entity b = node({100, 100}, {50, 20}, 1, Interaction::None);
    Entity other = node({300, 100}, {50, 20}, 2, Interaction::None);
    move({110, 110});
    button(ButtonState::Pressed);
    move({310, 110});  // the press holds; the node under the pointer hovers
    EXPECT_EQ(interaction(b), Interaction::Pressed);
    EXPECT_EQ(interaction(other), Interaction::Hovered);
    move({600, 600});
    EXPECT_EQ(interaction(b), Interaction::Pressed);
    EXPECT_EQ(interaction(other), Interaction::None);
    button(ButtonState::Released);
    EXPECT_EQ(interaction(b), Interaction::None);
    EXPECT_TRUE(releases.take(w()).empty());  // released over nothing

    // Released over another node: the release goes there, the pressed one is none.
    move({110, 110});
    button(ButtonState::Pressed);
    move({310, 110});
    button(ButtonState::Released);
    EXPECT_EQ(interaction(b), Interaction::None);
    EXPECT_EQ(interaction(other), Interaction::Hovered);
    auto r = releases.take(w());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].target, other);
    auto p = presses.take(w());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].target, b);

    // The pointer leaving the window is over nothing.
    cursor(std::nullopt);
    frame();
    EXPECT_EQ(interaction(other), Interaction::None);
    EXPECT_EQ(hovered(), std::nullopt);
}

TEST_F(Picking, PressAndReleaseInOneFrameIsAClick) {
    Entity b = node({0, 0}, {50, 50}, 0, Interaction::None);
    move({10, 10});
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);
    frame();
    EXPECT_EQ(interaction(b), Interaction::Hovered);
    EXPECT_EQ(presses.take(w()).size(), 1u);
    EXPECT_EQ(releases.take(w()).size(), 1u);
}

TEST_F(Picking, EveryPressShowsForAFrameWhateverCameInTheSameFrame) {
    Entity b = node({0, 0}, {50, 50}, 0, Interaction::None);
    move({10, 10});
    take_changes();
    using Seen = std::vector<std::pair<Entity, Interaction>>;

    // Press and release in one frame: this frame's systems see the press, the
    // next frame's the release.
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);
    frame();
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Pressed}}));
    frame();
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Hovered}}));
    frame();
    EXPECT_TRUE(take_changes().empty());

    // A release and the next press in one frame: the release shows first.
    button(ButtonState::Pressed);
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Pressed}}));
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    frame();
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Hovered}}));
    frame();
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Pressed}}));
    button(ButtonState::Released);
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Hovered}}));

    // Quick clicks on nothing change nothing; a node gone before the release
    // shows is left alone.
    move({200, 200});
    take_changes();
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);
    frame();
    frame();
    EXPECT_TRUE(take_changes().empty());
    move({10, 10});
    take_changes();
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);
    frame();
    w().despawn(b);
    frame();
    EXPECT_EQ(take_changes(), (Seen{{b, Interaction::Pressed}}));
}

TEST_F(Picking, AClickIsAPressAndReleaseOnTheSameNode) {
    Entity a = node({0, 0}, {50, 50}, 1, Interaction::None);
    Entity b = node({60, 0}, {50, 50}, 1, Interaction::None);
    Inbox<PointerClick> clicks;
    struct Case {
        const char* name;
        glm::vec2 press, release;
        std::optional<glm::vec2> detour;  // moved here while held
        std::optional<Entity> clicked;
        MouseButton button = MouseButton::Left;
    };
    const Case cases[] = {
        {"on a", {10, 10}, {20, 20}, std::nullopt, a},
        {"away and back", {10, 10}, {10, 10}, glm::vec2(80, 10), a},
        {"right button", {70, 10}, {70, 10}, std::nullopt, b, MouseButton::Right},
        {"released on another node", {10, 10}, {70, 10}, std::nullopt, std::nullopt},
        {"released on nothing", {10, 10}, {200, 200}, std::nullopt, std::nullopt},
        {"pressed on nothing", {200, 200}, {10, 10}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        move(c.press);
        button(ButtonState::Pressed, c.button);
        if (c.detour) move(*c.detour);
        move(c.release);
        clicks.pump(w());
        EXPECT_TRUE(clicks.take(w()).empty()) << "no click before the release";
        button(ButtonState::Released, c.button);
        clicks.pump(w());
        auto got = clicks.take(w());
        ASSERT_EQ(got.size(), c.clicked ? 1u : 0u);
        if (c.clicked) {
            EXPECT_EQ(got[0].target, *c.clicked);
            EXPECT_EQ(got[0].button, c.button);
            EXPECT_EQ(got[0].position, c.release);
        }
    }
}

TEST_F(Picking, TopmostStackIndexPicks) {
    // Two overlapping nodes; the higher stacking index is on top whatever the spawn order.
    for (bool first_on_top : {false, true}) {
        SCOPED_TRACE(first_on_top);
        Entity a = node({0, 0}, {100, 100}, first_on_top ? 5 : 3, Interaction::None);
        Entity b = node({50, 50}, {100, 100}, first_on_top ? 4 : 6, Interaction::None);
        Entity top = first_on_top ? a : b, below = first_on_top ? b : a;
        move({75, 75});
        EXPECT_EQ(interaction(top), Interaction::Hovered);
        EXPECT_EQ(interaction(below), Interaction::None);
        EXPECT_EQ(hovered(), top);
        button(ButtonState::Pressed);
        button(ButtonState::Released);
        EXPECT_EQ(presses.take(w()).at(0).target, top);
        // Outside the top one only the lower one is under the pointer.
        move(first_on_top ? glm::vec2{125, 125} : glm::vec2{25, 25});
        EXPECT_EQ(interaction(top), Interaction::None);
        EXPECT_EQ(interaction(below), Interaction::Hovered);
        w().despawn(a);
        w().despawn(b);
    }
}

// What a node on top of a button does to the button.
struct OverlayCase {
    const char* name;
    std::optional<Pickable> pickable;
    std::optional<FocusPolicy> policy;
    bool with_interaction;
    bool top_hovered;       // the overlay's own state (when it has Interaction)
    bool button_hovered;
    bool hovered_is_overlay;  // HoveredNode and the press target: the overlay, else the button
};

TEST_F(Picking, OverlaysBlockPassOrIgnore) {
    const OverlayCase cases[] = {
        {"ignored text", Pickable::ignore(), std::nullopt, false, false, true, false},
        {"plain node passes but takes the press", std::nullopt, std::nullopt, false, false, true, true},
        {"interaction blocks", std::nullopt, std::nullopt, true, true, false, true},
        {"pass policy hovers both", std::nullopt, FocusPolicy::Pass, true, true, true, true},
        {"block policy without interaction", std::nullopt, FocusPolicy::Block, false, false, false, true},
        {"blocker that takes no hover", Pickable{true, false}, std::nullopt, true, false, false, true},
        {"ignored with interaction", Pickable::ignore(), std::nullopt, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity target = node({0, 0}, {100, 40}, 1, Interaction::None);
        Entity overlay = node({10, 10}, {60, 20}, 2);
        if (c.pickable) w().insert(overlay, *c.pickable);
        if (c.policy) w().insert(overlay, *c.policy);
        if (c.with_interaction) w().insert(overlay, Interaction::None);
        move({20, 20});
        EXPECT_EQ(interaction(target), c.button_hovered ? Interaction::Hovered : Interaction::None);
        if (c.with_interaction) {
            EXPECT_EQ(interaction(overlay), c.top_hovered ? Interaction::Hovered : Interaction::None);
        }
        Entity expected = c.hovered_is_overlay ? overlay : target;
        EXPECT_EQ(hovered(), expected);
        button(ButtonState::Pressed);
        EXPECT_EQ(interaction(target), c.button_hovered ? Interaction::Pressed : Interaction::None);
        button(ButtonState::Released);
        EXPECT_EQ(interaction(target), c.button_hovered ? Interaction::Hovered : Interaction::None);
        auto p = presses.take(w());
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].target, expected);
        releases.take(w());
        w().despawn(target);
        w().despawn(overlay);
        move({900, 600});
    }
}

// A press tells whether something that blocks the pointer, with something of
// it drawn there, was under it, so the world behind the interface can leave
// that press alone; the empty part of a blocking panel leaves it to the world.
TEST_F(Picking, APressSaysWhetherABlockingNodeTookItWhereItIsDrawn) {
    enum class Drawn { Nothing, Fill, FaintFill, ChildFill, ChildElsewhere, BorderRing };
    struct Case {
        const char* name;
        bool with_interaction;
        std::optional<FocusPolicy> policy;
        Drawn drawn;
        bool blocked;
    };
    const Case cases[] = {
        {"a plain backdrop", false, std::nullopt, Drawn::Fill, false},
        {"a button", true, std::nullopt, Drawn::Fill, true},
        {"a panel that blocks", false, FocusPolicy::Block, Drawn::Fill, true},
        {"a button that lets through", true, FocusPolicy::Pass, Drawn::Fill, false},
        {"a button with nothing drawn", true, std::nullopt, Drawn::Nothing, false},
        {"a panel whose fill no one sees", false, FocusPolicy::Block, Drawn::FaintFill, false},
        {"a button drawn by its picture child", true, std::nullopt, Drawn::ChildFill, true},
        {"a panel whose child is drawn elsewhere", false, FocusPolicy::Block, Drawn::ChildElsewhere, false},
        {"a frame pressed on its ring", false, FocusPolicy::Block, Drawn::BorderRing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity n = node({0, 0}, {100, 40}, 1);
        if (c.with_interaction) w().insert(n, Interaction::None);
        if (c.policy) w().insert(n, *c.policy);
        std::optional<Entity> child;
        switch (c.drawn) {
            case Drawn::Nothing: break;
            case Drawn::Fill: w().insert(n, BackgroundColor{{0.2, 0.2, 0.2, 1.0}}); break;
            case Drawn::FaintFill: w().insert(n, BackgroundColor{{0.2, 0.2, 0.2, 0.005}}); break;
            case Drawn::ChildFill:
            case Drawn::ChildElsewhere:
                child = node(c.drawn == Drawn::ChildFill ? glm::vec2{10, 10} : glm::vec2{60, 10}, {20, 20}, 2,
                             BackgroundColor{{0.5, 0.5, 0.5, 1.0}}, Pickable::ignore(), ChildOf{n});
                break;
            case Drawn::BorderRing:
                w().get_mut<ComputedNode>(n).write().border = glm::vec4(22.0f, 0.0f, 0.0f, 0.0f);
                w().insert(n, BorderColor{{0.8, 0.7, 0.2, 1.0}});
                break;
        }
        move({20, 20});
        EXPECT_EQ(w().get_resource<HoveredNode>()->blocked, c.blocked);
        button(ButtonState::Pressed);
        button(ButtonState::Released);
        auto p = presses.take(w());
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].blocked, c.blocked);
        releases.take(w());
        w().despawn(n);
        if (child && w().is_alive(*child)) w().despawn(*child);
    }
}

// What a node draws of itself, for the pointer: its text takes the lines it
// fills, a frame without a centre its ring, a clipped picture what the clip
// shows; a picture not loaded yet draws nothing.
TEST_F(Picking, ANodeDrawsWhereItsPartsShow) {
    w().init_resource<Assets<Image>>();
    const auto image = w().get_resource_mut<Assets<Image>>()->add(Image::solid(255, 255, 255));
    Entity picture = node({0, 0}, {100, 100}, 1, ImageNode(image), CalculatedClip{{{0, 0}, {50, 100}}});
    ImageNode frame_image(image);
    frame_image.image_mode = NodeImageMode::Sliced;
    frame_image.slicer = TextureSlicer{.left = 8, .right = 8, .top = 8, .bottom = 8, .draw_center = false};
    Entity frame = node({200, 0}, {100, 100}, 2, frame_image);
    Entity unloaded = node({400, 0}, {100, 100}, 3, ImageNode(Handle<Image>{}));
    Entity text = node({0, 200}, {300, 40}, 4, Text("two"));
    text::TextLayout lines;
    lines.glyphs.resize(3);
    lines.lines = {{0, 3, 60.0f, 10.0f}};
    lines.height = 20.0f;
    w().insert(text, ComputedTextLayout{lines, 14, {}});

    const UiDrawnParts parts(w());
    const struct {
        const char* name;
        Entity e;
        glm::vec2 at;
        bool drawn;
    } cases[] = {
        {"a picture inside its clip", picture, {20, 50}, true},
        {"a picture beyond its clip", picture, {80, 50}, false},
        {"a frame on its ring", frame, {203, 50}, true},
        {"a frame in its hole", frame, {250, 50}, false},
        {"a picture not loaded", unloaded, {450, 50}, false},
        {"a text on its line", text, {40, 210}, true},
        {"a text past its line's end", text, {200, 210}, false},
        {"a text below its lines", text, {40, 230}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(parts.at(c.e, c.at), c.drawn) << c.name;
}

TEST_F(Picking, ClipAndHiddenNodesDoNotPick) {
    // A child that overflows its clipping parent: only the part inside the clip picks.
    Entity child = node({0, 0}, {200, 50}, 1, Interaction::None, CalculatedClip{{{0, 0}, {100, 100}}});
    Entity hidden = node({300, 0}, {50, 50}, 2, Interaction::None);
    w().get_mut<ComputedNode>(hidden).write().visible = false;
    move({50, 25});
    EXPECT_EQ(interaction(child), Interaction::Hovered);
    move({150, 25});
    EXPECT_EQ(interaction(child), Interaction::None);
    EXPECT_EQ(hovered(), std::nullopt);
    move({310, 10});
    EXPECT_EQ(interaction(hidden), Interaction::None);
    EXPECT_EQ(hovered(), std::nullopt);
    button(ButtonState::Pressed);
    EXPECT_TRUE(presses.take(w()).empty());
    button(ButtonState::Released);

    // A hidden blocker on top blocks nothing.
    Entity shade = node({0, 0}, {400, 400}, 9, FocusPolicy::Block);
    w().get_mut<ComputedNode>(shade).write().visible = false;
    move({50, 25});
    EXPECT_EQ(interaction(child), Interaction::Hovered);
    w().get_mut<ComputedNode>(shade).write().visible = true;
    frame();
    EXPECT_EQ(interaction(child), Interaction::None);
    EXPECT_EQ(hovered(), shade);

    // Rounded corners are outside.
    w().despawn(shade);
    Entity round = node({500, 0}, {100, 100}, 3, Interaction::None);
    w().get_mut<ComputedNode>(round).write().border_radius = glm::vec4(50.0f);
    move({502, 2});
    EXPECT_EQ(interaction(round), Interaction::None);
    move({550, 50});
    EXPECT_EQ(interaction(round), Interaction::Hovered);
}

struct PointerProbe {
    std::optional<Entity> node;
    bool under = false;
    std::optional<glm::vec2> local;  // the pointer from the node's top left
};

void probe_under_pointer(ResMut<PointerProbe> probe, UiNodeHits hits) {
    const bool under = probe->node && hits.under_pointer(*probe->node);
    const auto pointer = hits.pointer();
    const auto local = probe->node && pointer ? hits.local_point(*probe->node, pointer->physical) : std::nullopt;
    if (under != probe->under || local != probe->local) {
        probe.write().under = under;
        probe.write().local = local;
    }
}

// A hit test written by hand asks whether the node shows under the pointer:
// a hidden node keeps its last box and a clipped one its box outside the
// clip, and a node of a window under a higher window is not under the
// pointer there, while a window's own nodes and a pass-through overlay leave
// it so.
TEST_F(Picking, AHandWrittenHitTestAsksWhetherTheNodeShowsUnderThePointer) {
    w().init_resource<PointerProbe>();
    app.add_systems(Update, probe_under_pointer);
    const Entity lower = node({0, 0}, {200, 200}, 1, Pickable{});
    const Entity higher = node({100, 100}, {200, 200}, 10, Pickable{});
    node({0, 80}, {60, 20}, 20);  // a plain overlay: takes hover, blocks nothing
    const Entity pass_through = node({140, 0}, {100, 40}, 30);
    const auto row = [&](glm::vec2 min, Entity window, std::uint32_t stack) {
        return node(min, {80, 20}, stack, ChildOf{window});
    };
    const Entity shown = row({10, 10}, lower, 2);
    const Entity covered = row({110, 110}, lower, 3);
    const Entity hidden = row({10, 40}, lower, 4);
    w().get_mut<ComputedNode>(hidden).write().visible = false;
    const Entity clipped = row({10, 150}, lower, 5);
    w().insert(clipped, CalculatedClip{{{0, 0}, {200, 140}}});
    const Entity beneath_overlay = row({10, 80}, lower, 6);
    const Entity on_higher = row({110, 150}, higher, 11);
    const Entity over_lower = row({150, 10}, pass_through, 31);
    const Entity flat = row({300, 10}, lower, 7);
    w().get_mut<ComputedNode>(flat).write().size = {0, 20};
    using P = std::optional<glm::vec2>;
    const struct {
        const char* name;
        Entity e;
        glm::vec2 at;
        bool under;
        P local;  // where the node shows, covered or not
        std::optional<Entity> blocker;
    } cases[] = {
        {"a shown row", shown, {20, 25}, true, P{{10, 15}}, lower},
        {"a row under a higher window", covered, {120, 120}, false, P{{10, 10}}, higher},
        {"a hidden row at its last box", hidden, {20, 45}, false, std::nullopt, lower},
        {"a row outside its clip", clipped, {20, 155}, false, std::nullopt, lower},
        {"a row under an overlay that lets the pointer through", beneath_overlay, {20, 85}, true, P{{10, 5}}, lower},
        {"a row of the window that stops the pointer", on_higher, {120, 155}, true, P{{10, 5}}, higher},
        {"a row of a pass-through form over the window that stops the pointer", over_lower, {160, 20}, true,
         P{{10, 10}}, lower},
        {"a row away from the pointer", shown, {150, 20}, false, std::nullopt, lower},
        {"a row with no width", flat, {300, 20}, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w().get_resource_mut<PointerProbe>()->node = c.e;
        move(c.at);
        frame();  // the probe sees the node it was given
        EXPECT_EQ(w().get_resource<PointerProbe>()->under, c.under);
        EXPECT_EQ(w().get_resource<PointerProbe>()->local, c.local);
        EXPECT_EQ(w().get_resource<HoveredNode>()->blocker, c.blocker);
    }
}

TEST_F(Picking, DragMessagesCarryDeltasAndEnd) {
    Entity panel = node({0, 0}, {200, 200}, 1);
    Entity other = node({300, 0}, {100, 100}, 2);
    move({10, 10});
    button(ButtonState::Pressed);
    move({15, 12});
    frame();  // no movement, no message
    move({20, 20});
    move({350, 50});  // off the panel: the drag keeps its target
    cursor(glm::vec2{360, 60});
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Released);  // moved, then released
    frame();
    frame();

    auto d = drags.take(w());
    ASSERT_EQ(d.size(), 4u);
    const glm::vec2 deltas[] = {{5, 2}, {5, 8}, {330, 30}, {10, 10}};
    const glm::vec2 distances[] = {{5, 2}, {10, 10}, {340, 40}, {350, 50}};
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].target, panel);
        EXPECT_EQ(d[i].button, MouseButton::Left);
        EXPECT_EQ(d[i].delta, deltas[i]) << i;
        EXPECT_EQ(d[i].distance, distances[i]) << i;
    }
    auto end = drag_ends.take(w());
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].target, panel);
    EXPECT_EQ(end[0].distance, glm::vec2(350, 50));
    auto r = releases.take(w());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].target, other);

    // Every button drags on its own; a press that never moves ends without a drag end.
    move({50, 50});
    button(ButtonState::Pressed, MouseButton::Right);
    button(ButtonState::Pressed, MouseButton::Middle);
    button(ButtonState::Released, MouseButton::Middle);
    move({60, 50});
    button(ButtonState::Released, MouseButton::Right);
    d = drags.take(w());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].button, MouseButton::Right);
    EXPECT_EQ(d[0].delta, glm::vec2(10, 0));
    end = drag_ends.take(w());
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].button, MouseButton::Right);
    auto p = presses.take(w());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].button, MouseButton::Right);
    EXPECT_EQ(p[2].button, MouseButton::Middle);

    // A press over nothing drags nothing.
    move({800, 500});
    button(ButtonState::Pressed);
    move({810, 500});
    button(ButtonState::Released);
    EXPECT_TRUE(presses.take(w()).empty());
    EXPECT_TRUE(drags.take(w()).empty());
    EXPECT_TRUE(drag_ends.take(w()).empty());
}

TEST_F(Picking, DespawnedOrHiddenTargetsMidPress) {
    // The drag target goes away: the drag stops without a drag end.
    Entity panel = node({0, 0}, {200, 200}, 1, Interaction::None);
    move({10, 10});
    button(ButtonState::Pressed);
    move({20, 10});
    w().despawn(panel);
    move({30, 10});
    button(ButtonState::Released);
    EXPECT_EQ(drags.take(w()).size(), 1u);
    EXPECT_TRUE(drag_ends.take(w()).empty());

    // Hidden while pressed: stays pressed, the drag goes on, the release is none.
    Entity b = node({0, 0}, {200, 200}, 1, Interaction::None);
    move({10, 10});
    button(ButtonState::Pressed);
    w().get_mut<ComputedNode>(b).write().visible = false;
    move({20, 10});
    EXPECT_EQ(interaction(b), Interaction::Pressed);
    button(ButtonState::Released);
    EXPECT_EQ(interaction(b), Interaction::None);
    EXPECT_EQ(drags.take(w()).size(), 1u);
    EXPECT_EQ(drag_ends.take(w()).size(), 1u);

    // The pressed node and its Interaction vanish before the release.
    w().get_mut<ComputedNode>(b).write().visible = true;
    move({15, 10});
    button(ButtonState::Pressed);
    w().remove<Interaction>(b);
    frame();
    w().despawn(b);
    button(ButtonState::Released);
    EXPECT_EQ(hovered(), std::nullopt);
}

TEST_F(Picking, FocusFollowsLeftPresses) {
    Entity edit = node({0, 0}, {100, 20}, 1, Interaction::None, Focusable{});
    Entity text = node({2, 2}, {50, 16}, 2);  // its caption: takes the press, not the focus
    Entity plain = node({200, 0}, {100, 20}, 3, Interaction::None);
    (void)text;
    move({10, 10});
    button(ButtonState::Pressed);
    EXPECT_EQ(focus(), edit);
    button(ButtonState::Released);
    EXPECT_EQ(focus(), edit);

    // Other buttons leave the focus alone.
    move({210, 10});
    button(ButtonState::Pressed, MouseButton::Right);
    button(ButtonState::Released, MouseButton::Right);
    EXPECT_EQ(focus(), edit);
    // A left press on an unfocusable node or on nothing clears it.
    button(ButtonState::Pressed);
    button(ButtonState::Released);
    EXPECT_EQ(focus(), std::nullopt);
    move({10, 10});
    button(ButtonState::Pressed);
    button(ButtonState::Released);
    EXPECT_EQ(focus(), edit);
    move({700, 500});
    button(ButtonState::Pressed);
    button(ButtonState::Released);
    EXPECT_EQ(focus(), std::nullopt);

    // A focusable node below a blocker is not reached.
    node({0, 0}, {30, 30}, 9, FocusPolicy::Block);
    move({10, 10});
    button(ButtonState::Pressed);
    button(ButtonState::Released);
    EXPECT_EQ(focus(), std::nullopt);

    // A despawned focus is cleared; code may set the focus.
    w().get_resource_mut<UiFocus>()->entity = plain;
    frame();
    EXPECT_EQ(focus(), plain);
    w().despawn(plain);
    frame();
    EXPECT_EQ(focus(), std::nullopt);
}

TEST_F(Picking, ScaleFactorAndUiScaleGiveLogicalPositions) {
    struct Case {
        float window_scale;
        float ui_scale;
    };
    for (Case c : {Case{2.0f, 1.0f}, Case{1.0f, 2.0f}, Case{2.0f, 1.5f}}) {
        SCOPED_TRACE(c.window_scale * 10 + c.ui_scale);
        w().get_mut<Window>(window).write().resolution.set_scale_factor_override(c.window_scale);
        w().get_resource_mut<UiScale>()->scale = c.ui_scale;
        float s = c.window_scale * c.ui_scale;
        // A node at logical (40, 40) of logical size 20, placed in physical pixels.
        Entity b = node(glm::vec2(40) * s, glm::vec2(20) * s, 1, Interaction::None);
        move(glm::vec2(50) * s);  // inside only when the hit test uses physical pixels
        EXPECT_EQ(interaction(b), Interaction::Hovered);
        button(ButtonState::Pressed);
        move(glm::vec2(53, 46) * s);
        button(ButtonState::Released);
        auto p = presses.take(w());
        ASSERT_EQ(p.size(), 1u);
        EXPECT_FLOAT_EQ(p[0].position.x, 50.0f);
        auto d = drags.take(w());
        ASSERT_EQ(d.size(), 1u);
        EXPECT_FLOAT_EQ(d[0].delta.x, 3.0f);
        EXPECT_FLOAT_EQ(d[0].delta.y, -4.0f);
        auto r = releases.take(w());
        ASSERT_EQ(r.size(), 1u);
        EXPECT_FLOAT_EQ(r[0].position.y, 46.0f);
        w().despawn(b);
    }
}

TEST_F(Picking, RunsAfterInputInPreUpdate) {
    ASSERT_TRUE(app.build());
    auto info = app.schedule_info(PreUpdate);
    ASSERT_TRUE(info);
    int input = -1, focus_system = -1;
    for (std::size_t i = 0; i < info->systems.size(); ++i)
        for (const auto& s : info->systems[i].sets) {
            if (s.find("InputSystems") != std::string::npos) input = static_cast<int>(i);
            if (s.find("Focus") != std::string::npos && focus_system < 0) focus_system = static_cast<int>(i);
        }
    ASSERT_GE(input, 0);
    ASSERT_GE(focus_system, 0);
    EXPECT_GT(focus_system, input);
}

// The same rules on nodes placed by the real layout (last frame's results).
struct PickingOnLayout : ::testing::Test {
    App app;
    Entity window;

    void SetUp() override {
        app.add_plugins(InputPlugin{}, UiPlugin{.draw = false});
        window = w().spawn(Window{}, PrimaryWindow{});
    }
    World& w() { return app.world(); }
    void frame() { ASSERT_TRUE(app.update()); }
    // Layout runs in one frame, picking sees it in the next.
    void settle() {
        frame();
        frame();
    }
    void move(glm::vec2 p) {
        w().get_mut<Window>(window).write().set_physical_cursor_position(p);
        settle();
    }
    Interaction interaction(Entity e) { return *w().get<Interaction>(e); }
    static Node absolute(float left, float top, float width, float height) {
        Node n;
        n.position_type = PositionType::Absolute;
        n.left = px(left);
        n.top = px(top);
        n.width = px(width);
        n.height = px(height);
        return n;
    }
};

TEST_F(PickingOnLayout, CaptionsPassHiddenSubtreesAndClipsDoNotPick) {
    Entity button = w().spawn(absolute(10, 10, 100, 30), Interaction::None);
    Node caption_node;
    caption_node.width = caption_node.height = percent(100);
    w().spawn(caption_node, Text{"OK"}, Pickable::ignore(), ChildOf{button});
    // An overlay above the button, removed from layout with its subtree.
    Node hidden_node = absolute(0, 0, 200, 200);
    hidden_node.display = Display::None;
    Entity overlay = w().spawn(hidden_node, FocusPolicy::Block, ZIndex{5});
    Entity inner = w().spawn(absolute(0, 0, 200, 200), Interaction::None, ChildOf{overlay});
    // A clipping box whose child sticks out to the right.
    Node clip_node = absolute(300, 10, 50, 50);
    clip_node.overflow = Overflow::clip();
    Entity clip = w().spawn(clip_node);
    Entity wide = w().spawn(absolute(0, 0, 150, 20), Interaction::None, ChildOf{clip});

    move({20, 20});
    EXPECT_EQ(interaction(button), Interaction::Hovered);
    EXPECT_EQ(interaction(inner), Interaction::None);
    EXPECT_EQ(w().get_resource<HoveredNode>()->entity, button);

    // Shown again, the overlay blocks the button.
    w().get_mut<Node>(overlay).write().display = Display::Flex;
    settle();
    EXPECT_EQ(interaction(button), Interaction::None);
    EXPECT_EQ(interaction(inner), Interaction::Hovered);
    w().get_mut<Node>(overlay).write().display = Display::None;

    move({320, 20});
    EXPECT_EQ(interaction(wide), Interaction::Hovered);
    move({400, 20});  // inside the child, outside its clipping parent
    EXPECT_EQ(interaction(wide), Interaction::None);
    EXPECT_EQ(w().get_resource<HoveredNode>()->entity, std::nullopt);
}

TEST_F(PickingOnLayout, ScaleFactorTwoPicksInPhysicalAndReportsLogical) {
    w().get_mut<Window>(window).write().resolution.set_scale_factor_override(2.0f);
    Entity panel = w().spawn(absolute(10, 10, 20, 20), Interaction::None);
    Inbox<PointerPress> presses;
    move({50, 50});  // logical (25, 25): inside; as logical pixels it would miss
    EXPECT_EQ(interaction(panel), Interaction::Hovered);
    move({70, 50});  // logical 35: outside
    EXPECT_EQ(interaction(panel), Interaction::None);
    move({22, 22});
    inject_mouse_button(w(), MouseButton::Left, ButtonState::Pressed);
    frame();
    presses.pump(w());
    ASSERT_EQ(presses.got.size(), 1u);
    EXPECT_EQ(presses.got[0].target, panel);
    EXPECT_EQ(presses.got[0].position, glm::vec2(11, 11));
}

}  // namespace picking_test
