/*
 * Gives materials with animated colour or UVs their values through one storage buffer instead of
 * one rewrite per material. The registry is the shared state: slot assignment reserves an entry
 * per material and seeds it with the material's fallback frame, and publication copies all entries
 * into a snapshot. The upload then encodes that snapshot into the buffer asset which the materials
 * bind. The plugin fixes the mode at start-up and orders the steps as buffer creation, then
 * assignment, publication and upload in each frame. In legacy mode materials still bind the buffer
 * but take no slot, so their own fallback frame applies.
 */
#include "scene/animated_scene_material.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>

#include <fmt/format.h>
#include <engine/core/env.hpp>
#include <engine/core/num.hpp>
#include <engine/core/text.hpp>

#include "scene/base_scene_shaders.hpp"

namespace yeln_client::animated_scene_material {

namespace {

constexpr const char* FRAGMENT_MODULE = "yeln::animated_scene_material";
constexpr std::string_view SHADER_FILE = "animated_scene_material.glsl";
constexpr std::size_t FRAME_BYTES = sizeof(AnimatedSceneMaterialFrame);

}  // namespace

// ---- depth bias ---------------------------------------------------------------

engine::gpu::DepthBiasState legacy_depth_bias(float bias) {
    engine::gpu::DepthBiasState state;
    // A bias of 200 becomes constant -200 and one of 10 becomes -10, so the first wins at equal
    // depth. Fractions are rounded away and do not survive the way back.
    state.constant = std::isnan(bias) ? 0 : -engine::saturating_round<std::int32_t>(bias);
    return state;
}

float legacy_depth_bias_value(const engine::gpu::DepthBiasState& state) {
    // Converts to float before negating, because negating the smallest 32-bit integer would
    // overflow.
    return -static_cast<float>(state.constant);
}

// ---- the material -------------------------------------------------------------

AnimatedSceneMaterial AnimatedSceneMaterial::from_standard(engine::StandardMaterial standard) {
    AnimatedSceneMaterial m;
    // The UV rows keep their identity defaults. This frame is also what the slot starts with
    // later, so moving to the shared buffer does not change the look.
    m.uniform.fallback_frame.base_color = standard.base_color;
    // Only mask mode carries its cutoff over; the other modes get -1, which turns the alpha test
    // off.
    m.uniform.render_params = {standard.alpha_mode == engine::AlphaMode::Mask ? standard.alpha_cutoff : -1.0f,
                               engine::gives_light(standard.alpha_mode) ? 1.0f : 0.0f, 0.0f, 0.0f};
    m.color_texture = std::move(standard.base_color_texture);
    m.depth_bias = legacy_depth_bias_value(standard.depth_bias);
    m.alpha_mode = standard.alpha_mode;
    return m;
}

std::string animated_scene_material_shader_source() {
    return base_scene_shaders::shader_source(SHADER_FILE);
}

engine::MaterialInfo AnimatedSceneMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "AnimatedSceneMaterial";
    i.fragment_module = FRAGMENT_MODULE;
    i.modules.emplace_back(base_scene_shaders::LEGACY_EFFECT_COLOR_MODULE,
                           base_scene_shaders::shader_source("legacy_effect_color.glsl"));
    i.modules.emplace_back(FRAGMENT_MODULE, animated_scene_material_shader_source());
    const auto all = engine::gpu::ShaderStages::VertexFragment;
    // The binding numbers must agree with those in bind(), and the sizes with the structs whose
    // layout the header asserts.
    i.bindings = {MaterialBinding::uniform(0, sizeof(AnimatedSceneMaterialUniform)),
                  MaterialBinding::texture(1), MaterialBinding::sampler(2), MaterialBinding::storage(3),
                  MaterialBinding::uniform(4, sizeof(AnimatedSceneMaterialBinding))};
    for (auto& b : i.bindings) b.visibility = all;
    return i;
}

void AnimatedSceneMaterial::bind(engine::MaterialValues& values) const {
    values.uniform(0, uniform);
    values.texture(1, color_texture);
    values.storage(3, animated_frames);
    values.uniform(4, frame_binding);
}

engine::MaterialProperties AnimatedSceneMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = alpha_mode;
    // This is -1 for a material that was not made from a mask material.
    p.alpha_cutoff = uniform.render_params.x;
    p.cull_mode = engine::gpu::CullMode::None;
    // The field holds legacy steps, so a standard constant of -20 is kept as 20 and becomes -20
    // again here.
    p.depth_bias = legacy_depth_bias(depth_bias);
    return p;
}

void AnimatedSceneMaterial::specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                                       const engine::MaterialPipelineKey&) {
    descriptor.primitive.cull_mode = engine::gpu::CullMode::None;
}

// ---- switch ---------------------------------------------------------------------

