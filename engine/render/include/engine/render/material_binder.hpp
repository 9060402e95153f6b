#pragma once
// The GPU side of material values, shared by mesh materials and UI
// materials: one bind-group layout per material type and, per value, uniform
// buffers written in place, the images and storage buffers it names, and the
// bind group, rebuilt only when what it binds changed.

#include "engine/gpu/device.hpp"
#include "engine/render/material.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// An image as the GPU holds it; `generation` changes when the texture is
// replaced (bind groups that hold the old one must be rebuilt).
struct GpuImageView {
    gpu::Texture texture;
    gpu::Sampler sampler;
    std::uint64_t generation = 0;
};

namespace detail {

struct GpuBufferView {
    gpu::Buffer buffer;
    std::uint64_t generation = 0;
};

// Where the GPU copies of images and storage buffers are found. `epoch`
// changes whenever one of them is created, replaced or dropped; values
// compare what they bound only then.
struct MaterialResources {
    const void* context = nullptr;
    std::optional<GpuImageView> (*image)(const void* context, AssetId<Image> id) = nullptr;
    std::optional<GpuBufferView> (*storage)(const void* context, AssetId<ShaderStorageBuffer> id) = nullptr;
    gpu::Texture fallback_texture;  // 1x1 white, generation 0
    gpu::Sampler fallback_sampler;
    gpu::Buffer fallback_storage;   // zeros, generation 0
    std::uint64_t epoch = 0;
};

// One material value on the GPU. An empty group means it waits (a required
// texture is missing) and is not drawn.
struct MaterialBindings {
    std::map<std::uint32_t, gpu::Buffer> uniforms;
    std::map<std::uint32_t, std::optional<AssetId<Image>>> textures;
    std::map<std::uint32_t, std::optional<AssetId<ShaderStorageBuffer>>> storage;
    std::vector<std::uint64_t> bound_generations;
    std::uint64_t checked_epoch = 0;
    gpu::BindGroup group;
    bool needs_bind = true;
};

class MaterialBinder {
  public:
    MaterialBinder() = default;
    // `target` and `tag` prefix the log lines ("engine::render", "[RENDER]").
    MaterialBinder(std::string name, std::vector<MaterialBinding> bindings, std::string_view target,
                   std::string_view tag);

    // Makes the layout once (and adds the type's shader modules); false
    // while it cannot be made (logged once).
    bool ensure_layout(gpu::Device& device, gpu::ShaderComposer& composer,
                       const std::vector<std::pair<std::string, std::string>>& modules);
    bool ready() const { return made_; }
    const gpu::BindGroupLayout& layout() const { return layout_; }
    // Forget the GPU objects (a new device).
    void reset() {
        made_ = false;
        failed_ = false;
    }

    // A new value: uniform blocks are written into the buffers the value
    // already has (made once, at the block's declared size); textures and
    // storage buffers it names are noted for the next bind.
    void update(gpu::Device& device, MaterialBindings& value, const MaterialValues& values);
    // Rebuilds the bind group when the value changed or a resource behind it
    // was replaced.
    void bind(gpu::Device& device, MaterialBindings& value, const MaterialResources& resources) const;

  private:
    std::uint64_t generation_of(const MaterialResources& r, const std::optional<AssetId<Image>>& id) const;
    std::uint64_t generation_of(const MaterialResources& r,
                                const std::optional<AssetId<ShaderStorageBuffer>>& id) const;

    std::string name_;
    std::vector<MaterialBinding> bindings_;
    std::string target_;
    std::string tag_;
    gpu::BindGroupLayout layout_;
    bool made_ = false;
    bool failed_ = false;
    bool warned_size_ = false;
};

}  // namespace detail
}  // namespace engine
