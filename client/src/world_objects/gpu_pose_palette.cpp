/*
 * Gives animated materials a slot in one shared storage buffer of matrix palettes and brings that
 * buffer up to date each frame. Slots are released and assigned in PreUpdate; in PostUpdate the
 * registry is copied into a snapshot, and the snapshot's bytes go into the buffer. One number ties
 * it together: a material's slot is its index in the registry, in the snapshot and in the buffer.
 * Materials without a slot keep their shared-buffer flag at 0.
 */
#include "world_objects/gpu_pose_palette.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include <engine/render/render.hpp>

#include "world_objects/anim_switches.hpp"

namespace yeln_client::gpu_pose_palette {

GpuPoseUniform full_palette(std::span<const glm::mat4> matrices) {
    GpuPoseUniform out;
    write_palette_prefix(out, matrices);
    return out;
}

// Matrices beyond PALETTE_MATRICES are dropped, and rows past the given ones keep what they held
// before.
void write_palette_prefix(GpuPoseUniform& palette, std::span<const glm::mat4> matrices) {
    const std::size_t n = std::min(matrices.size(), PALETTE_MATRICES);
    std::copy_n(matrices.begin(), n, palette.matrices.begin());
}

PaletteMode palette_mode_from_switch(std::optional<std::string_view> value) {
    const std::optional<std::string> v = value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
    return anim_switches::default_on(v, anim_switches::OFF_ANY_CASE) ? PaletteMode::Shared : PaletteMode::Legacy;
}

PaletteMode palette_mode_from_env() {
    // The static makes the environment lookup and the log line happen once per process; changing
    // the variable later has no effect.
    static const PaletteMode mode = [] {
        const auto v = anim_switches::env_value("YELN_SHARED_GPU_POSE");
        const PaletteMode m = palette_mode_from_switch(v ? std::optional<std::string_view>(*v) : std::nullopt);
        std::cerr << "[GPU-POSE-BUFFER] mode=" << (m == PaletteMode::Shared ? "shared" : "legacy")
                  << " fallback=YELN_SHARED_GPU_POSE=0 capacity=" << PALETTE_CAPACITY << '\n';
        return m;
    }();
    return mode;
}

std::optional<std::uint32_t> GpuPosePaletteRegistry::slot_of(MaterialKey key) const {
    const auto it = slot_map_.find(key);
    return it == slot_map_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

// Asking again for a known key returns the slot it has. Otherwise released slots go first, the
// latest released before older ones, and the list grows only when none is free: with slots 0 to 2
// taken and 1 released, the next key gets 1, not 3.
std::optional<std::uint32_t> GpuPosePaletteRegistry::assign(MaterialKey key) {
    if (auto slot = slot_of(key)) return slot;
    std::uint32_t slot = 0;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else if (palettes_.size() < PALETTE_CAPACITY) {
        slot = static_cast<std::uint32_t>(palettes_.size());
        palettes_.emplace_back();
    } else {
        // Besides limiting the message to one, this flag makes assign_palette_slots leave alone
        // slotless materials that already bind the buffer, instead of rewriting them each frame.
        if (!capacity_warned_) {
            std::cerr << "[GPU-POSE-BUFFER] palette capacity " << PALETTE_CAPACITY
                      << " exhausted; excess materials use the legacy upload path\n";
            capacity_warned_ = true;
        }
        return std::nullopt;
    }
    slot_map_.emplace(key, slot);
    mark_changed(slot, PALETTE_MATRICES);
    return slot;
}

// The slot must come from assign, as it indexes the palettes directly. Only the written prefix is
// marked as changed.
void GpuPosePaletteRegistry::write(std::uint32_t slot, std::span<const glm::mat4> matrices) {
    write_palette_prefix(palettes_[slot], matrices);
    mark_changed(slot, std::min(matrices.size(), PALETTE_MATRICES));
}

// `in_step` promises that the snapshot equals the previous publish, so patching the changed rows
// is enough: one slot changed in 3 rows costs 3 matrices. If the sizes differ, slots were added
// since, and everything is copied.
void GpuPosePaletteRegistry::publish_into(std::vector<GpuPoseUniform>& snapshot, bool in_step) {
    if (in_step && snapshot.size() == palettes_.size()) {
        for (const std::uint32_t slot : changed_slots_) {
            if (slot >= palettes_.size()) continue;
            const std::size_t rows = std::min<std::size_t>(changed_rows_[slot], PALETTE_MATRICES);
            std::copy_n(palettes_[slot].matrices.begin(), rows, snapshot[slot].matrices.begin());
        }
    } else {
        snapshot.assign(palettes_.begin(), palettes_.end());
    }
    // The marks describe changes since the last publish only. A snapshot that missed one cannot be
    // patched, which is why publishes are counted.
    for (const std::uint32_t slot : changed_slots_) {
        if (slot < changed_rows_.size()) changed_rows_[slot] = 0;
    }
    changed_slots_.clear();
    ++published_;
}

// A released palette is reset and marked in full, so neither the snapshot nor the slot's next
// owner keeps the old pose. erase returns the next iterator, which keeps the loop valid while
// entries go.
void GpuPosePaletteRegistry::release_missing(const std::function<bool(MaterialKey)>& live) {
    for (auto it = slot_map_.begin(); it != slot_map_.end();) {
        if (live(it->first)) {
            ++it;
            continue;
        }
        const std::uint32_t slot = it->second;
        if (slot < palettes_.size()) {
            palettes_[slot] = GpuPoseUniform{};
            mark_changed(slot, PALETTE_MATRICES);
        }
        free_slots_.push_back(slot);
        it = slot_map_.erase(it);
    }
}

void publish_snapshot(const GpuPosePaletteConfig& config, GpuPosePaletteRegistry& registry, GpuPoseFrameUpload& upload) {
    if (!config.enabled) return;
    // Held only by `own` and `palettes`: nobody reads the old snapshot any more.
    const bool reusable = upload.own && upload.own == upload.palettes && upload.own.use_count() == 2;
    if (!reusable) upload.own = std::make_shared<std::vector<GpuPoseUniform>>();
    // A reused snapshot holds the last publish of this registry: only the changed rows are copied.
    const bool in_step = reusable && upload.own_source == &registry && upload.own_publish == registry.published();
    registry.publish_into(*upload.own, in_step);
    upload.own_source = &registry;
    // Read after publish_into, which raises the counter; the value from before would never match
    // on the next call.
    upload.own_publish = registry.published();
    upload.palettes = upload.own;
    upload.updates = registry.take_writes();
}

void upload_gpu_pose_palettes(const GpuPoseFrameUpload& upload, std::vector<std::byte>& staging,
                              GpuPoseUploadLog& log, const PaletteWriteQueue& queue) {
    const std::size_t count = upload.palettes ? upload.palettes->size() : 0;
    // With no palettes, one zeroed palette is still uploaded, so the queue never gets an empty
    // range.
    const std::size_t bytes = std::max<std::size_t>(count, 1) * PALETTE_BYTES;
    if (count > 0) {
        // The snapshot does not change once published: its bytes are queued as they are.
        static_assert(std::is_trivially_copyable_v<GpuPoseUniform> && sizeof(GpuPoseUniform) == PALETTE_BYTES);
        // Palette i lands at byte i * PALETTE_BYTES, which relies on the size asserted above.
        queue(0, std::as_bytes(std::span(*upload.palettes)));
    } else {
        // If memory cannot be had, nothing is queued or counted for this frame and the buffer
        // keeps its contents.
        if (staging.capacity() < bytes) {
            try {
                staging.reserve(std::max(2 * staging.capacity(), bytes));
            } catch (const std::exception& e) {
                std::cerr << "[GPU-POSE-BUFFER] failed to encode palette upload: " << e.what() << '\n';
                staging.clear();
                return;
            }
        }
        staging.assign(bytes, std::byte{0});
        queue(0, staging);
    }
    ++log.uploads;
    log.bytes += bytes;
    log.updates += upload.updates;
}

engine::ShaderStorageBuffer make_palette_storage() {
    engine::ShaderStorageBuffer buffer;
    buffer.data.assign(STORAGE_BYTES, std::byte{0});
    return buffer;
}

}  // namespace yeln_client::gpu_pose_palette

namespace yeln_client::gpu_pose_palette {

// Slots of vanished materials are released first, so new materials can take them in the same pass.
// The sorted copy serves only the membership test; slots are handed out in the store's own order.
void assign_palette_slots(const GpuPosePaletteConfig& config, const GpuPosePaletteBuffer& buffer,
                          GpuPosePaletteRegistry& registry, MaterialStore& materials, bool vertex_storage) {
    const std::vector<MaterialKey> ids = materials.ids();
    std::vector<MaterialKey> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    registry.release_missing([&](MaterialKey key) { return std::binary_search(sorted.begin(), sorted.end(), key); });
    const bool shared = config.enabled && vertex_storage;
    for (const MaterialKey id : ids) {
        const auto* m = materials.get(id);
        if (!m) continue;
        // A material is finished once it binds this buffer and either has a slot or cannot get one
        // now. In legacy mode it is written once to bind the buffer, then skipped.
        const bool binds_buffer = m->shared_pose_palettes && *m->shared_pose_palettes == buffer.handle;
        const bool needs_slot = shared && m->pose_palette_binding.shared_buffer_enabled == 0 &&
                                !registry.slot_of(id) && !registry.capacity_warned();
        if (binds_buffer && !needs_slot) continue;
        const std::optional<std::uint32_t> slot = shared ? registry.assign(id) : std::nullopt;
        // Mutable access is taken only for materials that need a change, because writing a
        // material makes the renderer prepare it again.
        auto* w = materials.get_mut(id);
        w->shared_pose_palettes = buffer.handle;
        // A slot of 0 with the flag at 0 means no slot; the real slot 0 has the flag at 1.
        w->pose_palette_binding.slot = slot.value_or(0);
        w->pose_palette_binding.shared_buffer_enabled = slot ? 1u : 0u;
    }
}

namespace {

// Kept between frames so the staging memory is reused and the counters add up until a log line
// resets them.
struct PaletteUploadState {
    std::vector<std::byte> staging;
    GpuPoseUploadLog log;
    std::optional<std::chrono::steady_clock::time_point> window_start;
};

void initialize_gpu_pose_palette_buffer(engine::World& world) {
    auto& buffers = world.init_resource<engine::Assets<engine::ShaderStorageBuffer>>();
    world.insert_resource(GpuPosePaletteBuffer{buffers.add(make_palette_storage())});
}

void assign_slots_system(engine::World& world) {
    const auto* buffer = world.get_resource<GpuPosePaletteBuffer>();
    auto* materials = world.get_resource_mut_untracked<MaterialStore>();
    if (!buffer || !materials) return;
    // Missing capabilities count as support for vertex storage buffers.
    const auto* caps = world.get_resource<engine::RenderCapabilities>();
    assign_palette_slots(*world.get_resource<GpuPosePaletteConfig>(), *buffer,
                         *world.get_resource_mut_untracked<GpuPosePaletteRegistry>(), *materials,
                         !caps || caps->vertex_storage_buffers);
}

void publish_system(engine::World& world) {
    publish_snapshot(*world.get_resource<GpuPosePaletteConfig>(),
                     *world.get_resource_mut_untracked<GpuPosePaletteRegistry>(),
                     *world.get_resource_mut_untracked<GpuPoseFrameUpload>());
}

void upload_system(engine::World& world) {
    const auto* buffer = world.get_resource<GpuPosePaletteBuffer>();
    auto* buffers = world.get_resource_mut_untracked<engine::Assets<engine::ShaderStorageBuffer>>();
    if (!buffer || !buffers || !buffers->get(buffer->handle.id())) return;
    auto& state = world.init_resource<PaletteUploadState>();
    const auto& upload = *world.get_resource<GpuPoseFrameUpload>();
    const auto id = buffer->handle.id();
    upload_gpu_pose_palettes(upload, state.staging, state.log, [&](std::uint64_t offset, std::span<const std::byte> b) {
        auto* storage = buffers->get_mut(id);  // same size: the renderer rewrites the buffer in place
        if (offset + b.size() > storage->data.size()) storage->data.resize(offset + b.size());
        std::memcpy(storage->data.data() + offset, b.data(), b.size());
    });
    if (!anim_switches::default_off(anim_switches::env_value("YELN_FPS_PROBE"))) return;
    const auto now = std::chrono::steady_clock::now();
    if (!state.window_start) state.window_start = now;
    // Waits for a full second and at least one upload, which also keeps the averages below from
    // dividing by zero. 120 uploads with 600 updates print as 5.0 updates a frame.
    if (now - *state.window_start < std::chrono::seconds(1) || state.log.uploads == 0) return;
    const double uploads = static_cast<double>(state.log.uploads);
    std::cerr << fmt::format("[GPU-POSE-BUFFER] palettes={} updates={:.1f}/frame upload={:.1f}KiB/frame\n",
                             upload.palettes ? upload.palettes->size() : 0,
                             static_cast<double>(state.log.updates) / uploads,
                             static_cast<double>(state.log.bytes) / uploads / 1024.0);
    state.log = {};
    state.window_start = now;
}

}  // namespace

void GpuPosePalettePlugin::build(engine::App& app) {
    const PaletteMode mode = palette_mode_from_env();
    // The systems dereference the config, the registry and the frame upload without a null check,
    // so all three must exist before the first one runs. The buffer, made at Startup, is checked
    // for instead.
    app.world().insert_resource(GpuPosePaletteConfig{mode == PaletteMode::Shared});
    app.init_resource<GpuPosePaletteRegistry>();
    app.init_resource<GpuPoseFrameUpload>();
    app.add_systems(engine::Startup, initialize_gpu_pose_palette_buffer);
    app.add_systems(engine::PreUpdate, assign_slots_system);
    // Chained so that the upload sends the snapshot published in the same frame; in the other
    // order the buffer would lag one frame behind.
    app.add_systems(engine::PostUpdate, engine::chain(publish_system, upload_system));
}

}  // namespace yeln_client::gpu_pose_palette
