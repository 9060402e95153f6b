// Headless UI renders on the offscreen window, captured with screenshots and
// compared with tolerance against values computed here.

#include "engine/gpu/live_objects.hpp"
#include "engine/log/log.hpp"
#include "engine/render/render.hpp"
#include "engine/text/plugin.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace draw_test {

using namespace engine;

constexpr std::uint32_t W = 64;
constexpr std::uint32_t H = 48;

float to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float to_srgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
// An sRGB-encoded component as the surface stores it.
int byte_of(float srgb) {
    return static_cast<int>(std::lround(std::clamp(srgb, 0.0f, 1.0f) * 255.0f));
}
// Blends in linear light, as the sRGB surface does.
glm::ivec3 blend(glm::vec3 src_srgb, float alpha, glm::vec3 dst_srgb) {
    glm::ivec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = byte_of(to_srgb(to_linear(src_srgb[i]) * alpha + to_linear(dst_srgb[i]) * (1.0f - alpha)));
    return out;
}
glm::ivec3 rgb(float r, float g, float b) {
    return {byte_of(r), byte_of(g), byte_of(b)};
}

struct Shot {
    Image image;
    glm::ivec3 at(std::uint32_t x, std::uint32_t y) const {
        const auto* p = &image.data[(std::size_t{y} * image.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

::testing::AssertionResult near(glm::ivec3 got, glm::ivec3 want, int tol = 2) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
                   << want.g << "," << want.b << ")";
    return ::testing::AssertionSuccess();
}

#define EXPECT_PX(shot, x, y, want) EXPECT_TRUE(near((shot).at(x, y), want)) << "at " << (x) << "," << (y)

// The whole UI plugin on the offscreen window. Nodes are absolute roots
// placed by layout; a few cases (fractional clips, a per-node scale) place
// ComputedNode by hand, which layout leaves alone. No camera draws the
// window unless a test adds one: the UI clears it to ClearColor.
// Each case draws on both back ends against the same expected pixels; Vulkan
// runs with the validation layers and fails on any message.
struct Draw : ::testing::TestWithParam<gpu::Backend> {
    App app;
    std::uint32_t next_stack = 1000;  // hand-placed nodes draw after the laid-out ones
    log::Capture validation_log{log::Filter(log::Level::Warn)};

    void SetUp() override {
        ::setenv("YELN_VULKAN_VALIDATION", "1", 1);
        Window win;
        win.resolution = WindowResolution(static_cast<float>(W), static_cast<float>(H));
        app.add_plugins(InputPlugin{},
                        WindowPlugin{.primary_window = win, .backend = WindowBackend::Offscreen},
                        TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{.backends = gpu::Backends{GetParam()}},
                        UiPlugin{});
        app.insert_resource(ClearColor{{0, 0, 0, 1}});
    }
    void TearDown() override {
        EXPECT_EQ(validation_log.count_containing("Vulkan validation"), 0u) << "Vulkan validation reported problems";
        if (const auto* adapter = w().get_resource<RenderAdapter>())
            EXPECT_EQ(adapter->info.backend, GetParam()) << adapter->info.fallback_reason;
    }
    // Why this case cannot run here.
    std::optional<std::string> unavailable() {
        if (!has_window()) return std::string("no offscreen window here");
        if (auto why = gpu::probe_backend(GetParam())) return std::string("no Vulkan device here: ") + *why;
        return std::nullopt;
    }
    bool has_window() { return app.world().contains_resource<PrimaryGlContext>(); }
    World& w() { return app.world(); }
    Assets<Image>& images() { return *w().get_resource_mut<Assets<Image>>(); }

    static Node absolute(glm::vec2 min, glm::vec2 size) {
        Node n;
        n.position_type = PositionType::Absolute;
        n.left = px(min.x);
        n.top = px(min.y);
        n.width = px(size.x);
        n.height = px(size.y);
        return n;
    }
    // A root whose border box spans [min, min + size) in (scale 1) pixels.
    template <class... C>
    Entity node(glm::vec2 min, glm::vec2 size, C&&... extra) {
        return w().spawn(absolute(min, size), std::forward<C>(extra)...);
    }
    // Placed by hand: layout does not touch nodes without Node.
    template <class... C>
    Entity placed(glm::vec2 min, ComputedNode cn, C&&... extra) {
        cn.stack_index = next_stack++;
        glm::vec2 centre = min + cn.size * 0.5f;
        return w().spawn(cn, UiGlobalTransform{.translation = centre}, std::forward<C>(extra)...);
    }
    Shot shot() {
        std::optional<Image> img;
        request_screenshot(w(), [&](Image i) { img = std::move(i); });
        EXPECT_TRUE(app.update());
        if (!img) {
            ADD_FAILURE() << "no screenshot";
            return {Image::new_target(W, H)};
        }
        EXPECT_EQ(img->width, W);
        EXPECT_EQ(img->height, H);
        return {std::move(*img)};
    }
    const RenderStats& stats() { return *w().get_resource<RenderStats>(); }
};

INSTANTIATE_TEST_SUITE_P(Backends, Draw, ::testing::Values(gpu::Backend::Gl, gpu::Backend::Vulkan),
                         [](const ::testing::TestParamInfo<gpu::Backend>& info) {
                             return std::string(gpu::backend_name(info.param));
                         });

#define REQUIRE_WINDOW()                                        \
    do {                                                        \
        if (auto why = unavailable()) GTEST_SKIP() << *why;     \
    } while (0)

TEST_P(Draw, BackgroundsFillExactPixelRectsAndStackInOrder) {
    REQUIRE_WINDOW();
    // Without nodes the UI adds nothing to the frame.
    ASSERT_TRUE(app.update());
    EXPECT_EQ(stats().draw_calls, 0u);

    node({8, 4}, {20, 10}, BackgroundColor{{0.5, 0.5, 0.5, 1}});
    node({30, 40}, {1, 1}, BackgroundColor{{128 / 255.0, 37 / 255.0, 200 / 255.0, 1}});
    // The blue node is spawned later but stacked lower: the red one covers it.
    auto high = node({45, 25}, {10, 10}, BackgroundColor{{1, 0, 0, 1}}, ZIndex{1});
    auto low = node({40, 20}, {10, 10}, BackgroundColor{{0, 0, 1, 1}}, ZIndex{0});
    auto s = shot();
    EXPECT_TRUE(near(s.at(8, 4), {128, 128, 128}, 1));
    // Colours made from bytes come back as those bytes.
    EXPECT_EQ(s.at(30, 40), glm::ivec3(128, 37, 200));
    EXPECT_PX(s, 27, 13, rgb(0.5f, 0.5f, 0.5f));
    for (auto [x, y] : {std::pair{7u, 4u}, {28u, 4u}, {8u, 3u}, {8u, 14u}, {27u, 14u}, {0u, 0u}})
        EXPECT_PX(s, x, y, rgb(0, 0, 0));
    EXPECT_PX(s, 41, 21, rgb(0, 0, 1));
    EXPECT_PX(s, 47, 27, rgb(1, 0, 0));  // overlap
    EXPECT_PX(s, 54, 34, rgb(1, 0, 0));
    EXPECT_PX(s, 55, 35, rgb(0, 0, 0));
    // Untextured quads batch into one draw: four quads, eight triangles.
    EXPECT_EQ(stats().draw_calls, 1u);
    EXPECT_EQ(stats().triangles, 8u);

    w().insert(low, ZIndex{2});
    s = shot();
    EXPECT_PX(s, 47, 27, rgb(0, 0, 1));
    // Hidden and empty nodes draw nothing.
    w().insert(high, Visibility::Hidden);
    w().get_mut<Node>(low).write().width = px(0);
    s = shot();
    EXPECT_PX(s, 47, 27, rgb(0, 0, 0));
    EXPECT_PX(s, 52, 32, rgb(0, 0, 0));
}

TEST_P(Draw, SemiTransparentNodesBlendInLinearLight) {
    REQUIRE_WINDOW();
    node({0, 0}, {32, 32}, BackgroundColor{{1, 1, 1, 1}});
    node({4, 4}, {16, 16}, BackgroundColor{{0, 0, 0, 0.5}});
    node({10, 10}, {16, 16}, BackgroundColor{{1, 0, 0, 0.25}});
    auto s = shot();
    auto half_black = blend({0, 0, 0}, 0.5f, {1, 1, 1});
    EXPECT_PX(s, 5, 5, half_black);
    EXPECT_NEAR(s.at(5, 5).r, 188, 2);
    EXPECT_PX(s, 12, 12, blend({1, 0, 0}, 0.25f, glm::vec3(half_black) / 255.0f));
    EXPECT_PX(s, 24, 24, blend({1, 0, 0}, 0.25f, {1, 1, 1}));
}

TEST_P(Draw, BorderRingHasItsColourAndFourWidths) {
    REQUIRE_WINDOW();
    // Border left 1, right 2, top 3, bottom 4 around a blue inside.
    Node ring = absolute({10, 10}, {20, 20});
    ring.border = UiRect::px(1, 2, 3, 4);
    w().spawn(ring, BackgroundColor{{0, 0, 1, 1}}, BorderColor{{1, 0, 0, 1}});
    Node hollow = absolute({40, 10}, {10, 10});
    hollow.border = UiRect::all(px(2));
    w().spawn(hollow, BorderColor{{0, 1, 0, 1}});
    auto s = shot();
    const auto red = rgb(1, 0, 0), blue = rgb(0, 0, 1), black = rgb(0, 0, 0), green = rgb(0, 1, 0);
    EXPECT_PX(s, 10, 15, red);
    EXPECT_PX(s, 11, 15, blue);
    EXPECT_PX(s, 28, 15, red);
    EXPECT_PX(s, 27, 15, blue);
    EXPECT_PX(s, 15, 12, red);
    EXPECT_PX(s, 15, 13, blue);
    EXPECT_PX(s, 15, 26, red);
    EXPECT_PX(s, 15, 25, blue);
    EXPECT_PX(s, 9, 15, black);
    EXPECT_PX(s, 30, 15, black);
    // Without a background the inside of the ring stays clear.
    EXPECT_PX(s, 41, 15, green);
    EXPECT_PX(s, 42, 15, black);
    EXPECT_PX(s, 45, 15, black);
    EXPECT_PX(s, 48, 15, green);
}

TEST_P(Draw, RoundedCornersLeaveTheCornerClear) {
    REQUIRE_WINDOW();
    Node rounded = absolute({10, 10}, {20, 20});
    rounded.border_radius = {px(8), px(8), px(0), percent(40)};  // 40% of 20
    w().spawn(rounded, BackgroundColor{{1, 1, 1, 1}});
    auto s = shot();
    const auto white = rgb(1, 1, 1), black = rgb(0, 0, 0);
    EXPECT_PX(s, 10, 10, black);  // top left
    EXPECT_PX(s, 29, 10, black);  // top right
    EXPECT_PX(s, 10, 29, black);  // bottom left
    EXPECT_PX(s, 29, 29, white);  // bottom right has no radius
    EXPECT_PX(s, 20, 10, white);  // edge between the corners
    EXPECT_PX(s, 10, 20, white);
    EXPECT_PX(s, 13, 13, white);  // inside the corner's arc
    EXPECT_PX(s, 20, 20, white);
}

// A 4x2 image: top row red, green, blue, white; bottom row black, yellow,
// cyan, magenta.
Image test_image() {
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 0,   255, 0, 255, 0, 0,   255, 255, 255, 255, 255, 255,
                                    0,   0, 0, 255, 255, 255, 0, 255, 0, 255, 255, 255, 255, 0,   255, 255};
    Image img = Image::from_rgba8(4, 2, std::move(px));
    img.sampler = gpu::SamplerDescriptor{.label = "nearest"};
    return img;
}

TEST_P(Draw, ImagesAreTintedCutByASourceRectAndFlipped) {
    REQUIRE_WINDOW();
    auto image = images().add(test_image());
    struct Case {
        const char* name;
        std::optional<ImageRect> rect;
        bool flip_x, flip_y;
        gpu::Color tint;
        // The 4x2 grid of cells the 16x8 node shows, sRGB.
        std::array<glm::vec3, 8> want;
    };
    const glm::vec3 R{1, 0, 0}, G{0, 1, 0}, B{0, 0, 1}, Wh{1, 1, 1}, K{0, 0, 0}, Y{1, 1, 0}, C{0, 1, 1},
        M{1, 0, 1};
    const Case cases[] = {
        {"whole", std::nullopt, false, false, {1, 1, 1, 1}, {R, G, B, Wh, K, Y, C, M}},
        {"tinted",
         std::nullopt,
         false,
         false,
         {0.5, 1, 0, 1},
         {glm::vec3{0.5, 0, 0}, glm::vec3{0, 1, 0}, K, glm::vec3{0.5, 1, 0}, K, glm::vec3{0.5, 1, 0},
          glm::vec3{0, 1, 0}, glm::vec3{0.5, 0, 0}}},
        {"flip x", std::nullopt, true, false, {1, 1, 1, 1}, {Wh, B, G, R, M, C, Y, K}},
        {"flip y", std::nullopt, false, true, {1, 1, 1, 1}, {K, Y, C, M, R, G, B, Wh}},
        // Columns 1..3 of the top row, stretched over the node's width.
        {"rect", ImageRect{{1, 0}, {3, 1}}, false, false, {1, 1, 1, 1}, {G, G, B, B, G, G, B, B}},
        {"rect flipped", ImageRect{{1, 0}, {3, 1}}, true, true, {1, 1, 1, 1}, {B, B, G, G, B, B, G, G}},
    };
    ImageNode in(image);
    auto e = node({8, 8}, {16, 8}, in);
    ASSERT_TRUE(app.update());  // uploads the image
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& n = w().get_mut<ImageNode>(e).write();
        n.rect = c.rect;
        n.flip_x = c.flip_x;
        n.flip_y = c.flip_y;
        n.color = c.tint;
        auto s = shot();
        for (std::uint32_t cy = 0; cy < 2; ++cy)
            for (std::uint32_t cx = 0; cx < 4; ++cx) {
                glm::vec3 want = c.want[cy * 4 + cx];
                // Cell centres (each cell is 4x4 pixels).
                EXPECT_PX(s, 8 + cx * 4 + 1, 8 + cy * 4 + 1, rgb(want.r, want.g, want.b));
                EXPECT_PX(s, 8 + cx * 4 + 2, 8 + cy * 4 + 2, rgb(want.r, want.g, want.b));
            }
        EXPECT_PX(s, 7, 9, rgb(0, 0, 0));
        EXPECT_PX(s, 24, 9, rgb(0, 0, 0));
    }
    // The pixels stay readable on the CPU unless the image says otherwise.
    EXPECT_EQ(images().get(image.id())->data.size(), 4u * 2u * 4u);
}

TEST_P(Draw, AnImageNotLoadedYetDrawsNothing) {
    REQUIRE_WINDOW();
    auto later = images().reserve_handle();
    node({0, 0}, {16, 16}, BackgroundColor{{0, 0, 1, 1}}, ImageNode(later));
    auto s = shot();
    EXPECT_PX(s, 8, 8, rgb(0, 0, 1));
    ASSERT_TRUE(images().insert(later.id(), Image::solid(255, 0, 0)));
    s = shot();
    EXPECT_PX(s, 8, 8, rgb(1, 0, 0));
}

// As a name plate does over a stream of passing monsters: each frame a node
// shows an image of its own, and the last one goes with its node and image.
// Only what is still shown keeps a texture on the GPU.
TEST_P(Draw, ImagesThatComeAndGoLeaveNoTexturesBehind) {
    REQUIRE_WINDOW();
    ASSERT_TRUE(app.update());
    const std::uint64_t before = gpu::live_textures();
    std::optional<Entity> shown;
    for (std::uint8_t i = 0; i < 40; ++i) {
        if (shown) w().despawn(*shown);
        shown = node({0, 0}, {8, 8}, ImageNode(images().add(Image::solid(i, 0, 255))));
        ASSERT_TRUE(app.update());
    }
    auto s = shot();
    EXPECT_PX(s, 4, 4, rgb(39 / 255.0f, 0, 1));
    EXPECT_LE(gpu::live_textures(), before + 2) << "textures of images long gone are still alive";
}

// A 6x6 frame: 2-pixel corners (red top left, yellow top right, magenta
// bottom left, cyan bottom right), green top/bottom edges, blue left/right
// edges and a white centre.
Image frame_image() {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool ex = x < 2 || x >= 4, ey = y < 2 || y >= 4;
            glm::u8vec3 corner = y < 2 ? (x < 2 ? glm::u8vec3(255, 0, 0) : glm::u8vec3(255, 255, 0))
                                       : (x < 2 ? glm::u8vec3(255, 0, 255) : glm::u8vec3(0, 255, 255));
            glm::u8vec3 c = ex && ey ? corner
                            : ey     ? glm::u8vec3(0, 255, 0)
                            : ex     ? glm::u8vec3(0, 0, 255)
                                     : glm::u8vec3(255, 255, 255);
            px.insert(px.end(), {c.r, c.g, c.b, 255});
        }
    Image img = Image::from_rgba8(6, 6, std::move(px));
    img.sampler = gpu::SamplerDescriptor{.label = "nearest"};
    return img;
}

