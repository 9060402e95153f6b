#pragma once
// Rigid equipment hung on a skinned body: shoulder pads, helmets, weapons,
// shields and back items are models of their own, loaded from the archives,
// drawn with the scene-mesh material and kept on a socket bone of the body
// every frame. Beside the spawner: the texture search, the node-translation
// lookup and the shadow-helper test that the tooltip preview shares.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/types.hpp>

#include "scene/scene_mesh_material.hpp"
#include "world_objects/player_spawner.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::equipment {

using scene_mesh_material::SceneMeshMaterial;
using yeln_archive::catalog::LpqCatalog;
using yeln_thing::node_tree::DecodedThingNodeTree;

enum class EquipmentSocketKind : std::uint8_t { Shoulders = 0, Helmet = 1, Weapon = 2, Shield = 3, Back = 4 };

// One model to spawn and the bone it hangs on.
struct EquipmentSpec {
    std::string model_stem;
    std::string socket_bone;
    std::optional<std::string> fallback_bone;
    bool operator==(const EquipmentSpec&) const = default;
};

// Shoulders give the left then the right pad ("SL"/"SR" + the stem without
// its leading S and s characters); every other kind one upper-cased model.
std::vector<EquipmentSpec> equipment_specs(EquipmentSocketKind kind, std::string_view stem);

// Keeps an equipment mesh on a bone of the body root's current pose.
struct EquipmentBoneTracker {
    glm::mat4 offset{1.0f};  // relative to the bone
    std::size_t bone_index = 0;
    engine::Entity root;  // carries the AnimatedThingPose followed
};

inline constexpr std::array<std::string_view, 5> EQUIPMENT_TEXTURE_DIRECTORIES{
    "MESH\\EQUIPMENT", "MESH\\BEING\\TEX", "MESH\\BEING\\PLAYER\\WEAPON", "MESH\\BEING\\PLAYER\\HEAD",
    "MESH\\BEING\\PLAYER\\BODY"};

// The 402 file-name suffixes tried after each candidate stem, most likely first.
std::span<const std::string> equipment_texture_suffixes();

// The stems the texture search tries, in order and without repeats.
std::vector<std::string> equipment_texture_candidates(std::string_view model_stem, std::string_view texture_stem);

// The first directory × candidate × suffix texture that reads and decodes.
std::optional<engine::Handle<engine::Image>> resolve_equipment_texture(const LpqCatalog& catalog,
                                                                       std::string_view model_stem,
                                                                       std::string_view texture_stem,
                                                                       engine::Assets<engine::Image>& images);

// The translation of the node of that name (ASCII case ignored), else of the
// first node that is not the scene root, else zero.
glm::vec3 equipment_node_translation(const DecodedThingNodeTree* tree, std::string_view name);

bool is_equipment_shadow_helper(std::string_view name);

// The piece's transform relative to bone `bone` for a node translation `t`;
// the identity when the bone has no rest matrix.
glm::mat4 equipment_offset(EquipmentSocketKind kind, glm::vec3 t, std::size_t bone,
                           std::span<const glm::mat4> rest_matrices);

// The lit, fog-free, alpha-masked material of every equipment submesh; a
// missing texture draws a fresh white pixel tinted grey-blue.
SceneMeshMaterial equipment_material(std::optional<engine::Handle<engine::Image>> texture,
                                     engine::Assets<engine::Image>& images);

// Positions, normals and uvs of a submesh as stored, whole groups only; no indices.
engine::Mesh submesh_vertices(const yeln_thing::types::DecodedThingSubmesh& submesh);

// The submesh's vertices with its indices widened; the winding reversed for
// the mirrored shoulder pads.
engine::Mesh equipment_mesh(const yeln_thing::types::DecodedThingSubmesh& submesh, EquipmentSocketKind kind);

// Spawns every submesh of the kind's models as children of `root`, each
// tracking its socket bone. Failures only log.
void spawn_socketed_equipment(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                              engine::Assets<SceneMeshMaterial>& materials, engine::Assets<engine::Image>& images,
                              const LpqCatalog& catalog, engine::Entity root, EquipmentSocketKind kind,
                              std::string_view stem, std::string_view default_texture_stem,
                              std::optional<std::string_view> explicit_texture_stem,
                              const player_spawner::NodeIndexMap& bones, std::span<const glm::mat4> rest_matrices);

// Scale, rotation and translation of a matrix; the x scale takes the sign of
// the determinant.
engine::Transform decompose_bone_matrix(const glm::mat4& m);

// Moves every tracked piece to its bone's pose × offset; a piece mirrored in
// x stays mirrored. A piece whose root, pose or bone is gone keeps its place.
void tick_equipment_bone_trackers(
    engine::Query<engine::Mut<engine::Transform>, const EquipmentBoneTracker&,
                  engine::Without<runtime_thing_asset::AnimatedThingPose>>
        trackers,
    engine::Query<const runtime_thing_asset::AnimatedThingPose&> poses);

}  // namespace yeln_client::equipment
