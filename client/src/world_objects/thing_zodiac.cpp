/*
 * Drapes a square patch of mesh over the ground beneath an owner entity. The tick gathers the ring
 * entities, compares each owner and ring matrix with the pair cached in the binding, and rebuilds
 * only on a difference. The builder works in world space: it first clips platform triangles to the
 * square, and turns to whole terrain cells when no platform piece survives. Each vertex then goes
 * through the inverse of the ring's matrix, which is why the ring's own movement calls for a
 * rebuild just as the owner's does.
 */
#include "world_objects/thing_zodiac.hpp"

#include <algorithm>
#include <cmath>

#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_sce/terrain_space.hpp>

#include "scene/scene_loader.hpp"
#include "statics/static_thing_spawner.hpp"

namespace yeln_client::thing_zodiac {

namespace {

// Absolute threshold under which a radius, triangle area, cell size or clip denominator counts as
// zero, before anything is divided by it.
constexpr float EPSILON = 1.1920929e-7f;
// Added to the world height of platform and terrain vertices alike, so the ring is not coplanar
// with the surface it covers.
constexpr float LIFT = 0.02f;
// A ring lies on the surface under its owner: the highest plate surface at
// most REACH above the owner's point, each piece within SLACK of it; never
// on a wall steeper than 60 degrees (a deck's sides), a face under another
// (a deck's underside) or a deck overhead.
constexpr float REACH = 0.1f;
constexpr float SLACK = 0.05f;
constexpr float STEEPEST = 0.5f;  // the least |normal.y| of a surface a ring lies on

// Uses w = 1 so the translation applies; the resulting w is dropped, which holds for affine
// matrices.
glm::vec3 point(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// Keeps the part of `poly` where d(v) >= 0.
template <class D>
std::vector<glm::vec3> clip(const std::vector<glm::vec3>& poly, D d) {
    // Walks the edges starting with the closing one, last vertex to first. Vertex order is kept,
    // so a convex polygon stays convex and keeps its winding.
    std::vector<glm::vec3> out;
    if (poly.empty()) return out;
    glm::vec3 prev = poly.back();
    float dp = d(prev);
    for (const glm::vec3& cur : poly) {
        const float dc = d(cur);
        // The edge crosses the boundary, so the crossing point is inserted: dp = 1 and dc = -3
        // give t = 0.25, a quarter of the way from prev to cur.
        if ((dp >= 0.0f) != (dc >= 0.0f) && std::abs(dp - dc) > EPSILON) {
            const float t = dp / (dp - dc);
            out.push_back(prev + (cur - prev) * t);
        }
        if (dc >= 0.0f) out.push_back(cur);
        prev = cur;
        dp = dc;
    }
    return out;
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// The cross product's length scales both sides, so the normal need not be normalised; 0.5 is the
// cosine of 60 degrees. Taking |n.y| accepts either winding.
bool lies_flat(const PlatformTriangle& t) {
    const glm::vec3 n = glm::cross(t[1] - t[0], t[2] - t[0]);
    const float length = glm::length(n);
    return std::isfinite(length) && length > EPSILON && std::abs(n.y) >= STEEPEST * length;
}

// The height of the highest platform surface at (x, z) no higher than `ceiling`.
std::optional<float> surface_below(std::span<const PlatformTriangle> platforms, float x, float z, float ceiling) {
    std::optional<float> best;
    const glm::vec2 p(x, z);
    for (const auto& t : platforms) {
        const glm::vec2 a(t[0].x, t[0].z), b(t[1].x, t[1].z), c(t[2].x, t[2].z);
        const float area = cross2(b - a, c - a);
        // A vertical triangle has no area seen from above and would divide by zero below.
        if (std::abs(area) <= EPSILON) continue;
        // Barycentric weights of the three corners in the xz plane; they also interpolate the
        // height. The small negative tolerance keeps a point on a shared edge from being missed by
        // both triangles.
        const float u = cross2(c - b, p - b) / area, v = cross2(a - c, p - c) / area, w = 1.0f - u - v;
        constexpr float EDGE = 1e-4f;
        if (u < -EDGE || v < -EDGE || w < -EDGE) continue;
        const float y = u * t[0].y + v * t[1].y + w * t[2].y;
        if (std::isfinite(y) && y <= ceiling && (!best || y > *best)) best = y;
    }
    return best;
}

}  // namespace

engine::AlphaMode ring_alpha_mode(engine::AlphaMode mode) {
    return engine::gives_light(mode) ? engine::AlphaMode::Lighten : mode;
}

engine::Mesh create_zodiac_mesh() {
    engine::Mesh mesh;
    mesh.insert_positions({});
    mesh.insert_uvs({});
    mesh.insert_colors({});
    mesh.set_indices({});
    return mesh;
}

// Inside means the three edge values never have opposite signs, so either winding works and a
// point on an edge counts. Height is not looked at: a deck far above also answers true, and the
// builder sorts that out later.
bool platform_under(std::span<const PlatformTriangle> platforms, float x, float z) {
    const glm::vec2 p(x, z);
    for (const auto& t : platforms) {
        const glm::vec2 a(t[0].x, t[0].z), b(t[1].x, t[1].z), c(t[2].x, t[2].z);
        const float d1 = cross2(b - a, p - a), d2 = cross2(c - b, p - b), d3 = cross2(a - c, p - c);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos) && std::abs(cross2(b - a, c - a)) > EPSILON) return true;
    }
    return false;
}

// The square is aligned to the world's x and z axes, so turning the owner moves its centre but
// does not turn it. An empty geometry differs from nullopt: the tick writes the former to the mesh
// and ignores the latter.
std::optional<ZodiacGeometry> build_zodiac_geometry(const glm::mat4& O, const glm::mat4& G,
                                                    const ThingZodiacBinding& ring, const ZodiacTerrain& terrain,
                                                    std::span<const PlatformTriangle> platforms) {
    const glm::vec3 a = point(O, ring.point_a), b = point(O, ring.point_b), c = point(O, ring.point_c);
    // Measured after O is applied, so the owner's scale changes the radius. NaN needs the isfinite
    // test because it would pass the comparison.
    const float r = 0.5f * glm::length(b - a);
    if (!std::isfinite(r) || r <= EPSILON) return std::nullopt;
    const glm::vec3 mid = 0.5f * (b + c);
    const float cx = mid.x, cz = mid.z;
    const glm::mat4 to_local = glm::inverse(G);
    ZodiacGeometry g;
    // With cx = 10 and r = 2, x = 8 gives u = 0 and x = 12 gives u = 1; v runs against z. Terrain
    // cells reach past the square, so their uvs can leave 0..1.
    const auto emit = [&](glm::vec3 w) {
        g.positions.push_back(point(to_local, w));
        g.uvs.emplace_back((w.x - (cx - r)) / (2.0f * r), 1.0f - (w.z - (cz - r)) / (2.0f * r));
        g.colors.emplace_back(1.0f);
    };

    if (!platforms.empty() && platform_under(platforms, cx, cz)) {
        const float ceiling = mid.y + REACH;
        for (const auto& t : platforms) {
            if (!lies_flat(t)) continue;
            std::vector<glm::vec3> poly(t.begin(), t.end());
            poly = clip(poly, [&](glm::vec3 v) { return v.x - (cx - r); });
            if (poly.size() >= 3) poly = clip(poly, [&](glm::vec3 v) { return (cx + r) - v.x; });
            if (poly.size() >= 3) poly = clip(poly, [&](glm::vec3 v) { return v.z - (cz - r); });
            if (poly.size() >= 3) poly = clip(poly, [&](glm::vec3 v) { return (cz + r) - v.z; });
            if (poly.size() < 3) continue;
            glm::vec3 centroid(0.0f);
            for (const auto& v : poly) centroid += v;
            centroid /= static_cast<float>(poly.size());
            // The centroid decides for the whole piece. For mid.y = 2 the search stops at 2.15, so
            // a deck at 5 hides nothing, while a piece lying 0.5 below another surface is dropped.
            const auto top = surface_below(platforms, centroid.x, centroid.z, ceiling + SLACK);
            if (!top || std::abs(*top - centroid.y) > SLACK) continue;
            const auto base = static_cast<std::uint32_t>(g.positions.size());
            for (const auto& v : poly) emit({v.x, v.y + LIFT, v.z});
            // A triangle fan, valid because the clipped piece is convex: five vertices give
            // (0,1,2), (0,2,3) and (0,3,4).
            for (std::uint32_t k = 1; k + 1 < poly.size(); ++k) g.indices.insert(g.indices.end(), {base, base + k, base + k + 1});
        }
        if (!g.indices.empty()) return g;
        g = {};
    }

    const std::size_t n = terrain.side;
    if (!terrain.heightmap || n < 2) return g;
    const float d = terrain.side_length / static_cast<float>(n - 1);
    if (!std::isfinite(d) || d <= EPSILON) return g;
    const float o = terrain.origin;
    const auto clamp_index = [&](float v) {
        // Saturating: NaN and far values land on the grid's edges.
        if (!(v > 0.0f)) return std::size_t{0};
        // Capped before the cast, since converting a float too large for the integer type is
        // undefined.
        return std::min(static_cast<std::size_t>(std::min(v, 1e9f)), n - 1);
    };
    // Rounds outwards to whole cells: origin 0, d = 2, cx = 5 and r = 2 give c0 = 1 and c1 = 4,
    // covering x from 2 to 8. A square wholly off the grid gets equal bounds and no cells.
    const std::size_t c0 = clamp_index(std::floor((cx - r - o) / d)), c1 = clamp_index(std::ceil((cx + r - o) / d));
    const std::size_t r0 = clamp_index(std::floor((cz - r - o) / d)), r1 = clamp_index(std::ceil((cz + r - o) / d));
    const std::size_t nodes = n * n;
    const auto height = [&](std::size_t i, std::size_t j) {
        // Nodes run against x within a row: for n = 4, i = 0 in row 0 is node 3.
        const std::size_t node = (n - 1 - i) + j * n;
        const float h = node < nodes ? yeln_sce::terrain_space::get_world_height_from_terrain_node(*terrain.heightmap, node)
                                     : 0.0f;
        return h + terrain.height_offset + LIFT;
    };
    for (std::size_t j = r0; j < r1; ++j)
        for (std::size_t i = c0; i < c1; ++i) {
            const float x0 = o + static_cast<float>(i) * d, x1 = o + static_cast<float>(i + 1) * d;
            const float z0 = o + static_cast<float>(j) * d, z1 = o + static_cast<float>(j + 1) * d;
            const auto base = static_cast<std::uint32_t>(g.positions.size());
            emit({x0, height(i, j), z0});
            emit({x0, height(i, j + 1), z1});
            emit({x1, height(i + 1, j), z0});
            emit({x1, height(i + 1, j + 1), z1});
            // Both triangles wind so that their normals point up.
            g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
        }
    return g;
}

void tick_thing_zodiacs(engine::World& world) {
    const auto* scene = world.get_resource<scene_loader::SceneTerrain>();
    if (!scene) return;
    const auto* platforms = world.get_resource<static_thing_spawner::SceneCollisionPlatforms>();
    auto* meshes = world.get_resource_mut_untracked<engine::Assets<engine::Mesh>>();
    const auto& hm = scene->terrain.heightmap;
    const ZodiacTerrain terrain{&hm, hm.width, scene->terrain.height_offset, scene->extent[1], scene->extent[3]};
    // Collected first, so the loop below reads and writes the world outside the query.
    std::vector<engine::Entity> rings;
    for (auto [e, ring] : engine::query<engine::Entity, const ThingZodiacBinding&>(world)) rings.push_back(e);
    for (const engine::Entity e : rings) {
        const auto* ring_global = world.get<engine::GlobalTransform>(e);
        auto binding = world.get_mut<ThingZodiacBinding>(e);
        const auto* owner = world.get<engine::GlobalTransform>(binding->owner);
        if (!owner || !ring_global) continue;
        const glm::mat4 O = owner->matrix, G = ring_global->matrix;
        if (binding->has_owner_transform && binding->has_ring_transform && binding->owner_transform == O &&
            binding->ring_transform == G)
            continue;
        auto& b = binding.write();
        // Stored before building, so a rejected radius is not retried until a matrix changes.
        // Editing the points alone triggers nothing; clearing either flag forces a rebuild.
        b.has_owner_transform = b.has_ring_transform = true;
        b.owner_transform = O;
        b.ring_transform = G;
        auto geometry = build_zodiac_geometry(
            O, G, b, terrain,
            platforms ? std::span<const PlatformTriangle>(platforms->triangles) : std::span<const PlatformTriangle>{});
        if (!geometry || !meshes) continue;
        const auto* mesh3d = world.get<engine::Mesh3d>(e);
        if (!mesh3d) continue;
        if (auto* mesh = meshes->get_mut(mesh3d->handle.id())) {
            // All four streams are replaced together, as the indices are only valid for these
            // vertices.
            mesh->insert_positions(geometry->positions);
            mesh->insert_uvs(geometry->uvs);
            mesh->insert_colors(geometry->colors);
            mesh->set_indices(std::move(geometry->indices));
        }
    }
}

}  // namespace yeln_client::thing_zodiac
