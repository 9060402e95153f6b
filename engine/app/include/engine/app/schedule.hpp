#pragma once
// Schedules, system sets, ordering and run conditions. Within a schedule the
// systems run one at a time in an order that respects before/after/chain and
// the sets' configuration, and is otherwise the order of registration.

#include "engine/app/system.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {

struct ScheduleLabel {
    std::size_t kind = 0;
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::string name;
    bool operator<(const ScheduleLabel& o) const { return std::tie(kind, a, b) < std::tie(o.kind, o.a, o.b); }
    bool operator==(const ScheduleLabel& o) const { return kind == o.kind && a == o.a && b == o.b; }
};

struct MainSchedule {
    int id;
    std::string_view name;
};
inline constexpr MainSchedule PreStartup{0, "PreStartup"};
inline constexpr MainSchedule Startup{1, "Startup"};
inline constexpr MainSchedule PostStartup{2, "PostStartup"};
inline constexpr MainSchedule First{3, "First"};
inline constexpr MainSchedule PreUpdate{4, "PreUpdate"};
inline constexpr MainSchedule StateTransition{5, "StateTransition"};
inline constexpr MainSchedule Update{6, "Update"};
inline constexpr MainSchedule PostUpdate{7, "PostUpdate"};
inline constexpr MainSchedule Last{8, "Last"};

inline ScheduleLabel to_schedule_label(MainSchedule m) {
    return ScheduleLabel{type_id<MainSchedule>(), m.id, 0, std::string(m.name)};
}
inline ScheduleLabel to_schedule_label(const ScheduleLabel& l) {
    return l;
}

// A run condition: a system returning bool. Each use makes its own instance,
// so conditions with state (message cursors, change ticks) never share it.
class Condition {
  public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Condition>)
        Condition(F f, std::string name = {})  // NOLINT: any predicate is a condition
        : make_([f = std::move(f), name = std::move(name)]() { return make_system(f, name); }) {}

    std::unique_ptr<SystemBase> instantiate() const { return make_(); }

    struct FactoryTag {};
    Condition(FactoryTag, std::function<std::unique_ptr<SystemBase>()> make) : make_(std::move(make)) {}

  private:
    std::function<std::unique_ptr<SystemBase>()> make_;
};

namespace detail {
enum class ConditionOp { Not, And, Or };
// Conditions combined: every part is evaluated, without short cuts, so each
// keeps its own view (message cursors, change ticks) current.
class CombinedCondition final : public SystemBase {
  public:
    CombinedCondition(ConditionOp op, std::vector<std::unique_ptr<SystemBase>> parts);
    void initialize(World&) override { initialized = true; }
    std::string_view missing(World&) override { return ""; }
    std::expected<bool, std::string> call(World& world) override;

  private:
    ConditionOp op_;
    std::vector<std::unique_ptr<SystemBase>> parts_;
};
Condition combine(ConditionOp op, std::vector<Condition> parts);
}  // namespace detail

// Run-condition logic. A part whose resources are missing counts as false.
inline Condition not_(Condition c) {
    return detail::combine(detail::ConditionOp::Not, {std::move(c)});
}
template <class... C>
Condition and_(Condition a, Condition b, C... more) {
    return detail::combine(detail::ConditionOp::And, {std::move(a), std::move(b), Condition(std::move(more))...});
}
template <class... C>
Condition or_(Condition a, Condition b, C... more) {
    return detail::combine(detail::ConditionOp::Or, {std::move(a), std::move(b), Condition(std::move(more))...});
}

template <class T>
Condition resource_exists() {
    return Condition([](ResOpt<T> r) { return static_cast<bool>(r); },
                     fmt::format("resource_exists<{}>", type_name<T>()));
}
// Added or changed since the condition last ran; false while absent.
template <class T>
Condition resource_changed() {
    return Condition([](ResOpt<T> r) { return r.is_changed(); },
                     fmt::format("resource_changed<{}>", type_name<T>()));
}
// A T was written since the condition last ran (each use keeps its own cursor).
template <class T>
Condition on_message() {
    return Condition(
        [](MessageReader<T> r) {
            bool any = !r.is_empty();
            r.mark_all_read();
            return any;
        },
        fmt::format("on_message<{}>", type_name<T>()));
}

