/*
 * Changes entities, components and parent links while keeping them consistent with each other,
 * even though user hooks run in the middle of most changes. A parent link is stored twice, as
 * ChildOf on the child and as an entry in the parent's Children, and the two are updated together.
 * Because a hook can add, remove or despawn almost anything, slots and liveness are looked up
 * again after hooks run. Deferred commands wait in a queue that is drained in a bounded number of
 * rounds, and storages can be put back into spawn order after holes or late inserts.
 */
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

// The first caller gets 0 and each later one the next number. Relaxed order is enough, since only
// uniqueness matters and no other data is published through the counter.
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
        // The batch is moved out first, so a command that queues more appends to commands_ and not
        // to the list being walked. Something queued in round 0 runs in round 1.
        auto batch = std::move(commands_);
        commands_.clear();
        for (auto& c : batch) c(&world);
    }
}

StorageBase::StorageBase(std::size_t id, std::string_view name, detail::StorageKind kind,
                         const detail::WorldEntities* world)
    : kind_(kind), world_(world), id_(id), name_(name) {}
StorageBase::~StorageBase() = default;

// Merges two runs into spawn order and drops holes. It relies on the live slots before
// unsorted_from_ being in order already. With sequence numbers 1, hole, 5, 9 and late 3, 7, slot 0
// stays, and the rest is taken from old slots 4, 2, 5, 3, giving 1, 3, 5, 7, 9.
void StorageBase::reorder() {
    const std::size_t n = entities_.size();
    const std::size_t sorted_end = unsorted_from_ == NONE ? n : unsorted_from_;
    const auto seq = [&](std::uint32_t slot) { return seq_at(slot); };
    // The late slots, in spawn order.
    std::vector<std::uint32_t> late;
    for (auto i = static_cast<std::uint32_t>(sorted_end); i < n; ++i)
        if (entities_[i] != Entity::PLACEHOLDER) late.push_back(i);
    std::sort(late.begin(), late.end(), [&](auto a, auto b) { return seq(a) < seq(b); });
    // Slots before the first hole and before the first late slot's place
    // stay where they are; the rest is merged.
    const std::uint64_t first_late = late.empty() ? ~std::uint64_t{0} : seq(late.front());
    std::uint32_t keep = 0;
    while (keep < sorted_end && entities_[keep] != Entity::PLACEHOLDER && seq(keep) < first_late) ++keep;
    std::vector<std::uint32_t> order;
    order.reserve(live_ - keep);
    std::uint32_t i = keep;
    std::size_t j = 0;
    for (;;) {
        while (i < sorted_end && entities_[i] == Entity::PLACEHOLDER) ++i;
        // Testing j first keeps late[j] from being read once the late run is used up.
        if (i < sorted_end && (j == late.size() || seq(i) < seq(late[j]))) {
            order.push_back(i++);
        } else if (j < late.size()) {
            order.push_back(late[j++]);
        } else {
            break;
        }
    }
    // The order holds old slot numbers, so entities and ticks are copied out before the arrays are
    // cut and refilled.
    std::vector<Entity> ents(order.size());
    std::vector<detail::SlotTicks> ticks(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        ents[k] = entities_[order[k]];
        ticks[k] = ticks_[order[k]];
    }
    gather_values(keep, order.data(), order.size());
    entities_.truncate(keep);
    ticks_.truncate(keep);
    for (std::size_t k = 0; k < order.size(); ++k) {
        entities_.push_back(ents[k]);
        ticks_.push_back(ticks[k]);
        // Entries hold the slot plus one: with keep = 1 and k = 0 the entity sits in slot 1 and
        // its entry is 2. Slots below keep did not move, so their entries stay valid.
        sparse_[ents[k].index] = static_cast<std::uint32_t>(keep + k + 1);
    }
    holes_ = 0;
    unsorted_from_ = NONE;
}

World::World() = default;

std::vector<std::string> World::resource_type_names() const {
    std::vector<std::string> names;
    for (const auto& box : resources_)
        if (box) names.emplace_back(box->type_name());
    std::sort(names.begin(), names.end());
    return names;
}

