// Headless renders of skinned quads, read back and compared with tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "scene/gpu_animated_thing_material.hpp"

using namespace yeln_client::gpu_animated_thing_material;

namespace {

constexpr std::uint32_t SIZE = 32;

// The quad spans x in [-1, 1], y in [-0.5, 0.5]; the left column follows
// joint 0, the right column joint 1.
engine::Mesh two_bone_quad(glm::vec4 left_weights, glm::vec4 right_weights) {
    engine::Mesh m;
    m.insert_positions({{-1, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 0}});
    m.insert_normals(std::vector<glm::vec3>(4, {0, 0, 1}));
    m.insert_uvs({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    m.set_indices({0, 1, 2, 0, 2, 3});
    // Same order as the positions: vertices 0 and 3 are the left column, 1 and 2 the right.
    const std::vector<glm::uvec4> joints{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    const std::vector<glm::vec4> weights{left_weights, right_weights, right_weights, left_weights};
    // EXPECT rather than ASSERT: an ASSERT returns without a value, which a function returning a
    // Mesh can't do.
    EXPECT_TRUE(insert_joint_attributes(m, joints, weights));
    return m;
}

// The back end comes from the case's parameter (alone or with more).
struct RenderBase : ::testing::Test {
    // Declared before app, so it is constructed first and destroyed last.
    render_backends::Validation validation;
    engine::App app;
    engine::Handle<engine::Image> target;

    // SetUp calls this, which works because googletest runs SetUp after the derived fixture is
    // fully constructed.
    virtual engine::gpu::Backend backend() const = 0;
    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{backend()}},
                        engine::MaterialPlugin<GpuAnimatedThingMaterial>{});
        target = w().get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image::new_target(SIZE, SIZE));
        w().spawn(image_render_fixture::image_camera(target), engine::Camera3d{}, engine::Projection{},
                  engine::Transform::from_xyz(0, 0, 3).looking_at({0, 0, 0}));
    }
    engine::World& w() { return app.world(); }
    // Runs one update and reads the target back. An empty result is what unavailable() turns into
    // a skip; the tests check the size before indexing.
    std::vector<std::uint8_t> frame() {
        EXPECT_TRUE(app.update());
        return engine::read_back_image(w(), target.id());
    }
    // Unlit white: the colour texture is absent, so the white image is bound.
    GpuAnimatedThingMaterial white() {
        GpuAnimatedThingMaterial m;
        m.uniform.lighting.unlit = 1.0f;
        return m;
    }
    engine::Entity draw(engine::Mesh mesh, GpuAnimatedThingMaterial mat) {
        auto mh = w().get_resource_mut<engine::Assets<engine::Mesh>>()->add(std::move(mesh));
        auto h = w().get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>()->add(std::move(mat));
        const auto e = w().spawn(engine::Mesh3d{mh}, engine::MeshMaterial3d<GpuAnimatedThingMaterial>{h},
                                 engine::Transform{}, engine::Visibility::Inherited);
        // The joints can carry vertices outside the bounds of the unposed mesh, so culling by
        // those bounds could drop a quad that is in view.
        w().insert(e, engine::NoFrustumCulling{});
        return e;
    }
    // Pixels are stored row by row from the top, 4 bytes each: (26, 20) starts at byte (20 * 32 +
    // 26) * 4 = 2664. All three colour channels must pass; alpha is ignored.
    static bool lit(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (std::size_t{y} * SIZE + x) * 4;
        return px[at] > 200 && px[at + 1] > 200 && px[at + 2] > 200;
    }
    // Not the opposite of lit: a channel from 30 to 200 fails both, so a mid-grey pixel satisfies
    // neither.
    static bool dark(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (std::size_t{y} * SIZE + x) * 4;
        return px[at] < 30 && px[at + 1] < 30 && px[at + 2] < 30;
    }
    // Renders a frame before the test draws anything, since the read-back shows whether a device
    // came up. Returns a reason to skip, or an empty optional when the test can go on.
    std::optional<std::string> unavailable() {
        if (frame().empty()) return std::string("no GPU device on this host");
        return render_backends::unavailable(w(), backend());
    }
};

struct Render : RenderBase, ::testing::WithParamInterface<engine::gpu::Backend> {
    engine::gpu::Backend backend() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Backends, Render, render_backends::all(), render_backends::name);

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function the
// test itself would carry on.
#define REQUIRE_GPU()                                       \
    do {                                                    \
        if (auto why = unavailable()) GTEST_SKIP() << *why; \
    } while (0)

}  // namespace

// Pixels at world points of the z = 0 plane (camera 3 away, 45 degrees).
constexpr std::uint32_t BELOW_LIFTED_X = 26, BELOW_LIFTED_Y = 20;  // (0.8, -0.35): only the rest quad
// At distance 3 the view reaches 3 * tan(22.5 degrees) = 1.243 up from the centre, so a unit is 16
// / 1.243 = 12.9 pixels. World (0.8, 0.9) lands at x = 16 + 10.3 and y = 16 - 11.6, which is pixel
// (26, 4). A change of SIZE or of the camera moves these points.
constexpr std::uint32_t ABOVE_REST_X = 26, ABOVE_REST_Y = 4;       // (0.8, 0.9): only the lifted quad
const glm::uvec2 BELOW_LIFTED{BELOW_LIFTED_X, BELOW_LIFTED_Y}, ABOVE_REST{ABOVE_REST_X, ABOVE_REST_Y};

