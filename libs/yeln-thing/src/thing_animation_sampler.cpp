/*
 * Samples keyframe tracks into node poses, and material tracks into colours, angles and texture
 * transforms. Node animations are sampled either straight from the decoded tracks or through
 * prepare_clip, which packs the keys into flat arrays and works out the rotation spans once. The
 * resulting samples go to resolve_pose_from_samples, which chains local matrices from parent to
 * child; apply_inverse_bind_matrices may run only after that. Node tracks hold their end keys
 * outside their time range, while material tracks loop unless a clamped variant is called.
 * Quaternions are stored x, y, z, w and matrices column by column.
 */
#include "yeln_thing/thing_animation_sampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace yeln_thing::thing_animation_sampler {
namespace {

using yeln_act::DecodedActTrack;

// A theta of 0 marks a span to be lerped and renormalised, which also keeps interpolate from
// dividing by a zero sin_theta.
struct RotationSpan {
    Quat to;
    float theta = 0.0f;
    float sin_theta = 0.0f;
};

// Serves as the tolerance of the loop test, the smallest key gap that counts, and the floor for
// divisors.
constexpr float MATERIAL_KEY_EPSILON = 0.0001f;
constexpr float TWO_PI = 6.2831855f;

// Bracketing keys of `t` for a track with at least two keys inside its range.
struct Bracket {
    std::size_t k = 0;
    std::size_t next = 0;
    float f = 0.0f;
};

// Finds the last key at or before t by binary search, so the times must ascend. With times 0, 10,
// 20 and t = 15 it gives k = 1, next = 2 and f = 0.5.
Bracket bracket(std::span<const float> times, float t) {
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    const std::size_t k = it == times.begin() ? 0 : static_cast<std::size_t>(it - times.begin()) - 1;
    const std::size_t next = std::min(k + 1, times.size() - 1);
    const float span = times[next] - times[k];
    // When k is already the last key, next equals k and the span is 0; the comparison then yields
    // 0 instead of dividing by it.
    return {k, next, times[k] < times[next] ? (t - times[k]) / span : 0.0f};
}

// Number of whole keys the values hold.
std::size_t key_groups(const DecodedActTrack& track, std::size_t components) {
    // The shorter side decides, so surplus times or a partial last value are ignored: 3 times with
    // 8 floats of 3 components make 2 keys.
    return std::min(track.times.size(), track.values.size() / components);
}

Quat normalized(Quat q) {
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negated comparison so that a NaN length also ends in the identity, as zero and
    // infinite lengths do.
    if (!(len > 0.0f) || !std::isfinite(len)) return IDENTITY_QUAT;
    for (float& c : q) c /= len;
    return q;
}

Quat quat_key(const DecodedActTrack& track, std::size_t k) {
    const float* v = track.values.data() + 4 * k;
    // Flipping only w turns the stored rotation into its inverse, because a quaternion and its
    // full negation are the same rotation. Both sampling paths read their keys through here and so
    // agree on the direction.
    return normalized({v[0], v[1], v[2], -v[3]});
}

// How to interpolate from one key to the next: the next key on the first
// one's side of the sphere, and the angle between them unless they are close
// enough for a normalised lerp.
RotationSpan rotation_span(const Quat& a, Quat b) {
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation, so negating b picks the shorter way round: a dot of -0.8
    // becomes 0.8.
    if (dot < 0.0f) {
        for (float& c : b) c = -c;
        dot = -dot;
    }
    // Nearly equal keys would make sin(theta) too small to divide by, so they take the lerp path,
    // marked by theta 0.
    if (dot > NLERP_THRESHOLD) return {b, 0.0f, 0.0f};
    const float theta = std::acos(dot);
    return {b, theta, std::sin(theta)};
}

// Blends a towards span.to, which rotation_span must have put on a's side of the sphere. For keys
// 90 degrees apart on the sphere and f = 0.5 both weights are sin 45 / sin 90, about 0.707.
Quat interpolate(const Quat& a, const RotationSpan& span, float f) {
    const Quat& b = span.to;
    Quat out{};
    if (span.theta == 0.0f) {
        for (std::size_t i = 0; i < 4; ++i) out[i] = (1.0f - f) * a[i] + f * b[i];
        // A straight blend cuts through the sphere and shortens the result, hence the
        // renormalising; the sine weights below keep unit length by themselves.
        return normalized(out);
    }
    const float wa = std::sin((1.0f - f) * span.theta) / span.sin_theta;
    const float wb = std::sin(f * span.theta) / span.sin_theta;
    for (std::size_t i = 0; i < 4; ++i) out[i] = a[i] * wa + b[i] * wb;
    return out;
}

// Builds translation * rotation * scale: each rotation column is multiplied by its own scale
// factor, and the translation sits in elements 12 to 14. The formula holds for unit quaternions
// only, so callers must pass a normalised q.
Mat4 local_matrix(const Quat& q, const Vec3& t, const Vec3& s) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    Mat4 m{};
    m[0] = (1 - 2 * (y * y + z * z)) * s[0];
    m[1] = 2 * (x * y + w * z) * s[0];
    m[2] = 2 * (x * z - w * y) * s[0];
    m[4] = 2 * (x * y - w * z) * s[1];
    m[5] = (1 - 2 * (x * x + z * z)) * s[1];
    m[6] = 2 * (y * z + w * x) * s[1];
    m[8] = 2 * (x * z + w * y) * s[2];
    m[9] = 2 * (y * z - w * x) * s[2];
    m[10] = (1 - 2 * (x * x + y * y)) * s[2];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    return m;
}