TEST_P(Draw, NineSliceKeepsCornersAndStretchesEdges) {
    REQUIRE_WINDOW();
    auto image = images().add(frame_image());
    ImageNode in(image);
    in.image_mode = NodeImageMode::Sliced;
    in.slicer = TextureSlicer{2, 2, 2, 2, true};
    node({2, 2}, {30, 20}, in);
    ImageNode hollow = in;
    hollow.slicer.draw_center = false;
    node({40, 2}, {2, 2}, BackgroundColor{{0.5, 0.5, 0.5, 1}}, hollow);
    node({46, 2}, {10, 10}, BackgroundColor{{0.5, 0.5, 0.5, 1}}, hollow);
    // Scale factor 2: corners take 4 physical pixels.
    placed({36, 20}, ComputedNode{.size = {20, 20}, .inverse_scale_factor = 0.5f}, in);
    auto s = shot();
    const auto red = rgb(1, 0, 0), green = rgb(0, 1, 0), blue = rgb(0, 0, 1), white = rgb(1, 1, 1);
    // Big: corners stay 2x2, edges stretch.
    EXPECT_PX(s, 2, 2, red);
    EXPECT_PX(s, 3, 3, red);
    const auto yellow = rgb(1, 1, 0), magenta = rgb(1, 0, 1), cyan = rgb(0, 1, 1),
               grey = rgb(0.5f, 0.5f, 0.5f);
    EXPECT_PX(s, 31, 21, cyan);
    EXPECT_PX(s, 30, 20, cyan);
    EXPECT_PX(s, 30, 3, yellow);
    EXPECT_PX(s, 3, 20, magenta);
    EXPECT_PX(s, 4, 2, green);
    EXPECT_PX(s, 29, 3, green);
    EXPECT_PX(s, 16, 20, green);
    EXPECT_PX(s, 2, 4, blue);
    EXPECT_PX(s, 31, 19, blue);
    EXPECT_PX(s, 4, 4, white);
    EXPECT_PX(s, 29, 19, white);
    // Small (2x2, smaller than two corners): every corner shrinks evenly to
    // one pixel.
    EXPECT_PX(s, 40, 2, red);
    EXPECT_PX(s, 41, 2, yellow);
    EXPECT_PX(s, 40, 3, magenta);
    EXPECT_PX(s, 41, 3, cyan);
    // Without its centre the frame shows what lies below.
    EXPECT_PX(s, 50, 6, grey);
    EXPECT_PX(s, 50, 2, green);
    // Scaled: 4-pixel corners.
    EXPECT_PX(s, 36, 20, red);
    EXPECT_PX(s, 39, 23, red);
    EXPECT_PX(s, 40, 20, green);
    EXPECT_PX(s, 36, 24, blue);
    EXPECT_PX(s, 40, 24, white);
    EXPECT_PX(s, 55, 39, cyan);
    EXPECT_PX(s, 52, 36, cyan);
    EXPECT_PX(s, 51, 36, green);
    EXPECT_PX(s, 51, 35, white);
}