// Lifts joint 1 by 0.75 and leaves the other matrices at their defaults. At x = 0.8 a fully
// weighted quad then spans about y 0.18 to 1.18 instead of -0.5 to 0.5, as the lift grows linearly
// from the left column to the right.
GpuPoseUniform lifted_second_joint() {
    GpuPoseUniform p;
    p.matrices[1] = glm::translate(glm::mat4(1.0f), {0, 0.75f, 0});
    return p;
}

// Under a lifted second joint, weighted vertices move with it and vertices
// without weights stay where the mesh puts them.
struct LiftedJointCase {
    const char* name;
    glm::vec4 weights;
    glm::uvec2 covered, empty;  // pixels the right column covers and leaves
};

struct LiftedJoint : RenderBase,
                     ::testing::WithParamInterface<std::tuple<LiftedJointCase, engine::gpu::Backend>> {
    engine::gpu::Backend backend() const override { return std::get<1>(GetParam()); }
};

// Both cases keep joint index 1 on the right column, so in the unweighted one it is only the
// missing weight that holds the column down.
TEST_P(LiftedJoint, MovesOnlyTheWeightedRightColumn) {
    REQUIRE_GPU();
    const LiftedJointCase& c = std::get<0>(GetParam());
    GpuAnimatedThingMaterial m = white();
    m.pose = lifted_second_joint();
    draw(two_bone_quad(c.weights, c.weights), m);
    const auto px = frame();
    ASSERT_EQ(px.size(), SIZE * SIZE * 4u);
    // The centre stays covered in both cases: at x = 0 the lift is at most 0.375, which puts the
    // quad at y -0.125 to 0.875 there.
    EXPECT_TRUE(lit(px, SIZE / 2, SIZE / 2));
    EXPECT_TRUE(lit(px, c.covered.x, c.covered.y));
    EXPECT_TRUE(dark(px, c.empty.x, c.empty.y));
}

INSTANTIATE_TEST_SUITE_P(Weights, LiftedJoint,
                         ::testing::Combine(::testing::Values(LiftedJointCase{"Weighted", {1, 0, 0, 0}, ABOVE_REST,
                                                                              BELOW_LIFTED},
                                                              LiftedJointCase{"Unweighted", {0, 0, 0, 0}, BELOW_LIFTED,
                                                                              ABOVE_REST}),
                                            render_backends::all()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::string(engine::gpu::backend_name(std::get<1>(info.param)));
                         });

TEST_P(Render, SharedPalettesAreReadFromTheMaterialsSlot) {
    REQUIRE_GPU();
    if (!w().get_resource<engine::RenderCapabilities>()->vertex_storage_buffers)
        GTEST_SKIP() << "no vertex storage buffers";
    std::vector<GpuPoseUniform> palettes(3);
    // Only slot 2 holds the lift. Reading slot 0 or 1, or the material's own pose, would leave the
    // quad at rest and fail both pixel checks.
    palettes[2] = lifted_second_joint();
    engine::ShaderStorageBuffer buffer;
    // The palettes are copied as raw bytes, packed one after another, so slot 2 starts at 2 *
    // sizeof(GpuPoseUniform).
    buffer.data.resize(palettes.size() * sizeof(GpuPoseUniform));
    std::memcpy(buffer.data.data(), palettes.data(), buffer.data.size());
    GpuAnimatedThingMaterial m = white();  // its own pose stays at rest
    m.shared_pose_palettes = w().get_resource_mut<engine::Assets<engine::ShaderStorageBuffer>>()->add(buffer);
    m.pose_palette_binding = {2, 1};
    draw(two_bone_quad({1, 0, 0, 0}, {1, 0, 0, 0}), m);
    const auto px = frame();
    ASSERT_EQ(px.size(), SIZE * SIZE * 4u);
    EXPECT_TRUE(lit(px, ABOVE_REST_X, ABOVE_REST_Y));
    EXPECT_TRUE(dark(px, BELOW_LIFTED_X, BELOW_LIFTED_Y));
}

