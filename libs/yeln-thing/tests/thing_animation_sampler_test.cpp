/*
 * Checks sampling from decoded tracks through to finished poses. Node tracks are first sampled
 * directly against worked numbers, then samples are combined into matrices by the pose solver, and
 * material tracks are tested looping and clamped. The prepared-clip tests come last and use the
 * direct samplers as their reference, so an error in those would weaken both. Throughout, file
 * quaternions store w negated, and sampling turns the sign back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <yeln_fixture/act.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

using namespace yeln_thing::thing_animation_sampler;
using yeln_act::DecodedActNodeAnimation;
using yeln_act::DecodedActTrack;
using yeln_thing::types::MaterialTrack1D;
using yeln_thing::types::MaterialTrack2D;
using yeln_thing::types::MaterialTrack4D;

namespace {

// The number of whole keys follows from the values divided by the components, not from the times.
// Several tests make the two disagree on purpose.
DecodedActTrack track(std::vector<float> times, std::vector<float> values, std::size_t components) {
    return {std::move(times), std::move(values), components};
}

void expect_near(std::span<const float> got, std::span<const float> want, float eps = 1e-5f) {
    // A failed ASSERT returns from this helper before the loop could index past the shorter span;
    // the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], eps) << "component " << i;
}

constexpr float PI = std::numbers::pi_v<float>;

}  // namespace

TEST(NodeTrackSampling, VectorTracks) {
    // At 0.25 the result is a quarter of the way from (0, 0, 0) to (2, 4, 6). Times before the
    // first key or after the last hold that key, and a result of 9s would mean that the fallback
    // was used by mistake.
    const std::optional<DecodedActTrack> t = track({0, 1}, {0, 0, 0, 2, 4, 6}, 3);
    const struct {
        float time;
        Vec3 want;
    } cases[] = {{0.25f, {0.5f, 1, 1.5f}}, {-1, {0, 0, 0}}, {5, {2, 4, 6}}, {1, {2, 4, 6}}};
    for (const auto& c : cases) expect_near(sample_vector_track(t, c.time, {9, 9, 9}), c.want);
    // A missing track and a track without keys both return the caller's fallback.
    expect_near(sample_vector_track(std::nullopt, 0.5f, {9, 8, 7}), Vec3{9, 8, 7});
    expect_near(sample_vector_track(track({}, {}, 3), 0.5f, {9, 8, 7}), Vec3{9, 8, 7});
    // Equal key times: fraction 0, so the earlier key.
    expect_near(sample_vector_track(track({0, 1, 1, 2}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}, 3), 1.0f - 1e-7f, {}),
                Vec3{1, 1, 1}, 1e-4f);
    // Past the doubled time the later of the two keys counts: half way from 5 to 6 is 5.5, whereas
    // starting from the earlier key would give 3.5.
    expect_near(sample_vector_track(track({0, 1, 1, 2}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}, 3), 1.5f, {}), Vec3{5.5f, 5.5f, 5.5f});
}

TEST(NodeTrackSampling, QuaternionTracksNegateWAndSlerp) {
    // A single key holds at any time, here 3. Its stored w of 1 is read as −1, while a missing
    // track gives the plain identity with w = 1. Both mean no rotation, but the signs differ.
    expect_near(sample_quaternion_track(track({0}, {0, 0, 0, 1}, 4), 3), Quat{0, 0, 0, -1});
    expect_near(sample_quaternion_track(std::nullopt, 3), Quat{0, 0, 0, 1});
    // The same rotation stored with both signs: no turn in between.
    expect_near(sample_quaternion_track(track({0, 1}, {0, 0, 0, 1, 0, 0, 0, -1}, 4), 0.5f), Quat{0, 0, 0, -1});
    // Keys are normalised: a stored (0, 0, 0, 2) is the identity too.
    expect_near(sample_quaternion_track(track({0}, {0, 0, 0, 2}, 4), 0), Quat{0, 0, 0, -1});

    // Half way from no turn to a half turn about y (stored w negated: (0, 1, 0, -0) and (0, 0, 0, -1)).
    const auto half = sample_quaternion_track(track({0, 2}, {0, 0, 0, -1, 0, 1, 0, 0}, 4), 1);
    // A half turn has a half-angle of 90°, so the midpoint lies at 45°, where sine and cosine are
    // both √0.5.
    const float s = std::sqrt(0.5f);
    expect_near(half, Quat{0, s, 0, s});
    // The shorter arc: the second key is flipped when the dot product is negative.
    // Read as (0, -0.6, 0, -0.8): flipped to (0, 0.6, 0, 0.8) before the slerp.
    const auto shorter = sample_quaternion_track(track({0, 2}, {0, 0, 0, -1, 0, -0.6f, 0, 0.8f}, 4), 1);
    // After the flip, (0, 0.6, 0, 0.8) has a half-angle of 36.87°. Half of it is 18.43°, with sine
    // 0.316228 and cosine 0.948683.
    expect_near(shorter, Quat{0, 0.316228f, 0, 0.948683f});
}

TEST(NodeTrackSampling, BindingsAndSamples) {
    std::vector<yeln_thing::node_tree::DecodedThingNode> nodes(3);
    nodes[0].name = "Root";
    nodes[1].name = "Arm";
    nodes[1].translation = {1, 2, 3};
    nodes[2].name = "Arm";
    nodes[2].translation = {7, 7, 7};
    // "Leg" has no node and "Arm" has two, so the bindings have to drop one name and choose
    // between two nodes for another.
    std::vector<DecodedActNodeAnimation> animations(3);
    animations[0].name = "Arm";
    animations[0].position = track({0, 1}, {0, 0, 0, 2, 2, 2}, 3);
    animations[0].scale = track({}, {}, 3);
    animations[1].name = "Leg";
    animations[2].name = "Root";
    animations[2].rotation = track({0}, {0, 0, 0, 1}, 4);

    const auto bindings = build_animation_bindings(nodes, animations);
    // "Leg" is dropped, and the rest keep the order of the animations, Arm before Root, although
    // the nodes are listed the other way round.
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].node_name, "Arm");
    EXPECT_EQ(bindings[0].rest_translation, (Vec3{1, 2, 3}));  // the first node of the name
    EXPECT_TRUE(bindings[0].position);
    EXPECT_EQ(bindings[1].node_name, "Root");
    EXPECT_TRUE(build_animation_bindings({}, animations).empty());

    // Samples, unlike bindings, come one for each animation, "Leg" included, so they are indexed
    // by animation.
    const auto samples = sample_animated_node_tracks(animations, 0.5f);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_TRUE(samples[0].sampled);
    ASSERT_TRUE(samples[0].translation);
    expect_near(*samples[0].translation, Vec3{1, 1, 1});
    // A track without keys leaves the value unset, so that the pose solver can tell "no sample"
    // from a sampled value.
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
    // Both lists run parallel to the nodes: one gives the node's parent, the other its sample.
    // Parents come before their children here.
    const std::vector<std::optional<std::size_t>> parents = {std::nullopt, 0, 1};
    const std::vector<std::optional<std::size_t>> sample_of = {0, 1, 2};
    std::vector<NodeTrackSample> samples(3);
    samples[0].rotation = Quat{0, 0, s, s};  // quarter turn about z
    samples[0].sampled = true;
    samples[1].translation = Vec3{2, 0, 0};
    samples[1].sampled = true;
    // The 9 differs from the rest offset of 5, so the hand's position shows which of the two was
    // used once "Hand" is in rest_names.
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
    // Mirroring turns the rotation (0, 0, s, s) into (0, 0, −s, s), a quarter turn the other way,
    // which takes (−2, 0, 0) to (0, 2, 0). The arm therefore ends up at the same height as before,
    // with the root's x negated.
    expect_near(std::span(out[1]).subspan(12, 3), std::array<float, 3>{-10, 2, 0});

    // Out-of-range indices fall back to the rest pose and the identity parent.
    const std::vector<std::optional<std::size_t>> bad = {7, 9, std::nullopt};
    // The same list serves as parents and as sample indices; 7 and 9 lie outside the three
    // entries. Although mirroring is on, x stays at +10: a node without a sample keeps its own
    // pose unmirrored. The root in the previous call did have a sample, if only a rotation, and so
    // its node translation was mirrored.
    resolve_pose_from_samples(nodes, bad, bad, {}, samples, true, out);
    expect_near(std::span(out[0]).subspan(12, 3), std::array<float, 3>{10, 0, 0});
    expect_near(std::span(out[1]).subspan(12, 3), std::array<float, 3>{1, 0, 0});

    // One inverse for three poses: the list may be shorter than the poses.
    std::vector<Mat4> inverse = {IDENTITY_MAT4};
    Mat4 shift = IDENTITY_MAT4;
    // Element 12 is the x translation, so the first pose moves from 10 to 9.
    shift[12] = -1;
    inverse[0] = shift;
    apply_inverse_bind_matrices(out, inverse);
    EXPECT_NEAR(out[0][12], 9.0f, 1e-5f);
    EXPECT_NEAR(out[1][12], 1.0f, 1e-5f);  // no inverse: unchanged
}

TEST(PoseSolver, MirrorQuaternion) {
    // Mirroring across x keeps x and w and negates y and z. The result is also normalised: 1 + 4 +
    // 9 + 16 = 30, hence the division by √30.
    expect_near(mirror_quaternion_across_x({1, 2, 3, 4}), Quat{1 / std::sqrt(30.0f), -2 / std::sqrt(30.0f),
                                                             -3 / std::sqrt(30.0f), 4 / std::sqrt(30.0f)});
}

TEST(MaterialTracks, LoopingPeriods) {
    // The ends 0 and 2π are the same angle, so the track counts as closed and repeats every 2.
    // Time 3 falls on 1, half way, which gives π.
    const MaterialTrack1D closed{{0, 2}, {0, 2 * PI}};
    EXPECT_NEAR(sample_material_track_1d(closed, 3, 0), PI, 1e-5f);
    // The ends differ, so the track is open: after the last key it takes another 2 to return to
    // the first value, a period of 4. Time 3 is half way back, and −0.5 wraps to 3.5, three
    // quarters of the way back.
    const MaterialTrack1D open{{0, 2}, {0, 1}};
    EXPECT_NEAR(sample_material_track_1d(open, 3, 0), 0.5f, 1e-6f);   // on the step back to the first key
    EXPECT_NEAR(sample_material_track_1d(open, -0.5f, 0), 0.25f, 1e-6f);  // u = 3.5
    EXPECT_NEAR(sample_material_track_1d(open, 5, 0), 0.5f, 1e-6f);   // u = 1
    // Here the way back is stretched until the period reaches 1.0, so it lasts 0.75. At 0.625 it
    // is half done: (0.625 − 0.25) / 0.75 = 0.5. Time 1.125 wraps to 0.125, half way up to the
    // second key.
    const MaterialTrack1D short_open{{0, 0.25f}, {0, 1}};
    EXPECT_NEAR(sample_material_track_1d(short_open, 0.625f, 0), 0.5f, 1e-6f);  // period 1.0, not 0.5
    EXPECT_NEAR(sample_material_track_1d(short_open, 1.125f, 0), 0.5f, 1e-6f);

    // The offset changes by 1 and −2, both whole numbers, so the texture looks the same at either
    // end and no step back is needed. Time 5 wraps to 1, a quarter of the way.
    const MaterialTrack2D repeats{{0, 4}, {0, 0, 1, -2}};  // whole texture repeats: closed
    expect_near(sample_material_track_2d(repeats, 5, {0, 0}), std::array<float, 2>{0.25f, -0.5f});
    // The alphas differ by 0.00005, which still counts as equal and closes the track. The check is
    // tight enough to notice if the last key were returned instead of the first.
    const MaterialTrack4D colour{{0, 4}, {1, 0, 0, 1, 1, 0, 0, 1.00005f}};
    expect_near(sample_material_track_4d(colour, 4), std::array<float, 4>{1, 0, 0, 1});  // period 4: back at the start
    const MaterialTrack4D fade{{0, 4}, {1, 1, 1, 1, 1, 1, 1, 0}};
    expect_near(sample_material_track_4d(fade, 4), std::array<float, 4>{1, 1, 1, 0});  // open: period 8
    expect_near(sample_material_track_4d(fade, 6), std::array<float, 4>{1, 1, 1, 0.5f});
}

TEST(MaterialTracks, ClampedEmptyAndSingle) {
    const MaterialTrack1D open{{0, 2}, {0, 1}};
    // Clamped sampling holds the end values, where looping would give 0.5 at time 3.
    EXPECT_EQ(sample_material_track_1d_clamped(open, 3, 0), 1.0f);
    EXPECT_EQ(sample_material_track_1d_clamped(open, -3, 0), 0.0f);
    EXPECT_NEAR(sample_material_track_1d_clamped(open, 0.5f, 0), 0.25f, 1e-6f);
    // The last argument of the impl function chooses looping; false must give the clamped result.
    EXPECT_EQ(sample_material_track_1d_impl(open, 3, 0, false), sample_material_track_1d_clamped(open, 3, 0));
    expect_near(sample_material_track_2d_clamped(MaterialTrack2D{{0, 1}, {0, 0, 2, 4}}, 0.5f, {}), std::array<float, 2>{1, 2});

    // Without a whole key the fallback is returned, whether the times are missing too or only the
    // values. One value of the two a 2D key needs is not enough either.
    EXPECT_EQ(sample_material_track_1d(MaterialTrack1D{{}, {}}, 1, 7), 7.0f);
    EXPECT_EQ(sample_material_track_1d(MaterialTrack1D{{0}, {}}, 1, 7), 7.0f);
    expect_near(sample_material_track_2d(MaterialTrack2D{{0}, {1}}, 1, {5, 6}), std::array<float, 2>{5, 6});
    // The 4D samplers take no fallback; an incomplete key gives opaque white, not the three values
    // that are there.
    expect_near(sample_material_track_4d_clamped(MaterialTrack4D{{0}, {1, 2, 3}}, 1), std::array<float, 4>{1, 1, 1, 1});
    expect_near(sample_material_track_4d(MaterialTrack4D{{0}, {1, 2, 3, 4}}, 99), std::array<float, 4>{1, 2, 3, 4});
    // Fewer values than keys: the missing ones repeat the last whole key.
    EXPECT_EQ(sample_material_track_1d(MaterialTrack1D{{0, 1, 2}, {3}}, 1.5f, 0), 3.0f);
}

TEST(MaterialTracks, TextureTransformAndMinimumAlpha) {
    yeln_thing::types::DecodedThingMaterialAnimation offset;
    // The first three numbers make the new u, the last three the new v. A u offset is entered
    // negated, a v offset as it stands.
    offset.uv_offset = MaterialTrack2D{{0}, {0.25f, 0.5f}};
    expect_near(compute_d3d_texture_transform(offset, 0), D3dTextureTransform{1, 0, -0.25f, 0, 1, 0.5f});

    yeln_thing::types::DecodedThingMaterialAnimation rotation;
    rotation.uv_rotation = MaterialTrack1D{{0}, {PI / 2}};
    expect_near(compute_d3d_texture_transform(rotation, 0), D3dTextureTransform{0, 1, 1, -1, 0, 0});

    yeln_thing::types::DecodedThingMaterialAnimation scale;
    // Scaling is about the texture's centre: 2 · 0.5 − 0.5 = 0.5 and 4 · 0.5 − 1.5 = 0.5, so the
    // point (0.5, 0.5) stays in place.
    scale.uv_scale = MaterialTrack2D{{0}, {2, 4}};
    expect_near(compute_d3d_texture_transform_clamped(scale, 0), D3dTextureTransform{2, 0, -0.5f, 0, 4, -1.5f});

    yeln_thing::types::DecodedThingMaterialAnimation scroll;
    // Time 20 tells the two modes apart. Clamped, the offset stays at its last value 1, entered as
    // −1. Looping, a whole repeat closes the track with period 10, so 20 falls back on the start
    // and the offset is 0.
    scroll.uv_offset = MaterialTrack2D{{0, 10}, {0, 0, 1, 0}};
    expect_near(compute_d3d_texture_transform_clamped(scroll, 20), D3dTextureTransform{1, 0, -1, 0, 1, 0});
    expect_near(compute_d3d_texture_transform_impl(scroll, 20, true), D3dTextureTransform{1, 0, 0, 0, 1, 0});

    yeln_thing::types::DecodedThingMaterialAnimation alpha;
    EXPECT_FALSE(get_material_minimum_alpha(alpha));
    // Three values do not make a whole colour key, so there is no alpha to report, just as without
    // a colour track.
    alpha.color = MaterialTrack4D{{0}, {1, 1, 1}};
    EXPECT_FALSE(get_material_minimum_alpha(alpha));
    // The alphas are 0.8, 1.2 and NaN. The NaN has to be passed over, as it would spoil a plain
    // minimum.
    alpha.color = MaterialTrack4D{{0, 1, 2}, {1, 1, 1, 0.8f, 1, 1, 1, 1.2f, 0, 0, 0, std::nanf("")}};
    EXPECT_EQ(get_material_minimum_alpha(alpha), 0.8f);
    // The result is capped at 1, even when the smallest alpha is above it.
    alpha.color = MaterialTrack4D{{0}, {1, 1, 1, 1.5f}};
    EXPECT_EQ(get_material_minimum_alpha(alpha), 1.0f);
}

namespace {

// The slerp in double precision, on the shorter arc.
Quat reference_slerp(const Quat& a, Quat b, double f) {
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += double(a[i]) * b[i];
    // q and −q are the same rotation, so a negative dot product means that the other sign of b is
    // nearer.
    if (dot < 0) {
        for (float& c : b) c = -c;
        dot = -dot;
    }
    // Rounding can push the dot product of equal keys slightly above 1, where acos would return
    // NaN.
    const double theta = std::acos(std::min(dot, 1.0));
    // As theta nears 0 the sine quotients become 0 / 0, so the weights of a straight lerp take
    // over.
    const double wa = theta < 1e-12 ? 1 - f : std::sin((1 - f) * theta) / std::sin(theta);
    const double wb = theta < 1e-12 ? f : std::sin(f * theta) / std::sin(theta);
    Quat out{};
    double len = 0;
    std::array<double, 4> q{};
    for (int i = 0; i < 4; ++i) len += (q[i] = wa * a[i] + wb * b[i]) * q[i];
    for (int i = 0; i < 4; ++i) out[i] = float(q[i] / std::sqrt(len));
    return out;
}

// A quaternion about y at `half_angle` from the identity, stored as the files store it (w negated).
std::vector<float> stored_y_turn(double half_angle) {
    return {0, float(std::sin(half_angle)), 0, float(-std::cos(half_angle))};
}

}  // namespace

TEST(PreparedClip, SamplesWhatTheDecodedTracksGive) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        DecodedActNodeAnimation animation;
    };
    auto with = [](std::optional<DecodedActTrack> position, std::optional<DecodedActTrack> rotation,
                   std::optional<DecodedActTrack> scale) {
        DecodedActNodeAnimation a;
        a.name = "N";
        a.position = std::move(position);
        a.rotation = std::move(rotation);
        a.scale = std::move(scale);
        return a;
    };
    // These are the shapes where preparing could drift from direct sampling. In "more times than
    // keys", three times meet six position values, which are two whole keys, and the scale track
    // has one. "Key times without a whole key" has two values where three are needed and three
    // where four are needed, so nothing can be sampled.
    const std::vector<Case> cases = {
        {"no tracks", with(std::nullopt, std::nullopt, std::nullopt)},
        {"tracks without key times", with(track({}, {}, 3), track({}, {}, 4), track({}, {}, 3))},
        {"key times without a whole key", with(track({0, 1}, {1, 2}, 3), track({0, 1}, {0, 0, 1}, 4), std::nullopt)},
        {"more times than keys", with(track({0, 1, 2}, {0, 0, 0, 4, 4, 4}, 3), track({0, 1, 2}, {0, 0, 0, 1, 0, 1, 0, 0}, 4),
                                      track({0, 1, 2}, {1, 1, 1}, 3))},
        {"one key", with(track({0.5f}, {1, 2, 3}, 3), track({0.5f}, {0, 0, 0, 2}, 4), track({0.5f}, {2, 2, 2}, 3))},
        {"keys not of unit length, signs flipping",
         with(std::nullopt, track({0, 1, 2, 3}, {0, 0, 0, 3, 0, -1.2f, 0, 1.6f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0.01f}, 4),
              std::nullopt)},
        {"equal key times", with(track({0, 1, 1, 2}, {0, 0, 0, 1, 1, 1, 5, 5, 5, 6, 6, 6}, 3),
                                 track({0, 1, 1, 2}, {0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, 4), std::nullopt)},
        {"a zero key", with(std::nullopt, track({0, 1}, {0, 0, 0, 0, 0, 1, 0, 0}, 4), std::nullopt)},
        {"a key time not a number", with(track({0, nan, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 3),
                                         track({0, nan, 2}, {0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0}, 4), std::nullopt)},
    };
    // Covers times before the first key, on keys, between keys and past the last one, and a time
    // that is itself NaN.
    const float times[] = {-1, 0, 0.25f, 0.5f, 1, 1.5f, 2, 2.75f, 3, 9, nan};
    for (const Case& c : cases) {
        // The animation is given twice so that the second node's tracks do not start at the
        // beginning of the clip's arrays; a wrong start index would go unnoticed with one node.
        const std::vector<DecodedActNodeAnimation> animations = {c.animation, c.animation};
        const PreparedClip clip = prepare_clip(animations);
        ASSERT_EQ(clip.nodes.size(), 2u) << c.what;
        for (const float t : times) {
            const std::string what = std::string(c.what) + " at " + std::to_string(t);
            const auto want = sample_animated_node_tracks(animations, t);
            std::vector<NodeTrackSample> got(5);  // a longer list is cut to one sample a node
            sample_prepared_clip(clip, t, got);
            // Has to stop the test on a mismatch, since the loop below indexes both lists by the
            // same i.
            ASSERT_EQ(got.size(), want.size()) << what;
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].sampled, want[i].sampled) << what;
                ASSERT_EQ(got[i].translation.has_value(), want[i].translation.has_value()) << what;
                ASSERT_EQ(got[i].rotation.has_value(), want[i].rotation.has_value()) << what;
                ASSERT_EQ(got[i].scale.has_value(), want[i].scale.has_value()) << what;
                // Not a number where the decoded tracks give one, equal elsewhere.
                const auto same = [&](std::span<const float> g, std::span<const float> w) {
                    for (std::size_t k = 0; k < g.size(); ++k) {
                        // NaN never compares as near to anything, so where the direct sampler
                        // gives NaN the prepared one must be asked for NaN explicitly.
                        if (std::isnan(w[k]))
                            EXPECT_TRUE(std::isnan(g[k])) << what;
                        else
                            EXPECT_NEAR(g[k], w[k], 1e-6f) << what << " component " << k;
                    }
                };
                if (want[i].translation) same(*got[i].translation, *want[i].translation);
                if (want[i].rotation) same(*got[i].rotation, *want[i].rotation);
                if (want[i].scale) same(*got[i].scale, *want[i].scale);
            }
            // The single-track samplers, with the fallbacks the direct pose solver passes.
            const auto& node = clip.nodes[1];
            const auto direct = [&](const auto& tr) { return sample_vector_track(tr, t, {7, 8, 9}); };
            // The fallback 7, 8, 9 has three distinct components, so swapped axes or a fallback of
            // zero would show up for tracks without keys.
            const Vec3 position = sample_prepared_vector_track(clip, node.position, t, {7, 8, 9});
            const Vec3 want_position = direct(c.animation.position);
            for (int k = 0; k < 3; ++k)
                if (!std::isnan(want_position[k])) EXPECT_NEAR(position[k], want_position[k], 1e-6f) << what;
        }
    }
}

TEST(PreparedClip, CloseKeysLerpAndFarKeysSlerpAlongTheSameArc) {
    // Half-angles between the keys around the closeness threshold: a normalised
    // lerp below it, the slerp above, both within 1e-6 of the exact slerp.
    const double at = std::acos(double(NLERP_THRESHOLD));
    // The factors 0.999 and 1.001 place a pair of keys just either side of the threshold, where a
    // jump between the two methods would appear. The largest value, 1.5, is still below a right
    // angle, so the dot product stays positive and no key is flipped.
    for (const double half_angle : {1e-4, at * 0.5, at * 0.999, at * 1.001, at * 2, 0.5, 1.5}) {
        // The first key starts at 0.3 so that neither key is the identity, which could hide a
        // mixed-up component.
        std::vector<float> values = stored_y_turn(0.3);
        const auto second = stored_y_turn(0.3 + half_angle);
        values.insert(values.end(), second.begin(), second.end());
        const DecodedActTrack decoded = track({0, 1}, values, 4);
        std::vector<DecodedActNodeAnimation> animations(1);
        animations[0].rotation = decoded;
        const PreparedClip clip = prepare_clip(animations);
        // A theta of exactly 0 marks a span that is to be lerped; a slerped span keeps its angle
        // there.
        EXPECT_EQ(clip.rotations[0].theta == 0.0f, half_angle < at) << half_angle;
        // The keys as they should be after reading: w is positive here, while stored_y_turn writes
        // it negated.
        const Quat a{0, float(std::sin(0.3)), 0, float(std::cos(0.3))};
        const Quat b{0, float(std::sin(0.3 + half_angle)), 0, float(std::cos(0.3 + half_angle))};
        // A normalised lerp agrees with the slerp at 0.5 and strays furthest near 0.21 and 0.79,
        // so those two fractions test the threshold hardest.
        for (const float f : {0.1f, 0.21f, 0.5f, 0.79f, 0.9f}) {
            const std::string what = std::to_string(half_angle) + " at " + std::to_string(f);
            const Quat want = reference_slerp(a, b, f);
            expect_near(sample_prepared_rotation_track(clip, clip.nodes[0].rotation, f), want, 1e-6f);
            // The direct sampler is held to the same reference, so the two paths cannot agree on a
            // shared error.
            expect_near(sample_quaternion_track(decoded, f), want, 1e-6f);
        }
    }
}

TEST(PreparedClip, KeysOfAFileAreNormalisedOnceWhenPrepared) {
    // A file's rotation keys need not be of unit length: (0, 0, 3, -4) is a turn about z.
    yeln_fixture::ActFile file;
    file.nodes.push_back(yeln_fixture::act_node("Bip01")
                             .rotation_key(0, 0, 0, 0, 2)
                             .rotation_key(4800, 0, 0, 3, -4)
                             .position_key(0, 1, 2, 3));
    // The keys go through the real file encoding and decoder, so the test also shows that decoding
    // leaves them in a form that prepare_clip can normalise.
    const auto decoded = yeln_act::decode_act_animation(yeln_fixture::act_file(file));
    ASSERT_TRUE(decoded) << decoded.error().message();
    const PreparedClip clip = prepare_clip(decoded->nodes);
    ASSERT_EQ(clip.rotations.size(), 2u);
    expect_near(clip.rotations[0].key, Quat{0, 0, 0, -1});
    // (0, 0, 3, −4) has length 5, which gives (0, 0, 0.6, −0.8), and negating w makes it 0.8. Its
    // dot product with the first key (0, 0, 0, −1) is −0.8, so the span's end is stored with the
    // sign flipped, while the key keeps its own.
    expect_near(clip.rotations[1].key, Quat{0, 0, 0.6f, 0.8f});
    // The span to the second key takes it to the first key's side of the sphere.
    expect_near(clip.rotations[0].to, Quat{0, 0, -0.6f, -0.8f});
    for (const float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        const Quat got = sample_prepared_rotation_track(clip, clip.nodes[0].rotation, t);
        expect_near(got, sample_quaternion_track(decoded->nodes[0].rotation, t), 1e-6f);
        // Checks the length separately from the values: a result that is not of unit length would
        // scale the mesh once it became a matrix.
        EXPECT_NEAR(got[0] * got[0] + got[1] * got[1] + got[2] * got[2] + got[3] * got[3], 1.0f, 1e-6f);
    }
}
