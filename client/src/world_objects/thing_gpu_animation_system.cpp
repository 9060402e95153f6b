/*
 * Computes the matrix palettes that pose animated models on the GPU. For a visible root it
 * advances the clip, solves the node matrices of the whole model, then gives the mesh segments
 * below it a palette: their own solved nodes or the root's pose, times the inverse binds if
 * skinned. Without shared palettes everything is resampled per segment and goes into the
 * materials; with them, tracks are sampled once per root and palettes go into registry slots, with
 * the material as fallback. In parallel mode the walk just records jobs, which are solved on the
 * task pool and uploaded afterwards on the calling thread.
 */
#include "world_objects/thing_gpu_animation_system.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/query.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "core/system_probe.hpp"
#include "world_objects/anim_switches.hpp"

namespace yeln_client::thing_gpu_animation_system {

namespace sampler = yeln_thing::thing_animation_sampler;
using gpu_pose_palette::GpuPosePaletteConfig;
using gpu_pose_palette::GpuPosePaletteRegistry;
using gpu_pose_palette::PALETTE_MATRICES;

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t elapsed_ns(Clock::time_point since) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count());
}

// Times a phase only when probing.
struct PhaseTimer {
    // Has to stay the first member: the initializer of `start` reads it, and members are
    // initialized in declaration order.
    bool on;
    Clock::time_point start = on ? Clock::now() : Clock::time_point{};
    void add_to(std::uint64_t& sum) const {
        if (on) sum += elapsed_ns(start);
    }
};

// Columns: rotation × scale per axis, then the translation.
glm::mat4 local_matrix(const sampler::Quat& q, const sampler::Vec3& t, const sampler::Vec3& s) {
    // The sampler's order is x, y, z, w and glm's constructor wants w first. Dividing by the
    // length keeps scale out of the rotation part; a quaternion of zero or non-finite length
    // becomes the identity instead of spreading NaN to the node's descendants.
    glm::quat r(q[3], q[0], q[1], q[2]);
    const float len = glm::length(r);
    r = len > 0.0f && std::isfinite(len) ? r / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::mat3 rot = glm::mat3_cast(r);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(rot[0] * s[0], 0.0f);
    m[1] = glm::vec4(rot[1] * s[1], 0.0f);
    m[2] = glm::vec4(rot[2] * s[2], 0.0f);
    m[3] = glm::vec4(t[0], t[1], t[2], 1.0f);
    return m;
}

