#pragma once
// The world: entities, one sparse set per component type, resources, change
// ticks, hierarchy and component hooks.

#include "engine/ecs/entity.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/slot_arrays.hpp"
#include "engine/ecs/type_info.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class World;

// Deferred world mutations, applied in queue order.
class CommandQueue {
  public:
    // Takes World* because move_only_function needs complete argument types here.
    using Command = std::move_only_function<void(World*)>;
    template <class F>
    void push(F&& f) {
        commands_.push_back([f = std::forward<F>(f)](World* w) mutable { f(*w); });
    }
    bool empty() const { return commands_.empty(); }
    std::size_t size() const { return commands_.size(); }
    void apply(World& world);

  private:
    std::vector<Command> commands_;
};

// A component that may be written. `->`, `*` and get() read and never mark;
// write() and set_if_neq() are the only ways to change the value that count as
// a change, so a system that only looks leaves Changed<T> alone.
template <class T>
class Mut {
  public:
    Mut() = default;
    Mut(T* value, Tick* changed, Tick added, Tick last_run, Tick this_run)
        : value_(value), changed_(changed), added_(added), last_run_(last_run), this_run_(this_run) {}

    explicit operator bool() const { return value_ != nullptr; }
    const T* operator->() const { return value_; }
    const T& operator*() const { return *value_; }
    const T& get() const { return *value_; }
    // Mutable access; marks the value changed.
    T& write() const {
        set_changed();
        return *value_;
    }
    // Write access that leaves the change tick alone.
    T& bypass_change_detection() const { return *value_; }

    void set_changed() const { *changed_ = this_run_; }
    // Writes only when the value differs, so unchanged writes stay invisible.
    template <class U>
    bool set_if_neq(U&& value) const {
        if (*value_ == value) return false;
        *value_ = std::forward<U>(value);
        set_changed();
        return true;
    }
    bool is_added() const { return added_ > last_run_; }
    bool is_changed() const { return *changed_ > last_run_; }

  private:
    T* value_ = nullptr;
    Tick* changed_ = nullptr;
    Tick added_ = 0;
    Tick last_run_ = 0;
    Tick this_run_ = 0;
};

// Hierarchy. ChildOf is what code inserts; Children is kept in step by the
// world, in the order children were attached.
struct ChildOf {
    Entity parent;
    bool operator==(const ChildOf&) const = default;
};

class Children {
  public:
    std::span<const Entity> entities() const { return entities_; }
    auto begin() const { return entities_.begin(); }
    auto end() const { return entities_.end(); }
    std::size_t size() const { return entities_.size(); }
    bool empty() const { return entities_.empty(); }
    Entity operator[](std::size_t i) const { return entities_[i]; }
    bool operator==(const Children&) const = default;

  private:
    friend class World;
    std::vector<Entity> entities_;
};

using Hook = std::function<void(World&, Entity)>;

namespace detail {
struct EntityRecord {
    std::uint64_t seq = 0;  // spawn order
    std::uint32_t generation = 0;
    bool alive = false;
    bool despawning = false;
};
// What every storage of a world reads of it.
struct WorldEntities {
    PodArray<EntityRecord> records;
    // Every removal is recorded: the owner turns the trackers over each frame.
    bool record_all_removals = false;
};
struct SlotTicks {
    Tick added = 0;
    Tick changed = 0;
};
enum class StorageKind : std::uint8_t { Plain, ChildOf, Children };
}  // namespace detail

// One sparse set. Slots stay in spawn order, with holes (Entity::PLACEHOLDER)
// where components were removed; an older entity that gains the component
// is appended and put in place by the next query that walks the storage.
// A slot costs its entity, two ticks and its value, plus four bytes of index
// per entity index.
class StorageBase {
  public:
    static constexpr std::uint32_t NONE = 0xffffffffu;

