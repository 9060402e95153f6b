#pragma once
// What the skinned bodies need from legacy part meshes and skeleton files:
// per-vertex joints and weights, the bone a rigid part hangs on, the bind
// transforms of the skeleton's nodes and the inverse bind matrices by bone;
// and the clip a player body plays for a named action, picked from a fixed
// order of candidate clip files in the archives.

#include <array>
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
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/types.hpp>

#include "core/runtime_thing_asset.hpp"

namespace yeln_client::player_spawner {

using yeln_thing::node_tree::DecodedThingNode;
using yeln_thing::types::DecodedAtmSkinRecord;
using yeln_thing::types::DecodedThingMesh;

// Node (or bone) name → position in the skeleton's node list.
using NodeIndexMap = std::unordered_map<std::string, std::size_t>;
// Bone name → matrix.
using BoneMatrixMap = std::unordered_map<std::string, glm::mat4>;

// ---- skin bind data ----------------------------------------------------------

struct SkinAttributes {
    std::vector<std::array<std::uint32_t, 4>> joints;
    std::vector<std::array<float, 4>> weights;
    std::vector<std::string> missing_bones;  // distinct, ascending
};

// Up to four influences a vertex (a fifth replaces the smallest weight when it
// is larger), normalised. A bone whose joint index is at or past
// `pose_node_count` is refused like an unknown one: its name is reported
// missing and its influences are dropped, so no palette read can pass the end.
SkinAttributes build_skin_attributes(std::size_t vertex_count, std::span<const DecodedAtmSkinRecord> records,
                                     const NodeIndexMap& joints, std::size_t pose_node_count);

// The bone a rigid part follows, from words in its submesh name.
std::string_view get_bone_name_for_submesh(std::string_view submesh_name);

// The bind-pose world matrix of a node: the inverse of the bone's inverse bind
// matrix when there is one, else the node's translation on its parent's
// matrix, else the identity. Every result is cached under its name. A parent
// chain that loops back on itself meets the identity where it closes.
glm::mat4 resolve_world_bind_matrix(std::string_view name, std::span<const DecodedThingNode> nodes,
                                    const NodeIndexMap& node_index, const BoneMatrixMap& inverse_bind,
                                    BoneMatrixMap& cache, bool absolute_translations);

// Each node's bind transform relative to its parent, by node name.
std::unordered_map<std::string, engine::Transform> derive_local_bind_transforms(
    std::span<const DecodedThingNode> nodes, const NodeIndexMap& node_index,
    const BoneMatrixMap& inverse_bind);

// Bone name → inverse bind matrix over every skin record in order; the first of a name wins.
BoneMatrixMap collect_inverse_bind_matrices(std::span<const DecodedThingMesh> meshes);

// For the part "hair": the sorted bone names of its skin records other than the head.
std::vector<std::string> collect_non_head_hair_skin_record_names(std::string_view part_name,
                                                                 const DecodedThingMesh& mesh);

// ---- action clips --------------------------------------------------------------

struct ClipCandidate {
    std::string prefix;  // body code such as "PH101"
    std::string clip;    // clip name such as "ATK"
    bool operator==(const ClipCandidate&) const = default;
};

void push_unique_clip(std::vector<ClipCandidate>& list, std::string prefix, std::string_view clip);

// Trimmed, trailing ".ACT" then ".act" repetitions removed, upper-cased; none when empty.
std::optional<std::string> normalize_action_name(std::string_view action);

// The clip files tried for an action, most wanted first; empty for an empty action.
std::vector<ClipCandidate> player_action_clip_candidates(std::optional<std::string_view> body_code,
                                                         std::string_view action, bool action_flag);

// "MESH\BEING\PLAYER\FRAME\" + prefix + clip + ".ACT": an archive key, never a file on disk.
std::string player_action_clip_path(const ClipCandidate& candidate);

// The first candidate clip the archives hold and that decodes, on the
// template's skeleton; none when nothing fits.
std::optional<runtime_thing_asset::RuntimeAnimatedThingAsset> load_player_action_runtime_asset(
    const yeln_archive::catalog::LpqCatalog& catalog,
    const runtime_thing_asset::RuntimeAnimatedThingAsset& template_asset,
    std::optional<std::string_view> body_code, std::string_view action, bool action_flag);

}  // namespace yeln_client::player_spawner
