// Headless renders into images, read back and compared with tolerance.

#include "engine/render/render.hpp"

#include "engine/render/backdrop.hpp"

#include "engine/diagnostics/diagnostics.hpp"
#include "engine/gpu/fault_injection.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/window/window.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace render_test {

using namespace engine;

// Images read through expect_rgb() must be squares of this size. The pixel at SIZE / 2, 16, stands
// for the centre in most tests.
constexpr std::uint32_t SIZE = 32;

// Undoes the sRGB curve, so that expected colours can be written in linear light, where blending
// and lighting add up. Byte 188 comes out near 0.5; byte 10 is 0.039, falls on the straight part
// below 0.04045, and comes out near 0.003.
float to_linear(std::uint8_t v) {
    float c = v / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Sums with two sRGB steps of slack near the expected linear value.
void expect_rgb(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y, glm::vec3 want,
                float tol = 0.03f) {
    // A failed ASSERT leaves this helper only, and the test goes on. That is enough to keep the
    // reads below off a short buffer, such as the empty one read back when nothing was drawn.
    ASSERT_EQ(px.size(), SIZE * SIZE * 4u);
    // Rows follow each other from the top without padding, four bytes a pixel: (16, 16) starts at
    // (16 * 32 + 16) * 4 = 2112.
    std::size_t at = (std::size_t{y} * SIZE + x) * 4;
    glm::vec3 got(to_linear(px[at]), to_linear(px[at + 1]), to_linear(px[at + 2]));
    EXPECT_NEAR(got.r, want.r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << x << "," << y;
}

// Each scene renders on both back ends against the same expected pixels;
// Vulkan runs with the validation layers and fails on any message.
struct Scene : ::testing::TestWithParam<gpu::Backend> {
    App app;
    Handle<Image> target;
    // As a member it starts to listen when the fixture is built, before SetUp() adds the renderer,
    // so messages from opening the device count too. TearDown() reads it after the test body.
    log::Capture validation_log{log::Filter(log::Level::Warn)};

    void SetUp() override {
        ::setenv("YELN_VULKAN_VALIDATION", "1", 1);
        // The environment variable is set first, so it is in place by the time the renderer opens
        // a device. GetParam() asks for the one back end of this run; unavailable() later checks
        // which one was really obtained.
        app.add_plugins(TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{.backends = gpu::Backends{GetParam()}});
        // This needs the image store, which exists only once the plugins above are in.
        target = images().add(Image::new_target(SIZE, SIZE));
    }
    void TearDown() override {
        EXPECT_EQ(validation_log.count_containing("Vulkan validation"), 0u) << "Vulkan validation reported problems";
    }
    World& w() { return app.world(); }
    // The pointer is dereferenced unchecked, here and in the accessors below: they work only after
    // SetUp() has added the plugin that registers the stores.
    Assets<Image>& images() { return *w().get_resource_mut<Assets<Image>>(); }
    Assets<Mesh>& meshes() { return *w().get_resource_mut<Assets<Mesh>>(); }
    Assets<StandardMaterial>& materials() { return *w().get_resource_mut<Assets<StandardMaterial>>(); }

    // Cameras with a lower order draw first, which the tests with two cameras rely on. The default
    // place, 5 units along +Z and facing the origin, puts world +X on the right of the picture.
    // Without a RenderLayers component the camera sees layer 0.
    Entity camera(Handle<Image> to, int order = 0, ClearColorConfig clear = ClearColorConfig::custom({0, 0, 0, 1}),
                  glm::vec3 pos = {0, 0, 5}) {
        Camera cam;
        cam.order = order;
        cam.target = RenderTarget::to_image(std::move(to));
        cam.clear_color = clear;
        return w().spawn(cam, Camera3d{}, Projection{}, Transform::from_translation(pos).looking_at({0, 0, 0}));
    }
    // An unlit material shows its base colour whatever lights a test has spawned, so the expected
    // pixel can be read off the colour given here. Each call adds a new asset, and two calls with
    // equal colours still give two materials.
    Handle<StandardMaterial> unlit(glm::vec4 color, AlphaMode mode = AlphaMode::Opaque) {
        StandardMaterial m;
        m.base_color = color;
        m.unlit = true;
        m.alpha_mode = mode;
        return materials().add(m);
    }
    // Stores the mesh as a new asset on each call, so entities made here share no mesh. Tests that
    // expect several entities in one draw call add a mesh once and spawn with its handle
    // themselves.
    Entity draw(Mesh mesh, Handle<StandardMaterial> mat, Transform t = {}) {
        return w().spawn(Mesh3d{meshes().add(std::move(mesh))}, MeshMaterial3d<StandardMaterial>{std::move(mat)}, t,
                         Visibility::Inherited);
    }
    std::vector<std::uint8_t> frame(const Handle<Image>& img) {
        // A function that returns a value cannot use ASSERT, hence EXPECT. The update runs the
        // whole app, so all active cameras draw, not just the one behind `img`; two calls in a row
        // are two frames.
        EXPECT_TRUE(app.update());
        return read_back_image(w(), img.id());
    }
    const RenderStats& stats() { return *w().get_resource<RenderStats>(); }
    // Costs one frame, run before the test has spawned its scene. Tests that count frames or log
    // entries have to allow for it.
    bool ready() {
        auto px = frame(target);
        return !px.empty();
    }
    // Why this case cannot run here: no device, or not the one asked for.
    std::optional<std::string> unavailable() {
        if (!ready()) return std::string("no GPU device on this host");
        const auto* adapter = w().get_resource<RenderAdapter>();
        // The renderer may have settled for another back end than the one asked for. Without this
        // check the Vulkan run could pass on pixels drawn by GL; now it is skipped with the
        // adapter's own reason.
        if (!adapter || adapter->info.backend != GetParam())
            return fmt::format("no {} device on this host ({})", gpu::backend_name(GetParam()),
                               adapter ? adapter->info.fallback_reason : "no adapter");
        return std::nullopt;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, Scene, ::testing::Values(gpu::Backend::Gl, gpu::Backend::Vulkan),
                         [](const ::testing::TestParamInfo<gpu::Backend>& info) {
                             // This text becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return std::string(gpu::backend_name(info.param));
                         });

// A macro because GTEST_SKIP() returns from the function it stands in, which must be the test
// body. It runs the app's first frame, so plugins and systems that a test adds go in before it,
// and the scene after.
#define REQUIRE_GPU()                                          \
    do {                                                       \
        if (auto why = unavailable()) GTEST_SKIP() << *why;    \
    } while (0)

TEST_P(Scene, UnlitAndLitCubes) {
    REQUIRE_GPU();
    draw(Mesh::cube(2.0f), unlit({1, 0, 0, 1}));
    camera(target);
    auto px = frame(target);
    expect_rgb(px, SIZE / 2, SIZE / 2, {1, 0, 0});
    // The cube does not reach the corner, so this pixel shows the clear colour.
    expect_rgb(px, 0, 0, {0, 0, 0});
    EXPECT_EQ(stats().draw_calls, 1u);
    // Six faces of two triangles each.
    EXPECT_EQ(stats().triangles, 12u);
    EXPECT_EQ(stats().opaque_items, 1u);

    // Lit: a light from the camera's side lights the facing side fully; with
    // the light behind the cube and no ambient the face goes dark.
    auto lit_target = images().add(Image::new_target(SIZE, SIZE));
    StandardMaterial m;
    m.base_color = {1, 1, 1, 1};
    auto cube = draw(Mesh::cube(2.0f), materials().add(m), Transform::from_xyz(0, 0, 0));
    // Layer 3 holds the lit cube, its camera and its light. Otherwise the red cube of the first
    // half, which fills the same space, would mix into this picture.
    w().insert(cube, RenderLayers::layer(3));
    auto cam = camera(lit_target);
    w().insert(cam, RenderLayers::layer(3));
    // The light looks from +Z at the origin and so shines along -Z, straight onto the face the
    // camera sees. At that angle nothing is lost, and a white surface returns the full 0.8.
    auto light = w().spawn(DirectionalLight{{1, 1, 1, 1}, 0.8f},
                           Transform::from_xyz(0, 0, 1).looking_at({0, 0, 0}), RenderLayers::layer(3));
    auto lit = frame(lit_target);
    expect_rgb(lit, SIZE / 2, SIZE / 2, {0.8f, 0.8f, 0.8f});
    // Inserting replaces the light's old Transform. It now shines along +Z and the visible face is
    // turned away from it, which leaves the ambient 0.1 alone.
    w().insert(light, Transform::from_xyz(0, 0, -1).looking_at({0, 0, 0}));
    w().insert_resource(AmbientLight{{1, 1, 1, 1}, 0.1f});
    lit = frame(lit_target);
    expect_rgb(lit, SIZE / 2, SIZE / 2, {0.1f, 0.1f, 0.1f});
}

// The frame in which the app is told to exit is not drawn (nobody would see
// it); the frames before and after it are.
TEST_P(Scene, TheFrameAnExitIsWrittenInIsNotDrawn) {
    REQUIRE_GPU();
    camera(target);
    draw(Mesh::cube(1.0f), unlit({1, 0, 0, 1}));
    (void)frame(target);
    // The frames so far include the one run by REQUIRE_GPU(), so the test compares with this count
    // and not with a fixed number.
    const auto drawn = stats().frames;
    w().get_resource_mut<Messages<AppExit>>()->write(AppExit::success());
    (void)frame(target);
    EXPECT_EQ(stats().frames, drawn);
    (void)frame(target);
    // One more frame drawn shows that the exit message held back a single frame and did not stop
    // the renderer.
    EXPECT_EQ(stats().frames, drawn + 1);
}

TEST_P(Scene, BlendAdditiveAndMultiplyCombineWithTheBackground) {
    REQUIRE_GPU();
    struct Case {
        AlphaMode mode;
        glm::vec4 color;
        glm::vec3 want;  // over a 0.5 grey background
    };
    // Worked per channel over 0.5. Blend: 1 * 0.5 + 0.5 * 0.5 = 0.75. Add: 0.4 * 0.5 + 0.5 = 0.7.
    // Multiply: 0.5 * 0.5 = 0.25 for green. Premultiplied: 0.25 + 0.5 * 0.5 = 0.5, the source not
    // scaled again. Lighten: the larger of 1 * 0.9 and 0.5 is 0.9, and blue keeps the background's
    // 0.5.
    const Case cases[] = {
        {AlphaMode::Blend, {1, 0, 0, 0.5f}, {0.75f, 0.25f, 0.25f}},
        {AlphaMode::Add, {0.4f, 0.2f, 0, 0.5f}, {0.7f, 0.6f, 0.5f}},
        {AlphaMode::Multiply, {1, 0.5f, 0, 1}, {0.5f, 0.25f, 0}},
        {AlphaMode::Premultiplied, {0.25f, 0, 0, 0.5f}, {0.5f, 0.25f, 0.25f}},
        {AlphaMode::Lighten, {1, 1, 0, 0.9f}, {0.9f, 0.9f, 0.5f}},
    };
    // Far enough off that light keeps its full strength.
    camera(target, 0, ClearColorConfig::custom({0, 0, 0, 1}), {0, 0, 7});
    // The grey comes from an opaque quad behind the overlay, not from the clear colour, so the
    // overlay also has to be drawn after the opaque items.
    draw(Mesh::rectangle(10, 10), unlit({0.5f, 0.5f, 0.5f, 1}), Transform::from_xyz(0, 0, -1));
    auto overlay_mat = unlit({1, 1, 1, 1});
    draw(Mesh::rectangle(10, 10), overlay_mat, Transform::from_xyz(0, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // One material is edited for all the cases, so each step also checks that a changed alpha
        // mode reaches the entity already on screen.
        auto* m = materials().get_mut(overlay_mat.id());
        m->base_color = c.color;
        m->alpha_mode = c.mode;
        auto px = frame(target);
        expect_rgb(px, SIZE / 2, SIZE / 2, c.want);
        EXPECT_EQ(stats().transparent_items, 1u);
    }
}

// Light laid over light never climbs past the brightest layer: two
// lightening quads, one four times over, overlap in the middle over a dark
// blue; each pixel shows the brightest of them and the background, channel by
// channel, where adding would have gone past both.
TEST_P(Scene, LighteningLayersShowTheBrightestNeverTheSum) {
    REQUIRE_GPU();
    camera(target, 0, ClearColorConfig::custom({0, 0, 0, 1}), {0, 0, 10});
    draw(Mesh::rectangle(20, 20), unlit({0.1f, 0.3f, 0.5f, 1}), Transform::from_xyz(0, 0, -1));
    const auto left = unlit({0.8f, 0.2f, 0.6f, 0.75f}, AlphaMode::Lighten);  // light (0.6, 0.15, 0.45)
    // The four copies lie on the same spot. Added up, their red would reach 2.4 and saturate; the
    // brightest of them is still 0.6.
    for (int k = 0; k < 4; ++k) draw(Mesh::rectangle(4, 8), left, Transform::from_xyz(-1.5f, 0, 0));
    draw(Mesh::rectangle(4, 8), unlit({0.2f, 0.8f, 0.2f, 1}, AlphaMode::Lighten), Transform::from_xyz(1.5f, 0, 0));
    const auto px = frame(target);
    // The left quads span x from -3.5 to 0.5 and the right one from -0.5 to 3.5. At this pixel
    // only the left ones cover the blue: max(0.6, 0.1), max(0.15, 0.3), max(0.45, 0.5) gives 0.6,
    // 0.3, 0.5. In the middle the right quad lifts green to 0.8, and on the right red falls to its
    // 0.2.
    expect_rgb(px, 4, SIZE / 2, {0.6f, 0.3f, 0.5f});
    expect_rgb(px, SIZE / 2, SIZE / 2, {0.6f, 0.8f, 0.5f});
    expect_rgb(px, SIZE - 5, SIZE / 2, {0.2f, 0.8f, 0.5f});
    // The destination's alpha stays.
    EXPECT_EQ(px[(std::size_t{SIZE / 2} * SIZE + SIZE / 2) * 4 + 3], 255);
    // Four copies on the left and one on the right; the dark blue is opaque.
    EXPECT_EQ(stats().transparent_items, 5u);
}

// Light fades out as the camera comes up to it (none within 1 unit, full
// from 6), whether it adds or lightens; a covering colour does not.
TEST_P(Scene, LightFadesOutNearTheCamera) {
    REQUIRE_GPU();
    struct Case {
        AlphaMode mode;
        float distance;
        float keep;
    };
    // The part kept is (distance - 1) / 5, held between 0 and 1: 3.5 keeps 0.5 and 2.25 keeps
    // 0.25. Blend at 0.5 keeps everything, as it covers and does not add light.
    const Case cases[] = {{AlphaMode::Add, 0.5f, 0.0f},     {AlphaMode::Add, 1.0f, 0.0f},
                          {AlphaMode::Add, 3.5f, 0.5f},     {AlphaMode::Add, 6.0f, 1.0f},
                          {AlphaMode::Add, 9.0f, 1.0f},     {AlphaMode::Lighten, 0.5f, 0.0f},
                          {AlphaMode::Lighten, 2.25f, 0.25f}, {AlphaMode::Lighten, 9.0f, 1.0f},
                          {AlphaMode::Blend, 0.5f, 1.0f}};
    camera(target);  // at z = 5, over black
    const glm::vec3 light{1.0f, 0.5f, 0.25f};
    const auto mat = unlit(glm::vec4(light, 1.0f));
    const auto card = draw(Mesh::rectangle(20, 20), mat);
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("mode {} at {}", static_cast<int>(c.mode), c.distance));
        materials().get_mut(mat.id())->alpha_mode = c.mode;
        // The camera stays at z = 5 and the card moves: distance 0.5 puts it at z = 4.5, distance
        // 9 at z = -4. Inserting the Transform replaces the one from the case before.
        w().insert(card, Transform::from_xyz(0, 0, 5.0f - c.distance));
        expect_rgb(frame(target), SIZE / 2, SIZE / 2, light * c.keep);
    }
}

TEST_P(Scene, RenderLayersHideAnEntityFromOneCamera) {
    REQUIRE_GPU();
    auto other = images().add(Image::new_target(SIZE, SIZE));
    auto e = draw(Mesh::cube(2.0f), unlit({0, 1, 0, 1}));
    w().insert(e, RenderLayers::layer(1));
    camera(target);  // layer 0
    auto cam = camera(other);
    // This camera looks at layers 0 and 1 and so shares one with the cube; the first camera, with
    // layer 0 alone, does not.
    w().insert(cam, RenderLayers::of({0, 1}));
    // One update followed by two reads, so that both images come from the same frame; frame()
    // would run a second one.
    ASSERT_TRUE(app.update());
    expect_rgb(read_back_image(w(), target.id()), SIZE / 2, SIZE / 2, {0, 0, 0});
    expect_rgb(read_back_image(w(), other.id()), SIZE / 2, SIZE / 2, {0, 1, 0});
    // The flag is per entity, not per camera: one camera that sees the cube is enough to set it.
    EXPECT_TRUE(w().get<ViewVisibility>(e)->visible);

    // Hidden in the hierarchy: no camera draws it.
    w().insert(e, Visibility::Hidden);
    ASSERT_TRUE(app.update());
    expect_rgb(read_back_image(w(), other.id()), SIZE / 2, SIZE / 2, {0, 0, 0});
    EXPECT_FALSE(w().get<ViewVisibility>(e)->visible);
}

TEST_P(Scene, ACameraImageIsSampledByALaterPass) {
    REQUIRE_GPU();
    auto portrait = images().add(Image::new_target(SIZE, SIZE));
    // First pass: a camera that only clears the portrait to blue.
    auto cam = camera(portrait, 0, ClearColorConfig::custom({0, 0, 1, 1}));
    // Nothing is spawned on layer 5, so the portrait holds the clear colour alone, and the quad
    // that samples it cannot appear in it.
    w().insert(cam, RenderLayers::layer(5));
    // Second pass samples it on a quad.
    StandardMaterial m;
    m.unlit = true;
    m.base_color_texture = portrait;
    draw(Mesh::rectangle(10, 10), materials().add(m));
    // Order 1 draws after the portrait camera's 0. The material reads the image in the same frame
    // in which it was cleared to blue.
    camera(target, 1);
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 1});
}

