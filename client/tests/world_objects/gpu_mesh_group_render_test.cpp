// A headless render of one GPU mesh group (a textured quad and a triangle of
// a model, built as the runtime asset builds them and drawn with the group
// material, fog off) on both back ends, against a CPU reference of every pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "world_objects/gpu_mesh_groups.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;
using namespace image_render_fixture;
using gpu_animated_thing_material::GpuAnimatedThingMaterial;

constexpr std::uint32_t SIZE = 64;  // 8 pixels a world unit, x and y from -4 to 4
constexpr std::uint32_t TEXELS = 8;

// The model's vertices as the file holds them (x is mirrored on the way to the world).
struct FileVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

// A quad over the whole texture at file x 0..3 facing the camera, and a
// triangle inside the texture's blue quarter whose normal leans towards file +x.
const std::array<FileVertex, 7> VERTICES{{
    {{0.0f, -1.5f, 0.0f}, {0, 0, 1}, {0, 1}},
    {{3.0f, -1.5f, 0.0f}, {0, 0, 1}, {1, 1}},
    {{3.0f, 1.5f, 0.0f}, {0, 0, 1}, {1, 0}},
    {{0.0f, 1.5f, 0.0f}, {0, 0, 1}, {0, 0}},
    {{-3.0f, -2.0f, 0.0f}, {0.6f, 0, 0.8f}, {0.1f, 0.9f}},
    {{-1.0f, -2.0f, 0.0f}, {0.6f, 0, 0.8f}, {0.4f, 0.9f}},
    {{-2.0f, 0.5f, 0.0f}, {0.6f, 0, 0.8f}, {0.25f, 0.6f}},
}};
const std::array<std::uint16_t, 9> INDICES{0, 1, 2, 0, 2, 3, 4, 5, 6};

// The sun travels towards file -x (world +x) and away from the camera.
const gpu_animated_thing_material::SceneLightingUniforms LIGHTING{
    glm::vec3(0.25f), glm::vec3(0.5f), glm::vec3(-0.6f, 0.0f, -0.8f)};

// Quarters of the texture: red, green (top right), blue (bottom left), white.
glm::vec3 texel(glm::vec2 uv) {
    const bool right = uv.x >= 0.5f, bottom = uv.y >= 0.5f;
    if (!bottom) return right ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return right ? glm::vec3(1) : glm::vec3(0, 0, 1);
}

engine::Image quarters() {
    std::vector<std::uint8_t> px;
    for (std::uint32_t y = 0; y < TEXELS; ++y)
        for (std::uint32_t x = 0; x < TEXELS; ++x) {
            const glm::vec3 c = texel({(x + 0.5f) / TEXELS, (y + 0.5f) / TEXELS});
            px.insert(px.end(), {static_cast<std::uint8_t>(255 * c.r), static_cast<std::uint8_t>(255 * c.g),
                                 static_cast<std::uint8_t>(255 * c.b), 255});
        }
    return engine::Image::from_rgba8(TEXELS, TEXELS, std::move(px));
}

yeln_thing::types::DecodedThingMesh model() {
    yeln_thing::types::DecodedThingSubmesh s;
    s.name = "m_body";
    for (const auto& v : VERTICES) {
        s.positions.insert(s.positions.end(), {v.position.x, v.position.y, v.position.z});
        s.normals.insert(s.normals.end(), {v.normal.x, v.normal.y, v.normal.z});
        s.uvs.insert(s.uvs.end(), {v.uv.x, v.uv.y});
    }
    s.indices.assign(INDICES.begin(), INDICES.end());
    s.vertex_count = static_cast<std::uint32_t>(VERTICES.size());
    s.index_count = static_cast<std::uint32_t>(INDICES.size());
    s.triangle_count = s.index_count / 3;
    yeln_thing::types::DecodedThingSubmeshMaterialSegment seg;
    seg.texture_name = "m_quarters";
    seg.index_start = 0;
    seg.index_count = s.index_count;
    s.material_segments.push_back(seg);
    yeln_thing::types::DecodedThingMesh mesh;
    mesh.submeshes.push_back(std::move(s));
    return mesh;
}

