/*
 * Puts the pivot at x = z = 0 and at the height of the lowest vertex, raised to 0 when that lies
 * below; a mesh without a finite lowest height also gives 0.
 */
#include "yeln_thing/static_thing_pivot.hpp"

#include <cmath>
#include <limits>

namespace yeln_thing::static_thing_pivot {

std::array<float, 3> compute_static_thing_pivot(const types::DecodedThingMesh& mesh) {
    float lowest = std::numeric_limits<float>::infinity();
    for (const auto& submesh : mesh.submeshes) {
        const std::size_t count = submesh.positions.size() / 3;
        for (std::size_t v = 0; v < count; ++v) {
            const float y = submesh.positions[3 * v + 1];
            if (y < lowest) lowest = y;
        }
    }
    return {0.0f, std::isfinite(lowest) ? std::fmax(lowest, 0.0f) : 0.0f, 0.0f};
}

}  // namespace yeln_thing::static_thing_pivot