// Replacing the queue destroys waiting commands without running them.
World::~World() {
    // Queued closures first, then components (which may hold on to what
    // resources own, such as asset handles), then resources.
    queue_ = CommandQueue{};
    storages_.clear();
    resources_.clear();
}

// May return an empty pointer for the caller to fill. Growing moves the pointers, so a reference
// returned earlier can dangle, while the storages themselves stay where they are.
std::unique_ptr<StorageBase>& World::storage_slot(std::size_t id) {
    if (storages_.size() <= id) storages_.resize(id + 1);
    return storages_[id];
}

bool World::insert_child_of(Entity e, ChildOf component) {
    if (!check_parent(e, component.parent)) return false;
    auto& s = storage<ChildOf>();
    auto slot = s.find(e);
    if (slot != StorageBase::NONE && !s.on_replace.empty()) {
        run_hooks_now(s.on_replace, e);
        // The hooks may have despawned either entity or changed the hierarchy so that this link
        // would now close a cycle, so both checks are repeated.
        if (!is_alive(e) || !check_parent(e, component.parent)) return false;
        slot = s.find(e);  // a replace hook may have removed it
    }
    if (slot != StorageBase::NONE) {
        // Same parent: the child keeps its place among its siblings, the changed tick stays as it
        // was and no insert hooks run.
        if (s.value_at(slot).parent == component.parent) return true;
        detach_child(e, s.value_at(slot).parent);
        slot = s.find(e);  // hooks of the old parent's Children may have run
    }
    if (slot != StorageBase::NONE) {
        // ChildOf is written before the parent's list, so Children hooks started by attach_child
        // already see the new parent. The insert hooks come last, when both sides have been
        // updated.
        s.replace(slot, component);
        s.ticks_[slot].changed = tick_;
        attach_child(e, component.parent);
        run_hooks(s.on_insert, e);
        return true;
    }
    s.push(e, tick_, component);
    attach_child(e, component.parent);
    run_hooks(s.on_add, e);
    run_hooks(s.on_insert, e);
    return true;
}

