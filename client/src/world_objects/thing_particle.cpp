/*
 * Simulates particle emitters on the CPU, in ticks and in each emitter's own space, and draws them
 * as camera-facing quads. Each tick re-anchors the living particles to the emitter's new
 * transform, then emits, ages and bounds them. The result goes either into the emitter's mesh or
 * into its block in a shared registry. Registry blocks are copied to a frame snapshot and from
 * there to one storage buffer, and live counts carried along each stage limit the copying. Those
 * counts are only right while entries past them stay zero, so writers must clear what they stop
 * using.
 */
#include "world_objects/thing_particle.hpp"

#include <algorithm>
#include <cstddef>
#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

#include "core/runtime_thing_asset.hpp"
#include "core/system_probe.hpp"
#include "scene/scene_markers.hpp"
#include "scene/legacy_effect_material.hpp"
#include "world_objects/anim_switches.hpp"
#include "world_objects/gpu_thing_particle_material.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace yeln_client::thing_particle {

namespace {

// Reads past the end give 0, so a short word list acts as if padded with zeros instead of failing.
std::uint32_t word(std::span<const std::uint32_t> w, std::size_t i) { return i < w.size() ? w[i] : 0u; }
// The word holds the bit pattern of a float, while tword below converts the integer's value:
// 0x3f800000 gives 1.0 here and 1065353216.0 there.
float fword(std::span<const std::uint32_t> w, std::size_t i) { return std::bit_cast<float>(word(w, i)); }
float tword(std::span<const std::uint32_t> w, std::size_t i) { return static_cast<float>(word(w, i)); }

// Used by particle_bounds to keep a single NaN or infinite position from spoiling the whole box.
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Saturating float to u32 for a tick count; NaN and negatives give 0.
std::uint32_t saturating_u32(double v) {
    // Written as a negated test so that NaN, which fails every comparison, also ends up here.
    if (!(v > 0.0)) return 0;
    // Casting a double outside the range of u32 is undefined behaviour, so large values must be
    // caught before the cast.
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

}  // namespace

// The first four words are float bit patterns and the fifth is read as signed; the others are
// plain counts. Columns and rows may be 0 here, and the binding raises them to 1.
LayerParams layer_params(const DecodedThingParticleEmitterLayer& layer) {
    const auto& p = layer.parameters;
    LayerParams out;
    for (std::size_t i = 0; i < 4; ++i) out.color[i] = std::bit_cast<float>(p[i]);
    out.blend = static_cast<std::int32_t>(p[4]);
    out.columns = p[5];
    out.rows = p[6];
    out.cycles = p[7];
    return out;
}

// Capacity is the burst size times the longest life in frames, since an emitter bursts at most
// once per frame length. The result is a multiple of 4, at least 4, unless MAX_PARTICLES cuts it.
// With 3 per burst and a life of 9.2 frames: 10 frames, 30 particles, rounded up to 32.
std::uint32_t compute_max_particles(std::span<const std::uint32_t> words) {
    const std::uint32_t count = std::max(word(words, 7), 1u);
    // Summed in 64 bits and then capped, because life plus variance could wrap in 32 bits and give
    // a tiny capacity.
    const std::uint64_t span64 = std::uint64_t{word(words, 11)} + word(words, 12);
    const std::uint32_t span = static_cast<std::uint32_t>(std::min<std::uint64_t>(span64, 0xffffffffu));
    std::uint32_t frames = saturating_u32(std::ceil(static_cast<double>(span) / TICKS_PER_FRAME));
    if (frames == 0) frames = 1;
    const std::uint64_t n = std::uint64_t{frames} * count;
    const std::uint64_t rounded = std::max<std::uint64_t>((n + 3) / 4 * 4, 4);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, MAX_PARTICLES));
}

// The corner order is left-bottom, left-top, right-bottom, right-top. The index pattern in
// create_particle_mesh and the uvs in write_cpu_mesh depend on it, so the three must change
// together.
glm::vec2 quad_corner(std::uint32_t k) {
    static constexpr glm::vec2 CORNERS[4] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    return CORNERS[k & 3u];
}

// Builds n quads with all corners at the origin, so they cover no area until write_cpu_mesh moves
// them. The vertex count stays fixed afterwards, and it limits how many particles the mesh path
// can show.
engine::Mesh create_particle_mesh(std::uint32_t n) {
    engine::Mesh mesh;
    const std::size_t v = std::size_t{4} * n;
    mesh.insert_positions(std::vector<glm::vec3>(v, glm::vec3(0.0f)));
    mesh.insert_uvs(std::vector<glm::vec2>(v, glm::vec2(0.0f)));
    mesh.insert_colors(std::vector<glm::vec4>(v, glm::vec4(1.0f)));
    std::vector<std::uint32_t> indices;
    indices.reserve(std::size_t{6} * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t b = 4 * i;
        // Two triangles share the edge between corners 1 and 2. The second quad, with b = 4, gets
        // 4, 5, 6 and 6, 5, 7.
        indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
    }
    mesh.set_indices(std::move(indices));
    return mesh;
}

// Unsigned arithmetic wraps modulo 2^32, which the generator needs; a signed type would overflow
// with undefined behaviour.
std::uint32_t lcg(std::uint32_t s) { return s * 214013u + 2531011u; }

// Takes bits 16 to 30 of the state and maps 0..32767 onto -1..1, both ends included. State 1 steps
// to 2745024, whose upper bits give 41, hence about -0.9975.
float random_unit(std::uint32_t s) {
    return static_cast<float>((s >> 16) & 0x7fffu) / 32767.0f * 2.0f - 1.0f;
}