TEST_P(Draw, ClipsCutQuadsLikePickingDoes) {
    REQUIRE_WINDOW();
    auto image = images().add(test_image());
    // An image in an overflow-clip parent, sticking out to its left, is cut
    // to its right half and keeps its texels where they were.
    Node frame = absolute({10, 10}, {10, 8});
    frame.overflow = Overflow::clip();
    auto parent = w().spawn(frame);
    auto child = w().spawn(absolute({-6, 0}, {16, 8}), ImageNode(image), ChildOf{parent});
    // Fractional clips (hand-placed: layout rounds to whole pixels).
    placed({30, 0}, ComputedNode{.size = {20, 40}}, CalculatedClip{UiClipRect{{35.5f, 5}, {45, 30}}},
           BackgroundColor{{1, 1, 1, 1}});
    placed({0, 30}, ComputedNode{.size = {8, 8}}, CalculatedClip{UiClipRect{{50, 50}, {60, 60}}},
           BackgroundColor{{1, 1, 1, 1}});
    auto s = shot();
    ASSERT_TRUE(w().get<CalculatedClip>(child));
    EXPECT_EQ(w().get<CalculatedClip>(child)->clip, (UiClipRect{{10, 10}, {20, 18}}));
    const auto black = rgb(0, 0, 0), white = rgb(1, 1, 1);
    EXPECT_PX(s, 9, 11, black);
    EXPECT_PX(s, 10, 11, rgb(0, 1, 0));  // column 1 of the image spans x 8..12
    EXPECT_PX(s, 12, 11, rgb(0, 0, 1));
    EXPECT_PX(s, 19, 11, rgb(1, 1, 1));
    EXPECT_PX(s, 19, 17, rgb(1, 0, 1));
    EXPECT_PX(s, 20, 11, black);
    // The clip decides the same pixels that picking's contains() accepts.
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 30; x < 50; ++x) {
            UiClipRect c{{35.5f, 5}, {45, 30}};
            bool in = c.contains({x + 0.5f, y + 0.5f});
            ASSERT_TRUE(near(s.at(x, y), in ? white : black)) << x << "," << y;
        }
    EXPECT_PX(s, 4, 34, black);
}

