// Skin painting of form nodes and the controls built in code, spawned into a
// bare world over small synthetic textures.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ecs/commands.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "pixel_fixtures.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/form/skin_renderer.hpp"
#include "yeln_dfm_client/skin/fixed_image.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"

namespace {

using namespace yeln_dfm_client::test;
using namespace yeln_dfm_client::widget;
using namespace yeln_dfm_client::skin::fixed_image;
namespace renderer = yeln_dfm_client::form::renderer;
namespace skin_renderer = yeln_dfm_client::form::skin_renderer;

// Red is the column, green the row.
std::vector<std::uint8_t> coordinates(std::uint32_t w, std::uint32_t h) {
    // The cast keeps eight bits, so a coordinate past 255 would wrap to 0 again; the textures
    // built here are at most 80 pixels on a side. With blue fixed at 9 and alpha at 255, a painted
    // pixel such as (5, 5, 9, 255) names the source texel it was copied from.
    return rgba(w, h, [](std::uint32_t x, std::uint32_t y) {
        return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9, 255};
    });
}

// Puts the property lines into a single GUIBUTTON object and returns that object. The closing
// "end" is appended directly, so the body has to finish with a line break. A failed parse is
// recorded by the EXPECT and gives an empty node, which lets the calling test run on instead of
// dereferencing an empty result.
yeln_dfm::DfmObjectNode parse_node(const std::string& body) {
    auto doc = yeln_dfm::parse_dfm_document("INTERFACE\\FORMTEST.DFM", "object Skinned: GUIBUTTON\n" + body + "end\n");
    EXPECT_TRUE(doc.has_value());
    return doc ? doc->root : yeln_dfm::DfmObjectNode{};
}

// A world, the textures in an archive, and the spawn context over them.
struct SkinWorld {
    GameData data;
    engine::World world;
    engine::Assets<engine::Image> images;
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache atlas;
    yeln_dfm::DfmSkinSetMap skin_table;

    explicit SkinWorld(const std::map<std::string, std::vector<std::uint8_t>>& files) : data(game_data(files)) {}

    // The context holds pointers into this object, so it is valid only while the SkinWorld lives
    // and stays where it is. Because the skin table goes in by pointer, a test can change it
    // between two paints and the next paint sees the change.
    renderer::DfmSpawnContext context() {
        return {.catalog = &data.catalog, .images = &images, .atlas = &atlas, .skin = &skin_table};
    }
    // Runs `spawn` on a fresh control and returns it once the commands are applied.
    template <class F>
    engine::Entity spawn(F&& spawn) {
        // The control's id is known as soon as its spawn is queued, so children can be attached to
        // it within the same batch. Nothing can be read back from the world until the queue is
        // applied, which is why the entity is returned only after that.
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const engine::Entity control = commands.spawn(engine::Node{}).id();
        spawn(commands, control);
        queue.apply(world);
        return control;
    }
    // Takes the path the form renderer's skin code offers for a parsed node: the commands in the
    // node decide which children appear under the fresh control. The control itself is a bare
    // node, so its children are exactly what the painting added.
    engine::Entity paint(const yeln_dfm::DfmObjectNode& node, bool disabled = false) {
        return spawn([&](engine::Commands& c, engine::Entity e) {
            skin_renderer::spawn_skin_for_node(c, e, node, context(), disabled);
        });
    }
    // Copies the list out of the world, so a test can keep it while it spawns more controls. An
    // entity that was given no children yields an empty vector here.
    std::vector<engine::Entity> children(engine::Entity e) {
        const auto kids = world.children(e);
        return {kids.begin(), kids.end()};
    }
    // Dereferences without a check, so the entity must carry an ImageNode. Where a test expects
    // the component to be absent, it asks the world directly and compares with nullptr.
    const engine::ImageNode& image(engine::Entity e) { return *world.get<engine::ImageNode>(e); }
    const engine::Node& node(engine::Entity e) { return *world.get<engine::Node>(e); }
};

// Takes two corners, not a corner and a size: the 40 x 20 frame that starts at (40, 20) is
// rect(40, 20, 80, 40).
engine::ImageRect rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y1}};
}

}  // namespace

