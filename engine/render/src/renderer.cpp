// The renderer's plugin: the frame as a chain of stage systems in Last, in
// sets others can order against, and its public entry points.

#include "render_state.hpp"

#include "engine/app/quit_signal.hpp"
#include "engine/diagnostics/diagnostics.hpp"
#include "engine/window/window.hpp"

#include <algorithm>

namespace engine {

using render_internal::RenderState;

namespace render_internal {
namespace {

// The gate of the stages after extract: null when there is no RenderState or when render_extract
// left the frame inactive, so a frame that failed to start is skipped by them all.
RenderState* frame_state(World& world) {
    auto* rs = world.get_resource_mut_untracked<RenderState>();
    return rs && rs->frame.active ? rs : nullptr;
}

// Clears the active flag first and sets it again only once the device exists and is current. Every
// early return therefore turns the later stages into no-ops through frame_state, and the stats of
// the last active frame stay as they were.
void render_extract(World& world) {
    auto* rs = world.get_resource_mut_untracked<RenderState>();
    if (!rs) return;
    auto& frame = rs->frame;
    frame.active = false;
    if (!init_device(world, *rs)) return;
    auto& d = *rs->device;
    if (!d.make_current()) return;
    frame.active = true;
    frame.started = std::chrono::steady_clock::now();
    // The frame count has to survive the reset of the other figures: with 41 frames counted so
    // far, the stats are replaced and the count goes on at 42. Frames that returned above are not
    // counted.
    auto frames = frame.stats.frames;
    frame.stats = RenderStats{};
    frame.stats.frames = frames + 1;
    frame.drew_window = false;
    // Also the stamp update_view_visibility puts on visible entities. It must move on each active
    // frame, or marks left from an earlier one would pass as current.
    ++rs->frame_index;
    if (rs->has_window)
        for (const auto& w : query<const Window&, With<PrimaryWindow>>(world)) {
            auto [sw, sh] = d.surface_size();
            // Resized only on a mismatch. A zero side is raised to 1, so a 0 by 720 window asks
            // for a 1 by 720 surface. A failed resize does not stop the frame.
            if (sw != w.physical_width() || sh != w.physical_height())
                (void)d.resize_surface(std::max(w.physical_width(), 1u), std::max(w.physical_height(), 1u));
        }
    extract_meshes(world, *rs, frame.stats);
    extract_images(world, *rs, frame.stats);
    extract_storage(world, *rs, frame.stats);
}

// Has to run before the queue stage: collect_items leaves out entities whose material has no
// bindings group.
void render_prepare_assets(World& world) {
    auto* rs = frame_state(world);
    if (!rs) return;
    prepare_materials(world, *rs, rs->frame.stats);
    // Measured from the start set in render_extract, so it covers both stages and whatever ran
    // between them.
    rs->frame.stats.extract_ms = ms_since(rs->frame.started);
}

void render_manage_views(World& world) {
    if (auto* rs = frame_state(world)) collect_views(world, *rs);
}

void render_queue(World& world) {
    auto* rs = frame_state(world);
    if (!rs) return;
    auto t0 = std::chrono::steady_clock::now();
    // Must come before queue_views: it brings the scene entries up to date, by refreshing them in
    // place or collecting them again.
    collect_items(world, *rs);
    queue_views(world, *rs);
    // Added, not assigned, because render_sort puts its time into the same figure: 2 ms here and 1
    // ms there read as 3 ms.
    rs->frame.stats.queue_ms += ms_since(t0);
}

void render_sort(World& world) {
    auto* rs = frame_state(world);
    if (!rs) return;
    auto t0 = std::chrono::steady_clock::now();
    sort_views(*rs);
    rs->frame.stats.queue_ms += ms_since(t0);
}

void render_prepare(World& world) {
    auto* rs = frame_state(world);
    if (!rs) return;
    if (!upload_instances(*rs)) {
        log::warn(TARGET, "[RENDER] instance data of {} items not uploaded", rs->frame.instances.size());
        // Leaves no view to be drawn from instance data that never arrived. The frame stays
        // active, so render_draw still goes on to the overlays and the window.
        rs->frame.view_count = 0;
        rs->views_stale = true;  // the lists are made and uploaded again next frame
    }
    upload_gizmos(world, *rs);
}

void render_draw(World& world) {
    auto* rs = frame_state(world);
    if (!rs) return;
    draw_views(world, *rs);
    draw_overlays(world, *rs);
    finish_window(world, *rs);
}

// Ends the frame: hands its results back to the world as visibility flags, diagnostics and stats.
// It leaves the active flag set; the next render_extract clears it.
void render_cleanup(World& world) {
    auto* rs = frame_state(world);
    if (!rs) return;
    auto& frame = rs->frame;
    // Entities no longer collected (hidden, despawned meshes) drop out too.
    update_view_visibility(world, *rs);

    collect_pass_timers(world, *rs);
    // Gizmos last for one drawn frame. They may go only now, after render_prepare has uploaded
    // them.
    if (auto* g = world.get_resource_mut_untracked<Gizmos>()) g->clear();
    // A reference, not a copy, so it shows whatever the calls above wrote to the stats.
    const auto& s = frame.stats;
    if (world.contains_resource<RenderDiagnostics>())
        if (auto* store = world.get_resource_mut_untracked<DiagnosticsStore>()) {
            store->record(RENDER_DRAW_CALLS, s.draw_calls);
            store->record(RENDER_OPAQUE_ITEMS, s.opaque_items);
            store->record(RENDER_MASK_ITEMS, s.mask_items);
            store->record(RENDER_TRANSPARENT_ITEMS, s.transparent_items);
        }
    // The plugin creates this resource at build; the insert covers a world from which it was taken
    // out since.
    if (auto* stats = world.get_resource_mut<RenderStats>())
        *stats = s;
    else
        world.insert_resource(s);
}

}  // namespace
}  // namespace render_internal

namespace detail {
// The position in the types list is the type number that items carry and sort by, so entries must
// not be reordered. A longer list makes collect_items start over. Creating RenderState on demand
// lets a type be registered before the renderer's own plugin is built.
void register_material_type(App& app, MaterialTypeHooks hooks) {
    auto& rs = app.world().init_resource<RenderState>();
    render_internal::MaterialType t;
    // Built before the hooks are moved from, since it reads their info.
    t.binder = MaterialBinder(hooks.info.name, hooks.info.bindings, render_internal::TARGET, "[RENDER]");
    t.hooks = std::move(hooks);
    rs.types.push_back(std::move(t));
}
}  // namespace detail

// Only queues the callback; nothing is captured during this call.
void request_screenshot(World& world, std::function<void(Image)> on_captured) {
    world.init_resource<RenderState>().screenshots.push_back({std::move(on_captured)});
}

// Reads the texture held by the device, not the Image asset. The result is empty when there is no
// render state, no device, no texture for this image, or the read fails; the caller cannot tell
// these apart.
std::vector<std::uint8_t> read_back_image(World& world, AssetId<Image> image) {
    auto* rs = world.get_resource_mut_untracked<RenderState>();
    if (!rs || !rs->device) return {};
    auto it = rs->images.find(image);
    if (it == rs->images.end()) return {};
    auto px = rs->device->read_texture(it->second.texture);
    return px ? std::move(*px) : std::vector<std::uint8_t>{};
}

void add_window_overlay(App& app, WindowOverlay overlay) {
    app.world().init_resource<RenderState>().overlays.push_back(std::move(overlay));
}

void add_shader_module(World& world, std::string name, std::string source) {
    auto& rs = world.init_resource<RenderState>();
    // The name is passed on without a move because the error message below still needs it.
    if (auto r = rs.composer.add_module(name, std::move(source)); !r)
        log::error(render_internal::TARGET, "[RENDER] shader module {}: {}", name, r.error().message());
    // Pipelines built from the earlier module text must not be used again. They are dropped even
    // when the module was rejected.
    rs.pipelines.clear();
}

// Both resources are needed: render_cleanup records its figures only when it finds the two of
// them.
void render_diagnostics_plugin(App& app) {
    app.init_resource<DiagnosticsStore>().init_resource<RenderDiagnostics>();
}

namespace {
// A frame the app will not outlive is not drawn: nobody would see it, and
// drawing (the heaviest part of a frame) would only hold up the exit.
Condition frame_outlives_no_exit() {
    // True only while neither an exit message nor a quit signal is there. It belongs on the whole
    // render set: skipping extract alone would leave the active flag of the last frame standing,
    // and the later stages would run on old data.
    return not_(or_(on_message<AppExit>(), Condition([] { return quit_signal_pending(); }, "quit_signal_pending")));
}
}  // namespace

void RenderPlugin::build(App& app) {
    using namespace render_internal;
    // Set before the rest of the setup and long before the first render_extract, which is where
    // the device is made. The later init_resource must find this state and keep it.
    app.world().init_resource<RenderState>().backends = backends;
    app.init_resource<RenderState>()
        .init_asset<Mesh>()
        .init_asset<Image>()
        .init_asset<ShaderStorageBuffer>()
        .init_resource<DefaultImageSampler>()
        .init_resource<ClearColor>()
        .init_resource<AmbientLight>()
        .init_resource<RenderStats>()
        .init_resource<Gizmos>()
        .add_plugins(MaterialPlugin<StandardMaterial>{})
        .configure_sets(Last, set<RenderSystems>().after(set<AssetSystems>()).run_if(frame_outlives_no_exit()),
                        set<render_stage::Extract>().in_set<RenderSystems>(),
                        set<render_stage::PrepareAssets>().in_set<RenderSystems>().after(set<render_stage::Extract>()),
                        set<render_stage::ManageViews>().in_set<RenderSystems>().after(set<render_stage::PrepareAssets>()),
                        set<render_stage::Queue>().in_set<RenderSystems>().after(set<render_stage::ManageViews>()),
                        set<render_stage::Sort>().in_set<RenderSystems>().after(set<render_stage::Queue>()),
                        set<render_stage::Prepare>().in_set<RenderSystems>().after(set<render_stage::Sort>()),
                        set<render_stage::Render>().in_set<RenderSystems>().after(set<render_stage::Prepare>()),
                        set<render_stage::Cleanup>().in_set<RenderSystems>().after(set<render_stage::Render>()))
        .add_systems(Last, named("engine::render::extract", render_extract).in_set<render_stage::Extract>(),
                     named("engine::render::prepare_assets", render_prepare_assets).in_set<render_stage::PrepareAssets>(),
                     named("engine::render::manage_views", render_manage_views).in_set<render_stage::ManageViews>(),
                     named("engine::render::queue", render_queue).in_set<render_stage::Queue>(),
                     named("engine::render::sort", render_sort).in_set<render_stage::Sort>(),
                     named("engine::render::prepare", render_prepare).in_set<render_stage::Prepare>(),
                     named("engine::render::draw", render_draw).in_set<render_stage::Render>(),
                     named("engine::render::cleanup", render_cleanup).in_set<render_stage::Cleanup>());
}

}  // namespace engine
