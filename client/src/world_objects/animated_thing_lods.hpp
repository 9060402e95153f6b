#pragma once
// Levels of detail of the scene's animated things: a legacy placement swaps
// its full model for a merged proxy beyond a distance, effect segments hide
// beyond theirs with a per-segment fade threshold, and effect cards turn to
// the camera. The spawn-time half builds the proxy batches and thresholds.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scene_markers.hpp"
#include "world_objects/animated_segment_materials.hpp"
#include "world_objects/animated_thing_components.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace yeln_client::animated_thing_spawner {

using thing_animation_system::AnimatedThingLodController;
using thing_animation_system::FrameThrottle;

// ---- per-frame rules --------------------------------------------------------------------

// The state an effect takes at squared distance d2, or none when it keeps its own.
std::optional<bool> next_effect_hidden(const AnimatedThingEffectLod& lod, float d2);
// The card's new local rotation, or none when the camera sits on it.
std::optional<glm::quat> card_rotation(const AnimatedCardBillboard& card, glm::vec3 camera_in_parent,
                                       glm::vec3 translation);

// ---- systems ----------------------------------------------------------------------------

void update_animated_thing_lods(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, const engine::Children&, engine::Mut<AnimatedThingLodController>>
        controllers,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<AnimatedThingFullLod>,
                  engine::Without<AnimatedThingProxyLod>>
        fulls,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<AnimatedThingProxyLod>,
                  engine::Without<AnimatedThingFullLod>>
        proxies,
    engine::Local<FrameThrottle> throttle);

void update_animated_effect_lods(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, engine::Mut<AnimatedThingEffectLod>, engine::Mut<engine::Visibility>>
        effects,
    engine::Local<FrameThrottle> throttle);

void update_animated_card_billboards(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&> globals,
    engine::Query<const engine::ChildOf&, engine::Mut<engine::Transform>, const AnimatedCardBillboard&> cards);

// ---- spawn-time set-up ------------------------------------------------------------------

// (-x, y, z) of the first min(limit, n / stride) vertices; the stride is at least 3.
std::vector<glm::vec3> collect_mirrored_positions(std::span<const float> values, std::size_t stride,
                                                  std::size_t limit);

// Whether an asset's effect segments get a fade: listed in `list` (the
// YELN_ANIM_EFFECT_LOD_ASSETS value) when it is set, else only STAGE.OBJ.
bool effect_lod_asset_qualifies(const std::optional<std::string>& list, std::string_view asset_name);
struct EffectThresholds {
    float hide = 0.0f;
    float show = 0.0f;
};
// Stable across runs: the base by vertex count plus up to 0.3 from a hash of the names.
EffectThresholds effect_thresholds(std::string_view asset_name, std::string_view segment_name,
                                   std::uint64_t occurrence, std::size_t vertex_count);

struct AnimatedMeshBatch {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
};

// One placement's proxy: its merged batches and counts.
struct ProxyBuilder {
    std::map<SegmentMaterialKey, std::pair<engine::Handle<engine::StandardMaterial>, AnimatedMeshBatch>> batches;
    std::uint64_t spawned_segments = 0;
    std::uint64_t merged_segments = 0;
    std::uint64_t particle_layers = 0;

    // Opaque, not water, no material animation, no stream scroll.
    static bool eligible(const SegmentClass& c, const SegmentEntry& entry, bool water);
    // Merges the segment moved by `node`; false (not merged) when the batch would overflow its indices.
    bool merge(const SegmentMaterialKey& key, engine::Handle<engine::StandardMaterial> material,
               const SegmentEntry& entry, const glm::mat4& node);
    bool gets_proxy() const {
        return spawned_segments > 0 && particle_layers == 0 && merged_segments == spawned_segments &&
               !batches.empty();
    }
};

// Spawns the hidden proxy below `placement` with one mesh per batch and puts
// the controller on the placement; returns the proxy mesh entities spawned.
std::uint64_t spawn_proxy(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                          engine::EntityCommands& placement, const ProxyBuilder& proxy, float switch_distance);

}  // namespace yeln_client::animated_thing_spawner
