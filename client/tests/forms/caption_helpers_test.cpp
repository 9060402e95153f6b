// The caption helpers and the vertical scrollbar: its numbers, the wheel,
// the line buttons and dragging the thumb, over hand-placed layout.

#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_scrollbar.hpp"

namespace {

using namespace yeln_client::dfm_scrollbar;
namespace caption_util = yeln_client::dfm_caption_util;
using yeln_dfm_client::widget::DfmCaption;

// Runs one closure as a system with commands and the caption queries.
void with_caption_queries(engine::World& world,
                          const std::function<void(engine::Commands&, const caption_util::ChildLists&,
                                                   const caption_util::CaptionEntities&)>& body) {
    // Edits made through the commands wait in this queue, so the body's queries are built on the
    // world as it was before the body ran.
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    body(commands, engine::query<const engine::Children&>(world),
         engine::query<engine::Entity, engine::With<DfmCaption>>(world));
    // Nothing the body asked for exists in the world until this line. Results have to be read
    // after the helper returns, and a second pass needs a new call to see the first one's effect.
    queue.apply(world);
}

// Lists the control's own caption first, then those of its direct children; deeper descendants are
// not searched. The pointers lead into the world's storage, so read them before changing the world
// again.
std::vector<const DfmCaption*> captions_of(engine::World& world, engine::Entity control) {
    std::vector<const DfmCaption*> out;
    if (const auto* own = world.get<DfmCaption>(control)) out.push_back(own);
    for (engine::Entity child : world.children(control))
        if (const auto* c = world.get<DfmCaption>(child)) out.push_back(c);
    return out;
}

// A bar of 100 logical pixels beside a viewport 50 high over 150 of content.
struct ScrollApp {
    engine::App app;
    engine::Entity window, viewport, bar;

    ScrollApp() {
        app.init_resource<engine::ButtonInput<engine::MouseButton>>();
        app.init_resource<VerticalScrollDragState>();
        app.add_message<engine::MouseWheel>();
        app.add_systems(engine::Update, tick_vertical_scrollbars);
        engine::Window w;
        // The transforms below give box centres, so the viewport covers 0 to 100 across and 0 to
        // 50 down, and the cursor starts in its middle. Wheel tests therefore hit it without
        // moving the cursor.
        w.set_physical_cursor_position(glm::vec2(50, 25));
        window = world().spawn(std::move(w), engine::PrimaryWindow{});
        viewport = world().spawn(VerticalScrollViewport{}, engine::Node{}, laid_out({100, 50}, {100, 150}),
                                 engine::UiGlobalTransform{.translation = {50, 25}}, engine::ScrollPosition{});
        engine::CommandQueue queue;
        engine::Commands commands(world(), queue);
        bar = spawn_vertical_scrollbar(commands, viewport, {}, 100, 0, 100);
        // The bar is spawned through commands, so the queue must be applied before the next line
        // can insert components on it.
        queue.apply(world());
        // No layout system runs in this app, so the box is set by hand. A width of 19 centred on
        // 109.5 puts the left edge at 100, against the viewport, and a height of 100 centred on 50
        // puts the top at 0.
        world().insert(bar, laid_out({19, 100}, {0, 0}), engine::UiGlobalTransform{.translation = {109.5f, 50}});
    }
    static engine::ComputedNode laid_out(glm::vec2 size, glm::vec2 content) {
        engine::ComputedNode c;
        c.size = size;
        c.content_size = content;
        return c;
    }
    engine::World& world() { return app.world(); }
    engine::ButtonInput<engine::MouseButton>& mouse() {
        return *world().get_resource_mut<engine::ButtonInput<engine::MouseButton>>();
    }
    // Input set before this call is seen by one update. The clear afterwards ends the one-frame
    // press state but must leave a held button held, since the drag test presses once and then
    // moves over several frames.
    void frame() {
        ASSERT_TRUE(app.update());
        mouse().clear();
    }
    float scroll() { return world().get<engine::ScrollPosition>(viewport)->offset.y; }
    // Writes the offset directly, past the scrollbar system, so no range limit is applied here.
    void set_scroll(float y) { world().get_mut<engine::ScrollPosition>(viewport).write().offset.y = y; }
    void cursor_at(float x, float y) {
        world().get_mut<engine::Window>(window).write().set_physical_cursor_position(glm::vec2(x, y));
    }
    // Negative lines scroll down, towards larger offsets. The message takes effect in the next
    // frame().
    void wheel(float lines) {
        world().get_resource_mut<engine::Messages<engine::MouseWheel>>()->write(
            {engine::MouseScrollUnit::Line, 0, lines, window});
    }
    // Finds the first direct child of the bar that carries the marker. A missing part fails the
    // test but still returns a live entity, so the caller can go on.
    template <class Marker>
    engine::Entity part() {
        for (engine::Entity e : world().children(bar))
            if (world().get<Marker>(e)) return e;
        ADD_FAILURE() << "no such part";
        return bar;
    }
    // Direction -1 is the button that scrolls up and 1 the one that scrolls down.
    engine::Entity line_button(float direction) {
        for (engine::Entity e : world().children(bar))
            if (const auto* b = world().get<VerticalScrollLineButton>(e); b && b->direction == direction) return e;
        return bar;
    }
    // Sets both halves of a click, the entity's interaction and the mouse button, because no
    // picking system runs here. Both stay as set until the test resets them, so a release has to
    // undo both.
    void press(engine::Entity e) {
        world().insert(e, engine::Interaction::Pressed);
        mouse().press(engine::MouseButton::Left);
    }
    const engine::Node& thumb() { return *world().get<engine::Node>(part<VerticalScrollThumb>()); }
};

}  // namespace

