#pragma once
// Deferred world changes. Ids of spawned entities are known at once; the
// changes are applied after the system, in queue order. A command on an
// entity that is gone logs a warning; the try_ variants stay silent.

#include "engine/ecs/world.hpp"
#include "engine/log/log.hpp"

#include <utility>

namespace engine {

namespace detail {
inline constexpr std::string_view COMMANDS_TARGET = "engine::ecs::commands";
inline void warn_missing(std::string_view what, Entity e) {
    log::warn(COMMANDS_TARGET, "[ECS] {} on missing entity {} skipped", what, e);
}
}  // namespace detail

class ChildSpawner;

namespace detail {
// Defined by the app layer (engine/app/observer.hpp), which knows how to turn
// a callable into a system; using observe() or trigger() without that header
// is a compile error naming these.
template <class F>
struct ObserverFactory;
template <class E>
struct TriggerDispatch;
}  // namespace detail

class EntityCommands {
  public:
    EntityCommands(World& world, CommandQueue& queue, Entity e)
        : world_(&world), queue_(&queue), entity_(e) {}

    Entity id() const { return entity_; }

    // Inserts or replaces.
    template <class... C>
    EntityCommands& insert(C&&... components) {
        return push_insert(true, std::forward<C>(components)...);
    }
    template <class... C>
    EntityCommands& try_insert(C&&... components) {
        return push_insert(false, std::forward<C>(components)...);
    }
    template <class... T>
    EntityCommands& remove() {
        queue_->push([e = entity_](World& w) {
            if (!w.is_alive(e)) return detail::warn_missing("remove", e);
            (w.remove<T>(e), ...);
        });
        return *this;
    }
    // Despawns the entity with its subtree.
    EntityCommands& despawn() {
        queue_->push([e = entity_](World& w) {
            if (!w.despawn(e)) detail::warn_missing("despawn", e);
        });
        return *this;
    }
    EntityCommands& try_despawn() {
        queue_->push([e = entity_](World& w) { w.despawn(e); });
        return *this;
    }
    EntityCommands& set_parent(Entity parent) {
        queue_->push([e = entity_, parent](World& w) {
            if (!w.is_alive(e)) return detail::warn_missing("set_parent", e);
            w.set_parent(e, parent);
        });
        return *this;
    }
    EntityCommands& remove_parent() { return remove<ChildOf>(); }
    EntityCommands& add_child(Entity child) {
        queue_->push([e = entity_, child](World& w) {
            if (!w.is_alive(e)) return detail::warn_missing("add_child", e);
            if (!w.is_alive(child)) return detail::warn_missing("add_child", child);
            w.set_parent(child, e);
        });
        return *this;
    }
    // f(ChildSpawner&): children spawned there get this entity as parent, in order.
    template <class F>
    EntityCommands& with_children(F&& f);

    // An observer of this entity: f(Trigger<E>, params...) runs whenever E is
    // triggered on it, until the entity is despawned.
    template <class F>
    EntityCommands& observe(F&& f) {
        queue_->push([e = entity_, add = detail::ObserverFactory<std::decay_t<F>>::make(std::forward<F>(f))](
                         World& w) mutable {
            if (!w.is_alive(e)) return detail::warn_missing("observe", e);
            add(w, e);
        });
        return *this;
    }
    // Runs the observers of E on this entity (and the global ones) now, in
    // queue order.
    template <class E>
    EntityCommands& trigger(E event) {
        queue_->push([e = entity_, ev = std::move(event)](World& w) mutable {
            if (!w.is_alive(e)) return detail::warn_missing("trigger", e);
            detail::TriggerDispatch<E>::run(w, ev, e);
        });
        return *this;
    }

    // f(World&, Entity), skipped with a warning when the entity is gone.
    template <class F>
    EntityCommands& queue(F&& f) {
        queue_->push([e = entity_, f = std::forward<F>(f)](World& w) mutable {
            if (!w.is_alive(e)) return detail::warn_missing("queued command", e);
            f(w, e);
        });
        return *this;
    }

  private:
    template <class... C>
    EntityCommands& push_insert(bool warn, C&&... components) {
        queue_->push([e = entity_, warn, ... c = std::forward<C>(components)](World& w) mutable {
            if (!w.is_alive(e)) {
                if (warn) detail::warn_missing("insert", e);
                return;
            }
            w.insert(e, std::move(c)...);
        });
        return *this;
    }

    World* world_;
    CommandQueue* queue_;
    Entity entity_;
};

class Commands {
  public:
    Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

    template <class... C>
    EntityCommands spawn(C&&... components) {
        EntityCommands ec(*world_, *queue_, world_->reserve_entity());
        if constexpr (sizeof...(C) > 0) ec.try_insert(std::forward<C>(components)...);
        return ec;
    }
    // Commands for an existing entity; a missing one is reported when applied.
    EntityCommands entity(Entity e) { return EntityCommands(*world_, *queue_, e); }

    template <class T>
    void insert_resource(T&& value) {
        queue_->push([v = std::forward<T>(value)](World& w) mutable {
            w.insert_resource<std::decay_t<T>>(std::move(v));
        });
    }
    template <class T>
    void init_resource() {
        queue_->push([](World& w) { w.init_resource<T>(); });
    }
    template <class T>
    void remove_resource() {
        queue_->push([](World& w) { w.remove_resource<T>(); });
    }
    // Runs the global observers of E.
    template <class E>
    void trigger(E event) {
        queue_->push([ev = std::move(event)](World& w) mutable {
            detail::TriggerDispatch<E>::run(w, ev, Entity::PLACEHOLDER);
        });
    }
    // Runs the observers of E on `target` and the global ones.
    template <class E>
    void trigger(E event, Entity target) {
        entity(target).trigger(std::move(event));
    }

    // f(World&), run in queue order.
    template <class F>
    void queue(F&& f) {
        queue_->push(std::forward<F>(f));
    }

  private:
    World* world_;
    CommandQueue* queue_;
};

class ChildSpawner {
  public:
    ChildSpawner(World& world, CommandQueue& queue, Entity parent)
        : commands_(world, queue), parent_(parent) {}
    template <class... C>
    EntityCommands spawn(C&&... components) {
        auto ec = commands_.spawn(std::forward<C>(components)...);
        ec.try_insert(ChildOf{parent_});
        return ec;
    }
    Entity parent() const { return parent_; }

  private:
    Commands commands_;
    Entity parent_;
};

template <class F>
EntityCommands& EntityCommands::with_children(F&& f) {
    ChildSpawner spawner(*world_, *queue_, entity_);
    std::forward<F>(f)(spawner);
    return *this;
}

}  // namespace engine
