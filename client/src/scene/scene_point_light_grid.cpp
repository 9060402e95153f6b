/*
 * Packs a scene's light objects into five float textures that list the nearest lights for each
 * square cell of the x/z plane. scene_point_light_grid_textures runs the whole path: each object
 * is read into parameters, limited to usable values as a GridLight, sorted into cells and written
 * out as images. One texel index describes the same light in all five textures, so their layouts
 * have to change together. The grid size travels with the handles because texels are addressed by
 * it.
 */
#include "scene/scene_point_light_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <engine/core/env.hpp>
#include <engine/core/num.hpp>

namespace yeln_client::scene_point_light_grid {

namespace {

// The decoder stores colours as (alpha, blue, green, red).
std::array<float, 3> rgb_of(const std::array<float, 4>& abgr) { return {abgr[3], abgr[2], abgr[1]}; }

// A zero vector gives an infinite inverse and an overflowing length gives 0; both fail the test,
// as NaN does, and return zero. (0, 3, 4) has inverse 0.2 and becomes (0, 0.6, 0.8).
std::array<float, 3> normalized_or_zero(const std::array<float, 3>& v) {
    const float inv = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(std::isfinite(inv) && inv > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {v[0] * inv, v[1] * inv, v[2] * inv};
}

// Clamps to 0..g-1, so a light beyond the terrain lands in an edge cell instead of indexing out of
// bounds. With g = 16, -2.3 gives 0 and 20 gives 15. Saturating first keeps a huge or infinite
// value from overflowing the conversion.
std::int64_t cell_bound(float value, std::uint32_t g) {
    const auto i = engine::saturating_cast<std::int64_t>(std::floor(value));
    return std::clamp<std::int64_t>(i, 0, std::int64_t{g} - 1);
}

}  // namespace

SceneLightParameters scene_light_parameters(const yeln_sce::scene_light::SceneLightObject& object) {
    const auto& l = object.light;
    SceneLightParameters p;
    p.ambient = rgb_of(l.ambient);
    p.diffuse = rgb_of(l.diffuse);
    // The light file's scalars after the colours: range, falloff, three
    // attenuation factors, inner and outer cone angle; the two brightness
    // values share their words with the falloff and the first attenuation.
    p.range = l.value_69;
    p.falloff = l.value_73;
    p.attenuation = {l.value_77, l.value_81, l.value_85};
    p.brightness = {l.value_73, l.value_77};
    p.inner_angle = l.value_89;
    p.outer_angle = l.value_93;
    p.spot = l.light_type == 1;
    return p;
}

GridLight grid_light(const yeln_sce::scene_light::SceneLightObject& object) {
    const SceneLightParameters p = scene_light_parameters(object);
    GridLight g;
    g.ambient = p.ambient;
    for (std::size_t i = 0; i < 3; ++i) g.attenuation[i] = std::max(p.attenuation[i], 0.0f);
    g.diffuse = p.diffuse;
    g.direction = normalized_or_zero(object.direction);
    // The lower limits keep falloff and range above zero even when the light file holds 0 or a
    // negative number.
    g.falloff = std::max(p.falloff, 0.0001f);
    g.position = object.world_position;
    g.range = std::max(p.range, 0.001f);
    // The angles go to std::cos as they are, so they are taken as radians. A light that is not a
    // spot gets an outer cosine of -1, which no direction can fall below, so its cone excludes
    // nothing.
    g.spot_inner_cos = p.spot ? std::cos(p.inner_angle) : 1.0f;
    g.spot_outer_cos = p.spot ? std::cos(p.outer_angle) : -1.0f;
    return g;
}

PointLightGridData build_point_light_grid(std::span<const GridLight> lights, std::size_t terrain_cells_per_side,
                                          float world_min, float world_size, bool enabled) {
    PointLightGridData out;
    // The switched-off grid still yields one zero texel per texture, so there is data for five
    // real images.
    if (!enabled) {
        for (auto& t : out.texels) t.assign(1, {0.0f, 0.0f, 0.0f, 0.0f});
        return out;
    }
    // The division drops any remainder, and the lower limit of 1 covers small or empty terrains
    // and keeps the cell size below from dividing by zero. The upper limit is applied before
    // narrowing to 32 bits.
    const std::uint32_t g = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, std::min<std::size_t>(terrain_cells_per_side / TERRAIN_CELLS_PER_GRID_CELL, 1u << 16)));
    out.grid_size = g;
    const std::size_t texel_count = std::size_t{g} * g * SLOTS_PER_CELL;
    for (auto& t : out.texels) t.assign(texel_count, {0.0f, 0.0f, 0.0f, 0.0f});
    const float cell = world_size / static_cast<float>(g);

    std::vector<std::vector<std::uint32_t>> cells(std::size_t{g} * g);
    // Adds each light to every cell its bounding square touches, so a corner cell may list a light
    // whose circle misses it. With world_min 0 and cells 16 wide, x = 20 and range 10 span 10 to
    // 30, which is columns 0 and 1.
    for (std::uint32_t index = 0; index < lights.size(); ++index) {
        const auto& l = lights[index];
        const float x = l.position[0], z = l.position[2], r = l.range;
        const auto c0 = cell_bound((x - r - world_min) / cell, g), c1 = cell_bound((x + r - world_min) / cell, g);
        const auto r0 = cell_bound((z - r - world_min) / cell, g), r1 = cell_bound((z + r - world_min) / cell, g);
        for (auto row = r0; row <= r1; ++row)
            for (auto col = c0; col <= c1; ++col) cells[static_cast<std::size_t>(row * g + col)].push_back(index);
    }