// Decodes the emitter's words into a binding that is ready to step. Angles, speed and sizes are
// float bit patterns, while times are whole ticks converted to float.
ThingParticleEmitterBinding ThingParticleEmitterBinding::new_with_looping(
    std::span<const std::uint32_t> w, const DecodedThingParticleEmitterLayer& layer, std::string_view name,
    bool looping) {
    ThingParticleEmitterBinding b;
    b.polar_angle = fword(w, 0);
    b.polar_angle_variance = fword(w, 1);
    b.azimuth = fword(w, 2);
    b.azimuth_variance = fword(w, 3);
    b.speed = fword(w, 4);
    b.speed_variance = fword(w, 5);
    b.particles_per_burst = word(w, 7);
    b.emit_start = tword(w, 9);
    b.emit_end = tword(w, 10);
    b.life = tword(w, 11);
    b.life_variance = tword(w, 12);
    b.size = fword(w, 13);
    b.size_variance = fword(w, 14);
    b.grow_ticks = tword(w, 15);
    b.shrink_ticks = tword(w, 16);
    // The rates span the 0.9 between a tenth of the size and the full size, and step_emitter adds
    // the missing 0.1. With 10 grow ticks the rate is 0.09, so at age 5 the size factor is 0.55. A
    // zero tick count gives rate 0 instead of a division by zero.
    b.grow_rate = word(w, 15) ? 0.9f / b.grow_ticks : 0.0f;
    b.shrink_rate = word(w, 16) ? 0.9f / b.shrink_ticks : 0.0f;
    // The word is the number of ticks for one full turn, so the rate is in radians per tick; 0
    // means no spin.
    b.spin_rate = word(w, 18) ? 2.0f * std::numbers::pi_v<float> / tword(w, 18) : 0.0f;
    b.rotation = fword(w, 20);
    b.rotation_variance = fword(w, 21);
    const LayerParams lp = layer_params(layer);
    b.base_color = {lp.color[0], lp.color[1], lp.color[2], lp.color[3]};
    b.color_track = layer.color_track;
    // At least one column and row, because the atlas counts are divisors when the uvs are worked
    // out.
    b.atlas_columns = std::max(lp.columns, 1u);
    b.atlas_rows = std::max(lp.rows, 1u);
    b.animation_cycles = lp.cycles;
    b.max_particles = compute_max_particles(w);
    // Reserved up front, so spawning within the capacity does not reallocate.
    b.particles.reserve(b.max_particles);
    b.looping = looping;
    // Seeds the generator with a 32-bit FNV-1a hash of the name. Emitters of the same name
    // therefore start with the same random sequence, and a given name repeats its sequence from
    // run to run.
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    b.random_state = h == 0 ? 1u : h;
    return b;
}

// The longest life left among the particles, converted from ticks; 0 when there are none. Later
// bursts are not counted, so an emitter that is still emitting can outlast this value.
float ThingParticleEmitterBinding::remaining_lifetime_seconds() const {
    float most = 0.0f;
    for (const auto& p : particles) most = std::max(most, std::max(p.remaining_life, 0.0f));
    return most / TICKS_PER_SECOND;
}

// Adds one particle at the attachment's origin. Each property takes its own step of the generator
// in a fixed order (life, size, optional rotation, polar, azimuth, speed), so reordering the draws
// changes the look of every emitter.
void spawn_particle(ThingParticleEmitterBinding& b, const glm::mat4& a) {
    // A full list gives up its true oldest particle, so the young ones live on.
    if (b.max_particles == 0) return;
    // New particles are appended and step_emitter keeps the order when it removes dead ones, so
    // the front is the oldest.
    if (b.particles.size() >= b.max_particles) b.particles.erase(b.particles.begin());
    const std::uint32_t s1 = lcg(b.random_state);
    // Life variance is an absolute number of ticks, whereas size, rotation and speed variances are
    // fractions of their base value. A life of 20 with variance 5 ranges from 15 to 25; the floor
    // of 1 tick keeps a large variance from giving zero or negative lives.
    const float life = std::max(b.life + b.life_variance * random_unit(s1), 1.0f);
    const std::uint32_t s2 = lcg(s1);
    const float size = b.size * (b.size_variance * random_unit(s2) + 1.0f);
    std::uint32_t g = s2;
    float rotation = 0.0f;
    // A zero base rotation uses no random draw, so the later draws shift by one step compared with
    // an emitter that rotates.
    if (b.rotation != 0.0f) {
        g = lcg(s2);
        rotation = b.rotation * (random_unit(g) * b.rotation_variance + 1.0f);
    }
    const std::uint32_t p1 = lcg(g), p2 = lcg(p1), p3 = lcg(p2);
    const float polar = b.polar_angle + b.polar_angle_variance * random_unit(p1);
    const float azimuth = b.azimuth + b.azimuth_variance * random_unit(p2);
    // Dividing by TICKS_PER_FRAME turns a speed per frame into one per tick, the unit in which
    // step_emitter moves particles.
    const float speed = b.speed * (b.speed_variance * random_unit(p3) + 1.0f) / TICKS_PER_FRAME;
    // Stores the last state drawn, so the next particle continues the sequence instead of
    // repeating this one.
    b.random_state = p3;
    const glm::vec3 x(a[0]), y(a[1]), z(a[2]);
    // The polar angle is measured from the attachment's y axis: 0 points along y, and a quarter
    // turn with azimuth 0 points along x. The axes are not normalized, so a scaled attachment also
    // scales the speed.
    const glm::vec3 dir = std::sin(polar) * std::cos(azimuth) * x + std::cos(polar) * y +
                          std::sin(polar) * std::sin(azimuth) * z;
    ThingParticle p;
    p.position = glm::vec3(a[3]);
    p.velocity = dir * speed;
    p.remaining_life = p.life = life;
    p.base_size = p.size = size;
    p.rotation = rotation;
    b.particles.push_back(p);
}

