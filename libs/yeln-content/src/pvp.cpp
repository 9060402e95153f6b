/*
 * Decides whether players of the same realm may attack each other: both must stand in one
 * particular scene and inside a four-cornered arena. Height is ignored, since only x and z are
 * tested. A crossing count settles interior points and a separate edge test adds the border.
 */
#include "yeln_content/pvp.hpp"

#include <array>
#include <cmath>

namespace yeln_content::pvp {

namespace {

struct Point {
    float x, z;
};

// Arena corners (x, z) in walking order; the last joins the first.
constexpr std::array<Point, 4> ARENA{{{68, 74}, {47, 73}, {46, 112}, {67, 113}}};
constexpr float EDGE_TOLERANCE = 0.001f;

bool inside_by_crossings(Point p) {
    bool inside = false;
    for (std::size_t i = 0; i < ARENA.size(); ++i) {
        const Point a = ARENA[i];
        const Point b = ARENA[(i + 1) % ARENA.size()];
        // Skipping edges with both ends on the same side of `p.z` also avoids dividing by zero
        // below. For (57, 90) only the edges crossing at x 46.56 and 67.59 remain, and one toggle
        // means inside.
        if ((a.z > p.z) == (b.z > p.z)) continue;
        const float x_at_z = a.x + (p.z - a.z) * (b.x - a.x) / (b.z - a.z);
        if (p.x <= x_at_z) inside = !inside;
    }
    return inside;
}

// The crossing count leaves out points on the left border, so borders are tested here. `cross` is
// near zero on the edge's line, and `dot` between 0 and `length_sq` lies between its ends.
bool on_an_edge(Point p) {
    for (std::size_t i = 0; i < ARENA.size(); ++i) {
        const Point a = ARENA[i];
        const Point b = ARENA[(i + 1) % ARENA.size()];
        const Point d{p.x - a.x, p.z - a.z};
        const Point e{b.x - a.x, b.z - a.z};
        const float cross = d.x * e.z - d.z * e.x;
        const float dot = d.x * e.x + d.z * e.z;
        const float length_sq = e.x * e.x + e.z * e.z;
        if (std::fabs(cross) <= EDGE_TOLERANCE && dot >= -EDGE_TOLERANCE && dot <= length_sq + EDGE_TOLERANCE)
            return true;
    }
    return false;
}

}  // namespace

bool is_skarabare_pvp_position(std::int32_t scene_id, const glm::vec3& position) {
    if (scene_id != SKARABARE_SCENE_ID) return false;
    const Point p{position.x, position.z};
    return inside_by_crossings(p) || on_an_edge(p);
}

bool can_same_realm_players_attack(std::int32_t attacker_scene_id, const glm::vec3& attacker_position,
                                   std::int32_t target_scene_id, const glm::vec3& target_position) {
    return attacker_scene_id == target_scene_id && is_skarabare_pvp_position(attacker_scene_id, attacker_position) &&
           is_skarabare_pvp_position(target_scene_id, target_position);
}

}  // namespace yeln_content::pvp