// Arguments run texture size, first frame position, frame size; the flag in the result is true
// when the frames lie side by side. The second half of the test turns a control state into the
// offset of its frame, and the last part picks the grid from a texture name.
TEST(FixedImageFrames, CountingAndStateOffsets) {
    // The frame count follows what fits below and beside the first frame.
    EXPECT_EQ(count_frames(80, 40, 0, 0, 40, 20), (FixedImageFrames{2, false}));
    // Three frames of height 22 fit into 66, and only one fits across, so they are counted
    // downwards. In the 80 x 40 case above two fit either way, and the tie goes to the stacked
    // direction.
    EXPECT_EQ(count_frames(22, 66, 0, 0, 22, 22), (FixedImageFrames{3, false}));
    EXPECT_EQ(count_frames(90, 20, 0, 0, 30, 20), (FixedImageFrames{3, true}));
    EXPECT_EQ(count_frames(44, 22, 0, 0, 22, 22), (FixedImageFrames{2, true}));
    EXPECT_EQ(count_frames(22, 22, 0, 0, 22, 22), (FixedImageFrames{1, false}));
    EXPECT_EQ(count_frames(10, 10, 40, 8, 0, 5), (FixedImageFrames{1, false}));  // first frame off the texture
    // Read as a frame of 1 x 4 at (0, 0). Two such frames fit below each other in a height of 10
    // and ten fit side by side, so the wider run wins and its count stops at three.
    EXPECT_EQ(count_frames(10, 10, 0, -3, 0, 4), (FixedImageFrames{3, true}));  // negative as 0, size as 1

    struct Case {
        FixedImageGrid grid;
        DfmSkinState state;
        FixedImageFrames frames;
        std::pair<float, float> offset;
    };
    const FixedImageFrames three_wide{3, true}, three_tall{3, false}, one{1, false};
    // The grids with a layout of their own do not follow the counted frames: ToolbarButton moves a
    // row down for Down although the count is one, and CheckBox moves a column right although the
    // count says stacked. Generic steps along the counted direction, so Pressed is the third of
    // three wide frames at 2 x 40 = 80, and a single frame stays at (0, 0).
    const Case cases[] = {
        {FixedImageGrid::MainButtons, DfmSkinState::Disabled, {2, false}, {40, 20}},
        {FixedImageGrid::MainButtons, DfmSkinState::Hover, {2, false}, {40, 0}},
        {FixedImageGrid::ToolbarButton, DfmSkinState::Down, one, {0, 20}},
        {FixedImageGrid::CheckBox, DfmSkinState::Down, three_tall, {40, 0}},
        {FixedImageGrid::CheckBox, DfmSkinState::Pressed, three_tall, {0, 20}},
        {FixedImageGrid::NhkSwitch, DfmSkinState::Pressed, one, {40, 20}},
        {FixedImageGrid::TrackThumb, DfmSkinState::Disabled, one, {40, 20}},
        {FixedImageGrid::TrackThumb, DfmSkinState::Down, one, {0, 0}},
        {FixedImageGrid::Generic, DfmSkinState::Pressed, three_wide, {80, 0}},
        {FixedImageGrid::Generic, DfmSkinState::Down, three_wide, {40, 0}},
        {FixedImageGrid::Generic, DfmSkinState::Disabled, three_wide, {0, 0}},
        {FixedImageGrid::Generic, DfmSkinState::Hover, {2, false}, {0, 20}},
        {FixedImageGrid::Generic, DfmSkinState::Pressed, one, {0, 0}},
        {FixedImageGrid::Channel, DfmSkinState::Pressed, three_tall, {0, 20}},
        {FixedImageGrid::Channel, DfmSkinState::Hover, one, {0, 0}},
    };
    for (const auto& c : cases) {
        // Each case uses a frame of 40 x 20, so 40 in an offset means one column to the right and
        // 20 means one row down. An offset of (40, 20) is therefore the lower right cell of a two
        // by two sheet.
        EXPECT_EQ(compute_fixed_image_offset(c.grid, c.state, c.frames, 40, 20), c.offset)
            << int(c.grid) << " state " << int(c.state);
    }

    // The directory and the letter case do not matter, and neither do the digits after gcMainBtns.
    // A name without a layout of its own, such as GCBUTTON.DDS, gets Generic, whose offsets depend
    // on the frame count.
    EXPECT_EQ(grid_from_texture_name("interface\\gcgeneral\\gcMainBtns01.dds"), FixedImageGrid::MainButtons);
    EXPECT_EQ(grid_from_texture_name("gcForumBtn.dds"), FixedImageGrid::ToolbarButton);
    EXPECT_EQ(grid_from_texture_name("gcCheck.dds"), FixedImageGrid::CheckBox);
    EXPECT_EQ(grid_from_texture_name("GCHTHUMB.DDS"), FixedImageGrid::TrackThumb);
    EXPECT_EQ(grid_from_texture_name("GCBUTTON.DDS"), FixedImageGrid::Generic);
}