// A linear search by name, run for each node of each solve outside the optimized kernel, so it
// relies on these lists being short.
bool is_unanimated(std::span<const std::string> names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A track that exists but holds no keys counts as absent, so the node keeps its rest value for it.
bool usable(const std::optional<yeln_act::DecodedActTrack>& t) { return t && !t->times.empty(); }

// Goes from a node index through the binding table to the node's animation. Null means the node is
// not animated: no binding, or an index past one of the lists. The result points into
// asset.animation.nodes, and the prepared path uses that to get the index back.
const yeln_act::DecodedActNodeAnimation* bound_animation(const RuntimeAnimatedThingAsset& asset, std::size_t i) {
    if (i >= asset.nodes.size() || i >= asset.binding_indices.size() || !asset.binding_indices[i]) return nullptr;
    const std::size_t b = *asset.binding_indices[i];
    return b < asset.animation.nodes.size() ? &asset.animation.nodes[b] : nullptr;
}

// Turns a local matrix into a model-space one by reading the parent's result from the same output.
// Parents therefore have to come before their children in the node list; a parent that is not
// solved yet would contribute whatever `out` still holds. A missing or out-of-range parent makes
// the node a root, and its local matrix is taken as it is.
void compose_into(const RuntimeAnimatedThingAsset& asset, std::size_t i, const glm::mat4& local,
                  std::span<glm::mat4> out) {
    const glm::mat4* parent = nullptr;
    if (i < asset.parents.size() && asset.parents[i] && *asset.parents[i] < out.size()) parent = &out[*asset.parents[i]];
    out[i] = parent ? *parent * local : local;
}

// Applies to sampled values of assets flagged mirror_x: a translation of (3, 1, 0) becomes (-3, 1,
// 0) and the rotation is mirrored to match. Scale has no direction and stays as it is.
void mirror(const RuntimeAnimatedThingAsset& asset, sampler::Quat& rotation, sampler::Vec3& translation) {
    if (!asset.mirror_x) return;
    rotation = sampler::mirror_quaternion_across_x(rotation);
    translation[0] = -translation[0];
}

struct NodeValues {
    sampler::Quat rotation;
    sampler::Vec3 translation;
    sampler::Vec3 scale;
};

// Node i starts from its rest values; when `animate` replaces them they are
// mirrored for mirrored assets. Unanimated nodes keep their rest values.
template <class Animate>
void solve_nodes(const RuntimeAnimatedThingAsset& asset, std::span<const RuntimePoseNode> nodes,
                 std::span<const std::string> unanimated, std::span<glm::mat4> out, Animate&& animate) {
    // The parents and bindings are looked up in the asset by this same index, even when `nodes` is
    // a segment's own list. Such a list has to follow the asset's node order, or nodes would get
    // the parent and the clip of another one.
    const std::size_t count = std::min(nodes.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RuntimePoseNode& node = nodes[i];
        NodeValues v{node.rotation, node.translation, node.scale};
        // The name test comes first, so an unanimated node is not sampled at all. When `animate`
        // returns false the rest values go on without mirroring.
        if (!is_unanimated(unanimated, node.name) && animate(i, node, v)) mirror(asset, v.rotation, v.translation);
        compose_into(asset, i, local_matrix(v.rotation, v.translation, v.scale), out);
    }
}

// Sets the size as well as the content. Assigning into a vector that is already large enough
// reuses its storage, which is why the buffers are passed in and kept.
void fill_identity(std::vector<glm::mat4>& out, std::size_t n) { out.assign(n, glm::mat4(1.0f)); }

// Picks out the segments that need a solve of their own: skinned and with a node list. For the
// others the result is null and they start from the root's pose.
const MeshGroupMarker* own_pose_marker(const MeshGroupMarker* marker) {
    return marker && marker->skinned && marker->nodes ? marker : nullptr;
}

// Null means that no inverse binds are applied, as for segments that are not skinned. Skinned ones
// use their own matrices when they have them, else the asset's. The pointer leads into the marker
// or the asset, so it is good just as long as they are neither moved nor changed.
const std::vector<glm::mat4>* inverse_binds_of(const MeshGroupMarker* marker, const RuntimeAnimatedThingAsset& asset) {
    if (!marker || !marker->skinned) return nullptr;
    return marker->inverse_bind_matrices ? &*marker->inverse_bind_matrices : &asset.inverse_bind_matrices;
}

// Gives the job solver something to refer to when a job has no name list, so that the choice there
// binds a reference and copies no strings.
const std::vector<std::string> NO_NAMES;

void write_legacy_uniform(MaterialStore& materials, MaterialId id, std::span<const glm::mat4> palette,
                          WorkCounters& counters) {
    GpuAnimatedThingMaterial* m = materials.get_mut(id);  // marks the material for re-preparation
    if (!m) return;
    // In place: the uniform is 12 KiB and written for every slotless segment each frame.
    auto& matrices = m->pose.matrices;
    // Longer palettes are cut to what the uniform holds. The rest is filled with identity, so that
    // matrices of an earlier, longer palette do not linger behind a shorter one.
    const std::size_t n = std::min(palette.size(), PALETTE_MATRICES);
    std::copy_n(palette.begin(), n, matrices.begin());
    std::fill(matrices.begin() + static_cast<std::ptrdiff_t>(n), matrices.end(), glm::mat4(1.0f));
    ++counters.legacy_updates;
}

// The segment's palette into its slot when it has a writable one, else into its material.
void write_palette(MaterialStore& materials, GpuPosePaletteRegistry& registry, bool shared, MaterialId id,
                   std::span<const glm::mat4> palette, WorkCounters& counters) {
    // Looked up read-only on purpose: get_mut would mark the material for re-preparation each
    // frame, a cost that the shared slot avoids. Just the fallback at the end pays it.
    const GpuAnimatedThingMaterial* m = materials.get(id);
    if (shared && m && m->pose_palette_binding.shared_buffer_enabled != 0 &&
        registry.writable(m->pose_palette_binding.slot)) {
        registry.write(m->pose_palette_binding.slot, palette);
        registry.count_write();
        ++counters.shared_uploads;
        return;
    }
    write_legacy_uniform(materials, id, palette, counters);
}

struct Segment {
    MaterialId material;
    const MeshGroupMarker* marker = nullptr;
};

// Nothing for an entity without the GPU material, which the walk then passes through to reach its
// children. The marker is optional and may be null in a valid segment.
std::optional<Segment> segment_of(engine::World& world, engine::Entity e) {
    const auto* handle = world.get<engine::MeshMaterial3d<GpuAnimatedThingMaterial>>(e);
    if (!handle) return std::nullopt;
    return Segment{handle->handle.id(), world.get<MeshGroupMarker>(e)};
}

// Depth first below `entity`, stopping at nested instances.
template <class Visit>
void walk_segments(engine::World& world, engine::Entity entity, bool stop_at_nested, Visit&& visit) {
    for (const engine::Entity child : world.children(entity)) {
        // A child with a pose of its own is a root in its own right and gets its palettes from its
        // own clip. Its whole subtree is skipped, or this model's pose would be written over its
        // segments.
        if (stop_at_nested && world.has<AnimatedThingPose>(child)) continue;
        if (auto segment = segment_of(world, child)) visit(*segment);
        walk_segments(world, child, stop_at_nested, visit);
    }
}

}  // namespace