// What before/after name: a system (by its function) or a set. A target that
// matches nothing in the schedule is a build error unless it is optional.
struct OrderTarget {
    bool is_set = false;
    const void* system = nullptr;
    std::size_t set = 0;
    std::string name;  // empty for a function: looked up only for an error
    bool optional = false;
};

namespace detail {
template <class R, class... A>
OrderTarget order_target(R (*f)(A...)) {
    return OrderTarget{false, reinterpret_cast<const void*>(f), 0, {}};
}
inline OrderTarget order_target(OrderTarget t) {
    return t;
}
}  // namespace detail

class SetConfigs;
class SystemConfigs;

// An ordering target that may be absent (a system of a plugin that is not
// added): it orders when present and is no error when not.
template <class X>
OrderTarget optional_target(X&& x);

// A system not registered yet, named as it will be ("ns::function"): orders
// once a system of that name is registered and is no error until then.
OrderTarget pending_system(std::string name);

// A set type S, for configure_sets and as an ordering target.
class SetConfigs {
  public:
    SetConfigs(std::size_t key, std::string name) : key_(key), name_(std::move(name)) {}

    template <class X>
    SetConfigs before(X&& x) && {
        before_.push_back(target_of(std::forward<X>(x)));
        return std::move(*this);
    }
    template <class X>
    SetConfigs after(X&& x) && {
        after_.push_back(target_of(std::forward<X>(x)));
        return std::move(*this);
    }
    template <class Parent>
    SetConfigs in_set() && {
        parents_.emplace_back(type_id<Parent>(), std::string(type_name<Parent>()));
        return std::move(*this);
    }
    SetConfigs run_if(Condition c) && {
        conditions_.push_back(std::move(c));
        return std::move(*this);
    }

    OrderTarget target() const { return OrderTarget{true, nullptr, key_, name_}; }
    std::size_t key() const { return key_; }
    const std::string& name() const { return name_; }

    template <class X>
    static OrderTarget target_of(X&& x) {
        if constexpr (std::is_same_v<std::remove_cvref_t<X>, SetConfigs>)
            return x.target();
        else if constexpr (std::is_same_v<std::remove_cvref_t<X>, SystemConfigs>)
            return x.target();
        else
            return detail::order_target(x);
    }

  private:
    friend class Schedule;
    std::size_t key_;
    std::string name_;
    std::vector<std::pair<std::size_t, std::string>> parents_;
    std::vector<OrderTarget> before_, after_;
    std::vector<Condition> conditions_;
};

template <class S>
SetConfigs set() {
    return SetConfigs(type_id<S>(), std::string(type_name<S>()));
}

// One or more systems with their configuration. Group-level calls apply to
// every member; chain() orders the members one after another.
class SystemConfigs {
  public:
    struct Node {
        std::unique_ptr<SystemBase> system;
        std::vector<std::pair<std::size_t, std::string>> sets;
        std::vector<OrderTarget> before, after;
        std::vector<Condition> conditions;
    };

    SystemConfigs() = default;
    explicit SystemConfigs(std::unique_ptr<SystemBase> s) {
        nodes_.push_back(Node{std::move(s), {}, {}, {}, {}});
    }

    template <class X>
    SystemConfigs before(X&& x) && {
        auto t = SetConfigs::target_of(std::forward<X>(x));
        for (auto& n : nodes_) n.before.push_back(t);
        return std::move(*this);
    }
    template <class X>
    SystemConfigs after(X&& x) && {
        auto t = SetConfigs::target_of(std::forward<X>(x));
        for (auto& n : nodes_) n.after.push_back(t);
        return std::move(*this);
    }
    template <class S>
    SystemConfigs in_set() && {
        for (auto& n : nodes_) n.sets.emplace_back(type_id<S>(), std::string(type_name<S>()));
        return std::move(*this);
    }
    SystemConfigs run_if(Condition c) && {
        for (auto& n : nodes_) n.conditions.push_back(c);
        return std::move(*this);
    }
    // Orders the members in the order given.
    SystemConfigs chain() && {
        for (std::size_t i = 1; i < nodes_.size(); ++i) edges_.emplace_back(i - 1, i);
        return std::move(*this);
    }

    void append(SystemConfigs&& other) {
        std::size_t offset = nodes_.size();
        for (auto [a, b] : other.edges_) edges_.emplace_back(a + offset, b + offset);
        for (auto& n : other.nodes_) nodes_.push_back(std::move(n));
    }
    // Member a runs before member b.
    void add_edge(std::size_t a, std::size_t b) { edges_.emplace_back(a, b); }

