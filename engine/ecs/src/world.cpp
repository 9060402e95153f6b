#include "engine/ecs/world.hpp"

#include "engine/log/log.hpp"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
constexpr std::string_view TARGET = "engine::ecs::world";
// Hooks may queue work that queues more; past this many rounds it is a loop.
constexpr int MAX_FLUSH_ROUNDS = 64;
// Hooks that change what triggers them would recurse without end.
constexpr int MAX_HOOK_DEPTH = 64;
}  // namespace

std::size_t detail::next_type_id() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CommandQueue::apply(World& world) {
    // Commands may queue more commands; those run after the current batch.
    for (int round = 0; !commands_.empty(); ++round) {
        if (round == MAX_FLUSH_ROUNDS) {
            log::warn(TARGET, "[ECS] commands keep queueing more; dropped {} after {} rounds",
                      commands_.size(), MAX_FLUSH_ROUNDS);
            commands_.clear();
            return;
        }
        auto batch = std::move(commands_);
        commands_.clear();
        for (auto& c : batch) c(&world);
    }
}

std::uint32_t StorageBase::push_slot(Entity e, std::uint64_t seq, Tick tick) {
    if (!entities_.empty()) {
        // Append keeps spawn order unless an older entity gains the component.
        for (std::size_t i = entities_.size(); i-- > 0;) {
            if (entities_[i] == Entity::PLACEHOLDER) continue;
            if (seqs_[i] > seq) unsorted_ = true;
            break;
        }
    }
    auto slot = static_cast<std::uint32_t>(entities_.size());
    entities_.push_back(e);
    seqs_.push_back(seq);
    added_.push_back(tick);
    changed_.push_back(tick);
    if (sparse_.size() <= e.index) sparse_.resize(std::size_t{e.index} + 1, 0);
    sparse_[e.index] = slot + 1;
    ++live_;
    return slot;
}

void StorageBase::erase_slot(std::uint32_t slot) {
    Entity e = entities_[slot];
    sparse_[e.index] = 0;
    entities_[slot] = Entity::PLACEHOLDER;
    erase_value(slot);
    --live_;
    ++holes_;
    if (live_ == 0) {
        // Nothing left: start over, keeping the capacity.
        entities_.clear();
        seqs_.clear();
        added_.clear();
        changed_.clear();
        clear_values();
        holes_ = 0;
        unsorted_ = false;
    }
}

void StorageBase::tidy() {
    if (!unsorted_ && holes_ * 4 < entities_.size() + 64) return;
    std::vector<std::uint32_t> order;
    order.reserve(live_);
    for (std::uint32_t i = 0; i < entities_.size(); ++i)
        if (entities_[i] != Entity::PLACEHOLDER) order.push_back(i);
    if (unsorted_) std::sort(order.begin(), order.end(), [&](auto a, auto b) { return seqs_[a] < seqs_[b]; });
    auto permute = [&](auto& v) {
        std::remove_reference_t<decltype(v)> next;
        next.reserve(order.size());
        for (auto i : order) next.push_back(v[i]);
        v = std::move(next);
    };
    permute(entities_);
    permute(seqs_);
    permute(added_);
    permute(changed_);
    reorder_values(order);
    for (std::uint32_t i = 0; i < entities_.size(); ++i) sparse_[entities_[i].index] = i + 1;
    holes_ = 0;
    unsorted_ = false;
}

World::World() = default;

World::~World() {
    // Queued closures first, then components (which may hold on to what
    // resources own, such as asset handles), then resources.
    queue_ = CommandQueue{};
    storages_.clear();
    resources_.clear();
}

Entity World::alloc_entity() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entities_.size());
        entities_.emplace_back();
    }
    auto& meta = entities_[index];
    meta.alive = true;
    meta.seq = next_seq_++;
    ++alive_count_;
    return Entity{index, meta.generation};
}