// Advances the emitter by dt ticks: first emission, then every particle, then the emitter's clock.
// Particles born in this call are also aged and moved by dt. A zero, negative or non-finite dt
// changes nothing.
void step_emitter(ThingParticleEmitterBinding& b, float dt, const glm::mat4& attachment) {
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    // Both ends of the emission window count as inside. Outside it the accumulator keeps its
    // value, and particles already alive go on until they expire.
    if (b.emitting && b.emit_start <= b.emitter_time && b.emitter_time <= b.emit_end) {
        b.emit_accumulator += dt;
        // At most one burst per call, however large dt is. Resetting the accumulator to 0
        // afterwards drops the excess, so a long frame does not cause a row of catch-up bursts.
        if (b.emit_accumulator > TICKS_PER_FRAME) {
            // Make room for the whole burst at once: the oldest go first.
            const std::size_t room = std::min<std::size_t>(b.particles_per_burst, b.max_particles);
            // With a capacity of 8, 6 alive and a burst of 4, the 2 oldest are removed in one
            // erase instead of one by one in spawn_particle.
            if (b.particles.size() + room > b.max_particles)
                b.particles.erase(b.particles.begin(),
                                  b.particles.begin() +
                                      static_cast<std::ptrdiff_t>(std::min(b.particles.size(),
                                                                           b.particles.size() + room - b.max_particles)));
            for (std::uint32_t i = 0; i < b.particles_per_burst; ++i) spawn_particle(b, attachment);
            b.emit_accumulator = 0.0f;
        }
    }
    // Multiplied in 64 bits, since both atlas counts come from the layer's data and could wrap in
    // 32.
    const std::uint64_t cells = std::uint64_t{b.atlas_columns} * b.atlas_rows;
    const std::uint64_t limit64 = b.animation_cycles == 999 ? 0xfffffffeull
                                                            : std::uint64_t{b.animation_cycles} * cells;
    // The index of the last frame to play. A 4 by 2 atlas with 2 cycles has 16 frames, so the
    // counter stops at 15 and holds the last cell. A cycle count of 999 lifts the limit to nearly
    // the whole u32 range, in practice endless.
    const std::uint32_t limit =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(limit64 == 0 ? 0 : limit64 - 1, 0xfffffffeull));
    // Updates and removes in one pass. The survivors keep their order, which the oldest-first
    // eviction relies on.
    std::erase_if(b.particles, [&](ThingParticle& p) {
        p.remaining_life -= dt;
        // A particle with exactly 0 ticks left survives this step and goes on the next one.
        if (p.remaining_life < 0.0f) return true;
        p.position += p.velocity * dt;
        p.rotation += b.spin_rate * dt;
        const float age = p.life - p.remaining_life;
        // Shrinking takes precedence when the two phases overlap in a short life. Outside both
        // phases the size stays as last set, which is the full base size if there was no grow
        // phase.
        if (p.remaining_life >= b.shrink_ticks && age < b.grow_ticks)
            p.size = (age * b.grow_rate + 0.1f) * p.base_size;
        else if (p.remaining_life < b.shrink_ticks)
            p.size = (p.remaining_life * b.shrink_rate + 0.1f) * p.base_size;
        p.frame_timer += dt;
        // Loops so that a long step advances several atlas frames; the remainder stays in the
        // timer.
        while (p.frame_timer > TICKS_PER_FRAME) {
            p.frame_timer -= TICKS_PER_FRAME;
            if (b.animation_cycles != 0 && p.frame < limit) ++p.frame;
        }
        return false;
    });
    b.emitter_time += dt;
    // A looping clock wraps at the end of the emission window: with an end of 100, a clock at 98
    // stepped by 5 goes on at 3. The test for a positive end avoids fmod by zero, which would give
    // NaN. Without looping the clock runs on past the end and emission stops.
    if (b.looping && b.emit_end > 0.0f) b.emitter_time = std::fmod(b.emitter_time, b.emit_end);
}

// Keeps particles in place in the world while their emitter moves, although they are stored in
// emitter space. If the emitter moves 2 along x, a particle at local 0 becomes local -2. It must
// run before step_emitter in a tick, or particles just spawned in the new frame would be shifted
// too.
void reanchor(ThingParticleEmitterBinding& b, const glm::mat4& world) {
    // An unmoved emitter skips the transform, which also avoids piling up rounding errors in
    // resting particles.
    if (b.has_previous_transform && !b.particles.empty() && world != b.previous_transform) {
        const glm::mat4 m = glm::inverse(world) * b.previous_transform;
        for (auto& p : b.particles) {
            p.position = glm::vec3(m * glm::vec4(p.position, 1.0f));
            // The 0 in w leaves out the translation: a velocity is a direction, so only rotation
            // and scale apply.
            p.velocity = glm::vec3(m * glm::vec4(p.velocity, 0.0f));
        }
    }
    b.previous_transform = world;
    b.has_previous_transform = true;
}

// Returns centre and half extents in emitter space. Particles with a non-finite position or size
// are skipped, and the half extents never fall below 0.001, even with no particles.
engine::Aabb particle_bounds(const ThingParticleEmitterBinding& b) {
    glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    bool any = false;
    for (const auto& p : b.particles) {
        if (!finite(p.position) || !std::isfinite(p.size)) continue;
        // A quad's corners lie size times the square root of 2 from its centre when its axes are
        // perpendicular unit vectors, so this radius covers every rotation. Size 1 gives about
        // 1.414.
        const glm::vec3 r(std::abs(p.size) * 1.4142135f);
        lo = glm::min(lo, p.position - r);
        hi = glm::max(hi, p.position + r);
        any = true;
    }
    if (!any) return {glm::vec3(0.0f), glm::vec3(0.001f)};
    return {(lo + hi) * 0.5f, glm::max((hi - lo) * 0.5f, glm::vec3(0.001f))};
}

// The track, when it has keys, replaces the base colour rather than tinting it. It is sampled at
// the emitter's clock, not at a particle's age, so all particles of an emitter share one colour at
// a time.
glm::vec4 emitter_color(const ThingParticleEmitterBinding& b) {
    namespace s = yeln_thing::thing_animation_sampler;
    glm::vec4 c = b.base_color;
    if (b.color_track && !b.color_track->keys.empty()) {
        const auto v = b.looping ? s::sample_material_track_4d(*b.color_track, b.emitter_time)
                                 : s::sample_material_track_4d_clamped(*b.color_track, b.emitter_time);
        c = {v[0], v[1], v[2], v[3]};
    }
    return glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
}

