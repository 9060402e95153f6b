// The extract stage: the device, and what changed in the asset stores
// uploaded to the GPU (meshes, images, storage buffers).

#include "render_state.hpp"

#include "engine/window/window.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace engine::render_internal {

// The steady clock never runs backwards, so changes to the system time cannot give a negative
// duration.
double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

glm::vec4 to_vec4(const gpu::Color& c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
}

// Only a view: the memory behind p has to outlive the span.
std::span<const std::byte> as_bytes_of(const void* p, std::size_t n) {
    return {static_cast<const std::byte*>(p), n};
}

namespace {

// Engine attributes keep the location of their id; program attributes take
// the lowest locations that neither those nor the instance data use.
MeshLayout layout_of(const std::vector<const Mesh::Attribute*>& attrs, gpu::PrimitiveTopology topology,
                     std::uint32_t max_locations) {
    MeshLayout l;
    l.topology = topology;
    // Sized to cover the instance locations even if the device reports a lower maximum, so that
    // marking them stays within the table.
    std::vector<bool> used(std::max<std::uint32_t>(max_locations, INSTANCE_LOCATION + INSTANCE_LOCATIONS), false);
    for (std::uint32_t i = 0; i < INSTANCE_LOCATIONS; ++i) used[INSTANCE_LOCATION + i] = true;
    for (const auto* a : attrs)
        if (mesh_attribute::is_engine(a->attribute.id)) {
            used[a->attribute.id] = true;
            // The id doubles as a bit position, so engine ids have to stay below 32.
            l.mask |= 1u << a->attribute.id;
        }
    // Moves only upwards, so program attributes get rising locations in the order given. With 0, 1
    // and 3 taken, two of them receive 2 and 4.
    std::uint32_t next = 0;
    for (const auto* a : attrs) {
        MaterialPipelineKey::Attribute k{a->attribute.id, a->attribute.format, a->name, a->attribute.id};
        if (!mesh_attribute::is_engine(a->attribute.id)) {
            while (next < used.size() && used[next]) ++next;
            // The loop runs on past the device's limit, and upload_mesh then refuses the mesh as a
            // whole.
            if (next >= max_locations) l.fits = false;
            k.location = next++;
        }
        l.attributes.push_back(std::move(k));
    }
    return l;
}

// Gives equal layouts the same index, so meshes can be compared by a number instead of by
// attribute lists. Entries are only appended here, which keeps indices already stored in a GpuMesh
// valid.
std::uint32_t intern_layout(RenderState& rs, MeshLayout layout) {
    // Locations and mask are left out because they follow from the ids, their order and the
    // device's limit. The four-iterator form of std::equal also tells lists of different length
    // apart.
    auto same = [&](const MeshLayout& l) {
        return l.topology == layout.topology &&
               std::equal(l.attributes.begin(), l.attributes.end(), layout.attributes.begin(),
                          layout.attributes.end(), [](const auto& a, const auto& b) {
                              return a.id == b.id && a.format == b.format && a.name == b.name;
                          });
    };
    auto it = std::find_if(rs.layouts.begin(), rs.layouts.end(), same);
    if (it != rs.layouts.end()) return static_cast<std::uint32_t>(it - rs.layouts.begin());
    rs.layouts.push_back(std::move(layout));
    return static_cast<std::uint32_t>(rs.layouts.size() - 1);
}

// Builds all GPU data of a mesh or gives nullopt, in which case extract_meshes drops the mesh's
// previous version too. The layout is interned only after the last check, so refused meshes add
// none.
std::optional<GpuMesh> upload_mesh(RenderState& rs, const Mesh& mesh) {
    auto& d = *rs.device;
    if (auto why = mesh.validate(); !why.empty()) {
        log::warn(TARGET, "[RENDER] mesh not drawn: {}", why);
        return std::nullopt;
    }
    GpuMesh g;
    std::vector<const Mesh::Attribute*> attrs;
    for (const auto& a : mesh.attributes()) attrs.push_back(&a);
    // Sorting makes the result independent of the order in which attributes were added: the same
    // set gives the same layout and the same buffer order. The pointers refer into the mesh and
    // serve only during this call.
    std::sort(attrs.begin(), attrs.end(), [](auto* a, auto* b) { return a->attribute.id < b->attribute.id; });
    for (const auto* a : attrs) {
        // A mesh without vertex data is refused here without a warning.
        if (a->data.empty()) return std::nullopt;
        auto b = d.create_buffer_init(fmt::format("mesh attribute {}", a->attribute.id), gpu::BufferUsage::Vertex,
                                      a->data);
        if (!b) return std::nullopt;
        g.vertex.emplace_back(a->attribute.id, *b);
    }
    if (const auto& idx = mesh.indices(); idx && !idx->empty()) {
        auto b = d.create_buffer_init("mesh indices", gpu::BufferUsage::Index, std::as_bytes(std::span(*idx)));
        if (!b) return std::nullopt;
        g.index = *b;
        // The number of indices, or of vertices in the branch below. draw_batches passes it to
        // either kind of draw and chooses between them by whether g.index is set.
        g.count = static_cast<std::uint32_t>(std::min<std::size_t>(idx->size(), UINT32_MAX));
    } else {
        g.count = static_cast<std::uint32_t>(std::min<std::size_t>(mesh.vertex_count(), UINT32_MAX));
    }
    // Any topology other than a strip is treated as a triangle list.
    g.topology = mesh.topology() == MeshTopology::TriangleStrip ? gpu::PrimitiveTopology::TriangleStrip
                                                                 : gpu::PrimitiveTopology::TriangleList;
    auto layout = layout_of(attrs, g.topology, d.limits().max_vertex_attributes);
    if (!layout.fits) {
        log::warn(TARGET, "[RENDER] mesh not drawn: {} attributes leave no free vertex location ({} on this device)",
                  attrs.size(), d.limits().max_vertex_attributes);
        return std::nullopt;
    }
    g.layout = intern_layout(rs, std::move(layout));
    g.triangles = mesh.triangle_count();
    g.aabb = mesh.compute_aabb();
    return g;
}

// Either rewrites the texture in `previous` or makes a new texture and sampler. The caller tells
// the two apart by comparing textures.
std::optional<GpuImage> upload_image(gpu::Device& d, const Image& img, const gpu::SamplerDescriptor& fallback_sampler,
                                     const GpuImage* previous) {
    gpu::TextureDescriptor desc;
    desc.label = img.render_target ? "render target" : "image";
    desc.width = img.width;
    desc.height = img.height;
    // Render targets have a fixed format and a single mip level, whatever the image asks for.
    desc.format = img.render_target ? gpu::TextureFormat::Rgba8UnormSrgb : img.format;
    desc.mip_level_count = img.render_target ? 1 : img.mip_level_count;
    desc.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc;
    if (img.render_target) desc.usage = desc.usage | gpu::TextureUsage::RenderAttachment;
    auto expected = img.expected_size();
    // A render target is drawn into rather than filled from pixels, so its data size is not
    // compared. An expected size of 0 is refused for both kinds.
    if (expected == 0 || (!img.render_target && expected != img.data.size())) {
        log::warn(TARGET, "[RENDER] image {}x{} with {} mip levels has {} bytes, expected {}", img.width, img.height,
                  img.mip_level_count, img.data.size(), expected);
        return std::nullopt;
    }
    // Same shape: write the pixels into the texture that is already bound.
    if (previous && !img.render_target && previous->texture.width() == desc.width &&
        previous->texture.height() == desc.height && previous->texture.format() == desc.format &&
        previous->texture.descriptor().mip_level_count == desc.mip_level_count) {
        // Mip levels lie one after another, largest first. An 8x4 image at 4 bytes per texel has
        // levels of 128, 32, 8 and 4 bytes, starting at 0, 128, 160 and 168.
        std::uint64_t at = 0;
        std::uint32_t w = desc.width, h = desc.height;
        for (std::uint32_t level = 0; level < desc.mip_level_count; ++level) {
            std::uint64_t n = std::uint64_t{w} * h * gpu::bytes_per_texel(desc.format);
            if (!d.write_texture(previous->texture, level, 0, 0, w, h, std::span(img.data).subspan(at, n))) break;
            at += n;
            // A side stops at 1 while the other goes on halving, as in 4x2, 2x1, 1x1.
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
        }
        // The copy keeps the old generation and refers to the same texture, so extract_images
        // leaves resource_epoch alone.
        return *previous;
    }
    auto tex = img.render_target ? d.create_texture(desc) : d.create_texture_with_data(desc, img.data);
    if (!tex) {
        log::warn(TARGET, "[RENDER] image upload failed: {}", tex.error().message());
        return std::nullopt;
    }
    auto sampler = d.create_sampler(img.sampler.value_or(fallback_sampler));
    if (!sampler) return std::nullopt;
    // The generation of 0 is a placeholder; extract_images assigns the real one for a new texture.
    return GpuImage{*tex, *sampler, 0, img.render_target};
}

}  // namespace