// The instance tint multiplies the material colour, rgb and alpha. Left: a
// yellow material under a magenta tint leaves red. Right: a blended white
// material under a tint of alpha 0 leaves the black background.
TEST_P(Render, TheInstanceTintMultipliesTheMaterialColour) {
    REQUIRE_GPU();
    struct Case {
        float x;
        glm::vec4 base, tint;
        engine::AlphaMode mode;
    };
    // Base times tint gives (1, 0, 0, 1) on the left, where a missing tint would leave yellow. On
    // the right alpha becomes 1 * 0 = 0.
    for (const Case& c : {Case{-0.5f, {1, 1, 0, 1}, {1, 0, 1, 1}, engine::AlphaMode::Opaque},
                          Case{0.5f, {1, 1, 1, 1}, {1, 1, 1, 0}, engine::AlphaMode::Blend}}) {
        GpuAnimatedThingMaterial m = white();
        m.uniform.base_color = c.base;
        m.alpha_mode = c.mode;
        const auto e = draw(two_bone_quad({1, 0, 0, 0}, {1, 0, 0, 0}), m);
        engine::Transform t = engine::Transform::from_xyz(c.x, 0, 0);
        t.scale = glm::vec3(0.35f);
        // Replaces the identity transform from draw(). Scaled by 0.35, the quads span x -0.85 to
        // -0.15 and 0.15 to 0.85, so they don't overlap, and columns 9 and 22 fall near their
        // centres.
        w().insert(e, t, engine::MeshInstanceData{c.tint});
    }
    const auto px = frame();
    ASSERT_EQ(px.size(), SIZE * SIZE * 4u);
    const auto at = [](std::uint32_t x, std::uint32_t y) { return (std::size_t{y} * SIZE + x) * 4; };
    const std::size_t left = at(9, SIZE / 2), right = at(22, SIZE / 2);
    EXPECT_GT(px[left], 200);
    EXPECT_LT(px[left + 1], 30);
    EXPECT_LT(px[left + 2], 30);
    EXPECT_TRUE(dark(px, 22, SIZE / 2)) << int(px[right]) << "," << int(px[right + 1]) << "," << int(px[right + 2]);
}

TEST(GpuAnimatedThingMesh, JointIndicesPastThePaletteAreRefused) {
    engine::Mesh m;
    m.insert_positions({{0, 0, 0}, {1, 0, 0}});
    const std::vector<glm::vec4> w(2, {1, 0, 0, 0});
    testing::internal::CaptureStderr();
    // Index 192 is one past the last accepted, 191. It sits in the third component, where the
    // weight is 0, and is refused all the same.
    EXPECT_FALSE(insert_joint_attributes(m, std::vector<glm::uvec4>{{0, 0, 0, 0}, {0, 0, 192, 0}}, w));
    // One joint entry for two vertices: the counts must match.
    EXPECT_FALSE(insert_joint_attributes(m, std::vector<glm::uvec4>{{0, 0, 0, 0}}, w));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vertex 1"), std::string::npos);
    // A refused call must not leave joint indices on the mesh.
    EXPECT_EQ(m.attribute(JOINT_INDEX_ATTRIBUTE.id), nullptr);
    EXPECT_TRUE(insert_joint_attributes(m, std::vector<glm::uvec4>{{0, 0, 0, 0}, {191, 0, 0, 0}}, w));
    EXPECT_NE(m.attribute(JOINT_WEIGHT_ATTRIBUTE.id), nullptr);
}

TEST(SceneLightingUniforms, DefaultsAndConversion) {
    // The capture covers all the conversions below and ends at GetCapturedStderr, so both log
    // lines are looked for in one string.
    testing::internal::CaptureStderr();
    const auto none = scene_lighting_uniforms(nullptr);
    EXPECT_NEAR(none.ambient.x, 0.38039216f, 1e-6f);
    EXPECT_NEAR(none.diffuse.z, 0.6313726f, 1e-6f);
    EXPECT_EQ(none.light_dir, glm::vec3(-0.5416955f, -0.6427535f, 0.5416955f));

    yeln_sce::scene_global_light::SceneGlobalLightAsset light;
    light.ambient_color = {0.2f, 0.4f, 1.5f, 0.5f};  // level, blue, green, red: red first, clamped, times the level
    light.sun_color = {0.1f, 0.2f, 0.3f, 1.0f};
    light.sun_scalar = 10.0f;
    light.sun_direction = {0.0f, -2.0f, 0.0f};
    const auto lit = scene_lighting_uniforms(&light);
    EXPECT_NEAR(lit.ambient.x, 0.1f, 1e-6f);
    EXPECT_NEAR(lit.ambient.z, 0.08f, 1e-6f);
    // Above 1: the diffuse colour isn't clamped as the ambient is.
    EXPECT_NEAR(lit.diffuse.x, 2.0f, 1e-6f);
    EXPECT_EQ(lit.light_dir, glm::vec3(0, -1, 0));
    // A zero vector has no direction to normalise, so the default one is expected.
    light.sun_direction = {0, 0, 0};
    EXPECT_EQ(scene_lighting_uniforms(&light).light_dir, none.light_dir);  // only the direction falls back
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[LIGHTING] scene_lighting_uniforms: no scene global light, using defaults\n"), std::string::npos);
    // The log shows the ambient in red, green, blue order before the clamp, with the level apart
    // as the intensity.
    EXPECT_NE(err.find("[LIGHTING] scene_lighting_uniforms: ambient_color=(0.500, 1.500, 0.400) intensity=0.200 => ambient=("),
              std::string::npos)
        << err;
}
