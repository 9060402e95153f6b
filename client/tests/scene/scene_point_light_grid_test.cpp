/*
 * Pins down how point lights are sorted into a square grid of ground cells and laid out as float
 * textures. Hand-made lights go through build_point_light_grid and single slots are read back with
 * texel, so the layout assumed there has to match the builder's. Separate cases cover turning a
 * scene's light object into a grid record, the environment switch, and the last step from a
 * terrain's lights to images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "scene/scene_point_light_grid.hpp"
#include "scene_fixture.hpp"

using namespace yeln_client::scene_point_light_grid;
using yeln_sce::scene_light::SceneLightObject;

namespace {

GridLight light_at(float x, float z, float range) {
    GridLight l;
    l.position = {x, 1.0f, z};
    l.range = range;
    return l;
}

// Cells run row by row, each holding its slots side by side: on a 2 × 2 grid, cell (1, 1) slot 0
// is texel (1 * 2 + 1) * 6 = 18.
std::array<float, 4> texel(const PointLightGridData& grid, GridTexture t, std::uint32_t col, std::uint32_t row,
                           std::uint32_t slot) {
    return grid.texels[static_cast<std::size_t>(t)][(std::size_t{row} * grid.grid_size + col) * SLOTS_PER_CELL + slot];
}

}  // namespace

TEST(PointLightGrid, GridSizeFollowsTheTerrainCells) {
    struct Case {
        std::size_t n;
        bool enabled;
        std::uint32_t g, width, height;
    };
    // A grid cell spans eight terrain cells, rounded down but never below one cell: 7 / 8 is
    // raised to 1, 256 / 8 gives 32 and a width of 32 * 6 = 192. Switched off, the size is 0 but
    // one zero texel remains.
    for (const auto& c : {Case{7, true, 1, 6, 1}, Case{8, true, 1, 6, 1}, Case{256, true, 32, 192, 32},
                          Case{256, false, 0, 1, 1}}) {
        SCOPED_TRACE(c.n);
        const auto grid = build_point_light_grid({}, c.n, 0.0f, 256.0f, c.enabled);
        EXPECT_EQ(grid.grid_size, c.g);
        EXPECT_EQ(grid.width(), c.width);
        EXPECT_EQ(grid.height(), c.height);
        for (const auto& t : grid.texels) {
            EXPECT_EQ(t.size(), std::size_t{c.width} * c.height);
            EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](const auto& v) { return v == std::array<float, 4>{}; }));
        }
    }
}

TEST(PointLightGrid, CellsKeepTheSixNearestInListOrderOnTies) {
    // One cell of 64 × 64 centred on (32, 32); distances from the centre given out of order.
    const std::vector<float> offsets = {9, 2, 7, 4, 4, 8, 1, 6, 5};
    std::vector<GridLight> lights;
    // A range of 100 reaches over the whole cell from each position, so distance alone decides
    // which lights are dropped.
    for (float d : offsets) lights.push_back(light_at(32.0f + d, 32.0f, 100.0f));
    lights[4].position[0] = 32.0f - 4.0f;  // same distance as light 3, listed after it
    const auto grid = build_point_light_grid(lights, 8, 0.0f, 64.0f, true);
    // Sorted distances are 1, 2, 4, 4, 5, 6, and then 7, 8 and 9, which get no slot. Light 3 at x
    // 36 stays ahead of light 4 at x 28.
    const std::vector<float> expected_x = {33, 34, 36, 28, 37, 38};
    for (std::uint32_t slot = 0; slot < SLOTS_PER_CELL; ++slot)
        EXPECT_EQ(texel(grid, GridTexture::PositionRange, 0, 0, slot)[0], expected_x[slot]) << slot;
}

TEST(PointLightGrid, LightsTouchTheCellsOfTheirSquareAndClampOntoTheBorder) {
    // 2 × 2 cells of 32 over [0, 64).
    const std::vector<GridLight> lights = {light_at(10.0f, 10.0f, 5.0f), light_at(40.0f, 10.0f, 20.0f),
                                           light_at(500.0f, 500.0f, 1.0f)};
    // 16 terrain cells make a grid of 2. The second light spans z -10 to 30, which is held to row
    // 0.
    const auto grid = build_point_light_grid(lights, 16, 0.0f, 64.0f, true);
    ASSERT_EQ(grid.grid_size, 2u);
    const auto x_at = [&](std::uint32_t col, std::uint32_t row, std::uint32_t slot) {
        return texel(grid, GridTexture::PositionRange, col, row, slot)[0];
    };
    EXPECT_EQ(x_at(0, 0, 0), 10.0f);
    EXPECT_EQ(x_at(0, 0, 1), 40.0f);   // 40 - 20 reaches column 0
    EXPECT_EQ(x_at(1, 0, 0), 40.0f);
    EXPECT_EQ(x_at(1, 1, 0), 500.0f);  // far outside: clamped onto the last cell
    EXPECT_EQ(x_at(0, 1, 0), 0.0f);    // untouched cell: empty slot
}

TEST(PointLightGrid, RecordsFollowTheDecodersColourOrderAndClampTheirScalars) {
    SceneLightObject object;
    object.light.diffuse = {0.9f, 0.3f, 0.2f, 0.1f};  // alpha, blue, green, red
    object.light.ambient = {0.9f, 0.6f, 0.5f, 0.4f};
    object.light.value_69 = 0.0f;                     // range
    object.light.value_73 = -1.0f;                    // falloff
    object.light.value_77 = -2.0f;                    // attenuation
    object.light.value_89 = 0.5f;
    object.light.value_93 = 2.2f;
    object.direction = {0.0f, 0.0f, 0.0f};
    object.world_position = {1.0f, 2.0f, 3.0f};

    object.light.light_type = 0;
    const GridLight point = grid_light(object);
    // Alpha is dropped and the other three are reversed, so 0.9 must not turn up in either colour.
    EXPECT_EQ(point.diffuse, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(point.ambient, (std::array<float, 3>{0.4f, 0.5f, 0.6f}));
    // Zero and negative inputs are raised to a floor: tiny but positive for range and falloff,
    // plain zero for attenuation.
    EXPECT_EQ(point.range, 0.001f);
    EXPECT_EQ(point.falloff, 0.0001f);
    EXPECT_EQ(point.attenuation[0], 0.0f);
    EXPECT_EQ(point.direction, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    // Type 0 ignores the two angles set above; an outer cosine of -1 leaves no direction outside
    // the cone.
    EXPECT_EQ(point.spot_inner_cos, 1.0f);
    EXPECT_EQ(point.spot_outer_cos, -1.0f);

    object.light.light_type = 1;
    const GridLight spot = grid_light(object);
    EXPECT_FLOAT_EQ(spot.spot_inner_cos, std::cos(0.5f));
    EXPECT_FLOAT_EQ(spot.spot_outer_cos, std::cos(2.2f));  // wide cone: at most -0.5, drawn as omnidirectional
    EXPECT_LE(spot.spot_outer_cos, -0.5f);
}

TEST(PointLightGrid, SwitchTakesOnlyExactOnWords) {
    struct Case {
        const char* value;
        bool on;
    };
    // The value is neither trimmed nor case-folded. The nullptr case sets nothing, so it needs the
    // variable to be absent from the test's environment.
    for (const auto& c : {Case{nullptr, true}, Case{"1", true}, Case{"TRUE", true}, Case{"0", false},
                          Case{"off", false}, Case{"True", false}, Case{" 1", false}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        std::optional<scene_fixture::ScopedEnv> env;
        if (c.value) env.emplace("YELN_SCENE_POINT_LIGHT_GRID", c.value);
        EXPECT_EQ(point_light_grid_enabled(), c.on);
    }
}

TEST(PointLightGrid, TexturesAreFloatImagesOfTheGrid) {
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.layer_grid.cells_per_side = 16;
    terrain.light_objects.resize(1);
    terrain.light_objects[0].world_position = {100.0f, 0.0f, 100.0f};
    terrain.light_objects[0].light.value_69 = 4.0f;
    engine::Assets<engine::Image> images;
    const auto textures = scene_point_light_grid_textures(terrain, images);
    EXPECT_EQ(textures.grid_size, 2u);
    const engine::Image* image = images.get(textures.position_range.id());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, engine::gpu::TextureFormat::Rgba32Float);
    EXPECT_EQ(image->width, 12u);
    EXPECT_EQ(image->height, 2u);
    // Two cells of six slots by two rows, at four 4-byte floats a texel, make 384 bytes.
    EXPECT_EQ(image->data.size(), 12u * 2u * 16u);
    ASSERT_TRUE(image->sampler);
    // Neighbouring texels belong to different lights, so any filtering between them would blend
    // unrelated records.
    EXPECT_EQ(image->sampler->mag_filter, engine::gpu::FilterMode::Nearest);
}
