#pragma once
// One legacy animated model (a THING ".OBJ" with its ".ACT") spawned on
// demand as an entity tree: mining impacts, portal visuals, level-up and
// quest markers, skill effects. One synchronous call that only queues
// entity commands; the caller owns and despawns the returned root.

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>

#include "scene/animated_scene_material.hpp"
#include "scene/legacy_effect_material.hpp"

namespace yeln_client::animated_thing_spawner {

struct SingleThingStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<engine::StandardMaterial>& standard_materials;
    // Absent: animated segments and effects fall back to standard materials.
    engine::Assets<animated_scene_material::AnimatedSceneMaterial>* animated_scene_materials = nullptr;
    engine::Assets<legacy_effect_material::LegacyEffectMaterial>* legacy_effect_materials = nullptr;
    engine::Assets<engine::Image>& images;
};

// The loaded scene's terrain: its lowest coordinate and its side length,
// shared by x and z; scene coordinates are centred on it.
struct TerrainBounds {
    float min = 0.0f;
    float size = 0.0f;
};

struct SingleThingRequest {
    std::string_view asset_path;  // e.g. "EFFECT\EFM\MINING.OBJ"
    std::string_view mesh_key;    // "level_up", "quest_marker", "mining_impact", a portal's name
    glm::vec3 position{0.0f};
    float yaw = 0.0f;    // radians about +Y
    float scale = 1.0f;  // before the model factor 0.2
    TerrainBounds terrain_bounds;
    bool world_space = true;  // false: `position` is in scene coordinates
    bool loop_effects = false;
};

// A name that only ever forms an archive key: not empty, no control
// characters, no drive or root, no "." or ".." component.
bool is_plain_catalog_key(std::string_view path);

// The root entity, or nothing when the model, its node tree or its
// animation is missing or undecodable, or nothing of it can be drawn.
std::optional<engine::Entity> spawn_single_legacy_animated_thing(engine::Commands& commands,
                                                                 SingleThingStores stores,
                                                                 const yeln_archive::catalog::LpqCatalog& catalog,
                                                                 const SingleThingRequest& request);

}  // namespace yeln_client::animated_thing_spawner