TEST(SkinPainting, NineSliceWinsOverTheOtherCommands) {
    // The texture is exactly one frame of three 2-pixel columns and rows, so each source pixel can
    // be told apart in the composed result.
    SkinWorld s({{"INTERFACE\\FRAME.DDS", rgba_dds(6, 6, coordinates(6, 6))}});
    const auto control = s.paint(parse_node("  Width = 30\n  Height = 12\n"
                                            "  BkImage9(\"FRAME.DDS\", 0, 0, 2, 2, 2, 2, 2, 2)\n"
                                            "  BkImageHorz(\"FRAME.DDS\", 0, 0, 2, 6, 2, 2)\n"
                                            "  BkImage(\"FRAME.DDS\", 0, 0, 6, 6)\n"));
    const auto kids = s.children(control);
    ASSERT_EQ(kids.size(), 1u);
    // A nine-slice background is composed into an image of its own at the control's size. It is no
    // window into a shared texture, so the child has no DfmSkinPaint from which another frame
    // could be chosen. One child in total shows that the two other commands added nothing.
    EXPECT_EQ(s.world.get<DfmSkinPaint>(kids[0]), nullptr);
    const engine::Image* composed = s.images.get(s.image(kids[0]).image);
    ASSERT_NE(composed, nullptr);
    EXPECT_EQ(composed->width, 30u);
    EXPECT_EQ(composed->height, 12u);
    EXPECT_EQ(s.node(kids[0]).width, engine::percent(100));
    // The corners keep their source pixels.
    EXPECT_EQ(pixel_at(composed->data, 30, 29, 11), (Pixel{5, 5, 9, 255}));
    EXPECT_EQ(pixel_at(composed->data, 30, 0, 0), (Pixel{0, 0, 9, 255}));
}

TEST(SkinPainting, NineSliceSizesAndSkinTableRectangles) {
    SkinWorld s({{"INTERFACE\\FRAME.DDS", rgba_dds(6, 6, coordinates(6, 6))}});
    // The command writes the file name in small letters while the archive entry is in capitals, so
    // the lookup has to ignore case. The skin table below is keyed by the name in capitals without
    // its extension.
    const auto node = parse_node("  BkImage9(\"frame.dds\", 0, 0, 2, 2, 2, 2, 2, 2)\n");
    // A copy: the store may move its images when more are added.
    const auto composed = [&](engine::Entity control) {
        return *s.images.get(s.image(s.children(control).at(0)).image);
    };
    // No Width or Height: the skin is made 50 x 20.
    const engine::Image plain = composed(s.paint(node));
    EXPECT_EQ(plain.width, 50u);
    EXPECT_EQ(plain.height, 20u);

    // At four bytes a pixel the requested size would need 12 GB. The width stops at 4096, while
    // the height, which is small enough, stays at 3: each side is limited by itself.
    const engine::Image huge = composed(s.paint(parse_node("  Width = 1000000000\n  Height = 3\n"
                                                           "  BkImage9(\"frame.dds\", 0, 0, 2, 2, 2, 2, 2, 2)\n")));
    EXPECT_EQ(huge.width, 4096u);
    EXPECT_EQ(huge.height, 3u);

    // Eight rectangles are not a set: the numbers of the command cut the frame.
    s.skin_table["FRAME"] = std::vector<yeln_dfm::DfmSkinRect>(8, {5, 5, 1, 1});
    EXPECT_EQ(composed(s.paint(node)).data, plain.data);
    // Nine are used, negative values as 0: every piece is the pixel (5, 5), or (0, 0).
    std::vector<yeln_dfm::DfmSkinRect> nine(9, {5, 5, 1, 1});
    // The first rectangle is the top left piece. Its corner (-4, -4) lies off the texture and is
    // moved to (0, 0), so the first pixel of the result differs from the centre and the far corner
    // checked below.
    nine[0] = {-4, -4, 1, 1};
    s.skin_table["FRAME"] = nine;
    // The same node is painted a third time, and only the table has changed. A composed image kept
    // under the node's text alone would still show the earlier frame here.
    const engine::Image custom = composed(s.paint(node));
    EXPECT_EQ(pixel_at(custom.data, 50, 0, 0), (Pixel{0, 0, 9, 255}));
    EXPECT_EQ(pixel_at(custom.data, 50, 25, 10), (Pixel{5, 5, 9, 255}));
    EXPECT_EQ(pixel_at(custom.data, 50, 49, 19), (Pixel{5, 5, 9, 255}));
}