// Turns a camera axis into a unit direction in emitter space. The second normalization removes the
// inverse of the emitter's scale: at scale 2 the axis comes back as 0.5 and is stretched to 1, so
// the quads still grow with their emitter. A zero or non-finite length gives a zero axis, which
// flattens the quad.
glm::vec3 emitter_axis(const glm::mat4& inverse_world, glm::vec3 camera_axis) {
    const float l0 = glm::length(camera_axis);
    if (!(l0 > 0.0f) || !std::isfinite(l0)) return glm::vec3(0.0f);
    const glm::vec3 v = glm::vec3(inverse_world * glm::vec4(camera_axis / l0, 0.0f));
    const float l = glm::length(v);
    if (!(l > 0.0f) || !std::isfinite(l)) return glm::vec3(0.0f);
    return v / l;
}

// Fills one registry block. The atlas counts travel in the w components of the two camera axes,
// and each entry packs position with rotation, then size with frame, then colour.
void write_gpu_block(ThingParticleEmitterBinding& b, GpuThingParticleEmitter& block, glm::vec3 right, glm::vec3 up) {
    const glm::vec4 colour = emitter_color(b);
    const std::uint32_t m = std::min<std::uint32_t>(static_cast<std::uint32_t>(b.particles.size()),
                                                    std::min(b.max_particles, MAX_PARTICLES));
    block.camera_right_columns = glm::vec4(right, static_cast<float>(b.atlas_columns));
    block.camera_up_rows = glm::vec4(up, static_cast<float>(b.atlas_rows));
    for (std::uint32_t i = 0; i < m; ++i) {
        const auto& p = b.particles[i];
        block.particles[i] = {glm::vec4(p.position, p.rotation),
                              glm::vec4(p.size, static_cast<float>(p.frame), 0.0f, 0.0f), colour};
    }
    // Zeroes entries left from the previous write: after 10 particles, a write of 6 clears entries
    // 6 to 9. The partial copies in the publish and upload steps assume that everything past the
    // live count is zero.
    for (std::uint32_t i = m; i < std::min(b.written_count, MAX_PARTICLES); ++i) block.particles[i] = {};
    b.written_count = m;
}

namespace {

// Gives write access to an attribute's storage, or null if it is absent, has another format or is
// too short for the given vertex count. T must match the format, as only the format and the byte
// size are checked. The pointer must not be kept past a replacement of the attribute.
template <class T>
T* attribute_data(engine::Mesh& mesh, const engine::MeshVertexAttribute& a, std::size_t vertices) {
    const auto* attr = mesh.attribute(a.id);
    if (!attr || attr->attribute.format != a.format || attr->data.size() < vertices * sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(const_cast<std::byte*>(attr->data.data()));
}

}  // namespace

// Writes the particles as camera-facing quads into the emitter's own mesh. Particles beyond the
// mesh's quads are not drawn. Returns false, leaving the mesh and written_count as they were, when
// an attribute cannot be used.
bool write_cpu_mesh(ThingParticleEmitterBinding& b, engine::Mesh& mesh, glm::vec3 right, glm::vec3 up) {
    const std::size_t quads = mesh.vertex_count() / 4;
    const std::uint32_t m = std::min<std::uint32_t>(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(b.particles.size()), b.max_particles),
        static_cast<std::uint32_t>(quads));
    // Covers both this write and the previous one, so quads used last time and not now are still
    // reached by the clearing loop.
    const std::size_t clear_to = std::min<std::size_t>(std::max(b.written_count, m), quads);
    auto* pos = attribute_data<glm::vec3>(mesh, engine::mesh_attribute::POSITION, 4 * clear_to);
    auto* uv = attribute_data<glm::vec2>(mesh, engine::mesh_attribute::UV_0, 4 * clear_to);
    auto* col = attribute_data<glm::vec4>(mesh, engine::mesh_attribute::COLOR, 4 * clear_to);
    if (!pos || !uv || !col) return false;
    const glm::vec4 colour = emitter_color(b);
    const std::uint32_t cells = b.atlas_columns * b.atlas_rows;
    for (std::uint32_t i = 0; i < m; ++i) {
        const auto& p = b.particles[i];
        const float c = std::cos(p.rotation), s = std::sin(p.rotation);
        // Turns the two axes within the quad's plane; at a quarter turn, right becomes up and up
        // becomes minus right.
        const glm::vec3 r = right * c + up * s;
        const glm::vec3 u = up * c - right * s;
        // The frame counter runs on over several cycles, so it is wrapped to a cell here. Frame 6
        // in a 4 by 2 atlas is column 2, row 1, giving u from 0.5 to 0.75 and v from 0.5 to 1.
        const std::uint32_t cell = b.animation_cycles != 0 && cells ? p.frame % cells : 0;
        const float col_f = static_cast<float>(cell % b.atlas_columns), row_f = static_cast<float>(cell / b.atlas_columns);
        const float u0 = col_f / static_cast<float>(b.atlas_columns), v0 = row_f / static_cast<float>(b.atlas_rows);
        const float u1 = u0 + 1.0f / static_cast<float>(b.atlas_columns);
        const float v1 = v0 + 1.0f / static_cast<float>(b.atlas_rows);
        // Follows the order of quad_corner. v is flipped, since atlas rows count downwards while
        // the quad's up axis points upwards.
        const glm::vec2 uvs[4] = {{u0, v1}, {u0, v0}, {u1, v1}, {u1, v0}};
        for (std::uint32_t k = 0; k < 4; ++k) {
            const glm::vec2 corner = quad_corner(k);
            pos[4 * i + k] = p.position + (r * corner.x + u * corner.y) * p.size;
            uv[4 * i + k] = uvs[k];
            col[4 * i + k] = colour;
        }
    }
    // Putting all four corners on one point leaves a quad without area, so its old uvs and colours
    // can stay.
    for (std::size_t i = m; i < clear_to; ++i)
        for (std::size_t k = 0; k < 4; ++k) pos[4 * i + k] = glm::vec3(0.0f);
    b.written_count = m;
    return true;
}

