// The queue stage: the cameras in order, and per camera the items it sees
// (culled by layers and bounds), sorted and batched into instanced draws.
// While neither the items nor the cameras change, last frame's lists and
// batches are kept.

#include "render_state.hpp"

#include "engine/render/frustum.hpp"
#include "engine/render/kept_image.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace engine::render_internal {

namespace {

// Packs the lights that share a layer with the camera into the front of u.lights and writes how
// many there are. The caller has just reset the block, so the slots past that count stay zero.
void fill_lights(World& world, const CameraView& cam, ViewUniform& u) {
    std::uint32_t n = 0;
    auto on_layers = [&](Entity e) {
        const auto* l = world.get<RenderLayers>(e);
        // An entity without RenderLayers is tested as if it carried a default-constructed one.
        return (l ? *l : RenderLayers()).intersects(cam.layers);
    };
    auto push = [&](glm::vec3 pos, float type, glm::vec3 dir, float range, const gpu::Color& c, float intensity,
                    glm::vec2 spot) {
        // Lights past MAX_LIGHTS are dropped without notice. The queries below run directional,
        // then point, then spot, so eight directional lights on the camera's layers leave no slot
        // for the other kinds.
        if (n >= MAX_LIGHTS) return;
        auto& l = u.lights[n++];
        l.position_type = glm::vec4(pos, type);
        l.direction_range = glm::vec4(dir, range);
        // Intensity is folded into the colour here, so the block has no separate field for it.
        l.color = glm::vec4(glm::vec3(to_vec4(c)) * intensity, 0.0f);
        l.spot = glm::vec4(spot, 0.0f, 0.0f);
    };
    for (auto [e, l, g] : query<Entity, const DirectionalLight&, const GlobalTransform&>(world))
        if (on_layers(e)) push({}, 0.0f, g.forward(), 0.0f, l.color, l.illuminance, {});
    for (auto [e, l, g] : query<Entity, const PointLight&, const GlobalTransform&>(world))
        if (on_layers(e)) push(g.translation(), 1.0f, {}, l.range, l.color, l.intensity, {});
    // The w of position_type tells the kinds apart: 0 directional, 1 point, 2 spot. The spot
    // angles are stored as cosines, so the narrower inner cone has the larger number: inner 0
    // gives 1.0 and outer 60 degrees gives 0.5.
    for (auto [e, l, g] : query<Entity, const SpotLight&, const GlobalTransform&>(world))
        if (on_layers(e))
            push(g.translation(), 2.0f, g.forward(), l.range, l.color, l.intensity,
                 {std::cos(l.inner_angle), std::cos(l.outer_angle)});
    u.light_count = glm::ivec4(static_cast<int>(n), 0, 0, 0);
    // The camera's own ambient light wins over the world resource, and with neither the
    // default-constructed value is used.
    AmbientLight ambient;
    if (cam.ambient)
        ambient = *cam.ambient;
    else if (const auto* a = world.get_resource<AmbientLight>())
        ambient = *a;
    u.ambient = glm::vec4(glm::vec3(to_vec4(ambient.color)) * ambient.brightness, 0.0f);
}

// A camera's pass name in the diagnostics: its Name, else "camera_<index>".
std::string_view pass_name(World& world, RenderState& rs, Entity e) {
    // The returned view points into this map's string. A node-based map keeps it in place when
    // other cameras are added, so it holds until the entry is erased or renamed.
    auto& name = rs.pass_names[e];
    if (const auto* n = world.get<Name>(e)) {
        if (name != n->name) name = n->name;
    } else if (name.empty()) {
        name = fmt::format("camera_{}", e.index);
    }
    return name;
}

}  // namespace

StorageBase& w_projection_storage(World& world) { return world.storage<Projection>(); }

