/*
 * Exercises the asset store through its public calls and checks both the returned values and the
 * queued events. Handle drops reach a store only through update(), and events leave it only
 * through drain_events(), so the order of these two calls decides what a test sees. A drain in the
 * middle of a test discards what was queued so far, which keeps later expectations short. Each
 * test builds its own stores, so slot numbers start at 0.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/assets/assets.hpp"

namespace {

using engine::AssetEventKind;
using engine::AssetId;
using engine::Assets;
using engine::Handle;

struct Mesh {
    std::string name;
};

using K = AssetEventKind;

// One scenario on a store: steps act on the asset added first (handle slot 0
// and its copies), then the events drained at the end are compared by kind.
enum class Step { CloneHandle, DropHandle, Get, GetMut, Remove, Reinsert, Update, Drain };
// The expected events are those since the last Drain step. The initial add comes before the steps,
// so its Added event is expected unless a Drain discards it.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
    std::vector<K> events;
    bool present_at_end;
};

TEST(Assets, EventScenarios) {
    const Scenario cases[] = {
        {"add", {}, {K::Added}, true},
        {"reads never mark changed", {Step::Get, Step::Get}, {K::Added}, true},
        {"writes mark once per drain", {Step::GetMut, Step::GetMut}, {K::Added, K::Modified}, true},
        {"a write after a drain marks again", {Step::GetMut, Step::Drain, Step::GetMut}, {K::Modified}, true},
        {"last handle dropped waits for update", {Step::DropHandle}, {K::Added}, true},
        {"last handle dropped frees at update", {Step::DropHandle, Step::Update}, {K::Added, K::Unused, K::Removed}, false},
        {"a copy keeps it alive",
         {Step::CloneHandle, Step::DropHandle, Step::Update},
         {K::Added},
         true},
        {"remove while held, then drop",
         {Step::Remove, Step::DropHandle, Step::Update},
         {K::Added, K::Removed, K::Unused},
         false},
        {"refill a held slot",
         {Step::Remove, Step::Reinsert, Step::Reinsert},
         {K::Added, K::Removed, K::Added, K::Modified},
         true},
        {"removed asset cannot be written", {Step::Remove, Step::GetMut, Step::Remove}, {K::Added, K::Removed}, false},
    };
    for (const auto& c : cases) {
        Assets<Mesh> assets;
        std::vector<Handle<Mesh>> handles{assets.add(Mesh{"rock"})};
        // Taken before the steps run, because DropHandle can leave the vector empty while later
        // steps and checks still need the id.
        const AssetId<Mesh> id = handles[0].id();
        std::vector<engine::AssetEvent<Mesh>> events;
        for (const Step step : c.steps) {
            switch (step) {
                case Step::CloneHandle: handles.push_back(handles[0]); break;
                // Drops the oldest handle. After a CloneHandle the copy moves to the front and the
                // count goes from 2 to 1; without one the count reaches 0 and the index is queued
                // for the next update().
                case Step::DropHandle: handles.erase(handles.begin()); break;
                case Step::Get: ASSERT_NE(assets.get(id), nullptr) << c.name; break;
                case Step::GetMut:
                    // After a Remove step get_mut() returns null and queues no event.
                    if (Mesh* m = assets.get_mut(id)) m->name += "!";
                    break;
                case Step::Remove: (void)assets.remove(id); break;
                // Works only while a handle holds the slot. The first insert after Remove fills an
                // empty slot and queues Added; a second one replaces the value and queues
                // Modified.
                case Step::Reinsert: ASSERT_TRUE(assets.insert(id, Mesh{"again"}).has_value()) << c.name; break;
                case Step::Update: assets.update(); break;
                // Draining also clears the slot's queued flag, which lets a later GetMut queue
                // Modified again.
                case Step::Drain: (void)assets.drain_events(); break;
            }
        }
        std::vector<K> kinds;
        for (const auto& e : assets.drain_events()) {
            EXPECT_EQ(e.id, id) << c.name;
            kinds.push_back(e.kind);
        }
        EXPECT_EQ(kinds, c.events) << c.name;
        EXPECT_EQ(assets.contains(id), c.present_at_end) << c.name;
        EXPECT_EQ(assets.len(), c.present_at_end ? 1u : 0u) << c.name;
        EXPECT_TRUE(assets.drain_events().empty()) << c.name;
    }
}

TEST(Assets, FreedSlotIsReusedUnderANewGeneration) {
    Assets<Mesh> assets;
    AssetId<Mesh> old_id;
    {
        auto h = assets.add(Mesh{"old"});
        old_id = h.id();
    }
    // Releases slot 0, raising its generation from 0 to 1 and putting it on the free list. Without
    // this call the next add would open slot 1 instead.
    assets.update();
    auto fresh = assets.add(Mesh{"new"});
    ASSERT_TRUE(fresh.id().index() && old_id.index());
    EXPECT_EQ(fresh.id().index()->index, old_id.index()->index);
    EXPECT_NE(fresh.id(), old_id);
    EXPECT_EQ(assets.get(old_id), nullptr) << "an old id never names the newer asset";
    EXPECT_EQ(assets.get_mut(old_id), nullptr);
    EXPECT_FALSE(assets.remove(old_id).has_value());
    EXPECT_EQ(assets.get(fresh)->name, "new");

    // Inserting under ids the store does not hold fails cleanly.
    struct Case {
        AssetId<Mesh> id;
        engine::AssetErrorKind kind;
    };
    // The store has one slot. The old id has a valid index but generation 0 against the current 1,
    // so it is stale; index 57 lies past the end, so it is invalid.
    const Case cases[] = {
        {old_id, engine::AssetErrorKind::StaleGeneration},
        {AssetId<Mesh>(engine::AssetIndex{57, 0}), engine::AssetErrorKind::InvalidIndex},
    };
    for (const auto& c : cases) {
        const auto r = assets.insert(c.id, Mesh{"x"});
        ASSERT_FALSE(r.has_value()) << c.id.to_string();
        EXPECT_EQ(r.error().kind(), c.kind) << c.id.to_string();
        EXPECT_FALSE(r.error().message().empty());
    }
    EXPECT_EQ(assets.len(), 1u);
}

TEST(Assets, FixedHandlesLiveUntilRemoved) {
    const auto logo = Handle<Mesh>::fixed(0x1234u);
    // Shares the low word with logo and differs only in the high one, so both words must take part
    // in the comparison.
    const auto other = Handle<Mesh>::fixed(engine::AssetUuid{0x1, 0x1234});
    EXPECT_FALSE(logo.is_strong());
    EXPECT_NE(logo.id(), other.id());
    EXPECT_EQ(logo, Handle<Mesh>::fixed(0x1234u));

    Assets<Mesh> assets;
    ASSERT_TRUE(assets.insert(logo, Mesh{"logo"}).has_value());
    ASSERT_TRUE(assets.insert(other, Mesh{"other"}).has_value());
    ASSERT_TRUE(assets.insert(logo, Mesh{"logo 2"}).has_value());
    // Fixed handles never enter the drop queue, so this frees nothing.
    assets.update();
    EXPECT_EQ(assets.get(logo)->name, "logo 2");
    EXPECT_FALSE(assets.contains(Handle<Mesh>().id())) << "nothing under the default id";
    const auto removed = assets.remove(logo);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->name, "logo 2");
    EXPECT_FALSE(assets.contains(logo));

    const std::vector<engine::AssetEvent<Mesh>> expected = {
        {K::Added, logo.id()}, {K::Added, other.id()}, {K::Modified, logo.id()}, {K::Removed, logo.id()}};
    EXPECT_EQ(assets.drain_events(), expected);
    EXPECT_EQ(assets.ids(), std::vector<AssetId<Mesh>>{other.id()});
}

TEST(Assets, IterationWalksStoredAssetsInIdOrder) {
    Assets<Mesh> assets;
    EXPECT_TRUE(assets.begin() == assets.end());
    const auto fixed = Handle<Mesh>::fixed(7u);
    // Inserted first but expected last, since iteration walks the slots before the uuid map.
    ASSERT_TRUE(assets.insert(fixed, Mesh{"fixed"}).has_value());
    auto a = assets.add(Mesh{"a"});
    auto gone = assets.add(Mesh{"gone"});
    auto b = assets.add(Mesh{"b"});
    auto empty = assets.reserve_handle();  // a slot without a value is skipped
    // The handle still holds slot 1, so the slot stays in use without a value. Iteration then
    // meets a in slot 0, b in slot 2, and skips slots 1 and 3.
    assets.remove(gone);
    std::vector<std::pair<AssetId<Mesh>, std::string>> seen;
    for (auto [id, mesh] : assets) seen.emplace_back(id, mesh.name);
    const std::vector<std::pair<AssetId<Mesh>, std::string>> expected = {
        {a.id(), "a"}, {b.id(), "b"}, {fixed.id(), "fixed"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(assets.ids(), (std::vector<AssetId<Mesh>>{a.id(), b.id(), fixed.id()}));
}

TEST(Assets, ReservedSlotsAndExtraStrongHandles) {
    Assets<Mesh> assets;
    auto reserved = assets.reserve_handle();
    const auto id = reserved.id();
    EXPECT_FALSE(assets.contains(id));
    EXPECT_TRUE(assets.drain_events().empty()) << "a reservation is not an asset yet";
    ASSERT_TRUE(assets.insert(id, Mesh{"shader"}).has_value());

    auto extra = assets.get_strong_handle(id);
    ASSERT_TRUE(extra.has_value());
    EXPECT_TRUE(extra->is_strong());
    reserved = Handle<Mesh>();  // the extra handle alone keeps it
    assets.update();
    EXPECT_TRUE(assets.contains(id));
    EXPECT_FALSE(assets.get_strong_handle(Handle<Mesh>::fixed(1u)).has_value());

    extra.reset();
    // The slot keeps only a weak reference to the shared handle, so this fails as soon as the last
    // handle goes, even though the value stays until update().
    EXPECT_FALSE(assets.get_strong_handle(id).has_value()) << "no handle left to share";
    assets.update();
    EXPECT_FALSE(assets.contains(id));

    // A reservation dropped unfilled is only unused.
    { auto unfilled = assets.reserve_handle(); }
    (void)assets.drain_events();
    // The preceding drain cleared the shader's events, but the unfilled drop is still waiting in
    // the drop queue. The slot has no value, so no Removed follows Unused.
    assets.update();
    const auto events = assets.drain_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, K::Unused);
}

TEST(AssetId, MapKeysAndText) {
    Assets<Mesh> assets;
    const auto a = assets.add(Mesh{"a"});
    const auto b = assets.add(Mesh{"b"});
    const auto f = Handle<Mesh>::fixed(engine::AssetUuid{0x0123456789abcdefULL, 0xfedcba9876543210ULL});

    std::unordered_map<AssetId<Mesh>, int> hashed;
    std::map<AssetId<Mesh>, int> ordered;
    // Filled in the reverse of the expected order, so the ordered map has to do the sorting.
    for (const AssetId<Mesh> id : {f.id(), b.id(), a.id()}) {
        hashed[id] = 1;
        ordered[id] = 1;
    }
    hashed[a.as_weak()] += 1;  // a weak copy is the same key
    EXPECT_EQ(hashed.size(), 3u);
    EXPECT_EQ(hashed.at(a.id()), 2);
    // Indexed ids first, in slot order, then uuids.
    std::vector<AssetId<Mesh>> keys;
    for (const auto& [id, _] : ordered) keys.push_back(id);
    EXPECT_EQ(keys, (std::vector<AssetId<Mesh>>{a.id(), b.id(), f.id()}));

    EXPECT_EQ(f.id().to_string(), "AssetId(uuid 01234567-89ab-cdef-fedc-ba9876543210)");
    EXPECT_EQ(b.id().to_string(), "AssetId(index 1, generation 0)");
    EXPECT_FALSE(a.as_weak().is_strong());
}

TEST(Assets, HandlesDroppedOnOtherThreads) {
    Assets<Mesh> assets;
    std::vector<Handle<Mesh>> handles;
    for (int i = 0; i < 64; ++i) handles.push_back(assets.add(Mesh{std::to_string(i)}));
    (void)assets.drain_events();
    std::thread worker([moved = std::move(handles)]() mutable { moved.clear(); });
    // The join guarantees that all 64 drops are queued before update() takes them.
    worker.join();
    assets.update();
    EXPECT_TRUE(assets.is_empty());
    EXPECT_EQ(assets.drain_events().size(), 128u) << "Unused and Removed for each";

    // Handles that outlive their store drop harmlessly.
    Handle<Mesh> survivor;
    {
        Assets<Mesh> short_lived;
        // The survivor is declared outside the block and outlives both stores. Its shared state
        // co-owns the drop queue, so its last drop still has a queue to push to.
        survivor = short_lived.add(Mesh{"s"});
        Assets<Mesh> moved_to = std::move(short_lived);
        // The move took the drop queue along, so this add creates a new one for the moved-from
        // store.
        auto again = short_lived.add(Mesh{"after move"});  // a moved-from store still works
        short_lived.update();
    }
}

}  // namespace