TEST(ScrollBar, Numbers) {
    // The arguments are bar height, viewport height, content height and the factor from physical
    // to logical pixels. Here the range is 150 - 50 = 100, the track is 100 less two buttons of
    // 18, so 64, and the thumb takes 50/150 of it, about 21.33.
    const auto tall = scroll_metrics(100, 50, 150, 1);
    EXPECT_FLOAT_EQ(tall.max_scroll, 100);
    EXPECT_FLOAT_EQ(tall.track, 64);
    EXPECT_NEAR(tall.thumb_length, 64.0f / 3, 1e-4);
    EXPECT_NEAR(tall.free_length, 64 - 64.0f / 3, 1e-4);
    // Content shorter than the viewport gives a range of 0 rather than -10, and the thumb is shown
    // over the whole track.
    const auto fits = scroll_metrics(100, 50, 40, 1);
    EXPECT_EQ(fits.max_scroll, 0);
    EXPECT_EQ(fits.shown_length, 64);
    // Two buttons need 36, more than the bar's 30, so the track stops at 0 instead of going to -6.
    EXPECT_EQ(scroll_metrics(30, 50, 500, 1).track, 0);
    // A very long content gives the thumb its minimum length; a bar just
    // above the buttons shows no more than its track.
    EXPECT_EQ(scroll_metrics(100, 10, 10000, 1).thumb_length, MIN_THUMB_LENGTH);
    EXPECT_EQ(scroll_metrics(40, 10, 10000, 1).shown_length, 4);
    // Physical heights at scale 2 count half.
    EXPECT_FLOAT_EQ(scroll_metrics(100, 100, 300, 0.5f).max_scroll, 100);

    EXPECT_FLOAT_EQ(estimate_label_block_height(std::string(25, 'a') + "\nabc", 12, 60), 60);
    // Empty text still takes one line.
    EXPECT_FLOAT_EQ(estimate_label_block_height("", 12, 60), 15);
    // A trailing newline opens another line, which counts although it is empty.
    EXPECT_FLOAT_EQ(estimate_label_block_height("ab\n", 12, 60), 30);
    EXPECT_FLOAT_EQ(estimate_label_block_height("\xC3\xA9\xC3\xA9\xC3\xA9", 10, 10), 25);  // 3 scalars, 2 a line
    // A width too small for any character still places one per line, so three letters give 3 times
    // 15 and nothing divides by zero or goes negative.
    EXPECT_FLOAT_EQ(estimate_label_block_height("abc", 12, -5), 45);

    // The corners may come in any order: the smaller x and y form the minimum, the larger ones the
    // maximum.
    EXPECT_EQ(scrollbar_rect({5, 1}, {2, 7}), (ScrollRect{{2, 1}, {5, 7}}));
    // The pictures are cells 19 wide and 18 high. Hover moves one column right and press one row
    // down, while the down button's cells start 38 pixels to the right of the up button's.
    EXPECT_EQ(line_button_rect(-1, engine::Interaction::Hovered), (engine::ImageRect{{19, 0}, {38, 18}}));
    EXPECT_EQ(line_button_rect(1, engine::Interaction::Pressed), (engine::ImageRect{{38, 18}, {57, 36}}));
    EXPECT_EQ(line_button_rect(1, engine::Interaction::None), (engine::ImageRect{{38, 0}, {57, 18}}));
}

