// A built character drawn headless, its silhouette compared with the box
// projected on the CPU; and the animated-thing material lit by the scene's
// point-light grid.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "preview_fixture.hpp"
#include "../support/render_backends.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_point_light_grid.hpp"

using namespace yeln_client::character_preview;
using namespace yeln_client::gpu_animated_thing_material;
using namespace preview_fixture;

namespace {

// The target is square, which is why pixel_of can use an aspect ratio of 1.
constexpr std::uint32_t SIZE = 64;

// Runs each test once per backend with an app that draws into an image. The camera's transform and
// projection are kept as members because pixel_of has to repeat the same projection on the CPU.
// Tests spawn their entities first and then call frame().
struct PreviewRender : ::testing::TestWithParam<engine::gpu::Backend> {
    // Declared before the app, so it is constructed earlier and destroyed later.
    render_backends::Validation validation;
    engine::App app;
    engine::Handle<engine::Image> target;
    engine::Transform eye = engine::Transform::from_xyz(0, 0.8f, 4).looking_at({0, 0.8f, 0});
    engine::Projection projection;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}},
                        engine::MaterialPlugin<GpuAnimatedThingMaterial>{});
        target = w().get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image::new_target(SIZE, SIZE));
        engine::Camera cam;
        cam.target = engine::RenderTarget::to_image(target);
        // Opaque black, so a pixel that nothing covers has brightness 0 and the tests can tell
        // drawn from empty by a threshold.
        cam.clear_color = engine::ClearColorConfig::custom({0, 0, 0, 1});
        w().spawn(cam, engine::Camera3d{}, projection, eye);
    }
    engine::World& w() { return app.world(); }
    // Each call advances the app by one update, so it shows whatever was spawned or despawned
    // since the previous call. An empty result is how a missing device is noticed.
    std::vector<std::uint8_t> frame() {
        EXPECT_TRUE(app.update());
        return engine::read_back_image(w(), target.id());
    }
    // Has to draw a frame to find out, so a test that gets past this check has already spent one
    // update on an empty scene.
    std::optional<std::string> unavailable() {
        if (frame().empty()) return std::string("no GPU device on this host");
        return render_backends::unavailable(w(), GetParam());
    }
    // Mean of red, green and blue on a 0..255 scale, with alpha left out. Pixels are four bytes in
    // rows from the top: (32, 32) starts at byte (32 * 64 + 32) * 4 = 8320.
    static float brightness(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (std::size_t{y} * SIZE + x) * 4;
        return (px[at] + px[at + 1] + px[at + 2]) / 3.0f;
    }
    // Pixel of a world point, or none behind the camera.
    std::optional<glm::vec2> pixel_of(glm::vec3 p) const {
        const glm::mat4 view = glm::inverse(eye.compute_matrix());
        // Throws if the projection is ever set to something other than perspective.
        const auto& persp = std::get<engine::PerspectiveProjection>(projection.kind);
        const glm::mat4 proj = glm::perspective(persp.fov, 1.0f, persp.near, persp.far);
        const glm::vec4 clip = proj * view * glm::vec4(p, 1.0f);
        if (clip.w <= 0.0f) return std::nullopt;
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Pixel rows grow downwards while clip space y grows upwards, hence the flip: the view's
        // centre (0, 0) lands on (32, 32) and y = 1 on row 0.
        return glm::vec2((ndc.x + 1.0f) * 0.5f * SIZE, (1.0f - ndc.y) * 0.5f * SIZE);
    }
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on. The do/while makes it a single statement.
#define REQUIRE_GPU()                                       \
    do {                                                    \
        if (auto why = unavailable()) GTEST_SKIP() << *why; \
    } while (0)

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, PreviewRender, render_backends::all(), render_backends::name);

