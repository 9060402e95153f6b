#pragma once
// Observers: systems that run when an event is triggered rather than once a
// frame. An observer's first parameter is Trigger<E>; the rest are ordinary
// system parameters. Entity observers (commands.entity(e).observe(f)) see the
// events triggered on their entity and go when it is despawned; global
// observers (App::add_observer, engine::add_observer) see every E. A trigger
// runs the matching observers at once, in the order they were added, each
// with its commands applied before the next runs.

#include "engine/app/system.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// The event an observer is running for, and the entity it was triggered on
// (Entity::PLACEHOLDER for a global trigger).
template <class E>
class Trigger {
  public:
    Trigger(const E* event, Entity target) : event_(event), target_(target) {}
    const E& event() const { return *event_; }
    const E* operator->() const { return event_; }
    Entity target() const { return target_; }

  private:
    const E* event_;
    Entity target_;
};

namespace detail {

// What the running trigger of each event type hands to its observers.
struct ActiveTrigger {
    const void* event = nullptr;
    Entity target = Entity::PLACEHOLDER;
};

struct ObserverEntry {
    Entity watched = Entity::PLACEHOLDER;  // PLACEHOLDER: global
    bool global = true;
    std::unique_ptr<SystemBase> system;  // null once its entity has gone
};

// Marks an entity that has observers, so that its despawn drops them.
struct ObservedEntity {};

// Every observer of a world, by event type. Kept as a resource.
class ObserverRegistry {
  public:
    // An entity observer also marks its entity with ObservedEntity.
    static void add(World& world, std::size_t event, Entity watched, bool global,
                    std::unique_ptr<SystemBase> system);
    // Runs the observers of `event` that match `target`; `active` is set for
    // the duration so that Trigger<E> parameters can read it.
    static void run(World& world, std::size_t event, const void* payload, Entity target);
    // Drops the observers of a despawned entity.
    void forget(Entity watched);
    // Live observers of an event type.
    std::size_t count(std::size_t event) const;

    std::map<std::size_t, ActiveTrigger> active;

  private:
    void compact();

    std::map<std::size_t, std::vector<ObserverEntry>> by_event_;
    // Observers dropped while a trigger runs; they may be running themselves.
    std::vector<std::unique_ptr<SystemBase>> graveyard_;
    int running_ = 0;
    bool dirty_ = false;
};

ObserverRegistry& observer_registry(World& world);

template <class T>
struct trigger_event {
    static_assert(sizeof(T) == 0, "an observer's first parameter is engine::Trigger<E>");
};
template <class E>
struct trigger_event<Trigger<E>> {
    using type = E;
};
template <class Args>
struct observer_event {
    static_assert(sizeof(Args) == 0, "an observer's first parameter is engine::Trigger<E>");
};
template <class First, class... Rest>
struct observer_event<std::tuple<First, Rest...>> {
    using type = typename trigger_event<std::remove_cvref_t<First>>::type;
};

template <class F>
using observer_event_t =
    typename observer_event<typename fn_traits<std::decay_t<F>>::args>::type;

template <class F>
std::unique_ptr<SystemBase> make_observer_system(F&& f, std::string name = {}) {
    using D = std::decay_t<F>;
    static_assert(std::is_void_v<typename fn_traits<D>::ret> || std::is_same_v<typename fn_traits<D>::ret, Result>,
                  "an observer returns void or engine::Result");
    return make_system(std::forward<F>(f), std::move(name));
}

template <class F>
struct ObserverFactory {
    using Event = observer_event_t<F>;
    static auto make(F f) {
        return [system = make_observer_system(std::move(f))](World& w, Entity e) mutable {
            ObserverRegistry::add(w, type_id<Event>(), e, false, std::move(system));
        };
    }
};

template <class E>
struct TriggerDispatch {
    static void run(World& world, const E& event, Entity target) {
        ObserverRegistry::run(world, type_id<E>(), &event, target);
    }
};

}  // namespace detail

template <class E>
struct SystemParam<Trigger<E>> {
    struct State {};
    static State init(World&, SystemMeta&) { return {}; }
    static std::string_view missing(State&, World&) { return ""; }
    static Trigger<E> fetch(State&, World& w, SystemMeta&) {
        const auto& active = detail::observer_registry(w).active[type_id<E>()];
        return Trigger<E>(static_cast<const E*>(active.event), active.target);
    }
};

// A global observer: f(Trigger<E>, params...) runs for every E triggered.
template <class F>
void add_observer(World& world, F&& f, std::string name = {}) {
    detail::ObserverRegistry::add(world, type_id<detail::observer_event_t<F>>(), Entity::PLACEHOLDER, true,
                                  detail::make_observer_system(std::forward<F>(f), std::move(name)));
}
// An observer of one entity, added at once.
template <class F>
void observe(World& world, Entity watched, F&& f, std::string name = {}) {
    detail::ObserverRegistry::add(world, type_id<detail::observer_event_t<F>>(), watched, false,
                                  detail::make_observer_system(std::forward<F>(f), std::move(name)));
}
// Runs the observers of E on `target` (and the global ones) now.
template <class E>
void trigger(World& world, const E& event, Entity target = Entity::PLACEHOLDER) {
    detail::ObserverRegistry::run(world, type_id<E>(), &event, target);
}

}  // namespace engine
