/*
 * Drives a program frame by frame. The constructor creates the start-up and frame schedules, and
 * the first update() builds all schedules, runs the start-up ones once and then the first frame.
 * Systems ask to stop by writing AppExit messages, which should_exit() turns into an exit code for
 * run() or loop_runner().
 */
#include "engine/app/app.hpp"

#include "engine/log/log.hpp"

namespace engine {

namespace {
constexpr std::string_view TARGET = "engine::app";
constexpr MainSchedule STARTUP_ORDER[] = {PreStartup, Startup, PostStartup};
constexpr MainSchedule FRAME_ORDER[] = {First, PreUpdate, StateTransition, Update, PostUpdate, Last};
}  // namespace

App::App() {
    // update() turns the removal trackers over every frame, so all are kept.
    world_.record_all_removals();
    world_.init_resource<Schedules>();
    for (auto s : STARTUP_ORDER) schedules().get_or_create(to_schedule_label(s));
    for (auto s : FRAME_ORDER) schedules().get_or_create(to_schedule_label(s));
    add_message<AppExit>();
}

// Functions and other plugins are kept apart by the flag, so equal keys of the two kinds do not
// clash. A duplicate is recorded in errors_, which makes build() fail later.
bool App::note_plugin(std::uintptr_t key, bool is_function, std::string name) {
    if (plugins_.insert({is_function, key}).second) return true;
    errors_.push_back(fmt::format("plugin {} was added twice", name));
    log::error(TARGET, "[APP] plugin {} was added twice", name);
    return false;
}

Result App::build() {
    std::string text;
    for (const auto& e : errors_) text += (text.empty() ? "" : "; ") + e;
    for (auto* s : schedules().all())
        if (auto r = s->build(); !r) text += (text.empty() ? "" : "; ") + r.error();
    if (!text.empty()) return std::unexpected(text);
    return {};
}

Result App::update() {
    if (!started_) {
        // On failure started_ stays false, so another update() builds again before anything runs.
        // Once started, update() itself no longer fails: a schedule that breaks later is logged
        // and skipped by Schedule::run.
        if (auto r = build(); !r) {
            log::error(TARGET, "[APP] start-up failed: {}", r.error());
            return r;
        }
        started_ = true;
        for (auto s : STARTUP_ORDER) run_schedule(world_, to_schedule_label(s));
    }
    // Message buffers and removal trackers turn over at the frame boundary,
    // and the storages drop the holes that removals left.
    for (auto& u : message_updates_) u(world_);
    world_.update_removed_trackers();
    world_.drop_storage_holes();
    for (auto s : FRAME_ORDER) run_schedule(world_, to_schedule_label(s));
    return {};
}

std::optional<int> App::should_exit() {
    auto* messages = world_.get_resource<Messages<AppExit>>();
    if (!messages) return std::nullopt;
    // With codes 0, 3 and 5 the answer is 3: the first error replaces success, and later errors do
    // not replace it.
    std::optional<int> code;
    MessageCursorRange<AppExit> range(messages, &exit_cursor_);
    for (const auto& m : range) {
        // An error code wins over success.
        if (!code || (*code == 0 && m.code != 0)) code = m.code;
    }
    return code;
}

int App::run() {
    if (runner_) return runner_(*this);
    if (!update()) return 1;
    return should_exit().value_or(0);
}

std::expected<ScheduleInfo, std::string> App::schedule_info(const ScheduleLabel& label) {
    auto* s = schedules().find(label);
    if (!s) return std::unexpected(fmt::format("no schedule {}", label.name));
    if (auto r = s->build(); !r) return std::unexpected(r.error());
    return s->info();
}

int loop_runner(App& app) {
    for (;;) {
        if (!app.update()) return 1;
        if (auto code = app.should_exit()) return *code;
    }
}

}  // namespace engine
