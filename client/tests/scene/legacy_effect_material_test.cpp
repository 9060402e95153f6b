// The legacy effect material: its uniform from the constructor, and a
// headless render of its four blend keys, its alpha test and a lightening
// layer over a known background, compared with the blend computed on the CPU.
#include <gtest/gtest.h>

#include <array>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"
#include "scene/legacy_effect_material.hpp"

namespace {

using namespace yeln_client::legacy_effect_material;
using namespace image_render_fixture;

// Pixels along one side of a cell. The target is a row of six cells, 96 by 16, with one blend case
// in each.
constexpr std::uint32_t CELL = 16;
constexpr std::uint32_t CELLS = 6;
constexpr glm::vec3 BACKGROUND{0.2f, 0.4f, 0.6f};  // linear clear colour
// sRGB bytes with a linear alpha of 128 / 255, about 0.5. The CPU side converts the three colours
// with to_linear and leaves alpha as it is.
constexpr std::array<std::uint8_t, 4> TEXEL{204, 128, 51, 128};

TEST(LegacyEffectMaterialValues, TheConstructorFillsTheUniform) {
    engine::Assets<engine::Image> images;
    // The affine is given by columns and stored by rows: the columns (2, 0), (0, 3) and the offset
    // (0.25, 0.5) become the rows (2, 0, 0.25) and (0, 3, 0.5).
    const auto add = LegacyEffectMaterial::make(
        images.add(engine::Image::solid(255, 255, 255)), {0.5f, 1.0f, 1.0f, 0.5f}, engine::AlphaMode::Blend,
        BLEND_ADDITIVE, UvAffine{{2.0f, 0.0f}, {0.0f, 3.0f}, {0.25f, 0.5f}});
    EXPECT_EQ(add.uniform.render_params, glm::vec4(1.0f / 255.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(add.uniform.uv_transform_row0, glm::vec4(2.0f, 0.0f, 0.25f, 0.0f));
    EXPECT_EQ(add.uniform.uv_transform_row1, glm::vec4(0.0f, 3.0f, 0.5f, 0.0f));
    // The colour is taken as sRGB and stored linear, 0.5 becoming about 0.214; alpha is stored
    // unchanged.
    EXPECT_NEAR(add.uniform.base_color.r, to_linear(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(add.uniform.base_color.a, 0.5f);
    EXPECT_EQ(add.specialization_key(), BLEND_ADDITIVE);
    // Leaving out the blend key and the affine gives key 0, and render_params.y is 0 where the
    // additive material has 1.
    const auto plain =
        LegacyEffectMaterial::make(add.color_texture, glm::vec4(1.0f), engine::AlphaMode::Blend);
    EXPECT_EQ(plain.blend_key, 0u);
    EXPECT_EQ(plain.uniform.render_params.y, 0.0f);
    EXPECT_EQ(plain.properties().cull_mode, engine::gpu::CullMode::None);
}

struct EffectRender : ::testing::Test {
    engine::App app;
    engine::Handle<engine::Image> target;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{},
                        engine::MaterialPlugin<LegacyEffectMaterial>{});
        target = images().add(engine::Image::new_target(CELL * CELLS, CELL));
        // With a height of 1 and a 96 by 16 target the view is 6 units wide, so a cell is 1 unit.
        // The camera stands over the middle, x = 3 and z = 0.5, and takes -z as up because +y
        // would be parallel to its view direction.
        engine::OrthographicProjection ortho;
        ortho.fixed_height = 1.0f;
        auto camera = image_camera(target);
        camera.clear_color =
            engine::ClearColorConfig::custom({BACKGROUND.x, BACKGROUND.y, BACKGROUND.z, 1.0});
        // Looking straight down: screen right is +x.
        app.world().spawn(camera, engine::Camera3d{}, engine::Projection::orthographic(ortho),
                          engine::Transform::from_xyz(CELLS / 2.0f, 10.0f, 0.5f)
                              .looking_at({CELLS / 2.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -1.0f}));
    }
    engine::Assets<engine::Image>& images() {
        return *app.world().get_resource_mut<engine::Assets<engine::Image>>();
    }
    // Fills one cell: cell 2 has its quad centred at x = 2.5, from 2 to 3. Drawing into a cell
    // again stacks another layer there.
    void draw(std::uint32_t cell, LegacyEffectMaterial material) {
        auto mesh =
            app.world().get_resource_mut<engine::Assets<engine::Mesh>>()->add(engine::Mesh::plane(1.0f));
        auto h =
            app.world().get_resource_mut<engine::Assets<LegacyEffectMaterial>>()->add(std::move(material));
        app.world().spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<LegacyEffectMaterial>{h},
                          engine::Transform::from_xyz(static_cast<float>(cell) + 0.5f, 0.0f, 0.5f),
                          engine::Visibility::Inherited);
    }
};

TEST_F(EffectRender, BlendKeysTheAlphaTestAndALighteningLayerMatchTheCpuBlend) {
    const auto texel = images().add(engine::Image::solid(TEXEL[0], TEXEL[1], TEXEL[2], TEXEL[3]));
    // White with alpha 0: without the discard, cell 4 would come out white instead of the
    // background.
    const auto clear_texel = images().add(engine::Image::solid(255, 255, 255, 0));
    const glm::vec4 white(1.0f);
    draw(0, LegacyEffectMaterial::make(texel, white, engine::AlphaMode::Blend));
    draw(1, LegacyEffectMaterial::make(texel, white, engine::AlphaMode::Blend, BLEND_ADDITIVE));
    draw(2, LegacyEffectMaterial::make(texel, white, engine::AlphaMode::Blend, BLEND_MULTIPLY));
    draw(3, LegacyEffectMaterial::make(texel, white, engine::AlphaMode::Blend, BLEND_INVERSE_MULTIPLY));
    // An opaque effect whose texel has alpha 0 is discarded: the background shows.
    draw(4, LegacyEffectMaterial::make(clear_texel, white, engine::AlphaMode::Opaque));
    // Two additive layers that lighten, one over the other: the brighter of
    // the layer and the background, never their sum.
    for (int layer = 0; layer < 2; ++layer)
        draw(5, LegacyEffectMaterial::make(texel, white, engine::AlphaMode::Lighten, BLEND_ADDITIVE));
    const auto px = settled_frame(app, target);
    if (px.empty()) GTEST_SKIP() << "no GPU";

    // The blends are computed in linear light, so the texel is decoded first; its red 204 becomes
    // about 0.604.
    const glm::vec3 s{to_linear(TEXEL[0] / 255.0f), to_linear(TEXEL[1] / 255.0f),
                      to_linear(TEXEL[2] / 255.0f)};
    const float a = TEXEL[3] / 255.0f;
    const glm::vec3 d = BACKGROUND;
    // In cell order. For red, with s = 0.604, a = 0.502 and d = 0.2: plain blend 0.403, additive
    // 0.503, multiply 0.121, inverse multiply 0.079, discarded 0.2, lighten 0.303. The two
    // multiplying keys ignore alpha. In cell 5 green and blue keep the background, as s * a is
    // darker there.
    const std::array<glm::vec3, CELLS> want = {s * a + d * (1.0f - a), s * a + d, s * d,
                                               (glm::vec3(1.0f) - s) * d, d, glm::max(s * a, d)};
    for (std::uint32_t cell = 0; cell < CELLS; ++cell) {
        // The middle pixel of the cell, away from its edges. Cell 2 gives column 2 * 16 + 8 = 40
        // in row 8, byte (8 * 96 + 40) * 4 = 3232.
        const auto* p = &px[(std::size_t{CELL / 2} * CELL * CELLS + cell * CELL + CELL / 2) * 4];
        const glm::ivec3 expected{static_cast<int>(std::lround(to_srgb(want[cell].x) * 255.0f)),
                                  static_cast<int>(std::lround(to_srgb(want[cell].y) * 255.0f)),
                                  static_cast<int>(std::lround(to_srgb(want[cell].z) * 255.0f))};
        SCOPED_TRACE(cell);
        expect_rgb({p[0], p[1], p[2]}, expected, 4);
    }
}

// An effect's light fades out as the camera comes up to it, by the rule of
// all the engine's light: none within 1 unit, half at 3.5, full from 6; by
// either of its additive forms (the additive key, or the alpha mode's Add).
TEST(EffectNearCamera, AdditiveLightFadesOutAsTheEnginesLightDoes) {
    engine::App app;
    app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{},
                    engine::MaterialPlugin<LegacyEffectMaterial>{});
    auto& images = *app.world().get_resource_mut<engine::Assets<engine::Image>>();
    // This test sets no clear colour of its own; the expected 0 at distance 0.5 holds only over a
    // black background.
    const auto target = images.add(engine::Image::new_target(CELL, CELL));
    const auto white = images.add(engine::Image::solid(255, 255, 255, 255));
    // Looking down -z from z = 10; the card stands across the whole view.
    app.world().spawn(image_camera(target), engine::Camera3d{}, engine::Projection{},
                      engine::Transform::from_xyz(0.0f, 0.0f, 10.0f).looking_at({0.0f, 0.0f, 0.0f}));
    auto& effects = *app.world().get_resource_mut<engine::Assets<LegacyEffectMaterial>>();
    // The two additive forms: one adds by its blend key, the other by its alpha mode with the key
    // left at 0. Both must fade alike.
    const auto keyed = effects.add(LegacyEffectMaterial::make(white, glm::vec4(1.0f), engine::AlphaMode::Blend,
                                                              BLEND_ADDITIVE));
    const auto added = effects.add(LegacyEffectMaterial::make(white, glm::vec4(1.0f), engine::AlphaMode::Add));
    const auto mesh =
        app.world().get_resource_mut<engine::Assets<engine::Mesh>>()->add(engine::Mesh::rectangle(40.0f, 40.0f));
    const auto card = app.world().spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<LegacyEffectMaterial>{keyed},
                                        engine::Transform{}, engine::Visibility::Inherited);
    struct Case {
        float distance;
        float keep;
    };
    for (const auto& material : {keyed, added}) {
        // Inserting replaces the component, so one card serves both materials and no second card
        // adds its light to the pixel.
        app.world().insert(card, engine::MeshMaterial3d<LegacyEffectMaterial>{material});
        // One distance on each side of the fade and one at its middle: (3.5 - 1) / (6 - 1) = 0.5,
        // while 0.5 and 8 lie beyond its ends.
        for (const Case c : {Case{0.5f, 0.0f}, Case{3.5f, 0.5f}, Case{8.0f, 1.0f}}) {
            SCOPED_TRACE(c.distance);
            app.world().insert(card, engine::Transform::from_xyz(0.0f, 0.0f, 10.0f - c.distance));
            const auto px = settled_frame(app, target);
            if (px.empty()) GTEST_SKIP() << "no GPU";
            const auto* p = &px[(std::size_t{CELL / 2} * CELL + CELL / 2) * 4];
            // The kept share is linear light, so 0.5 encodes to about 0.735, or 188 as a byte, not
            // 128.
            const int want = static_cast<int>(std::lround(to_srgb(c.keep) * 255.0f));
            expect_rgb({p[0], p[1], p[2]}, {want, want, want}, 4);
        }
    }
}

}  // namespace
