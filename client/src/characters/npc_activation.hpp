#pragma once
// Only the NPCs near the local player carry a body. A grid index of every NPC
// placement keeps the per-frame work to the cells around the player; NPCs
// come in at the activation radius and go beyond the larger deactivation
// radius, and a few forced ones (the target, the editor's NPC, quest NPCs)
// stay whatever their distance.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>

#include "characters/npc_spawner/player_bodies.hpp"
#include "core/nameplate_anchor.hpp"
#include "core/remote_npc.hpp"
#include "core/selected_target.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::npc_activation {

using net::server_event_apply::RemoteNpc;

struct NpcActivationConfig {
    float activation_radius = 40.0f;
    float deactivation_radius = 50.0f;
    float cell_size = 40.0f;  // below 1 counts as 1
    bool operator==(const NpcActivationConfig&) const = default;
};

struct GridCell {
    std::int32_t x = 0, z = 0;
    bool operator==(const GridCell&) const = default;
};
struct GridCellHash {
    std::size_t operator()(const GridCell& c) const {
        return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(c.x)) << 32) | std::uint32_t(c.z));
    }
};

// Invariant: an entity is in `entity_cells` exactly when it is in the set of
// that cell; empty cells are removed.
struct NpcActivationIndex {
    std::unordered_map<GridCell, std::unordered_set<engine::Entity>, GridCellHash> cells;
    std::unordered_map<engine::Entity, GridCell> entity_cells;
    std::unordered_map<std::string, engine::Entity> placement_entities;
};

// Counters for the performance displays; increments saturate.
struct NpcActivationMetrics {
    std::uint64_t indexed_npcs = 0;
    std::uint64_t active_visuals = 0;
    std::uint64_t activations = 0;
    std::uint64_t deactivations = 0;
    bool operator==(const NpcActivationMetrics&) const = default;
};

// On an NPC entity while its body shows: the body's root, a child of it.
struct ActiveNpcVisual {
    engine::Entity root;
};

// Placements the game-master NPC editor and the quest runtime keep shown
// whatever their distance; they write it as they land.
struct NpcActivationForcedPlacements {
    std::optional<std::string> editor_draft_id;  // set while the editor is open on a draft
    std::vector<std::string> quest_npc_ids;
    bool operator==(const NpcActivationForcedPlacements&) const = default;
};

float effective_cell_size(float cell_size);
// The cell of (x, z); quotients saturate into 32 bits and NaN files under 0.
GridCell grid_cell(float x, float z, float cell_size);

void remove_from_index(NpcActivationIndex& index, engine::Entity entity);
// Re-files the entity under the cell of (x, z).
void file_in_index(NpcActivationIndex& index, engine::Entity entity, const std::string& placement_id, float x,
                   float z, float cell_size);

enum class ActivationChange { None, Activate, Deactivate };
// The change one NPC goes through this frame; height is ignored and a
// distance that is not a number counts as beyond.
ActivationChange activation_change(bool active, bool forced, glm::vec3 npc, glm::vec3 player,
                                   const NpcActivationConfig& config);

// The stand-in figure of a body that cannot be built, in this colour.
struct PlaceholderVisual {
    glm::vec4 colour;
    bool operator==(const PlaceholderVisual&) const = default;
};
struct ArchetypeVisual {
    std::string stem;
    std::optional<std::string> texture;
    std::vector<std::string> hidden_mesh_names;
    std::optional<bool> show_weapon;
    bool operator==(const ArchetypeVisual&) const = default;
};
using NpcVisualPlan = std::variant<npc_spawner::PlayerBodyRequest, ArchetypeVisual, PlaceholderVisual>;

// The body a placement asks for; the placeholder's colour for when it fails too.
NpcVisualPlan plan_npc_visual(const RemoteNpc& npc);
PlaceholderVisual placeholder_for(const RemoteNpc& npc);
// Where the nameplate hangs above the NPC: higher when it rides.
float npc_nameplate_height(const RemoteNpc& npc);

// The stores the bodies and the placeholder are built into.
struct NpcActivationAssets {
    engine::ResMut<engine::Assets<engine::Mesh>> meshes;
    engine::ResMut<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials;
    engine::ResMut<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResMut<engine::Assets<scene_mesh_material::SceneMeshMaterial>> equipment_materials;
};

// Files NPCs whose placement or global place changed; unfiles removed ones.
void maintain_npc_activation_index(
    engine::Res<NpcActivationConfig> config, engine::ResMut<NpcActivationIndex> index,
    engine::Query<engine::Entity, const RemoteNpc&, const engine::GlobalTransform&,
                  engine::Or<engine::Changed<RemoteNpc>, engine::Changed<engine::GlobalTransform>>>
        changed,
    engine::RemovedComponents<RemoteNpc> removed);

using NpcCandidateQuery = engine::Query<engine::Entity, const engine::GlobalTransform&, const RemoteNpc&,
                                        engine::Opt<const ActiveNpcVisual&>>;

void update_npc_activation(
    engine::Commands commands, engine::Res<NpcActivationConfig> config, engine::Res<NpcActivationIndex> index,
    engine::ResOpt<net::combat_sync::SelectedTarget> target, engine::ResOpt<NpcActivationForcedPlacements> forced,
    engine::Query<const engine::GlobalTransform&, engine::With<PlayerCharacter>> players, NpcCandidateQuery npcs,
    engine::Query<engine::Entity, engine::With<ActiveNpcVisual>> active,
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
    engine::ResMut<NpcActivationMetrics> metrics, NpcActivationAssets assets);

void plugin(engine::App& app);

}  // namespace yeln_client::npc_activation