// Creates the device and the renderer's base resources once; later calls return at the first test.
// A Vulkan surface is preferred, then a GL context, and with neither the device is headless.
// Failure is remembered in rs.failed, so it is logged once and not tried again each frame.
bool init_device(World& world, RenderState& rs) {
    if (rs.device) return true;
    if (rs.failed) return false;
    gpu::DeviceDescriptor desc;
    desc.backends = rs.backends;
    // Starts out as an error, so a GL context that cannot be made current ends in the failure
    // branch below without a case of its own.
    gpu::GpuResult<gpu::Device> dev = std::unexpected(gpu::GpuError{gpu::GpuErrorKind::NoContext, "no context"});
    if (const auto* vk = world.get_resource<PrimaryVulkanSurface>()) {
        auto size = vk->surface.drawable_size ? vk->surface.drawable_size() : std::pair<std::uint32_t, std::uint32_t>{1280, 720};
        // A minimised window can report a size of 0, so each side is kept at 1 or more.
        desc.surface_width = std::max(size.first, 1u);
        desc.surface_height = std::max(size.second, 1u);
        // Copies: falling back to GL removes the resource.
        auto surface = vk->surface;
        auto fallback = vk->fallback_gl;
        dev = gpu::Device::create_with_surface(desc, std::move(surface), std::move(fallback));
        rs.has_window = true;
    } else if (const auto* gl = world.get_resource<PrimaryGlContext>()) {
        if (gl->context.make_current && gl->context.make_current()) {
            auto size = gl->context.drawable_size ? gl->context.drawable_size() : std::pair<std::uint32_t, std::uint32_t>{1280, 720};
            desc.surface_width = std::max(size.first, 1u);
            desc.surface_height = std::max(size.second, 1u);
            dev = gpu::Device::create_with_context(desc, gl->context);
            rs.has_window = true;
        }
    } else {
        // With no window to match, a small nominal surface is enough.
        desc.surface_width = 16;
        desc.surface_height = 16;
        dev = gpu::Device::create_headless(desc);
    }
    if (!dev) {
        log::error(TARGET, "[RENDER] no GPU device: {}", dev.error().message());
        rs.failed = true;
        return false;
    }
    rs.device.emplace(std::move(*dev));
    auto& d = *rs.device;
    const auto& f = d.features();
    world.insert_resource(RenderCapabilities{f.vertex_storage_buffers, d.limits().max_storage_buffer_binding_size,
                                             d.limits().max_texture_dimension_2d, f.timer_queries});
    world.insert_resource(RenderAdapter{d.adapter_info(), d.limits()});
    auto layout = d.create_bind_group_layout(
        {"view", {{0, gpu::ShaderStages::VertexFragment, gpu::BindingType::UniformBuffer, sizeof(ViewUniform)}}});
    auto buffer = d.create_buffer({"view", sizeof(ViewUniform), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    auto tex = d.create_texture_with_data({"fallback white", 1, 1, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                                           gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst},
                                          white);
    auto sampler = d.create_sampler({});
    // All four are attempted before one common check. Resetting the device on failure keeps a set
    // rs.device meaning that the base resources exist.
    if (!layout || !buffer || !tex || !sampler) {
        log::error(TARGET, "[RENDER] cannot create the renderer's base resources");
        rs.device.reset();
        rs.failed = true;
        return false;
    }
    rs.view_layout = *layout;
    rs.view_buffer = *buffer;
    rs.view_slots.clear();  // made on the device they are used with
    // This shared group is what draw_view falls back to when view_slot cannot provide a block.
    auto group = d.create_bind_group({"view", rs.view_layout, {{0, gpu::BufferBinding{rs.view_buffer}}}});
    if (!group) {
        rs.device.reset();
        rs.failed = true;
        return false;
    }
    rs.view_group = *group;
    rs.fallback = GpuImage{*tex, *sampler, 0, false};
    std::array<std::byte, 16> zeros{};
    auto zero_buffer = d.create_buffer_init("fallback storage", gpu::BufferUsage::Storage, zeros);
    // Unlike the resources above, this one is optional: if it fails, fallback_storage is left
    // unset and the device is still used.
    if (zero_buffer) rs.fallback_storage = GpuStorage{*zero_buffer, zeros.size(), 0};
    return true;
}

// Brings rs.meshes in line with the asset events since the last call. items_stale asks for items
// to be collected again, while rewritten_meshes names entries whose contents changed under the
// same id.
void extract_meshes(World& world, RenderState& rs, RenderStats& stats) {
    auto* meshes = world.get_resource<Assets<Mesh>>();
    if (!meshes) return;
    for (const auto& ev : asset_events<Mesh>(world, rs.mesh_events)) {
        if (ev.kind == AssetEventKind::Modified) ++stats.modified_assets["mesh"];
        // Items point at the GPU meshes: one coming or going collects them
        // again; one rewritten in place only refreshes its items' bounds.
        if (ev.kind == AssetEventKind::Removed) {
            if (rs.meshes.erase(ev.id)) rs.items_stale = true;
            continue;
        }
        if (ev.kind != AssetEventKind::Added && ev.kind != AssetEventKind::Modified) continue;
        const Mesh* m = meshes->get(ev.id);
        // The asset can be gone by the time its event is read.
        if (!m) continue;
        if (auto g = upload_mesh(rs, *m)) {
            // Assigning to an existing key replaces the value in its place, so items that point at
            // this entry go on seeing the current mesh.
            auto [at, fresh] = rs.meshes.insert_or_assign(ev.id, std::move(*g));
            if (fresh)
                rs.items_stale = true;
            else
                rs.rewritten_meshes.push_back(&at->second);
        } else if (rs.meshes.erase(ev.id)) {
            // The new version cannot be used, so the old one goes as well instead of being drawn
            // with outdated contents.
            rs.items_stale = true;
        }
    }
}

// Uploads changed images and keeps two counters for their users: a new generation marks a replaced
// texture, and resource_epoch moves whenever a texture is added, replaced or removed.
void extract_images(World& world, RenderState& rs, RenderStats& stats) {
    auto* images = world.get_resource_mut_untracked<Assets<Image>>();
    if (!images) return;
    gpu::SamplerDescriptor fallback;
    if (const auto* s = world.get_resource<DefaultImageSampler>()) fallback = s->descriptor;
    std::vector<AssetId<Image>> drop_pixels;
    for (const auto& ev : asset_events<Image>(world, rs.image_events)) {
        if (ev.kind == AssetEventKind::Modified) {
            // Our own dropping of the CPU copy: the GPU texture stays as it is.
            const Image* img = images->get(ev.id);
            // Without this skip, the emptied image would fail the size check in upload_image and
            // its texture would be erased.
            if (img && img->render_world_only && img->data.empty() && rs.images.contains(ev.id)) continue;
            ++stats.modified_assets["image"];
        }
        if (ev.kind == AssetEventKind::Removed) {
            if (rs.images.erase(ev.id)) ++rs.resource_epoch;
            // A removed render target takes its depth buffer with it.
            if (auto k = rs.target_keys.find(ev.id); k != rs.target_keys.end()) rs.depth_targets.erase(k->second);
            continue;
        }
        if (ev.kind != AssetEventKind::Added && ev.kind != AssetEventKind::Modified) continue;
        const Image* img = images->get(ev.id);
        if (!img) continue;
        auto it = rs.images.find(ev.id);
        auto g = upload_image(*rs.device, *img, fallback, it == rs.images.end() ? nullptr : &it->second);
        if (!g) {
            // The epoch moves only if there was an entry to erase, so an image that never uploaded
            // does not disturb it.
            if (rs.images.erase(ev.id)) ++rs.resource_epoch;
            continue;
        }
        // `it` was looked up before the upload and is still valid, as nothing has been inserted or
        // erased since.
        bool same = it != rs.images.end() && it->second.texture.same_as(g->texture);
        if (!same) {
            g->generation = rs.next_generation++;
            ++rs.resource_epoch;
        }
        rs.images[ev.id] = std::move(*g);
        // The pixels are cleared only after the loop, so a second event for the same image in this
        // batch still finds them.
        if (img->render_world_only && !img->render_target) drop_pixels.push_back(ev.id);
    }
    for (auto id : drop_pixels)
        if (Image* img = images->get_mut(id)) {
            img->data.clear();
            // clear alone keeps the capacity, so the memory would remain in use without this
            // request.
            img->data.shrink_to_fit();
        }
}

// Follows the pattern of extract_images for storage buffers, with the size in bytes deciding
// between rewriting and replacing.
void extract_storage(World& world, RenderState& rs, RenderStats& stats) {
    auto* buffers = world.get_resource<Assets<ShaderStorageBuffer>>();
    if (!buffers) return;
    auto limit = rs.device->limits().max_storage_buffer_binding_size;
    for (const auto& ev : asset_events<ShaderStorageBuffer>(world, rs.storage_events)) {
        if (ev.kind == AssetEventKind::Modified) ++stats.modified_assets["storage buffer"];
        if (ev.kind == AssetEventKind::Removed) {
            if (rs.storage.erase(ev.id)) ++rs.resource_epoch;
            continue;
        }
        if (ev.kind != AssetEventKind::Added && ev.kind != AssetEventKind::Modified) continue;
        const ShaderStorageBuffer* b = buffers->get(ev.id);
        if (!b) continue;
        // A limit of 0 counts as unknown and is not enforced. Empty data is always refused.
        if (b->data.empty() || (limit > 0 && b->data.size() > limit)) {
            log::warn(TARGET, "[RENDER] storage buffer of {} bytes refused (limit {})", b->data.size(), limit);
            if (rs.storage.erase(ev.id)) ++rs.resource_epoch;
            continue;
        }
        auto it = rs.storage.find(ev.id);
        // With an equal size the contents are written into the existing buffer. The handle stays
        // the same, so neither the generation nor the epoch moves.
        if (it != rs.storage.end() && it->second.size == b->data.size()) {
            (void)rs.device->write_buffer(it->second.buffer, 0, b->data);
            continue;
        }
        // CopyDst is needed for the in-place writes above when the data changes later.
        auto made = rs.device->create_buffer_init("storage", gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst,
                                                  b->data);
        if (!made) {
            log::warn(TARGET, "[RENDER] storage buffer: {}", made.error().message());
            continue;
        }
        // A new buffer makes bindings to the old one outdated, which the fresh generation and the
        // epoch signal.
        rs.storage[ev.id] = GpuStorage{*made, b->data.size(), rs.next_generation++};
        ++rs.resource_epoch;
    }
}

// Swaps the first and third byte of each pixel, so 10, 20, 30, 255 becomes 30, 20, 10, 255. The
// bound i + 3 leaves an incomplete pixel at the end untouched. The vector is taken by value, so
// the caller's copy changes only if it is moved in.
std::vector<std::uint8_t> bgra_to_rgba(std::vector<std::uint8_t> px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
    return px;
}

}  // namespace engine::render_internal
