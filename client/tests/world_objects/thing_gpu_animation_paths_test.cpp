/*
 * Runs the GPU animation tick through its legacy, shared sequential and shared parallel paths and
 * checks that they draw with the same palettes. Each PathWorld is built from the same recipe, so
 * separate worlds can be compared segment by segment after one frame. Work counters show that the
 * intended path ran, since matching palettes alone would not prove it. Further tests cover roots
 * that must not advance, materials without a usable slot, and the cutting and padding of palettes.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/ecs/world.hpp>
#include <engine/render/material.hpp>
#include <engine/tasks/task_pool.hpp>
#include <engine/transform/transform.hpp>

#include "anim_fixture.hpp"
#include "world_objects/gpu_pose_palette.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

using namespace yeln_client::thing_gpu_animation_system;
using namespace yeln_client::gpu_pose_palette;
using anim_fixture::two_bone_asset;

namespace {

// Seven roots, each with segments of every kind: the root pose, a skinned
// group with its own nodes and inverse binds, one without its own binds,
// one nested deeper, and a nested instance that the walk must leave alone.
struct PathWorld {
    engine::World world;
    std::vector<engine::Entity> roots;
    // Three ids per root, 21 in total. Results of two worlds are compared by position in this
    // list, so both must fill it in the same order.
    std::vector<MaterialId> segments;  // in walk order
    // Overwritten for each root, so after construction it names the nested segment of the last
    // one.
    MaterialId nested_material;

    explicit PathWorld(bool shared) {
        auto& assets = world.init_resource<yeln_client::runtime_thing_asset::RuntimeAssetStore>();
        auto& materials = world.init_resource<MaterialStore>();
        auto& registry = world.init_resource<GpuPosePaletteRegistry>();
        auto& buffers = world.init_resource<engine::Assets<engine::ShaderStorageBuffer>>();
        const GpuPosePaletteBuffer buffer{buffers.add(engine::ShaderStorageBuffer{})};
        const auto asset = assets.add(two_bone_asset(true));
        for (int r = 0; r < 7; ++r) {
            // Start times and the last value differ by root, for example 0.3 and 1.75 for root 3.
            // Roots therefore hold different poses, and a palette written to the wrong root's
            // segment would show up in the comparisons.
            const auto root = world.spawn(AnimatedThingInstance{asset, "TWO_BONE", 0.1f * r, 1.0f + 0.25f * r},
                                          AnimatedThingPose{}, engine::InheritedVisibility{true});
            roots.push_back(root);
            // Adds a fresh material for each segment, so no two segments share a pose or a
            // binding. Returns the entity, for nesting further segments, and the material id, for
            // looking up the result.
            auto segment = [&](engine::Entity parent, std::optional<MeshGroupMarker> marker) {
                const auto h = materials.add(GpuAnimatedThingMaterial{});
                const auto e = world.spawn(engine::MeshMaterial3d<GpuAnimatedThingMaterial>{h});
                if (marker) world.insert(e, std::move(*marker));
                world.set_parent(e, parent);
                return std::pair{e, h.id()};
            };
            auto [plain, plain_id] = segment(root, std::nullopt);
            MeshGroupMarker own;
            own.skinned = true;
            // The names are in an order of the group's own, and the single inverse bind below is
            // shorter than this list of three.
            own.nodes = std::vector<RuntimePoseNode>{{.name = "bone"}, {.name = "root"}, {.name = "tail"}};
            own.inverse_bind_matrices = std::vector<glm::mat4>{glm::translate(glm::mat4(1.0f), {0, -1, 0})};
            own.static_node_names = {"root"};
            auto [own_e, own_id] = segment(root, own);
            MeshGroupMarker asset_binds;
            // Marked as skinned but given neither nodes nor inverse binds, in contrast to the
            // group above.
            asset_binds.skinned = true;
            auto [deep, deep_id] = segment(plain, asset_binds);
            // Creation order is plain, own, deep, but a depth-first walk meets the deep segment
            // first because it hangs below the plain one.
            segments.insert(segments.end(), {plain_id, deep_id, own_id});
            // Carries an AnimatedThingPose and no AnimatedThingInstance, so it is not counted as
            // an animated root itself, yet the walk from the outer root has to stop here.
            const auto nested = world.spawn(AnimatedThingPose{});
            world.set_parent(nested, root);
            nested_material = segment(nested, std::nullopt).second;
            (void)own_e;
            (void)deep;
        }
        // Comes after the loop because slots are assigned to the materials in the store, which
        // must all exist by then.
        assign_palette_slots(GpuPosePaletteConfig{shared}, buffer, registry, materials);
        materials.update();
    }

    // The palette each segment would draw with.
    std::vector<GpuPoseUniform> palettes() {
        auto& materials = *world.get_resource_mut_untracked<MaterialStore>();
        auto& registry = *world.get_resource_mut_untracked<GpuPosePaletteRegistry>();
        std::vector<GpuPoseUniform> out;
        for (const auto id : segments) {
            const auto* m = materials.get(id);
            out.push_back(m->pose_palette_binding.shared_buffer_enabled ? registry.palette(m->pose_palette_binding.slot)
                                                                         : m->pose);
        }
        return out;
    }

    // Runs one step of 0.05 with fresh counters, so the expected counts are those of a single
    // frame. The state belongs to the caller, who can inspect its scratch buffers afterwards.
    WorkCounters frame(const GpuPoseSwitches& s, engine::ComputeTaskPool* pool, GpuAnimationState& state) {
        WorkCounters c;
        tick_thing_gpu_animations(world, 0.05f, s, state, pool, c);
        return c;
    }
};

}  // namespace

// The legacy result is the reference for the sequential shared path, and the sequential result is
// then the reference for the parallel one. The whole chain runs with `optimized` off and on.
TEST(GpuPosePaths, LegacySequentialAndParallelGiveIdenticalPalettes) {
    for (bool optimized : {false, true}) {
        PathWorld legacy(false);
        GpuAnimationState legacy_state;
        const WorkCounters lc = legacy.frame({.shared = false, .optimized = optimized}, nullptr, legacy_state);
        EXPECT_EQ(lc.roots, 7u);
        // 7 roots with 3 segments each give 21 updates. The 7 separate pose solves match the one
        // group per root that lists its own nodes.
        EXPECT_EQ(lc.legacy_updates, 21u);
        EXPECT_EQ(lc.segment_pose_solves, 7u);
        const auto want = legacy.palettes();
        // The nested instance's segment is left to that instance.
        EXPECT_EQ(legacy.world.get_resource<MaterialStore>()->get(legacy.nested_material)->pose, GpuPoseUniform{});
        // Guards the comparisons below: if nothing had been written, default palettes would equal
        // each other and the test would still pass.
        EXPECT_NE(want[0], GpuPoseUniform{});

        PathWorld sequential(true);
        GpuAnimationState seq_state;
        const WorkCounters sc = sequential.frame({.shared = true, .parallel = false, .optimized = optimized}, nullptr,
                                                 seq_state);
        EXPECT_EQ(sc.shared_uploads, 21u);
        EXPECT_EQ(sc.legacy_updates, 0u);
        // Tracks are sampled once per root, not once per segment, hence 7 and not 21.
        EXPECT_EQ(sc.track_sample_sets, 7u);
        const auto seq = sequential.palettes();
        ASSERT_EQ(seq.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            // Without `optimized` the shared path must match the legacy one exactly. With it, each
            // matrix may differ by up to 1e-5.
            if (!optimized) {
                EXPECT_EQ(seq[i], want[i]) << "segment " << i;
            } else {
                for (std::size_t j = 0; j < PALETTE_MATRICES; ++j)
                    anim_fixture::expect_near(seq[i].matrices[j], want[i].matrices[j], 1e-5f);
            }
        }
        // Covers a single thread, fewer threads than roots, and one thread per root. The
        // comparison with the sequential palettes is exact in both modes, so the number of threads
        // may not change a result.
        for (std::size_t threads : {1u, 2u, 7u}) {
            PathWorld parallel(true);
            engine::ComputeTaskPool pool(threads);
            GpuAnimationState state;
            const WorkCounters pc =
                parallel.frame({.shared = true, .parallel = true, .optimized = optimized}, &pool, state);
            EXPECT_EQ(pc.materials, 21u);
            EXPECT_EQ(pc.shared_uploads, 21u);
            EXPECT_EQ(pc.segment_pose_solves, 7u);
            EXPECT_EQ(parallel.palettes(), seq) << threads << " threads";
            // Palettes alone would not show a clock that was left behind, so the stored time of
            // one root is compared as well.
            EXPECT_EQ(parallel.world.get<AnimatedThingInstance>(parallel.roots[3])->time,
                      sequential.world.get<AnimatedThingInstance>(sequential.roots[3])->time);
            // At least one scratch buffer for each of the 21 segments.
            EXPECT_GE(state.scratch.buffers.size(), 21u);
        }
    }
}

// Eight roots exist once the childless one is added. The hidden, the childless and the unloaded
// one drop out, which leaves the 5 that are counted, and those three must keep their start times.
TEST(GpuPosePaths, HiddenChildlessAndUnloadedRootsKeepTheirTime) {
    PathWorld w(true);
    auto& assets = *w.world.get_resource_mut_untracked<yeln_client::runtime_thing_asset::RuntimeAssetStore>();
    const auto loaded = w.world.get<AnimatedThingInstance>(w.roots[0])->asset;
    w.world.insert(w.roots[1], engine::InheritedVisibility{false});
    const auto childless = w.world.spawn(AnimatedThingInstance{loaded, "TWO_BONE", 0.3f, 1.0f}, AnimatedThingPose{},
                                         engine::InheritedVisibility{true});
    // A reserved handle has no asset behind it. The insert replaces the root's instance, so its
    // start time is now 0.3 and no longer 0.2.
    w.world.insert(w.roots[2], AnimatedThingInstance{assets.reserve_handle(), "MISSING", 0.3f, 1.0f});
    GpuAnimationState state;
    const WorkCounters c = w.frame({.shared = true, .parallel = false}, nullptr, state);
    EXPECT_EQ(c.roots, 5u);
    EXPECT_FLOAT_EQ(w.world.get<AnimatedThingInstance>(w.roots[1])->time, 0.1f);
    EXPECT_FLOAT_EQ(w.world.get<AnimatedThingInstance>(childless)->time, 0.3f);
    EXPECT_FLOAT_EQ(w.world.get<AnimatedThingInstance>(w.roots[2])->time, 0.3f);
    // Control case: this root started at 0 and did advance by the step of 0.05, so the frame
    // really ran.
    EXPECT_FLOAT_EQ(w.world.get<AnimatedThingInstance>(w.roots[0])->time, 0.05f);
}

TEST(GpuPosePaths, SlotlessMaterialsFallBackToTheirOwnUniform) {
    PathWorld w(true);
    auto& materials = *w.world.get_resource_mut_untracked<MaterialStore>();
    // Both materials keep the shared flag set, so the slot alone must send them to their own
    // uniform: one has the NO_SLOT marker, the other a number the registry does not hold. The
    // remaining 21 - 2 = 19 still go to the shared buffer.
    materials.get_mut(w.segments[0])->pose_palette_binding = {NO_SLOT, 1};
    materials.get_mut(w.segments[1])->pose_palette_binding = {5000, 1};
    GpuAnimationState state;
    engine::ComputeTaskPool pool(2);
    const WorkCounters c = w.frame({.shared = true, .parallel = true}, &pool, state);
    EXPECT_EQ(c.legacy_updates, 2u);
    EXPECT_EQ(c.shared_uploads, 19u);
    // The fallback has to write a real pose. The counter alone would not show a uniform left at
    // its default.
    EXPECT_NE(materials.get(w.segments[0])->pose, GpuPoseUniform{});
    EXPECT_NE(materials.get(w.segments[1])->pose, GpuPoseUniform{});
}

TEST(GpuPosePalettes, PaletteLengthsAreCutAndPadded) {
    // 200 matrices are more than a palette holds. Index 191 is the last one kept.
    std::vector<glm::mat4> many(200, glm::translate(glm::mat4(1.0f), {1, 0, 0}));
    const GpuPoseUniform full = full_palette(many);
    EXPECT_EQ(full.matrices[191], many[0]);
    std::vector<glm::mat4> few(10, glm::translate(glm::mat4(1.0f), {0, 1, 0}));
    const GpuPoseUniform padded = full_palette(few);
    EXPECT_EQ(padded.matrices[9], few[0]);
    // Ten matrices fill indices 0 to 9, and from index 10 on the palette is padded with identity.
    EXPECT_EQ(padded.matrices[10], glm::mat4(1.0f));
    GpuPoseUniform slot = full;
    // Unlike full_palette(), this overwrites only as many matrices as it is given. The slot starts
    // out full, so old content from index 10 on can be told apart from padding.
    write_palette_prefix(slot, few);
    EXPECT_EQ(slot.matrices[9], few[0]);
    EXPECT_EQ(slot.matrices[10], many[0]);  // the rest of a slot stays
}
