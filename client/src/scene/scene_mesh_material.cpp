/*
 * Tells the engine's material system how static scene meshes are drawn. info() fixes the shader
 * and the binding layout for the type, bind() fills that layout from one material, and
 * properties() derives pipeline state and shader defs from its fields. The binding numbers in
 * info() and bind() have to agree.
 */
#include "scene/scene_mesh_material.hpp"

#include "scene/base_scene_shaders.hpp"
#include "scene/scene_lighting.hpp"

namespace yeln_client::scene_mesh_material {

// Copies the handles only. The shader's grid work stays switched off until
// uniform.lighting.scene_point_light_grid also has x and y above zero.
void SceneMeshMaterial::set_point_light_grid(const scene_point_light_grid::ScenePointLightGridTextures& grid) {
    scene_material_lighting::set_point_light_grid(*this, grid);
}

engine::MaterialInfo SceneMeshMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "SceneMeshMaterial";
    i.fragment_module = "yeln::scene_mesh";
    i.modules = base_scene_shaders::scene_modules("yeln::scene_mesh", "scene_mesh.glsl");
    i.bindings = {MaterialBinding::uniform(0, sizeof(SceneMeshMaterialUniform)), MaterialBinding::texture(1, true),
                  MaterialBinding::sampler(2)};
    // Takes bindings 3, 5, 7, 9 and 11; bind() passes the same first number.
    scene_material_lighting::add_point_light_grid_bindings(i.bindings, 3);
    return i;
}

void SceneMeshMaterial::bind(engine::MaterialValues& v) const {
    v.uniform(0, uniform);
    v.texture(1, color_texture);
    scene_material_lighting::bind_point_light_grid(v, *this, 3);
}

engine::MaterialProperties SceneMeshMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = alpha_mode;
    // The shader does its own cutoff test; the engine's mask pass must not cut again.
    p.alpha_cutoff = 0.0f;
    p.cull_mode = double_sided ? engine::gpu::CullMode::None : engine::gpu::CullMode::Back;
    // The defs follow the uniform's values, so changing `unlit` across 0.5 or clearing the grid
    // size also changes the shader variant.
    scene_material_lighting::add_lighting_defs(p.shader_defs, uniform.lighting);
    return p;
}

// Without fog settings the defaults stay, with x = 0 for fog off. The w component is 0 either way,
// so copying fog_params whole into the uniform overwrites its alpha cutoff.
SceneMeshFog SceneMeshFog::from_terrain_assets(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    SceneMeshFog fog;
    if (const auto settings = scene_lighting::scene_fog_settings(terrain)) {
        fog.fog_color = {settings->color, 1.0f};
        fog.fog_params = {1.0f, settings->start, settings->end, 0.0f};
    }
    return fog;
}

engine::Handle<engine::Image> white_pixel_texture(engine::Assets<engine::Image>& images) {
    engine::Image image = engine::Image::from_rgba8(1, 1, {0xFF, 0xFF, 0xFF, 0xFF}, true);
    image.render_world_only = true;
    image.sampler = engine::gpu::SamplerDescriptor{.label = "white_pixel",
                                                   .address_mode_u = engine::gpu::AddressMode::Repeat,
                                                   .address_mode_v = engine::gpu::AddressMode::Repeat,
                                                   .mag_filter = engine::gpu::FilterMode::Linear,
                                                   .min_filter = engine::gpu::FilterMode::Linear};
    return images.add(std::move(image));
}

void plugin(engine::App& app) { app.add_plugins(engine::MaterialPlugin<SceneMeshMaterial>{}); }

}  // namespace yeln_client::scene_mesh_material