TEST_P(Scene, NoColourClearKeepsTheEarlierCamerasPixels) {
    REQUIRE_GPU();
    camera(target, 0, ClearColorConfig::custom({0, 1, 0, 1}));
    auto small = draw(Mesh::cube(0.5f), unlit({1, 0, 0, 1}));
    // Layer 2 keeps the red cube out of the first camera. Red in the centre can then come only
    // from the overlay camera, and green in the corner only from pixels that camera left alone.
    w().insert(small, RenderLayers::layer(2));
    auto overlay = camera(target, 1, ClearColorConfig::none());
    w().insert(overlay, RenderLayers::layer(2));
    auto px = frame(target);
    expect_rgb(px, 0, 0, {0, 1, 0});
    expect_rgb(px, SIZE / 2, SIZE / 2, {1, 0, 0});
}

struct ShiftedOrtho final : CameraProjection {
    glm::mat4 clip_from_view() const override {
        // Everything moves half a screen to the right.
        return glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0)) * glm::orthoRH_ZO(-4.f, 4.f, -4.f, 4.f, 0.f, 20.f);
    }
    std::array<glm::vec3, 8> frustum_corners(float, float) const override { return {}; }
    float far() const override { return 20.0f; }
    // Counts the calls and keeps the last size, so the test can tell a call on a changed size from
    // a call on each frame.
    void update(float width, float height) override {
        ++resizes;
        last_size = {width, height};
    }
    int resizes = 0;
    glm::vec2 last_size{0.0f};
};