// The active cameras with a target to draw to, by order across targets.
void collect_views(World& world, RenderState& rs) {
    // Drops the entries of despawned cameras, so these per-entity maps do not grow as cameras come
    // and go.
    std::erase_if(rs.projection_sizes, [&](const auto& kv) { return !world.is_alive(kv.first); });
    std::erase_if(rs.pass_names, [&](const auto& kv) { return !world.is_alive(kv.first); });
    std::erase_if(rs.kept_images, [&](const auto& kv) { return !world.is_alive(kv.first); });
    auto& cams = rs.cameras;
    cams.clear();
    auto* images = world.get_resource<Assets<Image>>();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size;
    if (rs.has_window) window_size = rs.device->surface_size();
    for (auto [e, cam, proj, g] : query<Entity, const Camera&, Mut<Projection>, const GlobalTransform&>(world)) {
        if (!cam.is_active) continue;
        CameraView v{e, pass_name(world, rs, e), cam, {}, g, {}, {}, {}, 0};
        std::uint32_t w = 0, h = 0;
        if (cam.target.image) {
            auto id = cam.target.image->id();
            const Image* img = images ? images->get(id) : nullptr;
            const auto gpu_image = rs.images.find(id);
            // An image camera is skipped until its texture is on the GPU. queue_views relies on
            // this: it looks the same id up with at(), which throws when the entry is absent.
            if (!img || !img->render_target || gpu_image == rs.images.end()) continue;
            // A kept picture stands unless asked for again; a new or re-created
            // (so also a resized) texture holds nothing yet and is drawn.
            if (const auto* keep = world.get<KeepLastImage>(e)) {
                const auto kept = rs.kept_images.find(e);
                // The stored generation is what reveals a re-created texture under an unchanged
                // image id. With generation 4 stored and 7 on the texture, the camera draws once,
                // stores 7, and is skipped again next frame unless redraw is set.
                const bool fresh = kept == rs.kept_images.end() || kept->second.image != id ||
                                   kept->second.generation != gpu_image->second.generation;
                if (!keep->redraw && !fresh) continue;
                rs.kept_images.insert_or_assign(e, RenderState::KeptImage{id, gpu_image->second.generation});
            }
            w = img->width;
            h = img->height;
            v.target_key = rs.target_keys.try_emplace(id, rs.next_target_key).first->second;
            // The key equals the counter only when try_emplace has just inserted it. With the
            // counter at 1, a new image gets key 1 and the counter moves to 2; the next lookup
            // returns 1 and leaves the counter alone.
            if (v.target_key == rs.next_target_key) ++rs.next_target_key;
        } else {
            if (!window_size) continue;  // no window to draw to
            w = window_size->first;
            h = window_size->second;
        }
        // A camera with a viewport takes its projection size, and so its aspect, from the viewport
        // rather than from the whole target.
        float vw = static_cast<float>(cam.viewport ? cam.viewport->size.x : w);
        float vh = static_cast<float>(cam.viewport ? cam.viewport->size.y : h);
        // The resize hook runs when the size changes or the projection was written.
        auto& storage = w_projection_storage(world);
        // The tick of the last recorded write to this camera's Projection, which tells a write
        // from elsewhere apart from the update below.
        Tick written = storage.changed_at(storage.find(e));
        auto& seen = rs.projection_sizes[e];
        if (seen.size != glm::vec2(vw, vh) || seen.written != written || !seen.valid) {
            // Bypassing change detection keeps this update from counting as a write. Otherwise the
            // tick would move each time and the hook would run again every frame.
            proj.bypass_change_detection().update(vw, vh);
            seen = {glm::vec2(vw, vh), written, true};
        }
        // Copied after the update, so the view carries the projection for the current size.
        v.projection = proj.get();
        if (const auto* l = world.get<RenderLayers>(e)) v.layers = *l;
        if (const auto* f = world.get<DistanceFog>(e)) v.fog = *f;
        if (const auto* a = world.get<AmbientLight>(e)) v.ambient = *a;
        v.sequence = static_cast<std::uint32_t>(cams.size());
        cams.push_back(std::move(v));
    }
    // Order across targets first: a camera drawing into an image (a
    // reflection, a portrait) must finish before a higher-order camera samples
    // it in the same frame.
    // Ties keep query order (sequence): stable without stable_sort's buffer.
    std::sort(cams.begin(), cams.end(), [](const CameraView& a, const CameraView& b) {
        // Between cameras of equal order the window comes first, as its key is 0 and image keys
        // start at 1. A camera whose image is sampled by a window camera therefore needs a
        // strictly lower order.
        if (a.camera.order != b.camera.order) return a.camera.order < b.camera.order;
        if (a.target_key != b.target_key) return a.target_key < b.target_key;
        return a.sequence < b.sequence;
    });
    auto& views = rs.frame.views;
    // The vector only grows, so slots beyond the current cameras keep their buffers. Loops must
    // stop at view_count, not at views.size().
    if (views.size() < cams.size()) views.resize(cams.size());
    rs.frame.view_count = cams.size();
    // Only cam is replaced. The slot's lists, batches and queued_for survive from the last frame,
    // and queue_views needs them to decide whether they still stand.
    for (std::size_t i = 0; i < cams.size(); ++i) views[i].cam = std::move(cams[i]);
}

