/*
 * Keeps observer systems per event and runs the matching ones when the event is triggered. The
 * registry is a world resource created on first use, and the ObservedEntity component ties an
 * observer's life to the entity it watches. Observers may trigger events, add observers or remove
 * entities while they run, so emptied entries are swept out only after the outermost trigger ends.
 */
#include "engine/app/observer.hpp"

#include "engine/log/log.hpp"

#include <algorithm>

namespace engine::detail {

namespace {
constexpr std::string_view TARGET = "engine::app::observer";
// Observers that trigger what they observe would recurse without end.
constexpr int MAX_TRIGGER_DEPTH = 64;
}  // namespace

ObserverRegistry& observer_registry(World& world) {
    if (auto* r = world.get_resource_mut_untracked<ObserverRegistry>()) return *r;
    auto& r = world.insert_resource<ObserverRegistry>();
    // Installed once, together with the resource. The registry is looked up again in the hook
    // because it may be gone by then.
    world.on_remove<ObservedEntity>([](World& w, Entity e) {
        if (auto* reg = w.get_resource_mut_untracked<ObserverRegistry>()) reg->forget(e);
    });
    return r;
}

void ObserverRegistry::add(World& world, std::size_t event, Entity watched, bool global,
                           std::unique_ptr<SystemBase> system) {
    auto& reg = observer_registry(world);
    if (!global) {
        if (!world.is_alive(watched)) {
            log::warn(TARGET, "[ECS] observer {} of missing entity {} dropped", system->name(), watched);
            return;
        }
        // The marker is what makes the removal hook fire for this entity; without it its observers
        // would never be forgotten.
        if (!world.has<ObservedEntity>(watched)) world.insert(watched, ObservedEntity{});
    }
    reg.by_event_[event].push_back(ObserverEntry{watched, global, std::move(system)});
}

void ObserverRegistry::run(World& world, std::size_t event, const void* payload, Entity target) {
    auto& reg = observer_registry(world);
    auto it = reg.by_event_.find(event);
    if (it == reg.by_event_.end()) return;
    // running_ counts nesting across all events, so the 65th nested trigger is the first one
    // skipped.
    if (reg.running_ >= MAX_TRIGGER_DEPTH) {
        log::warn(TARGET, "[ECS] triggers nested {} deep; skipped", MAX_TRIGGER_DEPTH);
        return;
    }
    ++reg.running_;
    // An observer may trigger the same event again. The outer payload and target are put back
    // afterwards, so the observers still to run see their own trigger.
    const ActiveTrigger saved = reg.active[event];
    reg.active[event] = ActiveTrigger{payload, target};
    // Observers added meanwhile wait for the next trigger; the list may grow
    // while it is walked, so it is indexed afresh each time.
    auto& list = it->second;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        SystemBase* system = list[i].system.get();
        if (!system || (!list[i].global && list[i].watched != target)) continue;
        run_system(*system, world);
    }
    reg.active[event] = saved;
    if (--reg.running_ == 0) reg.compact();
}

// The system may be on the call stack right now, so it is moved to the graveyard instead of
// destroyed. Its entry stays with a null system, which keeps the indexes in run() valid.
void ObserverRegistry::forget(Entity watched) {
    for (auto& [event, list] : by_event_)
        for (auto& entry : list)
            if (!entry.global && entry.watched == watched && entry.system) {
                graveyard_.push_back(std::move(entry.system));
                dirty_ = true;
            }
    if (running_ == 0) compact();
}

void ObserverRegistry::compact() {
    if (!dirty_) return;
    dirty_ = false;
    graveyard_.clear();
    for (auto& [event, list] : by_event_)
        std::erase_if(list, [](const ObserverEntry& e) { return !e.system; });
}

// Entries emptied by forget() but not yet compacted are left out.
std::size_t ObserverRegistry::count(std::size_t event) const {
    auto it = by_event_.find(event);
    if (it == by_event_.end()) return 0;
    return static_cast<std::size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](const ObserverEntry& e) { return e.system != nullptr; }));
}

}  // namespace engine::detail
