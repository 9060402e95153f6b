// Headless renders of a static scene mesh and a tree card leaf, compared with
// the colours the shaders' arithmetic gives on the CPU.
#include <gtest/gtest.h>

#include <cmath>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "scene/durizirir_material.hpp"
#include "scene/scene_mesh_material.hpp"
#include "core/render_layers.hpp"

namespace {

using namespace yeln_client;
using namespace image_render_fixture;
constexpr std::uint32_t SIZE = 64;  // 16 pixels per world unit over a 4 x 4 view

glm::ivec3 srgb_bytes(glm::vec3 linear) {
    return glm::ivec3(glm::round(glm::vec3(to_srgb(linear.r), to_srgb(linear.g), to_srgb(linear.b)) * 255.0f));
}

struct StaticsRender : ::testing::TestWithParam<engine::gpu::Backend> {
    render_backends::Validation validation;
    engine::App app;
    engine::Handle<engine::Image> target;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}});
        app.add_plugins(scene_mesh_material::plugin, durizirir_material::plugin);
        target = images().add(engine::Image::new_target(SIZE, SIZE));
        engine::OrthographicProjection ortho;
        ortho.fixed_height = 4.0f;
        // Looking along -Z: screen right is +x, up is +y.
        w().spawn(image_camera(target), engine::Camera3d{}, engine::Projection::orthographic(ortho),
                  engine::Transform::from_xyz(0, 0, 10).looking_at({0, 0, 0}, {0, 1, 0}),
                  engine::RenderLayers::layer(render_layers::WORLD));
    }
    engine::World& w() { return app.world(); }
    engine::Assets<engine::Image>& images() { return *w().get_resource_mut<engine::Assets<engine::Image>>(); }
    engine::Assets<engine::Mesh>& meshes() { return *w().get_resource_mut<engine::Assets<engine::Mesh>>(); }
    std::vector<std::uint8_t> frame() { return render_backends::only_on(w(), GetParam(), settled_frame(app, target)); }
    // The pixel under world (x, y).
    static glm::ivec3 at(const std::vector<std::uint8_t>& px, float x, float y) {
        const auto col = static_cast<std::uint32_t>((x + 2.0f) * 16.0f);
        const auto row = static_cast<std::uint32_t>((2.0f - y) * 16.0f);
        const auto* p = &px[(std::size_t{row} * SIZE + col) * 4];
        return {p[0], p[1], p[2]};
    }
};

// A unit square facing +Z with its lower left corner at (x, y).
engine::Mesh square(float x, float y) {
    engine::Mesh m;
    m.insert_positions({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}});
    m.insert_normals(std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)));
    m.insert_uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    m.set_indices({0, 1, 2, 0, 2, 3});
    return m;
}

INSTANTIATE_TEST_SUITE_P(Backends, StaticsRender, render_backends::all(), render_backends::name);

TEST_P(StaticsRender, SceneMeshIsTextureTimesSunAndAmbientAndCutsByAlpha) {
    auto& materials = *w().get_resource_mut<engine::Assets<scene_mesh_material::SceneMeshMaterial>>();
    const auto make = [&](std::array<std::uint8_t, 4> texel, float cutoff) {
        scene_mesh_material::SceneMeshMaterial m;
        m.color_texture = images().add(engine::Image::from_rgba8(1, 1, {texel[0], texel[1], texel[2], texel[3]}));
        m.uniform.fog_params = {0, 0, 1, cutoff};
        m.uniform.lighting.ambient = {0.2f, 0.2f, 0.2f};
        m.uniform.lighting.diffuse = {0.5f, 0.4f, 0.3f};
        m.uniform.lighting.light_dir = {0, 0, 1};  // light travelling away from the camera: the back is lit as well
        m.alpha_mode = cutoff > 0 ? engine::AlphaMode::Mask : engine::AlphaMode::Opaque;
        m.double_sided = true;
        return materials.add(std::move(m));
    };
    const auto lit = make({200, 100, 50, 255}, 0.0f);
    const auto cut = make({200, 100, 50, 0}, 0.3f);
    w().spawn(engine::Mesh3d{meshes().add(square(-1.5f, -0.5f))},
              engine::MeshMaterial3d<scene_mesh_material::SceneMeshMaterial>{lit}, engine::Transform{});
    w().spawn(engine::Mesh3d{meshes().add(square(0.5f, -0.5f))},
              engine::MeshMaterial3d<scene_mesh_material::SceneMeshMaterial>{cut}, engine::Transform{});
    const auto px = frame();
    ASSERT_FALSE(px.empty());

    // Absolute Lambert: the sun counts fully on a face it shines through.
    const glm::vec3 lighting = glm::clamp(glm::vec3(0.2f) + glm::vec3(0.5f, 0.4f, 0.3f), 0.0f, 1.0f);
    const glm::vec3 texel(to_linear(200 / 255.0f), to_linear(100 / 255.0f), to_linear(50 / 255.0f));
    expect_rgb(at(px, -1.0f, 0.0f), srgb_bytes(texel * lighting));
    expect_rgb(at(px, 1.0f, 0.0f), {0, 0, 0});   // every texel below the cutoff is discarded
    expect_rgb(at(px, -1.0f, 1.25f), {0, 0, 0});  // outside the squares
}

TEST_P(StaticsRender, CardLeafTurnsTowardsTheCameraAndIsLitByItsFoliageTerm) {
    auto& store = *w().get_resource_mut<durizirir_material::MaterialStore>();
    durizirir_material::DurizIrirRenderContext context;
    context.lighting = {{0.2f, 0.1f, 0.05f}, {0.3f, 0.2f, 0.1f}, {0, 0, 1}};
    const auto material = durizirir_material::card_leaf_material_no_wind(images(), store, nullptr, context);
    // One card 2 wide and 1 high centred at (0, 0.5, 0): corners carry their
    // index in the normal's z, the size in its x and y.
    engine::Mesh card;
    card.insert_positions(std::vector<glm::vec3>(4, glm::vec3(0, 0.5f, 0)));
    card.insert_normals({{2, 1, 0}, {2, 1, 1}, {2, 1, 2}, {2, 1, 3}});
    card.insert_uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    card.insert_colors(std::vector<glm::vec4>(4, glm::vec4(0.0f)));
    card.insert_tangents(std::vector<glm::vec4>(4, glm::vec4(0.0f)));
    card.set_indices({0, 1, 2, 0, 2, 3});
    w().spawn(engine::Mesh3d{meshes().add(std::move(card))},
              engine::MeshMaterial3d<durizirir_material::DurizIrirMaterial>{material}, engine::Transform{});
    const auto px = frame();
    ASSERT_FALSE(px.empty());

    const glm::vec3 lighting = glm::vec3(0.2f, 0.1f, 0.05f) + glm::vec3(0.3f, 0.2f, 0.1f);
    expect_rgb(at(px, 0.0f, 0.5f), srgb_bytes(lighting));
    expect_rgb(at(px, -0.9f, 0.9f), srgb_bytes(lighting));  // the card spans x -1 .. 1 and y 0 .. 1
    expect_rgb(at(px, 0.0f, 1.25f), {0, 0, 0});
    expect_rgb(at(px, 1.25f, 0.5f), {0, 0, 0});
}

}  // namespace
