/*
 * Replaces the portals on screen when the terrain resource changes or names another scene than the
 * stored list. spawn_scene_portals despawns the old roots, loads the new list from the archives
 * and, if it holds anything, spawns one root for it. When models are switched on, each portal with
 * a mesh passes from plan to request to the replaceable spawner, and the resulting entity hangs
 * under that root. The list is then written to ScenePortals together with its scene path, which
 * the next run compares to decide whether there is work. plugin registers this system and the ones
 * that handle walking through a portal.
 */
#include "world_objects/portal_visuals.hpp"

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/transform/transform.hpp"
#include "core/client_state.hpp"
#include "scene/loading_screen.hpp"
#include "statics/static_thing_placement.hpp"
#include "world_objects/animated_thing_spawner.hpp"

namespace yeln_client::scene_portals {

// The result can be shorter than the input, so an index into it does not address the same portal;
// portal_id is the link back.
std::vector<PortalVisualPlan> plan_portal_visuals(const std::vector<ScenePortal>& portals) {
    std::vector<PortalVisualPlan> plans;
    for (const ScenePortal& p : portals) {
        if (!p.mesh_path) {
            engine::log::warn(LOG_TARGET, "Portal visual unresolved: {} effect={} token={}", p.id, p.effect_index,
                              p.model_token);
            continue;
        }
        engine::log::info(LOG_TARGET, "Portal visual: {} effect={} token={} mesh={} pos=({:.1f},{:.1f},{:.1f}) rot_y={:.3f}",
                          p.id, p.effect_index, p.model_token, *p.mesh_path, p.source_position.x,
                          p.source_position.y, p.source_position.z, p.visual_rotation_y);
        // The values are matched to the plan's fields by position. Several neighbours are strings,
        // so swapping the mesh path and the model token would still compile.
        plans.push_back({p.id, p.effect_index, *p.mesh_path, p.model_token, p.source_position, p.visual_rotation_y});
    }
    return plans;
}

animated_thing_spawner::SingleThingRequest portal_visual_request(const PortalVisualPlan& plan,
                                                                 const scene_loader::TerrainExtent& extent) {
    // The bounds take elements 1 and 3 of the extent, the same two that place the root in
    // spawn_scene_portals.
    return {.asset_path = plan.asset_path,
            .mesh_key = plan.mesh_key,
            .position = plan.position,
            .yaw = plan.yaw,
            .scale = 1.0f,
            .terrain_bounds = {extent[1], extent[3]},
            .world_space = false,
            .loop_effects = false};
}

// A null bundle is allowed and goes straight to the numbered form, so id 12 without a bundle gives
// "Scene 12".
std::string resolve_scene_display_name(const yeln_dfm_client::form::DfmResources* resources, std::uint32_t scene_id) {
    if (scene_id == 0) return "Unknown Region";
    if (resources) {
        if (auto name = resources->bundle.resolve("FormProtectStone", scene_id)) {
            // The trimmed view points into the name held by this if, so it is copied into a string
            // before returning. A name of blanks only counts as missing and falls through to the
            // number.
            const std::string_view trimmed = engine::text::trim(*name);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    }
    return fmt::format("Scene {}", scene_id);
}

void spawn_scene_portals(engine::Commands commands, engine::ResOpt<scene_loader::SceneTerrain> terrain,
                         engine::ResMut<ScenePortals> portals, engine::Query<engine::Entity, engine::With<PortalRoot>> roots,
                         engine::ResOpt<scene_state::DurizIrirCatalog> catalog, PortalVisualStores stores,
                         engine::ResOpt<yeln_dfm_client::form::DfmResources> resources,
                         engine::ResOpt<PortalVisualSpawner> spawner) {
    // Without terrain the old list and its roots stay as they are.
    if (!terrain) return;
    // Both tests must agree before the work is skipped: terrain replaced under the same path still
    // rebuilds, and so does a path that differs from the stored one.
    if (!terrain.is_changed() && portals->scene_path == terrain->scene_path) return;
    for (engine::Entity root : roots) commands.entity(root).try_despawn();

    std::vector<ScenePortal> list;
    const auto& extent = terrain->extent;
    // Without archives the list stays empty, yet it is still stored under the new path below, so
    // the old scene's portals do not linger.
    if (catalog && catalog->archives) {
        // The ground points at the terrain's own heightmap, and the callbacks below capture it by
        // reference, so they may only be used during this call.
        const static_thing_placement::TerrainGround ground{&terrain->terrain.heightmap, terrain->terrain.height_offset,
                                                           terrain->terrain.world_config};
        const yeln_dfm_client::form::DfmResources* bundle = resources ? &*resources : nullptr;
        const PortalScene scene{
            .scene_path = terrain->scene_path,
            .extent = extent,
            .ground_height = [&](float x, float z) {
                return static_thing_placement::terrain_height_at_world_position(ground, x, z);
            },
            .display_name = [&](std::uint32_t id) { return resolve_scene_display_name(bundle, id); }};
        list = load_scene_portals(*catalog->archives, scene);
    }
    if (!list.empty()) {
        // Start plus half the size: with extent[1] = 100 and extent[3] = 400, c is 300 and the
        // root stands at (301, 0, 300.1). The same c serves x and z.
        const float c = extent[1] + extent[3] / 2.0f;
        const std::string number(scene_state::scene_id_from_path(terrain->scene_path));
        const engine::Entity root =
            commands
                .spawn(PortalRoot{}, engine::Transform::from_translation({c + 1.0f, 0.0f, c + 0.1f}),
                       engine::InheritedVisibility{}, engine::Name{"Portals_" + number})
                .id();
        const bool have_stores = stores.meshes && stores.standard_materials && stores.images;
        // If any of these conditions fails, the root stays without models, but the portal list is
        // still logged and stored.
        if (animated_thing_spawner::env_flag("YELN_PORTAL_VISUALS") && have_stores && spawner && spawner->spawn) {
            // A missing config counts as shared.
            const bool shared = !stores.animated_config || stores.animated_config->shared;
            for (const PortalVisualPlan& plan : plan_portal_visuals(list)) {
                // The two optional material stores are passed as null when absent, and the
                // animated one also when sharing is off. The other three were checked by
                // have_stores and can be dereferenced.
                const animated_thing_spawner::SingleThingStores into{
                    stores.meshes.write(), stores.standard_materials.write(),
                    shared && stores.animated_scene_materials ? &stores.animated_scene_materials.write() : nullptr,
                    stores.legacy_effect_materials ? &stores.legacy_effect_materials.write() : nullptr,
                    stores.images.write()};
                const auto request = portal_visual_request(plan, extent);
                // An empty result costs only this portal its model; the loop goes on and the
                // portal keeps its place in the list.
                if (auto visual = spawner->spawn(commands, into, *catalog->archives, request)) {
                    commands.entity(*visual).insert(engine::ChildOf{root});
                } else {
                    engine::log::warn(LOG_TARGET, "Portal visual skipped: {} effect={} mesh={}", plan.portal_id,
                                      plan.effect_index, plan.asset_path);
                }
            }
        }
        engine::log::info(LOG_TARGET, "Portals: loaded {} entries for {}.", list.size(), terrain->scene_path);
    }
    // Working on a copy keeps the other fields of ScenePortals and lets the write be dropped when
    // nothing differs. The list is moved only here because the log line above still needs its
    // size.
    ScenePortals next = *portals;
    next.scene_path = terrain->scene_path;
    next.portals = std::move(list);
    portals.set_if_neq(std::move(next));
}

void plugin(engine::App& app) {
    // Inserting only if absent keeps a value that was put there earlier, so this plugin does not
    // reset it.
    app.insert_resource_if_absent(ScenePortals{});
    app.insert_resource_if_absent(loading_screen::GameplayEntryLoading{});
    app.insert_resource_if_absent(net::server_event_apply::SceneTransitionInProgress{});
    app.init_resource<PortalVisualSpawner>();
    // Running after the scene loader lets the portals be rebuilt in the same update that brings
    // the terrain.
    app.add_systems(engine::Update,
                    engine::system(spawn_scene_portals).after(engine::optional_target(scene_loader::load_scene)));
    // The check comes after movement so that it tests the position the player reached in this
    // update, not the one before.
    app.add_systems(engine::Update,
                    engine::system(check_player_portal_transition)
                        .run_if(engine::in_state(client_state::ClientState::InGame))
                        .after(engine::pending_system("yeln_client::player_movement::player_movement_system")));
    // Between the loading screen that counts the grace frames down and the entry's own hand-over.
    app.add_systems(engine::Update,
                    engine::system(apply_portal_scene_load)
                        .after(engine::optional_target(loading_screen::sync_scene_loading_screen))
                        .before(engine::optional_target(loading_screen::apply_gameplay_entry_scene_load)));
    app.add_systems(engine::OnExit<client_state::ClientState>{client_state::ClientState::InGame},
                    engine::system(drop_transition_on_leaving_game));
    // The chain fixes the order: a transition is dropped on disconnect before it is mirrored, and
    // both are done before server events are applied.
    app.add_systems(engine::Update,
                    engine::chain(drop_transition_on_disconnect, mirror_portal_transition)
                        .before(engine::pending_system("yeln_client::net::server_event_apply::server_event_apply_system")));
}

}  // namespace yeln_client::scene_portals