ClipStep advance_clip_time(float time, float delta, float speed, float clip_start, float clip_end) {
    if (std::isnan(time)) time = 0.0f;
    if (std::isnan(speed)) speed = 0.0f;
    if (std::isnan(delta)) delta = 0.0f;
    // fmax ignores a NaN operand.
    const float duration = std::fmax(clip_end, clip_start + 0.000001f) - clip_start;
    time = time + delta * speed;
    if (std::isnan(time)) time = 0.0f;  // infinity times zero
    if (time >= duration) time = std::fmod(time, duration);
    // Catches an infinite time and a duration of zero, for which fmod gives NaN. The duration can
    // be zero despite the minimum above: at a start of 100 a float is too coarse to hold the added
    // 0.000001.
    if (std::isnan(time)) time = 0.0f;
    return {time, clip_start + time};
}

void resolve_gpu_pose_for_nodes_into(const RuntimeAnimatedThingAsset& asset, std::span<const RuntimePoseNode> nodes,
                                     std::span<const std::string> unanimated, float time, std::span<glm::mat4> out) {
    if (const auto* prepared = runtime_thing_asset::prepared_tracks_of(asset)) {
        solve_nodes(asset, nodes, unanimated, out, [&](std::size_t i, const RuntimePoseNode& node, NodeValues& v) {
            const auto* anim = bound_animation(asset, i);
            if (!anim) return false;
            // The pointer difference is the animation's index, so prepared->nodes has to run
            // parallel to asset.animation.nodes.
            const auto& tracks = prepared->nodes[static_cast<std::size_t>(anim - asset.animation.nodes.data())];
            v.translation = sampler::sample_prepared_vector_track(*prepared, tracks.position, time, node.translation);
            // Position and scale pass their rest value as the fallback for a missing track. The
            // rotation sampler takes none, so it is called just when there is a track and the rest
            // rotation stays otherwise.
            if (tracks.rotation.present)
                v.rotation = sampler::sample_prepared_rotation_track(*prepared, tracks.rotation, time);
            v.scale = sampler::sample_prepared_vector_track(*prepared, tracks.scale, time, node.scale);
            return true;
        });
        return;
    }
    solve_nodes(asset, nodes, unanimated, out, [&](std::size_t i, const RuntimePoseNode& node, NodeValues& v) {
        const auto* anim = bound_animation(asset, i);
        if (!anim) return false;
        v.translation = sampler::sample_vector_track(anim->position, time, node.translation);
        if (usable(anim->rotation)) v.rotation = sampler::sample_quaternion_track(anim->rotation, time);
        v.scale = sampler::sample_vector_track(anim->scale, time, node.scale);
        return true;
    });
}

// Solves the asset's own node list with its own static names, giving one model-space matrix per
// node. `time` is the sample time, which includes the clip start. Inverse binds are not applied
// yet, since segments may bring different ones.
void resolve_gpu_pose(const RuntimeAnimatedThingAsset& asset, float time, std::vector<glm::mat4>& pose) {
    fill_identity(pose, asset.nodes.size());
    resolve_gpu_pose_for_nodes_into(asset, asset.nodes, asset.static_node_names, time, pose);
}