// Replaces the mesh content with lookup keys instead of geometry: xy is the corner, z the registry
// slot and uv.x the particle index. Slot 3, particle 2, corner 1 gives position (-1, 1, 3) and uv
// (2, 0). This stays constant while the particles move. The particle count must equal the one the
// mesh's indices were built for.
void encode_gpu_mesh(engine::Mesh& mesh, std::uint32_t slot, std::uint32_t particles) {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    positions.reserve(std::size_t{4} * particles);
    uvs.reserve(std::size_t{4} * particles);
    for (std::uint32_t i = 0; i < particles; ++i)
        for (std::uint32_t k = 0; k < 4; ++k) {
            const glm::vec2 c = quad_corner(k);
            positions.emplace_back(c.x, c.y, static_cast<float>(slot));
            uvs.emplace_back(static_cast<float>(i), 0.0f);
        }
    mesh.insert_positions(positions);
    mesh.insert_uvs(uvs);
}

// An unset variable is passed on as nullopt rather than as an empty string, so default_on can tell
// the two apart.
bool gpu_particle_buffer_enabled(std::optional<std::string_view> value) {
    return anim_switches::default_on(value ? std::optional<std::string>(std::string(*value)) : std::nullopt,
                                     anim_switches::OFF_ANY_CASE);
}

std::string gpu_particle_mode_line(bool enabled) {
    return fmt::format("[GPU-PARTICLE-BUFFER] mode={} fallback=YELN_GPU_PARTICLE_BUFFER=0 capacity={}\n",
                       enabled ? "shared" : "cpu-mesh", BUFFER_CAPACITY);
}

// Returns the entity's slot, giving it one on the first call; repeated calls return the same slot.
// Freed slots are reused before the block list grows. When the capacity is used up it returns
// nullopt, and the warning is printed once per registry.
std::optional<std::uint32_t> GpuThingParticleFrameRegistry::assign(engine::Entity e, std::ostream& warn) {
    if (auto it = slot_of_entity.find(e); it != slot_of_entity.end()) return it->second;
    std::uint32_t slot = 0;
    if (!free_slots.empty()) {
        slot = free_slots.back();
        free_slots.pop_back();
        blocks[slot] = {};
        // The block was just zeroed, so its live count is 0. Stale entries in older copies are
        // still overwritten, because those copies keep counts of their own.
        if (slot < live.size()) live[slot] = 0;
    } else if (blocks.size() < BUFFER_CAPACITY) {
        slot = static_cast<std::uint32_t>(blocks.size());
        blocks.emplace_back();
        // Slots without a known count are treated as full, which costs a larger copy but never
        // leaves data out. The new slot's own count is set to 0 right after.
        live.resize(blocks.size(), MAX_PARTICLES);
        live[slot] = 0;
    } else {
        if (!capacity_warned)
            warn << "[GPU-PARTICLE-BUFFER] capacity " << BUFFER_CAPACITY
                 << " exhausted; excess emitters keep the CPU mesh path\n";
        capacity_warned = true;
        return std::nullopt;
    }
    slot_of_entity[e] = slot;
    return slot;
}

// Clears the block before offering the slot again, so the former owner's particles vanish with the
// next publish. An entity without a slot is ignored, so a second release cannot put a slot on the
// free list twice.
void GpuThingParticleFrameRegistry::release(engine::Entity e) {
    const auto it = slot_of_entity.find(e);
    if (it == slot_of_entity.end()) return;
    if (it->second < blocks.size()) {
        blocks[it->second] = {};
        if (it->second < live.size()) live[it->second] = 0;
        free_slots.push_back(it->second);
    }
    slot_of_entity.erase(it);
}

// ---- systems ----------------------------------------------------------------------------

namespace {

// Returns a copy of the matrix, so the result stays valid when components are added or removed
// later.
std::optional<glm::mat4> global_of(engine::World& world, engine::Entity e) {
    const auto* g = world.get<engine::GlobalTransform>(e);
    return g ? std::optional(g->matrix) : std::nullopt;
}

// The attachment frame in emitter space (identity when unattached).
glm::mat4 attachment_frame(engine::World& world, engine::Entity e, const glm::mat4& inverse_w) {
    // The first attachment component found decides: a named node of an animated thing, then an
    // explicit node entity, then the parent. There is no fall-through, so a GPU emitter whose root
    // lacks its pose, transform or asset gets identity even if it has a parent.
    if (auto gpe = world.get_mut<GpuParticleEmitter>(e)) {
        const auto* pose = world.get<runtime_thing_asset::AnimatedThingPose>(gpe->root);
        const auto root_global = global_of(world, gpe->root);
        const auto* instance = world.get<runtime_thing_asset::AnimatedThingInstance>(gpe->root);
        const auto* store = world.get_resource<runtime_thing_asset::RuntimeAssetStore>();
        const auto* asset = instance && store ? store->get(instance->asset) : nullptr;
        if (!pose || !root_global || !asset) return glm::mat4(1.0f);
        std::optional<std::size_t> index = gpe->node_index;
        if (!index) {
            // The first node with the name wins. The index found in the asset's nodes is then used
            // on the pose matrices, so both lists must have the same order.
            for (std::size_t i = 0; i < asset->nodes.size(); ++i)
                if (asset->nodes[i].name == gpe->node_name) {
                    index = i;
                    break;
                }
            // A miss searches again next frame.
            if (index) gpe.write().node_index = index;
        }
        // The bounds check covers a pose that has fewer matrices than the asset has nodes.
        if (index && *index < pose->node_world_matrices.size())
            return inverse_w * *root_global * pose->node_world_matrices[*index];
        return glm::mat4(1.0f);
    }
    if (const auto* node = world.get<ThingParticleEmitterNode>(e)) {
        if (const auto g = global_of(world, node->node)) return inverse_w * *g;
        return glm::mat4(1.0f);
    }
    if (const auto* parent = world.get<engine::ChildOf>(e))
        if (const auto g = global_of(world, parent->parent)) return inverse_w * *g;
    return glm::mat4(1.0f);
}

}  // namespace

