#pragma once
// An animated model prepared once for playback: its rest-pose nodes, their
// parents, one ACT animation bound to the nodes by name, its drawable mesh
// groups and the played clip. Kept in the engine's asset store and shared by
// handle; never changed after it is inserted. The components beside it say
// which asset an entity plays, the pose solved for the current frame, and how
// a mesh below the root turns that pose into its skinning palette.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_act/act.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>
#include <yeln_thing/types.hpp>

namespace yeln_client::runtime_thing_asset {

using yeln_act::DecodedActAnimation;
using yeln_thing::thing_animation_sampler::RuntimePoseNode;

// One drawable group of segments sharing a material.
struct RuntimeThingMeshGroup {
    std::string name;
    engine::Handle<engine::Mesh> mesh;
    std::optional<std::string> texture_name;
    std::optional<yeln_thing::types::DecodedThingMaterialAnimation> material_animation;
    std::uint64_t entry_count = 0;
    std::uint64_t node_index = 0;  // the driving node when a builder resolves it by name
    // Order of the group among a body's groups (the body builders number them); 0 elsewhere.
    std::uint64_t position = 0;
    bool transparent_water = false;
    bool shore = false;
    bool additive = false;
    bool blended = false;
    bool opaque = false;
};

struct RuntimeAnimatedThingAsset {
    std::string name;
    std::vector<RuntimePoseNode> nodes;
    // A parent takes effect only when it comes before its child; a later one counts as the identity.
    std::vector<std::optional<std::size_t>> parents;
    DecodedActAnimation animation;
    std::vector<std::optional<std::size_t>> binding_indices;
    // The animation's node tracks ready for per-frame sampling (see
    // bind_animation); when they do not match the animation, the players
    // sample the decoded tracks.
    yeln_thing::thing_animation_sampler::PreparedClip prepared_tracks;
    std::vector<RuntimeThingMeshGroup> mesh_groups;
    std::vector<yeln_thing::types::DecodedThingParticleEmitter> particle_emitters;
    std::vector<glm::mat4> inverse_bind_matrices;  // a node past the end uses the identity
    std::vector<std::string> static_node_names;
    glm::vec3 anchor{0.0f};
    float clip_start = 0.0f;  // seconds
    float clip_end = 0.0f;
    bool mirror_x = false;
};

using RuntimeAssetStore = engine::Assets<RuntimeAnimatedThingAsset>;
using RuntimeAssetHandle = engine::Handle<RuntimeAnimatedThingAsset>;

struct ClipRange {
    float start = 0.0f;
    float end = 0.0f;
    bool operator==(const ClipRange&) const = default;
};

// The playback of one asset on a root entity.
struct AnimatedThingInstance {
    RuntimeAssetHandle asset;
    std::string mesh_name;
    float time = 0.0f;  // seconds from clip_start
    float speed = 1.0f;
    // The part of the asset's animation this instance plays instead of the
    // asset's own clip; the asset may be shared, so a body's state clip is
    // chosen here.
    std::optional<ClipRange> clip_range;

    ClipRange played_range(const RuntimeAnimatedThingAsset& a) const {
        return clip_range.value_or(ClipRange{a.clip_start, a.clip_end});
    }
};

// One matrix per node of the playing asset, relative to the root entity.
struct AnimatedThingPose {
    std::vector<glm::mat4> node_world_matrices;
};

// How one GPU-drawn mesh below a root builds its skinning palette.
struct MeshGroupMarker {
    std::optional<std::vector<glm::mat4>> inverse_bind_matrices;
    std::optional<std::vector<RuntimePoseNode>> nodes;
    std::vector<std::string> static_node_names;
    bool skinned = false;
};

// A skinning palette holds at most this many matrices; later nodes are not uploaded.
inline constexpr std::size_t MAX_PALETTE_MATRICES = 192;

// Per node, the first node animation of exactly its name (bytes compared), or none.
std::vector<std::optional<std::size_t>> build_animation_binding_indices(
    std::span<const RuntimePoseNode> nodes, const DecodedActAnimation& animation);

// Binds the asset's animation to its nodes and prepares its tracks: call
// once nodes and animation are set.
void bind_animation(RuntimeAnimatedThingAsset& asset);

// The prepared tracks when they belong to the asset's animation, else none.
const yeln_thing::thing_animation_sampler::PreparedClip* prepared_tracks_of(
    const RuntimeAnimatedThingAsset& asset);

// The played part of an animation: the window of that index when there is
// one, else the first window, else 0 to the animation's duration.
ClipRange clip_window_range(const DecodedActAnimation& animation,
                            std::optional<std::size_t> window = std::nullopt);

}  // namespace yeln_client::runtime_thing_asset