// Samples a clip once, so that the root and its segments can share the result instead of searching
// the keys again for each. The samples are looked up by binding index, not by model node. Prepared
// tracks win over the `optimized` switch, which matters just for assets without them.
void sample_animated_tracks_into(const RuntimeAnimatedThingAsset& asset, float time, bool optimized,
                                 std::vector<NodeTrackSample>& out) {
    if (const auto* prepared = runtime_thing_asset::prepared_tracks_of(asset)) {
        sampler::sample_prepared_clip(*prepared, time, out);
        return;
    }
    if (optimized) {
        out = sampler::sample_animated_node_tracks(asset.animation.nodes, time);
        return;
    }
    out.clear();
    out.reserve(asset.animation.nodes.size());
    for (const auto& anim : asset.animation.nodes) {
        NodeTrackSample s;
        // Tracks without keys leave their field empty instead of storing the default, so that the
        // solver can tell them apart and keep the node's rest value.
        if (usable(anim.position)) s.translation = sampler::sample_vector_track(anim.position, time, {0, 0, 0});
        if (usable(anim.rotation)) s.rotation = sampler::sample_quaternion_track(anim.rotation, time);
        if (usable(anim.scale)) s.scale = sampler::sample_vector_track(anim.scale, time, {1, 1, 1});
        s.sampled = true;
        out.push_back(s);
    }
}

std::vector<NodeTrackSample> sample_animated_tracks(const RuntimeAnimatedThingAsset& asset, float time,
                                                    bool optimized) {
    std::vector<NodeTrackSample> out;
    sample_animated_tracks_into(asset, time, optimized, out);
    return out;
}

// Same solve as from the tracks, but with the sampling already done. `out` should hold identity
// matrices before the call, and both branches take parents and bindings from the asset.
void resolve_gpu_pose_from_samples(const RuntimeAnimatedThingAsset& asset, std::span<const RuntimePoseNode> nodes,
                                   std::span<const std::string> unanimated, std::span<const NodeTrackSample> samples,
                                   std::span<glm::mat4> out, bool optimized) {
    if (optimized) {
        // The kernel writes straight into the glm matrices through this cast. The assertion
        // compares just the sizes; the two types also have to agree on the order of their
        // elements.
        static_assert(sizeof(sampler::Mat4) == sizeof(glm::mat4));
        std::span<sampler::Mat4> raw(reinterpret_cast<sampler::Mat4*>(out.data()), out.size());
        sampler::resolve_pose_from_samples(nodes, asset.parents, asset.binding_indices, unanimated, samples,
                                           asset.mirror_x, raw);
        return;
    }
    solve_nodes(asset, nodes, unanimated, out, [&](std::size_t i, const RuntimePoseNode&, NodeValues& v) {
        if (i >= asset.binding_indices.size() || !asset.binding_indices[i]) return false;
        const std::size_t b = *asset.binding_indices[i];
        // An entry that is missing or was not sampled leaves the node at its rest values,
        // unmirrored, just like a node without a binding.
        if (b >= samples.size() || !samples[b].sampled) return false;
        const NodeTrackSample& s = samples[b];
        if (s.rotation) v.rotation = *s.rotation;
        if (s.translation) v.translation = *s.translation;
        if (s.scale) v.scale = *s.scale;
        return true;
    });
}

void resolve_gpu_pose_for_nodes_from_samples_into(const RuntimeAnimatedThingAsset& asset,
                                                  std::span<const RuntimePoseNode> nodes,
                                                  std::span<const std::string> unanimated,
                                                  std::span<const NodeTrackSample> samples,
                                                  std::vector<glm::mat4>& out, bool optimized) {
    // Resizes the buffer to this node list, so one buffer can serve segments of different sizes in
    // turn without leftovers from the previous one.
    fill_identity(out, nodes.size());
    resolve_gpu_pose_from_samples(asset, nodes, unanimated, samples, out, optimized);
}

// The inverse bind goes on the right, so it acts on a vertex first. For a joint bound at x = 5 and
// now at x = 7, the product shifts by 7 - 5 = 2 and a vertex at 5 lands at 7. Run it once per
// palette and after the whole solve, because children are composed from the parent matrices
// without inverse binds. Entries past the shorter list stay unchanged.
void apply_inverse_binds(std::span<glm::mat4> pose, const std::vector<glm::mat4>* inverse_binds) {
    if (!inverse_binds) return;
    const std::size_t n = std::min(pose.size(), inverse_binds->size());
    for (std::size_t j = 0; j < n; ++j) pose[j] = pose[j] * (*inverse_binds)[j];
}