// Steps each visible emitter in range and writes its particles out. Hidden or distant emitters are
// skipped entirely, so their particles pause and resume later from the same state. Without exactly
// one main camera nothing is stepped.
void tick_particle_emitters(engine::World& world, float delta_seconds, float draw_distance_sq) {
    std::optional<glm::mat4> camera;
    std::size_t cameras = 0;
    for (auto [g, marker] : engine::query<const engine::GlobalTransform&, const MainCamera&>(world)) {
        camera = g.matrix;
        ++cameras;
    }
    if (cameras != 1) return;
    const glm::vec3 cam_pos(camera->operator[](3));
    const glm::vec3 cam_right(camera->operator[](0)), cam_up(camera->operator[](1));
    const auto* config = world.get_resource<GpuThingParticleConfig>();
    const bool gpu_enabled = config && config->enabled;
    auto* registry = world.get_resource_mut_untracked<GpuThingParticleFrameRegistry>();
    auto* meshes = world.get_resource_mut_untracked<engine::Assets<engine::Mesh>>();

    // Collected first, because the loop below inserts components, which must not happen while a
    // query is being iterated.
    std::vector<engine::Entity> emitters;
    for (auto [e, vis, binding] :
         engine::query<engine::Entity, const engine::InheritedVisibility&, const ThingParticleEmitterBinding&>(world))
        if (vis.visible) emitters.push_back(e);

    for (const engine::Entity e : emitters) {
        const auto w_opt = global_of(world, e);
        // Compares squared distances, so draw_distance_sq must already be squared. An emitter
        // without a global transform is not culled and is treated as standing at the origin.
        if (w_opt && glm::dot(glm::vec3((*w_opt)[3]) - cam_pos, glm::vec3((*w_opt)[3]) - cam_pos) > draw_distance_sq)
            continue;
        const glm::mat4 w = w_opt.value_or(glm::mat4(1.0f));
        const glm::mat4 inverse_w = glm::inverse(w);
        const glm::mat4 a = attachment_frame(world, e, inverse_w);
        // The frame an emitter appears on counts no time.
        const bool added = !world.has<ParticleClockStarted>(e);
        // Inserted before the binding is fetched, so no reference to it is held across the change
        // to the entity.
        if (added) world.insert(e, ParticleClockStarted{});
        auto& b = world.get_mut<ThingParticleEmitterBinding>(e).bypass_change_detection();
        // Runs on the first frame as well, where it records the transform that later moves are
        // measured from.
        reanchor(b, w);
        const glm::vec3 right = emitter_axis(inverse_w, glm::length(cam_right) > 0 ? glm::normalize(cam_right) : cam_right);
        const glm::vec3 up = emitter_axis(inverse_w, glm::length(cam_up) > 0 ? glm::normalize(cam_up) : cam_up);
        // An emitter that was empty and stays empty needs no write. One that has just lost its
        // last particle gets one more, which clears its old quads or entries.
        const bool had = !b.particles.empty();
        const float dt = added ? 0.0f : delta_seconds * TICKS_PER_SECOND;
        step_emitter(b, dt, a);
        if (auto box = world.get_mut<engine::Aabb>(e)) box.set_if_neq(particle_bounds(b));
        if (!had && b.particles.empty()) continue;
        const auto* slot = world.get<GpuThingParticleSlot>(e);
        if (slot && gpu_enabled && registry && slot->slot < registry->blocks.size()) {
            write_gpu_block(b, registry->blocks[slot->slot], right, up);
            if (registry->live.size() < registry->blocks.size()) registry->live.resize(registry->blocks.size(), MAX_PARTICLES);
            // The count must follow each block write, as publish_gpu_particle_frame copies no
            // further than this count and the one its own copy holds.
            registry->live[slot->slot] = b.written_count;
        } else if (const auto* mesh3d = world.get<engine::Mesh3d>(e); mesh3d && meshes) {
            if (auto* mesh = meshes->get_mut(mesh3d->handle.id())) write_cpu_mesh(b, *mesh, right, up);
        }
    }
}

// Without a time resource the step is 0, which leaves the particles as they are.
void tick_particle_emitters_system(engine::World& world) {
    system_probe::profile("thing_particles", [&] {
        const auto* time = world.get_resource<engine::Time<>>();
        tick_particle_emitters(world, time ? time->delta_secs() : 0.0f,
                               thing_animation_system::particle_draw_distance_sq());
    });
}

// Frees the slots of entities that are gone or have lost their slot component. It runs before new
// emitters are configured, so they can take these slots in the same frame.
void release_gpu_particle_slots(engine::World& world) {
    auto* registry = world.get_resource_mut_untracked<GpuThingParticleFrameRegistry>();
    if (!registry) return;
    // Gathered first, since release erases from the map that is being walked.
    std::vector<engine::Entity> gone;
    for (const auto& [e, slot] : registry->slot_of_entity)
        if (!world.is_alive(e) || !world.has<GpuThingParticleSlot>(e)) gone.push_back(e);
    for (const engine::Entity e : gone) registry->release(e);
}

