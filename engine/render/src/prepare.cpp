// The prepare stage: material values onto the GPU through the shared
// binder, pipelines by a hashed key, and the frame's instance data in one
// buffer.

#include "render_state.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace engine::render_internal {

namespace {

// Materials with equal state share an index and through it their pipelines. States are only ever
// appended here, because the cached pipeline keys hold these indices.
std::uint32_t intern_state(MaterialType& t, const MaterialProperties& p, const SpecializationBytes& key_bytes) {
    for (std::size_t i = 0; i < t.states.size(); ++i)
        if (t.states[i].same(p, key_bytes)) return static_cast<std::uint32_t>(i);
    t.states.push_back({p.alpha_mode, p.cull_mode, p.depth_bias, p.depth_write, p.shader_defs, key_bytes});
    return static_cast<std::uint32_t>(t.states.size() - 1);
}

// No value means the colour is written without blending, which is the case for Opaque and Mask.
std::optional<gpu::BlendState> blend_for(AlphaMode m) {
    switch (m) {
        case AlphaMode::Blend: return gpu::BlendState::alpha_blending();
        case AlphaMode::Add: return gpu::BlendState::additive();
        case AlphaMode::Multiply: return gpu::BlendState::multiply();
        case AlphaMode::Premultiplied: return gpu::BlendState::premultiplied_alpha_blending();
        case AlphaMode::Lighten: return gpu::BlendState::lighten();
        default: return std::nullopt;
    }
}

const char* alpha_def(AlphaMode m) {
    switch (m) {
        case AlphaMode::Opaque: return "ALPHA_OPAQUE";
        case AlphaMode::Mask: return "ALPHA_MASK";
        case AlphaMode::Blend: return "ALPHA_BLEND";
        case AlphaMode::Add: return "ALPHA_ADD";
        case AlphaMode::Multiply: return "ALPHA_MULTIPLY";
        case AlphaMode::Premultiplied: return "ALPHA_PREMULTIPLIED";
        case AlphaMode::Lighten: return "ALPHA_LIGHTEN";
    }
    return "ALPHA_OPAQUE";
}

bool ensure_instances(RenderState& rs, std::uint64_t bytes) {
    if (bytes <= rs.instance_capacity && rs.instance_buffer) return true;
    // At least doubles, so a slowly growing scene does not need a new buffer each time: with 64
    // KiB held, a request for 70 KiB makes 128 KiB. The old contents are not carried over, so the
    // caller must write everything again. On failure the old buffer and capacity stay as they
    // were.
    std::uint64_t cap = std::max<std::uint64_t>(rs.instance_capacity * 2, std::max<std::uint64_t>(bytes, 64 * 1024));
    auto b = rs.device->create_buffer({"instances", cap, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    if (!b) return false;
    rs.instance_buffer = *b;
    rs.instance_capacity = cap;
    return true;
}

}  // namespace

detail::MaterialResources material_resources(const RenderState& rs) {
    detail::MaterialResources r;
    // The lookups below read rs through this pointer, so the result must not outlive it. The
    // fallbacks and the epoch are copied now, and later changes to them are not seen.
    r.context = &rs;
    r.image = [](const void* c, AssetId<Image> id) -> std::optional<GpuImageView> {
        const auto& s = *static_cast<const RenderState*>(c);
        auto it = s.images.find(id);
        if (it == s.images.end()) return std::nullopt;
        return GpuImageView{it->second.texture, it->second.sampler, it->second.generation};
    };
    r.storage = [](const void* c, AssetId<ShaderStorageBuffer> id) -> std::optional<detail::GpuBufferView> {
        const auto& s = *static_cast<const RenderState*>(c);
        auto it = s.storage.find(id);
        if (it == s.storage.end()) return std::nullopt;
        return detail::GpuBufferView{it->second.buffer, it->second.generation};
    };
    r.fallback_texture = rs.fallback.texture;
    r.fallback_sampler = rs.fallback.sampler;
    r.fallback_storage = rs.fallback_storage.buffer;
    r.epoch = rs.resource_epoch;
    return r;
}

// Takes in the changed materials of each type first, then binds all of them. items_stale and
// views_stale are only ever set here, never cleared, so marks made earlier survive.
void prepare_materials(World& world, RenderState& rs, RenderStats& stats) {
    auto resources = material_resources(rs);
    for (auto& t : rs.types) {
        // Without a layout the type is skipped before its changes are asked for, and its materials
        // stay unprepared.
        if (!t.binder.ensure_layout(*rs.device, rs.composer, t.hooks.info.modules)) continue;
        rs.changed_materials.clear();
        t.hooks.changed(world, rs.changed_materials);
        for (auto& [key, data] : rs.changed_materials) {
            // An entry without data means that the material was removed.
            if (!data) {
                // Items point at the prepared material.
                if (t.materials.erase(key)) rs.items_stale = true;
                continue;
            }
            ++stats.modified_assets[t.hooks.info.name];
            auto [at, fresh] = t.materials.try_emplace(key);
            auto& pm = at->second;
            if (fresh)
                rs.items_stale = true;
            else if (pm.properties.alpha_mode != data->properties.alpha_mode)
                rs.views_stale = true;  // it moves between the opaque and transparent lists
            t.binder.update(*rs.device, pm.bindings, data->values);
            // Overwritten only after the old alpha mode was compared above. The backdrop flag
            // below follows the same order: compare, then store.
            pm.properties = std::move(data->properties);
            const bool backdrop = std::ranges::any_of(pm.properties.shader_defs, [](const gpu::ShaderDef& d) {
                return d.name == BACKDROP_SHADER_DEF;
            });
            // A new material needs no mark for its views, as it has already marked the items.
            if (!fresh && backdrop != pm.backdrop) rs.views_stale = true;
            pm.backdrop = backdrop;
            pm.state = intern_state(t, pm.properties, data->specialization);
        }
        // Runs over all materials and not just the changed ones, since a texture that arrives or
        // is replaced affects materials nobody touched. For the rest bind returns early.
        for (auto& [key, pm] : t.materials) {
            // Must be read before bind, which may fill or empty the group.
            const bool drawable = bool(pm.bindings.group);
            t.binder.bind(*rs.device, pm.bindings, resources);
            // A material that waited for its textures draws now, or the reverse.
            if (drawable != bool(pm.bindings.group)) rs.items_stale = true;
        }
    }
}

// Returns the cached pipeline for this combination or builds it on first use; null means that it
// could not be built.
const gpu::RenderPipeline* pipeline_for(RenderState& rs, std::uint32_t type_index, const GpuMesh& mesh,
                                        std::uint32_t state_index, bool mirrored, gpu::TextureFormat format) {
    const PipelineKey cache_key{type_index, state_index, mesh.layout, format, mirrored};
    // A stored empty value records an earlier failure, so a broken material is neither compiled
    // nor logged again for the same key.
    if (auto it = rs.pipelines.find(cache_key); it != rs.pipelines.end()) return it->second ? &*it->second : nullptr;

    auto& t = rs.types[type_index];
    const auto& state = t.states[state_index];
    const auto& layout = rs.layouts[mesh.layout];
    MaterialPipelineKey key{layout.mask, layout.attributes, state.alpha_mode, state.cull_mode, mirrored, format,
                            state.shader_defs};
    // A copy, because state is shared by materials and compared in intern_state; the definitions
    // added below must not end up in it.
    std::vector<gpu::ShaderDef> defs = state.shader_defs;
    const std::pair<std::uint32_t, const char*> attr_defs[] = {
        {mesh_attribute::NORMAL.id, "VERTEX_NORMALS"}, {mesh_attribute::UV_0.id, "VERTEX_UVS"},
        {mesh_attribute::TANGENT.id, "VERTEX_TANGENTS"}, {mesh_attribute::COLOR.id, "VERTEX_COLORS"},
        {mesh_attribute::JOINT_INDEX.id, "VERTEX_JOINT_INDICES"}, {mesh_attribute::JOINT_WEIGHT.id, "VERTEX_JOINT_WEIGHTS"}};
    // Bit n of the mask stands for the attribute with id n, so a shader learns which of the
    // engine's inputs this mesh has.
    for (const auto& [id, name] : attr_defs)
        if (layout.mask & (1u << id)) defs.push_back({name, ""});
    // Other attributes are announced under their own name, with the shader location as the value:
    // one named sway at location 9 defines sway as 9.
    for (const auto& a : layout.attributes)
        if (!mesh_attribute::is_engine(a.id)) defs.push_back({a.name, std::to_string(a.location)});
    defs.push_back({alpha_def(state.alpha_mode), ""});
    // Lighten gets two definitions, ALPHA_LIGHTEN from above and ALPHA_ADD, so shader code that
    // tests for additive blending applies to it as well.
    if (state.alpha_mode == AlphaMode::Lighten) defs.push_back({"ALPHA_ADD", ""});
    // These numbers must match the order of bind_group_layouts below: the view first, the material
    // second.
    defs.push_back({"VIEW_BIND_GROUP", "0"});
    defs.push_back({"MATERIAL_BIND_GROUP", "1"});

    auto fail = [&](const std::string& why) -> const gpu::RenderPipeline* {
        log::error(TARGET, "[RENDER] material {}: {}", t.hooks.info.name, why);
        rs.pipelines[cache_key] = std::nullopt;
        return nullptr;
    };
    auto vs = rs.composer.compose(t.hooks.info.vertex_module, defs);
    if (!vs) return fail(vs.error().message());
    auto fs = rs.composer.compose(t.hooks.info.fragment_module, defs);
    if (!fs) return fail(fs.error().message());
    auto vm = rs.device->create_shader_module({t.hooks.info.name, gpu::ShaderStage::Vertex, std::move(*vs)});
    auto fm = rs.device->create_shader_module({t.hooks.info.name, gpu::ShaderStage::Fragment, std::move(*fs)});
    if (!vm || !fm) return fail("shader module");

    gpu::RenderPipelineDescriptor d;
    d.label = t.hooks.info.name;
    d.bind_group_layouts = {rs.view_layout, t.binder.layout()};
    d.vertex = *vm;
    // Each attribute has a buffer slot of its own, in layout order, and the instance data takes
    // the slot after the last one. With 3 attributes the instances are in slot 3, and a draw has
    // to bind its buffers in that order.
    for (const auto& a : layout.attributes)
        d.vertex_buffers.push_back({gpu::vertex_format_size(a.format), gpu::VertexStepMode::Vertex,
                                    {{a.format, 0, a.location}}});
    gpu::VertexBufferLayout inst{INSTANCE_STRIDE, gpu::VertexStepMode::Instance, {}};
    // The instance data is read as rows of four floats, 16 bytes each: row 2 starts at byte 32 and
    // goes to INSTANCE_LOCATION + 2.
    for (std::uint32_t c = 0; c < INSTANCE_LOCATIONS; ++c)
        inst.attributes.push_back({gpu::VertexFormat::Float32x4, c * 16ull, INSTANCE_LOCATION + c});
    d.vertex_buffers.push_back(inst);
    d.fragment = gpu::FragmentState{*fm, {gpu::ColorTargetState(format, blend_for(state.alpha_mode))}};
    d.primitive.topology = layout.topology;
    d.primitive.cull_mode = state.cull_mode;
    // A mirroring transform reverses the winding on screen. Swapping the front face along with it
    // keeps culling on the same side of the surface.
    d.primitive.front_face = mirrored ? gpu::FrontFace::Cw : gpu::FrontFace::Ccw;
    gpu::DepthStencilState depth;
    depth.format = gpu::TextureFormat::Depth32Float;
    // Transparent surfaces never write depth, even when the material asks for it, so they do not
    // hide what is drawn behind them later.
    depth.depth_write_enabled = state.depth_write && !is_transparent(state.alpha_mode);
    depth.depth_compare = gpu::CompareFunction::LessEqual;
    depth.bias = state.depth_bias;
    d.depth_stencil = depth;
    // Runs last, on the finished descriptor, so a material type can override anything set above.
    // The specialization bytes are part of the interned state, so different bytes lead to
    // different pipelines.
    if (t.hooks.specialize) t.hooks.specialize(d, key, state.specialization);
    auto p = rs.device->create_render_pipeline(d);
    if (!p) return fail(p.error().message());
    auto& slot = rs.pipelines[cache_key];
    slot = *p;
    return &*slot;
}

bool upload_instances(RenderState& rs) {
    auto& instances = rs.frame.instances;
    // Unchanged lists: the buffer already holds them.
    if (instances.empty() || !rs.frame.requeued) return true;
    // The two buffers take turns, so the one written last time keeps its contents. The capacities
    // must swap along with them, or ensure_instances would judge one buffer by the size of the
    // other.
    std::swap(rs.instance_buffer, rs.spare_instance_buffer);
    std::swap(rs.instance_capacity, rs.spare_instance_capacity);
    if (!ensure_instances(rs, instances.size() * std::uint64_t{INSTANCE_STRIDE})) return false;
    return bool(rs.device->write_buffer(rs.instance_buffer, 0,
                                        as_bytes_of(instances.data(), instances.size() * INSTANCE_STRIDE)));
}

void upload_gizmos(World& world, RenderState& rs) {
    // Reset first, so that any early return below leaves no gizmos to draw instead of a count from
    // an earlier frame.
    rs.gizmo_vertices = 0;
    auto* g = world.get_resource_mut_untracked<Gizmos>();
    if (!g || g->vertices().empty()) return;
    std::vector<float> data;
    // Seven floats a vertex, three for position and four for colour: the 28-byte stride that
    // gizmo_pipeline declares.
    data.reserve(g->vertices().size() * 7);
    for (const auto& v : g->vertices())
        data.insert(data.end(), {v.position.x, v.position.y, v.position.z, v.color.r, v.color.g, v.color.b, v.color.a});
    std::uint64_t bytes = data.size() * sizeof(float);
    if (bytes > rs.gizmo_capacity || !rs.gizmo_buffer) {
        // Takes the larger of the need and twice the old capacity: with 2800 bytes held, a need of
        // 3000 makes 5600.
        std::uint64_t cap = std::max<std::uint64_t>(bytes, rs.gizmo_capacity * 2);
        auto b = rs.device->create_buffer({"gizmos", cap, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
        if (!b) return;
        rs.gizmo_buffer = *b;
        rs.gizmo_capacity = cap;
    }
    if (!rs.device->write_buffer(rs.gizmo_buffer, 0, std::as_bytes(std::span(data)))) return;
    // Set only once the data is in the buffer, so the count never promises more vertices than were
    // written.
    rs.gizmo_vertices = static_cast<std::uint32_t>(std::min<std::size_t>(g->vertices().size(), UINT32_MAX));
}

const gpu::RenderPipeline* gizmo_pipeline(RenderState& rs, gpu::TextureFormat format) {
    auto key = static_cast<int>(format);
    if (auto it = rs.gizmo_pipelines.find(key); it != rs.gizmo_pipelines.end())
        return it->second ? &*it->second : nullptr;
    // The empty slot goes in before anything can fail. Each early return below then leaves it
    // empty, and the next call for this format returns null without trying again.
    auto& slot = rs.gizmo_pipelines[key];
    auto vs = rs.composer.compose("engine::gizmo_vertex");
    auto fs = rs.composer.compose("engine::gizmo_fragment");
    if (!vs || !fs) return nullptr;
    auto vm = rs.device->create_shader_module({"gizmos", gpu::ShaderStage::Vertex, std::move(*vs)});
    auto fm = rs.device->create_shader_module({"gizmos", gpu::ShaderStage::Fragment, std::move(*fs)});
    if (!vm || !fm) return nullptr;
    gpu::RenderPipelineDescriptor d;
    d.label = "gizmos";
    d.bind_group_layouts = {rs.view_layout};
    d.vertex = *vm;
    // Position sits at byte 0 and colour at byte 12, after three floats. This must stay in step
    // with the order in which upload_gizmos packs them.
    d.vertex_buffers = {{28, gpu::VertexStepMode::Vertex,
                         {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x4, 12, 1}}}};
    d.fragment = gpu::FragmentState{*fm, {gpu::ColorTargetState(format, gpu::BlendState::alpha_blending())}};
    d.primitive.topology = gpu::PrimitiveTopology::LineList;
    gpu::DepthStencilState depth;
    // Lines are tested against the depth already there but leave none of their own, so they cannot
    // hide anything drawn after them.
    depth.depth_write_enabled = false;
    depth.depth_compare = gpu::CompareFunction::LessEqual;
    d.depth_stencil = depth;
    auto p = rs.device->create_render_pipeline(d);
    if (!p) {
        log::error(TARGET, "[RENDER] gizmo pipeline: {}", p.error().message());
        return nullptr;
    }
    slot = *p;
    return &*slot;
}

}  // namespace engine::render_internal
