/*
 * Solves poses of a small animated asset and compares them with each other and with matrices
 * multiplied out by hand. A pose is reached either in one call or by sampling the tracks first and
 * then resolving the samples, and both routes have to agree, with and without mirroring or
 * prepared tracks. Expected matrices are built as the parent's matrix times the node's own
 * transform. The last tests cover two helpers beside the solver, the clip clock and the inverse
 * bind matrices. Each test builds its own input, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "anim_fixture.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

using namespace yeln_client::thing_gpu_animation_system;
using anim_fixture::expect_near;
using anim_fixture::two_bone_asset;

namespace {

// Takes the two-step route. The same flag goes to the sampling and to the resolving, so a run
// never mixes the two kernels.
std::vector<glm::mat4> sampled_pose(const RuntimeAnimatedThingAsset& a, float t, bool optimized) {
    const auto samples = sample_animated_tracks(a, t, optimized);
    std::vector<glm::mat4> out;
    resolve_gpu_pose_for_nodes_from_samples_into(a, a.nodes, a.static_node_names, samples, out, optimized);
    return out;
}

}  // namespace

TEST(GpuPoseSolver, DirectAndSampledPathsAndBothKernelsAgree) {
    for (bool mirror : {false, true}) {
        for (float t : {0.0f, 0.25f, 0.6f, 1.0f, 3.0f}) {
            auto a = two_bone_asset(mirror);
            std::vector<glm::mat4> direct;
            resolve_gpu_pose(a, t, direct);
            ASSERT_EQ(direct.size(), a.nodes.size());
            const auto debug = sampled_pose(a, t, false);
            const auto optimized = sampled_pose(a, t, true);
            for (std::size_t i = 0; i < direct.size(); ++i) {
                const std::string what = "mirror " + std::to_string(mirror) + " t " + std::to_string(t) + " node " +
                                         std::to_string(i);
                // Exact equality: the direct route must do the same float operations in the same
                // order as the unoptimized kernel. Only the optimized kernel is allowed rounding
                // differences, up to 1e-5.
                EXPECT_EQ(direct[i], debug[i]) << what;
                expect_near(debug[i], optimized[i], 1e-5f, what);
            }
        }
    }
}

TEST(GpuPoseSolver, PreparedTracksGiveTheDecodedTracksPose) {
    for (bool mirror : {false, true}) {
        const auto decoded = two_bone_asset(mirror);
        // The reference must have no prepared tracks, or both sides would sample the same data and
        // their agreement would show nothing.
        ASSERT_EQ(yeln_client::runtime_thing_asset::prepared_tracks_of(decoded), nullptr);
        auto prepared = decoded;
        yeln_client::runtime_thing_asset::bind_animation(prepared);
        ASSERT_NE(yeln_client::runtime_thing_asset::prepared_tracks_of(prepared), nullptr);
        EXPECT_EQ(prepared.binding_indices, decoded.binding_indices);
        for (float t : {0.0f, 0.3f, 0.5f, 0.99f, 1.0f, 3.0f}) {
            const std::string what = "mirror " + std::to_string(mirror) + " t " + std::to_string(t);
            std::vector<glm::mat4> want, got;
            resolve_gpu_pose(decoded, t, want);
            resolve_gpu_pose(prepared, t, got);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) expect_near(got[i], want[i], 1e-6f, what + " direct");
            for (bool optimized : {false, true}) {
                const auto sampled_want = sampled_pose(decoded, t, optimized);
                const auto sampled_got = sampled_pose(prepared, t, optimized);
                for (std::size_t i = 0; i < want.size(); ++i)
                    expect_near(sampled_got[i], sampled_want[i], 1e-6f, what + " sampled");
            }
        }
    }
    // Tracks prepared for another animation are not used.
    auto changed = two_bone_asset();
    yeln_client::runtime_thing_asset::bind_animation(changed);
    // Removing a node after binding makes the prepared tracks disagree with the animation. The
    // lookup then has to give null instead of the stale tracks.
    changed.animation.nodes.pop_back();
    EXPECT_EQ(yeln_client::runtime_thing_asset::prepared_tracks_of(changed), nullptr);
}

TEST(GpuPoseSolver, ComposesParentsAndSamplesTheBoundTracks) {
    const auto a = two_bone_asset();
    std::vector<glm::mat4> pose;
    resolve_gpu_pose(a, 0.5f, pose);
    // Root turned 0.6 rad about z; bone at (1, 0.5, 0.25) in the root's frame, scaled 1.5 in y.
    const glm::mat4 root = glm::rotate(glm::mat4(1.0f), 0.6f, {0, 0, 1});
    expect_near(pose[0], root, 1e-5f, "root");
    // The parent's matrix stands on the left, so the bone's offset turns with the root. The bone
    // has no rotation of its own at this time.
    const glm::mat4 bone = root * glm::translate(glm::mat4(1.0f), {1.0f, 0.5f, 0.25f}) *
                           glm::scale(glm::mat4(1.0f), {1.0f, 1.5f, 1.0f});
    expect_near(pose[1], bone, 1e-5f, "bone");
    // A bound node without tracks keeps its rest transform.
    const glm::mat4 tail =
        bone * glm::translate(glm::mat4(1.0f), {0.5f, 0.0f, 0.0f}) * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    expect_near(pose[3], tail, 1e-5f, "tail");
}

TEST(GpuPoseSolver, MirrorRules) {
    // glm takes w first. These are the cosine and sine of 22.5 degrees, so the rest rotation is 45
    // degrees about y, easy to tell from the sampled turn about z.
    const glm::quat rest_still(0.9238795f, 0.0f, 0.38268343f, 0.0f);
    const glm::quat sampled_still = glm::angleAxis(0.7f, glm::vec3(0, 0, 1));
    for (bool mirror : {false, true}) {
        for (bool unanimated : {false, true}) {
            auto a = two_bone_asset(mirror);
            // Naming the node here takes precedence over its track: the expected rotation switches
            // from the sampled one to the rest one.
            if (unanimated) a.static_node_names = {"still"};
            for (bool optimized : {false, true}) {
                const auto pose = sampled_pose(a, 0.5f, optimized);
                const std::string what = "mirror " + std::to_string(mirror) + " unanimated " +
                                         std::to_string(unanimated) + " optimized " + std::to_string(optimized);
                const float sign = mirror ? -1.0f : 1.0f;
                // Mirroring turns the rotation about z around and negates translation x.
                expect_near(pose[0], glm::rotate(glm::mat4(1.0f), sign * 0.6f, {0, 0, 1}), 1e-5f, what + " root");
                // Multiplying by the parent's inverse leaves the local transform, whose column 3
                // is the translation. The bone sits at x = 1, so mirrored it must be at -1.
                EXPECT_NEAR((glm::inverse(pose[0]) * pose[1])[3].x, sign, 1e-5f) << what;
                // A bound node whose sample has no values takes its rest values, mirrored too.
                EXPECT_NEAR((glm::inverse(pose[1]) * pose[3])[3].x, sign * 0.5f, 1e-5f) << what;
                // An unanimated node keeps its rest rotation and is never mirrored.
                glm::quat want = unanimated ? rest_still : sampled_still;
                // The mirrored quaternion keeps w and x and negates y and z. For the 0.7 rad turn
                // about z this gives -0.7 rad.
                if (!unanimated && mirror) want = glm::quat(want.w, want.x, -want.y, -want.z);
                const glm::mat4 local = glm::inverse(pose[1]) * pose[2];
                // Going through mat3 drops the translation, so only the rotation is compared.
                expect_near(glm::mat4(glm::mat3(local)), glm::mat4(glm::mat3_cast(want)), 1e-5f, what + " still");
            }
        }
    }
}

TEST(GpuPoseSolver, ParentsAfterTheirChildAndUnboundNodesUseIdentityAndRest) {
    auto a = two_bone_asset();
    // Node 0 names node 2, which is resolved after it. Its expected pose is its own rotation
    // alone, so a parent that is not ready counts as identity and node 2's rest offset of (0, 2,
    // 0) must not leak in.
    a.parents = {2, 0, std::nullopt, 7};  // root's parent comes later; the tail's lies outside
    a.binding_indices = {0, std::nullopt, 9, 1};  // bone unbound; still bound past the animations
    std::vector<glm::mat4> pose;
    resolve_gpu_pose(a, 0.5f, pose);
    expect_near(pose[0], glm::rotate(glm::mat4(1.0f), 0.6f, {0, 0, 1}), 1e-5f, "root");
    expect_near(glm::inverse(pose[0]) * pose[1], glm::translate(glm::mat4(1.0f), {1, 0, 0}), 1e-5f, "bone at rest");
    // Binding index 9 has no animation behind it and has to act like no binding, which leaves the
    // rest offset and the 45 degree turn.
    expect_near(pose[2], glm::translate(glm::mat4(1.0f), {0, 2, 0}) * glm::mat4_cast(glm::quat(0.9238795f, 0, 0.38268343f, 0)),
                1e-5f, "still at rest");
    // Compares the whole pose with the two-step route, which also covers the tail, whose parent
    // index 7 lies outside the list.
    EXPECT_EQ(pose, [&] {
        auto out = std::vector<glm::mat4>{};
        resolve_gpu_pose_for_nodes_from_samples_into(a, a.nodes, {}, sample_animated_tracks(a, 0.5f, false), out, false);
        return out;
    }());
}

TEST(GpuPoseSolver, ClipTimeAdvance) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float time, delta, speed, start, end;
        float want_time;
    };
    // Time counts from the clip's start. In the first case 0.9 + 0.1 * 2 = 1.1 wraps by length 1
    // to 0.1. In the second the length is 2, so 0.3 stays and the sample is taken at 2.3.
    // Backwards, 0.1 - 0.2 stays at -0.1. A NaN must not survive into the result, since it would
    // stay in the clock for every later frame.
    const Case cases[] = {
        {"wraps by the clip length", 0.9f, 0.1f, 2.0f, 0.0f, 1.0f, 0.1f},
        {"moves on", 0.2f, 0.1f, 1.0f, 2.0f, 4.0f, 0.3f},
        {"negative speed is not wrapped", 0.1f, 0.1f, -2.0f, 0.0f, 1.0f, -0.1f},
        {"NaN time restarts", nan, 0.1f, 1.0f, 0.0f, 1.0f, 0.1f},
        {"NaN speed stands still", 0.5f, 0.1f, nan, 0.0f, 1.0f, 0.5f},
        {"NaN clip end uses the minimum length", 0.0f, 0.0f, 1.0f, 0.0f, nan, 0.0f},
    };
    for (const Case& c : cases) {
        const ClipStep s = advance_clip_time(c.time, c.delta, c.speed, c.start, c.end);
        EXPECT_NEAR(s.time, c.want_time, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(s.sample_time, c.start + s.time) << c.what;
    }
    // A clip that ends where it starts wraps every frame and stays within its tiny length.
    const ClipStep tiny = advance_clip_time(0.0f, 0.016f, 1.0f, 1.0f, 1.0f);
    EXPECT_LT(tiny.time, 0.00001f);
    EXPECT_GE(tiny.time, 0.0f);
    EXPECT_NEAR(tiny.sample_time, 1.0f, 0.00001f);
}

TEST(GpuPoseSolver, InverseBindsMultiplyWhereTheyExist) {
    std::vector<glm::mat4> pose(3, glm::translate(glm::mat4(1.0f), {1, 2, 3}));
    const std::vector<glm::mat4> binds = {glm::translate(glm::mat4(1.0f), {-1, -2, -3})};
    // Only pose 0 has a bind matrix. The two translations cancel to identity, while poses 1 and 2
    // have none and stay as they were.
    apply_inverse_binds(pose, &binds);
    EXPECT_EQ(pose[0], glm::mat4(1.0f));
    EXPECT_EQ(pose[1], glm::translate(glm::mat4(1.0f), {1, 2, 3}));  // identity beyond the list
    // A null list changes nothing, so pose 0 keeps the identity from the call before.
    apply_inverse_binds(pose, nullptr);
    EXPECT_EQ(pose[0], glm::mat4(1.0f));
}