TEST_P(Scene, AProgramDefinedProjectionPlacesGeometry) {
    REQUIRE_GPU();
    auto cam = camera(target);
    // The test keeps its own shared pointer, because the world holds the projection by now and the
    // counters are read from here afterwards.
    auto shifted = std::make_shared<ShiftedOrtho>();
    w().insert(cam, Projection::custom(shifted));
    // Clip x runs from -1 to 1 and w is 1 in an orthographic view, so the added 0.5 moves the
    // picture by a quarter of its width: a cube at the origin lands at pixel 24 of 32, not 16. One
    // unit of the 8 shown is 4 pixels, which leaves the centre black.
    draw(Mesh::cube(1.0f), unlit({1, 1, 0, 1}));
    auto px = frame(target);
    // The cube spans 1/8 of the view, centred at 3/4 of the width.
    expect_rgb(px, SIZE * 3 / 4, SIZE / 2, {1, 1, 0});
    expect_rgb(px, SIZE / 2, SIZE / 2, {0, 0, 0});
    // The resize hook ran once for the first size, not every frame.
    frame(target);
    EXPECT_EQ(shifted->resizes, 1);
    EXPECT_EQ(shifted->last_size, glm::vec2(SIZE, SIZE));
}

TEST_P(Scene, DistanceFogFadesToTheFogColour) {
    REQUIRE_GPU();
    auto cam = camera(target);
    // The quad is 5 units away, beyond the 3.0 given here, so none of its white is left.
    w().insert(cam, DistanceFog{{0, 0, 1, 1}, 1.0f, 3.0f});
    auto mat = unlit({1, 1, 1, 1});
    draw(Mesh::rectangle(20, 20), mat, Transform::from_xyz(0, 0, 0));  // 5 away: fully fogged
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 1});
    // The camera keeps its fog; the material opts out. StandardMaterial::properties() then leaves
    // out STANDARD_FOG, so this frame also needs another shader variant.
    materials().get_mut(mat.id())->fog_enabled = false;
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {1, 1, 1});
}

TEST_P(Scene, MirroredTransformsAndInstancing) {
    REQUIRE_GPU();
    camera(target);
    // The mesh and the material are shared by all fifty entities, which is what allows them to go
    // out in one draw call.
    auto mesh = meshes().add(Mesh::cube(0.2f));
    auto mat = unlit({1, 1, 1, 1});
    for (int i = 0; i < 50; ++i)
        w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mat},
                  Transform::from_xyz(-1.0f + 0.04f * i, 0, 0), Visibility::Inherited);
    frame(target);
    EXPECT_EQ(stats().draw_calls, 1u);
    EXPECT_EQ(stats().opaque_items, 50u);

    // A mirrored quad with back-face culling still shows its front: the
    // negative determinant flips the winding back.
    auto mirrored = images().add(Image::new_target(SIZE, SIZE));
    auto cam = camera(mirrored);
    // Layer 4 keeps the row of cubes out of this camera's picture.
    w().insert(cam, RenderLayers::layer(4));
    auto quad = draw(Mesh::rectangle(10, 10), unlit({0, 1, 1, 1}), Transform::from_scale({-1, 1, 1}));
    w().insert(quad, RenderLayers::layer(4));
    expect_rgb(frame(mirrored), SIZE / 2, SIZE / 2, {0, 1, 1});
    // Inverted culling on the camera flips it again: the quad is culled,
    // mirrored or not, until the camera stops inverting.
    w().get_mut<Camera>(cam).write().invert_culling = true;
    // The mirrored quad and the camera flag each flip the winding, so together they turn the front
    // into a culled back.
    expect_rgb(frame(mirrored), SIZE / 2, SIZE / 2, {0, 0, 0});
    // Replaces the mirroring scale with a plain Transform. The quad stays culled, so the result
    // depends on the flag and not on the sign of the scale.
    w().insert(quad, Transform{});
    expect_rgb(frame(mirrored), SIZE / 2, SIZE / 2, {0, 0, 0});
    w().get_mut<Camera>(cam).write().invert_culling = false;
    expect_rgb(frame(mirrored), SIZE / 2, SIZE / 2, {0, 1, 1});
}

TEST_P(Scene, CulledEntitiesAreNotDrawnUnlessCullingIsOff) {
    REQUIRE_GPU();
    camera(target);
    // 100 units to the side is far outside the view of a camera 5 units from the origin.
    auto e = draw(Mesh::cube(1.0f), unlit({1, 1, 1, 1}), Transform::from_xyz(100, 0, 0));
    frame(target);
    EXPECT_EQ(stats().culled_items, 1u);
    EXPECT_EQ(stats().draw_calls, 0u);
    // draw() adds no Aabb: the engine gave the entity one from its mesh, and culling has bounds to
    // test.
    EXPECT_TRUE(w().has<Aabb>(e));
    w().insert(e, NoFrustumCulling{});
    frame(target);
    // The cube still lies outside the picture, so the statistics are the only place where the
    // change shows.
    EXPECT_EQ(stats().draw_calls, 1u);
}

TEST_P(Scene, ImagesOverwrittenInPlaceReuploadUnderTheSameHandle) {
    REQUIRE_GPU();
    auto tex = images().add(Image::from_rgba8(1, 1, {255, 0, 0, 255}));
    StandardMaterial m;
    m.unlit = true;
    m.base_color_texture = tex;
    auto mat = materials().add(m);
    draw(Mesh::rectangle(10, 10), mat);
    camera(target);
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {1, 0, 0});
    // The image stays 1 by 1 and the replacement has the same four bytes. The material still holds
    // the same handle and is not touched, so the new colour can come only from a fresh upload.
    images().get_mut(tex.id())->data = {0, 255, 0, 255};
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 1, 0});
    EXPECT_EQ(stats().modified_assets.at("image"), 1u);
    // Bad pixel data is refused with a warning; the material waits, drawing
    // nothing: a texture that cannot be had is never a white quad.
    log::Capture capture;
    // Two bytes where a 1 by 1 RGBA8 image needs four.
    images().get_mut(tex.id())->data = {1, 2};
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 0});
    EXPECT_EQ(capture.count_containing("expected 4"), 1u);
    // So does a texture taken out of the store; no texture at all is plain white.
    images().get_mut(tex.id())->data = {0, 255, 0, 255};
    // Good pixels bring the quad back, so the black after the removal below cannot be left over
    // from the refused data.
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 1, 0});
    images().remove(tex.id());
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 0});
    // An empty optional means that no texture is wanted, and the base colour shows. A handle whose
    // image is gone means that one is wanted and missing, and nothing is drawn.
    materials().get_mut(mat.id())->base_color_texture.reset();
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {1, 1, 1});

    // A render-world-only image gives up its pixels once uploaded and keeps drawing.
    auto gpu_only = images().add(Image::from_rgba8(1, 1, {0, 0, 255, 255}));
    images().get_mut(gpu_only.id())->render_world_only = true;
    materials().get_mut(mat.id())->base_color_texture = gpu_only;
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 1});
    // The asset stays in the store with its pixels emptied, so the frame below has to draw from
    // the copy on the GPU.
    EXPECT_TRUE(images().get(gpu_only.id())->data.empty());
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 1});
    // Still one warning, several frames after the refusal: it is not repeated, and the emptied
    // image above is not mistaken for bad data.
    EXPECT_EQ(capture.count_containing("expected 4"), 1u);
}

// A custom material: its own fragment module importing a shared module, and
// a shader def chosen per value.
struct TintMaterial {
    glm::vec4 color{1.0f};
    bool swap = false;
    static MaterialInfo info() {
        MaterialInfo i;
        i.name = "test::TintMaterial";
        i.fragment_module = "test::tint_fragment";
        // 16 bytes are the single vec4 of the Tint block, the same vec4 that bind() writes at
        // binding 0.
        i.bindings = {MaterialBinding::uniform(0, 16)};
        // The #ifdef stands in the imported module and not in the fragment module itself, so the
        // def from properties() has to reach imports too. With it, c.bgra turns red (1, 0, 0) into
        // blue (0, 0, 1).
        i.modules = {{"test::tint", "vec4 tint(vec4 c) {\n#ifdef SWAP_CHANNELS\n    return c.bgra;\n#else\n"
                                    "    return c;\n#endif\n}\n"},
                     {"test::tint_fragment",
                      "#import test::tint\n"
                      "layout(std140, binding = BINDING(MATERIAL_BIND_GROUP, 0)) uniform Tint { vec4 color; } tint_u;\n"
                      "layout(location = 0) out vec4 frag;\n"
                      "void main() { frag = tint(tint_u.color); }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const { v.uniform(0, color); }
    MaterialProperties properties() const {
        MaterialProperties p;
        if (swap) p.shader_defs.push_back({"SWAP_CHANNELS", ""});
        return p;
    }
};

TEST_P(Scene, CustomMaterialComposesImportsAndDefs) {
    app.add_plugins(MaterialPlugin<TintMaterial>{});
    REQUIRE_GPU();
    camera(target);
    auto& tints = *w().get_resource_mut<Assets<TintMaterial>>();
    auto h = tints.add(TintMaterial{{1, 0, 0, 1}, false});
    w().spawn(Mesh3d{meshes().add(Mesh::cube(2.0f))}, MeshMaterial3d<TintMaterial>{h}, Transform{});
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {1, 0, 0});
    tints.get_mut(h.id())->swap = true;
    // The uniform is unchanged; only the shader def differs. Blue therefore proves that the
    // renderer moved to another pipeline for the same material.
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 0, 1});
    EXPECT_EQ(stats().modified_assets.at("test::TintMaterial"), 1u);
}


