// Headless layout: a UI app without drawing and a hand-spawned primary window.

#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace layout_test {

using namespace engine;

// Checks what the UI layout computes by spawning nodes into a real App, running whole frames and
// comparing the resulting components with numbers worked out by hand. A test describes boxes with
// Node and its companion components; an update turns them into ComputedNode, UiGlobalTransform,
// ComputedTextLayout and CalculatedClip, which the fixture's helpers read back. Edits to a Node
// therefore show only after another frame or a direct layout run. Expected values are physical
// pixels and rest on the 1280 x 720 window that SetUp spawns. A recorder system in Last gathers
// the entities whose outputs were written, for the change detection test.
struct ChangedNodes {
    std::vector<Entity> seen;  // any computed output changed this frame
};

// An entity is pushed once for each of the three outputs that changed, so it can appear up to
// three times in one frame. The change detection test counts on these duplicates.
void record_changed(ResMut<ChangedNodes> out, Query<Entity, Changed<ComputedNode>> nodes,
                    Query<Entity, Changed<UiGlobalTransform>> transforms,
                    Query<Entity, Changed<ComputedTextLayout>> texts) {
    // Emptying the list first keeps it to the latest frame; otherwise the entries from the
    // spawning frame would stay and a quiet frame could not be told apart.
    out.write().seen.clear();
    for (Entity e : nodes) out.write().seen.push_back(e);
    for (Entity e : transforms) out.write().seen.push_back(e);
    for (Entity e : texts) out.write().seen.push_back(e);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own App, world and
// window and no nodes left over from another.
struct Layout : ::testing::Test {
    App app;
    Entity window;

    void SetUp() override {
        app.add_plugins(InputPlugin{});
        app.add_plugins(UiPlugin{.draw = false});
        app.init_resource<Assets<Image>>();
        app.init_resource<ChangedNodes>();
        app.add_systems(Last, record_changed);
        // Percent, vw and vh expectations derive from this size: 50% of the width is 640, 10vw is
        // 128 and 10vh is 72.
        window = w().spawn(Window{}, PrimaryWindow{});  // 1280 x 720, scale 1
    }
    World& w() { return app.world(); }
    // A failed ASSERT returns from this helper only, so the calling test carries on to its own
    // checks.
    void frame() { ASSERT_TRUE(app.update()); }

    // Children take their place in the parent's flow in the order they are spawned, so the order
    // of these calls is part of what a test sets up.
    template <class... C>
    Entity child(Entity parent, C&&... c) {
        return w().spawn(ChildOf{parent}, std::forward<C>(c)...);
    }
    const ComputedNode& cn(Entity e) {
        const auto* n = w().get<ComputedNode>(e);
        EXPECT_NE(n, nullptr);
        // Stands in when the component is missing, so the failure is reported by the EXPECT above
        // and the test can go on without dereferencing null.
        static const ComputedNode none;
        return n ? *n : none;
    }
    glm::vec2 size(Entity e) { return cn(e).size; }
    // Top left of the border box in window physical pixels.
    glm::vec2 min(Entity e) {
        // The translation is the centre of the box, hence the subtraction of half the size. A 640
        // x 100 box centred at (330, 70) gives (10, 20).
        const auto* t = w().get<UiGlobalTransform>(e);
        EXPECT_NE(t, nullptr);
        return t ? t->translation - cn(e).size * 0.5f : glm::vec2(-1.0f);
    }
};

// Leaves right and bottom unset, so the size comes from the two Val arguments alone; passing
// auto_val() lets the content decide it.
Node abs_box(float l, float t, Val wd, Val ht) {
    return Node{.position_type = PositionType::Absolute, .left = px(l), .top = px(t), .width = wd, .height = ht};
}

// Sizes include the padding: the root is 50% of 1280 = 640 wide, and 10 of padding on each side
// leaves 620 x 80 for its children. In the row, min_vw is raised from 50 to 128 and starts at 20 +
// 310 = 330, while max_vh is cut from 200 to 72. The absolute child ignores the padding: its left
// is 10 + 5 = 15, its width 640 - 5 - 15 = 620 and its top 20 - 4 = 16.
TEST_F(Layout, AbsoluteAndPercentSizesWithMinMax) {
    Entity root = w().spawn(Node{.position_type = PositionType::Absolute,
                                 .left = px(10), .top = px(20), .width = percent(50), .height = px(100),
                                 .padding = UiRect::all(px(10))});
    Entity half = child(root, Node{.width = percent(50), .height = percent(50)});
    Entity min_vw = child(root, Node{.width = px(50), .height = px(10), .min_width = vw(10)});
    Entity max_vh = child(root, Node{.width = px(10), .height = px(200), .max_height = vh(10)});
    Entity stretched = child(root, Node{.position_type = PositionType::Absolute, .left = px(5), .right = px(15),
                                        .top = px(-4), .height = px(8)});
    frame();
    EXPECT_EQ(min(root), glm::vec2(10, 20));
    EXPECT_EQ(size(root), glm::vec2(640, 100));
    EXPECT_EQ(size(half), glm::vec2(310, 40));  // of the 620 x 80 content box
    EXPECT_EQ(min(half), glm::vec2(20, 30));
    EXPECT_EQ(size(min_vw), glm::vec2(128, 10));
    EXPECT_EQ(min(min_vw), glm::vec2(330, 30));
    EXPECT_EQ(size(max_vh).y, 72);
    // Absolute: against the padding box, left + right stretch, negative top.
    EXPECT_EQ(size(stretched), glm::vec2(620, 8));
    EXPECT_EQ(min(stretched), glm::vec2(15, 16));
    EXPECT_FLOAT_EQ(cn(root).inverse_scale_factor, 1.0f);
    EXPECT_EQ(cn(root).padding, glm::vec4(10));
}

// A negative margin changes the flow, a relative offset does not. The margin pulls a to 90 and
// leaves it taking only 40 of the row, so b flows at 140 and shows at 145. c still flows at 160,
// as if b had not moved, and shows at 150; d follows at 180.
TEST_F(Layout, RelativeOffsetsAndNegativeMargins) {
    Entity root = w().spawn(abs_box(100, 100, px(200), px(50)));
    w().get_mut<Node>(root).write().align_items = AlignItems::Start;
    Entity a = child(root, Node{.width = px(50), .height = px(10), .margin = UiRect::px(-10, 0, 0, 0)});
    Entity b = child(root, Node{.left = px(5), .top = px(-3), .width = px(20), .height = px(10)});
    Entity c = child(root, Node{.right = px(10), .width = px(20), .height = px(10)});
    Entity d = child(root, Node{.width = percent(10), .height = px(10), .margin = UiRect::px(0, 0, 0, 0)});
    frame();
    EXPECT_EQ(min(a), glm::vec2(90, 100));
    EXPECT_EQ(min(b), glm::vec2(145, 97));   // flex put it at 40; the offset moves it, not its neighbours
    EXPECT_EQ(min(c), glm::vec2(150, 100));  // at 60, shifted left by `right`
    EXPECT_EQ(min(d), glm::vec2(180, 100));
    EXPECT_EQ(size(d).x, 20.0f);
}

// One given side yields the other through the content's ratio. The 40 x 20 picture has ratio 2, so
// width 100 gives height 50 and height 60 gives width 120. A ContentSize without a picture works
// alike: 50 x 10 has ratio 5, so height 30 gives width 150.
TEST_F(Layout, ImageSizesKeepTheirAspect) {
    auto& images = *w().get_resource_mut<Assets<Image>>();
    auto h = images.add(Image::from_rgba8(40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255)));
    Entity natural = w().spawn(abs_box(0, 0, auto_val(), auto_val()), ImageNode(h));
    Entity wide = w().spawn(abs_box(0, 0, px(100), auto_val()), ImageNode(h));
    Entity tall = w().spawn(abs_box(0, 0, auto_val(), px(60)), ImageNode(h));
    ImageNode part(h);
    // The rect replaces the picture's own size as the natural size. It is 30 high although the
    // picture has only 20 rows, and the node still becomes 10 x 30.
    part.rect = ImageRect{{0, 0}, {10, 30}};
    Entity cut = w().spawn(abs_box(0, 0, auto_val(), auto_val()), part);
    Entity given = w().spawn(abs_box(0, 0, auto_val(), px(30)), ContentSize{{50, 10}});
    frame();
    EXPECT_EQ(size(natural), glm::vec2(40, 20));
    EXPECT_EQ(size(wide), glm::vec2(100, 50));
    EXPECT_EQ(size(tall), glm::vec2(120, 60));
    EXPECT_EQ(size(cut), glm::vec2(10, 30));
    EXPECT_EQ(size(given), glm::vec2(150, 30));
}

