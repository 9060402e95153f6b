/*
 * Checks mesh, image size, camera and layer arithmetic on plain values, without opening a GPU
 * device. Each test builds its own inputs and shares no state with the others. The camera tests
 * give a Projection its target size through update() before they read a matrix or cast a ray,
 * because the aspect ratio comes from that call. FixedProjection plays the part of a projection
 * supplied by a program, so the tests can see which calls Projection passes on to it.
 */
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;

TEST(Mesh, PrimitivesAreValidAndBounded) {
    struct Case {
        const char* name;
        Mesh mesh;
        // Half the size along each axis, so a flat shape has 0 on its thin one: the plane's y, the
        // rectangle's z.
        glm::vec3 half;
        std::uint64_t triangles;
    };
    // cube() takes a full edge and cuboid() half sizes, hence cube(2) with half 1 beside
    // cuboid({1, 2, 3}) with half {1, 2, 3}. The sphere's 8 by 4 grid would give 64 triangles, but
    // at each pole 8 quads shrink to one triangle, which leaves 48.
    const Case cases[] = {
        {"cube", Mesh::cube(2.0f), {1, 1, 1}, 12},
        {"cuboid", Mesh::cuboid({1, 2, 3}), {1, 2, 3}, 12},
        {"sphere", Mesh::sphere(0.5f, 8, 4), {0.5f, 0.5f, 0.5f}, 8 * 4 * 2 - 2 * 8},
        {"plane", Mesh::plane(4.0f), {2, 0, 2}, 2},
        {"rectangle", Mesh::rectangle(2.0f, 1.0f), {1, 0.5f, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.validate(), "");
        auto box = c.mesh.compute_aabb();
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->half_extents.x, c.half.x, 1e-4f);
        EXPECT_NEAR(box->half_extents.y, c.half.y, 1e-4f);
        EXPECT_NEAR(box->half_extents.z, c.half.z, 1e-4f);
        EXPECT_EQ(c.mesh.triangle_count(), c.triangles);
    }
}

TEST(Mesh, CubeFacesWindCounterClockwiseSeenFromOutside) {
    Mesh m = Mesh::cube(2.0f);
    const auto& idx = *m.indices();
    const auto* p = m.attribute(mesh_attribute::POSITION.id);
    const auto* n = m.attribute(mesh_attribute::NORMAL.id);
    // The attribute holds raw bytes, so the vector is copied out, not read through a cast pointer.
    // Vectors lie 12 bytes apart: vertex 2 starts at byte 24.
    auto vec = [](const Mesh::Attribute* a, std::uint32_t i) {
        glm::vec3 v;
        std::memcpy(&v, a->data.data() + i * sizeof v, sizeof v);
        return v;
    };
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        glm::vec3 a = vec(p, idx[t]), b = vec(p, idx[t + 1]), c = vec(p, idx[t + 2]);
        // The cross product points to the side from which a, b, c run counter-clockwise. A
        // positive dot with the stored normal means that side is the outside; a swapped pair of
        // indices would make it negative.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), vec(n, idx[t])), 0.0f) << "triangle " << t / 3;
    }
}

TEST(Mesh, ValidationCatchesMismatchedData) {
    Mesh m;
    EXPECT_EQ(m.validate(), "no positions");
    m.insert_positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.insert_colors({{1, 1, 1, 1}});
    EXPECT_NE(m.validate(), "");
    m.insert_colors({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    EXPECT_EQ(m.validate(), "");
    // Three vertices allow indices 0 to 2, so 3 is the first bad one, and the message has to name
    // it.
    m.set_indices({0, 1, 3});
    EXPECT_NE(m.validate().find("index 3"), std::string::npos);
    m.set_indices({0, 1, 2});
    // Engine attributes by id: joint indices as u32x4 fit. Program attributes
    // (any other id) need a name the shaders can use, one per attribute.
    std::vector<glm::uvec4> joints(3, glm::uvec4(1, 2, 3, 4));
    m.insert_attribute(mesh_attribute::JOINT_INDEX, joints);
    EXPECT_EQ(m.validate(), "");
    const std::pair<MeshVertexAttribute, bool> program[] = {
        {{9, gpu::VertexFormat::Float32}, false},
        {{9, gpu::VertexFormat::Float32, "1ST"}, false},
        {{9, gpu::VertexFormat::Float32, "A B"}, false},
        {{9, gpu::VertexFormat::Float32, "A_WEIGHT"}, true},
        {{40, gpu::VertexFormat::Float32, "A_WEIGHT"}, false},  // beside id 9 of the same name
    };
    // Inserting under id 9 again replaces the earlier attribute. The valid A_WEIGHT is therefore
    // still in place when id 40 brings the same name, and that clash is what the last case tests.
    for (const auto& [attr, ok] : program) {
        m.insert_attribute(attr, std::vector<float>{1, 2, 3});
        EXPECT_EQ(m.validate().empty(), ok) << attr.id << " " << attr.name << ": " << m.validate();
        if (attr.id != 9) m.remove_attribute(attr.id);
    }
    m.remove_attribute(9);
    // Non-finite positions do not poison the bounds.
    Mesh bad;
    bad.insert_positions({{NAN, 0, 0}, {1, 1, 1}, {-1, 0, 0}});
    auto box = bad.compute_aabb();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->max(), glm::vec3(1, 1, 1));
    // Strips produce n - 2 triangles.
    Mesh strip(MeshTopology::TriangleStrip);
    strip.insert_positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    EXPECT_EQ(strip.triangle_count(), 3u);
}

TEST(Image, ExpectedSizeCoversMipsAndRejectsNonsense) {
    Image img = Image::from_rgba8(4, 2, std::vector<std::uint8_t>(4 * 2 * 4));
    EXPECT_EQ(img.expected_size(), 32u);
    img.mip_level_count = 3;  // 4x2, 2x1, 1x1
    // 8 + 2 + 1 texels of 4 bytes make 44.
    EXPECT_EQ(img.expected_size(), (8u + 2u + 1u) * 4u);
    img.width = 0;
    EXPECT_EQ(img.expected_size(), 0u);
    // With height 2 and 4 bytes a texel the first level alone would be 2^34 bytes; the answer is
    // 0, not a wrapped count.
    img.width = 1u << 31;
    EXPECT_EQ(img.expected_size(), 0u);
}

GlobalTransform camera_at(glm::vec3 pos, glm::vec3 target) {
    return GlobalTransform::from(Transform::from_translation(pos).looking_at(target));
}

TEST(Camera, RayAndViewportPositionAreInverse) {
    Projection proj;
    proj.update(200, 100);
    auto cam = camera_at({0, 0, 10}, {0, 0, 0});
    glm::vec2 size(200, 100);
    auto centre = viewport_to_world(proj, cam, size, {100, 50});
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->direction.z, -1.0f, 1e-4f);
    // A point above the centre lands in the upper half (y down in the viewport).
    auto p = world_to_viewport(proj, cam, size, {0, 1, 0});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 100.0f, 1e-3f);
    EXPECT_LT(p->y, 50.0f);
    auto ray = viewport_to_world(proj, cam, size, *p);
    ASSERT_TRUE(ray);
    // The ray through that pixel passes through the point.
    glm::vec3 to = glm::vec3(0, 1, 0) - ray->origin;
    // The cross product vanishes when the two vectors are parallel, so this holds wherever along
    // the ray its origin lies.
    EXPECT_NEAR(glm::length(glm::cross(to, ray->direction)), 0.0f, 1e-3f);

    EXPECT_FALSE(world_to_viewport(proj, cam, size, {0, 0, 20}));  // behind
    // A viewport without area has no position to map, so there is no ray.
    EXPECT_FALSE(viewport_to_world(proj, cam, {0, 0}, {1, 1}));
}