// Reads the per-instance vec4 and up to three program attributes, which the
// mesh may carry under any ids; the output adds what is present.
struct ProbeMaterial {
    static MaterialInfo info() {
        MaterialInfo i;
        i.name = "test::ProbeMaterial";
        i.vertex_module = "test::probe_vertex";
        i.fragment_module = "test::probe_fragment";
        // An attribute's name serves as the define that carries its location, and it is undefined
        // when the mesh lacks it, so the #ifdef drops the input. Green is read from .y and blue
        // from .w: a wrong component count or offset would give a wrong colour instead of passing
        // by luck.
        i.modules = {{"test::probe_vertex",
                      "#import engine::view\n#import engine::mesh\n"
                      "layout(location = 0) in vec3 a_position;\n"
                      "#ifdef A_RED\nlayout(location = A_RED) in float a_red;\n#endif\n"
                      "#ifdef A_GREEN\nlayout(location = A_GREEN) in vec2 a_green;\n#endif\n"
                      "#ifdef A_BLUE\nlayout(location = A_BLUE) in vec4 a_blue;\n#endif\n"
                      "layout(location = 0) out vec4 v_out;\n"
                      "void main() {\n"
                      "    vec3 c = vec3(0.0);\n"
                      "#ifdef A_RED\n    c.r = a_red;\n#endif\n"
                      "#ifdef A_GREEN\n    c.g = a_green.y;\n#endif\n"
                      "#ifdef A_BLUE\n    c.b = a_blue.w;\n#endif\n"
                      "    v_out = vec4(c, 1.0) * mesh_instance_data();\n"
                      "    gl_Position = view.clip_from_world * mesh_world_from_local() * vec4(a_position, 1.0);\n"
                      "}\n"},
                     {"test::probe_fragment",
                      "layout(location = 0) in vec4 v_out;\nlayout(location = 0) out vec4 frag;\n"
                      "void main() { frag = v_out; }\n"}};
        return i;
    }
    // info() lists no bindings, so there are no values to supply.
    void bind(MaterialValues&) const {}
    MaterialProperties properties() const { return {}; }
};

// All four vertices get the same value, so interpolation leaves it constant over the quad. Each
// takes the leading components that the format has room for: Float32x2 is 8 bytes, two floats,
// eight for the mesh. The division by 4 fits formats made of 32-bit floats.
Mesh probe_quad(std::initializer_list<std::pair<MeshVertexAttribute, glm::vec4>> attributes) {
    Mesh m = Mesh::rectangle(10, 10);
    for (const auto& [attr, v] : attributes) {
        std::vector<float> data;
        for (int i = 0; i < 4; ++i)
            for (std::uint32_t c = 0; c < gpu::vertex_format_size(attr.format) / 4; ++c) data.push_back(v[static_cast<int>(c)]);
        m.insert_attribute(attr, data);
    }
    return m;
}

TEST_P(Scene, ProgramAttributesTakeFreeLocationsUnderAnyId) {
    app.add_plugins(MaterialPlugin<ProbeMaterial>{});
    REQUIRE_GPU();
    camera(target);
    auto mat = w().get_resource_mut<Assets<ProbeMaterial>>()->add(ProbeMaterial{});
    // Ids past the engine's and far apart; the mesh's own engine attributes
    // (normals, uvs) keep their locations beside them.
    const MeshVertexAttribute red{7, gpu::VertexFormat::Float32, "A_RED"};
    const MeshVertexAttribute green{1000, gpu::VertexFormat::Float32x2, "A_GREEN"};
    // An id near the top of the 32-bit range cannot double as a shader location or an array index,
    // so locations have to be handed out separately.
    const MeshVertexAttribute blue{0xfffffff0u, gpu::VertexFormat::Float32x4, "A_BLUE"};
    auto quad = w().spawn(Mesh3d{meshes().add(probe_quad({{red, glm::vec4(1)}, {green, {0, 0.5f, 0, 0}},
                                                         {blue, {0, 0, 0, 0.25f}}}))},
                          MeshMaterial3d<ProbeMaterial>{mat}, Transform{});
    // Red is 1, green the second component 0.5, blue the fourth 0.25. Without MeshInstanceData the
    // instance factor is 1 and changes nothing.
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {1, 0.5f, 0.25f});
    // Another mesh with only one of them gets its own pipeline.
    w().insert(quad, Mesh3d{meshes().add(probe_quad({{green, {0, 1, 0, 0}}}))});
    // Red and blue are gone from this mesh and read as 0. A pipeline kept from the first mesh
    // would still expect their inputs.
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 1, 0});
}

TEST_P(Scene, InstanceDataTintsWithoutBreakingTheBatch) {
    app.add_plugins(MaterialPlugin<ProbeMaterial>{});
    REQUIRE_GPU();
    camera(target);
    auto mat = w().get_resource_mut<Assets<ProbeMaterial>>()->add(ProbeMaterial{});
    // Every attribute is 1, so the shader's own colour is white and each quad shows its instance's
    // tint unchanged.
    auto mesh = meshes().add(probe_quad({{{7, gpu::VertexFormat::Float32x4, "A_BLUE"}, glm::vec4(1)},
                                         {{8, gpu::VertexFormat::Float32, "A_RED"}, glm::vec4(1)},
                                         {{9, gpu::VertexFormat::Float32x2, "A_GREEN"}, glm::vec4(1)}}));
    auto at = [](float x, float y) {
        Transform t = Transform::from_xyz(x, y, 0);
        // The quad is 10 units wide; a tenth of that leaves room for four apart from each other.
        t.scale = glm::vec3(0.1f);
        return t;
    };
    const glm::vec4 tints[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.25f, 0.5f, 1, 1}};
    for (int i = 0; i < 3; ++i)
        w().spawn(Mesh3d{mesh}, MeshMaterial3d<ProbeMaterial>{mat}, MeshInstanceData{tints[i]},
                  at(-1.2f + 1.2f * static_cast<float>(i), 0));
    // Without the component an instance reads (1, 1, 1, 1).
    w().spawn(Mesh3d{mesh}, MeshMaterial3d<ProbeMaterial>{mat}, at(0, 1.2f));
    auto px = frame(target);
    // The tints differ, yet the mesh, material and pipeline are the same, so the four still share
    // a call. The fourth has no tint component and must not split the batch either.
    EXPECT_EQ(stats().draw_calls, 1u);
    EXPECT_EQ(stats().opaque_items, 4u);
    // Three quads across the middle row, one above the centre.
    expect_rgb(px, 7, SIZE / 2, {1, 0, 0});
    expect_rgb(px, SIZE / 2, SIZE / 2, {0, 1, 0});
    expect_rgb(px, 25, SIZE / 2, {0.25f, 0.5f, 1});
    expect_rgb(px, SIZE / 2, 7, {1, 1, 1});
}

// A material whose key picks the blend of its pipeline: 3 multiplies the
// destination by the source, 4 by one minus the source, others blend by alpha.
struct BlendKeyMaterial {
    glm::vec4 color{1.0f};
    std::uint8_t blend_key = 0;
    using SpecializationKey = std::uint8_t;
    // The renderer hands this value to specialize(). It must reflect all that specialize() decides
    // by, or two materials that need different pipelines would share one.
    SpecializationKey specialization_key() const { return blend_key; }
    static void specialize(gpu::RenderPipelineDescriptor& d, const MaterialPipelineKey&, SpecializationKey key) {
        d.primitive.cull_mode = gpu::CullMode::None;
        // A pipeline may have no fragment stage or no colour target; targets[0] exists only past
        // this check. Culling is set before it and so applies to those as well.
        if (!d.fragment || d.fragment->targets.empty()) return;
        if (key == 3) d.fragment->targets[0].blend = gpu::BlendState::multiply();
        if (key == 4) d.fragment->targets[0].blend = gpu::BlendState::inverse_multiply();
    }
    static MaterialInfo info() {
        // The modules are borrowed from TintMaterial. properties() sets no SWAP_CHANNELS, so the
        // colour passes through as it is.
        MaterialInfo i = TintMaterial::info();
        i.name = "test::BlendKeyMaterial";
        return i;
    }
    void bind(MaterialValues& v) const { v.uniform(0, color); }
    MaterialProperties properties() const {
        MaterialProperties p;
        // Gives the alpha blend for keys that specialize() leaves alone, and has the quad drawn
        // over the grey one as a transparent item.
        p.alpha_mode = AlphaMode::Blend;
        return p;
    }
};

TEST_P(Scene, SpecializationKeysChooseTheBlendOfEachMaterial) {
    app.add_plugins(MaterialPlugin<BlendKeyMaterial>{});
    REQUIRE_GPU();
    camera(target);
    draw(Mesh::rectangle(10, 10), unlit({0.5f, 0.5f, 0.5f, 1}), Transform::from_xyz(0, 0, -1));
    auto& mats = *w().get_resource_mut<Assets<BlendKeyMaterial>>();
    struct Case {
        std::uint8_t key;
        glm::vec3 want;  // {1, 0.5, 0, 0.5} over 0.5 grey
    };
    // Over 0.5 grey, key 3 gives 1 * 0.5, 0.5 * 0.5, 0 * 0.5. Key 4 gives 0.5 * (1 - 1), 0.5 * (1
    // - 0.5), 0.5 * (1 - 0). Key 0 blends by alpha: 0.5 + 0.25, 0.25 + 0.25, 0 + 0.25. The last
    // case returns to 3, to check that a pipeline used before is picked again.
    const Case cases[] = {{3, {0.5f, 0.25f, 0}}, {4, {0, 0.25f, 0.5f}}, {0, {0.75f, 0.5f, 0.25f}}, {3, {0.5f, 0.25f, 0}}};
    auto h = mats.add(BlendKeyMaterial{{1, 0.5f, 0, 0.5f}, 0});
    // The back face shows too: the key's specialisation turned culling off.
    w().spawn(Mesh3d{meshes().add(Mesh::rectangle(10, 10))}, MeshMaterial3d<BlendKeyMaterial>{h},
              Transform::from_rotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0))));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        // Only the key changes; the colour stays as it was. The blend of an entity already on
        // screen has to follow it in the next frame.
        w().get_resource_mut<Assets<BlendKeyMaterial>>()->get_mut(h.id())->blend_key = c.key;
        expect_rgb(frame(target), SIZE / 2, SIZE / 2, c.want);
    }
}

