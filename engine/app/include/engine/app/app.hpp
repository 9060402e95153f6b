#pragma once
// The app: a world, its schedules, plugins and the frame loop. update() runs
// one frame (the start-up schedules first, once), so tests drive an app
// headless; run() hands over to the runner, or runs one frame without one.

#include "engine/app/observer.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/world.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Written by any system to end the runner's loop with this exit code.
struct AppExit {
    int code = 0;
    static AppExit success() { return AppExit{0}; }
    static AppExit error(int code = 1) { return AppExit{code}; }
};

class App {
  public:
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return world_; }
    const World& world() const { return world_; }

    // Plugins are functions void(App&) or objects with build(App&). The same
    // plugin twice is a start-up error.
    template <class... P>
    App& add_plugins(P&&... plugins) {
        (add_plugin(std::forward<P>(plugins)), ...);
        return *this;
    }

    template <class L, class... S>
    App& add_systems(const L& label, S&&... systems) {
        auto& schedule = schedules().get_or_create(to_schedule_label(label));
        (schedule.add(into_configs(std::forward<S>(systems))), ...);
        return *this;
    }
    template <class L, class... C>
    App& configure_sets(const L& label, C&&... sets) {
        auto& schedule = schedules().get_or_create(to_schedule_label(label));
        (schedule.configure_set(std::forward<C>(sets)), ...);
        return *this;
    }

    template <class T>
    App& init_resource() {
        world_.init_resource<T>();
        return *this;
    }
    template <class T>
    App& insert_resource(T&& value) {
        world_.insert_resource<std::decay_t<T>>(std::forward<T>(value));
        return *this;
    }

    // Registers Messages<T> and its per-frame update; a second call is harmless.
    template <class T>
    App& add_message() {
        if (message_types_.insert(type_id<T>()).second) {
            world_.init_resource<Messages<T>>();
            message_updates_.push_back([](World& w) {
                if (auto* m = w.get_resource_mut_untracked<Messages<T>>()) m->update();
            });
        }
        return *this;
    }

    // A global observer: f(Trigger<E>, params...) runs for every E triggered.
    template <class F>
    App& add_observer(F&& f) {
        engine::add_observer(world_, std::forward<F>(f));
        return *this;
    }

    // State<S> starts at S{} (or `initial`); OnEnter of it runs in the first frame.
    template <class S>
    App& init_state() {
        return insert_state(S{});
    }
    template <class S>
    App& insert_state(S initial) {
        world_.insert_resource<State<S>>(initial);
        world_.init_resource<NextState<S>>();
        if (state_types_.insert(type_id<S>()).second)
            add_systems(StateTransition,
                        named(fmt::format("engine::apply_state_transition<{}>", type_name<S>()),
                              &apply_state_transition<S>));
        return *this;
    }

    // Resolves every schedule: duplicate plugins and ordering cycles are
    // errors here, each naming what clashed.
    Result build();
    // One frame; the first call also runs the start-up schedules.
    Result update();
    // With a runner, its exit code; without one, start-up and one frame.
    int run();
    App& set_runner(std::function<int(App&)> runner) {
        runner_ = std::move(runner);
        return *this;
    }
    // The exit code of the first AppExit written since the last look.
    std::optional<int> should_exit();

    // Which systems a schedule runs, in order, with their sets.
    std::expected<ScheduleInfo, std::string> schedule_info(const ScheduleLabel& label);
    template <class L>
    std::expected<ScheduleInfo, std::string> schedule_info(const L& label) {
        return schedule_info(to_schedule_label(label));
    }

    Schedules& schedules() { return *world_.get_resource_mut_untracked<Schedules>(); }

  private:
    template <class P>
    void add_plugin(P&& plugin) {
        using D = std::decay_t<P>;
        if constexpr (std::is_pointer_v<D> || std::is_function_v<std::remove_reference_t<P>>) {
            D fn = plugin;
            auto key = reinterpret_cast<const void*>(fn);
            if (!note_plugin(reinterpret_cast<std::uintptr_t>(key), true, detail::function_name(key))) return;
            fn(*this);
        } else {
            if (!note_plugin(type_id<D>(), false, std::string(type_name<D>()))) return;
            plugin.build(*this);
        }
    }
    bool note_plugin(std::uintptr_t key, bool is_function, std::string name);

    World world_;
    std::set<std::pair<bool, std::uintptr_t>> plugins_;
    std::set<std::size_t> message_types_;
    std::set<std::size_t> state_types_;
    std::vector<std::function<void(World&)>> message_updates_;
    std::vector<std::string> errors_;
    std::function<int(App&)> runner_;
    std::uint64_t exit_cursor_ = 0;
    bool started_ = false;
};

// Runs frames until a system writes AppExit; returns its code.
int loop_runner(App& app);

}  // namespace engine
