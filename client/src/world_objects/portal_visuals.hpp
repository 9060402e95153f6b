#pragma once
// The visual model of each portal of the scene on screen, rebuilt with the
// portal list whenever a scene's terrain arrives; and the plugin of the
// portal module, which needs the model spawner of this folder.

#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "scene/animated_scene_material.hpp"
#include "scene/legacy_effect_material.hpp"
#include "scene/scene_portals.hpp"
#include "world_objects/single_thing_spawner.hpp"
#include "yeln_dfm_client/form/resources.hpp"

namespace yeln_client::scene_portals {

// One portal's model as it is asked of the spawner.
struct PortalVisualPlan {
    std::string portal_id;
    std::uint32_t effect_index = 0;
    std::string asset_path;
    std::string mesh_key;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    bool operator==(const PortalVisualPlan&) const = default;
};
// The portals that have a model, in list order; the others log why.
std::vector<PortalVisualPlan> plan_portal_visuals(const std::vector<ScenePortal>& portals);
// The request for one plan: scene coordinates, scale 1, no looping effects.
animated_thing_spawner::SingleThingRequest portal_visual_request(const PortalVisualPlan& plan,
                                                                 const scene_loader::TerrainExtent& extent);

// "Unknown Region" for 0; the scene's name in the language bundle; else "Scene N".
std::string resolve_scene_display_name(const yeln_dfm_client::form::DfmResources* resources, std::uint32_t scene_id);

struct PortalVisualStores {
    engine::ResMutOpt<engine::Assets<engine::Mesh>> meshes;
    engine::ResMutOpt<engine::Assets<engine::StandardMaterial>> standard_materials;
    engine::ResMutOpt<engine::Assets<animated_scene_material::AnimatedSceneMaterial>> animated_scene_materials;
    engine::ResMutOpt<engine::Assets<legacy_effect_material::LegacyEffectMaterial>> legacy_effect_materials;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResOpt<animated_scene_material::AnimatedSceneMaterialConfig> animated_config;
};

// The spawn call, replaceable so tests can see what is asked without game data.
struct PortalVisualSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, animated_thing_spawner::SingleThingStores,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const animated_thing_spawner::SingleThingRequest&)>
        spawn = animated_thing_spawner::spawn_single_legacy_animated_thing;
};

void spawn_scene_portals(engine::Commands commands, engine::ResOpt<scene_loader::SceneTerrain> terrain,
                         engine::ResMut<ScenePortals> portals, engine::Query<engine::Entity, engine::With<PortalRoot>> roots,
                         engine::ResOpt<scene_state::DurizIrirCatalog> catalog, PortalVisualStores stores,
                         engine::ResOpt<yeln_dfm_client::form::DfmResources> resources,
                         engine::ResOpt<PortalVisualSpawner> spawner);

// Inserts ScenePortals and the loading screen's entry state, and adds the
// portal systems around the scene loader, the movement and the loading screen.
void plugin(engine::App& app);

}  // namespace yeln_client::scene_portals