void World::run_hooks(const std::vector<Hook>& hooks, Entity e) {
    if (hooks.empty()) return;
    if (hook_depth_ >= MAX_HOOK_DEPTH) {
        log::warn(TARGET, "[ECS] hooks nested {} deep on {}; skipped", MAX_HOOK_DEPTH, e);
        return;
    }
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(hook_depth_);
    // A hook may add hooks; copy each before calling it.
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        Hook h = hooks[i];
        h(*this, e);
    }
}

void World::remove_component(StorageBase& s, Entity e) {
    // While e's component is on its way out, asking again (from a hook, or by
    // the hierarchy upkeep below) does nothing.
    auto& busy = s.in_removal_;
    if (std::find(busy.begin(), busy.end(), e) != busy.end()) return;
    busy.push_back(e);
    struct Release {
        std::vector<Entity>& busy;
        Entity e;
        ~Release() { busy.erase(std::find(busy.begin(), busy.end(), e)); }
    } release{busy, e};

    run_hooks(s.on_replace, e);
    run_hooks(s.on_remove, e);
    auto slot = s.find(e);
    if (slot == StorageBase::NONE) return;  // a hook despawned the entity
    if (s.id() == type_id<ChildOf>()) {
        detach_child(e, static_cast<Storage<ChildOf>&>(s).value_at(slot).parent);
        slot = s.find(e);
    } else if (s.id() == type_id<Children>()) {
        // Without Children the children would point at a parent that does
        // not list them; they become roots.
        auto kids = static_cast<Storage<Children>&>(s).value_at(slot).entities_;
        for (auto c : kids) remove<ChildOf>(c);
        slot = s.find(e);
    }
    if (slot == StorageBase::NONE) return;
    s.erase_slot(slot);
    s.removed().write(e);
}

bool World::check_parent(Entity child, Entity parent) const {
    if (!is_alive(parent)) {
        log::warn(TARGET, "[ECS] parent {} of {} does not exist; ChildOf not inserted", parent, child);
        return false;
    }
    if (parent == child) {
        log::warn(TARGET, "[ECS] {} cannot be its own parent", child);
        return false;
    }
    std::size_t steps = 0;
    for (auto cur = this->parent(parent); cur && steps <= alive_count_; cur = this->parent(*cur), ++steps) {
        if (*cur == child) {
            log::warn(TARGET, "[ECS] {} is an ancestor of {}; ChildOf would make a cycle", child, parent);
            return false;
        }
    }
    return true;
}

void World::attach_child(Entity child, Entity parent) {
    auto& s = storage<Children>();
    auto slot = s.find(parent);
    if (slot == StorageBase::NONE) {
        Children c;
        c.entities_.push_back(child);
        s.push(parent, seq_of(parent), tick_, std::move(c));
        run_hooks(s.on_add, parent);
        run_hooks(s.on_insert, parent);
        return;
    }
    s.value_at(slot).entities_.push_back(child);
    s.changed_[slot] = tick_;
}

void World::detach_child(Entity child, Entity parent) {
    auto* s = find_storage<Children>();
    if (!s) return;
    auto slot = s->find(parent);
    if (slot == StorageBase::NONE) return;
    auto& v = s->value_at(slot).entities_;
    v.erase(std::remove(v.begin(), v.end(), child), v.end());
    s->changed_[slot] = tick_;
    // An empty Children goes; while Children itself is being removed this
    // is a no-op and the outer removal finishes it.
    if (v.empty()) remove_component(*s, parent);
}

std::optional<Entity> World::parent(Entity e) const {
    if (auto* c = get<ChildOf>(e)) return c->parent;
    return std::nullopt;
}

std::span<const Entity> World::children(Entity e) const {
    if (auto* c = get<Children>(e)) return c->entities();
    return {};
}

std::vector<Entity> World::ancestors(Entity e) const {
    std::vector<Entity> out;
    // The world refuses cycles; the bound only guards against a bug.
    auto cur = parent(e);
    while (cur && out.size() <= alive_count_) {
        out.push_back(*cur);
        cur = parent(*cur);
    }
    return out;
}