// The height is 90 / 3 = 30, which makes 30 the smaller side and 15 the largest radius. So 50%
// gives 15, 4 stays, 100 is cut to 15 and 10% gives 3.
TEST_F(Layout, AspectRatioAndBorderRadius) {
    Entity e = w().spawn(Node{.width = px(90), .aspect_ratio = 3.0f,
                              .border_radius = BorderRadius{percent(50), px(4), px(100), percent(10)}});
    frame();
    EXPECT_EQ(size(e), glm::vec2(90, 30));
    // Percent of the smaller side, and never beyond half of it.
    EXPECT_EQ(cn(e).border_radius, glm::vec4(15, 4, 15, 3));
}

// The items and their gap fill 40 + 10 + 40 = 90 of 200, so 55 is left on either side and b starts
// at 55 + 40 + 10 = 105. Across, (100 - 20) / 2 = 40.
TEST_F(Layout, FlexRowCentresItsItems) {
    Entity root = w().spawn(Node{.width = px(200), .height = px(100), .align_items = AlignItems::Center,
                                 .justify_content = JustifyContent::Center, .column_gap = px(10)});
    Entity a = child(root, Node{.width = px(40), .height = px(20)});
    Entity b = child(root, Node{.width = px(40), .height = px(20)});
    frame();
    EXPECT_EQ(min(a), glm::vec2(55, 40));
    EXPECT_EQ(min(b), glm::vec2(105, 40));
}

