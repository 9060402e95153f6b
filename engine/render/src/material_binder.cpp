/*
 * Turns a material type's declared bindings into a bind group layout, and keeps a bind group
 * current for each material of that type. ensure_layout makes the layout once; update writes
 * uniform blocks into buffers and records which assets a material names; bind looks these up and
 * rebuilds the group when something it holds has changed. What belongs to one material lives in
 * its MaterialBindings, so one binder serves many. bind does nothing until ensure_layout has
 * succeeded, and it needs the buffers that update makes.
 */
#include "engine/render/material_binder.hpp"

#include "engine/log/log.hpp"

#include <algorithm>

namespace engine::detail {

MaterialBinder::MaterialBinder(std::string name, std::vector<MaterialBinding> bindings, std::string_view target,
                               std::string_view tag)
    : name_(std::move(name)), bindings_(std::move(bindings)), target_(target), tag_(tag) {}

bool MaterialBinder::ensure_layout(gpu::Device& device, gpu::ShaderComposer& composer,
                                   const std::vector<std::pair<std::string, std::string>>& modules) {
    // The first attempt settles the outcome: a failed layout is not tried or logged again on later
    // calls.
    if (made_ || failed_) return made_;
    gpu::BindGroupLayoutDescriptor desc{name_, {}};
    for (const auto& b : bindings_) {
        gpu::BindGroupLayoutEntry e{b.binding, b.visibility, gpu::BindingType::UniformBuffer};
        switch (b.kind) {
            case MaterialBinding::Kind::Uniform: e.min_binding_size = b.size; break;
            case MaterialBinding::Kind::Texture:
                e.type = gpu::BindingType::Texture;
                e.sample_type = b.sample_type;
                break;
            case MaterialBinding::Kind::Sampler:
                e.type = gpu::BindingType::Sampler;
                e.sampler_type = b.filtering ? gpu::SamplerBindingType::Filtering : gpu::SamplerBindingType::NonFiltering;
                break;
            case MaterialBinding::Kind::StorageBuffer: e.type = gpu::BindingType::ReadOnlyStorageBuffer; break;
        }
        desc.entries.push_back(e);
    }
    auto layout = device.create_bind_group_layout(desc);
    if (!layout) {
        log::error(target_, "{} material {}: {}", tag_, name_, layout.error().message());
        failed_ = true;
        return false;
    }
    layout_ = *layout;
    made_ = true;
    // A module that is refused is only logged. The layout counts as made by then, so the modules
    // are not added a second time.
    for (const auto& [name, source] : modules)
        if (auto r = composer.add_module(name, source); !r)
            log::error(target_, "{} material {}: {}", tag_, name_, r.error().message());
    return true;
}

namespace {
// The asset a value names at `binding` (the last one written wins); a change
// rebinds.
template <class Id>
void note(std::map<std::uint32_t, std::optional<Id>>& bound,
          const std::vector<std::pair<std::uint32_t, std::optional<Id>>>& written, std::uint32_t binding,
          MaterialBindings& value) {
    // Stays empty when nothing was written for this binding. The map still gets an entry, so a
    // texture that is no longer named is seen as a change.
    std::optional<Id> id;
    for (const auto& [at, w] : written)
        if (at == binding) id = w;
    auto [it, fresh] = bound.try_emplace(binding, id);
    // try_emplace has already stored id for a new binding, so the comparison alone would miss it;
    // fresh covers that case.
    if (fresh || it->second != id) value.needs_bind = true;
    it->second = id;
}
}  // namespace

void MaterialBinder::update(gpu::Device& device, MaterialBindings& value, const MaterialValues& values) {
    for (const auto& b : bindings_) {
        switch (b.kind) {
            case MaterialBinding::Kind::Uniform: {
                const std::vector<std::byte>* written = nullptr;
                for (const auto& [at, u] : values.uniforms())
                    if (at == b.binding) written = &u;
                // A block that was never written counts as zero bytes and warns as well. The flag
                // belongs to the binder, so only the first mismatch among all its materials is
                // logged.
                const std::size_t got = written ? written->size() : 0;
                if (got != b.size && !warned_size_) {
                    log::warn(target_, "{} material {} wrote {} bytes for the {}-byte block at binding {}", tag_, name_,
                              got, b.size, b.binding);
                    warned_size_ = true;
                }
                // Always the declared size (at least 16 bytes): short writes
                // are padded with zeros, long ones cut.
                std::vector<std::byte> bytes(std::max<std::uint64_t>(b.size, 16));
                // For a 32-byte block, a 20-byte write leaves 12 zero bytes at the end, and a
                // 40-byte write loses its last 8.
                if (written) std::copy_n(written->begin(), std::min(written->size(), bytes.size()), bytes.begin());
                auto it = value.uniforms.find(b.binding);
                // The buffer is made on the first update and reused afterwards, which works
                // because its size depends on the declaration and not on what was written. If
                // creation fails no entry is stored: bind then holds the group back, and the next
                // update tries again.
                if (it == value.uniforms.end()) {
                    auto buf = device.create_buffer_init(name_, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst,
                                                         bytes);
                    if (buf)
                        value.uniforms[b.binding] = *buf;
                    else
                        log::warn(target_, "{} material {}: {}", tag_, name_, buf.error().message());
                    value.needs_bind = true;
                } else {
                    // Values only: the bind group stays.
                    (void)device.write_buffer(it->second, 0, bytes);
                }
                break;
            }
            case MaterialBinding::Kind::Texture: note(value.textures, values.textures(), b.binding, value); break;
            case MaterialBinding::Kind::StorageBuffer: note(value.storage, values.storage(), b.binding, value); break;
            case MaterialBinding::Kind::Sampler: break;  // follows its texture
        }
    }
}

// Zero stands for "nothing to bind": no asset named, no lookup function, or an asset that is not
// on the GPU. When the asset arrives with another generation, the difference makes bind rebuild
// the group.
std::uint64_t MaterialBinder::generation_of(const MaterialResources& r, const std::optional<AssetId<Image>>& id) const {
    if (!id || !r.image) return 0;
    auto view = r.image(r.context, *id);
    return view ? view->generation : 0;
}

std::uint64_t MaterialBinder::generation_of(const MaterialResources& r,
                                            const std::optional<AssetId<ShaderStorageBuffer>>& id) const {
    if (!id || !r.storage) return 0;
    auto view = r.storage(r.context, *id);
    return view ? view->generation : 0;
}

void MaterialBinder::bind(gpu::Device& device, MaterialBindings& value, const MaterialResources& resources) const {
    if (!made_) return;
    // Only after a resource changed somewhere are the generations compared, in place.
    if (value.checked_epoch != resources.epoch) {
        value.checked_epoch = resources.epoch;
        std::size_t i = 0;
        auto check = [&](std::uint64_t generation) {
            // Generations are compared by position, so textures must come first and storage
            // buffers second, each in map order, just as the list is filled below. With {3, 0}
            // recorded, a second texture arriving as generation 5 differs at index 1 and forces a
            // rebind.
            if (i >= value.bound_generations.size() || value.bound_generations[i] != generation) value.needs_bind = true;
            ++i;
        };
        for (const auto& [at, tex] : value.textures) check(generation_of(resources, tex));
        for (const auto& [at, buf] : value.storage) check(generation_of(resources, buf));
        // Catches a list that has become shorter, which the comparison by position cannot see.
        if (i != value.bound_generations.size()) value.needs_bind = true;
    }
    if (!value.needs_bind) return;
    // Cleared before the outcome is known, so a group that waits or fails is not rebuilt on every
    // call. It gets another try when an update sets the flag or a new epoch brings a different
    // generation.
    value.needs_bind = false;
    value.bound_generations.clear();
    for (const auto& [at, tex] : value.textures) value.bound_generations.push_back(generation_of(resources, tex));
    for (const auto& [at, buf] : value.storage) value.bound_generations.push_back(generation_of(resources, buf));

    auto image = [&](std::uint32_t binding) -> std::optional<GpuImageView> {
        auto it = value.textures.find(binding);
        if (it == value.textures.end() || !it->second || !resources.image) return std::nullopt;
        return resources.image(resources.context, *it->second);
    };
    gpu::BindGroupDescriptor desc{name_, layout_, {}};
    bool waiting = false;
    for (const auto& b : bindings_) {
        switch (b.kind) {
            case MaterialBinding::Kind::Uniform:
                if (auto it = value.uniforms.find(b.binding); it != value.uniforms.end())
                    desc.entries.push_back({b.binding, gpu::BufferBinding{it->second}});
                else
                    waiting = true;
                break;
            case MaterialBinding::Kind::Texture: {
                auto view = image(b.binding);
                // The white fallback stands only for "no texture": a texture that is named but not on
                // the GPU (still coming, refused, removed) draws nothing rather than a white quad.
                const auto named = value.textures.find(b.binding);
                // An entry in the map is not enough: note() also stores one with an empty id for a
                // binding that names no texture.
                const bool missing = named != value.textures.end() && named->second;
                if (!view && (b.required || missing)) waiting = true;
                desc.entries.push_back({b.binding, view ? view->texture : resources.fallback_texture});
                break;
            }
            case MaterialBinding::Kind::Sampler: {
                // A sampler has no asset of its own. It is taken from the image at
                // texture_binding, so both come from the same lookup result.
                auto view = image(b.texture_binding);
                desc.entries.push_back({b.binding, view ? view->sampler : resources.fallback_sampler});
                break;
            }
            case MaterialBinding::Kind::StorageBuffer: {
                std::optional<GpuBufferView> view;
                if (auto it = value.storage.find(b.binding); it != value.storage.end() && it->second && resources.storage)
                    view = resources.storage(resources.context, *it->second);
                desc.entries.push_back({b.binding, gpu::BufferBinding{view ? view->buffer : resources.fallback_storage}});
                break;
            }
        }
    }
    // The entries gathered so far may hold fallbacks and are thrown away with desc.
    // prepare_materials reads the empty group as "not drawable".
    if (waiting) {
        value.group = {};  // not drawn until everything it binds is on the GPU
        return;
    }
    auto g = device.create_bind_group(desc);
    if (!g) {
        log::warn(target_, "{} material {}: {}", tag_, name_, g.error().message());
        value.group = {};
        return;
    }
    value.group = *g;
}

}  // namespace engine::detail
