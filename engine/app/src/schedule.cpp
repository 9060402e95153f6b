/*
 * Orders systems and runs them one after another against the world. Systems and sets are collected
 * by add() and configure_set(), build() resolves their constraints into one fixed order, and run()
 * walks that order, asking each system's conditions first. Both conditions and systems go through
 * run_system(), which handles missing resources, change ticks, failures and queued commands.
 * Changes to a schedule only mark it dirty, so the sorting is done on the next build.
 */
#include "engine/app/schedule.hpp"

#include "engine/log/log.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <queue>
#include <set>

namespace engine {

namespace {
constexpr std::string_view TARGET = "engine::app::schedule";
}

// Returns the system's answer, or nullopt if it was skipped or failed. A failure is logged and
// does not reach the caller, so one bad system does not stop the schedule.
std::optional<bool> run_system(SystemBase& system, World& world) {
    if (!system.initialized) system.initialize(world);
    if (auto missing = system.missing(world); !missing.empty()) {
        // Warns once per gap: the flag is reset as soon as the resources are there again. A
        // skipped system keeps its old last_run.
        if (!system.warned_missing) {
            log::warn(TARGET, "[ECS] system {} skipped: resource {} is missing", system.name(), missing);
            system.warned_missing = true;
        }
        return std::nullopt;
    }
    system.warned_missing = false;
    auto& meta = system.meta();
    meta.this_run = world.increment_change_tick();
    std::optional<bool> answer;
    try {
        auto r = system.call(world);
        if (r)
            answer = *r;
        else
            log::warn(TARGET, "[ECS] system {} failed: {}", system.name(), r.error());
    } catch (const std::exception& e) {
        log::warn(TARGET, "[ECS] system {} failed: {}", system.name(), e.what());
    } catch (...) {
        log::warn(TARGET, "[ECS] system {} failed: unknown exception", system.name());
    }
    // Set after a failure too. Commands queued before the failure are still applied below.
    meta.last_run = meta.this_run;
    // Changes made by the commands get a tick of their own, so the system sees
    // them as added or changed on its next run.
    world.increment_change_tick();
    try {
        meta.commands.apply(world);
        world.flush();
    } catch (const std::exception& e) {
        log::warn(TARGET, "[ECS] commands of system {} failed: {}", system.name(), e.what());
        // Drops what is left of the queue, so that a half-applied batch is not carried into the
        // next run.
        meta.commands = CommandQueue{};
    }
    return answer;
}

std::string detail::tidy_function_name(std::string_view name) {
    std::string out(name);
    constexpr std::string_view gcc_anonymous = "{anonymous}";
    // The search resumes at the replaced spot, and the replacement does not contain the pattern,
    // so the loop ends. "game::{anonymous}::tick" becomes "game::(anonymous namespace)::tick".
    for (auto at = out.find(gcc_anonymous); at != std::string::npos; at = out.find(gcc_anonymous, at))
        out.replace(at, gcc_anonymous.size(), "(anonymous namespace)");
    return out;
}

detail::CombinedCondition::CombinedCondition(ConditionOp op, std::vector<std::unique_ptr<SystemBase>> parts)
    : op_(op), parts_(std::move(parts)) {
    std::string_view word = op == ConditionOp::Not ? "not" : op == ConditionOp::And ? "and" : "or";
    std::string name = fmt::format("{}(", word);
    for (std::size_t i = 0; i < parts_.size(); ++i) name += (i ? ", " : "") + parts_[i]->name();
    meta_.name = name + ")";
}

// All parts run, without short-circuit, so each keeps its own change ticks current. A part that is
// skipped or fails counts as a no. With one yes out of two parts, Not and And give false and Or
// gives true; without parts, Not and And give true.
std::expected<bool, std::string> detail::CombinedCondition::call(World& world) {
    std::size_t yes = 0;
    for (auto& p : parts_) {
        auto answer = run_system(*p, world);
        if (answer && *answer) ++yes;
    }
    switch (op_) {
        case ConditionOp::Not: return yes == 0;
        case ConditionOp::And: return yes == parts_.size();
        case ConditionOp::Or: return yes > 0;
    }
    return false;
}

Condition detail::combine(ConditionOp op, std::vector<Condition> parts) {
    // The factory owns the parts and instantiates them anew on each call, so two systems sharing a
    // combined condition do not share its state.
    return Condition(Condition::FactoryTag{}, [op, parts = std::move(parts)]() -> std::unique_ptr<SystemBase> {
        std::vector<std::unique_ptr<SystemBase>> made;
        for (const auto& p : parts) made.push_back(p.instantiate());
        return std::make_unique<CombinedCondition>(op, std::move(made));
    });
}

OrderTarget SystemConfigs::target() const {
    // Only the first system stands for the whole group; an empty group gives a default target.
    if (nodes_.empty()) return {};
    const auto& system = *nodes_.front().system;
    // A function is matched by its address; a callable by its name.
    return OrderTarget{false, system.key(), 0, system.name()};
}

void Schedule::add(SystemConfigs&& configs) {
    std::size_t offset = entries_.size();
    for (auto& n : configs.nodes()) entries_.push_back(Entry{std::move(n), {}, {}});
    // Edges count from the start of their own group. With three entries already present, the edge
    // 0 to 1 becomes 3 to 4.
    for (auto [a, b] : configs.edges()) edges_.emplace_back(a + offset, b + offset);
    dirty_ = true;
}

void Schedule::configure_set(SetConfigs&& set) {
    // Repeated configuration of a set adds to what is there; only the name is overwritten.
    auto& node = sets_[set.key_];
    node.name = set.name_;
    for (auto& p : set.parents_) node.parents.push_back(p);
    for (auto& t : set.before_) node.before.push_back(t);
    for (auto& t : set.after_) node.after.push_back(t);
    for (auto& c : set.conditions_) node.conditions.push_back(c);
    dirty_ = true;
}

// Computes order_ and the condition instances, or leaves order_ empty and an error behind. The
// outcome is kept: until add() or configure_set() marks the schedule dirty, further calls return
// the same result at once.
Result Schedule::build() {
    if (!dirty_) {
        if (!error_.empty()) return std::unexpected(error_);
        return {};
    }
    dirty_ = false;
    error_.clear();
    const std::size_t n = entries_.size();

    // Sets of every system, including parents of parents.
    set_names_.clear();
    for (auto& [key, s] : sets_) set_names_[key] = s.name;
    for (auto& e : entries_) {
        e.all_sets.clear();
        // Pushed in reverse so that sets come off the stack in the order they were listed. For
        // sets A and B, where A has the parent P, all_sets becomes A, P, B.
        std::vector<std::pair<std::size_t, std::string>> stack(e.node.sets.rbegin(), e.node.sets.rend());
        std::set<std::size_t> seen;
        while (!stack.empty()) {
            auto [key, name] = stack.back();
            stack.pop_back();
            // Stops at sets already visited, which also ends the walk when parents form a loop.
            if (!seen.insert(key).second) continue;
            e.all_sets.push_back(key);
            // Does not overwrite, so the name from configure_set() wins over the one given on the
            // system.
            set_names_.emplace(key, name);
            if (auto it = sets_.find(key); it != sets_.end())
                for (auto p = it->second.parents.rbegin(); p != it->second.parents.rend(); ++p)
                    stack.push_back(*p);
        }
    }

    // A target can match several entries, for example a function added twice; the ordering then
    // holds for each of them.
    auto members = [&](const OrderTarget& t) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = entries_[i];
            bool hit = false;
            if (t.is_set)
                hit = std::find(e.all_sets.begin(), e.all_sets.end(), t.set) != e.all_sets.end();
            else if (t.system)
                hit = e.node.system->key() == t.system;
            else
                hit = !t.name.empty() && e.node.system->name() == t.name;
            if (hit) out.push_back(i);
        }
        return out;
    };
    // A target that matches nothing is most likely a typo or a system of
    // another schedule; only optional targets may be absent.
    std::vector<std::string> unmatched;
    auto targets = [&](const OrderTarget& t, const std::string& who, std::string_view relation) {
        auto out = members(t);
        if (out.empty() && !t.optional) {
            std::string what = t.is_set ? fmt::format("set {}", t.name)
                                        : (t.name.empty() ? detail::function_name(t.system) : t.name);
            unmatched.push_back(fmt::format("{} is ordered {} {}, which is not in schedule {}", who, relation, what,
                                            label_.name));
        }
        return out;
    };

    std::vector<std::vector<std::size_t>> next(n);
    std::vector<std::size_t> indegree(n, 0);
    auto edge = [&](std::size_t a, std::size_t b) {
        // Lets a system be ordered against a set it belongs to: it is ordered against the other
        // members and not against itself.
        if (a == b) return;
        next[a].push_back(b);
        // Duplicate edges are harmless to the sort: each is counted here and taken off again once.
        ++indegree[b];
    };
    for (auto [a, b] : edges_) edge(a, b);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& who = entries_[i].node.system->name();
        for (const auto& t : entries_[i].node.before)
            for (auto j : targets(t, who, "before")) edge(i, j);
        for (const auto& t : entries_[i].node.after)
            for (auto j : targets(t, who, "after")) edge(j, i);
    }
    // An ordering on a set is spread over its members, so two members ordered before a target with
    // three matches give six edges.
    for (auto& [key, s] : sets_) {
        OrderTarget self{true, nullptr, key, s.name};
        auto own = members(self);
        // A set without members here orders nothing, whatever it names.
        if (own.empty()) continue;
        const auto who = fmt::format("set {}", s.name);
        for (const auto& t : s.before)
            for (auto j : targets(t, who, "before"))
                for (auto m : own) edge(m, j);
        for (const auto& t : s.after)
            for (auto j : targets(t, who, "after"))
                for (auto m : own) edge(j, m);
    }
    // All unmatched targets are reported together, so several mistakes show up in one build.
    if (!unmatched.empty()) {
        error_.clear();
        for (const auto& u : unmatched) error_ += (error_.empty() ? "" : "; ") + u;
        order_.clear();
        return std::unexpected(error_);
    }

    // Names identify systems in warnings, inspection and probes.
    std::map<std::string_view, int> names;
    for (const auto& e : entries_) ++names[e.node.system->name()];
    for (const auto& [name, count] : names)
        if (count > 1)
            log::warn(TARGET, "[ECS] schedule {} has {} systems named {}; name them apart with engine::named",
                      label_.name, count, name);

    // Kahn's algorithm, always taking the earliest registered ready system.
    order_.clear();
    // Indexes are registration order, and the smallest ready one is taken. For systems 0, 1 and 2
    // with the single edge 2 to 0, the order is 1, 2, 0.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    auto deg = indegree;
    for (std::size_t i = 0; i < n; ++i)
        if (deg[i] == 0) ready.push(i);
    while (!ready.empty()) {
        auto i = ready.top();
        ready.pop();
        order_.push_back(i);
        for (auto j : next[i])
            if (--deg[j] == 0) ready.push(j);
    }
    if (order_.size() != n) {
        // Walk backwards from a stuck system until one repeats: that is a cycle.
        std::vector<std::vector<std::size_t>> prev(n);
        // Systems left with a positive count are on a cycle or behind one. Each still waits for
        // another stuck system, so its prev list is not empty and the walk below can always step
        // back.
        for (std::size_t a = 0; a < n; ++a)
            for (auto b : next[a])
                if (deg[a] > 0 && deg[b] > 0) prev[b].push_back(a);
        std::size_t cur = 0;
        while (deg[cur] == 0) ++cur;
        std::vector<std::size_t> path;
        std::vector<int> pos(n, -1);
        while (pos[cur] < 0) {
            pos[cur] = static_cast<int>(path.size());
            path.push_back(cur);
            cur = prev[cur].front();
        }
        // Cuts off the way into the cycle. With edges 1 to 2, 2 to 1 and 2 to 0, the walk from 0
        // gives the path 0, 2, 1 and meets 2 again; the cycle 2, 1 is reversed to read 1 -> 2 ->
        // 1.
        std::vector<std::size_t> cycle(path.begin() + pos[cur], path.end());
        std::reverse(cycle.begin(), cycle.end());
        std::string text;
        for (auto i : cycle) text += entries_[i].node.system->name() + " -> ";
        text += entries_[cycle.front()].node.system->name();
        error_ = fmt::format("ordering cycle in schedule {}: {}", label_.name, text);
        order_.clear();
        return std::unexpected(error_);
    }

    // Each system gets its own instance of its conditions and its sets'.
    for (auto& e : entries_) {
        // A rebuild makes new instances, so state held by the conditions starts over, while the
        // systems themselves are kept.
        e.conditions.clear();
        for (const auto& c : e.node.conditions) e.conditions.push_back(c.instantiate());
        for (auto key : e.all_sets)
            if (auto it = sets_.find(key); it != sets_.end())
                for (const auto& c : it->second.conditions) e.conditions.push_back(c.instantiate());
    }
    return {};
}