TEST_F(Layout, JustifyAndAlignValues) {
    struct Case {
        FlexDirection dir;
        JustifyContent justify;
        AlignItems align;
        float ax, bx, ay;  // first and second child's left, first child's top
    };
    // Container 200 x 100, children 40 x 20 (auto height where stretched).
    const Case cases[] = {
        {FlexDirection::Row, JustifyContent::FlexStart, AlignItems::Start, 0, 40, 0},
        {FlexDirection::Row, JustifyContent::FlexEnd, AlignItems::End, 120, 160, 80},
        {FlexDirection::Row, JustifyContent::SpaceBetween, AlignItems::Center, 0, 160, 40},
        {FlexDirection::Row, JustifyContent::SpaceAround, AlignItems::FlexEnd, 30, 130, 80},
        {FlexDirection::Row, JustifyContent::SpaceEvenly, AlignItems::FlexStart, 40, 120, 0},
        {FlexDirection::RowReverse, JustifyContent::FlexStart, AlignItems::Start, 160, 120, 0},
        {FlexDirection::RowReverse, JustifyContent::Start, AlignItems::Start, 40, 0, 0},
        {FlexDirection::RowReverse, JustifyContent::End, AlignItems::Start, 160, 120, 0},
    };
    // Each row has 200 - 80 = 120 to spare. SpaceAround gives 60 per child, half on each side: 30,
    // then 30 + 40 + 60 = 130. SpaceEvenly makes three gaps of 40. In a reversed row FlexStart
    // follows the direction and packs to the right, while Start keeps to the left edge, with a at
    // 40 and b at 0 because the order is still reversed.
    for (const auto& c : cases) {
        Entity root = w().spawn(Node{.width = px(200), .height = px(100), .align_items = c.align,
                                     .justify_content = c.justify, .flex_direction = c.dir});
        Entity a = child(root, Node{.width = px(40), .height = px(20)});
        Entity b = child(root, Node{.width = px(40), .height = px(20)});
        frame();
        EXPECT_EQ(min(a), glm::vec2(c.ax, c.ay)) << int(c.dir) << " " << int(c.justify) << " " << int(c.align);
        EXPECT_EQ(min(b).x, c.bx) << int(c.dir) << " " << int(c.justify);
        w().despawn(root);
    }
    // Default alignment stretches an automatic cross size; auto margins centre.
    Entity col = w().spawn(Node{.width = px(200), .height = px(100), .flex_direction = FlexDirection::Column});
    // Without a width, this child is stretched over the column's 200. Below it, the auto margins
    // of m share 200 - 50 = 150, giving 75 on the left, and r ends at the right edge, at 200 - 30
    // = 170.
    Entity s = child(col, Node{.height = px(10)});
    Entity m = child(col, Node{.width = px(50), .height = px(10),
                               .margin = UiRect{auto_val(), auto_val(), px(0), px(0)}});
    Entity r = child(col, Node{.width = px(30), .height = px(10), .align_self = AlignSelf::End});
    frame();
    EXPECT_EQ(size(s), glm::vec2(200, 10));
    EXPECT_EQ(min(m), glm::vec2(75, 10));
    EXPECT_EQ(min(r), glm::vec2(170, 20));
}

