/*
 * Runs the particle emitters on the CPU, without a renderer, and checks the numbers they produce.
 * Emitters are built from lists of 32-bit parameter words and stepped in ticks, 4800 to a second.
 * Their particles then go either into a CPU quad mesh or into a block of a shared buffer, and both
 * outputs must describe the same quads. The later tests do this through a small ECS world, where a
 * registry hands out block slots and the blocks are ticked, published and uploaded in that order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/ecs/world.hpp>
#include <engine/render/material.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scene_markers.hpp"
#include "world_objects/thing_particle.hpp"

using namespace yeln_client::thing_particle;

namespace {

// Parameter words hold integers and floats side by side, so a float is stored by its bit pattern
// and not converted to a number.
std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

// Parameter words of an emitter: 22 words, the ones named set.
std::vector<std::uint32_t> words(std::initializer_list<std::pair<std::size_t, std::uint32_t>> set,
                                 std::size_t count = 22) {
    std::vector<std::uint32_t> w(count, 0);
    // The index is not checked: with the default 22 words it has to be 0 to 21.
    for (auto [i, v] : set) w[i] = v;
    return w;
}

// Words 0 to 3 are the colour as float bits. Words 5, 6 and 7 are plain integers: atlas columns,
// rows and cycles.
DecodedThingParticleEmitterLayer layer(glm::vec4 colour = glm::vec4(1.0f), std::uint32_t columns = 1,
                                       std::uint32_t rows = 1, std::uint32_t cycles = 0) {
    DecodedThingParticleEmitterLayer l;
    l.texture_name = "spark";
    for (int i = 0; i < 4; ++i) l.parameters[i] = f(colour[i]);
    l.parameters[5] = columns;
    l.parameters[6] = rows;
    l.parameters[7] = cycles;
    return l;
}

// A straight-up emitter: 1 particle a burst, life 1000 ticks, size 2, window 0..10000.
std::vector<std::uint32_t> fountain(std::uint32_t per_burst = 1) {
    // Word 4 is the speed in units per 160 ticks, so 16 moves a particle 0.1 units a tick. A life
    // of 1000 ticks with one particle a burst gives a capacity of 8.
    return words({{4, f(16.0f)}, {7, per_burst}, {9, 0}, {10, 10000}, {11, 1000}, {13, f(2.0f)}});
}

}  // namespace

TEST(ThingParticles, Capacity) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> w;
        std::uint32_t want;
    };
    // Capacity is the burst size times the number of 160-tick intervals in the longest life,
    // rounded up to a multiple of 4 and capped at 192. For the variance case, 800 + 800 ticks make
    // 10 intervals, so 10 particles become 12. Sums and products have to be guarded, as the words
    // can hold any 32-bit value.
    const Case cases[] = {
        {"2 a burst over 480 ticks: 6, rounded to 8", words({{7, 2}, {11, 480}}), 8},
        {"10 a burst over 4800 ticks: 300, capped", words({{7, 10}, {11, 4800}}), 192},
        {"an 8-word list: life 0, one frame of 3", words({{7, 3}}, 8), 4},
        {"0 a burst counts as 1", words({{11, 160}}), 4},
        {"life variance adds frames", words({{7, 1}, {11, 800}, {12, 800}}), 12},
        {"spans saturate instead of wrapping", words({{7, 1}, {11, 0xffffffffu}, {12, 0xffffffffu}}), 192},
        {"a huge burst count cannot overflow", words({{7, 0xffffffffu}, {11, 0xffffffffu}}), 192},
        {"an empty list", {}, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(compute_max_particles(c.w), c.want) << c.what;
}

TEST(ThingParticles, QuadMeshLayout) {
    const engine::Mesh mesh = create_particle_mesh(2);
    EXPECT_EQ(mesh.vertex_count(), 8u);
    // A quad has four vertices and two triangles that share the edge between corners 1 and 2. The
    // second quad repeats the pattern with 4 added.
    EXPECT_EQ(*mesh.indices(), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    EXPECT_TRUE(mesh.validate().empty()) << mesh.validate();

    engine::Mesh gpu = create_particle_mesh(2);
    // On the buffer path the vertices carry no real positions: x and y hold the corner signs, z
    // the slot (7 here), and the first texture coordinate the particle's index. Vertex 5 is corner
    // 1 of particle 1.
    encode_gpu_mesh(gpu, 7, 2);
    const auto* pos = reinterpret_cast<const glm::vec3*>(gpu.attribute(0)->data.data());
    const auto* uv = reinterpret_cast<const glm::vec2*>(gpu.attribute(2)->data.data());
    EXPECT_EQ(pos[5], glm::vec3(-1.0f, 1.0f, 7.0f));
    EXPECT_EQ(pos[3], glm::vec3(1.0f, 1.0f, 7.0f));
    EXPECT_EQ(uv[5], glm::vec2(1.0f, 0.0f));
}

TEST(ThingParticles, ConstructionSeedsFromTheName) {
    const auto w = words({{7, 2}, {15, 90}, {16, 0}, {18, 4800}, {11, 480}});
    const auto a = ThingParticleEmitterBinding::new_with_looping(w, layer({0.5f, 0.25f, 1.0f, 1.0f}, 0, 0), "a", true);
    EXPECT_EQ(a.max_particles, 8u);
    // Growth covers 0.9 of the size, from a tenth to the whole, so 90 ticks give 0.9 / 90 = 0.01 a
    // tick. A shrink time of 0 has to give rate 0 and not a division by zero.
    EXPECT_FLOAT_EQ(a.grow_rate, 0.01f);
    EXPECT_EQ(a.shrink_rate, 0.0f);
    EXPECT_NEAR(a.spin_rate, 2.0f * 3.14159265f / 4800.0f, 1e-9f);
    // The layer was made with 0 columns and 0 rows. Both count as 1, so cell arithmetic never
    // divides by zero.
    EXPECT_EQ(a.atlas_columns, 1u);
    EXPECT_EQ(a.atlas_rows, 1u);
    EXPECT_EQ(a.base_color, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_TRUE(a.emitting);
    EXPECT_TRUE(a.looping);
    // FNV-1a of "a".
    EXPECT_EQ(a.random_state, 0xe40c292cu);
    const auto b = ThingParticleEmitterBinding::new_with_looping(w, layer(), "b", false);
    EXPECT_NE(a.random_state, b.random_state);
    // The two ends of the range: bits 16 to 30 all clear give -1, all set give exactly 1.
    EXPECT_EQ(random_unit(0), -1.0f);
    EXPECT_EQ(random_unit(0x7fff0000u), 1.0f);
}

TEST(ThingParticles, BurstsFollowTheWindow) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> w;
        float step;
        int frames;
        std::vector<int> want_burst_frames;  // 1-based; frame 1 counts no time
    };
    // A burst needs more than 160 ticks gathered. In steps of 80, frame 3 reaches exactly 160 and
    // waits, and frame 4 bursts. In the first case frame 3 has 200 ticks behind it and bursts, and
    // frame 5 is the last although 400 ticks have passed by then. The window that starts at 500
    // first bursts on frame 5, not on frame 4 where the total reaches 600.
    const Case cases[] = {
        {"window 0-320 in steps of 100", words({{7, 1}, {9, 0}, {10, 320}, {11, 100000}}), 100.0f, 12, {3, 5}},
        {"an accumulator of exactly 160 waits", words({{7, 1}, {9, 0}, {10, 10000}, {11, 100000}}), 80.0f, 4, {4}},
        {"no particles a burst spawns nothing", words({{7, 0}, {9, 0}, {10, 10000}, {11, 100000}}), 200.0f, 8, {}},
        {"a late window waits for its start", words({{7, 1}, {9, 500}, {10, 10000}, {11, 100000}}), 200.0f, 6, {5, 6}},
    };
    for (const Case& c : cases) {
        auto b = ThingParticleEmitterBinding::new_with_looping(c.w, layer(), "e", false);
        std::vector<int> bursts;
        for (int frame = 1; frame <= c.frames; ++frame) {
            // A burst is seen as growth of the list. This works because the life of 100000 ticks
            // outlasts every run here, so no death can hide a spawn.
            const std::size_t before = b.particles.size();
            step_emitter(b, frame == 1 ? 0.0f : c.step, glm::mat4(1.0f));
            if (b.particles.size() > before) bursts.push_back(frame);
        }
        EXPECT_EQ(bursts, c.want_burst_frames) << c.what;
    }
}

TEST(ThingParticles, EqualEmittersGiveEqualSequences) {
    // The variances make the random numbers show in the particles. Without them emitters with
    // different names would produce the same list, and the last check would fail.
    auto w = fountain(3);
    w[1] = f(0.4f);   // polar variance
    w[3] = f(3.0f);   // azimuth variance
    w[5] = f(0.5f);   // speed variance
    w[12] = 400;      // life variance
    w[14] = f(0.3f);  // size variance
    auto a = ThingParticleEmitterBinding::new_with_looping(w, layer(), "M_FIRE:0:0:spark", true);
    auto b = ThingParticleEmitterBinding::new_with_looping(w, layer(), "M_FIRE:0:0:spark", true);
    auto c = ThingParticleEmitterBinding::new_with_looping(w, layer(), "M_FIRE:0:1:spark", true);
    // 20 steps of 170 ticks are 3400 in all, beyond the life of 1000 plus its variance of 400, so
    // the comparison also covers deaths and replacements.
    for (int i = 0; i < 20; ++i)
        for (auto* e : {&a, &b, &c}) step_emitter(*e, 170.0f, glm::mat4(1.0f));
    ASSERT_FALSE(a.particles.empty());
    EXPECT_EQ(a.particles, b.particles);
    EXPECT_EQ(a.random_state, b.random_state);
    EXPECT_NE(a.particles, c.particles);
}

TEST(ThingParticles, FullListDropsItsOldest) {
    auto b = ThingParticleEmitterBinding::new_with_looping(fountain(), layer(), "e", true);
    ASSERT_EQ(b.max_particles, 8u);
    // The matrix's translation becomes the particle's position, so x numbers the spawns. Spawns 0
    // to 2 are pushed out, and 3 to 10 remain, oldest first.
    for (int i = 0; i < 11; ++i)
        spawn_particle(b, glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(i), 0.0f, 0.0f)));
    ASSERT_EQ(b.particles.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(b.particles[k].position.x, static_cast<float>(k + 3)) << k;
}

TEST(ThingParticles, AgeingSizesAndFrames) {
    // No grow or shrink time: the spawn size holds until death.
    auto still = ThingParticleEmitterBinding::new_with_looping(fountain(), layer(), "e", true);
    spawn_particle(still, glm::mat4(1.0f));
    // 900 ticks in all, below the life of 1000. The emitter also bursts on its own meanwhile,
    // which is why the checks look at the front, the particle spawned by hand.
    for (int i = 0; i < 9; ++i) step_emitter(still, 100.0f, glm::mat4(1.0f));
    ASSERT_FALSE(still.particles.empty());
    EXPECT_EQ(still.particles.front().size, 2.0f);
    EXPECT_NEAR(still.particles.front().position.y, 16.0f / 160.0f * 900.0f, 1e-3f);

    // Grow over 100 ticks, shrink over the last 200: sizes follow the two ramps.
    auto w = fountain();
    w[15] = 100;
    w[16] = 200;
    // No bursts, so the particle spawned by hand is the only one and stays at index 0.
    w[7] = 0;
    auto ramp = ThingParticleEmitterBinding::new_with_looping(w, layer({1, 1, 1, 1}, 2, 2, 1), "e", true);
    spawn_particle(ramp, glm::mat4(1.0f));
    step_emitter(ramp, 50.0f, glm::mat4(1.0f));
    // Growth starts at a tenth of the size and adds 0.9 / 100 a tick: after 50 ticks 0.45 + 0.1 =
    // 0.55, times the size 2 gives 1.1.
    EXPECT_NEAR(ramp.particles[0].size, (50.0f * 0.009f + 0.1f) * 2.0f, 1e-5f);
    step_emitter(ramp, 850.0f, glm::mat4(1.0f));  // 100 ticks left
    // Shrinking is counted by the life that is left, at 0.9 / 200 a tick: 100 * 0.0045 + 0.1 is
    // again 0.55, so the size is 1.1.
    EXPECT_NEAR(ramp.particles[0].size, (100.0f * 0.0045f + 0.1f) * 2.0f, 1e-5f);
    // One cycle of a 2x2 atlas stops at the last cell.
    EXPECT_EQ(ramp.particles[0].frame, 3u);
    EXPECT_NEAR(ramp.remaining_lifetime_seconds(), 100.0f / 4800.0f, 1e-7f);
    // One tick more than the life left, so the particle dies. With no particles the remaining time
    // has to be 0.
    step_emitter(ramp, 101.0f, glm::mat4(1.0f));
    EXPECT_TRUE(ramp.particles.empty());
    EXPECT_EQ(ramp.remaining_lifetime_seconds(), 0.0f);
}

TEST(ThingParticles, StoppedEmitterLetsItsParticlesRunOut) {
    auto b = ThingParticleEmitterBinding::new_with_looping(fountain(), layer(), "e", true);
    for (int i = 0; i < 4; ++i) step_emitter(b, 170.0f, glm::mat4(1.0f));
    const std::size_t live = b.particles.size();
    ASSERT_GT(live, 0u);
    b.emitting = false;
    // The fifth step brings the total to 850 ticks, below the life of 1000. No particle can have
    // died yet, so an unchanged count shows that nothing was spawned either.
    step_emitter(b, 170.0f, glm::mat4(1.0f));
    EXPECT_EQ(b.particles.size(), live);
    for (int i = 0; i < 10; ++i) step_emitter(b, 170.0f, glm::mat4(1.0f));
    EXPECT_TRUE(b.particles.empty());
}

TEST(ThingParticles, MovingEmitterKeepsParticlesInTheWorld) {
    auto b = ThingParticleEmitterBinding::new_with_looping(fountain(), layer(), "e", true);
    const glm::mat4 w0 = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f));
    // Particles are stored relative to the emitter. The first call records where it stands, and
    // the later call needs that to work out how far it moved.
    reanchor(b, w0);
    spawn_particle(b, glm::mat4(1.0f));
    const glm::vec3 world_before = glm::vec3(w0 * glm::vec4(b.particles[0].position, 1.0f));
    const glm::mat4 w1 = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 1.0f, 2.0f)), 1.0f,
                                     glm::vec3(0.0f, 1.0f, 0.0f));
    // Rewrites positions and velocities for the new frame so that their world values stay put. The
    // move has a turn as well as a shift, so changing positions by an offset alone would fail.
    reanchor(b, w1);
    const glm::vec3 world_after = glm::vec3(w1 * glm::vec4(b.particles[0].position, 1.0f));
    EXPECT_NEAR(glm::distance(world_before, world_after), 0.0f, 1e-4f);
    // A w of 0 leaves the translation out, as a velocity is a direction. The turn is about y, so
    // the upward speed stays at 16 / 160 = 0.1.
    const glm::vec3 v_world = glm::vec3(w1 * glm::vec4(b.particles[0].velocity, 0.0f));
    EXPECT_NEAR(v_world.y, 0.1f, 1e-5f);
}

TEST(ThingParticles, BoundsAndColour) {
    auto b = ThingParticleEmitterBinding::new_with_looping(fountain(), layer({2.0f, 0.5f, -1.0f, 1.0f}), "e", true);
    // An empty emitter gets a tiny box at the origin, not one of zero size.
    EXPECT_EQ(particle_bounds(b), (engine::Aabb{glm::vec3(0.0f), glm::vec3(0.001f)}));
    spawn_particle(b, glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    spawn_particle(b, glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 0.0f, 0.0f)));
    const auto box = particle_bounds(b);
    // A quad may be turned to any angle, so the box allows for its half diagonal, size times the
    // square root of 2: 1 + 2 * 1.414 = 3.83.
    EXPECT_NEAR(box.half_extents.x, 1.0f + 2.0f * 1.4142135f, 1e-5f);
    EXPECT_NEAR(box.center.x, 0.0f, 1e-6f);
    // Channels are clamped to 0..1 when read: 2 becomes 1 and -1 becomes 0.
    EXPECT_EQ(emitter_color(b), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    // Values lie flat, four to a key. Time 50 is halfway between the keys at 0 and 100, so x is
    // 0.5.
    b.color_track = MaterialTrack4D{{0.0f, 100.0f}, {0, 0, 0, 0, 1, 1, 1, 1}};
    b.emitter_time = 50.0f;
    EXPECT_NEAR(emitter_color(b).x, 0.5f, 1e-5f);
}

// The vertex stage's expansion of one block entry, done on the CPU.
glm::vec3 expand_from_block(const std::vector<std::byte>& bytes, std::size_t particle, std::uint32_t k) {
    auto vec4_at = [&](std::size_t offset) {
        glm::vec4 v;
        std::memcpy(&v, bytes.data() + offset, sizeof v);
        return v;
    };
    const glm::vec4 right = vec4_at(0), up = vec4_at(16);
    const std::size_t base = 32 + 48 * particle;
    const glm::vec4 pr = vec4_at(base), sf = vec4_at(base + 16);
    const float c = std::cos(pr.w), s = std::sin(pr.w);
    const glm::vec3 r = glm::vec3(right) * c + glm::vec3(up) * s;
    const glm::vec3 u = glm::vec3(up) * c - glm::vec3(right) * s;
    const glm::vec2 corner = quad_corner(k);
    // Corners are at -1 and 1, so the size is half the quad's edge.
    return glm::vec3(pr) + (r * corner.x + u * corner.y) * sf.x;
}

TEST(ThingParticles, CpuMeshMatchesTheGpuBlock) {
    auto w = fountain(2);
    w[20] = f(0.7f);  // rotation
    w[21] = f(0.5f);
    auto b = ThingParticleEmitterBinding::new_with_looping(w, layer({1, 0.5f, 0.25f, 1}, 2, 2, 999), "e", true);
    for (int i = 0; i < 5; ++i) step_emitter(b, 170.0f, glm::mat4(1.0f));
    ASSERT_GE(b.particles.size(), 4u);
    // A slanted right vector has both x and z, so a swapped or dropped axis component would show
    // in the positions.
    const glm::vec3 right = glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f)), up(0.0f, 1.0f, 0.0f);

    // Each writer remembers in the binding how many entries it wrote. Two copies keep one writer's
    // count from steering the other's clearing.
    auto cpu = b;
    engine::Mesh mesh = create_particle_mesh(cpu.max_particles);
    ASSERT_TRUE(write_cpu_mesh(cpu, mesh, right, up));
    GpuThingParticleEmitter block;
    write_gpu_block(b, block, right, up);
    EXPECT_EQ(b.written_count, cpu.written_count);
    EXPECT_EQ(block.camera_right_columns.w, 2.0f);
    std::vector<std::byte> bytes(sizeof block);
    std::memcpy(bytes.data(), &block, sizeof block);

    const auto* pos = reinterpret_cast<const glm::vec3*>(mesh.attribute(0)->data.data());
    const auto* uv = reinterpret_cast<const glm::vec2*>(mesh.attribute(2)->data.data());
    const auto* col = reinterpret_cast<const glm::vec4*>(mesh.attribute(4)->data.data());
    for (std::size_t i = 0; i < b.particles.size(); ++i) {
        for (std::uint32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(glm::distance(pos[4 * i + k], expand_from_block(bytes, i, k)), 0.0f, 1e-5f) << i << k;
        EXPECT_EQ(block.particles[i].color, col[4 * i]);
        EXPECT_EQ(block.particles[i].size_frame.y, static_cast<float>(b.particles[i].frame));
    }
    // Particle 0 has advanced 5 cells of an endless 2x2 atlas: cell 1, the upper right quarter.
    EXPECT_EQ(b.particles[0].frame, 5u);
    // Frame 5 modulo the 4 cells is cell 1: column 1, row 0. Texture v grows downwards, so corner
    // 0, the lower left, is at (0.5, 0.5) and corner 3 is at (1, 0).
    EXPECT_EQ(uv[0], glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(uv[3], glm::vec2(1.0f, 0.0f));

    // Fewer particles next time: the old entries are cleared in both outputs.
    const std::uint32_t before = b.written_count;
    b.particles.resize(1);
    cpu.particles.resize(1);
    write_gpu_block(b, block, right, up);
    ASSERT_TRUE(write_cpu_mesh(cpu, mesh, right, up));
    for (std::uint32_t i = 1; i < before; ++i) {
        EXPECT_EQ(block.particles[i], GpuThingParticle{});
        // The pointer was taken before the second write, so the writer has to change the attribute
        // in place. New storage would leave it dangling.
        EXPECT_EQ(pos[4 * i], glm::vec3(0.0f));
    }
    // A mesh without colours is refused whole.
    engine::Mesh bare;
    bare.insert_positions(std::vector<glm::vec3>(16));
    EXPECT_FALSE(write_cpu_mesh(cpu, bare, right, up));
}

TEST(ThingParticles, SlotRegistry) {
    GpuThingParticleFrameRegistry registry;
    std::ostringstream warn;
    // Slots are handed out in rising order, so entity n holds slot n - 1. The releases further
    // down rely on this: entities 11 and 21 give back slots 10 and 20.
    for (std::uint32_t i = 0; i < BUFFER_CAPACITY; ++i)
        ASSERT_EQ(registry.assign(engine::Entity{i + 1, 0}, warn), i);
    EXPECT_EQ(registry.assign(engine::Entity{1, 0}, warn), 0u);  // its own slot again
    EXPECT_FALSE(registry.assign(engine::Entity{5000, 0}, warn));
    EXPECT_EQ(warn.str(),
              "[GPU-PARTICLE-BUFFER] capacity 1024 exhausted; excess emitters keep the CPU mesh path\n");
    const std::string first = warn.str();
    EXPECT_FALSE(registry.assign(engine::Entity{5001, 0}, warn));
    EXPECT_EQ(warn.str(), first);  // the second overflow says nothing

    // Marks the block so that the check after the release can tell a cleared block from one never
    // written.
    registry.blocks[10].camera_right_columns = glm::vec4(5.0f);
    registry.release(engine::Entity{11, 0});
    registry.release(engine::Entity{21, 0});
    // If a second release put slot 20 on the free list again, the second of the new entities would
    // get it too and two emitters would write one block.
    registry.release(engine::Entity{21, 0});  // twice: nothing more
    EXPECT_EQ(registry.blocks[10], GpuThingParticleEmitter{});
    EXPECT_EQ(registry.assign(engine::Entity{6000, 0}, warn), 20u);  // last freed first
    EXPECT_EQ(registry.assign(engine::Entity{6001, 0}, warn), 10u);
}

TEST(ThingParticles, BufferSwitchAndModeLine) {
    struct Case {
        std::optional<std::string_view> value;
        bool want;
    };
    // The buffer is on unless it is switched off: an unset or empty value keeps it. Spaces around
    // the value are ignored, but only the spellings in the table are accepted, so the mixed-case
    // one leaves the buffer on.
    for (const Case& c : {Case{std::nullopt, true}, Case{"0", false}, Case{" off ", false}, Case{"OFF", false},
                          Case{"Off", true}, Case{"", true}})
        EXPECT_EQ(gpu_particle_buffer_enabled(c.value), c.want) << (c.value ? *c.value : "unset");
    EXPECT_EQ(gpu_particle_mode_line(false),
              "[GPU-PARTICLE-BUFFER] mode=cpu-mesh fallback=YELN_GPU_PARTICLE_BUFFER=0 capacity=1024\n");
}

namespace {

// A world with just what the tick needs: mesh assets, the slot registry, the switch and one main
// camera. Its emitters start without a slot and so write to their CPU meshes.
struct ParticleWorld {
    engine::World world;
    ParticleWorld() {
        world.init_resource<engine::Assets<engine::Mesh>>();
        world.init_resource<GpuThingParticleFrameRegistry>();
        world.insert_resource(GpuThingParticleConfig{true});
        world.spawn(yeln_client::MainCamera{}, engine::GlobalTransform{});
    }
    engine::Entity emitter(glm::vec3 at) {
        auto mesh = world.get_resource_mut<engine::Assets<engine::Mesh>>()->add(create_particle_mesh(4));
        return world.spawn(ThingParticleEmitterBinding::new_with_looping(fountain(), layer(), "e", true),
                           engine::InheritedVisibility{true},
                           engine::GlobalTransform{glm::translate(glm::mat4(1.0f), at)}, engine::Mesh3d{mesh},
                           engine::Aabb{});
    }
    const ThingParticleEmitterBinding& binding(engine::Entity e) { return *world.get<ThingParticleEmitterBinding>(e); }
};

}  // namespace

TEST(ThingParticleSystem, SimulatesNearVisibleEmittersOnly) {
    ParticleWorld w;
    const auto near = w.emitter({0, 0, 10});
    const auto far = w.emitter({0, 0, 300});
    const auto hidden = w.emitter({0, 0, 5});
    w.world.insert(hidden, engine::InheritedVisibility{false});
    // 0.04 seconds are 192 ticks, more than the 160 a burst needs. The limit is a squared
    // distance: 300 * 300 lies beyond 250 * 250, and the emitter at 10 is well inside. The hidden
    // one is the nearest, so only its visibility can stop it.
    for (int i = 0; i < 4; ++i) tick_particle_emitters(w.world, 0.04f, 250.0f * 250.0f);
    EXPECT_FALSE(w.binding(near).particles.empty());
    EXPECT_TRUE(w.binding(far).particles.empty());
    EXPECT_TRUE(w.binding(hidden).particles.empty());
    EXPECT_GT(w.world.get<engine::Aabb>(near)->half_extents.x, 1.0f);
    // The CPU mesh got the quads.
    const auto* mesh = w.world.get_resource<engine::Assets<engine::Mesh>>()->get(w.world.get<engine::Mesh3d>(near)->handle.id());
    const auto* pos = reinterpret_cast<const glm::vec3*>(mesh->attribute(0)->data.data());
    EXPECT_NE(pos[0], glm::vec3(0.0f));

    // Two cameras: nothing happens.
    w.world.spawn(yeln_client::MainCamera{}, engine::GlobalTransform{});
    // A copy of the list, as the next tick could change the original. With two main cameras there
    // is no single view to simulate for, so the tick must leave it alone.
    const auto before = w.binding(near).particles;
    tick_particle_emitters(w.world, 0.04f, 250.0f * 250.0f);
    EXPECT_EQ(w.binding(near).particles, before);
}

TEST(ThingParticleSystem, SlottedEmitterWritesItsBlock) {
    ParticleWorld w;
    const auto e = w.emitter({0, 0, 10});
    auto& registry = *w.world.get_resource_mut<GpuThingParticleFrameRegistry>();
    const auto slot = registry.assign(e, std::cerr);
    // The registry entry reserves the block, and the component tells the tick which block to
    // write. The buffer path needs both.
    w.world.insert(e, GpuThingParticleSlot{*slot});
    for (int i = 0; i < 4; ++i) tick_particle_emitters(w.world, 0.04f, 1e9f);
    const auto& b = w.binding(e);
    ASSERT_FALSE(b.particles.empty());
    const auto& block = w.world.get_resource<GpuThingParticleFrameRegistry>()->blocks[*slot];
    EXPECT_EQ(glm::vec3(block.particles[0].position_rotation), b.particles[0].position);
    // The CPU mesh is left alone on the buffer path.
    const auto* mesh = w.world.get_resource<engine::Assets<engine::Mesh>>()->get(w.world.get<engine::Mesh3d>(e)->handle.id());
    EXPECT_EQ(reinterpret_cast<const glm::vec3*>(mesh->attribute(0)->data.data())[0], glm::vec3(0.0f));

    // A removed slot frees its block for the next emitter.
    w.world.remove<GpuThingParticleSlot>(e);
    // Taking the component off does not free the block by itself. This pass finds entities that
    // lost it, drops them from the map and puts their slot on the free list.
    release_gpu_particle_slots(w.world);
    EXPECT_TRUE(w.world.get_resource<GpuThingParticleFrameRegistry>()->slot_of_entity.empty());
    EXPECT_EQ(w.world.get_resource<GpuThingParticleFrameRegistry>()->free_slots, std::vector<std::uint32_t>{*slot});
}

TEST(ThingParticleSystem, SetUpMovesTexturedEmittersOntoTheBuffer) {
    ParticleWorld w;
    // Has to run before the emitters are configured, because their materials refer to the storage
    // buffer it creates.
    initialize_gpu_particle_buffer(w.world);
    auto& images = w.world.init_resource<engine::Assets<engine::Image>>();
    const auto texture = images.add(engine::Image{});
    auto& standard = w.world.init_resource<engine::Assets<engine::StandardMaterial>>();
    engine::StandardMaterial additive;
    additive.base_color_texture = texture;
    additive.alpha_mode = engine::AlphaMode::Add;
    const auto with_texture = standard.add(additive);
    const auto without_texture = standard.add(engine::StandardMaterial{});
    const auto a = w.emitter({0, 0, 1}), b = w.emitter({0, 0, 2}), c = w.emitter({0, 0, 3});
    w.world.insert(a, engine::MeshMaterial3d<engine::StandardMaterial>{with_texture});
    w.world.insert(b, engine::MeshMaterial3d<engine::StandardMaterial>{with_texture});
    w.world.insert(c, engine::MeshMaterial3d<engine::StandardMaterial>{without_texture});
    configure_new_gpu_particle_emitters(w.world);

    for (const auto e : {a, b}) {
        EXPECT_TRUE(w.world.has<GpuThingParticleSlot>(e));
        // The standard material must go when the particle one is added, or the entity would carry
        // two materials for one mesh.
        EXPECT_FALSE(w.world.has<engine::MeshMaterial3d<engine::StandardMaterial>>(e));
        // The mesh now holds corner signs and slot numbers, so a box computed from its vertices
        // would be wrong and must not replace the one made from the particles.
        EXPECT_TRUE(w.world.has<engine::NoAutoAabb>(e));
    }
    EXPECT_EQ(w.world.get<GpuThingParticleSlot>(a)->slot, 0u);
    EXPECT_EQ(w.world.get<GpuThingParticleSlot>(b)->slot, 1u);
    // Equal materials share one particle material.
    EXPECT_EQ(w.world.get<engine::MeshMaterial3d<GpuThingParticleMaterial>>(a)->handle.id(),
              w.world.get<engine::MeshMaterial3d<GpuThingParticleMaterial>>(b)->handle.id());
    const auto* m = w.world.get_resource<engine::Assets<GpuThingParticleMaterial>>()->get(
        w.world.get<engine::MeshMaterial3d<GpuThingParticleMaterial>>(a)->handle.id());
    EXPECT_EQ(m->settings.render_params, glm::vec4(-1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(m->alpha_mode, engine::AlphaMode::Add);
    // The untextured one stays on its own mesh.
    EXPECT_FALSE(w.world.has<GpuThingParticleSlot>(c));
    EXPECT_TRUE(w.world.has<engine::MeshMaterial3d<engine::StandardMaterial>>(c));
    // Slot 1's quads name slot 1.
    const auto* mesh = w.world.get_resource<engine::Assets<engine::Mesh>>()->get(w.world.get<engine::Mesh3d>(b)->handle.id());
    EXPECT_EQ(reinterpret_cast<const glm::vec3*>(mesh->attribute(0)->data.data())[1], glm::vec3(-1.0f, 1.0f, 1.0f));

    // Published and copied into the storage buffer.
    w.world.init_resource<GpuThingParticleFrameUpload>();
    // A marker in slot 1 to follow through both copies. Publishing takes the registry's blocks to
    // the upload resource, and uploading takes them on to the storage buffer, so the order
    // matters.
    w.world.get_resource_mut<GpuThingParticleFrameRegistry>()->blocks[1].camera_up_rows.w = 9.0f;
    publish_gpu_particle_frame(w.world);
    upload_gpu_particle_frame(w.world);
    const auto& storage = *w.world.get_resource<engine::Assets<engine::ShaderStorageBuffer>>()->get(
        w.world.get_resource<GpuThingParticleFrameBuffer>()->buffer.id());
    ASSERT_EQ(storage.data.size(), BUFFER_BYTES);
    float rows = 0.0f;
    // One block is 32 + 192 * 48 = 9248 bytes, which is where slot 1 begins. Another 28 bytes skip
    // the first vec4 and three floats of the second, up to its w.
    std::memcpy(&rows, storage.data.data() + 9248 + 28, 4);
    EXPECT_EQ(rows, 9.0f);
}

TEST(ThingParticleSystem, PublishedCopiesMatchTheBlocksFrameAfterFrame) {
    ParticleWorld w;
    w.world.init_resource<GpuThingParticleFrameUpload>();
    initialize_gpu_particle_buffer(w.world);
    const auto a = w.emitter({0, 0, 1}), b = w.emitter({0, 0, 2});
    for (const auto e : {a, b}) {
        const auto slot = w.world.get_resource_mut<GpuThingParticleFrameRegistry>()->assign(e, std::cerr);
        w.world.insert(e, GpuThingParticleSlot{*slot});
    }
    // The emitters grow, then one stops and empties while the other's slot is freed and reused.
    for (int frame = 0; frame < 40; ++frame) {
        // At 192 ticks a frame the life of 1000 ends within six frames, so this emitter is empty
        // well before frame 40 and its cleared entries have to reach both copies too.
        if (frame == 20) w.world.get_mut<ThingParticleEmitterBinding>(a).write().emitting = false;
        if (frame == 25) {
            // Releasing clears the block at once, between two publishes, so the next one must pick
            // up a change that no tick made.
            w.world.get_resource_mut<GpuThingParticleFrameRegistry>()->release(b);
            w.world.remove<GpuThingParticleSlot>(b);
        }
        tick_particle_emitters(w.world, 0.04f, 1e9f);
        publish_gpu_particle_frame(w.world);
        const auto& registry = *w.world.get_resource<GpuThingParticleFrameRegistry>();
        const auto& upload = *w.world.get_resource<GpuThingParticleFrameUpload>();
        // Compares every block, not just the ones in use, so an entry that publishing skipped by
        // mistake would show in the frame where it happens.
        ASSERT_EQ(*upload.blocks, registry.blocks) << "frame " << frame;
        // The storage buffer, written only where entries can differ, holds the same bytes.
        upload_gpu_particle_frame(w.world);
        const auto& storage = *w.world.get_resource<engine::Assets<engine::ShaderStorageBuffer>>()->get(
            w.world.get_resource<GpuThingParticleFrameBuffer>()->buffer.id());
        const std::size_t bytes = registry.blocks.size() * sizeof(GpuThingParticleEmitter);
        ASSERT_GE(storage.data.size(), bytes);
        // Comparing raw bytes after each frame catches an upload range that is too short, which
        // would leave old particles in the buffer.
        ASSERT_EQ(std::memcmp(storage.data.data(), registry.blocks.data(), bytes), 0) << "frame " << frame;
    }
}
