/*
 * Builds one in-memory animated asset from known numbers and compares matrices element by element.
 * two_bone_asset writes the nodes, parents and tracks by hand, then lets
 * build_animation_binding_indices derive the bindings from the node and track lists, so both lists
 * must be filled before that call. track and z_turns shape the key data the asset needs.
 */
#pragma once
// A small animated model for the animation tests: a root with two bones and
// a tail, tracks on the root and the first bone, a bound bone without tracks.

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "core/runtime_thing_asset.hpp"

namespace anim_fixture {

using namespace yeln_client::runtime_thing_asset;

inline yeln_act::DecodedActTrack track(std::vector<float> times, std::vector<float> values, std::size_t components) {
    return {std::move(times), std::move(values), components};
}

// Quaternion keys about z; the reader's w is stored negated.
inline std::vector<float> z_turns(std::initializer_list<float> angles) {
    std::vector<float> out;
    for (float a : angles) {
        // An angle in radians becomes four floats, so the result goes with components = 4; angle 0
        // gives (0, 0, 0, -1).
        out.insert(out.end(), {0.0f, 0.0f, std::sin(a / 2), -std::cos(a / 2)});
    }
    return out;
}

inline RuntimeAnimatedThingAsset two_bone_asset(bool mirror = false) {
    RuntimeAnimatedThingAsset a;
    a.name = "TWO_BONE.OBJ";
    a.nodes = {{.name = "root"},
               {.name = "bone", .translation = {1.0f, 0.0f, 0.0f}},
               {.rotation = {0.0f, 0.38268343f, 0.0f, 0.9238795f}, .name = "still", .translation = {0.0f, 2.0f, 0.0f}},
               {.name = "tail", .translation = {0.5f, 0.0f, 0.0f}, .scale = {2.0f, 2.0f, 2.0f}}};
    // Indices into nodes, one per node in the same order: bone hangs on root, still and tail both
    // on bone.
    a.parents = {std::nullopt, 0, 1, 1};
    a.animation.nodes = {
        {.name = "root", .rotation = track({0.0f, 1.0f}, z_turns({0.0f, 1.2f}), 4)},
        {.name = "bone",
         .position = track({0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f}, 3),
         .scale = track({0.0f}, {1.0f, 1.5f, 1.0f}, 3)},
        {.name = "still", .rotation = track({0.0f}, z_turns({0.7f}), 4)},
        {.name = "tail"},
    };
    a.binding_indices = build_animation_binding_indices(a.nodes, a.animation);
    // GLM matrices are written column by column, so the last braces are a shift of 1 in x, the
    // rest place of bone.
    a.inverse_bind_matrices = {glm::mat4(1.0f), glm::inverse(glm::mat4{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                                                       {1, 0, 0, 1}})};
    a.clip_start = 0.0f;
    a.clip_end = 1.0f;
    a.mirror_x = mirror;
    return a;
}

inline void expect_near(const glm::mat4& a, const glm::mat4& b, float tol, const std::string& what = {}) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tol) << what << " [" << c << "][" << r << "]";
}

}  // namespace anim_fixture
