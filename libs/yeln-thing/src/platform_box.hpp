#pragma once
// Boxes of submesh vertices and the flat bases ("platforms") the anchors look for.

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace yeln_thing::detail {

struct Box {
    std::array<float, 3> min{};
    std::array<float, 3> max{};

    static Box empty(float extent) { return {{extent, extent, extent}, {-extent, -extent, -extent}}; }

    // NaN coordinates never replace a running value.
    void add(const std::array<float, 3>& p) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (p[k] < min[k]) min[k] = p[k];
            if (p[k] > max[k]) max[k] = p[k];
        }
    }
    // At most 0.5 high, at least 4.0 of footprint. A box that no finite
    // coordinate reached on some axis (all NaN) has no extent and is no base.
    bool is_flat_base() const {
        for (std::size_t k = 0; k < 3; ++k) {
            if (!(min[k] <= max[k])) return false;
        }
        return max[1] - min[1] <= 0.5f && (max[0] - min[0]) * (max[2] - min[2]) >= 4.0f;
    }
};

// The platforms whose bottom lies within 0.5 of the lowest one.
inline std::vector<Box> lowest_platforms(const std::vector<Box>& platforms) {
    float m = std::numeric_limits<float>::infinity();
    for (const auto& p : platforms) m = std::fmin(m, p.min[1]);
    std::vector<Box> out;
    for (const auto& p : platforms) {
        if (p.min[1] <= m + 0.5f) out.push_back(p);
    }
    return out;
}

inline float zero_if_small(float v) { return std::fabs(v) <= 0.5f ? 0.0f : v; }
inline float height_or_zero(float y) { return y > 0.5f ? y : 0.0f; }

}  // namespace yeln_thing::detail
