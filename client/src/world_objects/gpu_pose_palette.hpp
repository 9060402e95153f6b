#pragma once
// One shared storage buffer of skinning palettes for every animated-thing
// material, so a frame's segment poses reach the GPU in one buffer write
// instead of one material re-upload per segment. The solver writes palettes
// into the registry's CPU copy; a snapshot of it is published once a frame and
// copied into the storage buffer.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string_view>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/render/material.hpp>

#include "scene/gpu_animated_thing_material.hpp"

namespace yeln_client::gpu_pose_palette {

using gpu_animated_thing_material::GpuPoseUniform;
using gpu_animated_thing_material::PALETTE_MATRICES;

inline constexpr std::uint32_t PALETTE_CAPACITY = 1024;
inline constexpr std::uint32_t NO_SLOT = 0xffffffffu;

inline constexpr std::size_t PALETTE_BYTES = sizeof(GpuPoseUniform);
inline constexpr std::size_t STORAGE_BYTES = PALETTE_BYTES * PALETTE_CAPACITY;

// A palette of n matrices: the first min(n, 192) given, identities after them.
GpuPoseUniform full_palette(std::span<const glm::mat4> matrices);
// Copies min(n, 192) matrices over the start of `palette`, leaving the rest.
void write_palette_prefix(GpuPoseUniform& palette, std::span<const glm::mat4> matrices);

enum class PaletteMode : std::uint8_t { Legacy, Shared };

// "0", "no", "NO", "off", "OFF", "false", "FALSE" (trimmed) select legacy; anything else shared.
PaletteMode palette_mode_from_switch(std::optional<std::string_view> value);
// YELN_SHARED_GPU_POSE, read once per process; prints the mode line on first read.
PaletteMode palette_mode_from_env();

struct GpuPosePaletteConfig {
    bool enabled = true;  // shared mode
};

// Identity of a material in the slot map.
using MaterialKey = engine::AssetId<gpu_animated_thing_material::GpuAnimatedThingMaterial>;

class GpuPosePaletteRegistry {
  public:
    GpuPosePaletteRegistry() : palettes_(1) {}

    std::size_t palette_count() const { return palettes_.size(); }
    std::span<const GpuPoseUniform> palettes() const { return palettes_; }
    // The whole palette, counted as changed.
    GpuPoseUniform& palette(std::uint32_t slot) {
        mark_changed(slot, PALETTE_MATRICES);
        return palettes_[slot];
    }
    // write_palette_prefix into `slot`, counting only the rows written as changed.
    void write(std::uint32_t slot, std::span<const glm::mat4> matrices);
    std::optional<std::uint32_t> slot_of(MaterialKey key) const;

    // The material's slot: its own, else the last freed one, else a new one
    // while below the capacity; none when exhausted (warns once per registry).
    std::optional<std::uint32_t> assign(MaterialKey key);
    // Drops every entry whose material is not in `live`; freed palettes return
    // to identities and their slots are reused last-freed first.
    void release_missing(const std::function<bool(MaterialKey)>& live);

    // Whether `slot` names a palette the solver may write.
    bool writable(std::uint32_t slot) const { return slot != NO_SLOT && slot < palettes_.size(); }
    void count_write() { ++writes_; }
    std::uint64_t writes() const { return writes_; }
    std::uint64_t take_writes() { return std::exchange(writes_, 0); }
    bool capacity_warned() const { return capacity_warned_; }

    // Publishing: brings `snapshot`, a copy of the palettes as they stood at
    // the last publish (`in_step`), up to date by copying only the rows
    // changed since (a crowd's palettes are megabytes, a frame's poses a
    // few rows each); anything else is copied whole. Starts the next count.
    void publish_into(std::vector<GpuPoseUniform>& snapshot, bool in_step);
    // Counts publishes, so a snapshot can tell it is the latest.
    std::uint64_t published() const { return published_; }

  private:
    void mark_changed(std::uint32_t slot, std::size_t rows) {
        if (slot >= changed_rows_.size()) changed_rows_.resize(palettes_.size(), 0);
        if (slot >= changed_rows_.size()) return;
        if (changed_rows_[slot] == 0) changed_slots_.push_back(slot);
        changed_rows_[slot] = std::max<std::uint16_t>(changed_rows_[slot], static_cast<std::uint16_t>(rows));
    }

    std::vector<std::uint32_t> free_slots_;
    std::vector<GpuPoseUniform> palettes_;
    // Rows changed since the last publish, per slot, and the slots that have any.
    std::vector<std::uint16_t> changed_rows_;
    std::vector<std::uint32_t> changed_slots_;
    std::uint64_t published_ = 0;
    std::map<MaterialKey, std::uint32_t> slot_map_;
    std::uint64_t writes_ = 0;
    bool capacity_warned_ = false;
};

// The palettes to upload this frame; immutable and shared by reference.
struct GpuPoseFrameUpload {
    std::shared_ptr<const std::vector<GpuPoseUniform>> palettes =
        std::make_shared<const std::vector<GpuPoseUniform>>(1);
    std::uint64_t updates = 0;
    // The published snapshot when publish_snapshot made it: written over by the
    // next one while nobody else holds it (a crowd's palettes are megabytes).
    std::shared_ptr<std::vector<GpuPoseUniform>> own;
    // The registry and publish `own` was last brought up to date from.
    const void* own_source = nullptr;
    std::uint64_t own_publish = 0;
};

// Shared mode only: snapshot the registry and reset its write counter. A
// snapshot someone still holds is never changed.
void publish_snapshot(const GpuPosePaletteConfig& config, GpuPosePaletteRegistry& registry, GpuPoseFrameUpload& upload);

// Where an upload goes: one write of `bytes` at `offset` of the palette buffer.
using PaletteWriteQueue = std::function<void(std::uint64_t offset, std::span<const std::byte> bytes)>;

struct GpuPoseUploadLog {
    std::uint64_t uploads = 0;
    std::uint64_t bytes = 0;
    std::uint64_t updates = 0;
};

// Queues one write at offset 0 of the snapshot's bytes, or of one palette of
// zeros (from the staging bytes) for an empty snapshot.
void upload_gpu_pose_palettes(const GpuPoseFrameUpload& upload, std::vector<std::byte>& staging,
                              GpuPoseUploadLog& log, const PaletteWriteQueue& queue);

// The handle of the shared storage buffer.
struct GpuPosePaletteBuffer {
    engine::Handle<engine::ShaderStorageBuffer> handle;
};

// A storage buffer of PALETTE_CAPACITY zeroed palettes.
engine::ShaderStorageBuffer make_palette_storage();

}  // namespace yeln_client::gpu_pose_palette

namespace yeln_client::gpu_pose_palette {

using MaterialStore = engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>;

// Frees the slots of removed materials, then hands every material that does
// not bind the shared buffer yet (or, shared, has no slot) its buffer and slot.
// `vertex_storage`: the renderer can read storage buffers in the vertex
// stage; without it every material keeps its own pose uniform.
void assign_palette_slots(const GpuPosePaletteConfig& config, const GpuPosePaletteBuffer& buffer,
                          GpuPosePaletteRegistry& registry, MaterialStore& materials, bool vertex_storage = true);

// Inserts the config, registry, snapshot and buffer, and adds the slot
// assignment (pre-update), the snapshot (post-update) and the upload into the
// storage buffer (post-update, after the snapshot).
struct GpuPosePalettePlugin {
    void build(engine::App& app);
};

}  // namespace yeln_client::gpu_pose_palette