float round_half_away(float v) { return std::round(v); }

template <std::size_t C>
using Values = std::array<float, C>;

// Closed-loop test of the last key's value against the first.
template <std::size_t C>
bool returns_to_start(const Values<C>& first, const Values<C>& last) {
    for (std::size_t c = 0; c < C; ++c) {
        const float d = last[c] - first[c];
        if constexpr (C == 1) {
            // A single component is compared as an angle, modulo whole turns: a track from 0 to
            // 6.2831855 counts as closed. The negated test makes NaN count as open.
            if (!(std::fabs(d - round_half_away(d / TWO_PI) * TWO_PI) <= MATERIAL_KEY_EPSILON)) return false;
        } else if constexpr (C == 2) {
            // Two components may differ by whole numbers, so an offset running from 0 to 1 is
            // closed, as a repeating texture looks the same at both ends.
            if (!(std::fabs(d - round_half_away(d)) <= MATERIAL_KEY_EPSILON)) return false;
        } else {
            if (!(std::fabs(d) <= MATERIAL_KEY_EPSILON)) return false;
        }
    }
    return true;
}

// Shared sampler for material tracks of C components. The fallback is used only when there are no
// keys or not even one full value; if there are fewer values than keys, the last value stands in
// for the missing ones.
template <std::size_t C>
Values<C> sample_material(const std::vector<float>& keys, const std::vector<float>& values, float time,
                          Values<C> fallback, bool looping) {
    if (keys.empty() || values.size() < C) return fallback;
    const std::size_t groups = values.size() / C;
    const auto value = [&](std::size_t k) {
        Values<C> out{};
        const std::size_t g = std::min(k, groups - 1);
        for (std::size_t c = 0; c < C; ++c) out[c] = values[g * C + c];
        return out;
    };
    const auto lerp = [&](std::size_t k, std::size_t k2, float f) {
        const Values<C> a = value(k);
        // With no value for the second key the first is held, so the blend becomes constant.
        const Values<C> b = k2 < groups ? value(k2) : a;
        Values<C> out{};
        for (std::size_t c = 0; c < C; ++c) out[c] = a[c] + f * (b[c] - a[c]);
        return out;
    };
    const auto fraction = [](float num, float den) {
        // The floor on the divisor copes with keys at the same time, and the clamp holds the first
        // value for times before the first key.
        return std::clamp(num / std::max(den, MATERIAL_KEY_EPSILON), 0.0f, 1.0f);
    };
    const std::size_t n = keys.size();
    if (n == 1) return value(0);
    const float last_key = keys[n - 1];

    float u = time;
    float period = 0.0f;
    if (!looping) {
        if (time <= keys[0]) return value(0);
        if (time >= last_key) return value(n - 1);
    } else {
        const bool single = groups == 1 || (C == 2 && values.size() < 4) || (C == 4 && values.size() < 8);
        // If the last value matches the first, the last key is the same moment as the start of the
        // next round, so the loop ends there without an extra interval.
        if (last_key > 0.0f && (single || returns_to_start<C>(value(0), value(groups - 1)))) {
            period = last_key;
        } else {
            // An open track gets one more interval that leads from the last value back to the
            // first, as long as the shortest key gap. Keys 0, 10, 30 give a step of 10 and a
            // period of 40.
            float step = std::numeric_limits<float>::max();
            for (std::size_t k = 1; k < n; ++k) {
                const float d = keys[k] - keys[k - 1];
                if (d > MATERIAL_KEY_EPSILON && d < step) step = d;
            }
            // The lower bound of 1 keeps the period positive, which fmod below needs.
            period = std::max(last_key + step, 1.0f);
        }
        // fmod keeps the sign of its input, so the period is added and the remainder taken again:
        // with period 40, a time of -5 becomes 35.
        u = std::fmod(std::fmod(time, period) + period, period);
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (u <= keys[k + 1] + MATERIAL_KEY_EPSILON) return lerp(k, k + 1, fraction(u - keys[k], keys[k + 1] - keys[k]));
    }
    if (!looping) return value(n - 1);
    // Reached past the last key of an open loop. With keys 0, 10, 30 and period 40, u = 35 lies
    // halfway between the last value and the first.
    return lerp(n - 1, 0, fraction(u - last_key, period - last_key));
}

}  // namespace