// Copies the registry into a snapshot for the upload step. Two snapshots take turns, so one can be
// refilled while the other is the current one.
void publish_gpu_particle_frame(engine::World& world) {
    system_probe::profile("gpu_particle_publish", [&] {
        const auto* config = world.get_resource<GpuThingParticleConfig>();
        auto* registry = world.get_resource<GpuThingParticleFrameRegistry>();
        auto* upload = world.get_resource_mut_untracked<GpuThingParticleFrameUpload>();
        if (!config || !config->enabled || !registry || !upload) return;
        // Refill last frame's copy when nobody still reads it: a fresh 9 MiB
        // allocation a frame costs more than the copy itself. Of each block
        // only the entries live now or in that copy need copying (the rest are zero in both).
        auto& copy = upload->spare;
        auto& copy_live = upload->spare_live;
        // A use count of 1 means that only the spare field holds the copy. Otherwise a reader
        // still has it, and writing into it would change data under that reader, so a new copy is
        // made.
        if (!copy || copy.use_count() != 1) {
            copy = std::make_shared<std::vector<GpuThingParticleEmitter>>(registry->blocks);
            copy_live.assign(registry->blocks.size(), MAX_PARTICLES);
        } else {
            if (copy->size() != registry->blocks.size()) {
                copy->resize(registry->blocks.size());
                // The added blocks are marked full, so the loop below copies them whole.
                copy_live.resize(registry->blocks.size(), MAX_PARTICLES);
            }
            // The header with the camera axes is always copied; the particle array follows it
            // directly, so one memcpy covers the header and the first n entries.
            constexpr std::size_t HEADER = offsetof(GpuThingParticleEmitter, particles);
            for (std::size_t i = 0; i < registry->blocks.size(); ++i) {
                const std::uint32_t now = i < registry->live.size() ? registry->live[i] : MAX_PARTICLES;
                // If 5 entries are live now and this copy still holds 12, all 12 are copied, and
                // the zeros in entries 5 to 11 wipe the old ones.
                const std::size_t n = std::min(std::max(now, copy_live[i]), MAX_PARTICLES);
                std::memcpy(&(*copy)[i], &registry->blocks[i], HEADER + n * sizeof(GpuThingParticle));
            }
        }
        // Records what this copy holds now. This has to follow the copying, which still needs the
        // old counts.
        for (std::size_t i = 0; i < copy_live.size(); ++i)
            copy_live[i] = i < registry->live.size() ? registry->live[i] : MAX_PARTICLES;
        // copy and copy_live are references to the spare fields, so after these swaps they name
        // the other snapshot and must not be used for this one. The counts are swapped along with
        // the data they describe.
        std::swap(upload->spare, upload->writable);
        std::swap(upload->spare_live, upload->writable_live);
        upload->blocks = upload->writable;
    });
}

// Brings the storage buffer up to date with the current snapshot. Nothing happens until a snapshot
// with at least one block exists.
void upload_gpu_particle_frame(engine::World& world) {
    auto* upload = world.get_resource_mut_untracked<GpuThingParticleFrameUpload>();
    const auto* buffer = world.get_resource<GpuThingParticleFrameBuffer>();
    auto* buffers = world.get_resource_mut_untracked<engine::Assets<engine::ShaderStorageBuffer>>();
    if (!upload || !buffer || !buffers || !upload->blocks || upload->blocks->empty()) return;
    auto* storage = buffers->get_mut(buffer->buffer.id());
    if (!storage) return;
    const auto& blocks = *upload->blocks;
    const std::size_t bytes = blocks.size() * sizeof(GpuThingParticleEmitter);
    // The buffer grows but never shrinks. Clearing the recorded counts makes the size test below
    // fail, which forces a full copy after a resize.
    if (storage->data.size() < bytes) {
        storage->data.resize(std::max(bytes, BUFFER_BYTES));
        upload->uploaded_live.clear();
    }
    // Like the publish step: of each block only the entries live in this copy or in
    // what the buffer holds from the last upload can differ; the rest are zero in both.
    const bool known = upload->uploaded_live.size() == blocks.size() && upload->writable_live.size() == blocks.size() &&
                       upload->blocks == upload->writable;
    // Partial copies need counts for both sides: for the snapshot, and for what the buffer holds.
    // If either list has another length, or the snapshot is not the writable one, everything is
    // copied.
    if (!known) {
        std::memcpy(storage->data.data(), blocks.data(), bytes);
    } else {
        constexpr std::size_t HEADER = offsetof(GpuThingParticleEmitter, particles);
        auto* out = storage->data.data();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::size_t n =
                std::min(std::max(upload->writable_live[i], upload->uploaded_live[i]), MAX_PARTICLES);
            std::memcpy(out + i * sizeof(GpuThingParticleEmitter), &blocks[i], HEADER + n * sizeof(GpuThingParticle));
        }
    }
    // Remembers how far each block is filled in the buffer. When the counts do not describe this
    // snapshot, the blocks are marked full, so the next upload copies them whole.
    if (upload->blocks == upload->writable && upload->writable_live.size() == blocks.size())
        upload->uploaded_live = upload->writable_live;
    else
        upload->uploaded_live.assign(blocks.size(), MAX_PARTICLES);
}

// Allocates the buffer at its full size at startup. The handle must exist before emitters are
// configured, because each particle material stores it.
void initialize_gpu_particle_buffer(engine::World& world) {
    auto& buffers = world.init_resource<engine::Assets<engine::ShaderStorageBuffer>>();
    engine::ShaderStorageBuffer storage;
    storage.data.resize(BUFFER_BYTES);
    world.insert_resource(GpuThingParticleFrameBuffer{buffers.add(std::move(storage))});
}

// Reduces a standard material to what the particle material needs; without a base colour texture
// there is no result. In render_params, y flags additive blending and z flags fog.
std::optional<ParticleMaterialSource> particle_material_source(const engine::StandardMaterial& m) {
    if (!m.base_color_texture) return std::nullopt;
    ParticleMaterialSource s;
    s.texture = *m.base_color_texture;
    s.settings.base_color = m.base_color;
    s.settings.render_params = {-1.0f, m.alpha_mode == engine::AlphaMode::Add ? 1.0f : 0.0f,
                                m.fog_enabled ? 1.0f : 0.0f, 0.0f};
    s.alpha_mode = m.alpha_mode;
    return s;
}

// The same reduction for an effect material: x is carried over from its uniform, y is turned into
// a clean 0 or 1, and the fog flag is always 0.
std::optional<ParticleMaterialSource> particle_material_source(
    const legacy_effect_material::LegacyEffectMaterial& m) {
    ParticleMaterialSource s;
    s.texture = m.color_texture;
    s.settings.base_color = m.uniform.base_color;
    s.settings.render_params = {m.uniform.render_params.x, m.uniform.render_params.y > 0.5f ? 1.0f : 0.0f, 0.0f,
                                0.0f};
    s.alpha_mode = m.alpha_mode;
    return s;
}