// Two children and a gap take 40 + 10 + 40 = 90 of 100; a third would need 140, so it starts a new
// line at 20 + 5 = 25. The automatic height is then 20 + 5 + 20 = 45.
TEST_F(Layout, WrapWithGaps) {
    Entity root = w().spawn(Node{.width = px(100), .align_content = AlignContent::Start,
                                 .flex_wrap = FlexWrap::Wrap, .row_gap = px(5), .column_gap = px(10)});
    std::vector<Entity> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(child(root, Node{.width = px(40), .height = px(20)}));
    frame();
    EXPECT_EQ(min(kids[0]), glm::vec2(0, 0));
    EXPECT_EQ(min(kids[1]), glm::vec2(50, 0));
    EXPECT_EQ(min(kids[2]), glm::vec2(0, 25));
    EXPECT_EQ(size(root), glm::vec2(100, 45));

    // Wrap-reverse stacks lines from the bottom; align-content centres them.
    w().insert(root, Node{.width = px(100), .height = px(100), .align_content = AlignContent::Center,
                          .flex_wrap = FlexWrap::WrapReverse, .row_gap = px(5), .column_gap = px(10)});
    frame();
    // The first line's exact top is 27.5 + 20 + 5 = 52.5, and the second line's is 27.5. Positions
    // land on whole pixels with these halves going up, hence 53 and 28.
    EXPECT_EQ(min(kids[0]).y, 53.0f);  // (100 - 45) / 2 = 27.5 from the top, first line below
    EXPECT_EQ(min(kids[2]).y, 28.0f);
}

TEST_F(Layout, GrowAndShrink) {
    struct Case {
        float container;
        Node a, b;
        float aw, bw;
    };
    // Row by row: 100 to spare is split 1:2 and rounded to 133 and 167; an overflow of 100 is
    // split 1:3, taking 25 and 75. Where a limit stops one child, the other takes up the rest: a
    // is capped at 110, so b grows to 190; a is held at 90, so b shrinks to 10. With a shrink of
    // 0, a gives up nothing and b loses its whole width.
    const Case cases[] = {
        {300, Node{.flex_grow = 1, .flex_basis = px(100)}, Node{.flex_grow = 2, .flex_basis = px(100)}, 133, 167},
        {100, Node{.width = px(100), .flex_shrink = 1}, Node{.width = px(100), .flex_shrink = 3}, 75, 25},
        {300, Node{.max_width = px(110), .flex_grow = 1, .flex_basis = px(100)},
         Node{.flex_grow = 1, .flex_basis = px(100)}, 110, 190},
        {100, Node{.width = px(100), .min_width = px(90)}, Node{.width = px(100)}, 90, 10},
        {100, Node{.width = px(100), .flex_shrink = 0}, Node{.width = px(100)}, 100, 0},
    };
    for (const auto& c : cases) {
        Entity root = w().spawn(Node{.width = px(c.container), .height = px(10)});
        Entity a = child(root, c.a);
        Entity b = child(root, c.b);
        frame();
        EXPECT_EQ(size(a).x, c.aw) << c.container;
        EXPECT_EQ(size(b).x, c.bw) << c.container;
        w().despawn(root);
    }
}