    // Out of line, like everything that does not depend on the component
    // type: each component type then costs little to compile.
    StorageBase(std::size_t id, std::string_view name, detail::StorageKind kind, const detail::WorldEntities* world);
    virtual ~StorageBase();
    StorageBase(const StorageBase&) = delete;
    StorageBase& operator=(const StorageBase&) = delete;

    std::uint32_t find(Entity e) const {
        if (e.index >= sparse_.size()) return NONE;
        std::uint32_t p = sparse_[e.index];
        if (p == 0 || entities_[p - 1] != e) return NONE;
        return p - 1;
    }
    bool contains(Entity e) const { return find(e) != NONE; }
    std::size_t size() const { return live_; }
    // Slots including holes left by removals; a hole holds Entity::PLACEHOLDER.
    std::size_t slot_count() const { return entities_.size(); }
    Entity entity_at(std::size_t slot) const { return entities_[slot]; }
    const Entity* entity_data() const { return entities_.data(); }
    // Spawn order of the entity in a (live) slot.
    std::uint64_t seq_at(std::size_t slot) const { return world_->records[entities_[slot].index].seq; }
    Tick added_at(std::size_t slot) const { return ticks_[slot].added; }
    Tick changed_at(std::size_t slot) const { return ticks_[slot].changed; }
    Tick* changed_ptr(std::size_t slot) { return &ticks_[slot].changed; }
    std::size_t id() const { return id_; }
    std::string_view name() const { return name_; }

    // Drops holes and restores spawn order; cheap when nothing moved.
    void tidy() {
        if (unsorted_from_ != NONE || too_holey()) reorder();
    }
    // Drops holes once they make up a quarter of the slots.
    void drop_holes() {
        if (too_holey()) reorder();
    }

    // Entities whose component was removed, readable this frame and the next.
    // Recorded only while someone reads them: see World::track_removed().
    Messages<Entity>& removed() { return removed_; }
    void track_removed() { removal_reader_ = true; }

    std::vector<Hook> on_add, on_insert, on_replace, on_remove;

  protected:
    friend class World;
    bool removal_hooked() const { return !on_replace.empty() || !on_remove.empty(); }
    // The bookkeeping of a new last slot, once its value is in place.
    void push_slot(Entity e, Tick tick) {
        if (unsorted_from_ == NONE && !entities_.empty() &&
            seq_at(entities_.size() - 1) > world_->records[e.index].seq)
            unsorted_from_ = static_cast<std::uint32_t>(entities_.size());
        const auto slot = static_cast<std::uint32_t>(entities_.size());
        entities_.push_back(e);
        ticks_.push_back({tick, tick});
        if (sparse_.size() <= e.index) sparse_.resize(std::size_t{e.index} + 1, 0);
        sparse_[e.index] = slot + 1;
        ++live_;
    }
    // The bookkeeping of a slot whose value is gone. Holes at the end go at
    // once, so the last slot is always live.
    void release_slot(std::uint32_t slot) {
        sparse_[entities_[slot].index] = 0;
        entities_[slot] = Entity::PLACEHOLDER;
        --live_;
        if (slot + 1 < entities_.size()) {
            ++holes_;
            return;
        }
        entities_.pop_back();
        ticks_.pop_back();
        while (!entities_.empty() && entities_.back() == Entity::PLACEHOLDER) {
            entities_.pop_back();
            ticks_.pop_back();
            --holes_;
        }
        if (unsorted_from_ != NONE && unsorted_from_ >= entities_.size()) unsorted_from_ = NONE;
    }
    void record_removal(Entity e) {
        if (removal_reader_ || world_->record_all_removals) removed_.write(e);
    }
    void erase_slot(std::uint32_t slot) {
        erase_value(slot);
        release_slot(slot);
    }
    bool too_holey() const { return holes_ * 4 >= entities_.size() + 64; }
    void reorder();
    virtual void erase_value(std::uint32_t slot) = 0;
    // Moves the values of slots order[0..n) to keep.. in that order.
    virtual void gather_values(std::size_t keep, const std::uint32_t* order, std::size_t n) = 0;
    virtual bool clone_into(Entity from, Entity to, World& world) = 0;