TEST(SkinPainting, FixedImageFrameAndTintFollowTheState) {
    // 80 x 40 holds two columns and two rows of the 40 x 20 frame. The name selects the
    // MainButtons grid, where Disabled is one column right and one row down, which gives the
    // rectangle from (40, 20) to (80, 40).
    SkinWorld s({{"INTERFACE\\GCMAINBTNS.DDS", rgba_dds(80, 40, coordinates(80, 40))}});
    const auto node = parse_node("  BkImage(\"GCMAINBTNS.DDS\", 0, 0, 40, 20)\n");
    const auto disabled = s.children(s.paint(node, true));
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(s.image(disabled[0]).rect, rect(40, 20, 80, 40));
    EXPECT_FLOAT_EQ(s.image(disabled[0]).color.a, renderer::DISABLED_ALPHA);
    // The paint data keeps the first frame, (0, 0), although the image shows the one at (40, 20).
    // The offset of another state can thus be added to it directly, without taking the current one
    // off first.
    EXPECT_EQ(*s.world.get<DfmSkinPaint>(disabled[0]),
              (DfmSkinPaint{.slices = std::nullopt,
                            .frames = {2, false},
                            .texture_width = 80,
                            .texture_height = 40,
                            .frame_x = 0,
                            .frame_y = 0,
                            .frame_width = 40,
                            .frame_height = 20,
                            .kind = DfmSkinKind::FixedImage,
                            .grid = FixedImageGrid::MainButtons}));
    const auto normal = s.children(s.paint(node));
    EXPECT_EQ(s.image(normal.at(0)).rect, rect(0, 0, 40, 20));
    EXPECT_EQ(s.image(normal.at(0)).color.a, 1.0);

    // A zero size counts as one pixel; a number written as text paints nothing.
    const auto tiny = s.children(s.paint(parse_node("  BkImage(\"GCMAINBTNS.DDS\", 3, 4, 0, 0)\n")));
    EXPECT_EQ(s.image(tiny.at(0)).rect, rect(3, 4, 4, 5));
    EXPECT_TRUE(s.children(s.paint(parse_node("  BkImage(\"GCMAINBTNS.DDS\", \"0\", 0, 40, 20)\n"))).empty());
    // A texture the archive does not have and a name written without quotes leave the control
    // without children, not with an image that has nothing to show.
    EXPECT_TRUE(s.children(s.paint(parse_node("  BkImage(\"MISSING.DDS\", 0, 0, 40, 20)\n"))).empty());
    EXPECT_TRUE(s.children(s.paint(parse_node("  BkImage(GCMAINBTNS, 0, 0, 40, 20)\n"))).empty());
}