// Positions offset by a vec4 read in the vertex stage from a storage buffer.
struct OffsetMaterial {
    Handle<ShaderStorageBuffer> offsets;
    static MaterialInfo info() {
        MaterialInfo i;
        i.name = "test::OffsetMaterial";
        i.vertex_module = "test::offset_vertex";
        i.fragment_module = "test::white";
        // Binding 1 is the one the vertex module declares for Offsets and the one bind() fills;
        // the three must agree.
        i.bindings = {MaterialBinding::storage(1)};
        i.modules = {{"test::offset_vertex",
                      "#import engine::view\n#import engine::mesh\n"
                      "layout(location = 0) in vec3 a_position;\n"
                      "layout(std430, binding = BINDING(1, 1)) readonly buffer Offsets { vec4 offset; } offsets;\n"
                      "void main() { gl_Position = view.clip_from_world * (mesh_world_from_local() * "
                      "vec4(a_position, 1.0) + vec4(offsets.offset.xyz, 0.0)); }\n"},
                     {"test::white", "layout(location = 0) out vec4 frag;\nvoid main() { frag = vec4(1.0); }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const { v.storage(1, offsets); }
    MaterialProperties properties() const { return {}; }
};

// Sixteen bytes, the one vec4 of the std430 block. The shader uses xyz and ignores w.
ShaderStorageBuffer offset_bytes(glm::vec4 v) {
    ShaderStorageBuffer b;
    append_bytes(b.data, v);
    return b;
}

TEST_P(Scene, StorageBuffersReachTheVertexStageAndRewriteInPlace) {
    app.add_plugins(MaterialPlugin<OffsetMaterial>{});
    REQUIRE_GPU();
    // Asked only after REQUIRE_GPU(), when a device is known to exist, since the pointer is not
    // checked.
    if (!w().get_resource<RenderCapabilities>()->vertex_storage_buffers) GTEST_SKIP() << "no vertex storage buffers";
    camera(target);
    auto& buffers = *w().get_resource_mut<Assets<ShaderStorageBuffer>>();
    auto offsets = buffers.add(offset_bytes({1.5f, 0, 0, 0}));
    auto mat = w().get_resource_mut<Assets<OffsetMaterial>>()->add(OffsetMaterial{offsets});
    auto e = w().spawn(Mesh3d{meshes().add(Mesh::cube(1.0f))}, MeshMaterial3d<OffsetMaterial>{mat}, Transform{});
    // Bounds come from the mesh and the Transform and know nothing of an offset added in the
    // shader. Without this the cube could be culled by a place where it is not drawn.
    w().insert(e, NoFrustumCulling{});
    auto px = frame(target);
    expect_rgb(px, SIZE / 2, SIZE / 2, {0, 0, 0});
    expect_rgb(px, SIZE * 3 / 4, SIZE / 2, {1, 1, 1});
    // The buffer is rewritten under the same handle, and neither the material nor the entity is
    // touched. The cube returns to the centre only if the new bytes reach the GPU.
    w().get_resource_mut<Assets<ShaderStorageBuffer>>()->get_mut(offsets.id())->data = offset_bytes({0, 0, 0, 0}).data;
    px = frame(target);
    expect_rgb(px, SIZE / 2, SIZE / 2, {1, 1, 1});
    EXPECT_EQ(stats().modified_assets.at("storage buffer"), 1u);
}

// Texel loads from a required, unfilterable texture without a sampler.
struct TexelMaterial {
    // Empty until the texture is known, and bind() passes the empty value on.
    std::optional<Handle<Image>> texels;
    static MaterialInfo info() {
        MaterialInfo i;
        i.name = "test::TexelMaterial";
        i.fragment_module = "test::texel";
        // Texel loads at binding 3 with no sampler, as in a lookup table.
        i.bindings = {MaterialBinding::texture(3, true, gpu::TextureSampleType::UnfilterableFloat)};
        // Fetches texel (1, 0), the second in the row, so the image must be at least two wide. The
        // test's image has red first and green second.
        i.modules = {{"test::texel", "layout(binding = BINDING(1, 3)) uniform sampler2D texels;\n"
                                     "layout(location = 0) out vec4 frag;\n"
                                     "void main() { frag = texelFetch(texels, ivec2(1, 0), 0); }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const { v.texture(3, texels); }
    MaterialProperties properties() const { return {}; }
};

TEST_P(Scene, MaterialsWaitForRequiredTextures) {
    app.add_plugins(MaterialPlugin<TexelMaterial>{});
    REQUIRE_GPU();
    // Grey, so that a cube not drawn can be told from one drawn black.
    camera(target, 0, ClearColorConfig::custom({0.2, 0.2, 0.2, 1}));
    auto& mats = *w().get_resource_mut<Assets<TexelMaterial>>();
    auto h = mats.add(TexelMaterial{});
    w().spawn(Mesh3d{meshes().add(Mesh::cube(2.0f))}, MeshMaterial3d<TexelMaterial>{h}, Transform{});
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0.2f, 0.2f, 0.2f});
    // The entity exists and is in view, but its material is still waiting.
    EXPECT_EQ(stats().draw_calls, 0u);
    auto texels = images().add(Image::from_rgba8(2, 1, {255, 0, 0, 255, 0, 255, 0, 255}));
    w().get_resource_mut<Assets<TexelMaterial>>()->get_mut(h.id())->texels = texels;
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0, 1, 0});
}

// An extension of the standard material: its own fragment stage reads the
// base block and adds a uniform of its own at binding 10.
struct Boost {
    glm::vec4 add{0.0f};
    static MaterialInfo info() {
        MaterialInfo i;
        i.name = "test::Boosted";
        i.fragment_module = "test::boost";
        // Binding 10 stays clear of the base material's 0, 1 and 2, which remain in use beside it.
        i.bindings = {MaterialBinding::uniform(10, 16)};
        // The first block repeats the base's uniform block. Its five vec4s have to follow the
        // order in which StandardMaterial::bind() appends them, even though only base_color is
        // read.
        i.modules = {{"test::boost",
                      "layout(std140, binding = BINDING(1, 0)) uniform StandardMaterial { vec4 base_color; vec4 e;"
                      " vec4 r0; vec4 r1; vec4 flags; } material;\n"
                      "layout(std140, binding = BINDING(1, 10)) uniform Boost { vec4 add; } boost;\n"
                      "layout(location = 0) out vec4 frag;\n"
                      "void main() { frag = vec4(material.base_color.rgb + boost.add.rgb, 1.0); }\n"}};
        return i;
    }
    void bind(MaterialValues& v) const { v.uniform(10, add); }
    // Works on properties passed in by reference, so it overrides the cull mode and leaves the
    // rest as it finds it.
    void adjust(MaterialProperties& p) const { p.cull_mode = gpu::CullMode::None; }
};

TEST_P(Scene, ExtendedMaterialsAddBindingsToTheBase) {
    using Boosted = ExtendedMaterial<StandardMaterial, Boost>;
    app.add_plugins(MaterialPlugin<Boosted>{});
    REQUIRE_GPU();
    camera(target);
    Boosted m;
    m.base.base_color = {0.5f, 0, 0, 1};
    m.extension.add = {0, 0.5f, 0, 0};
    auto h = w().get_resource_mut<Assets<Boosted>>()->add(m);
    w().spawn(Mesh3d{meshes().add(Mesh::cube(2.0f))}, MeshMaterial3d<Boosted>{h}, Transform{});
    // Red 0.5 comes from the base's block and green 0.5 from the extension's, so both must be
    // bound for the sum to match.
    expect_rgb(frame(target), SIZE / 2, SIZE / 2, {0.5f, 0.5f, 0});
    EXPECT_EQ(Boosted{}.properties().cull_mode, gpu::CullMode::None);
}

// A material drawn as its camera's backdrop.
struct AsBackdrop {
    // Names no shader and no bindings, so the picture stays the base material's; the extension
    // acts through adjust() alone.
    static MaterialInfo info() {
        MaterialInfo i;
        i.name = "test::Backdrop";
        return i;
    }
    void bind(MaterialValues&) const {}
    void adjust(MaterialProperties& p) const {
        p.shader_defs.push_back({std::string(BACKDROP_SHADER_DEF), ""});
        // Without a depth write the backdrop cannot hide, by depth, what is drawn after it.
        p.depth_write = false;
    }
};

// The backdrop stands in front of the camera yet shows only where the opaque
// items leave the frame uncovered, and transparent items blend over it.
TEST_P(Scene, TheBackdropDrawsBehindOpaqueItemsAndUnderTransparentOnes) {
    using Backdrop = ExtendedMaterial<StandardMaterial, AsBackdrop>;
    app.add_plugins(MaterialPlugin<Backdrop>{});
    REQUIRE_GPU();
    camera(target);
    Backdrop sky;
    sky.base.base_color = {1, 0, 0, 1};
    sky.base.unlit = true;
    auto h = w().get_resource_mut<Assets<Backdrop>>()->add(sky);
    // At z = 3 it is 2 units from the camera, nearer than the quads at 0 and 1. By distance alone
    // it would cover both.
    w().spawn(Mesh3d{meshes().add(Mesh::rectangle(10, 10))}, MeshMaterial3d<Backdrop>{h}, Transform::from_xyz(0, 0, 3),
              Visibility::Inherited);
    draw(Mesh::rectangle(1, 1), unlit({0, 1, 0, 1}), Transform::from_xyz(0, 0, 0));
    draw(Mesh::rectangle(1, 1), unlit({0, 0, 1, 0.5f}, AlphaMode::Blend), Transform::from_xyz(-1.2f, 0, 1));
    const auto px = frame(target);
    // The centre shows the opaque green, the corner has nothing but the backdrop, and the blended
    // quad on the left mixes 0.5 blue with 0.5 of the red behind it.
    expect_rgb(px, SIZE / 2, SIZE / 2, {0, 1, 0});
    expect_rgb(px, SIZE - 2, 2, {1, 0, 0});
    expect_rgb(px, 5, SIZE / 2, {0.5f, 0, 0.5f});
}

TEST_P(Scene, GizmoLinesDrawForOneFrame) {
    REQUIRE_GPU();
    camera(target);
    auto& g = *w().get_resource_mut<Gizmos>();
    // A bundle of horizontal lines through the middle rows.
    for (float y = -0.1f; y <= 0.1f; y += 0.02f) g.line({-3, y, 0}, {3, y, 0}, {1, 0, 1, 1});
    g.aabb(Aabb{{0, 0, 0}, {1, 1, 1}}, GlobalTransform{}, {1, 1, 1, 1});
    // Each line is two vertices, so an odd count would pair the end of one line with the start of
    // the next.
    EXPECT_EQ(g.vertices().size() % 2, 0u);
    auto px = frame(target);
    expect_rgb(px, 4, SIZE / 2, {1, 0, 1});
    // Drawing uses the lines up. A program that wants them to stay adds them again each frame, as
    // the black pixel below shows.
    EXPECT_TRUE(w().get_resource<Gizmos>()->vertices().empty());
    expect_rgb(frame(target), 4, SIZE / 2, {0, 0, 0});

    Gizmos box;
    box.aabb(Aabb{{0, 0, 0}, {1, 1, 1}}, GlobalTransform{}, {1, 1, 1, 1});
    // A box has 12 edges of two vertices.
    EXPECT_EQ(box.vertices().size(), 24u);
    box.circle({0, 0, 0}, {0, 0, 0}, 1.0f, {1, 1, 1, 1}, 0);  // degenerate normal and segment count
    // The 0 segments are raised to 3, the fewest that close a shape: three lines, six vertices.
    // The zero normal must not stop the circle from being added.
    EXPECT_EQ(box.vertices().size(), 24u + 6u);
}

}  // namespace render_test

namespace render_test {

// The renderer on an offscreen window; false when this host has none.
bool window_app(App& app, float width, float height) {
    Window win;
    win.resolution = WindowResolution(width, height);
    app.add_plugins(InputPlugin{}, WindowPlugin{.primary_window = win, .backend = WindowBackend::Offscreen},
                    TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{});
    // The context resource is there only if the window came up with GL. Callers test the result
    // before they spawn anything and skip on false.
    return app.world().contains_resource<PrimaryGlContext>();
}

TEST(WindowRendering, DrawsToTheWindowAndCapturesScreenshots) {
    App app;
    if (!window_app(app, 64, 48)) GTEST_SKIP() << "no offscreen GL window";
    auto& w = app.world();
    Camera cam;
    cam.clear_color = ClearColorConfig::custom({1, 0, 0, 1});
    // No target is set, so this camera draws to the window. An unturned camera faces -Z and sees
    // the origin from z = 5.
    w.spawn(cam, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5));
    StandardMaterial m;
    m.unlit = true;
    m.base_color = {0, 0, 1, 1};
    w.spawn(Mesh3d{w.get_resource_mut<Assets<Mesh>>()->add(Mesh::cube(2.0f))},
            MeshMaterial3d<StandardMaterial>{w.get_resource_mut<Assets<StandardMaterial>>()->add(m)}, Transform{});
    ASSERT_TRUE(app.update());