// Interpolates linearly between the bracketing keys and holds the end keys outside them. Keys at 0
// and 10 with x = 0 and x = 4 give x = 1 at time 2.5.
Vec3 sample_vector_track(const std::optional<DecodedActTrack>& track, float time, Vec3 fallback) {
    if (!track || key_groups(*track, 3) == 0) return fallback;
    const auto& tr = *track;
    const std::size_t n = key_groups(tr, 3);
    const auto key = [&](std::size_t k) { return Vec3{tr.values[3 * k], tr.values[3 * k + 1], tr.values[3 * k + 2]}; };
    if (n == 1 || time <= tr.times[0]) return key(0);
    if (time >= tr.times[n - 1]) return key(n - 1);
    // Only the first n times are searched, otherwise the bracket could point at a time that has no
    // value.
    const Bracket b = bracket(std::span<const float>(tr.times).first(n), time);
    const Vec3 a = key(b.k), c = key(b.next);
    return {a[0] + b.f * (c[0] - a[0]), a[1] + b.f * (c[1] - a[1]), a[2] + b.f * (c[2] - a[2])};
}

// Same steps as the vector sampler, but the blend follows the sphere. The span between the two
// keys is worked out on each call; sample_prepared_rotation_track reads it from the clip instead.
Quat sample_quaternion_track(const std::optional<DecodedActTrack>& track, float time) {
    if (!track || key_groups(*track, 4) == 0) return IDENTITY_QUAT;
    const auto& tr = *track;
    const std::size_t n = key_groups(tr, 4);
    if (n == 1 || time <= tr.times[0]) return quat_key(tr, 0);
    if (time >= tr.times[n - 1]) return quat_key(tr, n - 1);
    const Bracket b = bracket(std::span<const float>(tr.times).first(n), time);
    const Quat a = quat_key(tr, b.k);
    return interpolate(a, rotation_span(a, quat_key(tr, b.next)), b.f);
}