// The variable is read and logged on the first call; changing it later has no effect in the
// running process.
bool optimized_pose_kernel_enabled() {
    static const bool on = [] {
        const bool v = anim_switches::default_on(anim_switches::env_value("YELN_OPTIMIZED_GPU_POSE"),
                                                 anim_switches::OFF_LOWER);
        std::cerr << "[GPU-ANIM] pose_kernel=" << (v ? "optimized" : "client-debug")
                  << " fallback=YELN_OPTIMIZED_GPU_POSE=0\n";
        return v;
    }();
    return on;
}

GpuPoseSwitches gpu_pose_switches_from_env(bool shared, std::size_t threads) {
    GpuPoseSwitches s;
    s.shared = shared;
    s.optimized = optimized_pose_kernel_enabled();
    s.probe = anim_switches::default_off(anim_switches::env_value("YELN_FPS_PROBE"));
    // The parallel switch is looked at just with shared palettes, so its log line does not appear
    // without them. It is fixed by the first such call, and `threads` serves that log line alone.
    // The probe switch above is read again on each call.
    if (shared) {
        static const bool parallel = [threads] {
            const bool v = anim_switches::default_on(anim_switches::env_value("YELN_PARALLEL_GPU_POSE"),
                                                     anim_switches::OFF_LOWER);
            std::cerr << "[GPU-ANIM] segment_solver=" << (v ? "parallel" : "sequential") << " threads=" << threads
                      << " fallback=YELN_PARALLEL_GPU_POSE=0\n";
            return v;
        }();
        s.parallel = parallel;
    }
    return s;
}

void solve_and_upload_segment_pose_jobs(std::span<const SampledRootPoseFrame> frames,
                                        std::span<const SegmentPoseJob> jobs, MaterialStore& materials,
                                        GpuPosePaletteRegistry& registry, ParallelPoseScratch& scratch,
                                        engine::ComputeTaskPool* pool, bool optimized, bool timing,
                                        WorkCounters& counters) {
    // Has to happen before any task starts: tasks hold references into this vector, and growing it
    // later would move the buffers under them. It does not shrink, so the buffers keep their
    // storage for later frames.
    if (scratch.buffers.size() < jobs.size()) scratch.buffers.resize(jobs.size());
    const PhaseTimer solve_timer{timing};
    // Runs on several threads at once. Job k writes nothing but buffer k and just reads the
    // frames, the asset and the marker data, so no lock is needed. Keep counters, materials and
    // the registry out of it.
    auto solve = [&](std::size_t k) {
        const SegmentPoseJob& job = jobs[k];
        const SampledRootPoseFrame& frame = frames[job.frame];
        std::vector<glm::mat4>& buffer = scratch.buffers[k];
        if (job.nodes) {
            const auto& unanimated = job.unanimated ? *job.unanimated : NO_NAMES;
            resolve_gpu_pose_for_nodes_from_samples_into(*frame.asset, *job.nodes, unanimated, frame.samples, buffer,
                                                         optimized);
        } else if (job.inverse_binds) {
            // Copied because other jobs of the same root read this pose too; multiplying it in
            // place would give them inverse binds that are not theirs.
            buffer.assign(frame.root_pose.begin(), frame.root_pose.end());
        } else {
            return;  // the root pose as it is: written from there
        }
        apply_inverse_binds(buffer, job.inverse_binds);
    };
    const std::size_t threads = pool ? pool->thread_num() : 0;
    // A missing pool, a single thread or a single job takes the plain loop. Otherwise the chunk
    // size is rounded up: 10 jobs on 4 threads give (10 + 3) / 4 = 3, so chunks of 3, 3, 3 and 1.
    const std::size_t m = std::min(jobs.size(), threads);
    if (m > 1) {
        const std::size_t k = (jobs.size() + m - 1) / m;
        // The tasks capture locals by reference and the upload below reads their buffers, so the
        // scope must not return before they have finished.
        pool->scope([&](engine::Scope<>& scope) {
            for (std::size_t first = 0; first < jobs.size(); first += k) {
                const std::size_t last = std::min(jobs.size(), first + k);
                scope.spawn([&solve, first, last] {
                    for (std::size_t j = first; j < last; ++j) solve(j);
                });
            }
        });
    } else {
        for (std::size_t j = 0; j < jobs.size(); ++j) solve(j);
    }
    solve_timer.add_to(counters.segment_pose_ns);
    // Counted here rather than in the solver, where several threads would update one counter.
    for (const auto& job : jobs)
        if (job.nodes) ++counters.segment_pose_solves;

    const PhaseTimer write_timer{timing};
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const SegmentPoseJob& job = jobs[j];
        ++counters.materials;
        // This condition has to match the branches in `solve`. A job with neither nodes nor
        // inverse binds was skipped there, and its buffer may still hold a palette from an earlier
        // frame.
        const std::vector<glm::mat4>& solved =
            job.nodes || job.inverse_binds ? scratch.buffers[j] : frames[job.frame].root_pose;
        std::span<const glm::mat4> palette(solved.data(), std::min(solved.size(), PALETTE_MATRICES));
        // A job whose slot is missing or not writable goes into its material instead, so the
        // segment still gets this frame's pose.
        if (job.has_slot && registry.writable(job.slot)) {
            registry.write(job.slot, palette);
            registry.count_write();
            ++counters.shared_uploads;
        } else {
            write_legacy_uniform(materials, job.material, palette, counters);
        }
    }
    write_timer.add_to(counters.palette_write_ns);
}

