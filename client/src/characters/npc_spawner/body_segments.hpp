#pragma once
// Body segments: the decoded part meshes of one body become renderable,
// skinned segment entities on a shared skeleton (one entity per drawn
// material range of every submesh). Used by every body spawner: player-style
// bodies, archetype bodies and mounts.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_act/act.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/types.hpp>

#include "scene/gpu_animated_thing_material.hpp"
#include "world_objects/player_spawner.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::npc_spawner {

struct BodyPartMesh {
    std::string part_name;     // "mob_body", "body", "hair", "cloak", "mount_body", ...; case ignored
    std::string texture_stem;
    bool force_part_texture = false;
    yeln_thing::types::DecodedThingMesh mesh;
};

// On every segment of a "cloak" part; set when nothing but the cloak option may hide it.
struct PlayerCloakMesh {
    bool shown_by_rules = false;
};

struct SegmentStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>& materials;
    engine::Assets<engine::Image>& images;
};

struct SegmentRequest {
    std::optional<std::string> mob_family;  // present only for monster bodies
    std::span<const BodyPartMesh> parts;
    std::span<const yeln_thing::node_tree::DecodedThingNode> skeleton_nodes;
    const player_spawner::NodeIndexMap& joint_indices;
    std::size_t joint_count = 0;
    std::span<const std::string> hidden_submesh_names;
    bool hide_equipment_groups = false;
    bool hide_weapon_submeshes = false;
    bool ghost = false;
};

// One drawn range of a submesh, ready to become segment entities: the
// geometry and the texture are assets that every body built from the same
// model may share; the material is made per entity.
struct PreparedSegment {
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<engine::Image> image;
    engine::AlphaMode alpha = engine::AlphaMode::Mask;
    engine::Aabb bounds;
    glm::vec4 tint{1.0f};
    bool hidden = false;
    bool cloak = false;
    std::string name;
    runtime_thing_asset::MeshGroupMarker marker;
};

struct PreparedSegmentStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<engine::Image>& images;
};

// The segments of the request in spawn order, their meshes and textures added
// to the stores; a submesh that cannot be drawn is left out as below.
std::vector<PreparedSegment> prepare_segments_for_decoded_meshes(const PreparedSegmentStores& stores,
                                                                const yeln_archive::catalog::LpqCatalog& catalog,
                                                                const SegmentRequest& request);

// One queued entity per prepared segment, each with a material of its own.
std::vector<engine::Entity> spawn_prepared_segments(
    engine::Commands& commands, engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>& materials,
    std::span<const PreparedSegment> segments);

// Both steps for one body: the spawned segment entities in spawn order; assets are added at once, the
// entities are queued. A submesh whose attribute arrays disagree, whose
// indices pass its vertices, or whose joints lie outside the palette is left
// out with a warning.
std::vector<engine::Entity> spawn_segments_for_decoded_meshes(engine::Commands& commands,
                                                              const SegmentStores& stores,
                                                              const yeln_archive::catalog::LpqCatalog& catalog,
                                                              const SegmentRequest& request);

// One mesh group per submesh of a single-part body, bound like a rigid submesh.
std::vector<runtime_thing_asset::RuntimeThingMeshGroup> mesh_groups_for_part(
    const yeln_thing::types::DecodedThingMesh& mesh, std::string_view texture_stem,
    const player_spawner::NodeIndexMap& joint_indices);

// An archive file decoded as a clip or a part model; none when either step fails.
std::optional<yeln_act::DecodedActAnimation> read_act_clip(const yeln_archive::catalog::LpqCatalog& catalog,
                                                           const std::string& path);
std::optional<yeln_thing::types::DecodedThingMesh> read_part_mesh(const yeln_archive::catalog::LpqCatalog& catalog,
                                                                  const std::string& path);

// The lit, fog-free, white material of a body segment with an alpha cut-off and an identity pose;
// a segment's tint is its MeshInstanceData.
gpu_animated_thing_material::GpuAnimatedThingMaterial body_segment_material(
    std::optional<engine::Handle<engine::Image>> texture, float alpha_cutoff, engine::AlphaMode mode);

// Where combat texts hang: 0.62 up the drawn submeshes' height, none for a flat or empty body.
std::optional<float> combat_anchor_height(std::span<const BodyPartMesh> parts);

// The tint of an untextured segment (rgb) for a part and its texture stem.
glm::vec3 untextured_segment_color(std::string_view part_name, std::string_view texture_stem);

}  // namespace yeln_client::npc_spawner