TEST(SkinPainting, HorizontalSliceCapsKeepTheirWidthUntilTheControlIsNarrower) {
    // The command reads x 2, y 0, left cap 10, height 8, middle 4, right cap 10. In the texture
    // the pieces follow each other without a gap: 2 to 12, 12 to 16 and 16 to 26.
    SkinWorld s({{"INTERFACE\\BAR.DDS", rgba_dds(40, 8, coordinates(40, 8))}});
    struct Case {
        double width;
        float left, middle, right;
    };
    // The left cap is served first, the right cap gets what remains and the middle takes the rest.
    // At 15 that is 10, then 5, then 0; at 100 it is 10 and 10 with 80 between; at 6 the left cap
    // alone is cut to 6. Three pieces are spawned even when some have no width.
    for (const Case& c : {Case{15, 10, 0, 5}, Case{100, 10, 80, 10}, Case{6, 6, 0, 0}}) {
        const auto pieces = s.children(s.paint(parse_node(fmt::format(
            "  Width = {}\n  Height = 16\n  BkImageHorz(\"BAR.DDS\", 2, 0, 10, 8, 4, 10)\n", c.width))));
        ASSERT_EQ(pieces.size(), 3u);
        const float widths[] = {c.left, c.middle, c.right};
        const float lefts[] = {0, c.left, c.left + c.middle};
        const DfmHorzSegment segments[] = {DfmHorzSegment::Left, DfmHorzSegment::Middle, DfmHorzSegment::Right};
        // The source rectangles stay the same for all three widths. A cap that is cut to 5 or 6
        // pixels is squeezed from its full 10, not cropped.
        const engine::ImageRect sources[] = {rect(2, 0, 12, 8), rect(12, 0, 16, 8), rect(16, 0, 26, 8)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.node(pieces[i]).width, engine::px(widths[i])) << c.width << " piece " << i;
            EXPECT_EQ(s.node(pieces[i]).left, engine::px(lefts[i]));
            EXPECT_EQ(s.node(pieces[i]).height, engine::px(16));
            EXPECT_EQ(*s.world.get<DfmHorzSegment>(pieces[i]), segments[i]);
            EXPECT_EQ(s.image(pieces[i]).rect, sources[i]);
            // Each piece carries the measures of the whole strip, with a frame width of 10 + 4 +
            // 10 = 24. The DfmHorzSegment beside it is what tells the three apart.
            const auto& paint = *s.world.get<DfmSkinPaint>(pieces[i]);
            EXPECT_EQ(paint.slices, (DfmHorzSlices{10, 4, 10, 8}));
            EXPECT_EQ(paint.frame_width, 24);
            EXPECT_EQ(paint.kind, DfmSkinKind::HorizontalSlice);
        }
    }
}

TEST(SyntheticControls, TrackBarFromTexturesOrPlainColours) {
    SkinWorld s({{"INTERFACE\\GCGENERAL\\GCHSBAR.DDS", rgba_dds(40, 16, coordinates(40, 16))},
                 {"INTERFACE\\GCGENERAL\\GCHTHUMB.DDS", rgba_dds(64, 64, coordinates(64, 64))}});
    // The last two arguments are the thumb position in per cent and whether the bar is enabled.
    // Here the bar is disabled, which only the thumb's frame and tint are checked for.
    const auto bar = s.spawn([&](engine::Commands& c, engine::Entity e) {
        renderer::spawn_original_trackbar(c, e, s.context(), 50.0f, false);
    });
    const auto kids = s.children(bar);
    ASSERT_EQ(kids.size(), 4u);
    // The groove is 40 wide and is cut into caps of 8 with 24 between them. The middle piece is
    // held 8 pixels off the right edge, so it stretches with the bar while the caps keep their
    // size.
    EXPECT_EQ(s.image(kids[0]).rect, rect(0, 0, 8, 16));
    EXPECT_EQ(s.image(kids[1]).rect, rect(8, 0, 32, 16));
    EXPECT_EQ(s.node(kids[1]).right, engine::px(8));
    EXPECT_EQ(s.image(kids[2]).rect, rect(32, 0, 40, 16));
    const engine::Entity thumb = kids[3];
    EXPECT_NE(s.world.get<DfmTrackBarThumb>(thumb), nullptr);
    // The 64 x 64 texture holds two by two frames of 32, and Disabled is the lower right one. The
    // position comes from the percentage alone; the margin of -14 then pulls the thumb back to the
    // left.
    EXPECT_EQ(s.image(thumb).rect, rect(32, 32, 64, 64));
    EXPECT_FLOAT_EQ(s.image(thumb).color.a, renderer::DISABLED_ALPHA);
    EXPECT_EQ(s.node(thumb).left, engine::percent(50));
    EXPECT_EQ(s.node(thumb).margin.left, engine::px(-14));
    EXPECT_EQ(s.world.get<DfmSkinPaint>(thumb)->grid, FixedImageGrid::TrackThumb);
    // The pieces are decoration: pointer events have to reach the bar, so none of its four
    // children may be picked.
    for (auto e : kids) EXPECT_EQ(*s.world.get<engine::Pickable>(e), engine::Pickable::ignore());

    // Without the groove texture every track bar falls back to a round thumb.
    SkinWorld bare({{"INTERFACE\\GCGENERAL\\GCHTHUMB.DDS", rgba_dds(64, 64, coordinates(64, 64))}});
    const auto plain = bare.children(bare.spawn([&](engine::Commands& c, engine::Entity e) {
        renderer::spawn_original_trackbar(c, e, bare.context(), 100.0f, true);
    }));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(bare.world.get<engine::ImageNode>(plain[0]), nullptr);
    EXPECT_EQ(bare.node(plain[0]).border_radius, engine::BorderRadius::all(engine::px(2)));
    const auto& knob = bare.node(plain[1]);
    // The round knob carries the same marker as the textured thumb, so code that looks for the
    // thumb by DfmTrackBarThumb finds it in either look.
    EXPECT_NE(bare.world.get<DfmTrackBarThumb>(plain[1]), nullptr);
    EXPECT_EQ(knob.width, engine::px(14));
    EXPECT_EQ(knob.height, engine::px(14));
    EXPECT_EQ(knob.left, engine::percent(100));
    EXPECT_EQ(knob.border_radius, engine::BorderRadius::all(engine::percent(50)));
}

