#pragma once
// The world: entities, one sparse set per component type, resources, change
// ticks, hierarchy and component hooks.

#include "engine/ecs/entity.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/type_info.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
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

class StorageBase {
  public:
    static constexpr std::uint32_t NONE = 0xffffffffu;

    StorageBase(std::size_t id, std::string_view name) : id_(id), name_(name) {}
    virtual ~StorageBase() = default;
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
    // Spawn order of the entity in a slot.
    std::uint64_t seq_at(std::size_t slot) const { return seqs_[slot]; }
    Tick added_at(std::size_t slot) const { return added_[slot]; }
    Tick changed_at(std::size_t slot) const { return changed_[slot]; }
    Tick* changed_ptr(std::size_t slot) { return &changed_[slot]; }
    std::size_t id() const { return id_; }
    std::string_view name() const { return name_; }

    // Drops holes and restores spawn order; cheap when nothing moved.
    void tidy();

    // Entities whose component was removed, readable this frame and the next.
    Messages<Entity>& removed() { return removed_; }

    std::vector<Hook> on_add, on_insert, on_replace, on_remove;

  protected:
    friend class World;
    std::uint32_t push_slot(Entity e, std::uint64_t seq, Tick tick);
    void erase_slot(std::uint32_t slot);
    virtual void erase_value(std::uint32_t slot) = 0;
    virtual void clear_values() = 0;
    virtual void reorder_values(const std::vector<std::uint32_t>& order) = 0;
    virtual bool clone_into(Entity from, Entity to, World& world) = 0;

    std::vector<Entity> entities_;
    std::vector<std::uint64_t> seqs_;
    std::vector<Tick> added_;
    std::vector<Tick> changed_;
    std::vector<std::uint32_t> sparse_;  // entity index -> slot + 1
    std::size_t live_ = 0;
    std::size_t holes_ = 0;
    bool unsorted_ = false;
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
    Storage() : StorageBase(type_id<T>(), type_name<T>()) {}

    T& value_at(std::size_t slot) { return *values_[slot]; }
    const T& value_at(std::size_t slot) const { return *values_[slot]; }

  private:
    friend class World;
    template <class U>
    std::uint32_t push(Entity e, std::uint64_t seq, Tick tick, U&& value) {
        values_.emplace_back(std::in_place, std::forward<U>(value));
        return push_slot(e, seq, tick);
    }
    void erase_value(std::uint32_t slot) override { values_[slot].reset(); }
    void clear_values() override { values_.clear(); }
    void reorder_values(const std::vector<std::uint32_t>& order) override {
        std::vector<std::optional<T>> next;
        next.reserve(order.size());
        for (auto slot : order) next.emplace_back(std::move(values_[slot]));
        values_ = std::move(next);
    }
    bool clone_into(Entity from, Entity to, World& world) override;

    std::vector<std::optional<T>> values_;
};

class ResourceBase {
  public:
    virtual ~ResourceBase() = default;
    Tick added = 0;
    Tick changed = 0;
};

template <class T>
class ResourceBox final : public ResourceBase {
  public:
    template <class... A>
    explicit ResourceBox(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
};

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
    // An id that exists at once but holds nothing yet (commands use it).
    Entity reserve_entity() { return alloc_entity(); }
    bool is_alive(Entity e) const {
        return e.index < entities_.size() && entities_[e.index].alive &&
               entities_[e.index].generation == e.generation;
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
        if (!s || !s->contains(e)) return false;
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
    ResourceBase* resource_box(std::size_t id) const {
        return id < resources_.size() ? resources_[id].get() : nullptr;
    }

    // ---- storages and hooks
    template <class T>
    Storage<T>& storage() {
        auto id = type_id<T>();
        if (storages_.size() <= id) storages_.resize(id + 1);
        if (!storages_[id]) storages_[id] = std::make_unique<Storage<T>>();
        return static_cast<Storage<T>&>(*storages_[id]);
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

  private:
    struct EntityMeta {
        std::uint32_t generation = 0;
        bool alive = false;
        bool despawning = false;
        std::uint64_t seq = 0;
    };

    Entity alloc_entity();
    std::uint64_t seq_of(Entity e) const { return entities_[e.index].seq; }
    void run_hooks(const std::vector<Hook>& hooks, Entity e);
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
            if (!check_parent(e, component.parent)) return false;
        }
        auto& s = storage<T>();
        auto slot = s.find(e);
        if (slot != StorageBase::NONE) {
            run_hooks(s.on_replace, e);
            slot = s.find(e);
        }
        if (slot != StorageBase::NONE) {
            if constexpr (std::is_same_v<T, ChildOf>) {
                if (s.value_at(slot).parent == component.parent) return true;
                detach_child(e, s.value_at(slot).parent);
            }
            s.values_[slot].emplace(std::forward<C>(component));
            s.changed_[slot] = tick_;
            if constexpr (std::is_same_v<T, ChildOf>) attach_child(e, s.value_at(slot).parent);
            run_hooks(s.on_insert, e);
            return true;
        }
        Entity parent{};
        if constexpr (std::is_same_v<T, ChildOf>) parent = component.parent;
        if (s.sparse_.size() <= e.index) s.sparse_.resize(std::size_t{e.index} + 1, 0);
        s.push(e, seq_of(e), tick_, std::forward<C>(component));
        if constexpr (std::is_same_v<T, ChildOf>) attach_child(e, parent);
        run_hooks(s.on_add, e);
        run_hooks(s.on_insert, e);
        return true;
    }

    template <class T>
    friend class Storage;

    std::vector<EntityMeta> entities_;
    std::vector<std::uint32_t> free_;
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
        return world.insert_one(to, std::move(copy));
    } else {
        return false;
    }
}

}  // namespace engine