namespace {

using Track = PreparedClip::Track;

void append_vector_keys(PreparedClip& clip, const DecodedActTrack& t, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) clip.vectors.push_back({t.values[3 * k], t.values[3 * k + 1], t.values[3 * k + 2]});
}

void append_rotation_keys(PreparedClip& clip, const DecodedActTrack& t, std::size_t n) {
    const std::size_t first = clip.rotations.size();
    for (std::size_t k = 0; k < n; ++k) clip.rotations.push_back({.key = quat_key(t, k), .to = {}});
    // A second pass, because a span needs the next key already in place. The track's last key has
    // none and keeps a zero `to`, so it must never be interpolated from.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        auto& key = clip.rotations[first + k];
        const RotationSpan span = rotation_span(key.key, clip.rotations[first + k + 1].key);
        key.to = span.to;
        key.theta = span.theta;
        key.sin_theta = span.sin_theta;
    }
}

// A track without key times stays absent, as it is for the samplers.
Track prepare_track(PreparedClip& clip, const std::optional<DecodedActTrack>& track, bool rotation) {
    if (!track || track->times.empty()) return {};
    const std::size_t n = key_groups(*track, rotation ? 4 : 3);
    const std::size_t keys = rotation ? clip.rotations.size() : clip.vectors.size();
    // The start offsets are taken before anything is appended. If a clip begins with 3 position
    // keys and 2 rotation keys, the rotation track gets times = 3, keys = 0 and count = 2, because
    // times are shared while vectors and rotations have their own arrays. A track with times but
    // no complete value is still present, with count 0.
    const Track out{static_cast<std::uint32_t>(clip.times.size()), static_cast<std::uint32_t>(keys),
                    static_cast<std::uint32_t>(n), true};
    clip.times.insert(clip.times.end(), track->times.begin(), track->times.begin() + static_cast<std::ptrdiff_t>(n));
    if (rotation)
        append_rotation_keys(clip, *track, n);
    else
        append_vector_keys(clip, *track, n);
    return out;
}

}  // namespace

// Packs the tracks in the order of the animations, so index i of the clip, and of the samples made
// from it, belongs to animations[i]. An animation without usable tracks still takes its slot to
// keep that match.
PreparedClip prepare_clip(std::span<const yeln_act::DecodedActNodeAnimation> animations) {
    PreparedClip clip;
    clip.nodes.reserve(animations.size());
    for (const auto& animation : animations) {
        PreparedClip::Node node;
        node.position = prepare_track(clip, animation.position, false);
        node.rotation = prepare_track(clip, animation.rotation, true);
        node.scale = prepare_track(clip, animation.scale, false);
        clip.nodes.push_back(node);
    }
    return clip;
}

// Must give the same result as sample_vector_track. The count already covers whole keys only, and
// an absent track has count 0 and yields the fallback.
Vec3 sample_prepared_vector_track(const PreparedClip& clip, const Track& track, float time, Vec3 fallback) {
    const std::size_t n = track.count;
    if (n == 0) return fallback;
    const float* times = clip.times.data() + track.times;
    const Vec3* keys = clip.vectors.data() + track.keys;
    if (n == 1 || time <= times[0]) return keys[0];
    if (time >= times[n - 1]) return keys[n - 1];
    const Bracket b = bracket(std::span<const float>(times, n), time);
    const Vec3& a = keys[b.k];
    const Vec3& c = keys[b.next];
    return {a[0] + b.f * (c[0] - a[0]), a[1] + b.f * (c[1] - a[1]), a[2] + b.f * (c[2] - a[2])};
}

