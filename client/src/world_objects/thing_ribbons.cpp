/*
 * Lays a fading trail behind an anchor entity: its position is taken into the ribbon's own space,
 * recorded as a sample and drawn as a triangle strip. Samples run newest first, and a sample's
 * length is the path between it and the next older one; trimming and texture coordinates rely on
 * that order. The tick system rewrites the mesh only after update_ribbon succeeds, so a rejected
 * matrix leaves trail and mesh as they were.
 */
#include "world_objects/thing_ribbons.hpp"

#include <algorithm>
#include <cmath>

namespace yeln_client::thing_ribbon {

namespace {

bool finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// The inverse, or none when `m` is singular or its inverse is not finite.
std::optional<glm::mat4> checked_inverse(const glm::mat4& m) {
    if (!finite(m)) return std::nullopt;
    const float det = glm::determinant(m);
    if (!std::isfinite(det) || det == 0.0f) return std::nullopt;
    const glm::mat4 inv = glm::inverse(m);
    // A tiny non-zero determinant passes the test above, yet its reciprocal can still overflow.
    if (!finite(inv)) return std::nullopt;
    return inv;
}

glm::vec3 point(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
// With w = 0 the translation drops out but the scale stays: an anchor scaled by 2 along y gives a
// ribbon twice as wide.
glm::vec3 direction(const glm::mat4& m, glm::vec3 d) { return glm::vec3(m * glm::vec4(d, 0.0f)); }

// A sample left alone goes from 1 to 0 in one second of `dt`. At 0 it stays in the queue and is
// drawn with zero alpha.
void fade(ThingRibbonBinding& r, float dt) {
    for (auto& s : r.samples) s.life = std::max(s.life - dt, 0.0f);
}

// Extends the front sample or starts a new one; the distance the anchor moved.
float emit(ThingRibbonBinding& r, const glm::mat4& local) {
    const glm::vec3 p = point(local, glm::vec3(0.0f));
    const glm::vec3 a = direction(local, glm::vec3(0.0f, 1.0f, 0.0f));
    float moved = 0.0f;
    if (!r.last_anchor_position) {
        r.samples.push_front({p, a, 0.0f, 1.0f});
    } else {
        moved = glm::distance(p, *r.last_anchor_position);
    }
    r.last_anchor_position = p;
    if (r.samples.empty()) {
        r.samples.push_front({p, a, moved, 1.0f});
    } else if (const float s = r.samples.front().length + moved; s <= r.segment_spacing) {
        // The front sample slides along with the anchor until its segment is full. With spacing 10
        // and a front length of 8, a move of 1 stretches it to 9; a further move of 3 would make
        // 12, so a new sample of length 3 starts instead.
        r.samples.front() = {p, a, s, 1.0f};
    } else {
        r.samples.push_front({p, a, moved, 1.0f});
    }
    return moved;
}

void trim(ThingRibbonBinding& r) {
    float sum = 0.0f;
    for (std::size_t k = 0; k < r.samples.size(); ++k) {
        sum += r.samples[k].length;
        if (sum > r.max_length) {
            r.samples[k].length = sum - r.max_length;
            r.samples.truncate(k + 1);
            break;
        }
    }
    // The queue holds at most 64: a push at the front of a full one dropped the oldest.
}

}  // namespace

ThingRibbonBinding ThingRibbonBinding::make(engine::Entity anchor, float spacing, float half_width,
                                            float max_length) {
    ThingRibbonBinding b;
    b.anchor = anchor;
    b.positions.reserve(2 * MAX_RIBBON_SAMPLES);
    b.uvs.reserve(2 * MAX_RIBBON_SAMPLES);
    b.colors.reserve(2 * MAX_RIBBON_SAMPLES);
    b.segment_spacing = spacing;
    b.half_width = half_width;
    b.max_length = max_length;
    return b;
}

engine::Mesh create_ribbon_mesh() {
    engine::Mesh mesh(engine::MeshTopology::TriangleStrip);
    mesh.insert_positions({});
    mesh.insert_uvs({});
    mesh.insert_colors({});
    return mesh;
}

bool update_ribbon(ThingRibbonBinding& r, const glm::mat4& ribbon_world, const glm::mat4& anchor_world, float dt) {
    const auto inverse = checked_inverse(ribbon_world);
    // Both checks come before any change to the binding, so after a failure the next good frame
    // still rebases from the last accepted matrix. The anchor matters only while emitting.
    if (!inverse || (r.emitting && !finite(anchor_world))) return false;
    if (r.parent_matrix && *r.parent_matrix != ribbon_world) {
        // Keep the trail fixed in the world while the ribbon entity moves.
        const glm::mat4 rebase = *inverse * *r.parent_matrix;
        // Old local space to world, then to new local space: if the ribbon moves from x = 0 to x =
        // 5, a sample at local x = 2 becomes -3 and stays at world x = 2.
        for (auto& s : r.samples) {
            s.position = point(rebase, s.position);
            s.axis = direction(rebase, s.axis);
        }
        // Without this the ribbon's own motion would count as distance moved by the anchor.
        if (r.last_anchor_position) r.last_anchor_position = point(rebase, *r.last_anchor_position);
    }
    r.parent_matrix = ribbon_world;
    // A negative step would raise life instead of lowering it.
    dt = std::max(dt, 0.0f);
    if (!r.emitting) {
        fade(r, dt);
        return true;
    }
    const float moved = emit(r, *inverse * anchor_world);
    // A node that moves by half a spacing or more a frame keeps its trail at full life.
    if (moved < r.segment_spacing * 0.5f) fade(r, dt);
    trim(r);
    return true;
}

void write_ribbon_mesh(ThingRibbonBinding& r, engine::Mesh& mesh) {
    const std::size_t n = std::min(r.samples.size(), MAX_RIBBON_SAMPLES);
    r.positions.resize(2 * n);
    r.uvs.resize(2 * n);
    r.colors.resize(2 * n);
    // The spawner never makes a zero length; a hand-made binding gets u = 1 throughout.
    const float per_length = r.max_length > 0.0f ? 1.0f / r.max_length : 0.0f;
    float covered = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const RibbonSample& s = r.samples[i];
        // The newest sample has u = 1, falling towards 0 at the maximum length: with a maximum of
        // 10 and lengths 4 and 6, the first two samples get 1 and 0.6.
        const float u = 1.0f - covered * per_length;
        const glm::vec3 across = s.axis * r.half_width;
        const glm::vec4 color{1.0f, 1.0f, 1.0f, std::clamp(s.life, 0.0f, 1.0f)};
        r.positions[2 * i] = s.position + across;
        r.positions[2 * i + 1] = s.position - across;
        r.uvs[2 * i] = {u, 0.0f};
        r.uvs[2 * i + 1] = {u, 1.0f};
        r.colors[2 * i] = color;
        r.colors[2 * i + 1] = color;
        covered += s.length;
    }
    mesh.insert_positions(r.positions);
    mesh.insert_uvs(r.uvs);
    mesh.insert_colors(r.colors);
}

void tick_thing_ribbons(
    engine::Res<engine::Time<>> time, engine::Query<const engine::GlobalTransform&> anchors,
    engine::Query<const engine::GlobalTransform&, const engine::Mesh3d&, engine::Mut<ThingRibbonBinding>> ribbons,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes) {
    const float delta = time->delta_secs();
    for (auto [global, mesh3d, binding] : ribbons) {
        const auto anchor = anchors.get(binding->anchor);
        if (!anchor) continue;  // despawned or without a transform: the trail freezes
        // The frame in which the binding is added counts no time, so its first sample starts at
        // full life.
        const float dt = binding.is_added() ? 0.0f : delta;
        auto& ribbon = binding.write();
        if (!update_ribbon(ribbon, global.matrix, (*anchor)->matrix, dt)) continue;
        if (engine::Mesh* mesh = meshes.write().get_mut(mesh3d.handle)) write_ribbon_mesh(ribbon, *mesh);
    }
}

}  // namespace yeln_client::thing_ribbon
