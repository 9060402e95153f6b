// Headless renders of a synthetic 8 x 8-cell terrain and its water.
#include <gtest/gtest.h>

#include <cmath>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "scene/terrain.hpp"
#include "terrain_fixture.hpp"
#include "scene/terrain_water.hpp"
#include "core/render_layers.hpp"

namespace {

using namespace yeln_client;
using namespace terrain_fixture;
using namespace image_render_fixture;
constexpr std::uint32_t SIZE = 64;  // 8 pixels per cell

// The colour the terrain should show for a texture cell without a decal. The row's parity picks
// the slot, each slot starts 8 tile columns further on, and the variant repeats every 18 cells
// counted row by row. For column 4, row 3 the slot is 1 and the variant index is (3 * 8 + 4) % 18
// = 10.
glm::ivec3 expected_variant_color(std::uint32_t col, std::uint32_t row) {
    const std::uint32_t slot = row % 2;
    const auto v = terrain_material::VARIANT_TILES[(row * CELLS + col) % 18];
    return tile_color(slot * 8 + v[0], v[1]);
}

// Runs each test once per graphics backend. SetUp builds a fresh app and target for each run, and
// the tests spawn what they need before asking for a frame.
struct TerrainRender : ::testing::TestWithParam<engine::gpu::Backend> {
    // Declared before the app, so it exists before anything of the app is created and is destroyed
    // after the app is gone.
    render_backends::Validation validation;
    engine::App app;
    engine::Handle<engine::Image> target;
    engine::Entity main_camera;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}});
        app.add_plugins(terrain::plugin, terrain_water::plugin);
        target = images().add(engine::Image::new_target(SIZE, SIZE));
        engine::OrthographicProjection ortho;
        // Eight world units fill the 64 pixels, which gives the 8 pixels per cell that cell()
        // counts on.
        ortho.fixed_height = static_cast<float>(CELLS);
        engine::Projection projection = engine::Projection::orthographic(ortho);
        // Looking straight down: screen right is +x, the top row is z = 0.
        main_camera = w().spawn(image_camera(target), engine::Camera3d{}, projection, MainCamera{},
                                engine::Transform::from_xyz(4, 10, 4).looking_at({4, 0, 4}, {0, 0, -1}),
                                engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_SURFACE}));
    }
    engine::World& w() { return app.world(); }
    engine::Assets<engine::Image>& images() { return *w().get_resource_mut<engine::Assets<engine::Image>>(); }
    // An empty result means no picture could be had on this backend. Tests check for that before
    // they index into the pixels.
    std::vector<std::uint8_t> frame() { return render_backends::only_on(w(), GetParam(), settled_frame(app, target)); }
    // The pixels are rows of four-byte values, and the alpha byte is left out. Pixel (28, 28)
    // starts at (28 * 64 + 28) * 4 = 7280.
    static glm::ivec3 at(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
        const auto* p = &px[(std::size_t{y} * SIZE + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The centre pixel of world cell (x, z).
    static glm::ivec3 cell(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t z) {
        // Adding 4 lands in the middle of the 8-pixel cell, away from the borders where
        // neighbouring tiles meet. Cell (3, 3) is read at pixel (28, 28).
        return at(px, x * 8 + 4, z * 8 + 4);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, TerrainRender, render_backends::all(), render_backends::name);

TEST_P(TerrainRender, TilesAndDecalsFollowTheMirroredGrid) {
    terrain::spawn_terrain(w(), flat_mesh(), synthetic_terrain());
    const auto px = frame();
    if (px.empty()) GTEST_SKIP() << "no GPU";
    for (std::uint32_t z = 0; z < CELLS; ++z)
        for (std::uint32_t x = 0; x < CELLS; ++x) {
            const std::uint32_t col = CELLS - 1 - x;  // column 0 lies at the maximum x
            // This one cell carries a decal and is compared on its own after the loop.
            if (col == 0 && z == 0) continue;
            expect_rgb(cell(px, x, z), expected_variant_color(col, z), 3);
        }
    // Texture cell 0 (world cell x = 7, z = 0) carries piece 5 of slot 1: tile (9, 1).
    expect_rgb(cell(px, 7, 0), tile_color(9, 1), 3);
}

TEST_P(TerrainRender, CookedUvsReplaceTheTilePath) {
    auto terrain = synthetic_terrain();
    // Eight cells need nine grid points in each row.
    terrain.heightmap.width = CELLS + 1;
    // One entry per cell corner, holding four pairs of texture coordinates, one pair for each
    // layer in order. Cells go row by row with four corners each, so the 64 cells give 256
    // entries.
    std::vector<std::array<float, 8>> corners;
    const auto uv_of = [](float tx, float ty, float cu, float cv) {
        // Squeezes the corner values 0 and 1 to 0.2 and 0.8 of a tile, so sampling stays off the
        // tile's edges. The atlas has 16 by 4 tiles: tile (2, 3) at corner (0, 0) gives (2.2 / 16,
        // 3.2 / 4) = (0.1375, 0.8).
        return std::array<float, 2>{(tx + 0.2f + 0.6f * cu) / 16.0f, (ty + 0.2f + 0.6f * cv) / 4.0f};
    };
    for (std::uint32_t y = 0; y < CELLS; ++y)
        for (std::uint32_t x = 0; x < CELLS; ++x)
            for (const auto& [cu, cv] : {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}) {
                const auto l0 = uv_of(2, 3, cu, cv);
                // Layers with nothing to show point at this tile, which lets the first layer
                // through.
                const auto clear = uv_of(15, 3, cu, cv);
                // Only one cell has something in the third layer, so the test can tell a covered
                // cell from the plain ones.
                const auto l2 = (x == 2 && y == 5) ? uv_of(5, 0, cu, cv) : clear;
                corners.push_back({l0[0], l0[1], clear[0], clear[1], l2[0], l2[1], clear[0], clear[1]});
            }
    terrain.heightmap.dis_cooked_atlas_uvs = corners;
    terrain::spawn_terrain(w(), flat_mesh(), terrain);
    const auto px = frame();
    if (px.empty()) GTEST_SKIP() << "no GPU";
    expect_rgb(cell(px, 0, 0), tile_color(2, 3), 3);
    expect_rgb(cell(px, 7, 7), tile_color(2, 3), 3);
    // Texture cell (2, 5) lies at world x = 5: its third layer covers the first.
    expect_rgb(cell(px, 5, 5), tile_color(5, 0), 3);

    // The path is chosen per pipeline: turning the cooked UVs off in place
    // brings the tile path back on the next frame.
    using terrain_material::TerrainMaterial;
    std::vector<engine::Handle<TerrainMaterial>> handles;
    for (const auto& m : engine::query<const engine::MeshMaterial3d<TerrainMaterial>&>(w())) handles.push_back(m.handle);
    // The handle is used to reach the material below, so exactly one terrain material must be
    // found.
    ASSERT_EQ(handles.size(), 1u);
    w().get_resource_mut<engine::Assets<TerrainMaterial>>()->get_mut(handles.front().id())->settings.cooked_dis_uv_enabled =
        0.0f;
    const auto tiles = frame();
    // Cell (5, 5) is checked again because it showed the third layer before. It too must return to
    // its plain variant tile.
    for (const auto& [x, z] : {std::pair{3u, 3u}, {5u, 5u}, {0u, 6u}})
        expect_rgb(cell(tiles, x, z), expected_variant_color(CELLS - 1 - x, z), 3);
}

TEST_P(TerrainRender, WaterQualitiesBlendOverTheTerrain) {
    terrain::spawn_terrain(w(), flat_mesh(), synthetic_terrain());
    const glm::ivec3 frame_color{200, 100, 50};
    terrain_water::spawn_terrain_water(w(), water_assets(frame_color), 0.0f, static_cast<float>(CELLS));
    auto options = yeln_dfm_client::controller::option_plus::DfmOptionPlusState{};
    // Draws one frame at the given reflectivity and compares the centre of cell (3, 3). It returns
    // false when there is no picture. Only the first call needs to act on that, as the later ones
    // then return without comparing.
    const auto expect = [&](std::uint8_t reflectivity, auto&& water_linear) {
        options.settings.reflectivity = reflectivity;
        w().insert_resource(options);
        const auto px = frame();
        if (px.empty()) return false;
        // World x = 3 is texture column 4 because the grid is mirrored.
        const glm::ivec3 ground = expected_variant_color(CELLS - 1 - 3, 3);
        const glm::ivec3 got = cell(px, 3, 3);
        glm::vec3 want;
        for (int c = 0; c < 3; ++c) {
            const float g = to_linear(ground[c] / 255.0f);
            // The mix is done on linear values, nine parts water to one part ground, and only the
            // result is turned back to sRGB. Mixing the stored bytes directly would give a
            // different colour.
            want[c] = to_srgb(0.9f * water_linear(c) + 0.1f * g) * 255.0f;
        }
        expect_rgb(got, glm::ivec3(glm::round(want)), 4);
        return true;
    };
    const glm::vec3 navy{0.015f, 0.045f, 0.120f};
    // The lowest of the three settings uses a flat colour and ignores the frame texture.
    if (!expect(10, [&](int c) { return navy[c]; })) GTEST_SKIP() << "no GPU";
    const glm::vec3 tint = glm::vec3(144.0f, 166.0f, 176.0f) / 255.0f * 0.3f;
    expect(50, [&](int c) {
        const float f = to_linear(frame_color[c] / 255.0f);
        // The middle setting shows the water texture, dimmed by the tint. For red the tint is 144
        // / 255 * 0.3, about 0.169, so the factor is 0.65 + 0.35 * 0.169, about 0.709.
        return f * (0.65f + 0.35f * tint[c]);
    });
    // The mirror: the reflection camera clears to tint x 0.3 and nothing else is on layer 13 here.
    expect(90, [&](int c) {
        const glm::vec3 clear = glm::vec3(144.0f, 166.0f, 176.0f) / 255.0f * 0.3f;
        const glm::vec3 scale{96.0f / 255.0f, 112.0f / 255.0f, 96.0f / 255.0f};
        // Each channel of the clear colour is scaled separately. Red comes to about 0.169 * 0.376
        // = 0.064 before it is mixed with the ground.
        return clear[c] * scale[c];
    });
}

TEST_P(TerrainRender, TheReflectionShowsOnlyWhatIsAboveTheWater) {
    terrain_water::spawn_terrain_water(w(), water_assets({0, 0, 255}), 0.0f, static_cast<float>(CELLS));
    auto options = yeln_dfm_client::controller::option_plus::DfmOptionPlusState{};
    options.settings.reflectivity = 90;
    w().insert_resource(options);
    // A perspective main camera looking down at the water at an angle.
    w().insert(main_camera, engine::Projection{},
               engine::Transform::from_xyz(4, 6, 12).looking_at({4, 1, 4}));
    const auto cube = [&](glm::vec3 at, glm::vec4 color) {
        engine::StandardMaterial m;
        // Unlit, so the cubes keep their pure colours and the thresholds below can tell red from
        // green without any lights in the scene.
        m.unlit = true;
        m.base_color = color;
        w().spawn(engine::Mesh3d{w().get_resource_mut<engine::Assets<engine::Mesh>>()->add(engine::Mesh::cube(1.5f))},
                  engine::MeshMaterial3d<engine::StandardMaterial>{
                      w().get_resource_mut<engine::Assets<engine::StandardMaterial>>()->add(m)},
                  engine::Transform::from_translation(at), engine::Visibility::Inherited,
                  engine::RenderLayers::layer(render_layers::WATER_REFLECTION));
    };
    // With sides of 1.5 this cube spans y from 2.25 to 3.75, wholly above the plane. The next
    // spans -0.75 to 0.75, wholly below it, so neither is cut by the water.
    cube({4, 3.0f, 4}, {1, 0, 0, 1});   // above the water (plane at 1.05)
    cube({4, 0.0f, 6}, {0, 1, 0, 1});   // below it, between the mirrored camera and the plane
    // Run only so that the reflection gets drawn. The main picture is not needed.
    frame();
    engine::Handle<engine::Image> reflection;
    for (const auto& r : engine::query<const terrain_water::TerrainWaterReflectionCamera&>(w()))
        reflection = w().get_resource<engine::Assets<terrain_water::TerrainWaterMaterial>>()->get(r.material.id())->reflection;
    const auto px = engine::read_back_image(w(), reflection.id());
    if (px.empty()) GTEST_SKIP() << "no GPU";
    std::size_t red = 0, green = 0;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        if (px[i] > 200 && px[i + 1] < 50) ++red;
        if (px[i + 1] > 200 && px[i] < 50) ++green;
    }
    EXPECT_GT(red, 100u);
    // Not a single green pixel is allowed. The green cube stands in front of the plane as the
    // mirrored camera sees it, so without clipping at the water it would appear in the reflection.
    EXPECT_EQ(green, 0u);
}

}  // namespace
