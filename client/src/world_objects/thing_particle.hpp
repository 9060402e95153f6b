#pragma once
// Particle emitters of legacy models. Each emitter entity simulates its
// particles on the CPU in legacy ticks (4800 a second, 160 a legacy frame)
// and draws them as camera-facing quads, either through one slot of a shared
// storage buffer that the particle material expands in the vertex stage, or,
// without a slot, by rewriting its own quad mesh every frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_thing/types.hpp>

#include "scene/legacy_effect_material.hpp"
#include "world_objects/gpu_thing_particle_material.hpp"

namespace yeln_client::thing_particle {

inline constexpr float TICKS_PER_SECOND = 4800.0f;
inline constexpr float TICKS_PER_FRAME = 160.0f;
inline constexpr std::uint32_t MAX_PARTICLES = 192;
inline constexpr std::uint32_t BUFFER_CAPACITY = 1024;

using yeln_thing::types::DecodedThingParticleEmitter;
using yeln_thing::types::DecodedThingParticleEmitterLayer;
using yeln_thing::types::MaterialTrack4D;

// What a layer's raw words mean: words 0-3 its colour (f32 bits), word 4 the
// blend code, words 5-7 the atlas columns, rows and animation cycles.
struct LayerParams {
    std::array<float, 4> color{};
    std::int32_t blend = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t cycles = 0;
};
LayerParams layer_params(const DecodedThingParticleEmitterLayer& layer);

// The particle capacity of an emitter's parameter words (a missing word reads 0): at most 192.
std::uint32_t compute_max_particles(std::span<const std::uint32_t> words);
inline std::uint32_t compute_max_particles(const DecodedThingParticleEmitter& e) {
    return compute_max_particles(e.parameters);
}

// 4n zeroed vertices (white colour), two triangles a particle.
engine::Mesh create_particle_mesh(std::uint32_t n);
// The corner of vertex k of a quad: (-1,-1), (-1,+1), (+1,-1), (+1,+1).
glm::vec2 quad_corner(std::uint32_t k);

struct ThingParticle {
    glm::vec3 position{0.0f};  // emitter space
    glm::vec3 velocity{0.0f};  // units per tick
    float remaining_life = 0.0f;
    float life = 0.0f;
    float base_size = 0.0f;
    float size = 0.0f;
    float rotation = 0.0f;
    std::uint32_t frame = 0;
    float frame_timer = 0.0f;
    bool operator==(const ThingParticle&) const = default;
};

// The pseudo-random generator of the emitters.
std::uint32_t lcg(std::uint32_t s);
// A draw in [-1, 1] from state s.
float random_unit(std::uint32_t s);

struct ThingParticleEmitterBinding {
    bool has_previous_transform = false;
    glm::mat4 previous_transform{1.0f};
    std::optional<MaterialTrack4D> color_track;
    float polar_angle = 0.0f, polar_angle_variance = 0.0f, azimuth = 0.0f, azimuth_variance = 0.0f;
    float speed = 0.0f, speed_variance = 0.0f;
    std::uint32_t particles_per_burst = 0;
    float emit_start = 0.0f, emit_end = 0.0f, life = 0.0f, life_variance = 0.0f;
    float size = 0.0f, size_variance = 0.0f;
    float grow_ticks = 0.0f, shrink_ticks = 0.0f, grow_rate = 0.0f, shrink_rate = 0.0f;
    float spin_rate = 0.0f;
    float rotation = 0.0f, rotation_variance = 0.0f;
    glm::vec4 base_color{0.0f};
    std::vector<ThingParticle> particles;  // oldest first
    std::uint32_t max_particles = 4;
    std::uint32_t written_count = 0;
    float emitter_time = 0.0f;
    float emit_accumulator = 0.0f;
    std::uint32_t random_state = 1;
    std::uint32_t atlas_columns = 1, atlas_rows = 1;
    std::uint32_t animation_cycles = 0;
    bool emitting = true;
    bool looping = false;

