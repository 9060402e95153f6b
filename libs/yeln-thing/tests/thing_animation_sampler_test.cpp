#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <yeln_thing/thing_animation_sampler.hpp>

using namespace yeln_thing::thing_animation_sampler;
using yeln_act::DecodedActNodeAnimation;
using yeln_act::DecodedActTrack;
using yeln_thing::types::MaterialTrack1D;
using yeln_thing::types::MaterialTrack2D;
using yeln_thing::types::MaterialTrack4D;

namespace {

DecodedActTrack track(std::vector<float> times, std::vector<float> values, std::size_t components) {
    return {std::move(times), std::move(values), components};
}

void expect_near(std::span<const float> got, std::span<const float> want, float eps = 1e-5f) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], eps) << "component " << i;
}

constexpr float PI = std::numbers::pi_v<float>;

}  // namespace

TEST(NodeTrackSampling, VectorTracks) {
    const std::optional<DecodedActTrack> t = track({0, 1}, {0, 0, 0, 2, 4, 6}, 3);
    const struct {
        float time;
        Vec3 want;
    } cases[] = {{0.25f, {0.5f, 1, 1.5f}}, {-1, {0, 0, 0}}, {5, {2, 4, 6}}, {1, {2, 4, 6}}};
    for (const auto& c : cases) expect_near(sample_vector_track(t, c.time, {9, 9, 9}), c.want);
    expect_near(sample_vector_track(std::nullopt, 0.5f, {9, 8, 7}), Vec3{9, 8, 7});
    expect_near(sample_vector_track(track({}, {}, 3), 0.5f, {9, 8, 7}), Vec3{9, 8, 7});
    // Equal key times: fraction 0, so the earlier key.
    expect_near(sample_vector_track(track({0, 1, 1, 2}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}, 3), 1.0f - 1e-7f, {}),
                Vec3{1, 1, 1}, 1e-4f);
    expect_near(sample_vector_track(track({0, 1, 1, 2}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}, 3), 1.5f, {}), Vec3{5.5f, 5.5f, 5.5f});
}

TEST(NodeTrackSampling, QuaternionTracksNegateWAndSlerp) {
    expect_near(sample_quaternion_track(track({0}, {0, 0, 0, 1}, 4), 3), Quat{0, 0, 0, -1});
    expect_near(sample_quaternion_track(std::nullopt, 3), Quat{0, 0, 0, 1});
    // The same rotation stored with both signs: no turn in between.
    expect_near(sample_quaternion_track(track({0, 1}, {0, 0, 0, 1, 0, 0, 0, -1}, 4), 0.5f), Quat{0, 0, 0, -1});
    // Keys are normalised: a stored (0, 0, 0, 2) is the identity too.
    expect_near(sample_quaternion_track(track({0}, {0, 0, 0, 2}, 4), 0), Quat{0, 0, 0, -1});

    // Half way from no turn to a half turn about y (stored w negated: (0, 1, 0, -0) and (0, 0, 0, -1)).
    const auto half = sample_quaternion_track(track({0, 2}, {0, 0, 0, -1, 0, 1, 0, 0}, 4), 1);
    const float s = std::sqrt(0.5f);
    expect_near(half, Quat{0, s, 0, s});
    // The shorter arc: the second key is flipped when the dot product is negative.
    // Read as (0, -0.6, 0, -0.8): flipped to (0, 0.6, 0, 0.8) before the slerp.
    const auto shorter = sample_quaternion_track(track({0, 2}, {0, 0, 0, -1, 0, -0.6f, 0, 0.8f}, 4), 1);
    expect_near(shorter, Quat{0, 0.316228f, 0, 0.948683f});
}

TEST(NodeTrackSampling, BindingsAndSamples) {
    std::vector<yeln_thing::node_tree::DecodedThingNode> nodes(3);
    nodes[0].name = "Root";
    nodes[1].name = "Arm";
    nodes[1].translation = {1, 2, 3};
    nodes[2].name = "Arm";
    nodes[2].translation = {7, 7, 7};
    std::vector<DecodedActNodeAnimation> animations(3);
    animations[0].name = "Arm";
    animations[0].position = track({0, 1}, {0, 0, 0, 2, 2, 2}, 3);
    animations[0].scale = track({}, {}, 3);
    animations[1].name = "Leg";
    animations[2].name = "Root";
    animations[2].rotation = track({0}, {0, 0, 0, 1}, 4);

    const auto bindings = build_animation_bindings(nodes, animations);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].node_name, "Arm");
    EXPECT_EQ(bindings[0].rest_translation, (Vec3{1, 2, 3}));  // the first node of the name
    EXPECT_TRUE(bindings[0].position);
    EXPECT_EQ(bindings[1].node_name, "Root");
    EXPECT_TRUE(build_animation_bindings({}, animations).empty());

    const auto samples = sample_animated_node_tracks(animations, 0.5f);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_TRUE(samples[0].sampled);
    ASSERT_TRUE(samples[0].translation);
    expect_near(*samples[0].translation, Vec3{1, 1, 1});
    EXPECT_FALSE(samples[0].scale);  // empty track
    EXPECT_FALSE(samples[1].translation || samples[1].rotation || samples[1].scale);
    ASSERT_TRUE(samples[2].rotation);
    expect_near(*samples[2].rotation, Quat{0, 0, 0, -1});
}

