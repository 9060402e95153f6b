/*
 * Gathers what is needed to show one terrain scene into a single TerrainSceneAssets value. The
 * scene file is read once, its heightmap and layer grid are parsed, and choose_atlas then picks a
 * texture atlas whose slots suit that grid. The world config comes next because the light, sound,
 * shore, water and override loaders take it. The decal piece maps are worked out last, from the
 * grid and the atlas together, and go into the final layer grid. The first step that reports an
 * error ends the load with its message, so a caller gets a complete result or none.
 */
#include "yeln_sce/terrain_scene.hpp"

#include <fmt/format.h>

#include "yeln_sce/terrain_decal_refiner.hpp"
#include "yeln_sce/world_config.hpp"

namespace yeln_sce::terrain_scene {

namespace {

// The atlas picked for a scene with the data decoded from it. The layout describes this image, so
// the two have to travel together. The flag is true when the image was built from the scene's own
// textures instead of being read from the packed atlas file.
struct ChosenAtlas {
    std::string path;
    yeln_dds::DecodedDdsImage image;
    terrain_atlas::TerrainAtlasLayout layout;
    bool from_scene_textures = false;
};

// Tries the packed atlas first and builds one from the scene's textures only if the packed file is
// missing or lacks a needed terrain. A packed atlas that exists but cannot be read, decoded or
// laid out is an error and does not lead to the fallback.
std::expected<ChosenAtlas, std::string> choose_atlas(const yeln_archive::catalog::LpqCatalog& catalog,
                                                     std::string_view scene_path, std::span<const std::uint8_t> sce,
                                                     const terrain_layer::SceTerrainLayerGrid& grid) {
    auto atlas_path = terrain_atlas::resolve_terrain_atlas_path(scene_path);
    if (!atlas_path) return std::unexpected(atlas_path.error().message());

    // Filled by whichever branch fails to return an atlas, and reported only if the fallback turns
    // out to be unavailable too.
    std::string no_fallback_message;
    const bool had_atlas = catalog.has_file_by_path(*atlas_path);
    if (had_atlas) {
        auto bytes = catalog.read_file_by_path(*atlas_path);
        if (!bytes) return std::unexpected(bytes.error().message());
        auto image = yeln_dds::decode_dds_to_rgba(*bytes);
        if (!image) return std::unexpected(std::move(image.error()));
        auto layout = terrain_atlas::detect_terrain_atlas_layout(*image);
        if (!layout) return std::unexpected(layout.error().message());
        // Used purely as a coverage test: the indices are thrown away, and a failure here is not
        // returned but leads on to the scene textures.
        if (terrain_layer::build_terrain_to_slot_indices(grid, layout->slot_count))
            return ChosenAtlas{std::move(*atlas_path), std::move(*image), std::move(*layout), false};
        no_fallback_message = fmt::format(
            "Terrain atlas {} does not contain every terrain texture used by {}, and no scene texture fallback is "
            "available.",
            *atlas_path, scene_path);
    } else {
        no_fallback_message = fmt::format("Missing terrain atlas {} and no scene texture fallback.", *atlas_path);
    }

    auto fallback = terrain_atlas::build_terrain_atlas_fallback_from_scene_textures(catalog, scene_path, sce);
    if (!fallback) return std::unexpected(std::move(fallback.error()));
    // Two layers of result: the outer one failing means the build went wrong, an empty inner one
    // means there was nothing to build from. The second case reports the reason saved above.
    if (!*fallback) return std::unexpected(std::move(no_fallback_message));
    // When a packed atlas was rejected for missing terrains, the replacement has to pass the same
    // coverage test. Without a packed atlas the test is not made here, and the slot count is first
    // used when the layer grid is prepared.
    if (had_atlas) {
        auto fits = terrain_layer::build_terrain_to_slot_indices(grid, (*fallback)->layout.slot_count);
        if (!fits) return std::unexpected(std::move(fits.error()));
    }
    return ChosenAtlas{std::move((*fallback)->name), std::move((*fallback)->image), std::move((*fallback)->layout),
                       true};
}

}  // namespace

std::expected<TerrainSceneAssets, std::string> load_terrain_scene_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path) {
    auto sce_bytes = catalog.read_file_by_path(scene_path);
    if (!sce_bytes) return std::unexpected(sce_bytes.error().message());
    // A view and not a copy, so sce_bytes has to stay alive and unchanged for as long as the
    // parsers below use sce.
    const std::span<const std::uint8_t> sce = *sce_bytes;

    auto heightmap = heightmap::parse_sce_heightmap(sce);
    if (!heightmap) return std::unexpected(heightmap.error().message());
    auto grid = terrain_layer::parse_sce_terrain_layer_grid(sce);
    if (!grid) return std::unexpected(grid.error().message());
    auto atlas = choose_atlas(catalog, scene_path, sce, *grid);
    if (!atlas) return std::unexpected(std::move(atlas.error()));

    auto config = world_config::resolve_scene_world_config(scene_path, sce);
    if (!config) return std::unexpected(std::move(config.error()));
    // Runs while heightmap is still owned by this function; it is moved into the result further
    // down. The outcome is stored as it comes, with no error check.
    auto dis = terrain_dis::apply_scene_dis_terrain_override(catalog, scene_path, *config, *heightmap);

    auto environment_block = scene_environment::load_merged_scene_environment_block(catalog, scene_path, sce);
    auto environment = scene_environment::load_scene_environment_assets(catalog, environment_block);
    if (!environment) return std::unexpected(environment.error().message());
    // The block is lent by pointer, null when the scene has none. It must not be moved into the
    // result before this call, which is why the move waits until the end.
    auto global_light = scene_global_light::load_scene_global_light_asset(
        catalog, scene_path, sce, scene_global_light::DEFAULT_TIME,
        environment_block ? &*environment_block : nullptr);
    if (!global_light) return std::unexpected(global_light.error().message());
    auto lights = scene_light::load_scene_light_objects(catalog, sce, *config);
    if (!lights) return std::unexpected(lights.error().message());
    auto audio = scene_sound::load_scene_audio_assets(catalog, scene_path, sce, *config);
    if (!audio) return std::unexpected(audio.error().message());
    auto shore = terrain_shore::load_terrain_shore_strips(catalog, scene_path, *config);
    if (!shore) return std::unexpected(std::move(shore.error()));
    // The side length of the layer grid decides how many shadow tiles are looked for, so the grid
    // has to be parsed by now.
    auto shadow = terrain_shadow::load_terrain_shadow_mask(catalog, scene_path, grid->cells_per_side);
    if (!shadow) return std::unexpected(shadow.error().message());
    auto water = terrain_water::load_terrain_water_assets(catalog, scene_path, sce, *config);
    if (!water) return std::unexpected(std::move(water.error()));
    // Compares decal pieces by their pixels, hence the need for the decoded image as well as the
    // layout. The maps it returns are consumed by the next step.
    auto pieces = terrain_decal_refiner::refine_terrain_decal_piece_maps(scene_path, *grid, atlas->image, atlas->layout);
    if (!pieces) return std::unexpected(std::move(pieces.error()));
    auto layer_grid = terrain_layer::prepare_sce_terrain_layer_grid(*grid, atlas->layout.slot_count, pieces->piece_maps);
    if (!layer_grid) return std::unexpected(std::move(layer_grid.error()));

    // Nothing is moved out of the locals until every load has succeeded, because the steps above
    // still read the grid, the atlas and the environment block.
    TerrainSceneAssets out;
    out.scene_path = std::string(scene_path);
    out.atlas_path = std::move(atlas->path);
    out.atlas_image = std::move(atlas->image);
    out.atlas_layout = std::move(atlas->layout);
    out.heightmap = std::move(*heightmap);
    out.layer_grid = std::move(*layer_grid);
    out.light_objects = std::move(*lights);
    out.audio = std::move(*audio);
    out.environment_block = std::move(environment_block);
    out.environment = std::move(*environment);
    out.global_light = std::move(*global_light);
    out.shore_strips = std::move(*shore);
    out.shadow_mask = std::move(*shadow);
    out.water = std::move(*water);
    out.dis_override = std::move(dis);
    out.world_config = *config;
    out.height_offset = 0.0f;
    out.atlas_from_scene_textures = atlas->from_scene_textures;
    return out;
}

}  // namespace yeln_sce::terrain_scene
