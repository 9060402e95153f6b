#pragma once
// States: State<S> holds the current value, NextState<S> a requested one. A
// request is applied in the next StateTransition, in this order: State
// changes; OnExit(old) runs; DespawnOnExit(old) entities and old's scoped
// resources go; OnTransition{old, new} runs; DespawnOnEnter(new) entities go;
// new's scoped resources are made; OnEnter(new) runs. Requesting
// the current state does nothing. The first frame enters the initial state.

#include "engine/app/schedule.hpp"
#include "engine/ecs/query.hpp"

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace engine {

template <class S>
class State {
  public:
    explicit State(S value) : value_(value) {}
    const S& get() const { return value_; }
    bool operator==(const S& s) const { return value_ == s; }

  private:
    template <class T>
    friend void apply_state_transition(World&, Local<bool>);
    S value_;
};

template <class S>
class NextState {
  public:
    void set(S value) { pending_ = value; }
    void reset() { pending_.reset(); }
    const std::optional<S>& pending() const { return pending_; }

  private:
    template <class T>
    friend void apply_state_transition(World&, Local<bool>);
    std::optional<S> pending_;
};

template <class S>
struct OnEnter {
    S state;
};
template <class S>
struct OnExit {
    S state;
};
template <class S>
struct OnTransition {
    S exited;
    S entered;
};

// Entities that exist only while a state lasts.
template <class S>
struct DespawnOnExit {
    S state;
};
template <class S>
struct DespawnOnEnter {
    S state;
};

// Aggregates deduce their state type by themselves only from clang 17 on.
template <class S>
OnEnter(S) -> OnEnter<S>;
template <class S>
OnExit(S) -> OnExit<S>;
template <class S>
OnTransition(S, S) -> OnTransition<S>;
template <class S>
DespawnOnExit(S) -> DespawnOnExit<S>;
template <class S>
DespawnOnEnter(S) -> DespawnOnEnter<S>;

namespace detail {
template <class S>
std::int64_t state_value(S s) {
    static_assert(std::is_enum_v<S> || std::is_integral_v<S>, "states are enums");
    if constexpr (std::is_enum_v<S>)
        return static_cast<std::int64_t>(std::to_underlying(s));
    else
        return static_cast<std::int64_t>(s);
}
}  // namespace detail

template <class S>
ScheduleLabel to_schedule_label(OnEnter<S> l) {
    auto v = detail::state_value(l.state);
    return ScheduleLabel{type_id<OnEnter<S>>(), v, 0, fmt::format("OnEnter({}={})", type_name<S>(), v)};
}
template <class S>
ScheduleLabel to_schedule_label(OnExit<S> l) {
    auto v = detail::state_value(l.state);
    return ScheduleLabel{type_id<OnExit<S>>(), v, 0, fmt::format("OnExit({}={})", type_name<S>(), v)};
}
template <class S>
ScheduleLabel to_schedule_label(OnTransition<S> l) {
    auto a = detail::state_value(l.exited);
    auto b = detail::state_value(l.entered);
    return ScheduleLabel{type_id<OnTransition<S>>(), a, b,
                         fmt::format("OnTransition({}={}->{})", type_name<S>(), a, b)};
}

template <class S>
Condition in_state(S value) {
    return Condition([value](ResOpt<State<S>> state) { return state && state->get() == value; },
                     fmt::format("in_state({}={})", type_name<S>(), detail::state_value(value)));
}

namespace detail {
// Resources that exist only while a state lasts: made (when absent) as the
// state is entered, before its OnEnter, and removed as it is left, after its
// OnExit, next to the DespawnOnExit entities.
template <class S>
struct StateScopedResources {
    struct Entry {
        S state;
        std::function<void(World&)> enter, exit;
    };
    std::vector<Entry> entries;
};

template <class S>
void enter_scoped_resources(World& world, S state) {
    if (auto* scoped = world.get_resource<StateScopedResources<S>>())
        for (const auto& e : scoped->entries)
            if (e.state == state) e.enter(world);
}
template <class S>
void exit_scoped_resources(World& world, S state) {
    if (auto* scoped = world.get_resource<StateScopedResources<S>>())
        for (const auto& e : scoped->entries)
            if (e.state == state) e.exit(world);
}

template <class Marker, class S>
void despawn_scoped(World& world, S state) {
    std::vector<Entity> doomed;
    for (auto [e, marker] : query<Entity, const Marker&>(world))
        if (marker.state == state) doomed.push_back(e);
    for (auto e : doomed) world.despawn(e);  // a parent may have taken it already
}
}  // namespace detail

// The StateTransition system for S. The first run enters the initial state.
template <class S>
void apply_state_transition(World& world, Local<bool> entered) {
    auto* current = world.get_resource_mut_untracked<State<S>>();
    auto* next = world.get_resource_mut_untracked<NextState<S>>();
    if (!current || !next) return;
    if (!*entered) {
        *entered = true;
        S initial = current->value_;
        detail::despawn_scoped<DespawnOnEnter<S>>(world, initial);
        detail::enter_scoped_resources(world, initial);
        run_schedule(world, to_schedule_label(OnEnter<S>{initial}));
        return;
    }
    if (!next->pending_) return;
    S to = *next->pending_;
    next->pending_.reset();
    S from = current->value_;
    if (to == from) return;
    world.get_resource_mut<State<S>>()->value_ = to;
    run_schedule(world, to_schedule_label(OnExit<S>{from}));
    detail::despawn_scoped<DespawnOnExit<S>>(world, from);
    detail::exit_scoped_resources(world, from);
    run_schedule(world, to_schedule_label(OnTransition<S>{from, to}));
    detail::despawn_scoped<DespawnOnEnter<S>>(world, to);
    detail::enter_scoped_resources(world, to);
    run_schedule(world, to_schedule_label(OnEnter<S>{to}));
}

}  // namespace engine