    detail::PodArray<Entity> entities_;
    detail::PodArray<detail::SlotTicks> ticks_;
    detail::PodArray<std::uint32_t> sparse_;  // entity index -> slot + 1
    std::size_t live_ = 0;
    std::size_t holes_ = 0;
    // Slots from here on were appended out of spawn order.
    std::uint32_t unsorted_from_ = NONE;
    detail::StorageKind kind_;
    bool removal_reader_ = false;
    const detail::WorldEntities* world_;
    Messages<Entity> removed_;
    std::vector<Entity> in_removal_;  // hooks running for these; a nested remove is a no-op

  private:
    std::size_t id_;
    std::string_view name_;
};

template <class T>
class Storage final : public StorageBase {
  public:
    static_assert(std::is_move_constructible_v<T>, "components must be move-constructible");
    static constexpr detail::StorageKind KIND = std::is_same_v<T, ChildOf>    ? detail::StorageKind::ChildOf
                                                : std::is_same_v<T, Children> ? detail::StorageKind::Children
                                                                              : detail::StorageKind::Plain;
    explicit Storage(const detail::WorldEntities* world) : StorageBase(type_id<T>(), type_name<T>(), KIND, world) {}
    ~Storage() override { values_.destroy_live(entities_.size(), entities_.data()); }

    T& value_at(std::size_t slot) { return values_[slot]; }
    const T& value_at(std::size_t slot) const { return values_[slot]; }

  private:
    friend class World;
    // Room for `more` slots past the current ones, for entity indices below `indices`.
    void reserve(std::size_t more, std::size_t indices) {
        const std::size_t total = entities_.size() + more;
        values_.reserve(entities_.size(), total, entities_.data());
        entities_.reserve(total);
        ticks_.reserve(total);
        sparse_.reserve(indices);
    }
    template <class U>
    void push(Entity e, Tick tick, U&& value) {
        const std::size_t slot = entities_.size();
        values_.make_room(slot, entities_.data());
        ::new (static_cast<void*>(values_.slot(slot))) T(std::forward<U>(value));
        push_slot(e, tick);
    }
    template <class U>
    void replace(std::uint32_t slot, U&& value) {
        if constexpr (std::is_assignable_v<T&, U&&>) {
            values_[slot] = std::forward<U>(value);
        } else {
            // Built aside first: the slot is never left without a value.
            T fresh(std::forward<U>(value));
            std::destroy_at(values_.slot(slot));
            ::new (static_cast<void*>(values_.slot(slot))) T(std::move(fresh));
        }
    }
    void erase(std::uint32_t slot) {
        std::destroy_at(values_.slot(slot));
        release_slot(slot);
    }
    void erase_value(std::uint32_t slot) override { std::destroy_at(values_.slot(slot)); }
    void gather_values(std::size_t keep, const std::uint32_t* order, std::size_t n) override {
        values_.gather(keep, order, n);
    }
    bool clone_into(Entity from, Entity to, World& world) override;

    detail::SlotValues<T> values_;
};

class ResourceBase {
  public:
    virtual ~ResourceBase() = default;
    // The resource's type, for listings of what an app registered.
    virtual std::string_view type_name() const = 0;
    Tick added = 0;
    Tick changed = 0;
};

template <class T>
class ResourceBox final : public ResourceBase {
  public:
    template <class... A>
    explicit ResourceBox(A&&... a) : value(std::forward<A>(a)...) {}
    std::string_view type_name() const override { return engine::type_name<T>(); }
    T value;
};