    // `name` identifies the emitter and seeds its random stream.
    static ThingParticleEmitterBinding new_with_looping(std::span<const std::uint32_t> words,
                                                        const DecodedThingParticleEmitterLayer& layer,
                                                        std::string_view name, bool looping);
    static ThingParticleEmitterBinding new_(const DecodedThingParticleEmitter& e,
                                            const DecodedThingParticleEmitterLayer& layer, std::string_view name) {
        return new_with_looping(e.parameters, layer, name, false);
    }
    static ThingParticleEmitterBinding new_looping(const DecodedThingParticleEmitter& e,
                                                   const DecodedThingParticleEmitterLayer& layer,
                                                   std::string_view name) {
        return new_with_looping(e.parameters, layer, name, true);
    }
    // How long the live particles still need, seconds.
    float remaining_lifetime_seconds() const;
};

// ---- the simulation (pure) --------------------------------------------------------------

// Appends one particle at the attachment frame's origin; a full list drops its oldest particle.
void spawn_particle(ThingParticleEmitterBinding& b, const glm::mat4& attachment);
// Bursts, ageing and the emitter clock for `dt` ticks (nothing when dt is not finite above 0).
void step_emitter(ThingParticleEmitterBinding& b, float dt, const glm::mat4& attachment);
// Keeps emitted particles in place in the world when the emitter's world transform changes.
void reanchor(ThingParticleEmitterBinding& b, const glm::mat4& world);
// Centre and half extents around the live particles (0.001 at least).
engine::Aabb particle_bounds(const ThingParticleEmitterBinding& b);
// The colour of this frame: the colour track at the emitter time, else the base colour; clamped.
glm::vec4 emitter_color(const ThingParticleEmitterBinding& b);
// A camera axis taken into emitter space; zero when it has no length.
glm::vec3 emitter_axis(const glm::mat4& inverse_world, glm::vec3 camera_axis);

// ---- output -----------------------------------------------------------------------------

struct GpuThingParticle {
    glm::vec4 position_rotation{0.0f};
    glm::vec4 size_frame{0.0f};
    glm::vec4 color{0.0f};
    bool operator==(const GpuThingParticle&) const = default;
};
struct GpuThingParticleEmitter {
    glm::vec4 camera_right_columns{1.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 camera_up_rows{0.0f, 1.0f, 0.0f, 1.0f};
    std::array<GpuThingParticle, MAX_PARTICLES> particles{};
    bool operator==(const GpuThingParticleEmitter&) const = default;
};
static_assert(sizeof(GpuThingParticleEmitter) == 9248);
inline constexpr std::size_t BUFFER_BYTES = sizeof(GpuThingParticleEmitter) * BUFFER_CAPACITY;

// Writes the first min(count, max) particles into the block, zeroes the rest written last time.
void write_gpu_block(ThingParticleEmitterBinding& b, GpuThingParticleEmitter& block, glm::vec3 right, glm::vec3 up);
// Rewrites the quads of the CPU mesh; false (nothing written) when the mesh lacks room or formats.
bool write_cpu_mesh(ThingParticleEmitterBinding& b, engine::Mesh& mesh, glm::vec3 right, glm::vec3 up);
// The mesh of the storage-buffer path: corners in x, y and the slot in z; the particle index in u.
void encode_gpu_mesh(engine::Mesh& mesh, std::uint32_t slot, std::uint32_t particles);

// ---- components and resources -----------------------------------------------------------

// Follows node `node_name` of the model played by `root`.
struct GpuParticleEmitter {
    std::optional<std::size_t> node_index;
    std::string node_name;
    engine::Entity root{};
};
// Follows the frame of `node`.
struct ThingParticleEmitterNode {
    engine::Entity node{};
};
struct GpuThingParticleSlot {
    std::uint32_t slot = 0;
};

// An emitter whose clock has started (its first frame counted no time).
struct ParticleClockStarted {};
// An emitter the shared-buffer set-up has looked at (once per emitter).
struct GpuParticleSetUp {};

struct GpuThingParticleConfig {
    bool enabled = true;
};
// "0", "no", "NO", "off", "OFF", "false", "FALSE" (trimmed) turn the shared buffer off.
bool gpu_particle_buffer_enabled(std::optional<std::string_view> value);
std::string gpu_particle_mode_line(bool enabled);

struct GpuThingParticleFrameBuffer {
    engine::Handle<engine::ShaderStorageBuffer> buffer;
};

class GpuThingParticleFrameRegistry {
  public:
    std::vector<std::uint32_t> free_slots;
    std::vector<GpuThingParticleEmitter> blocks;
    std::map<engine::Entity, std::uint32_t> slot_of_entity;
    bool capacity_warned = false;
    // Per block, the particle entries that may be non-zero (all of them when unknown).
    std::vector<std::uint32_t> live;

