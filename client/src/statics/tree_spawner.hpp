#pragma once
// The scene's trees as entities below one DurizIrirRoot: geometry of one
// part of a tree asset as drawn for one placement, the batch that bakes many
// placed copies of it into one mesh, and the spawner that sets every placed
// tree on the terrain, either part by part or merged per asset and part kind.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <glm/glm.hpp>
#include <yeln_durizirir/mesh_cache.hpp>
#include <yeln_durizirir/scene.hpp>
#include <yeln_durizirir/sdk_mesh.hpp>
#include <yeln_sce/scene_global_light.hpp>
#include <yeln_sce/terrain_scene.hpp>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>

#include "scene/durizirir_material.hpp"
#include "scene/scene_lighting.hpp"

namespace yeln_client::tree_spawner {

using yeln_durizirir::sdk_mesh::TreeVertexStreams;

struct DurizIrirMeshData : TreeVertexStreams {
    bool baked_mesh_leaf = false;

    // The colour and tangent attributes only when asked for and present.
    engine::Mesh to_mesh(bool with_tangents, bool with_colors) const;
};

// None for a part without positions or without indices.
std::optional<DurizIrirMeshData> mesh_part_to_data(const yeln_durizirir::sdk_mesh::MergedMeshPart& part);

enum class TreePartKind : std::uint8_t { BranchOrFrond = 0, MeshLeaf = 1, CardLeaf = 2 };

// Invariant: after every push the five vertex streams have one length.
struct DurizIrirMeshBatch : TreeVertexStreams {
    // Appends one copy moved by `transform` (scale, rotation, translation).
    // Returns false and leaves the batch unchanged when an index of `data`
    // lies past its vertices or the batch's vertex numbers would pass 32 bits.
    bool push_transformed(const DurizIrirMeshData& data, const engine::Transform& transform,
                          TreePartKind kind);
    bool push_branch_or_frond(const DurizIrirMeshData& d, const engine::Transform& t) {
        return push_transformed(d, t, TreePartKind::BranchOrFrond);
    }
    bool push_mesh_leaf(const DurizIrirMeshData& d, const engine::Transform& t) {
        return push_transformed(d, t, TreePartKind::MeshLeaf);
    }
    bool push_card_leaf(const DurizIrirMeshData& d, const engine::Transform& t) {
        return push_transformed(d, t, TreePartKind::CardLeaf);
    }

    // Position, normal, uv and colour always; tangent only when asked.
    engine::Mesh into_mesh(bool with_tangents) &&;
};

using durizirir_material::DurizIrirMaterial;
using yeln_durizirir::scene::DurizIrirSceneInstance;

// No wind for the ground plants whose names hold one of these words.
float tree_wind_strength(std::string_view upper_name);

// A placement's transform below the tree root: scaled, turned, and sunk into
// the lowest ground under its footprint. `centre` is the terrain's centre.
engine::Transform instance_transform(const yeln_durizirir::placement::DurizIrirWorldPlacement& placement,
                                     float centre, const yeln_sce::terrain_scene::TerrainSceneAssets& terrain);

// A copy of the material that shares its textures, without wind; none for a
// handle the store does not hold.
std::optional<engine::Handle<DurizIrirMaterial>> clone_durizirir_material_without_wind(
    engine::Assets<DurizIrirMaterial>& materials, const engine::Handle<DurizIrirMaterial>& material);

// The switches of one call: batching on by default, off with either distance
// variable present.
struct TreeSwitches {
    bool batching = true;
    bool disable_scene_light = false;
    bool disable_scene_fog = false;
};
TreeSwitches read_tree_switches();

struct TreeSpawnSummary {
    std::optional<engine::Entity> root;
    bool batching = false;
    std::size_t children = 0;
    std::size_t pushed = 0;
};

struct TreeAssets {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<DurizIrirMaterial>& materials;
    engine::Assets<engine::Image>& images;
};

TreeSpawnSummary spawn_durizirir_instances(engine::Commands& commands, TreeAssets assets,
                                           const yeln_durizirir::mesh_cache::DurizIrirAssetCache& cache,
                                           std::span<const DurizIrirSceneInstance> placements,
                                           const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                           const yeln_sce::scene_global_light::SceneGlobalLightAsset* global_light,
                                           std::optional<scene_lighting::FogSettings> fog);

// The loader's tree task and SpawnDurizIrirs stage, and the tree material.
void plugin(engine::App& app);

}  // namespace yeln_client::tree_spawner
