#pragma once
// The material of the decoded trees: one shader turns card leaves towards the
// camera and sways leaves in the wind, then lights by the sun, the ambient
// term and the point-light grid, cuts by alpha and fogs. Also the variant
// constructors the tree spawner calls and the per-frame wind clock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/time/time.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <yeln_dds/dds.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>
#include <yeln_sce/scene_global_light.hpp>

#include "scene/scene_lighting.hpp"
#include "scene/scene_point_light_grid.hpp"

namespace yeln_client::durizirir_material {

inline constexpr float ALPHA_CUTOFF = 84.0f / 255.0f;
inline constexpr float WIND_STRENGTH = 0.35f;

enum class FoliageMesh : std::uint32_t { Plain = 0, MeshLeaf = 1, CardLeaf = 2 };

// Mirrors the shader's std140 block field by field.
struct DurizIrirMaterialUniform {
    glm::vec3 ambient{0.0f};
    float _ambient_pad = 0.0f;
    glm::vec3 diffuse{0.0f};
    float alpha_cutoff = ALPHA_CUTOFF;
    glm::vec3 light_dir{0.0f, -1.0f, 0.0f};
    std::uint32_t foliage_mesh = 0;
    float wind_strength = 0.0f;
    float time = 0.0f;
    float pad0 = 0.0f;
    float pad1 = 0.0f;
    glm::vec4 fog_color{0.0f};
    glm::vec4 fog_params{0.0f, 0.0f, 1.0f, 0.0f};
    float scene_world_min = 0.0f;
    float scene_world_size = 0.0f;
    float pad2 = 0.0f;
    float pad3 = 0.0f;
    glm::vec4 scene_point_light_grid{0.0f};
};
static_assert(sizeof(DurizIrirMaterialUniform) == 128);
static_assert(offsetof(DurizIrirMaterialUniform, alpha_cutoff) == 28);
static_assert(offsetof(DurizIrirMaterialUniform, foliage_mesh) == 44);
static_assert(offsetof(DurizIrirMaterialUniform, wind_strength) == 48);
static_assert(offsetof(DurizIrirMaterialUniform, fog_color) == 64);
static_assert(offsetof(DurizIrirMaterialUniform, scene_world_min) == 96);
static_assert(offsetof(DurizIrirMaterialUniform, scene_point_light_grid) == 112);

struct DurizIrirMaterial {
    DurizIrirMaterialUniform uniform;
    engine::Handle<engine::Image> color_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_ambient_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_attenuation_spot_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_color_falloff_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_direction_spot_texture;
    std::optional<engine::Handle<engine::Image>> scene_point_light_grid_position_range_texture;
    // The amplitude the material was made with; the wind switch copies it in.
    float configured_wind_strength = 0.0f;
    bool cull_back_faces = false;

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
};

struct DurizIrirSceneLighting {
    glm::vec3 ambient{0.0f};
    glm::vec3 diffuse{0.0f};
    glm::vec3 light_dir{0.0f};
    // The scene's global light's values, or the defaults without one.
    static DurizIrirSceneLighting from_scene_global_light(
        const yeln_sce::scene_global_light::SceneGlobalLightAsset* light);
    static DurizIrirSceneLighting defaults();
};

struct DurizIrirRenderContext {
    std::optional<scene_lighting::FogSettings> fog;
    std::optional<scene_point_light_grid::ScenePointLightGridTextures> point_light_grid;
    float scene_world_min = 0.0f;
    float scene_world_size = 0.0f;
    DurizIrirSceneLighting lighting;
};

using MaterialStore = engine::Assets<DurizIrirMaterial>;
using ImageStore = engine::Assets<engine::Image>;

// A new material over a new image of the texture (a white pixel without one);
// `repeat` picks repeat addressing over clamp-to-edge.
engine::Handle<DurizIrirMaterial> textured_material(ImageStore& images, MaterialStore& materials,
                                                    const yeln_dds::DecodedDdsMipChain* texture, FoliageMesh kind,
                                                    bool repeat, const DurizIrirRenderContext& context,
                                                    float wind_strength);

engine::Handle<DurizIrirMaterial> frond_material(ImageStore&, MaterialStore&, const yeln_dds::DecodedDdsMipChain*,
                                                 const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> frond_material_no_wind(ImageStore&, MaterialStore&,
                                                         const yeln_dds::DecodedDdsMipChain*,
                                                         const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> mesh_leaf_material(ImageStore&, MaterialStore&, const yeln_dds::DecodedDdsMipChain*,
                                                     const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> mesh_leaf_material_no_wind(ImageStore&, MaterialStore&,
                                                             const yeln_dds::DecodedDdsMipChain*,
                                                             const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> card_leaf_material(ImageStore&, MaterialStore&, const yeln_dds::DecodedDdsMipChain*,
                                                     const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> card_leaf_material_no_wind(ImageStore&, MaterialStore&,
                                                             const yeln_dds::DecodedDdsMipChain*,
                                                             const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> baked_mesh_leaf_material(ImageStore&, MaterialStore&,
                                                           const yeln_dds::DecodedDdsMipChain*,
                                                           const DurizIrirRenderContext&);
engine::Handle<DurizIrirMaterial> baked_mesh_leaf_material_no_wind(ImageStore&, MaterialStore&,
                                                                   const yeln_dds::DecodedDdsMipChain*,
                                                                   const DurizIrirRenderContext&);

// What the wind system keeps between frames.
struct WindClock {
    std::optional<double> last_written;
    std::optional<bool> last_printed_switch;
};

// Writes the wind amplitude and clock of the leaf materials; prints
// "[DURIZIRIR-WIND]" whenever the wind switch flips.
void update_durizirir_materials(engine::Res<engine::Time<>> time,
                                engine::ResOpt<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
                                engine::ResMut<MaterialStore> materials, engine::Local<WindClock> clock);

// Registers the material type and the wind system.
void plugin(engine::App& app);

}  // namespace yeln_client::durizirir_material
