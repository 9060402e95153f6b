/*
 * Checks two lookups on a decoded animation: which of its nodes drives each pose node, and which
 * span of time a clip covers. Both are run on hand-built values, and the two builders set nothing
 * but node names, which is all the binding test varies.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/runtime_thing_asset.hpp"

using namespace yeln_client::runtime_thing_asset;

namespace {

DecodedActAnimation animation_of(std::initializer_list<const char*> names) {
    DecodedActAnimation animation;
    for (const char* name : names) animation.nodes.push_back({.name = name});
    return animation;
}

std::vector<RuntimePoseNode> nodes_of(std::initializer_list<const char*> names) {
    std::vector<RuntimePoseNode> nodes;
    for (const char* name : names) nodes.push_back({.name = name});
    return nodes;
}

}  // namespace

TEST(RuntimeThingAsset, NodesBindToTheFirstAnimationOfTheirExactName) {
    using Bindings = std::vector<std::optional<std::size_t>>;
    const auto animation = animation_of({"Root", "Arm", "Bip01", "Leg", "Leg ", "Bip01"});
    // Case and trailing blanks count: "bip01" stays unbound, and "Leg" takes index 3, not "Leg "
    // at 4. Of the two "Bip01" nodes at 2 and 5 the earlier wins.
    EXPECT_EQ(build_animation_binding_indices(nodes_of({"Bip01", "bip01", "Leg", "Tail"}), animation),
              (Bindings{2, std::nullopt, 3, std::nullopt}));
    EXPECT_TRUE(build_animation_binding_indices({}, animation).empty());
    EXPECT_EQ(build_animation_binding_indices(nodes_of({"Root"}), {}), (Bindings{std::nullopt}));
}

TEST(RuntimeThingAsset, ClipWindowFallsBackToTheFirstWindowThenTheWholeAnimation) {
    DecodedActAnimation animation;
    animation.duration = 3.0f;
    EXPECT_EQ(clip_window_range(animation, 0), (ClipRange{0.0f, 3.0f}));
    animation.action_windows = {{.start_time = 0.5f, .end_time = 1.0f},
                                {.start_time = 1.5f, .end_time = 2.5f}};
    EXPECT_EQ(clip_window_range(animation), (ClipRange{0.5f, 1.0f}));
    EXPECT_EQ(clip_window_range(animation, 1), (ClipRange{1.5f, 2.5f}));
    // Two windows exist, so index 2 is out of range and gives window 0, not the full 0 to 3
    // seconds.
    EXPECT_EQ(clip_window_range(animation, 2), (ClipRange{0.5f, 1.0f}));
}