TEST_P(Draw, TextDrawsInsideItsBoxOnly) {
    REQUIRE_WINDOW();
    struct Case {
        const char* name;
        std::string text;
    };
    // Latin from the default face, CJK from the fallback faces.
    const Case cases[] = {{"latin", "Hig"}, {"cjk", "\xe4\xbd\xa0\xe5\xa5\xbd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t(c.text);
        t.color = {1, 1, 0, 1};
        t.font_size = 16;
        Node n;
        n.position_type = PositionType::Absolute;
        n.left = px(10);
        n.top = px(10);
        n.padding = UiRect::all(px(2));
        auto e = w().spawn(n, t);
        auto s = shot();
        ASSERT_TRUE(w().get<ComputedTextLayout>(e));
        ASSERT_FALSE(w().get<ComputedTextLayout>(e)->layout.glyphs.empty());
        glm::vec2 size = w().get<ComputedNode>(e)->size;
        ASSERT_GT(size.x, 4.0f);
        int inside = 0, outside = 0;
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                auto p = s.at(x, y);
                bool lit = p.r > 40 || p.g > 40;
                bool in = x >= 10 && y >= 10 && x < 10 + size.x && y < 10 + size.y;
                if (lit) {
                    (in ? inside : outside)++;
                    EXPECT_LE(std::abs(p.r - p.g), 40) << "text is tinted yellow at " << x << "," << y;
                }
                EXPECT_LT(p.b, 10);
            }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
        // The atlas went to the GPU and is clean.
        EXPECT_TRUE(w().get_resource_mut<text::FontAtlasSet>()->dirty_atlases().empty());
        w().despawn(e);
    }
}