    std::optional<Image> shot;
    // The request is only noted here; the callback runs during the next update and fills `shot`
    // through the reference.
    request_screenshot(w, [&](Image img) { shot = std::move(img); });
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 64u);
    ASSERT_EQ(shot->height, 48u);
    ASSERT_EQ(shot->data.size(), 64u * 48u * 4u);
    auto px = [&](std::uint32_t x, std::uint32_t y) {
        // The row length 64 is written in, so this reader fits the first shot only, not the 80
        // wide one further down.
        const auto* p = &shot->data[(std::size_t{y} * 64 + x) * 4];
        return glm::ivec4(p[0], p[1], p[2], p[3]);
    };
    // Full and zero channels are the same bytes in sRGB and in linear light, so they are compared
    // raw and exactly.
    EXPECT_EQ(px(0, 0), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(px(32, 24), glm::ivec4(0, 0, 255, 255));
    // One request, one capture.
    shot.reset();
    ASSERT_TRUE(app.update());
    // The callback would have filled `shot` again if the request had outlived its frame.
    EXPECT_FALSE(shot);

    // The surface follows the window size, and the aspect ratio with it.
    for (auto window : query<Mut<Window>>(w)) window.write().resolution.set(80, 40);
    ASSERT_TRUE(app.update());
    request_screenshot(w, [&](Image img) { shot = std::move(img); });
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 80u);
    EXPECT_EQ(shot->height, 40u);
    auto cams = query<const Projection&>(w);
    // 80 / 40. The projection was spawned with its default aspect and changes only because the
    // renderer updates it from the window.
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>((*cams.begin()).kind).aspect_ratio, 2.0f);
}

}  // namespace render_test

namespace render_test {

// A reflection camera (order -2, into an image) must draw before the window
// camera that samples it, in the same frame: the window shows this frame's
// image, not the last one.
TEST(WindowRendering, LowerOrderImageCamerasDrawBeforeTheWindowCamera) {
    App app;
    if (!window_app(app, 32, 32)) GTEST_SKIP() << "no offscreen GL window";
    auto& w = app.world();
    auto reflection = w.get_resource_mut<Assets<Image>>()->add(Image::new_target(8, 8));
    Camera mirror;
    mirror.order = -2;
    mirror.target = RenderTarget::to_image(reflection);
    mirror.clear_color = ClearColorConfig::custom({0, 0, 1, 1});
    // Layer 7 is empty, so this camera contributes its clear colour and never sees the quad that
    // samples its image.
    auto mirror_cam = w.spawn(mirror, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5), RenderLayers::layer(7));
    Camera main;
    main.clear_color = ClearColorConfig::custom({1, 0, 0, 1});
    w.spawn(main, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5));
    StandardMaterial water;
    water.unlit = true;
    water.base_color_texture = reflection;
    w.spawn(Mesh3d{w.get_resource_mut<Assets<Mesh>>()->add(Mesh::rectangle(20, 20))},
            MeshMaterial3d<StandardMaterial>{w.get_resource_mut<Assets<StandardMaterial>>()->add(water)},
            Transform{});

    // Each call requests a shot and runs exactly one frame, so what it returns was drawn in that
    // frame.
    auto centre = [&] {
        std::optional<Image> shot;
        request_screenshot(w, [&](Image img) { shot = std::move(img); });
        EXPECT_TRUE(app.update());
        EXPECT_TRUE(shot);
        // An impossible colour makes the comparison outside fail, instead of reading from an empty
        // optional.
        if (!shot) return glm::ivec4(-1);
        const auto* p = &shot->data[(std::size_t{16} * 32 + 16) * 4];
        return glm::ivec4(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(centre(), glm::ivec4(0, 0, 255, 255));
    w.get_mut<Camera>(mirror_cam).write().clear_color = ClearColorConfig::custom({0, 1, 0, 1});
    // One frame after the change the window must be green. Had the window camera drawn first, it
    // would have sampled the blue of the frame before.
    EXPECT_EQ(centre(), glm::ivec4(0, 255, 0, 255));
}

}  // namespace render_test