Quat sample_prepared_rotation_track(const PreparedClip& clip, const Track& track, float time) {
    const std::size_t n = track.count;
    if (n == 0) return IDENTITY_QUAT;
    const float* times = clip.times.data() + track.times;
    const PreparedClip::RotationKey* keys = clip.rotations.data() + track.keys;
    if (n == 1 || time <= times[0]) return keys[0].key;
    if (time >= times[n - 1]) return keys[n - 1].key;
    const Bracket b = bracket(std::span<const float>(times, n), time);
    // A time that is not a number lands on the last key.
    if (b.next == b.k) return keys[b.k].key;
    const auto& key = keys[b.k];
    return interpolate(key.key, {key.to, key.theta, key.sin_theta}, b.f);
}

// Fills the caller's vector so that its storage can be reused from one frame to the next.
void sample_prepared_clip(const PreparedClip& clip, float time, std::vector<NodeTrackSample>& out) {
    out.resize(clip.nodes.size());
    for (std::size_t i = 0; i < clip.nodes.size(); ++i) {
        const PreparedClip::Node& node = clip.nodes[i];
        NodeTrackSample& sample = out[i];
        // Clears what an earlier call left behind; without it a node that lacks a track would keep
        // the old value.
        sample = {};
        // An absent track leaves the field unset, which tells resolve_pose_from_samples to use the
        // node's own value. A present track with count 0 does set it, to the neutral value given
        // here.
        if (node.position.present) sample.translation = sample_prepared_vector_track(clip, node.position, time, {0, 0, 0});
        if (node.rotation.present) sample.rotation = sample_prepared_rotation_track(clip, node.rotation, time);
        if (node.scale.present) sample.scale = sample_prepared_vector_track(clip, node.scale, time, {1, 1, 1});
        sample.sampled = true;
    }
}

// Joins animations to nodes by name and adds the node's rest translation. Animations without a
// matching node are skipped, so positions in the result need not match those in the input.
std::vector<ThingAnimationBinding> build_animation_bindings(std::span<const node_tree::DecodedThingNode> nodes,
                                                            std::span<const yeln_act::DecodedActNodeAnimation> animations) {
    std::vector<ThingAnimationBinding> out;
    if (nodes.empty()) return out;
    std::unordered_map<std::string_view, Vec3> rest;
    // try_emplace keeps the first node when a name occurs twice.
    for (const auto& node : nodes) rest.try_emplace(node.name, node.translation);
    for (const auto& animation : animations) {
        const auto it = rest.find(animation.name);
        if (it == rest.end()) continue;
        out.push_back({animation.name, animation.position, animation.rotation, animation.scale, it->second});
    }
    return out;
}

// Direct counterpart of sample_prepared_clip, with one sample per animation in the same order and
// the same rule for which fields stay unset.
std::vector<NodeTrackSample> sample_animated_node_tracks(std::span<const yeln_act::DecodedActNodeAnimation> animations,
                                                         float time) {
    const auto usable = [](const std::optional<DecodedActTrack>& t) { return t && !t->times.empty(); };
    std::vector<NodeTrackSample> out;
    out.reserve(animations.size());
    for (const auto& animation : animations) {
        NodeTrackSample sample;
        if (usable(animation.position)) sample.translation = sample_vector_track(animation.position, time, {0, 0, 0});
        if (usable(animation.rotation)) sample.rotation = sample_quaternion_track(animation.rotation, time);
        if (usable(animation.scale)) sample.scale = sample_vector_track(animation.scale, time, {1, 1, 1});
        sample.sampled = true;
        out.push_back(sample);
    }
    return out;
}

