#pragma once
// The shared pieces of the body spawners (player-style bodies, archetype
// bodies and mounts): body textures found by bare stem in the fixed texture
// folders, the name rules for texture and submesh names, the bind data of a
// skeleton and its part meshes, the mesh groups of a multi-part body, its
// packing into a runtime asset, and the naming rules of monster actions,
// equipment groups, families and weapon animation sets. All plain functions;
// only `load_npc_texture` touches the catalog and the image store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include <engine/transform/transform.hpp>
#include <yeln_act/act.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/types.hpp>

#include "statics/dds_images.hpp"
#include "world_objects/player_spawner.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::npc_spawner {

using runtime_thing_asset::RuntimeAnimatedThingAsset;
using runtime_thing_asset::RuntimePoseNode;
using runtime_thing_asset::RuntimeThingMeshGroup;
using yeln_act::DecodedActAnimation;
using yeln_thing::node_tree::DecodedThingNode;
using yeln_thing::types::DecodedThingMesh;

// ---- body textures ---------------------------------------------------------------

// Searched in this order, each with every candidate stem and suffix.
inline constexpr std::string_view NPC_TEXTURE_FOLDERS[] = {
    "MESH\\BEING\\TEX",           "MESH\\BEING\\PLAYER\\BODY", "MESH\\BEING\\PLAYER\\HEAD",
    "MESH\\BEING\\PLAYER\\HAIR",  "MESH\\BEING\\PLAYER\\HAND", "MESH\\BEING\\PLAYER\\FOOT",
    "MESH\\BEING\\PLAYER\\PANTS", "MESH\\EQUIPMENT",           "MESH\\BEING\\MOUNT\\TEX",
    "MESH\\BEING\\MOUNT\\ARMOR",  "MESH\\BEING\\MOUNT\\BODY",
};
inline constexpr std::string_view NPC_TEXTURE_SUFFIXES[] = {"",   "00",   "01",   "02",  "H0",
                                                            "_S", "00_S", "01_S", "02_S"};

// The upper-cased stem, then its mount-armour and lettered variants, without repeats.
std::vector<std::string> npc_texture_candidates(std::string_view stem);

// The first folder × candidate × suffix file that exists and decodes (folder
// outermost); none when nothing does. Every call decodes afresh.
std::optional<dds_images::ImageHandle> load_npc_texture(const yeln_archive::catalog::LpqCatalog& catalog,
                                                        std::string_view stem,
                                                        dds_images::ImageStore& images);

// What follows `family` in `name` (case ignored, case of `name` kept), or none.
std::optional<std::string> mob_texture_variant_tail(std::string_view family, std::string_view name);
// The first texture name beginning "MOB_" (case ignored), as stored.
std::optional<std::string> mob_embedded_texture_family(std::span<const std::string> texture_names);
// A non-blank part texture whose trimmed upper case begins with `prefix`.
bool should_force_player_part_texture(std::optional<std::string_view> part_texture, std::string_view prefix);
// Whether the submesh is the weapon a model of the dark-ghost family shows.
bool dark_ghost_weapon_submesh_matches(std::string_view model_stem, std::string_view submesh_name);
// The texture of one submesh of a mount body or armour; the upper-cased stem for other parts.
std::string resolve_mount_submesh_texture_stem(std::string_view part_name, std::string_view texture_stem,
                                               std::string_view submesh_name);

// ---- body assets -------------------------------------------------------------------

// Marker on the root entity of every body the character spawners build.
struct NpcVisualRoot {};

// What every body spawner computes for its skeleton and decoded part meshes.
struct BodyBindData {
    player_spawner::NodeIndexMap joint_map;  // a later node of a name replaces the earlier
    player_spawner::BoneMatrixMap bind_map;
    std::unordered_map<std::string, engine::Transform> local_bind_transforms;
    std::vector<RuntimePoseNode> pose_nodes;
    std::vector<std::optional<std::size_t>> parent_indexes;
    std::vector<glm::mat4> rest_matrices;
    std::vector<glm::mat4> inverse_bind_matrices;
};

// Per node: its local bind transform when one is known, else its rest translation.
std::vector<RuntimePoseNode> pose_nodes_from_local_binds(
    std::span<const DecodedThingNode> skeleton,
    const std::unordered_map<std::string, engine::Transform>& local_bind_transforms);

// Rest matrices compose in node order: a parent listed after its child still
// holds the identity when the child is composed, so that child's rest matrix
// is its own local matrix.
BodyBindData build_body_bind_data(std::span<const DecodedThingNode> skeleton,
                                  std::span<const DecodedThingMesh> parts);

// One group per submesh of every part, numbered in that order, driven by the
// node of the submesh's bone, else of its own name, else node 0.
std::vector<RuntimeThingMeshGroup> build_body_mesh_groups(std::span<const DecodedThingMesh> parts,
                                                          const player_spawner::NodeIndexMap& joint_map);

enum class ClipWindowChoice : std::uint8_t { First, ByIndex };

RuntimeAnimatedThingAsset build_runtime_asset(std::string_view name, DecodedActAnimation clip,
                                              std::vector<RuntimePoseNode> pose_nodes,
                                              std::vector<std::optional<std::size_t>> parent_indexes,
                                              std::vector<RuntimeThingMeshGroup> mesh_groups,
                                              std::vector<glm::mat4> inverse_bind_matrices,
                                              ClipWindowChoice choice, std::size_t window_index);

// A one-frame clip holding every node at rest, for a skeleton without an animation file.
DecodedActAnimation build_static_animation(std::span<const DecodedThingNode> skeleton);

// ---- monster and costume names ---------------------------------------------------

// The action window a monster plays for an action name (case ignored); the model does not matter.
std::uint8_t get_mob_action_index(std::string_view model_name, std::string_view action_name);
// "m_eq" and two digits (case ignored) → that number.
std::optional<std::uint8_t> mob_equipment_group(std::string_view submesh_name);
bool special_mob_family_matches(std::string_view family, std::string_view texture_stem,
                                std::string_view embedded_family);
// "PH" + digit + "01", or "PM" + digit + "02" when mounted; the digit from the body stem's 7th byte.
std::string costume_weapon_frame_prefix(std::string_view body_stem, bool mounted);
std::uint16_t original_weapon_animation_set(std::uint16_t weapon_type);

}  // namespace yeln_client::npc_spawner