// The entities a batch spawned, in their own block like the storages'.
using EntityBatch = std::vector<Entity, detail::BlockAllocator<Entity>>;

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- entities
    template <class... C>
    Entity spawn(C&&... components) {
        Entity e = alloc_entity();
        (insert_one(e, std::forward<C>(components)), ...);
        return e;
    }
    // `count` entities, the i-th with the components of the tuple make(i)
    // returns. The entity records and every storage the batch fills are
    // sized for all of it first, so a large batch allocates each array once.
    template <class Make>
    EntityBatch spawn_batch(std::size_t count, Make&& make) {
        using Bundle = std::decay_t<std::invoke_result_t<Make&, std::size_t>>;
        const std::size_t fresh = count > free_.size() ? count - free_.size() : 0;
        entities_.records.reserve(entities_.records.size() + fresh);
        const std::size_t indices = entities_.records.size() + fresh;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (reserve_storage<std::tuple_element_t<I, Bundle>>(count, indices), ...);
        }(std::make_index_sequence<std::tuple_size_v<Bundle>>{});
        EntityBatch out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(std::apply([&](auto&&... c) { return spawn(std::forward<decltype(c)>(c)...); }, make(i)));
        }
        return out;
    }
    // An id that exists at once but holds nothing yet (commands use it).
    Entity reserve_entity() { return alloc_entity(); }
    bool is_alive(Entity e) const {
        const auto& records = entities_.records;
        return e.index < records.size() && records[e.index].alive && records[e.index].generation == e.generation;
    }
    std::size_t entity_count() const { return alive_count_; }

    // Inserts or replaces each component. False (and nothing done) when the
    // entity is gone or a component is refused.
    template <class... C>
    bool insert(Entity e, C&&... components) {
        if (!is_alive(e)) return false;
        bool ok = true;
        ((ok = insert_one(e, std::forward<C>(components)) && ok), ...);
        return ok;
    }
    // Whether the entity had the component.
    template <class T>
    bool remove(Entity e) {
        if (!is_alive(e)) return false;
        auto* s = find_storage<T>();
        if (!s) return false;
        const auto slot = s->find(e);
        if (slot == StorageBase::NONE) return false;
        if constexpr (Storage<T>::KIND == detail::StorageKind::Plain) {
            // Nothing to run and nothing to keep in step: just the slot.
            if (!s->removal_hooked()) {
                s->erase(slot);
                s->record_removal(e);
                return true;
            }
        }
        remove_component(*s, e);
        return true;
    }
    // Despawns the entity and its whole subtree; false when it was gone.
    bool despawn(Entity e);
    // Despawns the subtree under the entity and keeps the entity; false when
    // it was gone.
    bool despawn_descendants(Entity e);

    template <class T>
    bool has(Entity e) const {
        auto* s = find_storage<T>();
        return s && s->contains(e);
    }
    template <class T>
    const T* get(Entity e) const {
        auto* s = find_storage<T>();
        if (!s) return nullptr;
        auto slot = s->find(e);
        return slot == StorageBase::NONE ? nullptr : &s->value_at(slot);
    }
    // Empty when absent; writing through it marks changed at the world tick.
    template <class T>
    Mut<T> get_mut(Entity e) {
        auto* s = find_storage<T>();
        if (!s) return {};
        auto slot = s->find(e);
        if (slot == StorageBase::NONE) return {};
        return Mut<T>(&s->value_at(slot), s->changed_ptr(slot), s->added_at(slot), tick_ - 1, tick_);
    }

    // ---- hierarchy
    std::optional<Entity> parent(Entity e) const;
    std::span<const Entity> children(Entity e) const;
    // Parent first, up to the root.
    std::vector<Entity> ancestors(Entity e) const;
    // Depth first, each entity before its children, children in order.
    std::vector<Entity> descendants(Entity e) const;
    // Refused with a warning when the parent is gone, is the child or is a
    // descendant of it.
    bool set_parent(Entity child, Entity parent) { return insert(child, ChildOf{parent}); }
    bool remove_parent(Entity child) { return remove<ChildOf>(child); }
    // A copy of every copyable component (the copy joins the same parent).
    std::optional<Entity> clone_entity(Entity e);
    // The same, with a copy of the whole subtree under the copy.
    std::optional<Entity> clone_recursive(Entity e);

    // ---- resources
    template <class T, class... A>
    T& insert_resource(A&&... args) {
        using R = std::decay_t<T>;
        auto id = type_id<R>();
        if (resources_.size() <= id) resources_.resize(id + 1);
        auto box = std::make_unique<ResourceBox<R>>(std::forward<A>(args)...);
        box->changed = tick_;
        box->added = resources_[id] ? resources_[id]->added : tick_;
        auto& ref = box->value;
        resources_[id] = std::move(box);
        return ref;
    }
    template <class T>
    std::decay_t<T>& insert_resource(T&& value) {
        return insert_resource<std::decay_t<T>, T>(std::forward<T>(value));
    }
    // Keeps a resource that is there; otherwise inserts `value`.
    template <class T>
    std::decay_t<T>& insert_resource_if_absent(T&& value) {
        if (auto* r = get_resource_mut_untracked<std::decay_t<T>>()) return *r;
        return insert_resource<std::decay_t<T>>(std::forward<T>(value));
    }
    // Default-constructs (or builds from the world) when absent.
    template <class T>
    T& init_resource() {
        if (auto* r = get_resource_mut_untracked<T>()) return *r;
        if constexpr (std::is_constructible_v<T, World&>)
            return insert_resource<T>(*this);
        else
            return insert_resource<T>();
    }
    template <class T>
    std::optional<T> remove_resource() {
        auto id = type_id<T>();
        if (id >= resources_.size() || !resources_[id]) return std::nullopt;
        auto box = std::move(resources_[id]);
        return std::optional<T>(std::move(static_cast<ResourceBox<T>&>(*box).value));
    }
    template <class T>
    bool contains_resource() const {
        return resource_box(type_id<T>()) != nullptr;
    }
    template <class T>
    const T* get_resource() const {
        auto* b = resource_box(type_id<T>());
        return b ? &static_cast<const ResourceBox<T>*>(b)->value : nullptr;
    }
    // Marks the resource changed.
    template <class T>
    T* get_resource_mut() {
        auto* b = resource_box(type_id<T>());
        if (!b) return nullptr;
        b->changed = tick_;
        return &static_cast<ResourceBox<T>*>(b)->value;
    }
    template <class T>
    T* get_resource_mut_untracked() {
        auto* b = resource_box(type_id<T>());
        return b ? &static_cast<ResourceBox<T>*>(b)->value : nullptr;
    }
    // The type names of every resource present, sorted.
    std::vector<std::string> resource_type_names() const;
    ResourceBase* resource_box(std::size_t id) const {
        return id < resources_.size() ? resources_[id].get() : nullptr;
    }

    // ---- storages and hooks
    template <class T>
    Storage<T>& storage() {
        const auto id = type_id<T>();
        if (id < storages_.size() && storages_[id]) return static_cast<Storage<T>&>(*storages_[id]);
        auto& slot = storage_slot(id);
        slot = std::make_unique<Storage<T>>(&entities_);
        return static_cast<Storage<T>&>(*slot);
    }
    template <class T>
    Storage<T>* find_storage() const {
        auto id = type_id<T>();
        return id < storages_.size() ? static_cast<Storage<T>*>(storages_[id].get()) : nullptr;
    }
    // Hooks run right after the change (on_remove just before), with the
    // component in place.
    template <class T>
    void on_add(Hook h) {
        storage<T>().on_add.push_back(std::move(h));
    }
    template <class T>
    void on_insert(Hook h) {
        storage<T>().on_insert.push_back(std::move(h));
    }
    template <class T>
    void on_remove(Hook h) {
        storage<T>().on_remove.push_back(std::move(h));
    }

    // ---- ticks and deferred work
    Tick change_tick() const { return tick_; }
    Tick increment_change_tick() { return ++tick_; }
    // A queue for hooks and closures that want to defer work; flush() applies it.
    CommandQueue& commands() { return queue_; }
    void flush();
    // Frame boundary for removal tracking.
    void update_removed_trackers();
    // Frame boundary for the storages no query walks, which would otherwise
    // keep a hole for every removal: an entity that comes as another goes
    // (a stream of arrivals) would grow them without end.
    void drop_storage_holes();
    // Removals are recorded only for storages someone reads (a
    // RemovedComponents parameter, or code that calls track_removed<T>()
    // before reading storage<T>().removed()), so a world nobody turns over
    // does not pile them up. An owner that calls update_removed_trackers()
    // every frame (the App) records them all.
    template <class T>
    void track_removed() {
        storage<T>().track_removed();
    }
    void record_all_removals() { entities_.record_all_removals = true; }

  private:
    Entity alloc_entity() {
        auto& records = entities_.records;
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(records.size());
            records.push_back({});
        }
        auto& r = records[index];
        r.alive = true;
        r.seq = next_seq_++;
        ++alive_count_;
        return Entity{index, r.generation};
    }
    template <class T>
    void reserve_storage(std::size_t more, std::size_t indices) {
        // ChildOf goes through the hierarchy, which keeps its own lists.
        if constexpr (!std::is_same_v<T, ChildOf>) storage<T>().reserve(more, indices);
    }
    std::unique_ptr<StorageBase>& storage_slot(std::size_t id);
    bool insert_child_of(Entity e, ChildOf c);
    void run_hooks(const std::vector<Hook>& hooks, Entity e) {
        if (!hooks.empty()) run_hooks_now(hooks, e);
    }
    void run_hooks_now(const std::vector<Hook>& hooks, Entity e);
    void remove_component(StorageBase& s, Entity e);
    bool check_parent(Entity child, Entity parent) const;
    void attach_child(Entity child, Entity parent);
    void detach_child(Entity child, Entity parent);
    std::optional<Entity> clone_one(Entity e, std::optional<Entity> new_parent);

    template <class C>
    bool insert_one(Entity e, C&& component) {
        using T = std::decay_t<C>;
        static_assert(!std::is_same_v<T, Children>, "Children is kept by the world; insert ChildOf instead");
        if constexpr (std::is_same_v<T, ChildOf>) {
            return insert_child_of(e, component);
        } else {
            auto& s = storage<T>();
            auto slot = s.find(e);
            if (slot != StorageBase::NONE && !s.on_replace.empty()) {
                run_hooks_now(s.on_replace, e);
                if (!is_alive(e)) return false;
                slot = s.find(e);  // a replace hook may have removed it
            }
            if (slot != StorageBase::NONE) {
                s.replace(slot, std::forward<C>(component));
                s.ticks_[slot].changed = tick_;
                run_hooks(s.on_insert, e);
            } else {
                s.push(e, tick_, std::forward<C>(component));
                run_hooks(s.on_add, e);
                run_hooks(s.on_insert, e);
            }
            return true;
        }
    }

    template <class T>
    friend class Storage;

    detail::WorldEntities entities_;
    detail::PodArray<std::uint32_t> free_;
    std::uint64_t next_seq_ = 1;
    std::size_t alive_count_ = 0;
    std::vector<std::unique_ptr<StorageBase>> storages_;
    std::vector<std::unique_ptr<ResourceBase>> resources_;
    Tick tick_ = 1;
    CommandQueue queue_;
    int hook_depth_ = 0;
};

template <class T>
bool Storage<T>::clone_into(Entity from, Entity to, World& world) {
    // Children are rebuilt from the copies' ChildOf, never copied.
    if constexpr (std::is_copy_constructible_v<T> && !std::is_same_v<T, Children>) {
        auto slot = find(from);
        if (slot == NONE) return false;
        T copy = value_at(slot);
        if constexpr (std::is_same_v<T, ChildOf>) {
            return world.insert_one(to, std::move(copy));
        } else {
            // `to` is a fresh entity: it has no slot here yet.
            push(to, world.tick_, std::move(copy));
            world.run_hooks(on_add, to);
            world.run_hooks(on_insert, to);
            return true;
        }
    } else {
        return false;
    }
}

}  // namespace engine
