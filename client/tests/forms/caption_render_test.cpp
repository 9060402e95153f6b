// Captions become images sized from the layout and are drawn again only when
// an input changes; a same-size redraw keeps the image handle.

#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "forms/dfm_caption_render.hpp"

namespace {

using namespace yeln_client::dfm_caption_render;

engine::ComputedNode laid_out(float w, float h) {
    engine::ComputedNode computed;
    computed.size = {w, h};
    return computed;
}

// The system alone: computed nodes are set by hand, as layout would.
struct CaptionApp {
    engine::App app;
    CaptionApp() {
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<DfmTahomaFonts>();
        app.add_systems(engine::Update, tick_caption_render);
    }
    engine::World& world() { return app.world(); }
    void frame() { ASSERT_TRUE(app.update()); }
    engine::Assets<engine::Image>& images() { return *world().get_resource_mut<engine::Assets<engine::Image>>(); }
    // Null until the system has drawn this entity for the first time.
    const DfmCaptionRender* cache(engine::Entity e) { return world().get<DfmCaptionRender>(e); }
    const engine::Image* image(engine::Entity e) {
        const auto* node = world().get<engine::ImageNode>(e);
        return node ? images().get(node->image) : nullptr;
    }
    // Tells whether the caption's current image was redrawn since the last call. It drains the
    // events of all images, so a second call without a frame between finds nothing, and calling it
    // once and dropping the result sets a fresh starting point. The entity must already have its
    // render cache.
    bool modified(engine::Entity e) {
        const auto id = world().get<DfmCaptionRender>(e)->image.id();
        bool found = false;
        for (const auto& event : images().drain_events())
            found |= event.kind == engine::AssetEventKind::Modified && event.id == id;
        return found;
    }
};

}  // namespace

TEST(CaptionRender, HostSizeFromOwnLayoutOrParent) {
    const engine::Node auto_node;
    const engine::Node half_wide{.width = engine::percent(50)};
    const engine::Node pixels{.width = engine::px(45.4f), .height = engine::px(0)};
    struct Case {
        const engine::Node* node;
        engine::ComputedNode computed;
        std::optional<HostSize> parent;
        HostSize expected;
    };
    // The axes are settled separately. A laid-out size wins, then the node's own pixels or its
    // percentage of the parent, then the parent's size, and last 64 by 20. So 50 percent of 300
    // gives 150, 45.4 pixels round to 45, and a height of 0 pixels counts as unset and takes the
    // parent's 40.
    const Case cases[] = {
        {&half_wide, laid_out(0, 0), HostSize{300, 40}, {150, 40}},
        {&auto_node, laid_out(0, 0), std::nullopt, {64, 20}},
        {&auto_node, laid_out(30, 12), HostSize{300, 40}, {30, 12}},
        {&pixels, laid_out(0, 0), HostSize{300, 40}, {45, 40}},
        {&pixels, laid_out(0, 0), std::nullopt, {45, 20}},
        // A hostile form size is not rasterised at its full size.
        {&auto_node, laid_out(1e9f, 5e6f), std::nullopt, {4096, 4096}},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_caption_host_size(*c.node, c.computed, c.parent), c.expected);

    const engine::Node sized{.width = engine::px(7), .height = engine::px(100)};
    const engine::Node wide_only{.width = engine::px(120)};
    // The 7 by 100 box is not accepted as a host on its layout alone, but the same size written in
    // pixels on the node is. Where just a width of 120 is known, the height falls back to 20.
    const auto small = laid_out(7, 100), none = laid_out(0, 0), wide = laid_out(300, 40);
    EXPECT_EQ(parent_host_size_of(auto_node, &small), std::nullopt);
    EXPECT_EQ(parent_host_size_of(sized, &small), (HostSize{7, 100}));
    EXPECT_EQ(parent_host_size_of(auto_node, &wide), (HostSize{300, 40}));
    EXPECT_EQ(parent_host_size_of(wide_only, &none), (HostSize{120, 20}));
    EXPECT_EQ(parent_host_size_of(sized, nullptr), (HostSize{7, 100}));
    EXPECT_EQ(parent_host_size_of(auto_node, nullptr), std::nullopt);
}

