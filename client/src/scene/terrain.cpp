/*
 * Builds the ground of a scene and hands it to the scene loader. The plugin registers the terrain
 * material and installs a callback; when the loader calls it, a queued command turns the prepared
 * mesh data into an engine mesh, creates the material and spawns one entity marked TerrainRoot.
 * That marker is the only link kept to the entity, and despawn_terrain finds it again by it.
 */
#include "scene/terrain.hpp"

#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scene_loader.hpp"
#include "core/render_layers.hpp"

namespace yeln_client::terrain {

engine::Mesh terrain_mesh(const yeln_sce::terrain_mesh::TerrainMeshData& data) {
    const auto vec3s = [](const std::vector<std::array<float, 3>>& v) {
        std::vector<glm::vec3> out;
        out.reserve(v.size());
        for (const auto& p : v) out.emplace_back(p[0], p[1], p[2]);
        return out;
    };
    std::vector<glm::vec2> uvs;
    uvs.reserve(data.uvs.size());
    for (const auto& uv : data.uvs) uvs.emplace_back(uv[0], uv[1]);
    engine::Mesh mesh;
    mesh.insert_positions(vec3s(data.positions));
    mesh.insert_normals(vec3s(data.normals));
    mesh.insert_uvs(uvs);
    mesh.set_indices(data.indices);
    return mesh;
}

// The image, mesh and terrain material stores must already be resources of the world.
engine::Entity spawn_terrain(engine::World& world, const yeln_sce::terrain_mesh::TerrainMeshData& mesh,
                             const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    auto& images = *world.get_resource_mut<engine::Assets<engine::Image>>();
    auto material = terrain_material::create_terrain_material(terrain, images);
    auto mesh_handle = world.get_resource_mut<engine::Assets<engine::Mesh>>()->add(terrain_mesh(mesh));
    auto material_handle = world.get_resource_mut<engine::Assets<terrain_material::TerrainMaterial>>()->add(
        std::move(material));
    const float min = terrain.world_config.world_min, size = terrain.world_config.world_size;
    // The entity sits at the centre of the world square, so mesh positions count from there: a
    // minimum of -100 and a size of 300 place it at x = z = 50.
    return world.spawn(TerrainRoot{}, engine::Mesh3d{mesh_handle},
                       engine::MeshMaterial3d<terrain_material::TerrainMaterial>{material_handle},
                       engine::Transform::from_xyz(min + size / 2.0f, 0.0f, min + size / 2.0f),
                       engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION}),
                       engine::Visibility::Inherited, engine::NotShadowCaster{}, engine::NotShadowReceiver{});
}

// Removal is queued for every root found; without terrain nothing is queued.
void despawn_terrain(engine::Commands& commands, engine::Query<engine::Entity, engine::With<TerrainRoot>> roots) {
    for (engine::Entity entity : roots) commands.entity(entity).try_despawn();
}

void plugin(engine::App& app) {
    app.add_plugins(engine::MaterialPlugin<terrain_material::TerrainMaterial>{});
    // Must come before the lookup below, which needs the resource to exist.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    // The load outlives its queued commands: they are applied before the loader's
    // next stage, and the load is kept until its finish stage.
    seams.spawn_terrain = [](engine::Commands& commands, const scene_loader::PreparedSceneLoad& load) {
        commands.queue([load = &load](engine::World& world) { spawn_terrain(world, load->terrain_mesh, load->terrain); });
    };
}

}  // namespace yeln_client::terrain
