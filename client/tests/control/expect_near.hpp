#pragma once
// Component-wise closeness of two points, for the movement tests.

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

namespace movement_fixture {

inline void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace movement_fixture