// What a pixel centre at world (x, y) shows: none when it lies too close to a
// triangle edge or to a border between the texture's quarters to say.
std::optional<glm::ivec3> reference(glm::vec2 world) {
    constexpr float EDGE = 0.2f;      // world units, a pixel and a half
    constexpr float BORDER = 0.08f;   // uv, past the filter's half texel
    const glm::vec2 file{-world.x, world.y};
    for (std::size_t t = 0; t < INDICES.size(); t += 3) {
        const FileVertex& a = VERTICES[INDICES[t]];
        const FileVertex& b = VERTICES[INDICES[t + 1]];
        const FileVertex& c = VERTICES[INDICES[t + 2]];
        const glm::vec2 pa(a.position), pb(b.position), pc(c.position);
        const auto cross = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
        const float area = cross(pb - pa, pc - pa);
        const float wa = cross(pb - file, pc - file) / area;
        const float wb = cross(pc - file, pa - file) / area;
        const float wc = 1.0f - wa - wb;
        // Distance to each edge: the barycentric weight times the height over that edge.
        const float da = wa * std::abs(area) / glm::length(pc - pb);
        const float db = wb * std::abs(area) / glm::length(pa - pc);
        const float dc = wc * std::abs(area) / glm::length(pb - pa);
        if (std::min({da, db, dc}) < -EDGE) continue;
        if (std::min({da, db, dc}) < EDGE) return std::nullopt;
        const glm::vec2 uv = wa * a.uv + wb * b.uv + wc * c.uv;
        if (std::abs(uv.x - 0.5f) < BORDER || std::abs(uv.y - 0.5f) < BORDER) return std::nullopt;
        const glm::vec3 n = glm::normalize(glm::vec3(-a.normal.x, a.normal.y, a.normal.z));
        const float lambert = std::max(glm::dot(n, glm::normalize(-LIGHTING.light_dir)), 0.0f);
        const glm::vec3 light = glm::clamp(LIGHTING.ambient + LIGHTING.diffuse * lambert, 0.0f, 1.0f);
        const glm::vec3 rgb = texel(uv) * light;
        const auto byte = [](float c) { return static_cast<int>(std::lround(255.0f * to_srgb(c))); };
        return glm::ivec3(byte(rgb.r), byte(rgb.g), byte(rgb.b));
    }
    return glm::ivec3(0);
}

struct MeshGroupRender : ::testing::TestWithParam<engine::gpu::Backend> {
    render_backends::Validation validation;
    engine::App app;
    engine::Handle<engine::Image> target;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}},
                        engine::MaterialPlugin<GpuAnimatedThingMaterial>{});
        target = images().add(engine::Image::new_target(SIZE, SIZE));
        engine::OrthographicProjection ortho;
        ortho.fixed_height = 8.0f;
        w().spawn(image_camera(target), engine::Camera3d{}, engine::Projection::orthographic(ortho),
                  engine::Transform::from_xyz(0, 0, 10).looking_at({0, 0, 0}, {0, 1, 0}));
    }
    engine::World& w() { return app.world(); }
    engine::Assets<engine::Image>& images() { return *w().get_resource_mut<engine::Assets<engine::Image>>(); }
};

INSTANTIATE_TEST_SUITE_P(Backends, MeshGroupRender, render_backends::all(), render_backends::name);

TEST_P(MeshGroupRender, ATexturedGroupMatchesTheCpuReference) {
    const auto mesh = model();
    const auto groups = group_gpu_segments(mesh, "MESH\\BUILDING\\M_QUARTERS.OBJ",
                                           [](std::string_view) { return std::optional<std::uint32_t>(); });
    auto built = build_gpu_mesh_groups(mesh, "MESH\\BUILDING\\M_QUARTERS.OBJ", "M_QUARTERS.OBJ", groups,
                                       *w().get_resource_mut<engine::Assets<engine::Mesh>>());
    ASSERT_EQ(built.size(), 1u);
    const auto material = gpu_group_material(built[0], images().add(quarters()), std::nullopt, LIGHTING);
    ASSERT_EQ(material.alpha_mode, engine::AlphaMode::Mask);
    w().spawn(engine::Mesh3d{built[0].mesh},
              engine::MeshMaterial3d<GpuAnimatedThingMaterial>{
                  w().get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>()->add(material)},
              engine::Transform{}, engine::Visibility::Inherited, engine::NoFrustumCulling{});

    const auto px = render_backends::only_on(w(), GetParam(), settled_frame(app, target));
    if (px.empty()) GTEST_SKIP() << "no GPU";
    ASSERT_EQ(px.size(), SIZE * SIZE * 4u);
    std::size_t compared = 0;
    std::set<std::array<int, 3>> colours;
    for (std::uint32_t y = 0; y < SIZE; ++y)
        for (std::uint32_t x = 0; x < SIZE; ++x) {
            const glm::vec2 centre{(x + 0.5f) / 8.0f - 4.0f, 4.0f - (y + 0.5f) / 8.0f};
            const auto want = reference(centre);
            if (!want) continue;
            ++compared;
            colours.insert({want->x, want->y, want->z});
            const auto* p = &px[(std::size_t{y} * SIZE + x) * 4];
            SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
            expect_rgb({p[0], p[1], p[2]}, *want);
            if (::testing::Test::HasFailure()) return;  // one pixel tells the story
        }
    // The reference is not vacuous: most of the frame is compared, the background, the
    // quad's four quarters and the triangle among it.
    EXPECT_GT(compared, SIZE * SIZE * 3 / 4);
    EXPECT_EQ(colours.size(), 6u);
}

}  // namespace