TEST_F(Layout, DisplayNoneRemovesTheSubtree) {
    Entity root = w().spawn(Node{.width = px(300), .height = px(50)});
    Entity a = child(root, Node{.width = px(50)});
    Entity gone = child(root, Node{.width = px(50)});
    Entity inner = child(gone, Node{.width = px(10), .height = px(10)});
    Entity c = child(root, Node{.width = px(50)});
    frame();
    EXPECT_EQ(min(c).x, 100.0f);
    EXPECT_TRUE(cn(inner).visible);
    // Taken before the subtree is hidden, to show that the index is left as it was and not reset.
    std::uint32_t inner_stack = cn(inner).stack_index;

    w().get_mut<Node>(gone).write().display = Display::None;
    frame();
    EXPECT_EQ(min(c).x, 50.0f);
    EXPECT_FALSE(cn(gone).visible);
    EXPECT_FALSE(cn(inner).visible);
    // A removed node keeps its last index, which no longer says where it stands: inner stays at 3
    // while c moves from 4 to 2. Code reading stack_index has to look at visible as well.
    EXPECT_EQ(cn(inner).stack_index, inner_stack);
    EXPECT_EQ(cn(a).stack_index + 1, cn(c).stack_index);  // no index for the removed subtree
}

// Unlike Display::None, a hidden node still takes its 50 pixels and its stack index. A child
// without a Visibility of its own follows the hidden parent, while one set to Visible shows in
// spite of it.
TEST_F(Layout, VisibilityHiddenKeepsItsSpace) {
    Entity root = w().spawn(Node{.width = px(300), .height = px(50)});
    Entity a = child(root, Node{.width = px(50)});
    Entity hidden = child(root, Node{.width = px(50)}, Visibility::Hidden);
    Entity follows = child(hidden, Node{.width = px(10)});
    Entity shown = child(hidden, Node{.width = px(10)}, Visibility::Visible);
    Entity c = child(root, Node{.width = px(50)});
    frame();
    EXPECT_TRUE(cn(a).visible);
    EXPECT_FALSE(cn(hidden).visible);
    EXPECT_FALSE(cn(follows).visible);
    EXPECT_TRUE(cn(shown).visible);
    EXPECT_EQ(min(c).x, 100.0f);
    EXPECT_GT(cn(follows).stack_index, cn(hidden).stack_index);
}

// A node's clip comes from its ancestors; its own overflow setting affects only its children. That
// is why outer has no CalculatedClip although it clips.
TEST_F(Layout, ClipRectsNestAndFollowTheirAxes) {
    Entity outer = w().spawn(abs_box(10, 10, px(100), px(100)));
    w().get_mut<Node>(outer).write().overflow = Overflow::clip();
    w().get_mut<Node>(outer).write().border = UiRect::all(px(5));
    Entity inner = child(outer, abs_box(50, 50, px(200), px(200)));
    w().get_mut<Node>(inner).write().overflow = Overflow::clip_x();
    Entity leaf = child(inner, Node{.width = px(10), .height = px(10)});
    Entity only_x = w().spawn(abs_box(300, 300, px(40), px(40)));
    w().get_mut<Node>(only_x).write().overflow = Overflow::clip_x();
    Entity leaf_x = child(only_x, Node{.width = px(100), .height = px(100)});
    Entity free = w().spawn(abs_box(0, 0, px(10), px(10)));
    frame();
    EXPECT_FALSE(w().has<CalculatedClip>(outer));
    ASSERT_TRUE(w().has<CalculatedClip>(inner));
    // The clip is outer's box without its border: 10 + 5 = 15 to 110 - 5 = 105 on both axes.
    EXPECT_EQ(w().get<CalculatedClip>(inner)->clip, (UiClipRect{{15, 15}, {105, 105}}));
    ASSERT_TRUE(w().has<CalculatedClip>(leaf));
    // Inner starts at 15 + 50 = 65 and clips x only. Its span of 65 to 265 is intersected with 15
    // to 105, giving 65 to 105, while y keeps outer's range.
    EXPECT_EQ(w().get<CalculatedClip>(leaf)->clip, (UiClipRect{{65, 15}, {105, 105}}));
    ASSERT_TRUE(w().has<CalculatedClip>(leaf_x));
    const auto& cx = w().get<CalculatedClip>(leaf_x)->clip;
    EXPECT_EQ(cx.min.x, 300.0f);
    EXPECT_EQ(cx.max.x, 340.0f);
    EXPECT_TRUE(cx.contains({320, 390}));  // not clipped vertically
    EXPECT_FALSE(cx.contains({345, 320}));
    EXPECT_FALSE(w().has<CalculatedClip>(free));

    // The clip goes away with the clipping.
    w().get_mut<Node>(only_x).write().overflow = Overflow::visible();
    // The component itself must go, since its absence is what marks a node as unclipped.
    frame();
    EXPECT_FALSE(w().has<CalculatedClip>(leaf_x));
}