bool shared_mode_from_switch(std::optional<std::string_view> value) {
    if (!value) return true;
    static constexpr std::string_view OFF[] = {"0", "no", "NO", "off", "OFF", "false", "FALSE"};
    // The comparison is case-sensitive after trimming: " off " selects legacy, while "Off" is not
    // listed and stays shared.
    const std::string_view v = engine::text::trim(*value);
    return std::find(std::begin(OFF), std::end(OFF), v) == std::end(OFF);
}

std::string mode_line(bool shared) {
    return fmt::format(
        "[ANIMATED-MATERIAL-BUFFER] mode={} fallback=YELN_SHARED_ANIMATED_MATERIALS=0 capacity={}\n",
        shared ? "shared" : "legacy", FRAME_CAPACITY);
}

// ---- registry -----------------------------------------------------------------------

std::optional<std::uint32_t> AnimatedSceneFrameRegistry::slot_of(MaterialId id) const {
    const auto it = slot_map_.find(id);
    return it == slot_map_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

AnimatedSceneMaterialFrame* AnimatedSceneFrameRegistry::frame(std::uint32_t slot) {
    // The pointer goes into a vector that take_slot may grow, so do not keep it across a call that
    // can add a frame.
    return slot < frames_.size() ? &frames_[slot] : nullptr;
}

std::optional<std::uint32_t> AnimatedSceneFrameRegistry::take_slot(
    MaterialId id, const AnimatedSceneMaterialFrame& initial) {
    // A material that already has a slot keeps its current frame; `initial` is ignored, so a
    // repeated call does not reset an animation.
    if (auto slot = slot_of(id)) return slot;
    std::uint32_t slot = 0;
    // Freed slots are used up before the list grows, which keeps the snapshot and the upload
    // small.
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
        if (slot < frames_.size()) frames_[slot] = initial;
    } else if (frames_.size() < FRAME_CAPACITY) {
        // The slot is the index the new frame is about to get: the first is 0 and the last
        // possible one 4095.
        slot = static_cast<std::uint32_t>(frames_.size());
        frames_.push_back(initial);
    } else {
        if (!capacity_reported_) {
            std::cerr << "[ANIMATED-MATERIAL-BUFFER] capacity " << FRAME_CAPACITY
                      << " exhausted; excess materials use their initial frame\n";
            capacity_reported_ = true;
        }
        return std::nullopt;
    }
    // Keeps an id from being both slotted and waiting.
    unslotted_.erase(id);
    slot_map_.emplace(id, slot);
    return slot;
}

std::size_t AnimatedSceneFrameRegistry::release_stale(const std::function<bool(MaterialId)>& live) {
    std::size_t freed = 0;
    for (auto it = slot_map_.begin(); it != slot_map_.end();) {
        // The iterator advances only here; in the other case erase returns the next one.
        if (live(it->first)) {
            ++it;
            continue;
        }
        if (it->second < frames_.size()) {
            // The frame list never shrinks, so other slots keep their index and a freed entry is
            // still uploaded, now as a neutral frame.
            frames_[it->second] = NEUTRAL_FRAME;
            free_slots_.push_back(it->second);
            ++freed;
        }
        it = slot_map_.erase(it);
    }
    std::erase_if(unslotted_, [&](MaterialId id) { return !live(id); });
    // A freed slot goes to the materials that waited for one.
    if (freed > 0) unslotted_.clear();
    return freed;
}

engine::ShaderStorageBuffer make_frame_storage() {
    engine::ShaderStorageBuffer buffer;
    // Room for the full capacity, 48 × 4096 = 196608 bytes, so a registry snapshot never makes the
    // upload enlarge it.
    buffer.data.assign(FRAME_BYTES * FRAME_CAPACITY, std::byte{0});
    return buffer;
}

void assign_animated_scene_frame_slots(const AnimatedSceneMaterialConfig& config,
                                       const AnimatedSceneFrameBuffer& buffer,
                                       AnimatedSceneFrameRegistry& registry, MaterialStore& materials) {
    std::vector<MaterialId> ids = materials.ids();
    // The binary search below needs sorted ids.
    std::sort(ids.begin(), ids.end());
    // Must come before the loop, so that freed slots can be given out in the same pass. With two
    // materials waiting and one slot freed, both are tried again; one gets it and the other is
    // marked as waiting once more.
    registry.release_stale([&](MaterialId id) { return std::binary_search(ids.begin(), ids.end(), id); });
    for (const MaterialId id : materials.ids()) {
        const AnimatedSceneMaterial* m = materials.get(id);
        if (!m) continue;
        const bool binds_buffer = m->animated_frames && *m->animated_frames == buffer.handle;
        // A waiting material that already binds the buffer is skipped below, so it is not modified
        // again every frame while the registry is full.
        const bool needs_slot =
            config.shared && m->frame_binding.shared_buffer_enabled == 0 && !registry.waits_for_slot(id);
        if (binds_buffer && !needs_slot) continue;
        std::optional<std::uint32_t> slot;
        if (config.shared) {
            slot = registry.take_slot(id, m->uniform.fallback_frame);
            if (!slot) registry.mark_unslotted(id);
        }
        AnimatedSceneMaterial* w = materials.get_mut(id);
        w->animated_frames = buffer.handle;
        // Slot 0 is also a real slot; only the enabled flag tells it from having none.
        w->frame_binding.slot = slot.value_or(0);
        w->frame_binding.shared_buffer_enabled = slot ? 1u : 0u;
    }
}