// Turns node samples into matrices in model space. Parents must come before their children in
// `nodes`, because a child multiplies with the parent's entry in `output` as it stands at that
// moment. Nodes beyond the size of `output` are ignored.
void resolve_pose_from_samples(std::span<const RuntimePoseNode> nodes,
                               std::span<const std::optional<std::size_t>> parent_indices,
                               std::span<const std::optional<std::size_t>> sample_indices,
                               std::span<const std::string> rest_pose_names, std::span<const NodeTrackSample> samples,
                               bool mirror_x, std::span<Mat4> output) {
    const std::size_t count = std::min(nodes.size(), output.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RuntimePoseNode& node = nodes[i];
        Quat rotation = node.rotation;
        Vec3 translation = node.translation;
        Vec3 scale = node.scale;
        // Nodes named here ignore their sample and keep the rest pose; the same happens with a
        // missing or out-of-range sample index.
        const bool rest_only = std::find(rest_pose_names.begin(), rest_pose_names.end(), node.name) != rest_pose_names.end();
        const NodeTrackSample* sample = nullptr;
        if (!rest_only && i < sample_indices.size() && sample_indices[i] && *sample_indices[i] < samples.size() &&
            samples[*sample_indices[i]].sampled) {
            sample = &samples[*sample_indices[i]];
        }
        if (sample) {
            if (sample->rotation) rotation = *sample->rotation;
            if (sample->translation) translation = *sample->translation;
            if (sample->scale) scale = *sample->scale;
            if (mirror_x) {
                rotation = mirror_quaternion_across_x(rotation);
                translation[0] = -translation[0];
            }
        }
        const Mat4 local = local_matrix(rotation, translation, scale);
        const Mat4* parent = nullptr;
        // A parent index that is absent or outside `output` makes the node a root.
        if (i < parent_indices.size() && parent_indices[i] && *parent_indices[i] < output.size()) {
            parent = &output[*parent_indices[i]];
        }
        // The local matrix goes on the right, so it acts on a point before the parent's does.
        output[i] = parent ? multiply(*parent, local) : local;
    }
}

// Run this once the whole pose is resolved: inside the hierarchy the inverse bind of a parent
// would leak into its children. Matrices without a counterpart stay unchanged.
void apply_inverse_bind_matrices(std::span<Mat4> matrices, std::span<const Mat4> inverse_bind) {
    for (std::size_t i = 0; i < matrices.size() && i < inverse_bind.size(); ++i) {
        matrices[i] = multiply(matrices[i], inverse_bind[i]);
    }
}

// Reflecting x reverses turns about y and z but not those about x: 30 degrees about y becomes -30.
// The result is normalised too.
Quat mirror_quaternion_across_x(Quat q) { return normalized({q[0], -q[1], -q[2], q[3]}); }

float sample_material_track_1d_impl(const types::MaterialTrack1D& track, float time, float fallback, bool looping) {
    return sample_material<1>(track.keys, track.values, time, {fallback}, looping)[0];
}
std::array<float, 2> sample_material_track_2d_impl(const types::MaterialTrack2D& track, float time,
                                                   std::array<float, 2> fallback, bool looping) {
    return sample_material<2>(track.keys, track.values, time, fallback, looping);
}
std::array<float, 4> sample_material_track_4d_impl(const types::MaterialTrack4D& track, float time, bool looping) {
    // There is no fallback parameter here: a track without data gives 1 in all four components.
    return sample_material<4>(track.keys, track.values, time, {1, 1, 1, 1}, looping);
}

float sample_material_track_1d(const types::MaterialTrack1D& track, float time, float fallback) {
    return sample_material_track_1d_impl(track, time, fallback, true);
}
std::array<float, 2> sample_material_track_2d(const types::MaterialTrack2D& track, float time, std::array<float, 2> fallback) {
    return sample_material_track_2d_impl(track, time, fallback, true);
}
std::array<float, 4> sample_material_track_4d(const types::MaterialTrack4D& track, float time) {
    return sample_material_track_4d_impl(track, time, true);
}
float sample_material_track_1d_clamped(const types::MaterialTrack1D& track, float time, float fallback) {
    return sample_material<1>(track.keys, track.values, time, {fallback}, false)[0];
}
std::array<float, 2> sample_material_track_2d_clamped(const types::MaterialTrack2D& track, float time,
                                                      std::array<float, 2> fallback) {
    return sample_material_track_2d_impl(track, time, fallback, false);
}
std::array<float, 4> sample_material_track_4d_clamped(const types::MaterialTrack4D& track, float time) {
    return sample_material_track_4d_impl(track, time, false);
}