void Schedule::run(World& world) {
    // Guards against a system that runs its own schedule; running a different schedule from inside
    // a system is allowed.
    if (running_) {
        log::warn(TARGET, "[ECS] schedule {} is already running; nested run skipped", label_.name);
        return;
    }
    if (auto r = build(); !r) {
        log::error(TARGET, "[ECS] schedule {} not run: {}", label_.name, r.error());
        return;
    }
    running_ = true;
    for (auto i : order_) {
        auto& e = entries_[i];
        // Every condition is evaluated so that each keeps its own view current.
        bool go = true;
        // Evaluated right before the system, after the commands of earlier systems were applied. A
        // set's condition is therefore asked once per member, and its answer can differ between
        // them. No answer counts as no.
        for (auto& c : e.conditions) {
            auto answer = run_system(*c, world);
            if (!answer || !*answer) go = false;
        }
        if (go) run_system(*e.node.system, world);
    }
    running_ = false;
}

// Lists systems in run order as of the last build, so the list is empty if that build failed.
ScheduleInfo Schedule::info() const {
    ScheduleInfo out;
    out.label = label_.name;
    for (auto i : order_) {
        SystemInfo s;
        s.name = entries_[i].node.system->name();
        for (auto key : entries_[i].all_sets) {
            auto it = set_names_.find(key);
            s.sets.push_back(it == set_names_.end() ? std::string("?") : it->second);
        }
        out.systems.push_back(std::move(s));
    }
    return out;
}

Schedule& Schedules::get_or_create(const ScheduleLabel& label) {
    auto& slot = map_[label];
    // Schedules live behind pointers, so references handed out stay valid when the map grows.
    if (!slot) slot = std::make_unique<Schedule>(label);
    return *slot;
}

Schedule* Schedules::find(const ScheduleLabel& label) {
    auto it = map_.find(label);
    return it == map_.end() ? nullptr : it->second.get();
}

std::vector<Schedule*> Schedules::all() {
    std::vector<Schedule*> out;
    for (auto& [k, s] : map_) out.push_back(s.get());
    return out;
}

void run_schedule(World& world, const ScheduleLabel& label) {
    auto* schedules = world.get_resource_mut_untracked<Schedules>();
    // A missing Schedules resource or an unknown label is ignored without a warning.
    if (!schedules) return;
    if (auto* s = schedules->find(label)) s->run(world);
}

OrderTarget pending_system(std::string name) {
    // With no address to go by, members() matches on the name alone, and being optional the target
    // may be absent without failing the build.
    return OrderTarget{.is_set = false, .system = nullptr, .set = 0, .name = std::move(name), .optional = true};
}

}  // namespace engine
