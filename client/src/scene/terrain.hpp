#pragma once
// The scene's ground: one mesh with the terrain material, seen directly and
// in the water reflection.

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_sce/terrain_mesh.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include "scene/scene_roots.hpp"
#include "scene/terrain_material.hpp"

namespace yeln_client::terrain {

engine::Mesh terrain_mesh(const yeln_sce::terrain_mesh::TerrainMeshData& data);

engine::Entity spawn_terrain(engine::World& world, const yeln_sce::terrain_mesh::TerrainMeshData& mesh,
                             const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);
void despawn_terrain(engine::Commands& commands, engine::Query<engine::Entity, engine::With<TerrainRoot>> roots);

// Registers the terrain material type.
void plugin(engine::App& app);

}  // namespace yeln_client::terrain
