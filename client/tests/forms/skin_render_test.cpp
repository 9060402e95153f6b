// One skinned form drawn headless on the offscreen window and read back:
// a fixed frame stretched over its control, the same frame disabled, and a
// nine-slice frame, each compared with pixels computed here.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "../catalog_fixture.hpp"
#include "../support/render_backends.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/render/render.hpp"
#include "engine/text/plugin.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"
#include "yeln_fixture/dds.hpp"

namespace {

// The form below is 64 by 32 as well, so one form unit is one pixel of the shot. Its text repeats
// the two numbers as literals, so change them together.
constexpr std::uint32_t W = 64, H = 32;

using Rgb = std::array<int, 3>;

// The two halves of the sRGB curve, on channels from 0 to 1. Both are linear near black and a
// power curve above, and each undoes the other.
float to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// An opaque texel over black at `alpha`, blended in linear light as the sRGB surface does.
Rgb over_black(const std::uint8_t* texel, float alpha) {
    Rgb out;
    // Black adds nothing in linear light, so the blend is just the texel times alpha. A channel of
    // 255 at 0.62 becomes 0.62 linear, about 0.809 in sRGB, so 206; scaling the stored byte
    // directly would give 158. At alpha 1 the texel comes back unchanged.
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(std::lround(to_srgb(to_linear(texel[i] / 255.0f) * alpha) * 255.0f));
    return out;
}

// Neighbouring texels differ by 25 in red across and 13 in green down, far beyond the tolerance of
// near, so a picture shifted by one texel fails. The casts do not wrap at the sizes used here: red
// ends at 215 for x = 7, green at 225 for y = 15. From ten columns or nineteen rows on they would.
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
    std::vector<std::uint8_t> px;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            px.insert(px.end(), {static_cast<std::uint8_t>(40 + x * 25), static_cast<std::uint8_t>(30 + y * 13),
                                 static_cast<std::uint8_t>(seed + (x ^ y) * 9), 255});
    return px;
}

// The masks put red in the lowest byte and alpha in the highest, which is the byte order pattern
// writes, so the pixels go in unswizzled.
std::vector<std::uint8_t> dds(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& pixels) {
    return yeln_fixture::dds_file(yeln_fixture::rgb_header(w, h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true),
                                  pixels);
}

::testing::AssertionResult near(Rgb got, Rgb want, int tol = 2) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure() << "got (" << got[0] << "," << got[1] << "," << got[2] << ") want ("
                                                 << want[0] << "," << want[1] << "," << want[2] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace

class SkinRender : public ::testing::TestWithParam<engine::gpu::Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, SkinRender, render_backends::all(), render_backends::name);