TEST(PoseSolver, HierarchyRestPoseAndMirroring) {
    const float s = std::sqrt(0.5f);
    std::vector<RuntimePoseNode> nodes(3);
    nodes[0].name = "Root";
    nodes[0].translation = {10, 0, 0};
    nodes[1].name = "Arm";
    nodes[1].translation = {1, 0, 0};
    nodes[2].name = "Hand";
    nodes[2].translation = {0, 5, 0};
    const std::vector<std::optional<std::size_t>> parents = {std::nullopt, 0, 1};
    const std::vector<std::optional<std::size_t>> sample_of = {0, 1, 2};
    std::vector<NodeTrackSample> samples(3);
    samples[0].rotation = Quat{0, 0, s, s};  // quarter turn about z
    samples[0].sampled = true;
    samples[1].translation = Vec3{2, 0, 0};
    samples[1].sampled = true;
    samples[2].translation = Vec3{0, 9, 0};
    samples[2].sampled = true;
    const std::vector<std::string> rest_names = {"Hand"};

    std::vector<Mat4> out(3);
    resolve_pose_from_samples(nodes, parents, sample_of, rest_names, samples, false, out);
    // Root at (10, 0, 0) turned a quarter: the arm's (2, 0, 0) points along +y.
    expect_near(std::span(out[1]).subspan(12, 3), std::array<float, 3>{10, 2, 0});
    // The hand keeps its rest offset (0, 5, 0), turned to −x.
    expect_near(std::span(out[2]).subspan(12, 3), std::array<float, 3>{5, 2, 0});

    resolve_pose_from_samples(nodes, parents, sample_of, rest_names, samples, true, out);
    // Mirrored: root at (−10, 0, 0) turned the other way; arm (−2, 0, 0) turned to +y.
    expect_near(std::span(out[0]).subspan(12, 3), std::array<float, 3>{-10, 0, 0});
    expect_near(std::span(out[1]).subspan(12, 3), std::array<float, 3>{-10, 2, 0});

    // Out-of-range indices fall back to the rest pose and the identity parent.
    const std::vector<std::optional<std::size_t>> bad = {7, 9, std::nullopt};
    resolve_pose_from_samples(nodes, bad, bad, {}, samples, true, out);
    expect_near(std::span(out[0]).subspan(12, 3), std::array<float, 3>{10, 0, 0});
    expect_near(std::span(out[1]).subspan(12, 3), std::array<float, 3>{1, 0, 0});

    std::vector<Mat4> inverse = {IDENTITY_MAT4};
    Mat4 shift = IDENTITY_MAT4;
    shift[12] = -1;
    inverse[0] = shift;
    apply_inverse_bind_matrices(out, inverse);
    EXPECT_NEAR(out[0][12], 9.0f, 1e-5f);
    EXPECT_NEAR(out[1][12], 1.0f, 1e-5f);  // no inverse: unchanged
}

TEST(PoseSolver, MirrorQuaternion) {
    expect_near(mirror_quaternion_across_x({1, 2, 3, 4}), Quat{1 / std::sqrt(30.0f), -2 / std::sqrt(30.0f),
                                                             -3 / std::sqrt(30.0f), 4 / std::sqrt(30.0f)});
}

TEST(MaterialTracks, LoopingPeriods) {
    const MaterialTrack1D closed{{0, 2}, {0, 2 * PI}};
    EXPECT_NEAR(sample_material_track_1d(closed, 3, 0), PI, 1e-5f);
    const MaterialTrack1D open{{0, 2}, {0, 1}};
    EXPECT_NEAR(sample_material_track_1d(open, 3, 0), 0.5f, 1e-6f);   // on the step back to the first key
    EXPECT_NEAR(sample_material_track_1d(open, -0.5f, 0), 0.25f, 1e-6f);  // u = 3.5
    EXPECT_NEAR(sample_material_track_1d(open, 5, 0), 0.5f, 1e-6f);   // u = 1
    const MaterialTrack1D short_open{{0, 0.25f}, {0, 1}};
    EXPECT_NEAR(sample_material_track_1d(short_open, 0.625f, 0), 0.5f, 1e-6f);  // period 1.0, not 0.5
    EXPECT_NEAR(sample_material_track_1d(short_open, 1.125f, 0), 0.5f, 1e-6f);

    const MaterialTrack2D repeats{{0, 4}, {0, 0, 1, -2}};  // whole texture repeats: closed
    expect_near(sample_material_track_2d(repeats, 5, {0, 0}), std::array<float, 2>{0.25f, -0.5f});
    const MaterialTrack4D colour{{0, 4}, {1, 0, 0, 1, 1, 0, 0, 1.00005f}};
    expect_near(sample_material_track_4d(colour, 4), std::array<float, 4>{1, 0, 0, 1});  // period 4: back at the start
    const MaterialTrack4D fade{{0, 4}, {1, 1, 1, 1, 1, 1, 1, 0}};
    expect_near(sample_material_track_4d(fade, 4), std::array<float, 4>{1, 1, 1, 0});  // open: period 8
    expect_near(sample_material_track_4d(fade, 6), std::array<float, 4>{1, 1, 1, 0.5f});
}