namespace {

// Culls the scene entries for every view into its opaque and transparent
// lists, and marks what a camera saw.
void requeue_views(RenderState& rs) {
    auto& frame = rs.frame;
    frame.queued_views = frame.view_count;
    frame.queued_version = rs.scene.version;
    const auto& entries = rs.scene.entries;
    // The old flags move to seen_before and their former buffer is reused for the new ones. Both
    // are indexed by scene entry.
    std::swap(frame.seen, frame.seen_before);
    frame.seen.assign(entries.size(), false);
    QueueCounts counts;
    for (std::size_t vi = 0; vi < frame.view_count; ++vi) {
        auto& view = frame.views[vi];
        const auto& cam = view.cam;
        // Reads the matrix queue_views wrote into the uniform this frame, so the uniforms must be
        // filled before this runs.
        auto planes = frustum_planes(view.uniform.clip_from_world);
        glm::vec3 eye = cam.transform.translation();
        glm::vec3 fwd = cam.transform.forward();
        view.opaque.clear();
        view.backdrop.clear();
        view.transparent.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            const Item& it = e.item;
            // An item on other layers is passed over without counting as culled; that counter
            // covers bounds tests alone.
            if (!e.layers.intersects(cam.layers)) continue;
            // An entry without a box is never culled by bounds.
            if (e.box && !aabb_visible(planes, it.model, *e.box)) {
                ++counts.culled;
                continue;
            }
            // One flag serves all views: it is set as soon as any camera sees the entry.
            frame.seen[i] = true;
            auto mode = it.material->properties.alpha_mode;
            if (mode == AlphaMode::Mask) ++counts.mask;
            // Depth is the offset from the eye to the item's origin, measured along the view
            // direction. With the eye at (0,0,5) looking down -z, an item at (0,0,1) gets 4; an
            // origin behind the eye gets a negative depth. The pointer leads into scene.entries,
            // and the lists outlive the frame, so whatever moves or changes entries must bump the
            // scene version.
            Queued q{&it, glm::dot(glm::vec3(it.model[3]) - eye, fwd), it.order};
            // Backdrop items get a list of their own but still count under their alpha mode. Mask
            // was counted above for both paths, so it is left out here.
            if (it.material->backdrop) {
                if (is_transparent(mode)) ++counts.transparent;
                else if (mode == AlphaMode::Opaque) ++counts.opaque;
                view.backdrop.push_back(q);
            } else if (is_transparent(mode)) {
                ++counts.transparent;
                view.transparent.push_back(q);
            } else {
                if (mode == AlphaMode::Opaque) ++counts.opaque;
                view.opaque.push_back(q);
            }
        }
    }
    // Totals over all views: an item seen by two cameras counts twice.
    frame.queued_counts = counts;
}

}  // namespace

// Refreshes each view's target, viewport and uniform every frame, but remakes the lists only when
// something they depend on has changed. It needs collect_views to have run first, and sort_views
// to follow.
void queue_views(World& world, RenderState& rs) {
    auto& d = *rs.device;
    auto& frame = rs.frame;
    auto& stats = frame.stats;
    const auto* time = world.get_resource<Time<>>();
    // The flag is taken and cleared here, so one change requeues one frame.
    bool requeue = rs.views_stale;
    rs.views_stale = false;
    for (std::size_t vi = 0; vi < frame.view_count; ++vi) {
        auto& view = frame.views[vi];
        const auto& cam = view.cam;
        // The slot may have drawn into an image last frame; an empty color means the window
        // surface.
        view.color.reset();
        view.format = d.surface_format();
        if (cam.camera.target.image) {
            const auto& img = rs.images.at(cam.camera.target.image->id());
            view.color = img.texture;
            view.format = img.texture.format();
            view.width = img.texture.width();
            view.height = img.texture.height();
        } else {
            auto [w, h] = d.surface_size();
            view.width = w;
            view.height = h;
        }
        view.viewport = {0, 0, static_cast<float>(view.width), static_cast<float>(view.height), 0, 1};
        if (cam.camera.viewport) {
            const auto& v = *cam.camera.viewport;
            view.viewport = {static_cast<float>(v.position.x), static_cast<float>(v.position.y),
                             static_cast<float>(v.size.x), static_cast<float>(v.size.y), 0, 1};
        }

        ViewUniform& u = view.uniform;
        // Starting from a blank block clears what an earlier camera left in this slot, such as
        // fog: without it fog_params stays all zero, with it the third component is 1.
        u = ViewUniform{};
        u.clip_from_view = cam.projection.clip_from_view();
        u.world_from_view = cam.transform.matrix;
        u.view_from_world = glm::inverse(cam.transform.matrix);
        u.clip_from_world = u.clip_from_view * u.view_from_world;
        u.world_position = glm::vec4(cam.transform.translation(), 1.0f);
        u.right = glm::vec4(cam.transform.right(), 0.0f);
        u.up = glm::vec4(cam.transform.up(), 0.0f);
        if (time) u.time = glm::vec4(time->elapsed_secs(), time->delta_secs(), 0, 0);
        if (cam.fog) {
            u.fog_color = to_vec4(cam.fog->color);
            u.fog_params = glm::vec4(cam.fog->start, cam.fog->end, 1.0f, 0.0f);
        }
        fill_lights(world, cam, u);

        // Holds what culling and depth depend on. Projection changes show up through
        // clip_from_world. Time, fog and lights are absent because they only reach the uniform,
        // which is rewritten each frame anyway. Matrices compare exactly, so the slightest camera
        // movement requeues.
        QueuedFor now{true, cam.entity, u.clip_from_world, cam.transform.matrix, cam.layers,
                      cam.camera.invert_culling};
        if (!(view.queued_for == now)) {
            view.queued_for = now;
            requeue = true;
        }
    }
    // Catches what the per-view test cannot. When two cameras become one, the remaining slot may
    // still match, yet the instance list holds both views' items.
    if (frame.queued_views != frame.view_count || frame.queued_version != rs.scene.version) requeue = true;
    frame.requeued = requeue;
    // Nothing a camera sees changed: last frame's lists, batches, instances
    // and counts stand.
    if (requeue) requeue_views(rs);
    const auto& counts = frame.queued_counts;
    // Added on kept frames too, so the statistics of a still scene do not fall to zero.
    stats.culled_items += counts.culled;
    stats.opaque_items += counts.opaque;
    stats.mask_items += counts.mask;
    stats.transparent_items += counts.transparent;
}