    // This one system as an ordering target (system<f>() names it at compile time).
    OrderTarget target() const;

    std::vector<Node>& nodes() { return nodes_; }
    const std::vector<std::pair<std::size_t, std::size_t>>& edges() const { return edges_; }

  private:
    std::vector<Node> nodes_;
    std::vector<std::pair<std::size_t, std::size_t>> edges_;  // a runs before b
};

template <class F>
SystemConfigs into_configs(F&& f) {
    if constexpr (std::is_same_v<std::remove_cvref_t<F>, SystemConfigs>)
        return std::forward<F>(f);
    else
        return SystemConfigs(make_system(std::forward<F>(f)));
}

// One system, to configure: system(f).after(g).
template <class F>
SystemConfigs system(F&& f) {
    return into_configs(std::forward<F>(f));
}
// The same, named at compile time from the function itself, so the name
// needs no symbol table (stripped and Windows builds keep it).
template <auto F>
SystemConfigs system() {
    return SystemConfigs(make_system(F, detail::tidy_function_name(detail::function_name_of<F>())));
}

template <class X>
OrderTarget optional_target(X&& x) {
    OrderTarget t = SetConfigs::target_of(std::forward<X>(x));
    t.optional = true;
    return t;
}
// A system with a chosen name (useful for callables).
template <class F>
SystemConfigs named(std::string name, F&& f) {
    return SystemConfigs(make_system(std::forward<F>(f), std::move(name)));
}
// A group without order among its members.
template <class... F>
SystemConfigs systems(F&&... fs) {
    SystemConfigs out;
    (out.append(into_configs(std::forward<F>(fs))), ...);
    return out;
}
// Members run one after another (a member may itself be a group).
template <class... F>
SystemConfigs chain(F&&... fs) {
    SystemConfigs out;
    std::size_t prev_begin = 0, prev_end = 0;
    auto add = [&](SystemConfigs&& c) {
        std::size_t begin = out.nodes().size();
        out.append(std::move(c));
        std::size_t end = out.nodes().size();
        for (std::size_t a = prev_begin; a < prev_end; ++a)
            for (std::size_t b = begin; b < end; ++b) out.add_edge(a, b);
        prev_begin = begin;
        prev_end = end;
    };
    (add(into_configs(std::forward<F>(fs))), ...);
    return out;
}

struct SystemInfo {
    std::string name;
    std::vector<std::string> sets;  // direct and inherited
};

struct ScheduleInfo {
    std::string label;
    std::vector<SystemInfo> systems;  // in run order
    // Position in run order, or -1.
    int index_of(std::string_view name) const {
        for (std::size_t i = 0; i < systems.size(); ++i)
            if (systems[i].name == name) return static_cast<int>(i);
        return -1;
    }
};

class Schedule {
  public:
    explicit Schedule(ScheduleLabel label) : label_(std::move(label)) {}
    const ScheduleLabel& label() const { return label_; }

    void add(SystemConfigs&& configs);
    void configure_set(SetConfigs&& set);
    // Resolves the order; a cycle is an error naming the systems on it.
    Result build();
    void run(World& world);
    bool is_running() const { return running_; }
    ScheduleInfo info() const;

  private:
    struct Entry {
        SystemConfigs::Node node;
        std::vector<std::size_t> all_sets;
        std::vector<std::unique_ptr<SystemBase>> conditions;
    };
    struct SetNode {
        std::string name;
        std::vector<std::pair<std::size_t, std::string>> parents;
        std::vector<OrderTarget> before, after;
        std::vector<Condition> conditions;
    };

    ScheduleLabel label_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::size_t, std::size_t>> edges_;
    std::map<std::size_t, SetNode> sets_;
    std::map<std::size_t, std::string> set_names_;
    std::vector<std::size_t> order_;
    bool dirty_ = true;
    bool running_ = false;
    std::string error_;
};

// Every schedule of an app, kept in the world so that systems (the state
// transition) can run other schedules.
class Schedules {
  public:
    Schedule& get_or_create(const ScheduleLabel& label);
    Schedule* find(const ScheduleLabel& label);
    std::vector<Schedule*> all();

  private:
    std::map<ScheduleLabel, std::unique_ptr<Schedule>> map_;
};

// Runs a schedule of the world's Schedules; a missing schedule is no work.
void run_schedule(World& world, const ScheduleLabel& label);

}  // namespace engine