// The list may grow during the loop. The size is read again each time, so hooks added meanwhile
// run in this pass too, and the copy outlives a reallocation of the list.
void World::run_hooks_now(const std::vector<Hook>& hooks, Entity e) {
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

// Hooks run while the component is still stored, so they can read it. Only then is it unlinked
// from the hierarchy, erased and recorded as removed. The slot is searched again after each step
// that can run hooks.
void World::remove_component(StorageBase& s, Entity e) {
    // While e's component is on its way out, asking again (from a hook, or by
    // the hierarchy upkeep below) does nothing.
    auto& busy = s.in_removal_;
    if (std::find(busy.begin(), busy.end(), e) != busy.end()) return;
    busy.push_back(e);
    // Clears the busy mark on every way out, including the early returns and exceptions.
    struct Release {
        std::vector<Entity>& busy;
        Entity e;
        ~Release() { busy.erase(std::find(busy.begin(), busy.end(), e)); }
    } release{busy, e};

    run_hooks(s.on_replace, e);
    run_hooks(s.on_remove, e);
    auto slot = s.find(e);
    if (slot == StorageBase::NONE) return;  // a hook despawned the entity
    if (s.kind_ == detail::StorageKind::ChildOf) {
        detach_child(e, static_cast<Storage<ChildOf>&>(s).value_at(slot).parent);
        slot = s.find(e);
    } else if (s.kind_ == detail::StorageKind::Children) {
        // Without Children the children would point at a parent that does
        // not list them; they become roots.
        auto kids = static_cast<Storage<Children>&>(s).value_at(slot).entities_;
        // Walks a copy, because detaching a child erases it from the live list.
        for (auto c : kids) remove<ChildOf>(c);
        slot = s.find(e);
    }
    if (slot == StorageBase::NONE) return;
    s.erase_slot(slot);
    s.record_removal(e);
}

// Walks up from the proposed parent looking for the child. If A is the parent of B and B of C,
// making C the parent of A visits B, then A, and is refused.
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

// Touches only the parent's side; the caller writes ChildOf. The first child creates Children and
// runs its hooks, while later ones are appended and only mark it changed. Duplicates are not
// looked for, so a child must be detached from its old parent first.
void World::attach_child(Entity child, Entity parent) {
    auto& s = storage<Children>();
    auto slot = s.find(parent);
    if (slot == StorageBase::NONE) {
        Children c;
        c.entities_.push_back(child);
        s.push(parent, tick_, std::move(c));
        run_hooks(s.on_add, parent);
        run_hooks(s.on_insert, parent);
        return;
    }
    s.value_at(slot).entities_.push_back(child);
    s.ticks_[slot].changed = tick_;
}

// Leaves the child's own ChildOf alone, which the caller replaces or erases. The remaining
// siblings keep their order. It can run hooks when the list becomes empty, so slots found before
// the call may be stale.
void World::detach_child(Entity child, Entity parent) {
    auto* s = find_storage<Children>();
    if (!s) return;
    auto slot = s->find(parent);
    if (slot == StorageBase::NONE) return;
    auto& v = s->value_at(slot).entities_;
    v.erase(std::remove(v.begin(), v.end(), child), v.end());
    s->ticks_[slot].changed = tick_;
    // An empty Children goes; while Children itself is being removed this
    // is a no-op and the outer removal finishes it.
    if (v.empty()) remove_component(*s, parent);
}

std::optional<Entity> World::parent(Entity e) const {
    if (auto* c = get<ChildOf>(e)) return c->parent;
    return std::nullopt;
}

// The span points into the stored list, so code that changes the hierarchy while walking it needs
// its own copy.
std::span<const Entity> World::children(Entity e) const {
    if (auto* c = get<Children>(e)) return c->entities();
    return {};
}

// Nearest parent first, root last; empty for an entity without a parent.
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

// Parents come before their children, and e itself is left out. Children are pushed in reverse so
// that the first is popped first: if e has A and B, and A has C, the result is A, C, B.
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
    if (entities_.records[root.index].despawning) return true;  // a hook of this very despawn asked again
    // Only the root is unlinked, since the lists inside the subtree go with their owners. This can
    // run hooks, so the descendants are collected afterwards.
    if (auto p = parent(root)) detach_child(root, *p);
    std::vector<Entity> order = descendants(root);
    order.insert(order.begin(), root);
    // Reverse depth-first order: every child goes before its parent.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Entity e = *it;
        // Gone already, or an outer despawn is finishing it.
        auto& records = entities_.records;
        if (!is_alive(e) || records[e.index].despawning) continue;
        records[e.index].despawning = true;
        // Indexed, because a hook may add a storage and make storages_ grow. All hooks for e run
        // before the second loop erases anything, so each can still read its other components.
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
            s->record_removal(e);
        }
        // Looked up again by index, as hooks may have spawned entities and moved the records.
        auto& meta = entities_.records[e.index];
        meta.despawning = false;
        meta.alive = false;
        ++meta.generation;
        --alive_count_;
        free_.push_back(e.index);
    }
    return true;
}

// Despawning the direct children is enough, as each takes its own subtree along. Returns true even
// when there are none.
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
        // A copied list would name the children of the original, whose ChildOf still points at e.
        if (s->kind_ == detail::StorageKind::Children) continue;
        if (new_parent && s->kind_ == detail::StorageKind::ChildOf) continue;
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
    // Each descendant is alive, so this covers the whole tree, yet the loop still ends if hooks
    // keep adding children to the source.
    std::size_t budget = alive_count_;
    while (!stack.empty() && budget-- > 0) {
        auto [src, dst_parent] = stack.back();
        stack.pop_back();
        // If a source has died meanwhile, its subtree is skipped.
        if (auto c = clone_one(src, dst_parent)) push_children(src, *c);
    }
    return root;
}

void World::flush() {
    for (int round = 0; round < MAX_FLUSH_ROUNDS && !queue_.empty(); ++round) {
        // Commands that queue on the world while q runs land in the fresh queue_ and wait for the
        // next round. Those added to q itself are handled inside apply.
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

// Empty pointers are ids that storage_slot grew past without a storage being made.
void World::update_removed_trackers() {
    for (auto& s : storages_)
        if (s) s->removed().update();
}

void World::drop_storage_holes() {
    for (auto& s : storages_)
        if (s) s->drop_holes();
}

}  // namespace engine