    for (std::uint32_t row = 0; row < g; ++row) {
        for (std::uint32_t col = 0; col < g; ++col) {
            auto& list = cells[std::size_t{row} * g + col];
            const float cx = world_min + cell * (static_cast<float>(col) + 0.5f);
            const float cz = world_min + cell * (static_cast<float>(row) + 0.5f);
            // Measured from the cell centre in the x/z plane, ignoring height. Squared distances
            // order the same way without a square root.
            const auto dist_sq = [&](std::uint32_t i) {
                const float dx = lights[i].position[0] - cx, dz = lights[i].position[2] - cz;
                return dx * dx + dz * dz;
            };
            // Has to run before the cut to SLOTS_PER_CELL, so that the farthest lights are the
            // ones dropped; range and brightness carry no weight. The stable sort leaves equally
            // distant lights in scene order, making the choice repeatable.
            std::stable_sort(list.begin(), list.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return dist_sq(a) < dist_sq(b); });
            // Slots past `kept` stay all zero. Lights made by grid_light have a range of at least
            // 0.001, so a zero range occurs only in an empty slot.
            const std::size_t kept = std::min<std::size_t>(list.size(), SLOTS_PER_CELL);
            for (std::size_t slot = 0; slot < kept; ++slot) {
                const auto& l = lights[list[slot]];
                // The slots of a cell lie side by side, and a row of cells takes g *
                // SLOTS_PER_CELL texels. If there were 8 slots and g were 4, row 1, column 2, slot
                // 3 would be 32 + 16 + 3 = 51.
                const std::size_t t = std::size_t{row} * g * SLOTS_PER_CELL + std::size_t{col} * SLOTS_PER_CELL + slot;
                // The fourth component carries the scalars: nothing here, then inner cosine,
                // falloff, outer cosine and range. Code reading the textures depends on this
                // packing.
                out.texels[0][t] = {l.ambient[0], l.ambient[1], l.ambient[2], 0.0f};
                out.texels[1][t] = {l.attenuation[0], l.attenuation[1], l.attenuation[2], l.spot_inner_cos};
                out.texels[2][t] = {l.diffuse[0], l.diffuse[1], l.diffuse[2], l.falloff};
                out.texels[3][t] = {l.direction[0], l.direction[1], l.direction[2], l.spot_outer_cos};
                out.texels[4][t] = {l.position[0], l.position[1], l.position[2], l.range};
            }
        }
    }
    return out;
}

// Matches whole words in these spellings only; "True" or "1 " with a trailing space does not
// count.
bool is_exact_on_word(std::string_view value) {
    static constexpr std::array<std::string_view, 7> on{"1", "on", "ON", "yes", "YES", "true", "TRUE"};
    return std::find(on.begin(), on.end(), value) != on.end();
}

// On when the variable is unset. Once set, anything but an on word turns the grid off, so a
// misspelt "on" disables it.
bool point_light_grid_enabled() {
    const auto value = engine::env::var("YELN_SCENE_POINT_LIGHT_GRID");
    return !value || is_exact_on_word(*value);
}

// Expects width * height texels of 16 bytes each, row by row; the count is not checked against the
// dimensions. The empty test avoids passing memcpy a possibly null pointer.
engine::Image rgba32_float_texture(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::array<float, 4>> texels) {
    engine::Image image;
    image.width = width;
    image.height = height;
    image.format = engine::gpu::TextureFormat::Rgba32Float;
    image.mip_level_count = 1;
    image.data.resize(texels.size() * sizeof(float) * 4);
    if (!texels.empty()) std::memcpy(image.data.data(), texels.data(), image.data.size());
    image.sampler = engine::gpu::SamplerDescriptor{.label = "point_light_grid"};
    return image;
}

// Every call adds five new images, so the handles belong to one scene's lights and are not shared
// between calls.
ScenePointLightGridTextures scene_point_light_grid_textures(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                                            engine::Assets<engine::Image>& images) {
    std::vector<GridLight> lights;
    lights.reserve(terrain.light_objects.size());
    for (const auto& object : terrain.light_objects) lights.push_back(grid_light(object));
    const auto& frame = terrain.world_config;
    const PointLightGridData data = build_point_light_grid(lights, terrain.layer_grid.cells_per_side, frame.world_min,
                                                           frame.world_size, point_light_grid_enabled());
    // The enum value is the index into `texels`, so GridTexture's order has to match the order in
    // which build_point_light_grid fills them.
    const auto add = [&](GridTexture t) {
        return images.add(rgba32_float_texture(data.width(), data.height(), data.texels[static_cast<std::size_t>(t)]));
    };
    ScenePointLightGridTextures out;
    out.ambient = add(GridTexture::Ambient);
    out.attenuation_spot = add(GridTexture::AttenuationSpot);
    out.color_falloff = add(GridTexture::ColorFalloff);
    out.direction_spot = add(GridTexture::DirectionSpot);
    out.position_range = add(GridTexture::PositionRange);
    out.grid_size = data.grid_size;
    return out;
}

}  // namespace yeln_client::scene_point_light_grid