TEST_P(PreviewRender, TheBuiltCharacterCoversTheBoxSilhouette) {
    REQUIRE_GPU();
    const auto fixture = yeln_client_test::catalog_of(base_files());
    auto& meshes = *w().get_resource_mut<engine::Assets<engine::Mesh>>();
    auto& materials = *w().get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
    auto& images = *w().get_resource_mut<engine::Assets<engine::Image>>();
    engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset> clips;
    engine::CommandQueue queue;
    engine::Commands commands(w(), queue);
    // Feet 0.6 below the root: at scale 0.5 the body stands 0.3 higher.
    const auto root = spawn_character_from_recipe(commands, {meshes, materials, clips, images}, fixture.catalog,
                                                  body_only_recipe(), {.position = {0, 0, 0}, .yaw = 0, .scale = 0.5f});
    // The spawn is only recorded in the queue until this call, so it must come before the frame is
    // drawn.
    queue.apply(w());
    ASSERT_TRUE(root);
    const auto px = frame();
    ASSERT_EQ(px.size(), SIZE * SIZE * 4u);

    // The box spans x ±0.5, y 0..2, z ±0.25 in the model; in the world ×0.5,
    // turned half round and lifted by 0.3. Its front face is the silhouette.
    const auto a = pixel_of({-0.25f, 0.3f, 0.125f});
    // The opposite corner of the front face: half of 0.5 across, half of 2 plus the 0.3 lift up,
    // and half of 0.25 towards the camera.
    const auto b = pixel_of({0.25f, 1.3f, 0.125f});
    ASSERT_TRUE(a && b);
    // Sorted because the lower corner in the world has the larger pixel row.
    const float x0 = std::min(a->x, b->x), x1 = std::max(a->x, b->x);
    const float y0 = std::min(a->y, b->y), y1 = std::max(a->y, b->y);
    std::size_t inside = 0, inside_lit = 0, outside = 0, outside_lit = 0;
    for (std::uint32_t y = 0; y < SIZE; ++y) {
        for (std::uint32_t x = 0; x < SIZE; ++x) {
            // Samples at the pixel's centre, to match the continuous coordinates of pixel_of.
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool lit = brightness(px, x, y) > 20.0f;
            // One pixel of slack at the edges for rasterisation.
            if (cx > x0 + 1 && cx < x1 - 1 && cy > y0 + 1 && cy < y1 - 1) {
                ++inside;
                inside_lit += lit;
            } else if (cx < x0 - 1 || cx > x1 + 1 || cy < y0 - 1 || cy > y1 + 1) {
                // Pixels within one pixel of an edge fall in neither group, so rounding
                // differences between backends cannot fail the test.
                ++outside;
                outside_lit += lit;
            }
        }
    }
    // Without this, a silhouette that projects to almost nothing would let the next check pass
    // with 0 equal to 0.
    ASSERT_GT(inside, 50u);
    EXPECT_EQ(inside_lit, inside);
    EXPECT_EQ(outside_lit, 0u) << "of " << outside;
}

TEST_P(PreviewRender, PointLightsOfTheGridBrightenAnimatedThings) {
    REQUIRE_GPU();
    using namespace yeln_client::scene_point_light_grid;
    auto& images = *w().get_resource_mut<engine::Assets<engine::Image>>();
    // One light 1 unit in front of the quad's centre, over a 64-unit world.
    GridLight light;
    light.diffuse = {1, 1, 1};
    light.attenuation = {1, 0, 0};
    light.position = {0, 1, 1};
    light.range = 20.0f;
    // The bounds -32 and 64 are given to the material again below; the two must agree for a world
    // position to find the cell its light was stored in.
    const auto grid = build_point_light_grid(std::span(&light, 1), 16, -32.0f, 64.0f, true);
    ASSERT_GT(grid.grid_size, 0u);
    // The enum value picks the texel array, and all the textures share the grid's width and
    // height.
    const auto texture = [&](GridTexture t) {
        return images.add(rgba32_float_texture(grid.width(), grid.height(), grid.texels[static_cast<int>(t)]));
    };
    // Both draws use the same quad and material apart from the light block. Diffuse is zero and
    // ambient low, so any gain in brightness has to come from the point light. The quad faces +Z,
    // towards both the light at z = 1 and the camera at z = 4.
    const auto draw_quad = [&](bool with_lights) {
        engine::Mesh quad;
        quad.insert_positions({{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}});
        quad.insert_normals(std::vector<glm::vec3>(4, {0, 0, 1}));
        quad.insert_uvs({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
        quad.set_indices({0, 1, 2, 0, 2, 3});
        GpuAnimatedThingMaterial m = preview_segment_material(std::nullopt, "body");
        m.uniform.lighting.ambient = glm::vec3(0.1f);
        m.uniform.lighting.diffuse = glm::vec3(0.0f);
        if (with_lights) {
            m.point_light_ambient = texture(GridTexture::Ambient);
            m.point_light_attenuation_spot = texture(GridTexture::AttenuationSpot);
            m.point_light_color_falloff = texture(GridTexture::ColorFalloff);
            m.point_light_direction_spot = texture(GridTexture::DirectionSpot);
            m.point_light_position_range = texture(GridTexture::PositionRange);
            m.uniform.lighting.scene_point_light_grid = {static_cast<float>(grid.grid_size), static_cast<float>(SLOTS_PER_CELL),
                                                0, 0};
            m.uniform.lighting.scene_world_min = -32.0f;
            m.uniform.lighting.scene_world_size = 64.0f;
        }
        auto mh = w().get_resource_mut<engine::Assets<engine::Mesh>>()->add(std::move(quad));
        auto h = w().get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>()->add(std::move(m));
        return w().spawn(engine::Mesh3d{mh}, engine::MeshMaterial3d<GpuAnimatedThingMaterial>{h}, engine::Transform{},
                         engine::Visibility::Inherited, engine::NoFrustumCulling{});
    };
    const auto unlit = draw_quad(false);
    const float dark = brightness(frame(), SIZE / 2, SIZE / 2);
    // Removed before the lit quad is spawned; otherwise two quads would lie in the same plane and
    // the centre pixel could show either.
    w().despawn(unlit);
    draw_quad(true);
    const float bright = brightness(frame(), SIZE / 2, SIZE / 2);
    EXPECT_GT(dark, 10.0f);  // the ambient term alone
    // A margin of 60 out of 255 keeps small rounding differences from passing as light.
    EXPECT_GT(bright, dark + 60.0f);
}