// Moves new emitters from their own mesh and material to the shared buffer. An emitter that cannot
// be moved keeps what it has and is drawn through write_cpu_mesh.
void configure_new_gpu_particle_emitters(engine::World& world) {
    const auto* config = world.get_resource<GpuThingParticleConfig>();
    const auto* frame_buffer = world.get_resource<GpuThingParticleFrameBuffer>();
    if (!config || !config->enabled || !frame_buffer) return;
    auto& registry = world.init_resource<GpuThingParticleFrameRegistry>();
    auto& cache = world.init_resource<GpuThingParticleMaterialCache>();
    auto& particle_materials = world.init_resource<engine::Assets<GpuThingParticleMaterial>>();
    auto* meshes = world.get_resource_mut_untracked<engine::Assets<engine::Mesh>>();
    const auto* standard = world.get_resource<engine::Assets<engine::StandardMaterial>>();
    const auto* effects = world.get_resource<engine::Assets<legacy_effect_material::LegacyEffectMaterial>>();
    const auto* images = world.get_resource<engine::Assets<engine::Image>>();
    const auto buffer = frame_buffer->buffer;

    std::vector<engine::Entity> fresh;
    for (auto [e, binding] : engine::query<engine::Entity, const ThingParticleEmitterBinding&>(world))
        if (!world.has<GpuParticleSetUp>(e)) fresh.push_back(e);
    for (const engine::Entity e : fresh) {
        // Set before any check, so each emitter is tried once. One whose texture is not available
        // at this moment therefore stays on the mesh path.
        world.insert(e, GpuParticleSetUp{});
        if (world.has<GpuThingParticleSlot>(e)) continue;
        std::optional<ParticleMaterialSource> source;
        if (const auto* m = world.get<engine::MeshMaterial3d<engine::StandardMaterial>>(e); m && standard)
            if (const auto* mat = standard->get(m->handle.id())) source = particle_material_source(*mat);
        if (!source)
            if (const auto* m = world.get<engine::MeshMaterial3d<legacy_effect_material::LegacyEffectMaterial>>(e);
                m && effects)
                if (const auto* mat = effects->get(m->handle.id())) source = particle_material_source(*mat);
        // Without a usable material or texture the emitter keeps its own mesh.
        if (!source || (images && !images->get(source->texture.id()))) continue;
        const auto slot = registry.assign(e, std::cerr);
        if (!slot) continue;
        const auto* mesh3d = world.get<engine::Mesh3d>(e);
        engine::Mesh* mesh = mesh3d && meshes ? meshes->get_mut(mesh3d->handle.id()) : nullptr;
        if (!mesh) {
            // Gives the slot back, since without a mesh nothing would ever draw from it.
            registry.release(e);
            continue;
        }
        const std::uint32_t particles = world.get<ThingParticleEmitterBinding>(e)->max_particles;
        // The slot is written into the mesh itself, so the mesh must belong to this emitter alone;
        // two emitters sharing it would both show the last slot written.
        encode_gpu_mesh(*mesh, *slot, particles);
        // Emitters with equal texture, colour, parameters and alpha mode share one material. That
        // works because the slot is stored in the mesh and not in the material.
        const GpuParticleMaterialKey key{source->texture.id(), source->settings.base_color,
                                      source->settings.render_params, source->alpha_mode};
        auto it = cache.materials.find(key);
        if (it == cache.materials.end()) {
            GpuThingParticleMaterial material;
            material.settings = source->settings;
            material.color_texture = source->texture;
            material.emitters = buffer;
            material.alpha_mode = source->alpha_mode;
            it = cache.materials.emplace(key, particle_materials.add(std::move(material))).first;
        }
        // The old materials have to go, or the mesh, which now holds lookup keys, would also be
        // drawn with them.
        world.remove<engine::MeshMaterial3d<engine::StandardMaterial>>(e);
        world.remove<engine::MeshMaterial3d<legacy_effect_material::LegacyEffectMaterial>>(e);
        // Bounds computed from the mesh would be meaningless, as its positions are corners and
        // slot numbers. Automatic bounds are therefore turned off, and the tick replaces this tiny
        // box with particle_bounds.
        world.insert(e, engine::MeshMaterial3d<GpuThingParticleMaterial>{it->second}, GpuThingParticleSlot{*slot},
                     engine::NoAutoAabb{}, engine::Aabb{glm::vec3(0.0f), glm::vec3(0.001f)});
    }
}

// Reads the switch once and sets up resources and systems. When it is off, configuring and
// publishing return early, so emitters keep their meshes. The emitter tick is not scheduled here;
// it has to run before the PostUpdate chain for its blocks to be published in the same frame.
void plugin(engine::App& app) {
    const auto value = anim_switches::env_value("YELN_GPU_PARTICLE_BUFFER");
    const bool enabled =
        gpu_particle_buffer_enabled(value ? std::optional<std::string_view>(*value) : std::nullopt);
    std::cerr << gpu_particle_mode_line(enabled);
    app.world().insert_resource(GpuThingParticleConfig{enabled});
    app.init_resource<GpuThingParticleFrameRegistry>();
    app.init_resource<GpuThingParticleMaterialCache>();
    app.init_resource<GpuThingParticleFrameUpload>();
    app.init_asset<engine::Mesh>();
    app.add_plugins(engine::MaterialPlugin<GpuThingParticleMaterial>{});
    app.add_systems(engine::Startup, initialize_gpu_particle_buffer);
    // Chained so that slots are freed before new emitters ask for them.
    app.add_systems(engine::PreUpdate, engine::chain(release_gpu_particle_slots, configure_new_gpu_particle_emitters));
    app.add_systems(engine::PostUpdate, engine::chain(publish_gpu_particle_frame, upload_gpu_particle_frame));
}

}  // namespace yeln_client::thing_particle
