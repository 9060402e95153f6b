#pragma once
// The scene's local lights sorted into a coarse square grid, at most six per
// cell, packed into five float textures that the scene materials read with
// texel loads.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <engine/assets/assets.hpp>
#include <engine/render/image.hpp>
#include <yeln_sce/scene_light.hpp>
#include <yeln_sce/terrain_scene.hpp>

namespace yeln_client::scene_point_light_grid {

inline constexpr std::uint32_t SLOTS_PER_CELL = 6;
// Terrain cells per grid cell along each side.
inline constexpr std::size_t TERRAIN_CELLS_PER_GRID_CELL = 8;

// What the grid and the local-light spawner read of one light file. Colours
// are linear red, green, blue (the decoder keeps them alpha first, red last).
struct SceneLightParameters {
    std::array<float, 3> ambient{};
    std::array<float, 3> diffuse{};
    std::array<float, 2> brightness{};
    std::array<float, 3> attenuation{};
    float falloff = 0.0f;
    float inner_angle = 0.0f;
    float outer_angle = 0.0f;
    float range = 0.0f;
    bool spot = false;
};
SceneLightParameters scene_light_parameters(const yeln_sce::scene_light::SceneLightObject& light);

// One light as the grid stores it.
struct GridLight {
    std::array<float, 3> ambient{};
    std::array<float, 3> attenuation{};
    std::array<float, 3> diffuse{};
    std::array<float, 3> direction{};
    float falloff = 0.0001f;
    std::array<float, 3> position{};
    float range = 0.001f;
    float spot_inner_cos = 1.0f;
    float spot_outer_cos = -1.0f;
};
GridLight grid_light(const yeln_sce::scene_light::SceneLightObject& light);

// The five textures' texels (RGBA float, 6G wide, G high, row-major).
struct PointLightGridData {
    std::uint32_t grid_size = 0;  // 0 when switched off
    std::array<std::vector<std::array<float, 4>>, 5> texels;  // ambient, attenuation/spot, colour, direction, position
    std::uint32_t width() const { return grid_size == 0 ? 1 : grid_size * SLOTS_PER_CELL; }
    std::uint32_t height() const { return grid_size == 0 ? 1 : grid_size; }
};

enum class GridTexture : std::uint8_t { Ambient = 0, AttenuationSpot = 1, ColorFalloff = 2, DirectionSpot = 3, PositionRange = 4 };

// Off: one zero texel per texture and G = 0.
PointLightGridData build_point_light_grid(std::span<const GridLight> lights, std::size_t terrain_cells_per_side,
                                          float world_min, float world_size, bool enabled);
// "1", "on", "ON", "yes", "YES", "true" or "TRUE" exactly, without trimming.
bool is_exact_on_word(std::string_view value);
// YELN_SCENE_POINT_LIGHT_GRID: on when unset, else only for the exact on-words.
bool point_light_grid_enabled();

struct ScenePointLightGridTextures {
    engine::Handle<engine::Image> ambient;
    engine::Handle<engine::Image> attenuation_spot;
    engine::Handle<engine::Image> color_falloff;
    engine::Handle<engine::Image> direction_spot;
    engine::Handle<engine::Image> position_range;
    std::uint32_t grid_size = 0;
    bool operator==(const ScenePointLightGridTextures&) const = default;
};

// RGBA32 float, one level, nearest sampling with clamp-to-edge.
engine::Image rgba32_float_texture(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::array<float, 4>> texels);

ScenePointLightGridTextures scene_point_light_grid_textures(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                                            engine::Assets<engine::Image>& images);

}  // namespace yeln_client::scene_point_light_grid