// Works from the clip time instead of ready samples, so a segment with its own nodes samples the
// tracks again. The result goes into the material's uniform and no slot is tried. Segments whose
// material is gone are passed over before the solve and are not counted.
void update_child_pose_recursive_legacy(engine::World& world, engine::Entity entity, float time,
                                        std::span<const glm::mat4> root_pose, const RuntimeAnimatedThingAsset& asset,
                                        MaterialStore& materials, bool stop_at_nested, WorkCounters& counters) {
    std::vector<glm::mat4> own;
    walk_segments(world, entity, stop_at_nested, [&](const Segment& segment) {
        if (!materials.get(segment.material)) return;
        ++counters.materials;
        std::vector<glm::mat4> palette;
        if (const auto* marker = own_pose_marker(segment.marker)) {
            ++counters.segment_pose_solves;
            fill_identity(palette, marker->nodes->size());
            resolve_gpu_pose_for_nodes_into(asset, *marker->nodes, marker->static_node_names, time, palette);
        } else {
            palette.assign(root_pose.begin(), root_pose.end());
        }
        apply_inverse_binds(palette, inverse_binds_of(segment.marker, asset));
        palette.resize(std::min(palette.size(), PALETTE_MATRICES));
        write_legacy_uniform(materials, segment.material, palette, counters);
    });
}