TEST(CaptionRender, ImagesFollowLayoutAndChangedInputsOnly) {
    CaptionApp a;
    const auto host = a.world().spawn(engine::Node{}, laid_out(300, 40));
    // Spawned without a computed node, which is what keeps the first frame from drawing it.
    const auto caption = a.world().spawn(DfmCaption{.text = "Options", .font_size = 12.2f},
                                         engine::Node{.width = engine::percent(50)}, engine::ChildOf{host});
    a.frame();
    EXPECT_EQ(a.cache(caption), nullptr) << "not laid out yet";

    // A computed size of zero still counts as laid out. The image size then comes from the node
    // and its host: half of 300 across and the full 40 down.
    a.world().insert(caption, laid_out(0, 0));
    a.frame();
    ASSERT_NE(a.cache(caption), nullptr);
    ASSERT_NE(a.image(caption), nullptr);
    EXPECT_EQ(a.image(caption)->width, 150u);
    EXPECT_EQ(a.image(caption)->height, 40u);
    const auto first = a.cache(caption)->image.id();
    // A copy of the pixels, needed because a later redraw writes into the same asset.
    const auto white = a.image(caption)->data;
    (void)a.modified(caption);

    // A size change below the rounding step and a font number draw nothing.
    a.world().get_mut<DfmCaption>(caption).write().font_size = 12.4f;
    // The font number is not an input to the drawing, and sizes 12.2 and 12.4 both round to 12.
    a.world().get_mut<DfmCaption>(caption).write().font = 3;
    a.frame();
    EXPECT_FALSE(a.modified(caption));
    // 12.6 rounds to 13, the first change that reaches the pixels.
    a.world().get_mut<DfmCaption>(caption).write().font_size = 12.6f;
    a.frame();
    EXPECT_TRUE(a.modified(caption));

    // Another colour: the same asset, other pixels.
    a.world().get_mut<DfmCaption>(caption).write().color = yeln_dfm_client::widget::pack_caption_color(255, 255, 0, 255);
    a.frame();
    EXPECT_TRUE(a.modified(caption));
    // The image is still 150 by 40, so the handle held by the node stays valid and needs no
    // update.
    EXPECT_EQ(a.cache(caption)->image.id(), first);
    EXPECT_NE(a.image(caption)->data, white);

    // A wider host: a new asset, and the node shows it.
    a.world().get_mut<engine::ComputedNode>(host).write().size.x = 320;
    // Only the host changed, so the system has to compare the resolved size and not just the
    // caption's own components: half of 320 is 160.
    a.frame();
    EXPECT_NE(a.cache(caption)->image.id(), first);
    // Without this the node would go on showing the old image, 150 wide.
    EXPECT_EQ(a.world().get<engine::ImageNode>(caption)->image.id(), a.cache(caption)->image.id());
    EXPECT_EQ(a.image(caption)->width, 160u);
}

TEST(CaptionRender, HorizontalFillTakesLeftColumnsFromTheFilledColour) {
    DfmTahomaFonts fonts;
    const DfmCaption caption{.text = "MMMMMMMMMMMMMMMM", .font_size = 14.0f, .alignment = 1};
    const auto red = yeln_dfm_client::widget::pack_caption_color(255, 0, 0, 255);
    const auto blue = yeln_dfm_client::widget::pack_caption_color(0, 0, 255, 255);
    DfmCaption filled = caption, rest = caption;
    filled.color = red;
    rest.color = blue;
    // Both references are drawn without a fill, in one solid colour each. The filled image must
    // match one or the other byte for byte, so the split may not shift or reshape the glyphs.
    const auto reference_filled = render_caption(fonts, filled, nullptr, {}, 100, 20).data;
    const auto reference_rest = render_caption(fonts, rest, nullptr, {}, 100, 20).data;
    // If the two references were equal, a wrong split would pass unnoticed.
    ASSERT_NE(reference_filled, reference_rest);

    struct Case {
        float fraction;
        std::uint32_t filled_columns;
    };
    // The fraction is limited to 0 to 1 before it is multiplied by the width of 100: 1.7 fills all
    // the columns and -1 none.
    for (const Case c : {Case{0.5f, 50}, Case{1.7f, 100}, Case{-1.0f, 0}}) {
        // The fill brings both colours, so the caption's own colour, left at its default here,
        // does not show in the result.
        const DfmCaptionHorizontalFill fill{c.fraction, red, blue};
        const auto out = render_caption(fonts, caption, &fill, {}, 100, 20).data;
        ASSERT_EQ(out.size(), reference_rest.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Pixels take four bytes and lie row by row, 100 to a row. Byte 804 belongs to pixel
            // 201, which is column 1 of the row with index 2.
            const std::size_t column = (i / 4) % 100;
            const auto& expected = column < c.filled_columns ? reference_filled : reference_rest;
            ASSERT_EQ(out[i], expected[i]) << "fraction " << c.fraction << " column " << column;
        }
    }
}