// The offset is kept between 0 and content size minus pane size on each scrolling axis. For the
// pane that is 100 - 100 = 0 across and 300 - 100 = 200 down, so (1000, -5) becomes (0, 0) and a
// later 1000 becomes 200.
TEST_F(Layout, ScrollPositionClampsAndShiftsChildren) {
    Entity pane = w().spawn(Node{.overflow = Overflow::scroll(), .width = px(100), .height = px(100),
                                 .flex_direction = FlexDirection::Column},
                            ScrollPosition{{1000, -5}});
    // Without a shrink of 0 the column would squeeze the content into the pane's 100, leaving
    // nothing to scroll.
    Entity content = child(pane, Node{.width = px(100), .height = px(300), .flex_shrink = 0});
    Entity y_only = w().spawn(Node{.overflow = Overflow::scroll_y(), .width = px(100), .height = px(100)},
                              ScrollPosition{{30, 50}});
    child(y_only, Node{.width = px(500), .height = px(120)});
    frame();
    EXPECT_EQ(w().get<ScrollPosition>(pane)->offset, glm::vec2(0, 0));
    w().get_mut<ScrollPosition>(pane).write().offset = {0, 1000};
    frame();
    EXPECT_EQ(w().get<ScrollPosition>(pane)->offset, glm::vec2(0, 200));
    EXPECT_EQ(cn(pane).content_size, glm::vec2(100, 300));
    // The shift is checked one frame after the offset was clamped. An offset already in range,
    // like the 50 below, is checked in the frame that first sees it.
    frame();
    EXPECT_EQ(min(content).y, -200.0f);
    // The x axis does not scroll, so its offset stays; y clamps to 20.
    EXPECT_EQ(w().get<ScrollPosition>(y_only)->offset, glm::vec2(30, 20));
    w().get_mut<ScrollPosition>(pane).write().offset = {0, 50};
    frame();
    EXPECT_EQ(min(content).y, -50.0f);
    EXPECT_EQ(w().get<ScrollPosition>(pane)->offset, glm::vec2(0, 50));
}

// Writing an output that has not changed would wake every system that filters on Changed, so a
// frame without edits must leave the recorder's list empty.
TEST_F(Layout, UnchangedNodesAreNotMarkedChanged) {
    Entity root = w().spawn(Node{.width = px(100), .height = px(100)});
    Entity label = child(root, Node{}, Text("steady"));
    frame();
    // The first frame reports the newly added components as changed; only the second can be quiet.
    frame();
    EXPECT_TRUE(w().get_resource<ChangedNodes>()->seen.empty());
    w().get_mut<Node>(root).write().width = px(120);
    frame();
    // A copy, because the recorder clears the resource's list in the next frame.
    auto seen = w().get_resource<ChangedNodes>()->seen;
    EXPECT_NE(std::find(seen.begin(), seen.end(), root), seen.end());
    // Widening the root leaves the label alone: it sits at the left with its text's own width, and
    // the height it stretches to is still 100.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), label), seen.end());
    w().get_mut<Text>(label).write().text = "moved on";
    frame();
    seen = w().get_resource<ChangedNodes>()->seen;
    // The top left stays put, but a new width moves the centre, so the transform changes along
    // with the size.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), label), 3);  // size, centre and glyphs
}