TEST(ScrollBar, WheelButtonsAndThumbFollowTheViewport) {
    ScrollApp s;
    s.frame();
    // The distance the thumb's top can travel, about 42.67: the track less the thumb.
    const float free = 64 - 64.0f / 3;
    EXPECT_EQ(s.thumb().top, engine::px(18));
    EXPECT_NEAR(s.thumb().height.value, 64.0f / 3, 1e-4);

    s.wheel(-1);  // one line down
    s.frame();
    EXPECT_FLOAT_EQ(s.scroll(), 25);
    // The thumb moves in proportion to the scroll: 25 of 100 is a quarter of the free length, so
    // its top is at about 18 + 10.67.
    EXPECT_NEAR(s.thumb().top.value, 18 + free * 0.25f, 1e-4);
    // Nine lines of 25 would lead to 250; the offset stops at the end of the range.
    s.wheel(-9);
    s.frame();
    EXPECT_FLOAT_EQ(s.scroll(), 100);
    // Outside the viewport the wheel does nothing, nor over a hidden one
    // (a closed window's list keeps its last box).
    s.cursor_at(300, 300);
    // Four lines up would bring the offset back to 0 if they were accepted, so an unchanged 100
    // shows they were ignored.
    s.wheel(4);
    s.frame();
    EXPECT_FLOAT_EQ(s.scroll(), 100);
    s.cursor_at(50, 25);
    s.world().get_mut<engine::ComputedNode>(s.viewport).write().visible = false;
    s.wheel(4);
    s.frame();
    EXPECT_FLOAT_EQ(s.scroll(), 100);
    s.world().get_mut<engine::ComputedNode>(s.viewport).write().visible = true;

    // A press moves the content by the same 25 as a wheel line. The exact 75 also shows that the
    // wheel message sent while the viewport was hidden is not applied once it is visible again.
    s.press(s.line_button(-1));
    s.frame();
    EXPECT_FLOAT_EQ(s.scroll(), 75);
    EXPECT_EQ(s.world().get<engine::ImageNode>(s.line_button(-1))->rect, (engine::ImageRect{{0, 18}, {19, 36}}));
    s.world().insert(s.line_button(-1), engine::Interaction::None);
    s.mouse().release(engine::MouseButton::Left);
    s.frame();
}

TEST(ScrollBar, ThumbDragAndShaftJump) {
    ScrollApp s;
    s.frame();
    const float free = 64 - 64.0f / 3;
    // At scroll 0 the thumb spans about 18 to 39.33, so this grabs it 12 pixels below its top. The
    // drag is measured from that point and the thumb does not jump to the cursor.
    s.cursor_at(110, 30);
    s.press(s.part<VerticalScrollThumb>());
    s.frame();
    ASSERT_TRUE(s.world().get_resource<VerticalScrollDragState>()->active);
    // Half the free length moves half the content.
    s.cursor_at(110, 30 + free / 2);
    s.frame();
    EXPECT_NEAR(s.scroll(), 50, 1e-3);
    // The cursor is far below the bar, yet the drag goes on and the offset stops at its maximum.
    s.cursor_at(110, 500);
    s.frame();
    EXPECT_FLOAT_EQ(s.scroll(), 100);
    s.mouse().release(engine::MouseButton::Left);
    s.world().insert(s.part<VerticalScrollThumb>(), engine::Interaction::None);
    s.frame();
    EXPECT_FALSE(s.world().get_resource<VerticalScrollDragState>()->active);

    // A click on the shaft centres the thumb on the cursor and starts a drag.
    s.set_scroll(0);
    // The thumb's top at 18, half a thumb and a quarter of the free length add up to about 39.33.
    // Centring the thumb there puts its top a quarter of the way down, which is scroll 25.
    s.cursor_at(110, 18 + 64.0f / 6 + free / 4);
    s.press(s.part<VerticalScrollShaft>());
    s.frame();
    EXPECT_NEAR(s.scroll(), 25, 1e-3);
    EXPECT_TRUE(s.world().get_resource<VerticalScrollDragState>()->active);
}

