// Headless renders of particles drawn from the shared emitter buffer, on both back ends.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "scene/scene_markers.hpp"
#include "world_objects/thing_particle.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::thing_particle;
using namespace image_render_fixture;
constexpr std::uint32_t SIZE = 64;  // 8 pixels a world unit, x and y from -4 to 4

struct ParticleRender : ::testing::TestWithParam<engine::gpu::Backend> {
    render_backends::Validation validation;
    engine::App app;
    engine::Handle<engine::Image> target;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}});
        app.add_plugins(thing_particle::plugin);
        target = images().add(engine::Image::new_target(SIZE, SIZE));
        engine::OrthographicProjection ortho;
        ortho.fixed_height = 8.0f;
        w().spawn(image_camera(target), engine::Camera3d{}, engine::Projection::orthographic(ortho), MainCamera{},
                  engine::Transform::from_xyz(0, 0, 10).looking_at({0, 0, 0}, {0, 1, 0}));
        app.update();  // start-up makes the storage buffer
    }
    engine::World& w() { return app.world(); }
    engine::Assets<engine::Image>& images() { return *w().get_resource_mut<engine::Assets<engine::Image>>(); }
    static glm::ivec3 at(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
        const auto* p = &px[(std::size_t{y} * SIZE + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The pixel over world point (x, y).
    static glm::ivec3 world(const std::vector<std::uint8_t>& px, float x, float y) {
        return at(px, static_cast<std::uint32_t>((x + 4.0f) * 8.0f), static_cast<std::uint32_t>((4.0f - y) * 8.0f));
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, ParticleRender, render_backends::all(), render_backends::name);

TEST_P(ParticleRender, BlocksExpandIntoCameraFacingQuads) {
    // Slots live while their entities hold them: slot 0 stays empty, the emitter takes slot 1.
    const auto idle = w().spawn(GpuThingParticleSlot{0});
    const auto emitter = w().spawn(GpuThingParticleSlot{1});
    auto& registry = *w().get_resource_mut<GpuThingParticleFrameRegistry>();
    ASSERT_EQ(registry.assign(idle, std::cerr), 0u);
    ASSERT_EQ(registry.assign(emitter, std::cerr), 1u);
    // The emitter of slot 1 with two particles; slot 0 stays empty.
    GpuThingParticleEmitter& block = registry.blocks[1];
    block.camera_right_columns = {1, 0, 0, 1};
    block.camera_up_rows = {0, 1, 0, 1};
    block.particles[0] = {{-2, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}};
    block.particles[1] = {{2, 1, 0, std::numbers::pi_v<float> / 4}, {1, 0, 0, 0}, {0, 1, 0, 1}};

    auto mesh = create_particle_mesh(4);
    encode_gpu_mesh(mesh, 1, 4);
    auto& materials = *w().get_resource_mut<engine::Assets<GpuThingParticleMaterial>>();
    GpuThingParticleMaterial material;
    material.color_texture = images().add(engine::Image::solid(255, 255, 255));
    material.emitters = w().get_resource<GpuThingParticleFrameBuffer>()->buffer;
    material.alpha_mode = engine::AlphaMode::Blend;
    w().insert(emitter, engine::Mesh3d{w().get_resource_mut<engine::Assets<engine::Mesh>>()->add(std::move(mesh))},
               engine::MeshMaterial3d<GpuThingParticleMaterial>{materials.add(material)}, engine::Transform{},
               engine::Visibility::Inherited, engine::NoFrustumCulling{});

    const auto px = render_backends::only_on(w(), GetParam(), settled_frame(app, target));
    if (px.empty()) GTEST_SKIP() << "no GPU";
    // The CPU reference: a 2 x 2 square at (-2, 0), a diamond (the square turned by 45 degrees) at (2, 1).
    expect_rgb(world(px, -2.0f, 0.0f), {255, 0, 0});
    expect_rgb(world(px, -1.2f, 0.8f), {255, 0, 0});
    expect_rgb(world(px, -0.8f, 0.0f), {0, 0, 0});
    expect_rgb(world(px, 2.0f, 1.0f), {0, 255, 0});
    expect_rgb(world(px, 2.0f, 2.2f), {0, 255, 0});   // a tip of the diamond
    expect_rgb(world(px, 2.9f, 1.9f), {0, 0, 0});     // a corner of the unturned square
    // Empty entries and the empty slot draw nothing.
    expect_rgb(world(px, 0.0f, -3.0f), {0, 0, 0});
}

}  // namespace