// A flat colour times the uv gradient: red follows u, green follows v.
struct GradientMaterial {
    glm::vec4 color{1.0f};
    static UiMaterialInfo info() {
        UiMaterialInfo i;
        i.name = "test::GradientMaterial";
        i.fragment_module = "test::gradient";
        i.bindings = {MaterialBinding::uniform(0, 16)};
        i.modules = {{"test::gradient",
                      "#import engine::ui_material\n"
                      "layout(std140, binding = BINDING(1, 0)) uniform Gradient { vec4 color; } gradient;\n"
                      "void main() { frag_color = gradient.color * vec4(ui_uv, 1.0, 1.0) * "
                      "vec4(1.0, 1.0, 1.0, ui_corner_coverage()); }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const { v.uniform(0, color); }
};

struct BrokenMaterial {
    static UiMaterialInfo info() {
        UiMaterialInfo i;
        i.name = "test::BrokenMaterial";
        i.fragment_module = "test::broken";
        i.modules = {{"test::broken", "#import engine::ui_material\nvoid main() { frag_color = nope; }\n"}};
        return i;
    }
    void bind(MaterialValues&) const {}
};

// Samples a required texture.
struct TexturedMaterial {
    Handle<Image> image;
    static UiMaterialInfo info() {
        UiMaterialInfo i;
        i.name = "test::TexturedMaterial";
        i.fragment_module = "test::textured";
        i.bindings = {MaterialBinding::texture(0, true), MaterialBinding::sampler(1)};
        i.modules = {{"test::textured",
                      "#import engine::ui_material\n"
                      "layout(binding = BINDING(1, 0)) uniform sampler2D tex;\n"
                      "void main() { frag_color = texture(tex, ui_uv); }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const { v.texture(0, image); }
};

TEST_P(Draw, UiMaterialsGetTheirUniformsAndTheQuadUv) {
    app.add_plugins(UiMaterialPlugin<GradientMaterial>{}, UiMaterialPlugin<BrokenMaterial>{},
                    UiMaterialPlugin<TexturedMaterial>{});
    REQUIRE_WINDOW();
    log::Capture logs;
    auto& mats = *w().get_resource_mut<Assets<GradientMaterial>>();
    auto h = mats.add(GradientMaterial{{1, 1, 0, 1}});
    node({0, 0}, {32, 32}, MaterialNode<GradientMaterial>{h});
    auto broken = w().get_resource_mut<Assets<BrokenMaterial>>()->add(BrokenMaterial{});
    node({40, 0}, {8, 8}, BackgroundColor{{0, 0, 1, 1}}, MaterialNode<BrokenMaterial>{broken});
    auto later = images().reserve_handle();
    auto textured = w().get_resource_mut<Assets<TexturedMaterial>>()->add(TexturedMaterial{later});
    node({40, 20}, {8, 8}, MaterialNode<TexturedMaterial>{textured});
    auto s = shot();
    // Output is linear: the gradient in linear light, encoded by the surface.
    auto want = [](float u, float v) { return rgb(to_srgb(u), to_srgb(v), 0); };
    EXPECT_PX(s, 0, 0, want(0.5f / 32, 0.5f / 32));
    EXPECT_PX(s, 16, 8, want(16.5f / 32, 8.5f / 32));
    EXPECT_PX(s, 31, 31, want(31.5f / 32, 31.5f / 32));
    // A material that does not compile draws nothing but the frame goes on.
    EXPECT_PX(s, 44, 4, rgb(0, 0, 1));
    // A required texture that is not there yet: nothing.
    EXPECT_PX(s, 44, 24, rgb(0, 0, 0));

    // New values are written into the same block.
    mats.get_mut(h.id())->color = {0, 1, 0, 1};
    ASSERT_TRUE(images().insert(later.id(), Image::solid(255, 0, 255)));
    s = shot();
    EXPECT_PX(s, 31, 31, rgb(0, to_srgb(31.5f / 32), 0));
    EXPECT_PX(s, 44, 24, rgb(1, 0, 1));
    // The broken shader was reported once, not every frame.
    EXPECT_EQ(logs.count_containing("test::BrokenMaterial"), 1u);
}

// Reads its colour from a storage buffer (a palette shared by many nodes).
struct PaletteMaterial {
    Handle<ShaderStorageBuffer> palette;
    std::uint32_t index = 0;
    static UiMaterialInfo info() {
        UiMaterialInfo i;
        i.name = "test::PaletteMaterial";
        i.fragment_module = "test::palette";
        i.bindings = {MaterialBinding::uniform(0, 16), MaterialBinding::storage(1)};
        i.modules = {{"test::palette",
                      "#import engine::ui_material\n"
                      "layout(std140, binding = BINDING(1, 0)) uniform Pick { uvec4 index; } pick;\n"
                      "layout(std430, binding = BINDING(1, 1)) readonly buffer Palette { vec4 colors[]; } palette;\n"
                      "void main() { frag_color = palette.colors[pick.index.x]; }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const {
        v.uniform(0, glm::uvec4(index, 0, 0, 0));
        v.storage(1, palette);
    }
};

ShaderStorageBuffer palette_of(std::initializer_list<glm::vec4> colors) {
    ShaderStorageBuffer b;
    for (const auto& c : colors) append_bytes(b.data, c);
    return b;
}

TEST_P(Draw, UiMaterialsBindStorageBuffersAndFollowTheirRewrites) {
    app.add_plugins(UiMaterialPlugin<PaletteMaterial>{});
    REQUIRE_WINDOW();
    auto palette = w().get_resource_mut<Assets<ShaderStorageBuffer>>()->add(palette_of({{1, 0, 0, 1}, {0, 0, 1, 1}}));
    auto& mats = *w().get_resource_mut<Assets<PaletteMaterial>>();
    node({0, 0}, {8, 8}, MaterialNode<PaletteMaterial>{mats.add(PaletteMaterial{palette, 0})});
    node({16, 0}, {8, 8}, MaterialNode<PaletteMaterial>{mats.add(PaletteMaterial{palette, 1})});
    auto s = shot();
    EXPECT_PX(s, 4, 4, rgb(1, 0, 0));
    EXPECT_PX(s, 20, 4, rgb(0, 0, 1));
    // Same size: written in place. Larger: a new buffer, and the groups follow.
    *w().get_resource_mut<Assets<ShaderStorageBuffer>>()->get_mut(palette.id()) = palette_of({{0, 1, 0, 1}, {1, 1, 0, 1}});
    s = shot();
    EXPECT_PX(s, 4, 4, rgb(0, 1, 0));
    EXPECT_PX(s, 20, 4, rgb(1, 1, 0));
    *w().get_resource_mut<Assets<ShaderStorageBuffer>>()->get_mut(palette.id()) =
        palette_of({{1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}});
    s = shot();
    EXPECT_PX(s, 4, 4, rgb(1, 0, 1));
    EXPECT_PX(s, 20, 4, rgb(0, 1, 1));
}

TEST_P(Draw, ARenderTargetDrawnThisFrameShowsInAnImageNode) {
    REQUIRE_WINDOW();
    auto portrait = images().add(Image::new_target(16, 16));
    Camera cam;
    cam.target = RenderTarget::to_image(portrait);
    cam.clear_color = ClearColorConfig::custom({0, 1, 0, 1});
    auto c = w().spawn(cam, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5));
    node({4, 4}, {16, 16}, ImageNode(portrait));
    auto s = shot();
    EXPECT_PX(s, 10, 10, rgb(0, 1, 0));
    EXPECT_PX(s, 30, 30, rgb(0, 0, 0));
    // The same frame's picture, not the last one.
    w().get_mut<Camera>(c).write().clear_color = ClearColorConfig::custom({1, 0, 0, 1});
    s = shot();
    EXPECT_PX(s, 10, 10, rgb(1, 0, 0));
}

TEST_P(Draw, TheUiDrawsOverTheWindowCamera) {
    REQUIRE_WINDOW();
    Camera cam;
    cam.clear_color = ClearColorConfig::custom({0, 0, 1, 1});
    w().spawn(cam, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5));
    node({0, 0}, {8, 8}, BackgroundColor{{1, 0, 0, 0.5}});
    auto s = shot();
    EXPECT_PX(s, 4, 4, blend({1, 0, 0}, 0.5f, {0, 0, 1}));
    EXPECT_PX(s, 20, 20, rgb(0, 0, 1));
}

}  // namespace draw_test

namespace draw_test {

// The whole UI: layout places the nodes, drawing follows what it computed.
TEST(UiDrawWithLayout, NestedNodesWithSlicedAndTintedImagesAndText) {
    App app;
    Window win;
    win.resolution = WindowResolution(static_cast<float>(W), static_cast<float>(H));
    app.add_plugins(InputPlugin{}, WindowPlugin{.primary_window = win, .backend = WindowBackend::Offscreen},
                    TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{}, UiPlugin{});
    auto& w = app.world();
    if (!w.contains_resource<PrimaryGlContext>()) GTEST_SKIP() << "no offscreen GL window here";
    w.insert_resource(ClearColor{{0, 0, 0, 1}});
    auto& images = *w.get_resource_mut<Assets<Image>>();
    auto frame = images.add(frame_image());
    auto white = images.add(Image::solid(255, 255, 255));

    Node root;
    root.position_type = PositionType::Absolute;
    root.left = px(4);
    root.top = px(4);
    root.width = px(56);
    root.height = px(40);
    root.padding = UiRect::all(px(2));
    root.column_gap = px(2);
    root.align_items = AlignItems::Start;
    Entity r = w.spawn(root, BackgroundColor{{0.5, 0.5, 0.5, 1}});
    ImageNode sliced(frame);
    sliced.image_mode = NodeImageMode::Sliced;
    sliced.slicer = TextureSlicer{2, 2, 2, 2, true};
    Node a_node;
    a_node.width = px(20);
    a_node.height = px(12);
    Entity a = w.spawn(a_node, sliced, ChildOf{r});
    ImageNode tinted(white);
    tinted.color = {1, 0, 0, 1};
    Node b_node;
    b_node.width = px(8);
    b_node.height = px(8);
    Entity b = w.spawn(b_node, tinted, ChildOf{r});
    Text caption("Hi");
    caption.color = {1, 1, 0, 1};
    caption.font_size = 12;
    Entity c = w.spawn(Node{}, caption, ChildOf{r});

    std::optional<Image> img;
    ASSERT_TRUE(app.update());
    request_screenshot(w, [&](Image i) { img = std::move(i); });
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(img);
    Shot s{std::move(*img)};
    for (Entity e : {r, a, b, c}) ASSERT_TRUE(w.get<ComputedNode>(e) && w.get<UiGlobalTransform>(e));
    auto box = [&](Entity e) {
        const auto& n = *w.get<ComputedNode>(e);
        glm::vec2 min = w.get<UiGlobalTransform>(e)->translation - n.size * 0.5f;
        return std::pair{glm::uvec2(glm::round(min)), glm::uvec2(glm::round(n.size))};
    };
    auto [rmin, rsize] = box(r);
    EXPECT_EQ(rmin, glm::uvec2(4, 4));
    EXPECT_EQ(rsize, glm::uvec2(56, 40));
    const auto grey = rgb(0.5f, 0.5f, 0.5f);
    EXPECT_PX(s, 4, 4, grey);
    EXPECT_PX(s, 59, 43, grey);
    EXPECT_PX(s, 3, 4, rgb(0, 0, 0));

    auto [amin, asize] = box(a);
    ASSERT_EQ(asize, glm::uvec2(20, 12));
    EXPECT_PX(s, amin.x, amin.y, rgb(1, 0, 0));
    EXPECT_PX(s, amin.x + 19, amin.y + 11, rgb(0, 1, 1));
    EXPECT_PX(s, amin.x + 10, amin.y, rgb(0, 1, 0));
    EXPECT_PX(s, amin.x, amin.y + 6, rgb(0, 0, 1));
    EXPECT_PX(s, amin.x + 10, amin.y + 6, rgb(1, 1, 1));

    auto [bmin, bsize] = box(b);
    ASSERT_EQ(bsize, glm::uvec2(8, 8));
    EXPECT_PX(s, bmin.x + 4, bmin.y + 4, rgb(1, 0, 0));

    auto [cmin, csize] = box(c);
    ASSERT_GT(csize.x, 0u);
    int inside = 0;
    for (std::uint32_t y = cmin.y; y < cmin.y + csize.y; ++y)
        for (std::uint32_t x = cmin.x; x < cmin.x + csize.x; ++x) {
            auto p = s.at(x, y);
            if (p.r > 160 && p.g > 160 && p.b < 150) ++inside;  // yellowish over grey
        }
    EXPECT_GT(inside, 5);
    // Right of the caption the root's background is untouched.
    for (std::uint32_t x = cmin.x + csize.x; x < 58; ++x) EXPECT_PX(s, x, cmin.y + csize.y / 2, grey);
}

}  // namespace draw_test