TEST(ScrollBar, ShortBarHidesItsThumbAndShortContentFillsTheTrack) {
    ScrollApp s;
    s.world().get_mut<engine::ComputedNode>(s.viewport).write().content_size.y = 40;
    s.wheel(-1);
    s.frame();
    EXPECT_EQ(s.scroll(), 0);
    EXPECT_EQ(s.thumb().height, engine::px(64));
    EXPECT_EQ(s.thumb().top, engine::px(18));
    s.world().get_mut<engine::ComputedNode>(s.bar).write().size.y = 30;
    s.frame();
    EXPECT_EQ(s.thumb().display, engine::Display::None);
}

TEST(CaptionHelpers, UpsertKeepsOneCaptionAndClearRemovesIt) {
    engine::World world;
    const auto control = world.spawn(engine::Node{});
    world.spawn(DfmCaption{.text = "first", .font = 2}, engine::Node{}, engine::ChildOf{control});
    world.spawn(engine::Node{}, engine::ChildOf{control});
    world.spawn(DfmCaption{.text = "second"}, engine::Node{}, engine::ChildOf{control});

    std::optional<engine::Entity> kept;
    // The second round must find the caption left by the first and reuse it, not add another.
    for (int i = 0; i < 2; ++i) {
        with_caption_queries(world, [&](auto& commands, const auto& children, const auto& captions) {
            // The two numbers after the text are the variant and then the alignment, easy to swap
            // as both are small integers.
            kept = caption_util::upsert_caption_on_control(commands, children, captions, control, "Hello", 0, 1,
                                                           0xFF00FFFFu, 12.0f, true);
        });
    }
    const auto left = captions_of(world, control);
    ASSERT_EQ(left.size(), 1u);
    // The whole caption is replaced, not merged: the font 2 of the first child is gone.
    EXPECT_EQ(*left[0], (DfmCaption{.text = "Hello",
                                    .font_size = 12.0f,
                                    .font = std::nullopt,
                                    .color = 0xFF00FFFFu,
                                    .no_outline = true,
                                    .alignment = 1,
                                    .variant = 0}));
    // Of three children the spare caption is removed and the plain node stays.
    EXPECT_EQ(world.children(control).size(), 2u);
    with_caption_queries(world, [&](auto&, const auto& children, const auto& captions) {
        EXPECT_EQ(caption_util::find_caption_entity(control, children, captions), kept);
    });

    // A fresh control gets a node filling it above its skin.
    const auto bare = world.spawn(engine::Node{});
    with_caption_queries(world, [&](auto& commands, const auto& children, const auto& captions) {
        kept = caption_util::upsert_caption_on_control(commands, children, captions, bare, "x", 3, 0, 0, {}, false);
    });
    EXPECT_EQ(world.get<engine::ZIndex>(*kept)->value, 20);
    EXPECT_EQ(world.get<engine::Node>(*kept)->width, engine::percent(100));

    // Now the control has a caption of its own besides the one on its child; clearing must remove
    // both.
    world.insert(bare, DfmCaption{.text = "own"});
    with_caption_queries(world, [&](auto& commands, const auto& children, const auto& captions) {
        caption_util::clear_caption_on_control(commands, children, captions, bare);
    });
    EXPECT_TRUE(captions_of(world, bare).empty());

    yeln_dfm_client::widget::DfmLabel label;
    EXPECT_EQ(caption_util::caption_color_from_label(&label, 7), 7u);
    EXPECT_EQ(caption_util::caption_color_from_label(nullptr, 7), 7u);
    // Channels are limited to 0 to 1 and packed with alpha in the top byte and red in the lowest:
    // 0.5 gives 7F, 1.5 gives FF, 0.2 gives 33 and 1.0 gives FF.
    label.text_color = engine::gpu::Color{1.0, 0.2, 1.5, 0.5};
    EXPECT_EQ(caption_util::caption_color_from_label(&label, 7), 0x7FFF33FFu);
}