TEST(MaterialTracks, ClampedEmptyAndSingle) {
    const MaterialTrack1D open{{0, 2}, {0, 1}};
    EXPECT_EQ(sample_material_track_1d_clamped(open, 3, 0), 1.0f);
    EXPECT_EQ(sample_material_track_1d_clamped(open, -3, 0), 0.0f);
    EXPECT_NEAR(sample_material_track_1d_clamped(open, 0.5f, 0), 0.25f, 1e-6f);
    EXPECT_EQ(sample_material_track_1d_impl(open, 3, 0, false), sample_material_track_1d_clamped(open, 3, 0));
    expect_near(sample_material_track_2d_clamped(MaterialTrack2D{{0, 1}, {0, 0, 2, 4}}, 0.5f, {}), std::array<float, 2>{1, 2});

    EXPECT_EQ(sample_material_track_1d(MaterialTrack1D{{}, {}}, 1, 7), 7.0f);
    EXPECT_EQ(sample_material_track_1d(MaterialTrack1D{{0}, {}}, 1, 7), 7.0f);
    expect_near(sample_material_track_2d(MaterialTrack2D{{0}, {1}}, 1, {5, 6}), std::array<float, 2>{5, 6});
    expect_near(sample_material_track_4d_clamped(MaterialTrack4D{{0}, {1, 2, 3}}, 1), std::array<float, 4>{1, 1, 1, 1});
    expect_near(sample_material_track_4d(MaterialTrack4D{{0}, {1, 2, 3, 4}}, 99), std::array<float, 4>{1, 2, 3, 4});
    // Fewer values than keys: the missing ones repeat the last whole key.
    EXPECT_EQ(sample_material_track_1d(MaterialTrack1D{{0, 1, 2}, {3}}, 1.5f, 0), 3.0f);
}

TEST(MaterialTracks, TextureTransformAndMinimumAlpha) {
    yeln_thing::types::DecodedThingMaterialAnimation offset;
    offset.uv_offset = MaterialTrack2D{{0}, {0.25f, 0.5f}};
    expect_near(compute_d3d_texture_transform(offset, 0), D3dTextureTransform{1, 0, -0.25f, 0, 1, 0.5f});

    yeln_thing::types::DecodedThingMaterialAnimation rotation;
    rotation.uv_rotation = MaterialTrack1D{{0}, {PI / 2}};
    expect_near(compute_d3d_texture_transform(rotation, 0), D3dTextureTransform{0, 1, 1, -1, 0, 0});

    yeln_thing::types::DecodedThingMaterialAnimation scale;
    scale.uv_scale = MaterialTrack2D{{0}, {2, 4}};
    expect_near(compute_d3d_texture_transform_clamped(scale, 0), D3dTextureTransform{2, 0, -0.5f, 0, 4, -1.5f});

    yeln_thing::types::DecodedThingMaterialAnimation scroll;
    scroll.uv_offset = MaterialTrack2D{{0, 10}, {0, 0, 1, 0}};
    expect_near(compute_d3d_texture_transform_clamped(scroll, 20), D3dTextureTransform{1, 0, -1, 0, 1, 0});
    expect_near(compute_d3d_texture_transform_impl(scroll, 20, true), D3dTextureTransform{1, 0, 0, 0, 1, 0});

    yeln_thing::types::DecodedThingMaterialAnimation alpha;
    EXPECT_FALSE(get_material_minimum_alpha(alpha));
    alpha.color = MaterialTrack4D{{0}, {1, 1, 1}};
    EXPECT_FALSE(get_material_minimum_alpha(alpha));
    alpha.color = MaterialTrack4D{{0, 1, 2}, {1, 1, 1, 0.8f, 1, 1, 1, 1.2f, 0, 0, 0, std::nanf("")}};
    EXPECT_EQ(get_material_minimum_alpha(alpha), 0.8f);
    alpha.color = MaterialTrack4D{{0}, {1, 1, 1, 1.5f}};
    EXPECT_EQ(get_material_minimum_alpha(alpha), 1.0f);
}