void tick_thing_gpu_animations(engine::World& world, float delta, const GpuPoseSwitches& switches,
                               GpuAnimationState& state, engine::ComputeTaskPool* pool, WorkCounters& counters) {
    // Cleared before the early return, so a frame without the stores reports zeros instead of the
    // caller's old numbers.
    counters = {};
    const auto* assets = world.get_resource<runtime_thing_asset::RuntimeAssetStore>();
    auto* materials = world.get_resource_mut_untracked<MaterialStore>();
    auto* registry = world.get_resource_mut_untracked<GpuPosePaletteRegistry>();
    if (!assets || !materials) return;
    // Lets the code below use the registry without null checks when the world has none.
    GpuPosePaletteRegistry fallback_registry;
    if (!registry) registry = &fallback_registry;
    const bool shared = switches.shared;
    const bool parallel = shared && switches.parallel;

    std::vector<engine::Entity>& roots = state.roots;
    // Collected before the loop takes mutable access to the components the query reads. A hidden
    // root, or one without children, is left out and its clip time stands still.
    roots.clear();
    for (auto [e, vis, instance, pose, children] :
         engine::query<engine::Entity, const engine::InheritedVisibility&, const AnimatedThingInstance&,
                       const AnimatedThingPose&, const engine::Children&>(world))
        if (vis.visible) roots.push_back(e);

    // Kept between frames, so that a steady crowd allocates nothing.
    std::vector<SampledRootPoseFrame>& frames = state.frames;
    // Marks how many entries are in use this frame. `frames` keeps entries of busier frames behind
    // that point, and those must not be read.
    std::size_t frame_count = 0;
    std::vector<SegmentPoseJob>& jobs = state.jobs;
    jobs.clear();
    std::vector<glm::mat4>& segment_buffer = state.segment_buffer;
    for (const engine::Entity root : roots) {
        auto instance = world.get_mut<AnimatedThingInstance>(root);
        const RuntimeAnimatedThingAsset* asset = assets->get(instance->asset.id());
        // While the asset is not in the store, the time is not advanced either, so the clip does
        // not run ahead unseen.
        if (!asset) continue;
        ++counters.roots;
        const auto range = instance->played_range(*asset);
        const ClipStep step = advance_clip_time(instance->time, delta, instance->speed, range.start, range.end);
        instance.write().time = step.time;
        auto pose = world.get_mut<AnimatedThingPose>(root);

        if (!shared) {
            const PhaseTimer t{switches.probe};
            resolve_gpu_pose(*asset, step.sample_time, pose.write().node_world_matrices);
            t.add_to(counters.root_pose_ns);
            const PhaseTimer walk{switches.probe};
            update_child_pose_recursive_legacy(world, root, step.sample_time, pose->node_world_matrices, *asset,
                                               *materials, true, counters);
            walk.add_to(counters.hierarchy_walk_ns);
            continue;
        }

        // Grown before the reference to the samples is taken, since growing may move the entries.
        // That is also why jobs store a frame index and not a pointer.
        if (parallel && frames.size() <= frame_count) frames.emplace_back();
        std::vector<NodeTrackSample>& samples = parallel ? frames[frame_count].samples : state.samples;
        const PhaseTimer sample_timer{switches.probe};
        sample_animated_tracks_into(*asset, step.sample_time, switches.optimized, samples);
        ++counters.track_sample_sets;
        sample_timer.add_to(counters.track_sample_ns);

        const PhaseTimer root_timer{switches.probe};
        auto& matrices = pose.write().node_world_matrices;
        fill_identity(matrices, asset->nodes.size());
        resolve_gpu_pose_from_samples(*asset, asset->nodes, asset->static_node_names, samples, matrices,
                                      switches.optimized);
        root_timer.add_to(counters.root_pose_ns);

        const PhaseTimer walk{switches.probe};
        if (parallel) {
            const std::size_t frame = frame_count++;
            walk_segments(world, root, true, [&](const Segment& segment) {
                SegmentPoseJob job;
                // The job keeps pointers to the marker's node list, names and inverse binds. They
                // have to stay in place until the jobs are solved at the end of this tick, so
                // nothing in between may add or remove components or entities.
                job.frame = frame;
                job.material = segment.material;
                if (const GpuAnimatedThingMaterial* m = materials->get(segment.material);
                    m && m->pose_palette_binding.shared_buffer_enabled != 0) {
                    job.has_slot = true;
                    job.slot = m->pose_palette_binding.slot;
                }
                if (const auto* marker = own_pose_marker(segment.marker)) job.nodes = &*marker->nodes;
                if (segment.marker) job.unanimated = &segment.marker->static_node_names;
                job.inverse_binds = inverse_binds_of(segment.marker, *asset);
                jobs.push_back(job);
            });
            // The jobs are solved after the root loop, so the pose is copied into the frame rather
            // than referred to inside the component.
            frames[frame].root_pose.assign(matrices.begin(), matrices.end());
            frames[frame].asset = asset;
        } else {
            walk_segments(world, root, true, [&](const Segment& segment) {
                ++counters.materials;
                const auto* inverse_binds = inverse_binds_of(segment.marker, *asset);
                // Points to the shared buffer or to the root's own matrices. The buffer is
                // overwritten by the next segment, so the palette has to be written out before
                // this visit ends.
                const std::vector<glm::mat4>* solved = &segment_buffer;
                if (const auto* marker = own_pose_marker(segment.marker)) {
                    ++counters.segment_pose_solves;
                    resolve_gpu_pose_for_nodes_from_samples_into(*asset, *marker->nodes, marker->static_node_names,
                                                                 samples, segment_buffer, switches.optimized);
                    apply_inverse_binds(segment_buffer, inverse_binds);
                } else if (inverse_binds) {
                    // The copy protects `matrices`, the root's stored pose, which later segments
                    // still need without inverse binds.
                    segment_buffer.assign(matrices.begin(), matrices.end());
                    apply_inverse_binds(segment_buffer, inverse_binds);
                } else {
                    solved = &matrices;  // the root pose as it is
                }
                std::span<const glm::mat4> palette(solved->data(), std::min(solved->size(), PALETTE_MATRICES));
                write_palette(*materials, *registry, true, segment.material, palette, counters);
            });
        }
        walk.add_to(counters.hierarchy_walk_ns);
    }
    // One batch over the jobs of all roots lets many small models fill the threads together. The
    // time added to hierarchy_walk_ns here contains the solve and the upload, which are also
    // measured on their own, so the phases must not be added up.
    if (parallel) {
        const PhaseTimer t{switches.probe};
        solve_and_upload_segment_pose_jobs(std::span(frames).first(frame_count), jobs, *materials, *registry,
                                           state.scratch, pool, switches.optimized, switches.probe, counters);
        t.add_to(counters.hierarchy_walk_ns);
    }
}