void sort_views(RenderState& rs) {
    auto& frame = rs.frame;
    // The batches and instances belong to lists that were not remade, so they are left untouched.
    if (!frame.requeued) return;
    // Cleared once for all views, since each batch's first is an offset into this one shared list.
    frame.instances.clear();
    for (std::size_t vi = 0; vi < frame.view_count; ++vi) {
        auto& view = frame.views[vi];
        bool invert = view.cam.camera.invert_culling;
        // Opaque grouped by what batches (the scene entries come in group
        // order), near to far within a group; transparent far to near.
        auto near_first = [](const Queued& a, const Queued& b) {
            if (a.depth != b.depth) return a.depth < b.depth;
            return a.order < b.order;
        };
        // Sorts each run of equal group on its own. This relies on requeue_views keeping entry
        // order, so that a group's items are adjacent; a sort by depth over the whole list would
        // scatter them and split the batches.
        for (auto run = view.opaque.begin(); run != view.opaque.end();) {
            auto group = run->item->group;
            auto end = std::find_if(run, view.opaque.end(), [group](const Queued& q) { return q.item->group != group; });
            std::sort(run, end, near_first);
            run = end;
        }
        // std::sort with the collection order breaking ties: as stable as
        // stable_sort, without its temporary buffer each frame.
        std::sort(view.transparent.begin(), view.transparent.end(), [](const Queued& a, const Queued& b) {
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.order < b.order;
        });
        // Compared with the last batch only, so just neighbours merge. Transparent items ordered
        // A, B, A by depth give three batches, which keeps the blending order.
        auto same_batch = [invert](const Item* a, const Item* b) {
            return a->mesh == b->mesh && a->type == b->type && a->material_key == b->material_key &&
                   (a->mirrored != invert) == (b->mirrored != invert);
        };
        // Turns a sorted list into batches and appends the instances in the same order. With 5
        // instances already stored, the items A, A, B become a batch at 5 with count 2 and one at
        // 7 with count 1.
        auto build = [&](const std::vector<Queued>& list, std::vector<Batch>& out) {
            out.clear();
            for (const auto& q : list) {
                if (!out.empty() && same_batch(out.back().item, q.item)) {
                    ++out.back().count;
                    // A batch takes the depth of its nearest item, which the final sort of the
                    // opaque batches uses.
                    out.back().depth = std::min(out.back().depth, q.depth);
                } else {
                    // The batch is added before its instance, so the current list size is the
                    // index of its first one.
                    out.push_back({frame.instances.size(), 1, q.item, q.depth});
                }
                frame.instances.push_back({q.item->model, q.item->data});
            }
        };
        // The backdrop: opaque layers first, blended ones far to near, ties
        // in collection order, as they would stack drawn on their own.
        std::sort(view.backdrop.begin(), view.backdrop.end(), [](const Queued& a, const Queued& b) {
            const bool at = is_transparent(a.item->material->properties.alpha_mode);
            const bool bt = is_transparent(b.item->material->properties.alpha_mode);
            if (at != bt) return !at;
            // Depth decides only between blended layers; opaque ones go straight to collection
            // order.
            if (at && a.depth != b.depth) return a.depth > b.depth;
            return a.order < b.order;
        });
        build(view.opaque, view.opaque_batches);
        build(view.backdrop, view.backdrop_batches);
        build(view.transparent, view.transparent_batches);
        // Opaque batches front to back, so nearer batches fill depth first.
        std::sort(view.opaque_batches.begin(), view.opaque_batches.end(), [](const Batch& a, const Batch& b) {
            if (a.depth != b.depth) return a.depth < b.depth;
            return a.first < b.first;
        });
    }
}

}  // namespace engine::render_internal
