/*
 * Gives NPCs near the player a visible body and takes it away again when the player is far off.
 * One system files every new or moved NPC in a grid of cells and under its placement id; the next
 * collects candidates from the cells around the player, the bodies already active and the forced
 * placements, and asks activation_change about each. Activation plans a body, builds it or falls
 * back to a placeholder, and hangs it under the NPC entity. ActiveNpcVisual on that entity both
 * marks it active and holds the root to despawn later. The index must be updated before it is
 * searched, so the two systems are chained.
 */
#include "characters/npc_activation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <engine/log/log.hpp>

#include "characters/npc_spawner/archetype_bodies.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/said_once.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

namespace yeln_client::npc_activation {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::npc_activation";

std::int32_t saturating_cell(float quotient) {
    if (std::isnan(quotient)) return 0;
    const float q = std::floor(quotient);
    // Both limits are tested before the cast, because converting a float outside the integer's
    // range is undefined. The upper limit rounds up to 2^31 as a float, hence the test with >=.
    if (q <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (q >= static_cast<float>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(q);
}

// Stops at the largest value instead of wrapping to zero; the comparison subtracts first so that
// it cannot overflow itself.
void saturating_increment(std::uint64_t& counter, std::uint64_t by = 1) {
    counter = by > std::numeric_limits<std::uint64_t>::max() - counter ? std::numeric_limits<std::uint64_t>::max()
                                                                         : counter + by;
}

const glm::vec4 PLACEHOLDER_GREY{0.45f, 0.45f, 0.5f, 1.0f};
const glm::vec4 PLACEHOLDER_BLUE{0.25f, 0.65f, 0.85f, 1.0f};

// The NPC must have a body stem, since it is dereferenced unchecked; plan_npc_visual tests it
// before calling. An unset weapon flag means the weapon is shown.
npc_spawner::PlayerBodyRequest player_body_request(const RemoteNpc& n) {
    npc_spawner::PlayerBodyRequest r;
    r.body_stem = *n.player_body_stem;
    r.body_texture = n.player_body_texture;
    r.head_stem = n.player_head_stem;
    r.head_texture = n.player_head_texture;
    r.hair_stem = n.player_hair_stem;
    r.hair_texture = n.player_hair_texture;
    r.hand_stem = n.player_hand_stem;
    r.hand_texture = n.player_hand_texture;
    r.foot_stem = n.player_foot_stem;
    r.foot_texture = n.player_foot_texture;
    r.pants_stem = n.player_pants_stem;
    r.pants_texture = n.player_pants_texture;
    r.cloak_stem = n.player_cloak_stem;
    r.cloak_texture = n.player_cloak_texture;
    r.frame_prefix_override = n.record.stems.player_frame_prefix_override;
    r.shoulder_stem = n.player_shoulder_stem;
    r.shoulder_texture = n.player_shoulder_texture;
    r.helmet_stem = n.player_helmet_stem;
    r.helmet_texture = n.player_helmet_texture;
    r.weapon_stem = n.player_weapon_stem;
    r.back_stem = n.player_back_stem;
    r.shield_stem = n.player_shield_stem;
    r.mount_armor_stem = n.mount_armor_stem;
    r.mount_body_stem = n.mount_body_stem;
    r.hidden_mesh_names = n.record.hidden_mesh_names;
    r.show_weapon = n.show_weapon.value_or(true);
    return r;
}

// The placeholder is the shaded stand-in figure every other body without a
// model gets, at a body's height, in the placeholder's colour.
engine::Entity spawn_placeholder(engine::Commands& commands, NpcActivationAssets& assets, const RemoteNpc& npc) {
    // The plain root takes the place of a built body's root, so that activation and deactivation
    // treat both alike.
    const engine::Entity root =
        commands.spawn(engine::Transform{}, engine::Visibility::Inherited, engine::Name{"NpcVisual_" + npc.display_name})
            .id();
    const engine::Entity figure = stand_in_figure::spawn_stand_in_shape(
        commands, {assets.meshes.write(), assets.equipment_materials.write(), assets.images.write()}, root,
        stand_in_figure::FIGURE_HEIGHT, 1.0f, placeholder_for(npc).colour);
    commands.entity(figure).insert(engine::Name{"NpcPlaceholderVisual"});
    return root;
}

std::optional<engine::Entity> spawn_body(engine::Commands& commands, NpcActivationAssets& assets,
                                         const yeln_archive::catalog::LpqCatalog* catalog, const NpcVisualPlan& plan) {
    // None from here, whether for want of archives, a failed build or a plan that is itself a
    // placeholder, makes the caller spawn the placeholder.
    if (!catalog) return std::nullopt;
    if (const auto* request = std::get_if<npc_spawner::PlayerBodyRequest>(&plan)) {
        const npc_spawner::PlayerBodyStores stores{
            {assets.meshes.write(), assets.materials.write(), assets.clips.write(), assets.images.write()},
            assets.equipment_materials.write()};
        return npc_spawner::spawn_npc_player_body(commands, stores, *catalog, *request);
    }
    if (const auto* archetype = std::get_if<ArchetypeVisual>(&plan)) {
        const npc_spawner::ArchetypeStores stores{assets.meshes.write(), assets.materials.write(),
                                                  assets.clips.write(), assets.images.write()};
        // The view borrows its text from the plan, which the caller keeps alive during the call.
        std::optional<std::string_view> texture;
        if (archetype->texture) texture = *archetype->texture;
        return npc_spawner::spawn_npc_archetype(commands, stores, *catalog, archetype->stem, texture,
                                                archetype->hidden_mesh_names, archetype->show_weapon,
                                                glm::vec3(0.0f), 0.0f);
    }
    return std::nullopt;
}

// An NPC whose body cannot be built stands as its placeholder; the missing
// file is named once a run, not at every activation.
void say_missing_body_once(const yeln_archive::catalog::LpqCatalog& catalog, const RemoteNpc& npc,
                           const NpcVisualPlan& plan) {
    // When no archetype file is reported missing, the failure is put down to decoding. A plan that
    // was a placeholder from the start is no failure and returns without a message.
    std::string missing;
    if (const auto* archetype = std::get_if<ArchetypeVisual>(&plan))
        missing = npc_spawner::missing_archetype_file(catalog, "NPC", archetype->stem)
                      .value_or("MESH\\BEING\\NPC\\" + archetype->stem + " (failed to decode)");
    else if (const auto* request = std::get_if<npc_spawner::PlayerBodyRequest>(&plan))
        missing = "the player-style body " + request->body_stem;
    else
        return;
    // The key is the missing item and not the NPC, so several NPCs with the same missing body give
    // one warning, which names the first of them.
    if (said_once::first_time("npc body " + missing))
        engine::log::warn(LOG_TARGET, "NPC {} ({}) is shown by a placeholder: {} is missing from the game archives.",
                          npc.display_name, npc.id, missing);
}

}  // namespace

// Sizes below 1, zero and negative ones included, become 1, and so does NaN because its comparison
// is false. This keeps the divisions by the cell size well defined.
float effective_cell_size(float cell_size) { return cell_size >= 1.0f ? cell_size : 1.0f; }

// With a cell size of 32, x = 40 and z = -1 give the quotients 1.25 and about -0.03, so the cell
// is {1, -1}.
GridCell grid_cell(float x, float z, float cell_size) {
    const float c = effective_cell_size(cell_size);
    return {saturating_cell(x / c), saturating_cell(z / c)};
}

// Clears the entity from all three maps and drops a cell that becomes empty, so the grid does not
// grow as NPCs wander. An entity that was never filed is no error.
void remove_from_index(NpcActivationIndex& index, engine::Entity entity) {
    if (const auto it = index.entity_cells.find(entity); it != index.entity_cells.end()) {
        if (const auto cell = index.cells.find(it->second); cell != index.cells.end()) {
            cell->second.erase(entity);
            if (cell->second.empty()) index.cells.erase(cell);
        }
        index.entity_cells.erase(it);
    }
    // This map leads from id to entity, so finding the entity means scanning it all. That also
    // catches an id the NPC no longer has.
    std::erase_if(index.placement_entities, [&](const auto& entry) { return entry.second == entity; });
}

void file_in_index(NpcActivationIndex& index, engine::Entity entity, const std::string& placement_id, float x,
                   float z, float cell_size) {
    // Without this an NPC that moved would stay listed in its old cell too. If two entities share
    // a placement id, the id leads to the one filed last.
    remove_from_index(index, entity);
    const GridCell cell = grid_cell(x, z, cell_size);
    index.cells[cell].insert(entity);
    index.entity_cells[entity] = cell;
    index.placement_entities[placement_id] = entity;
}

ActivationChange activation_change(bool active, bool forced, glm::vec3 npc, glm::vec3 player,
                                   const NpcActivationConfig& config) {
    // A forced NPC is activated at any distance and is never deactivated while it stays forced.
    if (forced) return active ? ActivationChange::None : ActivationChange::Activate;
    // Height is left out, so an NPC far above or below the player counts as near.
    const float dx = npc.x - player.x, dz = npc.z - player.z;
    const float d2 = dx * dx + dz * dz;
    // Active and inactive NPCs are measured against different radii. With 40 to activate and 50 to
    // deactivate, an NPC at 45 keeps whatever state it has, which stops it flickering at the
    // border. A distance equal to the radius counts as inside.
    if (active)
        return d2 <= config.deactivation_radius * config.deactivation_radius ? ActivationChange::None
                                                                             : ActivationChange::Deactivate;
    return d2 <= config.activation_radius * config.activation_radius ? ActivationChange::Activate
                                                                     : ActivationChange::None;
}

// Blue stands for an NPC that names a body, grey for one that names none.
PlaceholderVisual placeholder_for(const RemoteNpc& npc) {
    return {npc.npc_body_stem || npc.player_body_stem ? PLACEHOLDER_BLUE : PLACEHOLDER_GREY};
}

NpcVisualPlan plan_npc_visual(const RemoteNpc& npc) {
    // The mode and its matching stem must both be present; a mode without its stem, or any other
    // mode, ends as a placeholder even if the other kind of stem is set.
    if (npc.body_mode == "player_body" && npc.player_body_stem) return player_body_request(npc);
    if (npc.body_mode == "npc_archetype" && npc.npc_body_stem)
        return ArchetypeVisual{*npc.npc_body_stem, npc.npc_body_texture, npc.record.hidden_mesh_names,
                               npc.show_weapon};
    return placeholder_for(npc);
}

float npc_nameplate_height(const RemoteNpc& npc) { return npc.mount_body_stem ? 5.25f : 2.05f; }

void maintain_npc_activation_index(
    engine::Res<NpcActivationConfig> config, engine::ResMut<NpcActivationIndex> index,
    engine::Query<engine::Entity, const RemoteNpc&, const engine::GlobalTransform&,
                  engine::Or<engine::Changed<RemoteNpc>, engine::Changed<engine::GlobalTransform>>>
        changed,
    engine::RemovedComponents<RemoteNpc> removed) {
    // Removals come first, so that an entity that lost its RemoteNpc and got a new one since the
    // last run ends up filed.
    for (const engine::Entity entity : removed.read()) remove_from_index(index.write(), entity);
    for (auto [entity, npc, global] : changed) {
        // Filed by where it is in the world, the same place activation measures.
        const glm::vec3 at = global.translation();
        file_in_index(index.write(), entity, npc.id, at.x, at.z, config->cell_size);
    }
}

void update_npc_activation(
    engine::Commands commands, engine::Res<NpcActivationConfig> config, engine::Res<NpcActivationIndex> index,
    engine::ResOpt<net::combat_sync::SelectedTarget> target, engine::ResOpt<NpcActivationForcedPlacements> forced,
    engine::Query<const engine::GlobalTransform&, engine::With<PlayerCharacter>> players, NpcCandidateQuery npcs,
    engine::Query<engine::Entity, engine::With<ActiveNpcVisual>> active,
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMut<NpcActivationMetrics> metrics,
    NpcActivationAssets assets) {
    // The work is done on a copy, and set_if_neq stores it only when a number differs, so that
    // unchanged metrics are not reported as changed.
    NpcActivationMetrics next = *metrics;
    next.indexed_npcs = index->entity_cells.size();
    const std::uint64_t active_at_start = active.count();
    const auto player = players.single();
    // Without a player to measure from, no body is added or removed, not even a forced one; only
    // the counts are refreshed.
    if (!player) {
        next.active_visuals = active_at_start;
        metrics.set_if_neq(next);
        return;
    }
    const glm::vec3 player_at = (*player)->translation();

    // The forced placement ids.
    std::vector<const std::string*> forced_ids;
    // These pointers refer to strings inside the resources, which this system does not change
    // while it runs.
    if (target && target->npc_id) forced_ids.push_back(&*target->npc_id);
    if (forced && forced->editor_draft_id) forced_ids.push_back(&*forced->editor_draft_id);
    if (forced)
        for (const auto& id : forced->quest_npc_ids) forced_ids.push_back(&id);
    const auto is_forced = [&](const std::string& id) {
        return std::ranges::any_of(forced_ids, [&](const std::string* f) { return *f == id; });
    };

    std::vector<engine::Entity> candidates;
    // An entity can come from the grid, the active list and the forced ids at once. It must be
    // handled only once, because the commands take effect later and a second pass would still see
    // it as inactive and spawn another body.
    std::unordered_set<engine::Entity> seen;
    const auto add = [&](engine::Entity e) {
        if (seen.insert(e).second) candidates.push_back(e);
    };
    const float c = effective_cell_size(config->cell_size);
    // Cells are searched out to the deactivation radius, rounded up: a radius of 100 with cells of
    // 32 gives 3.125, so 4 cells each way and 81 in all. The cap of 1024 bounds the loops, and a
    // reach that is not finite leaves just the player's own cell.
    const float reach = std::ceil(config->deactivation_radius / c);
    const std::int32_t r = std::isfinite(reach) ? static_cast<std::int32_t>(std::clamp(reach, 0.0f, 1024.0f)) : 0;
    const GridCell centre = grid_cell(player_at.x, player_at.z, config->cell_size);
    // The loops count in 64 bits so that adding to the centre cannot overflow before the clamp. At
    // the edge of the range the clamp repeats cells, which add() filters out.
    for (std::int64_t i = -r; i <= r; ++i)
        for (std::int64_t j = -r; j <= r; ++j) {
            const GridCell cell{static_cast<std::int32_t>(std::clamp<std::int64_t>(centre.x + i, INT32_MIN, INT32_MAX)),
                                static_cast<std::int32_t>(std::clamp<std::int64_t>(centre.z + j, INT32_MIN, INT32_MAX))};
            if (const auto it = index->cells.find(cell); it != index->cells.end())
                for (const engine::Entity e : it->second) add(e);
        }
    // Bodies left outside the searched cells, as after the player jumps far away, would otherwise
    // never be considered for deactivation.
    for (const engine::Entity e : active) add(e);
    for (const std::string* id : forced_ids)
        if (const auto it = index->placement_entities.find(*id); it != index->placement_entities.end())
            add(it->second);

    const yeln_archive::catalog::LpqCatalog* archives =
        catalog && catalog->archives ? catalog->archives.get() : nullptr;
    std::uint64_t activated = 0, deactivated = 0;
    for (const engine::Entity e : candidates) {
        const auto row = npcs.get(e);
        // The index can still hold an entity that the query no longer matches.
        if (!row) continue;
        const auto& [entity, global, npc, visual] = *row;
        const bool is_active = visual != nullptr;
        switch (activation_change(is_active, is_forced(npc.id), global.translation(), player_at, *config)) {
            case ActivationChange::None: break;
            case ActivationChange::Activate: {
                const NpcVisualPlan plan = plan_npc_visual(npc);
                const auto body = spawn_body(commands, assets, archives, plan);
                // Nothing is said when there are no archives at all, since then no body could be
                // built.
                if (!body && archives) say_missing_body_once(*archives, npc, plan);
                const engine::Entity root = body ? *body : spawn_placeholder(commands, assets, npc);
                // As a child, the body follows the NPC's transform.
                commands.entity(entity).add_child(root);
                commands.entity(entity).insert(
                    ActiveNpcVisual{root},
                    dfm_nameplate_ui::CharacterNameplateAnchor{
                        .anchor = entity, .offset = {0.0f, npc_nameplate_height(npc), 0.0f}, .enabled = false});
                // Counted by hand because the queued insertions do not show in the active query
                // during this run.
                ++activated;
                break;
            }
            case ActivationChange::Deactivate:
                commands.entity(visual->root).try_despawn();
                commands.entity(entity).try_remove<ActiveNpcVisual, dfm_nameplate_ui::CharacterNameplateAnchor>();
                ++deactivated;
                break;
        }
    }
    saturating_increment(next.activations, activated);
    saturating_increment(next.deactivations, deactivated);
    const std::uint64_t after = active_at_start + activated;
    // Added before subtracting to stay within unsigned range: 5 active, 2 activated and 3
    // deactivated give 7 - 3 = 4.
    next.active_visuals = after > deactivated ? after - deactivated : 0;
    metrics.set_if_neq(next);
}

void plugin(engine::App& app) {
    // A configuration inserted before this plugin is kept.
    app.insert_resource_if_absent(NpcActivationConfig{});
    app.insert_resource_if_absent(NpcActivationIndex{});
    app.insert_resource_if_absent(NpcActivationMetrics{});
    app.init_resource<NpcActivationForcedPlacements>();
    app.init_resource<net::combat_sync::SelectedTarget>();
    // Bodies are activated ahead of both animation systems, where those are present.
    app.add_systems(engine::Update,
                    engine::chain(engine::system<maintain_npc_activation_index>(),
                                  engine::system<update_npc_activation>())
                        .before(engine::optional_target(thing_animation_system::tick_thing_animations_system))
                        .before(engine::optional_target(
                            thing_gpu_animation_system::tick_thing_gpu_animations_system)));
}

}  // namespace yeln_client::npc_activation