void publish_animated_scene_frames(const AnimatedSceneMaterialConfig& config,
                                   AnimatedSceneFrameRegistry& registry, AnimatedSceneFrameUpload& upload) {
    // The snapshot then stays the empty one it was created with, and the upload writes a single
    // zero frame.
    if (!config.shared) return;
    const auto frames = registry.frames();
    upload.frames =
        std::make_shared<const std::vector<AnimatedSceneMaterialFrame>>(frames.begin(), frames.end());
    registry.take_writes();
}

bool upload_frames(const AnimatedSceneFrameUpload& upload, std::vector<std::byte>& staging,
                   engine::ShaderStorageBuffer& target) {
    const std::size_t count = upload.frames ? upload.frames->size() : 0;
    // At least one frame is written: no frames give 48 bytes, three give 144.
    const std::size_t bytes = std::max<std::size_t>(count, 1) * FRAME_BYTES;
    try {
        staging.assign(bytes, std::byte{0});
    } catch (const std::exception& e) {
        std::cerr << "[ANIMATED-MATERIAL-BUFFER] failed to encode frame upload: " << e.what() << '\n';
        staging.clear();
        return false;
    }
    if (count > 0) std::memcpy(staging.data(), upload.frames->data(), count * FRAME_BYTES);
    // Only ever grows the target; bytes past the written part are left as they were.
    if (target.data.size() < bytes) target.data.resize(bytes);
    std::memcpy(target.data.data(), staging.data(), bytes);
    return true;
}

// ---- systems ---------------------------------------------------------------------------

namespace {

// Kept as a resource so the allocation is reused from frame to frame.
struct FrameUploadStaging {
    std::vector<std::byte> bytes;
};

void create_animated_scene_frame_buffer(engine::World& world) {
    auto& buffers = world.init_resource<engine::Assets<engine::ShaderStorageBuffer>>();
    world.insert_resource(AnimatedSceneFrameBuffer{buffers.add(make_frame_storage())});
}

void assign_slots_system(engine::World& world) {
    const auto* buffer = world.get_resource<AnimatedSceneFrameBuffer>();
    auto* materials = world.get_resource_mut_untracked<MaterialStore>();
    if (!buffer || !materials) return;
    // The config and the registry are dereferenced unchecked: the plugin must have inserted them
    // before this runs.
    assign_animated_scene_frame_slots(*world.get_resource<AnimatedSceneMaterialConfig>(), *buffer,
                                      *world.get_resource_mut_untracked<AnimatedSceneFrameRegistry>(),
                                      *materials);
}

void publish_system(engine::World& world) {
    publish_animated_scene_frames(*world.get_resource<AnimatedSceneMaterialConfig>(),
                                  *world.get_resource_mut_untracked<AnimatedSceneFrameRegistry>(),
                                  *world.get_resource_mut_untracked<AnimatedSceneFrameUpload>());
}

void upload_system(engine::World& world) {
    const auto* buffer = world.get_resource<AnimatedSceneFrameBuffer>();
    auto* buffers = world.get_resource_mut_untracked<engine::Assets<engine::ShaderStorageBuffer>>();
    if (!buffer || !buffers || !buffers->get(buffer->handle.id())) return;
    auto& staging = world.init_resource<FrameUploadStaging>();
    const auto& upload = *world.get_resource<AnimatedSceneFrameUpload>();
    // Same size every frame: the renderer rewrites the buffer in place.
    upload_frames(upload, staging.bytes, *buffers->get_mut(buffer->handle.id()));
}

}  // namespace

void plugin(engine::App& app) {
    const auto value = engine::env::var("YELN_SHARED_ANIMATED_MATERIALS");
    // The view borrows from `value`, which has to outlive this call.
    const bool shared =
        shared_mode_from_switch(value ? std::optional<std::string_view>(*value) : std::nullopt);
    std::cerr << mode_line(shared);
    app.world().insert_resource(AnimatedSceneMaterialConfig{shared});
    app.init_resource<AnimatedSceneFrameRegistry>();
    app.init_resource<AnimatedSceneFrameUpload>();
    app.add_systems(engine::Startup, create_animated_scene_frame_buffer);
    // Runs ahead of the publication, so a newly assigned slot is in the same frame's snapshot. A
    // material added after this step gets its slot in the next frame.
    app.add_systems(engine::PreUpdate, assign_slots_system);
    // Chained because the upload reads the snapshot that the publication has just replaced; the
    // other way round the buffer would lag one frame behind.
    app.add_systems(engine::PostUpdate, engine::chain(publish_system, upload_system));
}

}  // namespace yeln_client::animated_scene_material