std::vector<Entity> World::descendants(Entity e) const {
    std::vector<Entity> out;
    std::vector<Entity> stack;
    auto push_children = [&](Entity p) {
        auto kids = children(p);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    };
    push_children(e);
    while (!stack.empty() && out.size() <= alive_count_) {
        Entity c = stack.back();
        stack.pop_back();
        out.push_back(c);
        push_children(c);
    }
    return out;
}

bool World::despawn(Entity root) {
    if (!is_alive(root)) return false;
    if (entities_[root.index].despawning) return true;  // a hook of this very despawn asked again
    if (auto p = parent(root)) detach_child(root, *p);
    std::vector<Entity> order = descendants(root);
    order.insert(order.begin(), root);
    // Reverse depth-first order: every child goes before its parent.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Entity e = *it;
        // Gone already, or an outer despawn is finishing it.
        if (!is_alive(e) || entities_[e.index].despawning) continue;
        entities_[e.index].despawning = true;
        for (std::size_t i = 0; i < storages_.size(); ++i) {
            auto* s = storages_[i].get();
            if (s && s->contains(e)) {
                run_hooks(s->on_replace, e);
                run_hooks(s->on_remove, e);
            }
        }
        for (std::size_t i = 0; i < storages_.size(); ++i) {
            auto* s = storages_[i].get();
            if (!s) continue;
            auto slot = s->find(e);
            if (slot == StorageBase::NONE) continue;
            s->erase_slot(slot);
            s->removed().write(e);
        }
        auto& meta = entities_[e.index];
        meta.despawning = false;
        meta.alive = false;
        ++meta.generation;
        --alive_count_;
        free_.push_back(e.index);
    }
    return true;
}

bool World::despawn_descendants(Entity e) {
    if (!is_alive(e)) return false;
    // Copied: each despawn detaches its child from the list.
    auto kids = children(e);
    std::vector<Entity> doomed(kids.begin(), kids.end());
    for (auto c : doomed) despawn(c);
    return true;
}

std::optional<Entity> World::clone_one(Entity e, std::optional<Entity> new_parent) {
    if (!is_alive(e)) return std::nullopt;
    Entity copy = alloc_entity();
    for (std::size_t i = 0; i < storages_.size(); ++i) {
        auto* s = storages_[i].get();
        if (!s || !s->contains(e)) continue;
        if (s->id() == type_id<Children>()) continue;
        if (new_parent && s->id() == type_id<ChildOf>()) continue;
        s->clone_into(e, copy, *this);
    }
    if (new_parent) insert_one(copy, ChildOf{*new_parent});
    return copy;
}

std::optional<Entity> World::clone_entity(Entity e) {
    return clone_one(e, std::nullopt);
}

std::optional<Entity> World::clone_recursive(Entity e) {
    auto root = clone_one(e, std::nullopt);
    if (!root) return root;
    // (source, parent of its copy); depth first so siblings keep their order.
    std::vector<std::pair<Entity, Entity>> stack;
    auto push_children = [&](Entity src, Entity dst) {
        auto kids = children(src);
        std::vector<Entity> copy(kids.begin(), kids.end());
        for (auto it = copy.rbegin(); it != copy.rend(); ++it) stack.emplace_back(*it, dst);
    };
    push_children(e, *root);
    std::size_t budget = alive_count_;
    while (!stack.empty() && budget-- > 0) {
        auto [src, dst_parent] = stack.back();
        stack.pop_back();
        if (auto c = clone_one(src, dst_parent)) push_children(src, *c);
    }
    return root;
}

void World::flush() {
    for (int round = 0; round < MAX_FLUSH_ROUNDS && !queue_.empty(); ++round) {
        CommandQueue q = std::move(queue_);
        queue_ = CommandQueue{};
        q.apply(*this);
    }
    if (!queue_.empty()) {
        log::warn(TARGET, "[ECS] world commands keep queueing more; dropped {} after {} rounds",
                  queue_.size(), MAX_FLUSH_ROUNDS);
        queue_ = CommandQueue{};
    }
}

void World::update_removed_trackers() {
    for (auto& s : storages_)
        if (s) s->removed().update();
}

}  // namespace engine
