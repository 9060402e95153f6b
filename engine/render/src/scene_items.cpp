// The frame's drawable items, kept from frame to frame: collected again only
// when meshes, materials or the set of drawn entities change; moved, resized
// or retinted entities are refreshed in place; a frame where nothing changed
// touches none of them.

#include "render_state.hpp"

#include <algorithm>

namespace engine::render_internal {

namespace {

// Fills the entry of a mesh entity; false when it is not drawn this frame.
bool resolve(World& world, RenderState& rs, std::uint32_t type, const detail::MaterialEntity& me, SceneItem& out) {
    auto mit = rs.meshes.find(me.mesh);
    if (mit == rs.meshes.end()) return false;
    auto& t = rs.types[type];
    auto pit = t.materials.find(me.material);
    if (pit == t.materials.end() || !pit->second.bindings.group) return false;
    const auto* g = world.get<GlobalTransform>(me.entity);
    if (!g) return false;
    if (const auto* v = world.get<InheritedVisibility>(me.entity); v && !v->visible) return false;
    const auto* layers = world.get<RenderLayers>(me.entity);
    const auto* data = world.get<MeshInstanceData>(me.entity);
    out.item = Item{&mit->second, type, me.material, &pit->second, g->matrix,
                    data ? data->value : glm::vec4(1.0f), g->mirrors()};
    out.layers = layers ? *layers : RenderLayers();
    out.box.reset();
    if (!world.has<NoFrustumCulling>(me.entity)) {
        if (const auto* a = world.get<Aabb>(me.entity)) {
            out.box = *a;
        } else if (mit->second.aabb) {
            out.box = mit->second.aabb;
            if (!world.has<NoAutoAabb>(me.entity)) world.insert(me.entity, *out.box);
        }
    }
    out.entity = me.entity;
    return true;
}

// Rereads what may change in place: transform, layers, bounds, instance
// data. False when the entry no longer fits where it was sorted.
bool refresh(World& world, SceneItem& e) {
    const auto* g = world.get<GlobalTransform>(e.entity);
    if (!g || g->mirrors() != e.item.mirrored) return false;
    e.item.model = g->matrix;
    const auto* data = world.get<MeshInstanceData>(e.entity);
    e.item.data = data ? data->value : glm::vec4(1.0f);
    const auto* layers = world.get<RenderLayers>(e.entity);
    e.layers = layers ? *layers : RenderLayers();
    if (!world.has<NoFrustumCulling>(e.entity)) {
        if (const auto* a = world.get<Aabb>(e.entity))
            e.box = *a;
        else
            e.box = e.item.mesh->aabb;
    }
    return true;
}

void add_watch(std::vector<StorageWatch>& out, StorageBase& s, bool structural, bool counted) {
    out.push_back({&s, structural, counted, s.removed().next_id(), s.size()});
}

void watch_storages(World& world, RenderState& rs) {
    auto& w = rs.scene.watches;
    w.clear();
    add_watch(w, world.storage<Mesh3d>(), true, true);
    add_watch(w, world.storage<InheritedVisibility>(), true, false);
    add_watch(w, world.storage<NoFrustumCulling>(), true, false);
    add_watch(w, world.storage<NoAutoAabb>(), true, false);
    add_watch(w, world.storage<GlobalTransform>(), false, false);
    add_watch(w, world.storage<RenderLayers>(), false, false);
    add_watch(w, world.storage<Aabb>(), false, false);
    add_watch(w, world.storage<MeshInstanceData>(), false, false);
    for (auto& t : rs.types)
        if (t.hooks.storage) add_watch(w, t.hooks.storage(world), true, true);
    rs.scene.type_count = rs.types.size();
}

void rebuild(World& world, RenderState& rs) {
    auto& sc = rs.scene;
    // What was visible under the old entries, for the visibility flags.
    auto& was = rs.was_visible;
    was.clear();
    for (std::size_t i = 0; i < sc.entries.size(); ++i) {
        const Entity e = sc.entries[i].entity;
        if (sc.valid && i < rs.frame.seen.size() && rs.frame.seen[i]) was.push_back(e);
        sc.first_of[e.index] = 0;
    }
    // Collected in query order into the scratch, then moved into place.
    auto& collected = sc.scratch;
    collected.clear();
    auto& ents = rs.frame.material_entities;
    for (std::uint32_t ti = 0; ti < rs.types.size(); ++ti) {
        ents.clear();
        rs.types[ti].hooks.entities(world, ents);
        for (const auto& me : ents) {
            auto& e = collected.emplace_back();
            if (!resolve(world, rs, ti, me, e)) {
                collected.pop_back();
                continue;
            }
            e.item.order = static_cast<std::uint32_t>(collected.size() - 1);
        }
    }
    // By what batches; collection order keeps equal keys deterministic. The
    // entries are large: sort small keys, then move each entry once.
    auto& keys = sc.keys;
    keys.clear();
    for (const auto& e : collected)
        keys.push_back({e.item.type, e.item.order, e.item.material_key, e.item.mesh, e.item.mirrored});
    std::sort(keys.begin(), keys.end(), [](const SceneItems::SortKey& a, const SceneItems::SortKey& b) {
        if (a.type != b.type) return a.type < b.type;
        if (a.material_key != b.material_key) return a.material_key < b.material_key;
        if (a.mesh != b.mesh) return std::less<const GpuMesh*>{}(a.mesh, b.mesh);
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return a.order < b.order;
    });
    sc.entries.clear();
    for (const auto& k : keys) sc.entries.push_back(collected[k.order]);
    sc.next_of.assign(sc.entries.size(), 0u);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < sc.entries.size(); ++i) {
        auto& e = sc.entries[i];
        if (i > 0) {
            const Item& p = sc.entries[i - 1].item;
            if (p.type != e.item.type || p.material_key != e.item.material_key || p.mesh != e.item.mesh ||
                p.mirrored != e.item.mirrored)
                ++group;
        }
        e.item.group = group;
        if (e.entity.index >= sc.first_of.size()) sc.first_of.resize(std::size_t{e.entity.index} + 1, 0u);
        sc.next_of[i] = sc.first_of[e.entity.index];
        sc.first_of[e.entity.index] = static_cast<std::uint32_t>(i + 1);
    }
    sc.valid = true;
    sc.rebuilt = true;
    ++sc.version;
}

// One entity whose watched component changed, came or went (`fresh`): its
// entries refreshed in place, or false when the entries must be collected
// again.
bool follow(World& world, SceneItems& sc, const StorageWatch& w, Entity e, bool fresh, bool& changed) {
    if (std::uint32_t f = sc.first(e)) {
        if (w.structural) return false;
        for (; f != 0; f = sc.next_of[f - 1])
            if (!refresh(world, sc.entries[f - 1])) return false;
        changed = true;
        return true;
    }
    // Something that was not drawn may be now.
    return !((w.structural || fresh) && world.has<Mesh3d>(e));
}

// Walks the watched storages for what changed since the entries were made:
// refreshes moved entities in place, and false when the entries must be
// collected again.
bool follow_changes(World& world, RenderState& rs) {
    auto& sc = rs.scene;
    const Tick since = sc.seen;
    bool changed = false;
    for (auto& w : sc.watches) {
        StorageBase& s = *w.storage;
        std::size_t added = 0;
        for (std::size_t slot = 0, n = s.slot_count(); slot < n; ++slot) {
            const Tick added_at = s.added_at(slot);
            if (s.changed_at(slot) <= since && added_at <= since) continue;
            const Entity e = s.entity_at(slot);
            if (e == Entity::PLACEHOLDER) continue;
            if (added_at > since) ++added;
            if (!follow(world, sc, w, e, added_at > since, changed)) return false;
        }
        auto& removed = s.removed();
        // Removals that expired unread cannot be told apart: start over.
        if (w.removed_cursor < removed.oldest_id()) return false;
        std::size_t gone = 0;
        for (auto id = w.removed_cursor; id < removed.next_id(); ++id) {
            ++gone;
            if (const Entity* e = removed.at(id); e && !follow(world, sc, w, *e, true, changed)) return false;
        }
        // Adds and removals must account for the size: otherwise a removal
        // went unrecorded.
        if (w.counted && w.size + added != s.size() + gone) return false;
    }
    if (changed) ++sc.version;
    return true;
}

// Entries of meshes rewritten in place take their new bounds; false when
// one no longer fits where it was sorted.
bool refresh_meshes(World& world, RenderState& rs) {
    const auto& rewritten = rs.rewritten_meshes;
    for (auto& e : rs.scene.entries) {
        bool hit = std::find(rewritten.begin(), rewritten.end(), e.item.mesh) != rewritten.end();
        if (hit && !refresh(world, e)) return false;
    }
    ++rs.scene.version;
    return true;
}

}  // namespace