// Combines offset, scale and rotation into six floats, with t[2] and t[5] as the translation.
// Absent tracks count as offset 0, scale 1 and angle 0.
D3dTextureTransform compute_d3d_texture_transform_impl(const types::DecodedThingMaterialAnimation& animation, float time,
                                                       bool looping) {
    const std::array<float, 2> offset =
        animation.uv_offset ? sample_material_track_2d_impl(*animation.uv_offset, time, {0, 0}, looping) : std::array<float, 2>{0, 0};
    const std::array<float, 2> scale =
        animation.uv_scale ? sample_material_track_2d_impl(*animation.uv_scale, time, {1, 1}, looping) : std::array<float, 2>{1, 1};
    const float r = animation.uv_rotation ? sample_material_track_1d_impl(*animation.uv_rotation, time, 0, looping) : 0.0f;
    const bool centred = animation.uv_scale || animation.uv_rotation;
    // Scale and rotation work about the texture centre: shift by -0.5, transform, shift back by
    // 0.5. With scale 2 and no offset or rotation, t[0] is 2 and t[2] is -1 + 0.5 = -0.5, so u =
    // 0.5 stays at 0.5. A pure offset needs no shift.
    const float p = centred ? -0.5f : 0.0f;
    // The offset is subtracted in x but added in y, and it is scaled along with the pivot.
    const float x = (p - offset[0]) * scale[0];
    const float y = (offset[1] + p) * scale[1];
    D3dTextureTransform t{};
    if (!animation.uv_rotation) {
        t = {scale[0], 0, x, 0, scale[1], y};
    } else {
        const float c = std::cos(r), s = std::sin(r);
        // x and y already contain the scale, so they are only turned by the angle here.
        t = {c * scale[0], s * scale[0], c * x - s * y, -s * scale[1], c * scale[1], s * x + c * y};
    }
    if (centred) {
        t[2] += 0.5f;
        t[5] += 0.5f;
    }
    return t;
}
D3dTextureTransform compute_d3d_texture_transform(const types::DecodedThingMaterialAnimation& animation, float time) {
    return compute_d3d_texture_transform_impl(animation, time, true);
}
D3dTextureTransform compute_d3d_texture_transform_clamped(const types::DecodedThingMaterialAnimation& animation, float time) {
    return compute_d3d_texture_transform_impl(animation, time, false);
}

// Reads every fourth value from index 3 on and ignores the key times. The search starts at 1, so
// larger alphas never show; alphas 0.8 and 0.3 give 0.3. Without a complete first colour there is
// no result.
std::optional<float> get_material_minimum_alpha(const types::DecodedThingMaterialAnimation& animation) {
    if (!animation.color || animation.color->values.size() <= 3) return std::nullopt;
    float minimum = 1.0f;
    const auto& values = animation.color->values;
    for (std::size_t i = 3; i < values.size(); i += 4) {
        // Skipping NaN explicitly keeps the result independent of the order in which std::min
        // compares.
        if (!std::isnan(values[i])) minimum = std::min(minimum, values[i]);
    }
    return minimum;
}

// Product a * b with element (row r, column c) at c * 4 + r; b acts on a vector first. Swapping
// the arguments changes the result.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    }
    return out;
}

// Hamilton product with w in the last place; as with the matrices, the combined rotation applies b
// first and then a.
Quat multiply(const Quat& a, const Quat& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Goes through the rotation matrix, so q must have unit length or the vector is distorted.
Vec3 rotate(const Quat& q, const Vec3& v) {
    const Mat4 m = local_matrix(q, {0, 0, 0}, {1, 1, 1});
    return {m[0] * v[0] + m[4] * v[1] + m[8] * v[2], m[1] * v[0] + m[5] * v[1] + m[9] * v[2],
            m[2] * v[0] + m[6] * v[1] + m[10] * v[2]};
}

}  // namespace yeln_thing::thing_animation_sampler