TEST_P(SkinRender, SkinnedFormMatchesItsCpuReference) {
    if (auto why = engine::gpu::probe_backend(GetParam())) GTEST_SKIP() << "no Vulkan device here: " << *why;
    // Declared before the app, so it is destroyed after it and still stands while the app tears
    // down.
    render_backends::Validation validation;
    // The skin sheet is twice as high as the 8 by 8 area the form takes from it, so a draw that
    // used the whole sheet would not match. At equal positions the seeds keep the two images 90
    // apart in blue.
    const auto skin = pattern(8, 16, 10), frame = pattern(8, 8, 100);
    auto data = yeln_client_test::catalog_of(
        {{"INTERFACE\\SKIN.DDS", dds(8, 16, skin)}, {"INTERFACE\\FRAME.DDS", dds(8, 8, frame)}});

    engine::App app;
    engine::Window window;
    window.resolution = engine::WindowResolution(float(W), float(H));
    app.add_plugins(engine::InputPlugin{},
                    engine::WindowPlugin{.primary_window = window, .backend = engine::WindowBackend::Offscreen},
                    engine::TransformPlugin{}, engine::VisibilityPlugin{},
                    engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}}, engine::UiPlugin{});
    // Opaque black is what over_black assumes; with any other colour the disabled button would no
    // longer match.
    app.insert_resource(engine::ClearColor{{0, 0, 0, 1}});
    if (!app.world().contains_resource<engine::PrimaryGlContext>()) GTEST_SKIP() << "no offscreen GL window here";

    // The controls leave gaps between them and do not overlap, so each compared rectangle holds
    // the pixels of one control only.
    const auto document = yeln_dfm::parse_dfm_document(
        "INTERFACE\\FORMSKIN.DFM",
        "object FormSkin: TFORM\n  Width = 64\n  Height = 32\n"
        "  object Fixed: GUIBUTTON\n    Left = 2\n    Top = 2\n    Width = 16\n    Height = 16\n"
        "    BkImage(\"SKIN.DDS\", 0, 0, 8, 8)\n  end\n"
        "  object Off: GUIBUTTON\n    Left = 2\n    Top = 20\n    Width = 8\n    Height = 8\n    Enabled = False\n"
        "    BkImage(\"SKIN.DDS\", 0, 0, 8, 8)\n  end\n"
        "  object Frame: GUIPANEL\n    Left = 30\n    Top = 4\n    Width = 24\n    Height = 12\n"
        "    BkImage9(\"FRAME.DDS\", 0, 0, 2, 2, 3, 3, 3, 3)\n  end\n"
        "end\n");
    ASSERT_TRUE(document);
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache atlas;
    {
        engine::CommandQueue queue;
        engine::Commands commands(app.world(), queue);
        yeln_dfm_client::form::renderer::spawn_form(
            commands, *document, false,
            {.catalog = &data.catalog,
             .images = app.world().get_resource_mut<engine::Assets<engine::Image>>(),
             .atlas = &atlas});
        // Spawning only records commands; applying them here puts the form into the world before
        // the first update.
        queue.apply(app.world());
    }
    ASSERT_TRUE(app.update());  // layout first
    std::optional<engine::Image> shot;
    engine::request_screenshot(app.world(), [&](engine::Image i) { shot = std::move(i); });
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(shot);
    // The lookup below uses W as the row length, so a shot of another width would be read at the
    // wrong pixels.
    ASSERT_EQ(shot->width, W);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const auto* p = &shot->data[(std::size_t{y} * W + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    const auto texel = [](const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
        return &px[(std::size_t{y} * w + x) * 4];
    };

    // The first frame of the sheet, each texel two pixels wide.
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            ASSERT_TRUE(near(at(2 + x, 2 + y), over_black(texel(skin, 8, x / 2, y / 2), 1.0f))) << x << "," << y;
    // Disabled: the same frame at 62 % over the black window.
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            ASSERT_TRUE(near(at(2 + x, 20 + y), over_black(texel(skin, 8, x, y), 0.62f))) << x << "," << y;
    // The nine-slice frame as the compositor makes it on the CPU.
    namespace nine = yeln_dfm_client::skin::nine_slice_compositor;
    // Here the four margins of 3 come before the 2 by 2 centre, while the form's BkImage9 gives
    // the centre first. Across, 3 + 2 + 3 covers the 8 texels, and the centre stretches to 24 - 6
    // = 18 pixels by 12 - 6 = 6. This holds the drawn frame to the compositor's result; it does
    // not check the compositor itself.
    const auto composed = nine::compose_nine_slice(frame, 8, 8, {0, 0, 3, 3, 3, 3, 2, 2, 24, 12});
    for (std::uint32_t y = 0; y < 12; ++y)
        for (std::uint32_t x = 0; x < 24; ++x)
            ASSERT_TRUE(near(at(30 + x, 4 + y), over_black(texel(composed, 24, x, y), 1.0f))) << x << "," << y;
    // A point inside the form but outside its controls: the form itself paints nothing there.
    EXPECT_TRUE(near(at(60, 30), {0, 0, 0}));
}