struct FixedProjection final : CameraProjection {
    glm::mat4 m;
    mutable int updates = 0;
    glm::mat4 clip_from_view() const override { return m; }
    std::array<glm::vec3, 8> frustum_corners(float, float) const override { return {}; }
    float far() const override { return 50.0f; }
    void update(float, float) override { ++updates; }
};

TEST(Camera, ProjectionsFollowTheTargetUnlessFixed) {
    Projection p;
    p.update(400, 100);
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(p.kind).aspect_ratio, 4.0f);
    p.update(0, 0);  // a minimised window keeps a usable aspect
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(p.kind).aspect_ratio, 1.0f);
    p.fixed_aspect = true;
    std::get<PerspectiveProjection>(p.kind).aspect_ratio = 2.0f;
    p.update(400, 100);
    EXPECT_FLOAT_EQ(std::get<PerspectiveProjection>(p.kind).aspect_ratio, 2.0f);
    // The far corners project onto the clip-space corners.
    auto corners = p.frustum_corners(1.0f, 10.0f);
    // Corner 6 is the far one at the right and top: divided by w it lands on x = 1, y = 1. Corner
    // 0 lies on the near plane, at z = -1 because the view looks down -Z.
    glm::vec4 far_corner = p.clip_from_view() * glm::vec4(corners[6], 1.0f);
    EXPECT_NEAR(far_corner.x / far_corner.w, 1.0f, 1e-4f);
    EXPECT_NEAR(far_corner.y / far_corner.w, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(corners[0].z, -1.0f);

    auto custom = std::make_shared<FixedProjection>();
    custom->m = glm::orthoRH_ZO(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 50.0f);
    auto c = Projection::custom(custom);
    c.update(10, 10);
    EXPECT_EQ(custom->updates, 1);
    EXPECT_FLOAT_EQ(c.far(), 50.0f);
    EXPECT_EQ(c.clip_from_view(), custom->m);
}

TEST(Camera, ObliqueNearPlaneClipsAtThePlane) {
    Projection p;
    p.update(1, 1);
    // Keep only what lies beyond z = -5 in view space: plane (0,0,-1,-5).
    p.oblique_near_plane = glm::vec4(0, 0, -1, -5);
    glm::mat4 m = p.clip_from_view();
    auto depth = [&](float z) {
        glm::vec4 c = m * glm::vec4(0, 0, z, 1);
        return c.z / c.w;
    };
    EXPECT_NEAR(depth(-5.0f), 0.0f, 1e-3f);
    EXPECT_GT(depth(-6.0f), 0.0f);
    EXPECT_LT(depth(-4.0f), 0.0f);
}

TEST(RenderLayers, LayersIntersect) {
    EXPECT_TRUE(RenderLayers().intersects(RenderLayers::layer(0)));
    EXPECT_FALSE(RenderLayers::layer(1).intersects(RenderLayers::layer(2)));
    EXPECT_TRUE(RenderLayers::of({3, 40}).intersects(RenderLayers::layer(40)));
    EXPECT_EQ(RenderLayers::layer(64), RenderLayers::none());  // out of range is ignored
    EXPECT_FALSE(RenderLayers::none().intersects(RenderLayers()));
}

}  // namespace
