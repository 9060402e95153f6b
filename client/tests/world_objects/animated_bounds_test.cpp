/*
 * Checks that conservative_animated_aabb returns the middle of the points and their full extents,
 * with each extent raised to its minimum and the middle left where it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world_objects/animated_bounds.hpp"

using namespace yeln_client::animated_bounds;

TEST(AnimatedBounds, BoxIsFlooredAtSixByTenBySix) {
    const struct {
        std::vector<glm::vec3> points;
        AnimatedBounds want;
    } cases[] = {
        {{}, {{0, 0, 0}, {6, 10, 6}}},
        {{{1, 2, 3}}, {{1, 2, 3}, {6, 10, 6}}},
        {{{0, 0, 0}, {20, 4, 2}}, {{10, 2, 1}, {20, 10, 6}}},
        {{{-5, -20, 0}, {5, 20, 30}}, {{0, 0, 15}, {10, 40, 30}}},
    };
    for (const auto& c : cases) EXPECT_EQ(conservative_animated_aabb(c.points), c.want);
}
