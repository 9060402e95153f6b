#pragma once
// Pure evaluation of node and material animation: track sampling, binding of
// animations to model nodes, pose matrices and texture transforms.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <yeln_act/act.hpp>

#include "yeln_thing/node_tree.hpp"
#include "yeln_thing/types.hpp"

namespace yeln_thing::thing_animation_sampler {

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;  // x, y, z, w
using Mat4 = std::array<float, 16>; // four columns of four; translation in the fourth

inline constexpr Quat IDENTITY_QUAT{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Mat4 IDENTITY_MAT4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ThingAnimationBinding {
    std::string node_name;
    std::optional<yeln_act::DecodedActTrack> position;
    std::optional<yeln_act::DecodedActTrack> rotation;
    std::optional<yeln_act::DecodedActTrack> scale;
    Vec3 rest_translation{};
};

struct NodeTrackSample {
    std::optional<Quat> rotation;
    std::optional<Vec3> translation;
    std::optional<Vec3> scale;
    bool sampled = false;  // false: the pose solver uses the rest pose
};

struct RuntimePoseNode {
    Quat rotation = IDENTITY_QUAT;
    std::string name;
    Vec3 translation{};
    Vec3 scale{1.0f, 1.0f, 1.0f};
    std::uint32_t flag = 0;  // the skeleton node's flag word, carried for the body builders
};

// Six entries of the legacy 2 × 3 texture matrix.
using D3dTextureTransform = std::array<float, 6>;

Vec3 sample_vector_track(const std::optional<yeln_act::DecodedActTrack>& track, float time, Vec3 fallback);
// Stored w is negated; keys are normalised; shorter-arc slerp between keys,
// a normalised lerp between keys closer than NLERP_THRESHOLD.
Quat sample_quaternion_track(const std::optional<yeln_act::DecodedActTrack>& track, float time);

// Keys whose dot product is above this are interpolated by a normalised lerp:
// up to about 1.8 degrees apart, where it strays from the slerp by under 1e-6.
inline constexpr float NLERP_THRESHOLD = 0.9995f;

// A clip's node tracks made ready to be sampled every frame, in a few flat
// lists (a crowd of bodies each samples its own clip, so the keys it reads
// lie together): whole keys only, rotation keys normalised (stored w negated)
// and the interpolation from each rotation key to the next worked out once.
// Sampling it gives what sampling the decoded tracks gives.
struct PreparedClip {
    struct Track {
        std::uint32_t times = 0;  // where its key times start in `times`
        std::uint32_t keys = 0;   // where its keys start in `vectors` or `rotations`
        std::uint32_t count = 0;  // whole keys
        bool present = false;     // the decoded track had key times
    };
    struct Node {
        Track position;
        Track rotation;
        Track scale;
    };
    struct RotationKey {
        Quat key;
        // From this key to the next: that key on this one's side of the sphere,
        // and the angle between them (0: a normalised lerp).
        Quat to;
        float theta = 0.0f;
        float sin_theta = 0.0f;
    };
    std::vector<Node> nodes;  // one per node animation
    std::vector<float> times;
    std::vector<Vec3> vectors;
    std::vector<RotationKey> rotations;
};
PreparedClip prepare_clip(std::span<const yeln_act::DecodedActNodeAnimation> animations);
// As sample_vector_track and sample_quaternion_track on the decoded track.
Vec3 sample_prepared_vector_track(const PreparedClip& clip, const PreparedClip::Track& track, float time, Vec3 fallback);
Quat sample_prepared_rotation_track(const PreparedClip& clip, const PreparedClip::Track& track, float time);
// As sample_animated_node_tracks, into `out` (one sample a node animation).
void sample_prepared_clip(const PreparedClip& clip, float time, std::vector<NodeTrackSample>& out);

std::vector<ThingAnimationBinding> build_animation_bindings(std::span<const node_tree::DecodedThingNode> nodes,
                                                            std::span<const yeln_act::DecodedActNodeAnimation> animations);
std::vector<NodeTrackSample> sample_animated_node_tracks(std::span<const yeln_act::DecodedActNodeAnimation> animations,
                                                         float time);

// Nodes must follow their parents. Writes one matrix per node (as many as fit in `output`).
void resolve_pose_from_samples(std::span<const RuntimePoseNode> nodes,
                               std::span<const std::optional<std::size_t>> parent_indices,
                               std::span<const std::optional<std::size_t>> sample_indices,
                               std::span<const std::string> rest_pose_names, std::span<const NodeTrackSample> samples,
                               bool mirror_x, std::span<Mat4> output);
void apply_inverse_bind_matrices(std::span<Mat4> matrices, std::span<const Mat4> inverse_bind);
Quat mirror_quaternion_across_x(Quat q);

float sample_material_track_1d(const types::MaterialTrack1D& track, float time, float fallback);
std::array<float, 2> sample_material_track_2d(const types::MaterialTrack2D& track, float time, std::array<float, 2> fallback);
std::array<float, 4> sample_material_track_4d(const types::MaterialTrack4D& track, float time);
float sample_material_track_1d_clamped(const types::MaterialTrack1D& track, float time, float fallback);
std::array<float, 2> sample_material_track_2d_clamped(const types::MaterialTrack2D& track, float time,
                                                      std::array<float, 2> fallback);
std::array<float, 4> sample_material_track_4d_clamped(const types::MaterialTrack4D& track, float time);
float sample_material_track_1d_impl(const types::MaterialTrack1D& track, float time, float fallback, bool looping);
std::array<float, 2> sample_material_track_2d_impl(const types::MaterialTrack2D& track, float time,
                                                   std::array<float, 2> fallback, bool looping);
std::array<float, 4> sample_material_track_4d_impl(const types::MaterialTrack4D& track, float time, bool looping);

D3dTextureTransform compute_d3d_texture_transform(const types::DecodedThingMaterialAnimation& animation, float time);
D3dTextureTransform compute_d3d_texture_transform_clamped(const types::DecodedThingMaterialAnimation& animation, float time);
D3dTextureTransform compute_d3d_texture_transform_impl(const types::DecodedThingMaterialAnimation& animation, float time,
                                                       bool looping);
std::optional<float> get_material_minimum_alpha(const types::DecodedThingMaterialAnimation& animation);

// Helpers shared with the anchor code.
Mat4 multiply(const Mat4& a, const Mat4& b);
Quat multiply(const Quat& a, const Quat& b);
Vec3 rotate(const Quat& q, const Vec3& v);

}  // namespace yeln_thing::thing_animation_sampler