// ZIndex ranks siblings only. y with -1 goes below z and x yet stays above its parent a, and x
// stays below c because a does. GlobalZIndex lifts a node and its children out of the tree, so
// overlay with 1 is above e with 1000, and tip_kid with -100 still lies directly above tip.
TEST_F(Layout, StackingOrder) {
    Entity a = w().spawn(Node{});
    Entity b = w().spawn(Node{}, ZIndex{-1});
    Entity c = w().spawn(Node{}, ZIndex{5});
    Entity overlay = w().spawn(Node{}, GlobalZIndex{1});
    Entity e = w().spawn(Node{}, ZIndex{1000});
    Entity x = child(a, Node{}, ZIndex{1});
    Entity y = child(a, Node{}, ZIndex{-1});
    Entity z = child(a, Node{});
    Entity yk = child(y, Node{});
    Entity tip = child(z, Node{}, GlobalZIndex{10});
    Entity tip_kid = child(tip, Node{}, ZIndex{-100});
    frame();
    // Listed from bottom to top; the position in the list is the expected index, so indices must
    // start at 0 and have no gaps.
    const std::vector<Entity> expected{b, a, y, yk, z, x, c, e, overlay, tip, tip_kid};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cn(expected[i]).stack_index, i) << "position " << i;
}

TEST_F(Layout, TextWrapsByWordAndByCharacter) {
    Entity intrinsic = w().spawn(abs_box(0, 0, auto_val(), auto_val()), Text("Hello world"));
    Text words("alpha beta gamma delta");
    Entity wrapped = w().spawn(abs_box(0, 0, px(60), auto_val()), words);
    Text cjk("汉字漢字汉字漢字汉字漢字");
    // The string has no spaces to break at, so wrapping it needs breaks between characters.
    cjk.line_break = text::LineBreak::Character;
    Entity chars = w().spawn(abs_box(0, 0, px(50), auto_val()), cjk);
    Text centred("ab");
    centred.align = text::TextAlign::Center;
    Entity centre = w().spawn(abs_box(0, 0, px(200), auto_val()), centred);
    frame();

    const auto* one = w().get<ComputedTextLayout>(intrinsic);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->layout.lines.size(), 1u);
    // With both sides automatic the node takes exactly the measured text size, with no rounding
    // between the two.
    EXPECT_EQ(size(intrinsic).x, one->layout.width);
    EXPECT_EQ(size(intrinsic).y, one->layout.height);
    EXPECT_EQ(w().get<ContentSize>(intrinsic)->size, glm::vec2(one->layout.width, one->layout.height));

    for (Entity t : {wrapped, chars}) {
        const auto* l = w().get<ComputedTextLayout>(t);
        ASSERT_NE(l, nullptr);
        EXPECT_GT(l->layout.lines.size(), 1u);
        for (const auto& line : l->layout.lines) EXPECT_LE(line.width, size(t).x);
        EXPECT_EQ(size(t).y, l->layout.height);
    }
    // Word wrapping breaks at spaces: each line starts a word.
    const auto* wl = w().get<ComputedTextLayout>(wrapped);
    for (const auto& line : wl->layout.lines) {
        // The offset counts bytes into the source string, so the byte before a line's first glyph
        // must be a space unless the line starts the text. For "beta" that is offset 6, with the
        // space at 5.
        auto off = wl->layout.glyphs[line.first_glyph].byte_offset;
        EXPECT_TRUE(off == 0 || words.text[off - 1] == ' ') << off;
    }
    // CJK comes from a fallback face.
    const auto* cl = w().get<ComputedTextLayout>(chars);
    ASSERT_FALSE(cl->layout.glyphs.empty());
    EXPECT_GT(cl->layout.glyphs[0].face, 0u);

    const auto* ctr = w().get<ComputedTextLayout>(centre);
    ASSERT_EQ(ctr->layout.lines.size(), 1u);
    EXPECT_NEAR(ctr->layout.lines[0].x, (200 - ctr->layout.lines[0].width) / 2, 1.0f);
}