namespace render_test {

TEST_P(Scene, DiagnosticsTimeEachPassAndCountItemsByAlphaMode) {
    render_diagnostics_plugin(app);
    REQUIRE_GPU();
    auto cam = camera(target);
    // The name becomes the middle part of the diagnostic paths read below.
    w().insert(cam, Name{"reflection"});
    draw(Mesh::cube(0.5f), unlit({1, 0, 0, 1}), Transform::from_xyz(-1, 0, 0));
    draw(Mesh::cube(0.5f), unlit({1, 0, 0, 1}, AlphaMode::Mask), Transform::from_xyz(0, 0, 0));
    draw(Mesh::cube(0.5f), unlit({1, 0, 0, 0.5f}, AlphaMode::Blend), Transform::from_xyz(1, 0, 0));
    draw(Mesh::cube(0.5f), unlit({1, 0, 0, 0.5f}, AlphaMode::Add), Transform::from_xyz(1, 1, 0));
    // GPU results arrive a frame or more later, where the driver measures at all.
    for (int i = 0; i < 6; ++i) frame(target);
    const auto& store = *w().get_resource<DiagnosticsStore>();
    // Gives an empty optional both for a path that does not exist and for one that has no value
    // yet.
    auto latest = [&](std::string_view path) -> std::optional<double> {
        const auto* d = store.get(path);
        return d ? d->value() : std::nullopt;
    };
    EXPECT_EQ(latest(RENDER_OPAQUE_ITEMS), 1.0);
    EXPECT_EQ(latest(RENDER_MASK_ITEMS), 1.0);
    // Blend and Add both count as transparent; Mask has a count of its own.
    EXPECT_EQ(latest(RENDER_TRANSPARENT_ITEMS), 2.0);
    // No two of the four entities share a mesh or a material, so nothing is batched.
    EXPECT_EQ(latest(RENDER_DRAW_CALLS), 4.0);
    ASSERT_TRUE(latest("render/reflection/elapsed_cpu"));
    EXPECT_GE(*latest("render/reflection/elapsed_cpu"), 0.0);
    // One entry for each of the six frames in the loop. The frame run by REQUIRE_GPU() left none,
    // as the camera did not exist yet.
    EXPECT_EQ(store.get("render/reflection/elapsed_cpu")->history().size(), 6u);
    // A camera without a name is timed under its index.
    auto unnamed = camera(images().add(Image::new_target(SIZE, SIZE)));
    frame(target);
    EXPECT_TRUE(latest(fmt::format("render/camera_{}/elapsed_cpu", unnamed.index)));
    bool timers = w().get_resource<RenderCapabilities>()->timer_queries;
    // The capability decides in both directions: a device with timers has to deliver a value by
    // now, and one without them must not report any.
    EXPECT_EQ(latest("render/reflection/elapsed_gpu").has_value(), timers);
    if (timers) {
        EXPECT_GE(*latest("render/reflection/elapsed_gpu"), 0.0);
        EXPECT_TRUE(stats().gpu_ms);
    }
}

TEST_P(Scene, WithoutTheDiagnosticsPluginNothingIsRecorded) {
    // The store is created by hand so that it exists and can be seen to stay empty; without it
    // there would be nothing to look into.
    w().init_resource<DiagnosticsStore>();
    REQUIRE_GPU();
    camera(target);
    draw(Mesh::cube(0.5f), unlit({1, 0, 0, 1}));
    frame(target);
    EXPECT_TRUE(w().get_resource<DiagnosticsStore>()->all().empty());
}

// Systems can sit between the render stages: a system after Render and
// before Cleanup sees this frame drawn (the target holds the picture) but
// the statistics not yet published.
std::vector<std::string> stage_log;
// The three systems write the frame count that they see into one shared list. The order of the
// entries gives the order of the stages, and the numbers tell which side of the publishing each
// one ran on.
void before_extract(Res<RenderStats> s) { stage_log.push_back(fmt::format("extract:{}", s->frames)); }
void between_render_and_cleanup(Res<RenderStats> s) { stage_log.push_back(fmt::format("cleanup:{}", s->frames)); }
void after_render(Res<RenderStats> s) { stage_log.push_back(fmt::format("after:{}", s->frames)); }

TEST_P(Scene, RenderStagesRunInOrderAndOthersCanOrderAgainstThem) {
    stage_log.clear();
    // The first system waits for the whole renderer. The second is held between two stages, and
    // the third comes before the first stage.
    app.add_systems(Last, named("test::after_render", after_render).after(set<RenderSystems>()),
                    named("test::between", between_render_and_cleanup)
                        .after(set<render_stage::Render>())
                        .before(set<render_stage::Cleanup>()),
                    named("test::before_extract", before_extract).before(set<render_stage::Extract>()));
    REQUIRE_GPU();
    // REQUIRE_GPU() has already run a frame with these systems in place, so its entries are
    // dropped.
    stage_log.clear();
    frame(target);
    // That earlier frame makes the count 1. Both systems ahead of Cleanup still read 1, though the
    // second runs after Render; only the last one sees 2.
    EXPECT_EQ(stage_log, (std::vector<std::string>{"extract:1", "cleanup:1", "after:2"}));
}

}  // namespace render_test

namespace render_test {

struct Captured {
    // Gets one entry per delivered shot, so its length also counts the deliveries.
    std::vector<glm::ivec2> sizes;
    // -1 is no byte value and marks that no shot has arrived.
    glm::ivec4 centre{-1};
};
struct CoverSpawned {};

// An observer with ordinary parameters, as a game module writes one.
void keep_screenshot(Trigger<ScreenshotCaptured> shot, ResMut<Captured> captured, Commands commands) {
    const Image& img = shot->image;
    auto& c = captured.write();
    c.sizes.emplace_back(img.width, img.height);
    // Row height / 2, column width / 2: for 40 by 30 that is (15 * 40 + 20) * 4 = byte 2480.
    const auto* p = &img.data[(std::size_t{img.height / 2} * img.width + img.width / 2) * 4];
    c.centre = glm::ivec4(p[0], p[1], p[2], p[3]);
    // Commands are applied later, so the test can look for this entity to learn that an observer's
    // commands are carried out.
    commands.spawn(CoverSpawned{});
}

void request_shot(Commands commands, Local<bool> done) {
    // exchange() returns the old value and stores true: the first run gets false and goes on,
    // later runs return here.
    if (std::exchange(*done, true)) return;
    // The observer is attached to the very entity that makes the request, so it hears of this shot
    // and of no other.
    commands.spawn(Screenshot::primary_window()).observe(keep_screenshot);
}

TEST(WindowRendering, ScreenshotsAreDeliveredToTheObserversOfTheirEntity) {
    App app;
    if (!window_app(app, 40, 30)) GTEST_SKIP() << "no offscreen GL window";
    app.init_resource<Captured>().add_systems(Update, named("test::request_shot", request_shot));
    Camera cam;
    cam.clear_color = ClearColorConfig::custom({0, 1, 0, 1});
    app.world().spawn(cam, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5));
    // A single update covers the request in Update, the drawing and the delivery; the sizes are
    // checked straight after it.
    ASSERT_TRUE(app.update());
    const auto& captured = *app.world().get_resource<Captured>();
    ASSERT_EQ(captured.sizes, (std::vector<glm::ivec2>{{40, 30}}));
    EXPECT_EQ(captured.centre, glm::ivec4(0, 255, 0, 255));
    // The observer's commands ran; the request entity is gone, so nothing
    // is captured again.
    EXPECT_EQ(query<const CoverSpawned&>(app.world()).count(), 1u);
    EXPECT_EQ(query<const Screenshot&>(app.world()).count(), 0u);
    ASSERT_TRUE(app.update());
    // `captured` refers to the resource itself, so the second update would show in it if anything
    // had been delivered.
    EXPECT_EQ(captured.sizes.size(), 1u);
}

TEST(WindowRendering, AScreenshotWithoutAWindowIsDroppedWithAWarning) {
    App app;
    // There is a renderer but no WindowPlugin, so the request names a window that does not exist.
    app.add_plugins(TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{});
    app.init_resource<Captured>();
    auto shot = app.world().spawn(Screenshot::primary_window());
    observe(app.world(), shot, keep_screenshot);
    log::Capture logs;
    ASSERT_TRUE(app.update());
    // Without a device no frame is drawn, and the handling of the request cannot be judged.
    if (!app.world().get_resource<RenderStats>()->frames) GTEST_SKIP() << "no GPU device";
    // The request entity is removed even though it failed, so it does not come back with the same
    // warning in each later frame.
    EXPECT_FALSE(app.world().is_alive(shot));
    EXPECT_TRUE(app.world().get_resource<Captured>()->sizes.empty());
    EXPECT_EQ(logs.count_containing("screenshot requested without a window"), 1u);
}

}  // namespace render_test

namespace render_test {

// The renderer keeps last frame's items, lists and batches while nothing
// changes: each change below, made after steady frames, must show in the very
// next frame.
TEST_P(Scene, ChangesAfterSteadyFramesShowInTheNextFrame) {
    struct Case {
        const char* name;
        // The fixture is passed in because the table's functions capture nothing; each uses the
        // arguments it needs and ignores the others.
        std::function<void(Scene&, Entity, Handle<Mesh>, Handle<StandardMaterial>)> change;
        glm::vec3 centre;
        std::uint64_t draw_calls;
    };
    const glm::vec3 red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, black{0, 0, 0};
    const std::vector<Case> cases = {
        {"nothing", [](Scene&, Entity, auto, auto) {}, red, 1},
        {"moved out of view", [](Scene& s, Entity e, auto, auto) { s.w().insert(e, Transform::from_xyz(100, 0, 0)); },
         black, 0},
        {"hidden", [](Scene& s, Entity e, auto, auto) { s.w().insert(e, Visibility::Hidden); }, black, 0},
        {"on another layer", [](Scene& s, Entity e, auto, auto) { s.w().insert(e, RenderLayers::layer(5)); }, black,
         0},
        {"despawned", [](Scene& s, Entity e, auto, auto) { s.w().despawn(e); }, black, 0},
        {"mesh gone", [](Scene& s, Entity, Handle<Mesh> m, auto) { s.meshes().remove(m.id()); }, black, 0},
        {"another material",
         [](Scene& s, Entity e, auto, auto) { s.w().insert(e, MeshMaterial3d<StandardMaterial>{s.unlit({0, 1, 0, 1})}); },
         green, 1},
        {"material edited",
         [](Scene& s, Entity, auto, Handle<StandardMaterial> m) { s.materials().get_mut(m.id())->base_color = {0, 0, 1, 1}; },
         blue, 1},
        // Unlit is part of the pipeline, so this one draws with another.
        {"material turned lit",
         [](Scene& s, Entity, auto, Handle<StandardMaterial> m) {
             // Ambient 0.5 on the red base gives {0.5, 0, 0}, as the scene has no other light. The
             // resource stays for the cases after this one, whose materials are unlit and do not
             // react to it.
             s.w().insert_resource(AmbientLight{{1, 1, 1, 1}, 0.5f});
             s.materials().get_mut(m.id())->unlit = false;
         },
         {0.5f, 0, 0}, 1},
        {"mirrored", [](Scene& s, Entity e, auto, auto) { s.w().insert(e, Transform::from_scale({-1, 1, 1})); }, red, 1},
        {"another in front",
         [](Scene& s, Entity, Handle<Mesh> m, auto) {
             // Scaled by half, the cube has an edge of 1 and its front at z = 2, ahead of the
             // large one's at z = 1. Its material is its own, so it takes a second draw call
             // although the mesh is shared.
             Transform t = Transform::from_xyz(0, 0, 1.5f);
             t.scale = glm::vec3(0.5f);
             s.w().spawn(Mesh3d{m}, MeshMaterial3d<StandardMaterial>{s.unlit({0, 1, 0, 1})}, t, Visibility::Inherited);
         },
         green, 2},
    };
    REQUIRE_GPU();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = meshes().add(Mesh::cube(2.0f));
        auto mat = unlit({1, 0, 0, 1});
        auto e = w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mat}, Transform{}, Visibility::Inherited);
        auto cam = camera(target);
        // Two frames run before the change: the first builds the lists, and the second, with
        // nothing new, can use the kept ones. A change made after a single frame would not test
        // the kept state.
        frame(target);
        expect_rgb(frame(target), SIZE / 2, SIZE / 2, red);
        c.change(*this, e, mesh, mat);
        // Just one frame after the change; a result that came a frame late would fail here.
        auto px = frame(target);
        expect_rgb(px, SIZE / 2, SIZE / 2, c.centre);
        EXPECT_EQ(stats().draw_calls, c.draw_calls);
        // And the frame after, with nothing new, draws the same.
        expect_rgb(frame(target), SIZE / 2, SIZE / 2, c.centre);
        EXPECT_EQ(stats().draw_calls, c.draw_calls);
        // The entities are collected first and despawned afterwards, because removing them would
        // change the storage that the query is walking through. Going by what is alive also copes
        // with the case that despawned its own entity and with the one that added another.
        std::vector<Entity> drawn;
        for (auto [d, m] : query<Entity, const Mesh3d&>(w())) drawn.push_back(d);
        for (Entity d : drawn) w().despawn(d);
        // A camera left behind would draw to the same target in the next case.
        w().despawn(cam);
    }
}