TEST(SyntheticControls, OptionsFormGetsTheNoticeAndPerformanceControls) {
    // The notice belongs in the panel with Tag 0 and the performance controls in the one with Tag
    // 5; both share ComponentId 200. NoTag has that id as well but must stay empty, so a missing
    // Tag may not be read as 0. Inner is there to show that existing children come first.
    const std::string form_text =
        "object FormOptionPlus: TFORM\n"
        "  object Video: GUIPANEL\n    ComponentId = 200\n    Tag = 0\n  end\n"
        "  object Perf: GUIPANEL\n    ComponentId = 200\n    Tag = 5\n"
        "    object Inner: GUIPANEL\n    end\n  end\n"
        "  object NoTag: GUIPANEL\n    ComponentId = 200\n  end\n"
        "end\n";
    const auto spawn = [&](SkinWorld& s, std::string_view path) {
        auto document = yeln_dfm::parse_dfm_document(path, form_text);
        engine::CommandQueue queue;
        engine::Commands commands(s.world, queue);
        const auto root = renderer::spawn_form(commands, *document, true, s.context());
        queue.apply(s.world);
        std::map<std::string, engine::Entity> controls;
        // Only the descendants of this root are collected, so a second form spawned into the same
        // world does not mix with the first. Names serve as keys, which requires them to be unique
        // within the form.
        for (engine::Entity e : s.world.descendants(root))
            if (const auto* c = s.world.get<DfmControl>(e)) controls[c->name] = e;
        return controls;
    };
    SkinWorld s({{"INTERFACE\\GCGENERAL\\GCCHECK.DDS", rgba_dds(22, 66, coordinates(22, 66))}});
    auto controls = spawn(s, "interface\\formoptionplus.dfm");

    const auto warning = controls.at("WindowModeRestartWarning");
    EXPECT_EQ(s.world.parent(warning), controls.at("Video"));
    EXPECT_EQ(s.world.get<DfmControl>(warning)->component_id, 9053u);
    const auto notice = s.children(warning);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(s.world.get<DfmCaption>(notice[0])->color, pack_caption_color(255, 70, 70, 255));

    // After the host's own objects, in their order.
    const auto perf = s.children(controls.at("Perf"));
    const std::vector<std::string> order = {"Inner", "ShowFpsCheckbox", "ShowFpsLabel", "FpsCapLabel",
                                            "FpsCapComboBox"};
    ASSERT_EQ(perf.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(s.world.get<DfmControl>(perf[i])->name, order[i]);
    const auto box = s.children(controls.at("ShowFpsCheckbox"));
    ASSERT_EQ(box.size(), 1u);
    // The 22 x 66 texture gives three stacked frames of 22 x 22, and an unticked, idle box shows
    // the first.
    EXPECT_EQ(s.world.get<DfmSkinPaint>(box[0])->frames, (FixedImageFrames{3, false}));
    EXPECT_EQ(s.world.get<DfmSkinPaint>(box[0])->grid, FixedImageGrid::CheckBox);
    EXPECT_EQ(s.image(box[0]).rect, rect(0, 0, 22, 22));
    EXPECT_TRUE(s.world.get<DfmButton>(controls.at("ShowFpsCheckbox"))->allow_all_up);
    // Its words are its caption: a click on them ticks it.
    EXPECT_EQ(s.world.get<yeln_dfm_client::widget::DfmCaptionFor>(controls.at("ShowFpsLabel"))->control,
              "ShowFpsCheckbox");
    const auto list_text = s.children(controls.at("FpsCapComboBox"));
    ASSERT_EQ(list_text.size(), 1u);
    EXPECT_EQ(s.world.get<engine::Text>(list_text[0])->text, "30 FPS");
    EXPECT_TRUE(s.children(controls.at("NoTag")).empty());

    // Without the check texture the options form works without them; another
    // form never gets them.
    SkinWorld bare({});
    auto without = spawn(bare, "INTERFACE\\FORMOPTIONPLUS.DFM");
    EXPECT_FALSE(without.contains("ShowFpsCheckbox"));
    EXPECT_TRUE(without.contains("WindowModeRestartWarning"));
    // This world does have the check texture, and the text still calls its object FormOptionPlus.
    // Only the path differs, so the path decides which form gets the extra controls. The two calls
    // above also show that its letter case does not matter.
    auto other = spawn(s, "INTERFACE\\FORMOPTION.DFM");
    EXPECT_FALSE(other.contains("WindowModeRestartWarning"));
    EXPECT_FALSE(other.contains("ShowFpsCheckbox"));
}

TEST(SyntheticControls, SpawnedTrackBarsPlaceTheirThumbAndRootsGetTheirSkin) {
    // No track bar textures are supplied, so the bars below use the plain knob, whose position is
    // set in the same way.
    SkinWorld s({{"INTERFACE\\FRAME.DDS", rgba_dds(6, 6, coordinates(6, 6))}});
    auto document = yeln_dfm::parse_dfm_document(
        "INTERFACE\\FORMTRACK.DFM",
        "object FormTrack: TFORM\n  Width = 40\n  Height = 30\n  BkImage9(\"FRAME.DDS\", 0, 0, 2, 2, 2, 2, 2, 2)\n"
        "  object Half: GUITRACKBAR\n    Min = 10\n    Max = 20\n    Position = 15\n  end\n"
        "  object Flat: GUITRACKBAR\n    Min = 5\n    Max = 5\n    Position = 9\n  end\n"
        "  object Over: GUITRACKBAR\n    Position = 250\n  end\n"
        "end\n");
    engine::CommandQueue queue;
    engine::Commands commands(s.world, queue);
    const auto root = renderer::spawn_form(commands, *document, true, s.context());
    queue.apply(s.world);

    const auto root_children = s.children(root);
    ASSERT_FALSE(root_children.empty());
    // The skin has to be the first child of the root: later siblings are drawn over earlier ones,
    // and the form's own objects must not be hidden behind the background.
    const auto* frame = s.world.get<engine::ImageNode>(root_children[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(s.images.get(frame->image)->width, 40u);

    std::map<std::string, float> thumb_at;
    for (engine::Entity e : s.world.descendants(root)) {
        if (!s.world.get<DfmTrackBarThumb>(e)) continue;
        // The thumb has no name of its own, so it is listed under its parent, which must be the
        // track bar itself.
        thumb_at[s.world.get<DfmControl>(*s.world.parent(e))->name] = s.node(e).left.value;
    }
    // Half is (15 - 10) / (20 - 10), or 50 per cent. Flat has an empty range, where the same
    // division would be by zero, and rests at 0. Over lies beyond its range and stops at 100.
    EXPECT_EQ(thumb_at, (std::map<std::string, float>{{"Half", 50}, {"Flat", 0}, {"Over", 100}}));
}