    // The entity's slot: its own, else the last freed, else a new one below
    // the capacity; none when full (the first time a warning goes to `warn`).
    std::optional<std::uint32_t> assign(engine::Entity e, std::ostream& warn);
    // Frees the entity's slot (its block reset); nothing when it has none.
    void release(engine::Entity e);
};

struct GpuThingParticleFrameUpload {
    std::shared_ptr<const std::vector<GpuThingParticleEmitter>> blocks =
        std::make_shared<const std::vector<GpuThingParticleEmitter>>();
    // The two copies published in turn (one of them is `blocks`).
    std::shared_ptr<std::vector<GpuThingParticleEmitter>> writable, spare;
    std::vector<std::uint32_t> writable_live, spare_live;  // per block of each copy, as `live`
    // Per block of the storage buffer, the entries the last upload wrote; empty: unknown, write all.
    std::vector<std::uint32_t> uploaded_live;
};

// What the particle material takes from an emitter's own material.
struct ParticleMaterialSource {
    engine::Handle<engine::Image> texture;
    GpuThingParticleMaterialSettings settings;
    engine::AlphaMode alpha_mode = engine::AlphaMode::Blend;
};
// None without a colour texture.
std::optional<ParticleMaterialSource> particle_material_source(const engine::StandardMaterial& m);
std::optional<ParticleMaterialSource> particle_material_source(const legacy_effect_material::LegacyEffectMaterial& m);

struct GpuParticleMaterialKey {
    engine::AssetId<engine::Image> texture;
    glm::vec4 base_color{1.0f};
    glm::vec4 render_params{0.0f};
    engine::AlphaMode alpha_mode = engine::AlphaMode::Blend;
    bool operator<(const GpuParticleMaterialKey& o) const {
        const auto tie = [](const GpuParticleMaterialKey& k) {
            return std::tuple(k.texture, k.base_color.x, k.base_color.y, k.base_color.z, k.base_color.w,
                              k.render_params.x, k.render_params.y, k.render_params.z, k.render_params.w,
                              static_cast<int>(k.alpha_mode));
        };
        return tie(*this) < tie(o);
    }
};
struct GpuThingParticleMaterialCache {
    std::map<GpuParticleMaterialKey, engine::Handle<GpuThingParticleMaterial>> materials;
};
// ---- systems ----------------------------------------------------------------------------

// One frame of every emitter; `delta_seconds` is the frame time.
void tick_particle_emitters(engine::World& world, float delta_seconds, float draw_distance_sq);
void tick_particle_emitters_system(engine::World& world);
void release_gpu_particle_slots(engine::World& world);
// Moves every new emitter with a usable material and a free slot onto the shared buffer.
void configure_new_gpu_particle_emitters(engine::World& world);
void publish_gpu_particle_frame(engine::World& world);
void upload_gpu_particle_frame(engine::World& world);
void initialize_gpu_particle_buffer(engine::World& world);

// Registers the config, registry, buffer and the slot, publish and upload systems.
void plugin(engine::App& app);

}  // namespace yeln_client::thing_particle