// The override keeps the logical window at 1280 x 720 and doubles its physical pixels: 50vh is 360
// logical and 720 physical. Offsets, sizes, padding and glyph size scale alike, so the label
// starts at 20 + 6 = 26 and 10 + 6 = 16.
TEST_F(Layout, WindowScaleFactorTwo) {
    w().get_mut<Window>(window).write().resolution.set_scale_factor_override(2.0f);
    Entity root = w().spawn(Node{.position_type = PositionType::Absolute, .left = px(10), .top = px(5),
                                 .width = px(100), .height = vh(50), .padding = UiRect::all(px(3))});
    Entity label = child(root, Node{}, Text("Scaled"));
    frame();
    EXPECT_EQ(size(root), glm::vec2(200, 720));
    EXPECT_EQ(min(root), glm::vec2(20, 10));
    EXPECT_EQ(cn(root).padding, glm::vec4(6));
    EXPECT_FLOAT_EQ(cn(root).inverse_scale_factor, 0.5f);
    EXPECT_EQ(cn(root).logical_size(), glm::vec2(100, 360));
    const auto* l = w().get<ComputedTextLayout>(label);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->pixel_size, 28);
    EXPECT_EQ(min(label), glm::vec2(26, 16));

    // UiScale multiplies the window's factor and does not replace it: 100 * 2 * 1.5 = 300.
    w().insert_resource(UiScale{1.5f});
    frame();
    EXPECT_EQ(size(root).x, 300.0f);
}

// The window entity stays and loses only its marker. Layout then has nothing to measure against
// and adds no ComputedNode, while the frame itself still succeeds.
TEST_F(Layout, NothingWithoutAPrimaryWindow) {
    w().remove<PrimaryWindow>(window);
    Entity root = w().spawn(Node{.width = px(10)});
    frame();
    EXPECT_FALSE(w().has<ComputedNode>(root));
    // Direct runs work the same way.
    w().insert(window, PrimaryWindow{});
    // Runs layout on the world without a frame; its results are in place when the call returns.
    update_ui_layout(w());
    EXPECT_TRUE(w().has<ComputedNode>(root));
}

// NaN, infinities, negative sizes and a minimum above the maximum must still end in finite boxes
// that are not negative. The 1e30 values are finite but overflow a float to infinity once two are
// multiplied.
TEST_F(Layout, HostileValuesStayFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Entity root = w().spawn(Node{.width = px(nan), .height = px(-50), .aspect_ratio = 0.0f,
                                 .padding = UiRect::all(px(inf)), .flex_wrap = FlexWrap::Wrap,
                                 .row_gap = px(nan), .column_gap = px(-1e30f)},
                            ScrollPosition{{nan, inf}});
    // Scrolling on both axes brings the NaN and infinite offsets under the clamp; an axis that
    // does not scroll keeps its offset as given.
    w().get_mut<Node>(root).write().overflow = Overflow::scroll();
    std::vector<Entity> kids;
    kids.push_back(child(root, Node{.width = px(1e30f), .flex_grow = inf, .flex_shrink = nan}));
    kids.push_back(child(root, Node{.width = percent(inf), .min_width = px(10), .max_width = px(5),
                                    .aspect_ratio = nan, .flex_grow = 1e30f},
                         Text("x")));
    w().get_mut<Text>(kids[1]).write().font_size = inf;
    frame();
    for (Entity e : {root, kids[0], kids[1]}) {
        const auto& n = cn(e);
        EXPECT_TRUE(std::isfinite(n.size.x) && std::isfinite(n.size.y) && n.size.x >= 0 && n.size.y >= 0);
        const auto* t = w().get<UiGlobalTransform>(e);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(std::isfinite(t->translation.x) && std::isfinite(t->translation.y));
    }
    auto off = w().get<ScrollPosition>(root)->offset;
    EXPECT_TRUE(std::isfinite(off.x) && std::isfinite(off.y));
}

// Layout stops at some depth below 5001 levels: the top node gets its results, the deepest gets no
// ComputedNode. The test does not pin down the exact limit.
TEST_F(Layout, DeepNestingIsCutOffNotACrash) {
    Entity parent = w().spawn(Node{});
    Entity first = parent;
    // parent moves down with each step and ends as the deepest node, which is why the top one is
    // kept in first.
    for (int i = 0; i < 5000; ++i) parent = child(parent, Node{.padding = UiRect::all(px(1))});
    frame();
    EXPECT_TRUE(w().has<ComputedNode>(first));
    EXPECT_FALSE(w().has<ComputedNode>(parent));
}

}  // namespace layout_test
