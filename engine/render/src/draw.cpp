// The draw stage: one pass per camera in order, then the window overlays
// (the UI), screenshots and presenting; a GPU timer and a CPU time per pass.

#include "render_state.hpp"

#include "engine/diagnostics/diagnostics.hpp"

#include <fmt/format.h>

namespace engine::render_internal {

namespace {

// Keeps one depth texture per target key, so cameras on the same target share it. A change of size
// replaces the texture under that key. Null means it could not be created, and draw_view then
// skips the view.
gpu::Texture* depth_for(RenderState& rs, std::uint64_t key, std::uint32_t w, std::uint32_t h) {
    auto it = rs.depth_targets.find(key);
    if (it != rs.depth_targets.end() && it->second.width() == w && it->second.height() == h) return &it->second;
    auto t = rs.device->create_texture({"depth", w, h, 1, gpu::TextureFormat::Depth32Float,
                                        gpu::TextureUsage::RenderAttachment});
    if (!t) return nullptr;
    rs.depth_targets[key] = *t;
    return &rs.depth_targets[key];
}

// The uniform block of the frame's view at `index`; the shared one when a
// block of its own cannot be made.
const RenderState::ViewSlot* view_slot(RenderState& rs, std::size_t index) {
    // Each view owns two neighbouring slots and alternates between them by frame parity, so
    // consecutive frames write different buffers. View 3 uses slot 6 on even frames and slot 7 on
    // odd ones.
    const std::size_t at = index * 2 + (rs.frame_index & 1u);
    // Slots are added until the wanted one exists and are then kept for later frames. Growing may
    // move them, so the returned pointer is only for use within the current view.
    while (rs.view_slots.size() <= at) {
        auto buffer = rs.device->create_buffer(
            {"view", sizeof(ViewUniform), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
        if (!buffer) return nullptr;
        auto group = rs.device->create_bind_group({"view", rs.view_layout, {{0, gpu::BufferBinding{*buffer}}}});
        if (!group) return nullptr;
        rs.view_slots.push_back({*buffer, *group});
    }
    return &rs.view_slots[at];
}

// Issues one instanced draw per batch, in the order given. Bind group 0 holds the view and group 1
// the material. A batch without a pipeline, or whose draw fails, is passed over and left out of
// the statistics.
void draw_batches(RenderState& rs, gpu::RenderPass& pass, const ViewPhases& view, const gpu::BindGroup& view_group,
                  const std::vector<Batch>& batches) {
    auto& stats = rs.frame.stats;
    bool invert = view.cam.camera.invert_culling;
    for (const auto& b : batches) {
        const Item& it = *b.item;
        // Two flips cancel out: a mirrored item seen by a camera with inverted culling uses the
        // ordinary winding.
        bool mirrored = it.mirrored != invert;
        const auto* pipeline = pipeline_for(rs, it.type, *it.mesh, it.material->state, mirrored, view.format);
        if (!pipeline) continue;
        pass.set_pipeline(*pipeline);
        (void)pass.set_bind_group(0, view_group);
        (void)pass.set_bind_group(1, it.material->bindings.group);
        // Mesh buffers take the first slots in the attribute id order upload_mesh stored them in,
        // and the instance buffer takes the next one. The batch's start is a byte offset into that
        // buffer, so the draw itself needs only an instance count.
        std::uint32_t slot = 0;
        for (const auto& [id, buf] : it.mesh->vertex) (void)pass.set_vertex_buffer(slot++, buf);
        (void)pass.set_vertex_buffer(slot, rs.instance_buffer, b.first * std::uint64_t{INSTANCE_STRIDE});
        auto n = static_cast<std::uint32_t>(b.count);
        gpu::GpuResult<void> r;
        if (it.mesh->index) {
            (void)pass.set_index_buffer(*it.mesh->index, gpu::IndexFormat::Uint32);
            r = pass.draw_indexed(it.mesh->count, n);
        } else {
            r = pass.draw(it.mesh->count, n);
        }
        if (!r) {
            log::warn(TARGET, "[RENDER] draw failed: {}", r.error().message());
            continue;
        }
        ++stats.draw_calls;
        // Counted per instance: a 12 triangle mesh drawn 100 times adds 1200.
        stats.triangles += it.mesh->triangles * b.count;
    }
}

// Records one camera's whole pass: uniforms, attachments, batches, then gizmos. The uniforms are
// written before the pass begins. Without a depth texture or a pass it returns early and records
// no CPU time.
void draw_view(World& world, RenderState& rs, const ViewPhases& view, std::size_t index) {
    auto& d = *rs.device;
    auto t0 = std::chrono::steady_clock::now();
    const auto& cam = view.cam;
    const RenderState::ViewSlot* slot = view_slot(rs, index);
    const gpu::BindGroup& view_group = slot ? slot->group : rs.view_group;
    (void)d.write_buffer(slot ? slot->buffer : rs.view_buffer, 0, as_bytes_of(&view.uniform, sizeof view.uniform));
    auto* depth = depth_for(rs, cam.target_key, view.width, view.height);
    if (!depth) return;
    gpu::RenderPassDescriptor pd;
    pd.label = "camera";
    gpu::ColorAttachment ca;
    ca.texture = view.color;
    // None keeps what earlier cameras drew to the target. Default takes the ClearColor resource
    // and, when there is none, leaves the attachment's own initial colour.
    switch (cam.camera.clear_color.kind) {
        case ClearColorConfig::Kind::None: ca.load = gpu::LoadOp::Load; break;
        case ClearColorConfig::Kind::Custom: ca.clear_value = cam.camera.clear_color.color; break;
        case ClearColorConfig::Kind::Default:
            if (const auto* cc = world.get_resource<ClearColor>()) ca.clear_value = cc->color;
            break;
    }
    pd.color = ca;
    // Depth is cleared to the far value even when the colour is kept, so a later camera on the
    // same target is not hidden by the depth of an earlier one.
    pd.depth = gpu::DepthAttachment{*depth, gpu::LoadOp::Clear, 1.0f};
    pd.timer = begin_pass_timer(rs, cam.pass);
    auto pass = d.begin_render_pass(pd);
    if (!pass) {
        log::warn(TARGET, "[RENDER] camera pass: {}", pass.error().message());
        return;
    }
    pass->set_viewport(view.viewport);
    draw_batches(rs, *pass, view, view_group, view.opaque_batches);
    // Behind the opaque items, so what they cover is never shaded for it.
    draw_batches(rs, *pass, view, view_group, view.backdrop_batches);
    // Transparent batches blend with what is already in the target, so they follow both the opaque
    // and the backdrop batches.
    draw_batches(rs, *pass, view, view_group, view.transparent_batches);
    const auto* gizmos = world.get_resource<Gizmos>();
    if (rs.gizmo_vertices > 0 && gizmos && gizmos->layers.intersects(cam.layers))
        if (const auto* gp = gizmo_pipeline(rs, view.format)) {
            pass->set_pipeline(*gp);
            (void)pass->set_bind_group(0, view_group);
            (void)pass->set_vertex_buffer(0, rs.gizmo_buffer);
            if (pass->draw(rs.gizmo_vertices)) ++rs.frame.stats.draw_calls;
        }
    pass->end();
    // This is the CPU time spent recording the pass; the GPU's own time arrives later through
    // collect_pass_timers.
    double ms = ms_since(t0);
    rs.frame.stats.draw_ms += ms;
    record_pass_cpu(world, rs, cam.pass, ms);
}

// Creates the entry on first use and formats its two diagnostic paths just once. A pass named
// "main" records under "render/main/elapsed_cpu" and "render/main/elapsed_gpu".
PassTimer& pass_timer(RenderState& rs, std::string_view pass) {
    auto it = rs.pass_timers.find(pass);
    if (it == rs.pass_timers.end()) {
        it = rs.pass_timers.emplace(std::string(pass), PassTimer{}).first;
        it->second.cpu_path = fmt::format("render/{}/elapsed_cpu", pass);
        it->second.gpu_path = fmt::format("render/{}/elapsed_gpu", pass);
    }
    return it->second;
}

}  // namespace

// Hands out this frame's query for the pass. Nullopt, when the device has no timer queries or one
// cannot be made, simply leaves the pass untimed.
std::optional<gpu::TimerQuery> begin_pass_timer(RenderState& rs, std::string_view pass) {
    auto& d = *rs.device;
    if (!d.features().timer_queries) return std::nullopt;
    auto& t = pass_timer(rs, pass);
    // The queries form a ring, giving the GPU some frames to finish one before it is used again.
    // With three of them, frame 7 takes slot 1 and frame 10 returns to it.
    auto slot = static_cast<std::size_t>(rs.frame_index % t.queries.size());
    // Three frames on and still not measured: the sample is dropped.
    t.pending[slot] = false;
    if (!t.queries[slot]) {
        auto q = d.create_timer_query();
        if (!q) return std::nullopt;
        t.queries[slot] = *q;
    }
    // Set only once a query exists, because collect_pass_timers polls every slot marked pending.
    t.pending[slot] = true;
    return t.queries[slot];
}

// The RenderDiagnostics resource acts as the switch: without it nothing reaches the store, though
// draw_view still adds to its own statistics.
void record_pass_cpu(World& world, RenderState& rs, std::string_view pass, double ms) {
    if (!world.contains_resource<RenderDiagnostics>()) return;
    if (auto* store = world.get_resource_mut_untracked<DiagnosticsStore>()) store->record(pass_timer(rs, pass).cpu_path, ms);
}

// Polls without waiting. An unfinished query stays pending for a later call, so the times gathered
// here can belong to earlier frames.
void collect_pass_timers(World& world, RenderState& rs) {
    auto* store = world.contains_resource<RenderDiagnostics>() ? world.get_resource_mut_untracked<DiagnosticsStore>()
                                                               : nullptr;
    auto& d = *rs.device;
    for (auto& [name, t] : rs.pass_timers)
        for (std::size_t i = 0; i < t.queries.size(); ++i) {
            if (!t.pending[i]) continue;
            auto ns = d.poll_timer_query(t.queries[i]);
            if (!ns) continue;  // not finished yet
            t.pending[i] = false;
            double ms = static_cast<double>(*ns) / 1e6;
            // gpu_ms stays empty until a first result arrives, which keeps "not measured" apart
            // from 0. The sum is kept even when no diagnostics store is in use.
            rs.frame.stats.gpu_ms = rs.frame.stats.gpu_ms.value_or(0.0) + ms;
            if (store) store->record(t.gpu_path, ms);
        }
}

void draw_views(World& world, RenderState& rs) {
    for (std::size_t i = 0; i < rs.frame.view_count; ++i) {
        const auto& view = rs.frame.views[i];
        draw_view(world, rs, view, i);
        ++rs.frame.stats.views;
        // Key 0 is the window. The flag is passed on to the overlays and decides in finish_window
        // whether to present.
        rs.frame.drew_window = rs.frame.drew_window || view.cam.target_key == 0;
    }
}

// Has to follow draw_views, since the context tells overlays whether the window already has
// content. The loop reads the list's size afresh each round, so an overlay added by another runs
// in the same frame.
void draw_overlays(World& world, RenderState& rs) {
    if (!rs.has_window || rs.overlays.empty()) return;
    auto& d = *rs.device;
    auto [sw, sh] = d.surface_size();
    gpu::Color clear;
    if (const auto* cc = world.get_resource<ClearColor>()) clear = cc->color;
    RenderState* state = &rs;
    WindowOverlayContext ctx{d,
                             rs.composer,
                             sw,
                             sh,
                             d.surface_format(),
                             rs.frame.drew_window,
                             clear,
                             rs.frame.stats,
                             material_resources(rs),
                             [state](std::string_view pass) { return begin_pass_timer(*state, pass); },
                             [state, w = &world](std::string_view pass, double ms) {
                                 record_pass_cpu(*w, *state, pass, ms);
                             }};
    // An overlay may add another: each runs from a copy of its entry.
    for (std::size_t i = 0; i < rs.overlays.size(); ++i)
        if (auto overlay = rs.overlays[i]; overlay && overlay(world, ctx)) {
            // A true result means the overlay drew to the window, and the updated context tells
            // the next one so.
            ++rs.frame.stats.views;
            rs.frame.drew_window = true;
            ctx.window_drawn = true;
        }
}

// Collects screenshot requests, reads the window back if there are some, and presents last. The
// readback has to come before present, after which the surface's contents can no longer be relied
// on.
void finish_window(World& world, RenderState& rs) {
    auto& d = *rs.device;
    rs.shot_entities.clear();
    for (auto [e, shot] : query<Entity, const Screenshot&>(world)) rs.shot_entities.push_back(e);
    // Vulkan keeps the frame's commands until they are submitted: a run
    // without a window hands them over here (present shows nothing then).
    if (!rs.has_window && d.adapter_info().backend == gpu::Backend::Vulkan) d.present();
    if (rs.screenshots.empty() && rs.shot_entities.empty()) {
        if (rs.has_window && rs.frame.drew_window) d.present();
        return;
    }
    if (!rs.has_window) {
        log::warn(TARGET, "[RENDER] screenshot requested without a window");
        // Both kinds of request are dropped here, or they would raise the same warning again every
        // frame.
        rs.screenshots.clear();
        for (Entity e : rs.shot_entities) world.despawn(e);
        return;
    }
    std::optional<Image> image;
    if (auto px = d.read_texture(d.surface_texture())) {
        auto [w, h] = d.surface_size();
        image = Image::from_rgba8(w, h, d.surface_format() == gpu::TextureFormat::Bgra8UnormSrgb ? bgra_to_rgba(*px)
                                                                                             : std::move(*px));
    } else {
        log::warn(TARGET, "[RENDER] screenshot not read back: {}", px.error().message());
    }
    // The list is emptied before the callbacks run, so one that asks for another screenshot adds
    // to a fresh list, served by a later call.
    auto requests = std::exchange(rs.screenshots, {});
    for (auto& r : requests)
        if (image && r.on_captured) r.on_captured(*image);
    // Observers may despawn or spawn entities: the list was taken first.
    for (Entity e : rs.shot_entities) {
        // Checked before the trigger because an earlier observer may have despawned this entity,
        // and again after it because its own observer may have. The entity goes even when the
        // readback failed.
        if (image && world.is_alive(e)) trigger(world, ScreenshotCaptured{*image}, e);
        if (world.is_alive(e)) world.despawn(e);
    }
    if (rs.frame.drew_window) d.present();
}

}  // namespace engine::render_internal
