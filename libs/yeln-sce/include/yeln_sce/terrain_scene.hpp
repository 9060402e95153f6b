/*
 * Declares the bundle that hands a scene's loaded data over as one value, together with the single
 * call that fills it. Images, heightmap and layer grid are held directly, while parts that a scene
 * may lack are optional members. A failed load yields a message and no partly filled bundle.
 */
#pragma once
// Everything the scene loader needs of one scene's terrain, sky, lights,
// sounds and water, gathered in one call.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_dds/dds.hpp>

#include "yeln_sce/heightmap.hpp"
#include "yeln_sce/scene_environment.hpp"
#include "yeln_sce/scene_global_light.hpp"
#include "yeln_sce/scene_layout.hpp"
#include "yeln_sce/scene_light.hpp"
#include "yeln_sce/scene_sound.hpp"
#include "yeln_sce/terrain_atlas.hpp"
#include "yeln_sce/terrain_dis.hpp"
#include "yeln_sce/terrain_layer.hpp"
#include "yeln_sce/terrain_shadow.hpp"
#include "yeln_sce/terrain_shore.hpp"
#include "yeln_sce/terrain_water.hpp"

namespace yeln_sce::terrain_scene {

// Owns its contents by value, decoded images included, so copying it can be costly and moving is
// preferable.
struct TerrainSceneAssets {
    std::string scene_path;
    std::string atlas_path;
    yeln_dds::DecodedDdsImage atlas_image;
    terrain_atlas::TerrainAtlasLayout atlas_layout;
    heightmap::SceHeightmap heightmap;
    terrain_layer::PreparedSceTerrainLayerGrid layer_grid;
    std::vector<scene_light::SceneLightObject> light_objects;
    scene_sound::SceneAudioAssets audio;
    std::optional<scene_environment::SceneEnvironmentBlock> environment_block;
    std::optional<scene_environment::SceneEnvironmentAssets> environment;
    std::optional<scene_global_light::SceneGlobalLightAsset> global_light;
    std::optional<terrain_shore::TerrainShoreStrips> shore_strips;
    std::optional<terrain_shadow::TerrainShadowMask> shadow_mask;
    std::optional<terrain_water::TerrainWaterAssets> water;
    // Default construction selects the variant's first alternative, so an untouched status reads
    // as NotApplicable.
    terrain_dis::TerrainDisOverrideStatus dis_override;
    SceneWorldConfig world_config;
    float height_offset = 0.0f;
    bool atlas_from_scene_textures = false;
};

// A caller must test each optional member before use, since success alone does not promise water,
// shadows, shore strips or lights.
std::expected<TerrainSceneAssets, std::string> load_terrain_scene_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path);

}  // namespace yeln_sce::terrain_scene