// One of a batch moving rewrites the batch's instance data; a material turning
// transparent moves its items to the transparent list.
TEST_P(Scene, MovesAndAlphaChangesReachAKeptBatch) {
    REQUIRE_GPU();
    camera(target);
    auto mesh = meshes().add(Mesh::cube(0.5f));
    auto mat = unlit({1, 1, 1, 1});
    // Both cubes use the same mesh and material handles, which puts them into one batch.
    auto left = w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mat}, Transform::from_xyz(-1, 0, 0),
                          Visibility::Inherited);
    w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mat}, Transform::from_xyz(1, 0, 0), Visibility::Inherited);
    frame(target);
    auto px = frame(target);
    expect_rgb(px, 7, SIZE / 2, {1, 1, 1});
    expect_rgb(px, SIZE / 2, SIZE / 2, {0, 0, 0});
    EXPECT_EQ(stats().draw_calls, 1u);
    EXPECT_EQ(stats().opaque_items, 2u);

    // write() marks the component as changed, which is how the kept instance data learns of the
    // move.
    w().get_mut<Transform>(left).write().translation = {0, 0, 0};
    px = frame(target);
    expect_rgb(px, 7, SIZE / 2, {0, 0, 0});
    expect_rgb(px, SIZE / 2, SIZE / 2, {1, 1, 1});
    // The pixels have moved but the batch is still one: the move neither splits it nor leaves the
    // old place drawn.
    EXPECT_EQ(stats().draw_calls, 1u);

    auto* m = materials().get_mut(mat.id());
    // Both entities use this material, so one edit has to take both out of the opaque list.
    m->alpha_mode = AlphaMode::Blend;
    m->base_color = {1, 1, 1, 0.5f};
    px = frame(target);
    EXPECT_EQ(stats().opaque_items, 0u);
    EXPECT_EQ(stats().transparent_items, 2u);
    // White at alpha 0.5 over black. The other cube is at x = 1 and does not overlap this pixel.
    expect_rgb(px, SIZE / 2, SIZE / 2, {0.5f, 0.5f, 0.5f});
}

// ViewVisibility follows entities and cameras moving, and stays put (no
// writes) while nothing moves.
TEST_P(Scene, ViewVisibilityFollowsMovesAndStaysPutOtherwise) {
    REQUIRE_GPU();
    auto cam = camera(target);
    auto a = draw(Mesh::cube(0.5f), unlit({1, 1, 1, 1}));
    auto b = draw(Mesh::cube(0.5f), unlit({1, 1, 1, 1}), Transform::from_xyz(100, 0, 0));
    frame(target);
    auto visible = [&](Entity e) { return w().get<ViewVisibility>(e)->visible; };
    EXPECT_TRUE(visible(a));
    EXPECT_FALSE(visible(b));
    // Taken once the flags have settled. A write in the next frame would carry a later tick than
    // this one.
    const Tick steady = w().change_tick();
    frame(target);
    // Asks the storage when the flag was last written, since a rewrite with the same value would
    // not show in the value.
    auto& store = w().storage<ViewVisibility>();
    EXPECT_LE(store.changed_at(store.find(a)), steady) << "an unchanged frame rewrote the flag";

    // The two trade places, so one frame has to set one flag and clear the other.
    w().insert(b, Transform{});
    w().insert(a, Transform::from_xyz(100, 0, 0));
    frame(target);
    EXPECT_FALSE(visible(a));
    EXPECT_TRUE(visible(b));
    // The camera turning away hides both.
    w().insert(cam, Transform::from_xyz(0, 0, 5).looking_at({0, 0, 10}));
    frame(target);
    EXPECT_FALSE(visible(a));
    EXPECT_FALSE(visible(b));
}

}  // namespace render_test

namespace render_test {

// A mesh rewritten in place keeps its entities' places in the batches, and
// those culled by the mesh's own bounds take the new bounds.
TEST_P(Scene, RewrittenMeshesBringTheirNewBounds) {
    REQUIRE_GPU();
    camera(target);
    auto mesh = meshes().add(Mesh::cube(0.5f));
    // NoAutoAabb keeps the engine from giving the entity an Aabb of its own, so culling has to use
    // the mesh's bounds.
    auto e = w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{unlit({1, 0, 0, 1})},
                       Transform::from_xyz(4, 0, 0), Visibility::Inherited, NoAutoAabb{});
    frame(target);
    frame(target);
    // At x = 4 the small cube ends at 3.75 on its near side, which is still outside the view.
    EXPECT_EQ(stats().culled_items, 1u);
    EXPECT_FALSE(w().get<ViewVisibility>(e)->visible);
    *meshes().get_mut(mesh.id()) = Mesh::cube(9.0f);
    // The new cube reaches from x = -0.5 to 8.5 and covers the centre. Bounds kept from the old
    // mesh would go on culling it.
    auto px = frame(target);
    EXPECT_EQ(stats().culled_items, 0u);
    EXPECT_EQ(stats().draw_calls, 1u);
    expect_rgb(px, SIZE / 2, SIZE / 2, {1, 0, 0});
    EXPECT_TRUE(w().get<ViewVisibility>(e)->visible);
}

// A lost Vulkan device (injected) is replaced under the renderer: the frames
// after it show what the frames before it did, even an image whose pixels
// the app gave up once they were uploaded.
TEST_P(Scene, FramesAfterALostVulkanDeviceMatchTheFramesBefore) {
    if (GetParam() != gpu::Backend::Vulkan) GTEST_SKIP() << "only a Vulkan device is lost and replaced";
    REQUIRE_GPU();
    auto texture = images().add(Image::from_rgba8(1, 1, {255, 0, 0, 255}));
    // The app's pixels are dropped after the upload, which makes this texture the hard case: after
    // the loss there is nothing in the asset to upload again.
    images().get_mut(texture.id())->render_world_only = true;
    StandardMaterial textured;
    textured.unlit = true;
    textured.base_color_texture = texture;
    draw(Mesh::rectangle(3, 3), materials().add(textured), Transform::from_xyz(-1.5f, 0, 0));
    // A camera image sampled by a later pass, and a lit cube.
    auto portrait = images().add(Image::new_target(SIZE, SIZE));
    auto cam = camera(portrait, 0, ClearColorConfig::custom({0, 0, 1, 1}));
    // Nothing is on layer 5, so the portrait is plain blue; it has to be drawn again on the new
    // device before the second camera samples it.
    w().insert(cam, RenderLayers::layer(5));
    StandardMaterial sampled;
    sampled.unlit = true;
    sampled.base_color_texture = portrait;
    draw(Mesh::rectangle(1.5f, 1.5f), materials().add(sampled), Transform::from_xyz(1.5f, 1.5f, 0));
    StandardMaterial lit;
    lit.base_color = {1, 1, 1, 1};
    draw(Mesh::cube(1.0f), materials().add(lit), Transform::from_xyz(1.5f, -1.5f, 0));
    w().spawn(DirectionalLight{{1, 1, 1, 1}, 0.7f}, Transform::from_xyz(0, 0, 1).looking_at({0, 0, 0}));
    camera(target, 1);
    frame(target);
    // The second frame is the reference, when uploads are done and the scene is steady.
    const auto before = frame(target);
    expect_rgb(before, SIZE / 4, SIZE / 2, {1, 0, 0});
    // Confirms the premise. If the pixels were still there, the test would pass without the
    // renderer keeping anything itself.
    ASSERT_TRUE(images().get(texture.id())->data.empty()) << "the app kept no pixels to upload again";

    // Started after the steady frames, so the counts below cover the loss and what follows.
    log::Capture capture{log::Filter(log::Level::Warn)};
    gpu::fault_injection::lose_device_on_next_submit();
    // The loss strikes in this frame, so its picture is not compared.
    frame(target);
    EXPECT_EQ(capture.count_containing("the Vulkan device was lost"), 1u);
    // Compared byte for byte without tolerance: the same scene on the replaced device must give
    // the same image, three frames running.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(target), before) << "frame " << i << " after the loss";
    EXPECT_EQ(capture.count_containing("cannot be replaced"), 0u);
}

}  // namespace render_test