void collect_items(World& world, RenderState& rs) {
    auto& sc = rs.scene;
    sc.rebuilt = false;
    bool again = rs.items_stale || !sc.valid || sc.type_count != rs.types.size() ||
                 std::any_of(rs.types.begin(), rs.types.end(), [](const MaterialType& t) { return !t.hooks.storage; });
    if (!again && !rs.rewritten_meshes.empty()) again = !refresh_meshes(world, rs);
    if (!again) again = !follow_changes(world, rs);
    if (again) {
        rebuild(world, rs);
        watch_storages(world, rs);
    } else {
        for (auto& w : sc.watches) {
            w.removed_cursor = w.storage->removed().next_id();
            w.size = w.storage->size();
        }
    }
    rs.items_stale = false;
    rs.rewritten_meshes.clear();
    // Our own Aabb inserts carry this tick: not a change next frame.
    sc.seen = world.change_tick();
}

void update_view_visibility(World& world, RenderState& rs) {
    auto& frame = rs.frame;
    if (!frame.requeued) return;
    const auto& sc = rs.scene;
    if (sc.rebuilt || frame.seen_before.size() != frame.seen.size()) {
        // New entries: compare by entity with what was visible before,
        // through marks by entity index (no sorting).
        auto& mark = frame.visible_mark;
        const std::uint64_t stamp = rs.frame_index;
        for (std::size_t i = 0; i < frame.seen.size(); ++i) {
            if (!frame.seen[i]) continue;
            Entity e = sc.entries[i].entity;
            if (e.index >= mark.size()) mark.resize(std::size_t{e.index} + 1);
            mark[e.index] = {e, stamp};
            if (auto v = world.get_mut<ViewVisibility>(e)) v.set_if_neq(ViewVisibility{true});
        }
        for (Entity e : rs.was_visible) {
            bool still = e.index < mark.size() && mark[e.index] == std::pair{e, stamp};
            if (!still)
                if (auto v = world.get_mut<ViewVisibility>(e)) v.set_if_neq(ViewVisibility{false});
        }
        return;
    }
    // The same entries: only those whose seen flag flipped.
    for (std::size_t i = 0; i < frame.seen.size(); ++i) {
        if (frame.seen[i] == frame.seen_before[i]) continue;
        Entity e = sc.entries[i].entity;
        bool visible = false;
        for (std::uint32_t f = sc.first(e); f != 0 && !visible; f = sc.next_of[f - 1]) visible = frame.seen[f - 1];
        if (auto v = world.get_mut<ViewVisibility>(e)) v.set_if_neq(ViewVisibility{visible});
    }
}

}  // namespace engine::render_internal