namespace {

// Sums the counters until the frame deltas reach one second, then logs averages per frame and
// starts again. With 60 frames, 1200 roots print as 20.0 and 30,000,000 ns as 0.500 ms.
// segment_pose and palette_write are measured just in the parallel path and read zero in the
// others.
void report_probe(GpuAnimationWorkProbe& probe, const WorkCounters& c, float delta) {
    auto& s = probe.sums;
    s.roots += c.roots;
    s.materials += c.materials;
    s.segment_pose_solves += c.segment_pose_solves;
    s.track_sample_sets += c.track_sample_sets;
    s.shared_uploads += c.shared_uploads;
    s.legacy_updates += c.legacy_updates;
    s.track_sample_ns += c.track_sample_ns;
    s.root_pose_ns += c.root_pose_ns;
    s.segment_pose_ns += c.segment_pose_ns;
    s.palette_write_ns += c.palette_write_ns;
    s.hierarchy_walk_ns += c.hierarchy_walk_ns;
    ++probe.frames;
    probe.seconds += delta;
    if (probe.seconds < 1.0f) return;
    const double f = static_cast<double>(std::max<std::uint64_t>(probe.frames, 1));
    const auto per = [f](std::uint64_t v) { return static_cast<double>(v) / f; };
    const auto ms = [f](std::uint64_t ns) { return static_cast<double>(ns) / f / 1'000'000.0; };
    std::cerr << fmt::format(
        "[GPU-ANIM-WORK] roots={:.1f}/frame materials={:.1f}/frame segment_pose_solves={:.1f}/frame "
        "track_sample_sets={:.1f}/frame shared_uploads={:.1f}/frame legacy_updates={:.1f}/frame\n",
        per(s.roots), per(s.materials), per(s.segment_pose_solves), per(s.track_sample_sets), per(s.shared_uploads),
        per(s.legacy_updates));
    std::cerr << fmt::format(
        "[GPU-ANIM-PHASE] track_sample={:.3f}ms/frame root_pose={:.3f}ms/frame segment_pose={:.3f}ms/frame "
        "palette_write={:.3f}ms/frame hierarchy_walk={:.3f}ms/frame\n",
        ms(s.track_sample_ns), ms(s.root_pose_ns), ms(s.segment_pose_ns), ms(s.palette_write_ns),
        ms(s.hierarchy_walk_ns));
    probe = {};
}

// Missing resources select simpler paths: no time gives a delta of zero, so poses are solved again
// at the same clip time; no palette config means material uniforms; no pool means that jobs run on
// the calling thread.
void run_gpu_tick(engine::World& world) {
    const auto* time = world.get_resource<engine::Time<>>();
    const float delta = time ? time->delta_secs() : 0.0f;
    auto* pool = world.get_resource_mut_untracked<engine::ComputeTaskPool>();
    const auto* config = world.get_resource<GpuPosePaletteConfig>();
    const GpuPoseSwitches switches =
        gpu_pose_switches_from_env(config ? config->enabled : false, pool ? pool->thread_num() : 0);
    auto& state = world.init_resource<GpuAnimationState>();
    WorkCounters counters;
    tick_thing_gpu_animations(world, delta, switches, state, pool, counters);
    if (switches.probe) report_probe(state.probe, counters, delta);
}

}  // namespace

void tick_thing_gpu_animations_system(engine::World& world) {
    system_probe::profile("gpu_thing_animation", [&] { run_gpu_tick(world); });
}

}  // namespace yeln_client::thing_gpu_animation_system
