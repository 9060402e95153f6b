#pragma once
// GPU animation of skinned things: each visible instance's clip time moves on,
// the world matrix of every node of its asset is solved once (the root pose),
// and every mesh segment below it gets its skinning palette, either in its
// material's own pose uniform (legacy) or in its slot of the shared palettes.
// In shared mode the segment solves of all roots may run as one batch on the
// compute pool.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/ecs/world.hpp>
#include <engine/tasks/task_pool.hpp>

#include "scene/gpu_animated_thing_material.hpp"
#include "world_objects/gpu_pose_palette.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::thing_gpu_animation_system {

using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using runtime_thing_asset::AnimatedThingInstance;
using runtime_thing_asset::AnimatedThingPose;
using runtime_thing_asset::MeshGroupMarker;
using runtime_thing_asset::RuntimeAnimatedThingAsset;
using yeln_thing::thing_animation_sampler::NodeTrackSample;
using yeln_thing::thing_animation_sampler::RuntimePoseNode;

using MaterialStore = engine::Assets<GpuAnimatedThingMaterial>;
using MaterialId = engine::AssetId<GpuAnimatedThingMaterial>;

// Eleven per-frame counters: six counts, then nanoseconds per phase.
struct WorkCounters {
    std::uint64_t roots = 0;
    std::uint64_t materials = 0;
    std::uint64_t segment_pose_solves = 0;
    std::uint64_t track_sample_sets = 0;
    std::uint64_t shared_uploads = 0;
    std::uint64_t legacy_updates = 0;
    std::uint64_t track_sample_ns = 0;
    std::uint64_t root_pose_ns = 0;
    std::uint64_t segment_pose_ns = 0;
    std::uint64_t palette_write_ns = 0;
    std::uint64_t hierarchy_walk_ns = 0;
};

struct GpuAnimationWorkProbe {
    std::uint64_t frames = 0;
    WorkCounters sums;
    float seconds = 0.0f;
};

// Clip time after one frame. NaN time or speed count as 0, so one bad value
// cannot stick the instance on a NaN pose forever.
struct ClipStep {
    float time = 0.0f;         // written back to the instance
    float sample_time = 0.0f;  // clip_start + time
};
ClipStep advance_clip_time(float time, float delta, float speed, float clip_start, float clip_end);

// --- pure pose functions --------------------------------------------------

// Entry i = world matrix of nodes[i], sampling the asset's tracks at `time`.
void resolve_gpu_pose_for_nodes_into(const RuntimeAnimatedThingAsset& asset, std::span<const RuntimePoseNode> nodes,
                                     std::span<const std::string> unanimated, float time, std::span<glm::mat4> out);
// Refills `pose` with one matrix per asset node.
void resolve_gpu_pose(const RuntimeAnimatedThingAsset& asset, float time, std::vector<glm::mat4>& pose);

// The optimized kernel (YELN_OPTIMIZED_GPU_POSE) or the module's own loop;
// both sample the asset's prepared tracks when it has them.
std::vector<NodeTrackSample> sample_animated_tracks(const RuntimeAnimatedThingAsset& asset, float time,
                                                    bool optimized);
void sample_animated_tracks_into(const RuntimeAnimatedThingAsset& asset, float time, bool optimized,
                                 std::vector<NodeTrackSample>& out);
void resolve_gpu_pose_from_samples(const RuntimeAnimatedThingAsset& asset, std::span<const RuntimePoseNode> nodes,
                                   std::span<const std::string> unanimated, std::span<const NodeTrackSample> samples,
                                   std::span<glm::mat4> out, bool optimized);
void resolve_gpu_pose_for_nodes_from_samples_into(const RuntimeAnimatedThingAsset& asset,
                                                  std::span<const RuntimePoseNode> nodes,
                                                  std::span<const std::string> unanimated,
                                                  std::span<const NodeTrackSample> samples,
                                                  std::vector<glm::mat4>& out, bool optimized);

// palette[j] = pose[j] × B[j] (identity beyond B) when B is given, else pose[j].
void apply_inverse_binds(std::span<glm::mat4> pose, const std::vector<glm::mat4>* inverse_binds);

// --- switches ---------------------------------------------------------------

struct GpuPoseSwitches {
    bool shared = true;
    bool parallel = true;
    bool optimized = true;
    bool probe = false;
};
bool optimized_pose_kernel_enabled();
// Every switch, each read once per process (the parallel line needs the pool's size).
GpuPoseSwitches gpu_pose_switches_from_env(bool shared, std::size_t threads);

// --- the per-frame tick -------------------------------------------------------

struct SampledRootPoseFrame {
    std::vector<NodeTrackSample> samples;
    std::vector<glm::mat4> root_pose;
    const RuntimeAnimatedThingAsset* asset = nullptr;
};

struct SegmentPoseJob {
    bool has_slot = false;
    std::uint32_t slot = gpu_pose_palette::NO_SLOT;
    const std::vector<std::string>* unanimated = nullptr;
    std::size_t frame = 0;
    const std::vector<RuntimePoseNode>* nodes = nullptr;
    const std::vector<glm::mat4>* inverse_binds = nullptr;
    MaterialId material;
};

// Pose buffers kept between frames: grown to the job count, never shrunk.
struct ParallelPoseScratch {
    std::vector<std::vector<glm::mat4>> buffers;
};

// Kept by the system between frames.
struct GpuAnimationState {
    ParallelPoseScratch scratch;
    GpuAnimationWorkProbe probe;
    // A frame's working lists, reused.
    std::vector<engine::Entity> roots;
    std::vector<SampledRootPoseFrame> frames;  // the first ones in use in a frame
    std::vector<SegmentPoseJob> jobs;
    std::vector<NodeTrackSample> samples;
    std::vector<glm::mat4> segment_buffer;
};

// Solves every job (on the pool in chunks, one per thread, when there are
// several threads and jobs) and writes the palettes in job order.
void solve_and_upload_segment_pose_jobs(std::span<const SampledRootPoseFrame> frames,
                                        std::span<const SegmentPoseJob> jobs, MaterialStore& materials,
                                        gpu_pose_palette::GpuPosePaletteRegistry& registry,
                                        ParallelPoseScratch& scratch, engine::ComputeTaskPool* pool, bool optimized,
                                        bool timing, WorkCounters& counters);

// The legacy walk below one entity: each segment's palette into its material.
// Stops at nested instances when `stop_at_nested` is set.
void update_child_pose_recursive_legacy(engine::World& world, engine::Entity entity, float time,
                                        std::span<const glm::mat4> root_pose, const RuntimeAnimatedThingAsset& asset,
                                        MaterialStore& materials, bool stop_at_nested, WorkCounters& counters);

// One frame of the GPU animation over the world's instances; `pool` may be
// null (everything on the calling thread).
void tick_thing_gpu_animations(engine::World& world, float delta, const GpuPoseSwitches& switches,
                               GpuAnimationState& state, engine::ComputeTaskPool* pool, WorkCounters& counters);

// The system: reads the time, the switches and the world's resources.
void tick_thing_gpu_animations_system(engine::World& world);

}  // namespace yeln_client::thing_gpu_animation_system
