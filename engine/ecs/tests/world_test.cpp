/*
 * Exercises the public surface of the entity world: entities and their components, queries, change
 * ticks, resources, parent and child links, hooks, queued commands, removal records and messages.
 * Each test builds its own World or message buffer, so nothing carries over from one test to the
 * next. A typical test spawns a few small components, changes them, then reads them back through
 * get or a query and compares values and walk order. Tests of change detection pass explicit tick
 * windows, because what counts as added or changed depends on them. Component changes made through
 * Commands show only after the queue is applied to the world.
 */
#include "engine/ecs/ecs.hpp"

#include "engine/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using engine::Entity;
using engine::World;

struct Pos {
    int x = 0;
    // Equality lets a stored value be compared whole, as the stream-of-arrivals test does.
    bool operator==(const Pos&) const = default;
};
struct Vel {
    int v = 0;
};
// Tag and Other carry no data, so the tests only ask whether an entity holds them.
struct Tag {};
struct Other {};

// Collects the matches in the order the query yields them and never sorts, so ElementsAre on the
// result checks the walk order as well as the membership.
template <class... Items>
std::vector<Entity> entities_of(World& w) {
    std::vector<Entity> out;
    for (auto item : engine::query<Entity, Items...>(w)) {
        // A filter adds nothing to the item: with only With<Tag> the query yields a bare Entity,
        // while with const Pos& it yields a tuple whose first element is the Entity. Both shapes
        // have to compile here.
        if constexpr (std::is_same_v<decltype(item), Entity>)
            out.push_back(item);
        else
            out.push_back(std::get<0>(item));
    }
    return out;
}

TEST(Entities, StaleIdNeverReachesTheReusedSlot) {
    World w;
    Entity a = w.spawn(Pos{1});
    ASSERT_TRUE(w.despawn(a));
    Entity b = w.spawn(Pos{2});
    // The equal index proves the slot was really reused; without that the checks below would not
    // test stale ids at all. Only the generation then tells a from b.
    EXPECT_EQ(a.index, b.index);
    EXPECT_NE(a, b);
    EXPECT_FALSE(w.is_alive(a));
    EXPECT_EQ(w.get<Pos>(a), nullptr);
    // Writes through the stale id must be refused too, or they would land on b, which now lives in
    // the same slot.
    EXPECT_FALSE(w.insert(a, Vel{1}));
    EXPECT_FALSE(w.despawn(a));
    EXPECT_EQ(w.get<Pos>(b)->x, 2);
    EXPECT_EQ(fmt::format("{}", b), b.to_string());
    EXPECT_EQ(b.to_string(), fmt::format("{}v{}", b.index, b.generation));
}

TEST(Components, InsertReplacesAndRemoveReportsPresence) {
    World w;
    Entity e = w.spawn(Pos{1});
    // Insert succeeds whether or not the component is there: Pos goes from 1 to 5 and Vel is new.
    EXPECT_TRUE(w.insert(e, Pos{5}, Vel{2}));
    EXPECT_EQ(w.get<Pos>(e)->x, 5);
    EXPECT_TRUE(w.remove<Vel>(e));
    // The second removal finds nothing and says so, while the entity itself and its Pos stay.
    EXPECT_FALSE(w.remove<Vel>(e));
    EXPECT_FALSE(w.has<Vel>(e));
    EXPECT_TRUE(w.has<Pos>(e));
}

TEST(Components, MoveOnlyComponentsWork) {
    World w;
    Entity e = w.spawn(std::make_unique<int>(7));
    Entity f = w.spawn(std::make_unique<int>(8));
    w.despawn(e);
    // get gives a pointer to the stored unique_ptr, hence two dereferences. The value of f must
    // survive the removal of the one stored before it.
    EXPECT_EQ(**w.get<std::unique_ptr<int>>(f), 8);
    // A move-only component is left out of a clone rather than failing it.
    auto c = w.clone_entity(f);
    // The clone is still made, though the only component of its source could not be copied.
    ASSERT_TRUE(c);
    EXPECT_FALSE(w.has<std::unique_ptr<int>>(*c));
}

TEST(Components, ValuesSurviveGrowthPastLargeBlocks) {
    // Enough entities that every array of the storages outgrows small blocks,
    // moves to huge-page blocks and the largest (the ticks, 16 bytes a slot)
    // is moved again while in one.
    constexpr int N = 150000;
    World w;
    std::vector<Entity> es;
    for (int i = 0; i < N; ++i) es.push_back(w.spawn(Pos{i}, std::to_string(i)));
    // Takes the string from indices 0, 3, 6 and so on, 50,000 of the 150,000, which leaves holes
    // all through the string storage but none in that of Pos.
    for (int i = 0; i < N; i += 3) w.remove<std::string>(es[static_cast<std::size_t>(i)]);
    int n = 0;
    for (auto [e, p, text] : engine::query<Entity, const Pos&, const std::string&>(w)) {
        // Pos::x is the index the entity was spawned with, so it ties the three items together: a
        // text or id that slipped by one slot fails at once.
        ASSERT_EQ(text, std::to_string(p.x));
        ASSERT_EQ(e, es[static_cast<std::size_t>(p.x)]);
        ++n;
    }
    EXPECT_EQ(n, N - N / 3);
    EXPECT_EQ(w.get<Pos>(es.back())->x, N - 1);
}

TEST(Components, SpawnBatchGivesEachEntityItsComponentsInSpawnOrder) {
    // Despawned ids are reused first; a batch larger than the free list
    // takes fresh ones, and moves values that are not plain bytes too.
    for (const int before : {0, 3, 70000}) {
        World w;
        std::vector<Entity> older;
        for (int i = 0; i < before; ++i) older.push_back(w.spawn(Pos{-1}));
        // Frees every second id, starting with the first. With 3 older entities, 0 and 2 go and
        // one stays, which is the older.size() / 2 counted below; with 70,000, half stay.
        for (std::size_t i = 0; i < older.size(); i += 2) w.despawn(older[i]);
        const auto batch = w.spawn_batch(100000, [](std::size_t i) {
            return std::tuple{Pos{static_cast<int>(i)}, std::to_string(i)};
        });
        ASSERT_EQ(batch.size(), 100000u) << before;
        int n = 0;
        // The older entities hold no string, so this walk sees the batch alone and n doubles as
        // the index within it.
        for (auto [e, p, text] : engine::query<Entity, const Pos&, const std::string&>(w)) {
            // Reused ids have scattered indices, yet the walk must follow the order of the batch
            // and not that of the slots.
            ASSERT_EQ(e, batch[static_cast<std::size_t>(n)]) << before;
            ASSERT_EQ(p.x, n);
            ASSERT_EQ(text, std::to_string(n));
            ++n;
        }
        EXPECT_EQ(n, 100000) << before;
        EXPECT_EQ(w.entity_count(), 100000u + older.size() / 2) << before;
    }
}

TEST(Query, FiltersAndOptionalItems) {
    World w;
    Entity a = w.spawn(Pos{1}, Vel{10});
    Entity b = w.spawn(Pos{2}, Tag{});
    Entity c = w.spawn(Pos{3}, Vel{30}, Tag{});
    Entity d = w.spawn(Vel{40}, Other{});

    EXPECT_THAT(entities_of<const Pos&>(w), testing::ElementsAre(a, b, c));
    EXPECT_THAT((entities_of<const Pos&, engine::With<Tag>>(w)), testing::ElementsAre(b, c));
    EXPECT_THAT((entities_of<const Pos&, engine::Without<Tag>>(w)), testing::ElementsAre(a));
    // Both terms must hold: a has Vel but neither Tag nor Other, and b has Tag but no Vel. That
    // leaves c through Tag and d through Other.
    EXPECT_THAT((entities_of<engine::With<Vel>, engine::Or<engine::With<Tag>, engine::With<Other>>>(w)),
                testing::ElementsAre(c, d));

    std::vector<int> seen;
    for (auto [e, p, v] : engine::query<Entity, const Pos&, engine::Opt<const Vel&>>(w)) {
        (void)e;
        // Packs both values into one number, with -1 for a missing Vel: a gives 1 * 100 + 10 =
        // 110, b gives 200 - 1 = 199 and c gives 330. The entity d has no Pos and never appears.
        seen.push_back(p.x * 100 + (v ? v->v : -1));
    }
    EXPECT_THAT(seen, testing::ElementsAre(110, 199, 330));

    auto q = engine::query<const Pos&, engine::With<Tag>>(w);
    ASSERT_TRUE(q.get(b));
    EXPECT_EQ((*q.get(b))->x, 2);
    // Lookup by id applies the filter as well as the data terms: a has Pos but no Tag, and d has
    // neither.
    EXPECT_FALSE(q.get(a));
    EXPECT_FALSE(q.get(d));
    EXPECT_EQ(q.count(), 2u);
}

TEST(Query, DisjointMutableQueriesAndOptionalWrites) {
    World w;
    Entity tagged = w.spawn(Pos{1}, Tag{});
    Entity plain = w.spawn(Pos{2}, Vel{0});
    engine::Tick t = w.increment_change_tick();
    const engine::QueryTicks run{t - 1, t};  // a system that last ran when the entities were spawned
    // Two queries may both write Pos at the same time because With<Tag> and Without<Tag> can never
    // match the same entity.
    auto with_tag = engine::query<engine::Mut<Pos>, engine::With<Tag>>(w, run);
    auto without_tag =
        engine::query<engine::Mut<Pos>, engine::Opt<engine::Mut<Vel>>, engine::Without<Tag>>(w, run);
    for (auto p : with_tag) p.write().x += 10;
    for (auto [p, v] : without_tag) {
        p.write().x += 20;
        // The optional term does not narrow the query, so v has to be tested before it is used.
        if (v) v.write().v = 5;
    }
    EXPECT_EQ(w.get<Pos>(tagged)->x, 11);
    EXPECT_EQ(w.get<Pos>(plain)->x, 22);
    EXPECT_EQ(w.get<Vel>(plain)->v, 5);
    std::vector<Entity> changed;
    // The same window is used again: the Vel was added at t - 1, which is not after the last run,
    // so only the write in the loop above can make plain match.
    for (auto [e, v] : engine::query<Entity, const Vel&, engine::Changed<Vel>>(w, run)) changed.push_back(e);
    EXPECT_THAT(changed, testing::ElementsAre(plain));
}

TEST(Query, CompactingAStorageKeepsEachValueWithItsEntity) {
    // Holes from despawns and an older entity joining late make the next
    // query compact and re-sort the storage; move-only values must survive.
    World w;
    std::vector<Entity> es;
    for (int i = 0; i < 200; ++i) es.push_back(w.spawn(std::make_unique<int>(i)));
    // Leaves the 100 odd entities, with a hole before each of them in the storage.
    for (int i = 0; i < 200; i += 2) w.despawn(es[i]);
    Entity late = w.spawn();
    // The oldest survivor gives up its value and gets it back after late has joined, so the order
    // of arrival in the storage no longer matches the spawn order.
    Entity early = es[1];
    w.remove<std::unique_ptr<int>>(early);
    w.insert(late, std::make_unique<int>(-1));
    w.insert(early, std::make_unique<int>(1001));
    std::vector<int> seen;
    for (auto [e, v] : engine::query<Entity, const std::unique_ptr<int>&>(w)) {
        // The value names its owner: negative means late, 1001 means early, and anything else is
        // an index into es. 1001 lies beyond the 200 indices, so it cannot be mistaken for one.
        EXPECT_EQ(e, *v < 0 ? late : (*v == 1001 ? early : es[static_cast<std::size_t>(*v)]));
        seen.push_back(*v);
    }
    // 100 odd entities and late make 101. The oldest, es[1], leads with its new value 1001, es[3]
    // follows, and late closes the walk although it joined the storage before es[1] came back.
    ASSERT_EQ(seen.size(), 101u);
    EXPECT_EQ(seen.front(), 1001);
    EXPECT_EQ(seen[1], 3);
    EXPECT_EQ(seen.back(), -1);
}

TEST(Components, AStreamOfArrivalsKeepsAStorageNoQueryWalksAsLargeAsWhatLives) {
    // Each frame the oldest of a hundred goes and a new one comes; no query
    // walks the storage, so only the frame boundary drops its holes.
    World w;
    std::vector<Entity> live;
    for (int i = 0; i < 100; ++i) live.push_back(w.spawn(Pos{i}));
    for (int i = 100; i < 10100; ++i) {
        w.despawn(live.front());
        // Erasing from the front keeps live in spawn order, which the last check compares with the
        // walk.
        live.erase(live.begin());
        live.push_back(w.spawn(Pos{i}));
        w.drop_storage_holes();
    }
    EXPECT_EQ(w.storage<Pos>().size(), 100u);
    // The bound is 264 slots for 100 live values. Were holes never dropped, the 10,000 arrivals
    // after the first hundred would push the count far past it.
    EXPECT_LE(w.storage<Pos>().slot_count(), 2 * 100u + 64u);
    // The last arrival had i = 10099, so the hundred still alive carry 10000 to 10099 in order.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(*w.get<Pos>(live[static_cast<std::size_t>(i)]), Pos{10000 + i});
    EXPECT_EQ(entities_of<const Pos&>(w), live) << "spawn order holds";
}

TEST(Query, OrAloneWalksTheUnionInSpawnOrder) {
    World w;
    Entity a = w.spawn(Vel{1});
    Entity b = w.spawn(Tag{});
    Entity both = w.spawn(Tag{}, Vel{2});
    Entity neither = w.spawn(Pos{});
    Entity c = w.spawn(Other{});
    w.insert(a, Other{});  // an older entity joining a storage late keeps its place
    w.despawn(b);
    Entity reused = w.spawn(Tag{});  // takes b's slot but comes last
    using Q = engine::Query<Entity, engine::Opt<const Vel&>, engine::Or<engine::With<Tag>, engine::With<Other>>>;
    // Builds the query by hand from its state and a tick window whose last run is 0, instead of
    // through the query helper.
    auto q = Q(Q::init_state(w), {0, w.change_tick()});
    std::vector<Entity> seen;
    for (auto [e, v] : q) seen.push_back(e);
    // The entity a joined Other after c did but was spawned first, so it leads. Both sits in the
    // Tag storage and must appear once.
    EXPECT_THAT(seen, testing::ElementsAre(a, both, c, reused));
    EXPECT_TRUE(q.contains(both));
    EXPECT_FALSE(q.contains(neither));
    // The slot of b holds a Tag again, now owned by reused, so the query must tell the generations
    // apart and not just find the index.
    EXPECT_FALSE(q.contains(b));
    auto got = q.get(both);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<1>(*got)->v, 2);
    // Filters of different kinds mix inside Or: a matches only through its added Vel, reused only
    // through Tag, and c, which holds just Other, drops out.
    EXPECT_THAT((entities_of<engine::Or<engine::With<Tag>, engine::Added<Vel>>>(w)),
                testing::ElementsAre(a, both, reused));
}

// Random churn against a plain model: after each step a query walks every
// holder in spawn order with its own value, whichever slots moved. Runs with
// a value moved as bytes and one that owns memory.
template <class V>
void churn_against_model(V (*make)(int), int (*read)(const V&)) {
    World w;
    // What the world should hold for one live entity; an empty value stands for an entity without
    // the component.
    struct Live {
        Entity e;
        std::optional<int> value;  // the component, when held
    };
    std::vector<Live> model;  // in spawn order
    // A fixed seed makes each run take the same steps, so a failure at a given step can be
    // reproduced.
    std::uint32_t rng = 12345;
    auto next = [&](std::uint32_t n) {
        // The unsigned arithmetic wraps modulo 2^32, as a linear congruential generator wants. Its
        // low bits repeat after short periods, so the lowest eight are shifted out before the
        // remainder is taken; n must not be zero.
        rng = rng * 1664525u + 1013904223u;
        return (rng >> 8) % n;
    };
    for (int step = 0; step < 4000; ++step) {
        const auto op = next(10);
        // Of ten outcomes, 0 and 1 spawn, 2 to 5 insert, 6 to 8 remove and 9 despawns. An empty
        // model forces a spawn, which also keeps next from being called with zero below.
        if (op < 2 || model.empty()) {
            const int v = step;
            if (next(2)) {
                model.push_back({w.spawn(make(v)), v});
            } else {
                // A bare entity holds its place in spawn order and may get its component much
                // later, which is what makes a storage fall out of order.
                model.push_back({w.spawn(), std::nullopt});
            }
        } else {
            auto& m = model[next(static_cast<std::uint32_t>(model.size()))];
            if (op < 6) {
                // Inserting on an older entity lands out of order.
                ASSERT_TRUE(w.insert(m.e, make(step)));
                m.value = step;
            } else if (op < 9) {
                // Removal is tried on entities without the component too, and its result must
                // agree with the model.
                EXPECT_EQ(w.remove<V>(m.e), m.value.has_value());
                m.value.reset();
            } else {
                ASSERT_TRUE(w.despawn(m.e));
                // The index is worked out from the address of m, which is valid because nothing
                // has changed the vector since m was taken. Erasing in place, rather than swapping
                // with the last, keeps the model in spawn order.
                model.erase(model.begin() + (&m - model.data()));
            }
        }
        // Compares at steps 0, 7, 14 and so on, so several changes pile up between two walks and
        // the query meets more than one hole or late arrival at once.
        if (step % 7 != 0) continue;
        std::vector<std::pair<Entity, int>> want, got;
        for (const auto& m : model)
            if (m.value) want.emplace_back(m.e, *m.value);
        for (auto [e, v] : engine::query<Entity, const V&>(w)) got.emplace_back(e, read(v));
        ASSERT_EQ(got, want) << "after step " << step;
        // Lookup by id must agree as well, including for entities that hold nothing, after the
        // walk may have moved slots.
        for (const auto& m : model) {
            const V* v = w.get<V>(m.e);
            ASSERT_EQ(v != nullptr, m.value.has_value());
            if (v) {
                ASSERT_EQ(read(*v), *m.value);
            }
        }
    }
}

TEST(Query, SpawnOrderHoldsThroughRandomChurn) {
    // Lambdas without captures convert to the plain function pointers that make and read ask for.
    churn_against_model<Pos>([](int v) { return Pos{v}; }, [](const Pos& p) { return p.x; });
    churn_against_model<std::unique_ptr<int>>([](int v) { return std::make_unique<int>(v); },
                                              [](const std::unique_ptr<int>& p) { return *p; });
}

TEST(Resources, InsertIfAbsentKeepsWhatIsThere) {
    World w;
    EXPECT_EQ(w.insert_resource_if_absent(5), 5);
    // The call hands back the resource in place, so the offered 7 is dropped and 5 returned.
    EXPECT_EQ(w.insert_resource_if_absent(7), 5);
    engine::CommandQueue q;
    engine::Commands cmd(w, q);
    cmd.insert_resource_if_absent(std::string("first"));
    cmd.insert_resource_if_absent(std::string("second"));
    // Both commands run here, in order; the second finds "first" already there and must leave it.
    q.apply(w);
    EXPECT_EQ(*w.get_resource<std::string>(), "first");
}

TEST(Query, SingleNeedsExactlyOneMatch) {
    World w;
    EXPECT_EQ(engine::query<const Pos&>(w).single().error(), engine::QuerySingleError::NoEntities);
    Entity a = w.spawn(Pos{4});
    auto one = engine::query<Entity, const Pos&>(w).single();
    ASSERT_TRUE(one);
    EXPECT_EQ(std::get<0>(*one), a);
    EXPECT_EQ(std::get<1>(*one).x, 4);
    // A second match turns the same query from a value into an error, and a different one from
    // that of the empty world.
    w.spawn(Pos{5});
    EXPECT_EQ(engine::query<const Pos&>(w).single().error(), engine::QuerySingleError::MultipleEntities);
}

TEST(Query, IteratesInSpawnOrderWhateverTheInsertOrder) {
    World w;
    std::vector<Entity> es;
    for (int i = 0; i < 6; ++i) es.push_back(w.spawn(Vel{i}));
    // Components arrive in reverse, with a removal leaving a hole.
    for (int i = 5; i >= 0; --i) w.insert(es[i], Pos{i});
    w.remove<Pos>(es[2]);
    w.despawn(es[4]);
    Entity later = w.spawn(Pos{9});  // reuses the despawned slot but is newest
    // es[2] has lost its Pos and es[4] is gone; the rest follow their spawn order although the
    // components arrived in reverse.
    EXPECT_THAT(entities_of<const Pos&>(w), testing::ElementsAre(es[0], es[1], es[3], es[5], later));
    // The walk is driven by the smaller storage; order must not depend on it.
    EXPECT_THAT((entities_of<const Pos&, const Vel&>(w)), testing::ElementsAre(es[0], es[1], es[3], es[5]));
}

TEST(ChangeDetection, AddedAndChangedAgainstLastRun) {
    World w;
    Entity a = w.spawn(Pos{1});
    engine::Tick first = w.change_tick();
    // Separates the spawn ticks of a and b, so that a window starting at first can tell them
    // apart.
    w.increment_change_tick();
    Entity b = w.spawn(Pos{2});
    engine::Tick t = w.increment_change_tick();

    // Pairs a chosen last run with the same current tick t, so the queries below differ only in
    // how far back they look.
    auto since = [&](engine::Tick last) { return engine::QueryTicks{last, t}; };
    EXPECT_THAT(entities_of<engine::Added<Pos>>(w), testing::ElementsAre(a, b));  // a first run sees all
    std::vector<Entity> added;
    for (auto [e, p] : engine::query<Entity, const Pos&, engine::Added<Pos>>(w, since(first)))
        added.push_back(e);
    // The entity a was added at the very tick of the last run, which no longer counts as new; b
    // came after it.
    EXPECT_THAT(added, testing::ElementsAre(b));

    // Reading through Mut does not mark; writing does; set_if_neq only on a difference.
    for (auto [e, p] : engine::query<Entity, engine::Mut<Pos>>(w, since(t))) {
        if (e == a) {
            EXPECT_EQ(p.get().x, 1);
        }
        if (e == b) {
            // The stored value is already Pos{2}, so nothing is written and the call reports
            // false.
            EXPECT_FALSE(p.set_if_neq(Pos{2}));
        }
    }
    std::vector<Entity> changed;
    for (auto [e, p] : engine::query<Entity, const Pos&, engine::Changed<Pos>>(w, since(t)))
        changed.push_back(e);
    EXPECT_TRUE(changed.empty());

    engine::Tick t2 = w.increment_change_tick();
    // Both entities are visited through Mut, but only a is written, at tick t2.
    for (auto [e, p] : engine::query<Entity, engine::Mut<Pos>>(w, {t, t2}))
        if (e == a) p.write().x = 10;
    changed.clear();
    // The window runs from t to t2 + 1, as for a later system that last ran at t, so the write at
    // t2 falls inside it.
    for (auto [e, p] : engine::query<Entity, const Pos&, engine::Changed<Pos>>(w, {t, t2 + 1}))
        changed.push_back(e);
    EXPECT_THAT(changed, testing::ElementsAre(a));
}

TEST(Resources, InsertReplaceAndTicks) {
    World w;
    EXPECT_EQ(w.get_resource<int>(), nullptr);
    w.insert_resource(5);
    auto* box = w.resource_box(engine::type_id<int>());
    engine::Tick added = box->added;
    // Without a step of the tick the replacement would carry the same tick as the insertion, and
    // changed could not be greater than added.
    w.increment_change_tick();
    w.insert_resource(6);
    box = w.resource_box(engine::type_id<int>());
    EXPECT_EQ(*w.get_resource<int>(), 6);
    EXPECT_EQ(box->added, added);  // a replacement is a change, not a new addition
    EXPECT_GT(box->changed, added);
    EXPECT_EQ(w.init_resource<int>(), 6);  // init never overwrites
    // Removal hands back the value it took out; the second removal below has nothing to return.
    EXPECT_EQ(w.remove_resource<int>(), 6);
    EXPECT_FALSE(w.contains_resource<int>());
    EXPECT_FALSE(w.remove_resource<int>());
}

TEST(Hierarchy, ChildrenKeepOrderAndFollowReparenting) {
    World w;
    Entity p = w.spawn(Tag{});
    Entity q = w.spawn(Tag{});
    Entity c1 = w.spawn(engine::ChildOf{p});
    Entity c2 = w.spawn(engine::ChildOf{p});
    Entity c3 = w.spawn(engine::ChildOf{p});
    EXPECT_THAT(w.children(p), testing::ElementsAre(c1, c2, c3));
    w.set_parent(c2, q);
    EXPECT_THAT(w.children(p), testing::ElementsAre(c1, c3));
    EXPECT_THAT(w.children(q), testing::ElementsAre(c2));
    int children_removed = 0;
    w.on_remove<engine::Children>([&](World&, Entity) { ++children_removed; });
    w.remove_parent(c2);
    // c2 was the last child of q, so q loses the Children component altogether, which fires the
    // removal hook once.
    EXPECT_FALSE(w.has<engine::Children>(q));
    EXPECT_EQ(children_removed, 1);
    // Removing Children makes its children roots, and tells hooks once.
    w.remove<engine::Children>(p);
    EXPECT_EQ(children_removed, 2);
    EXPECT_EQ(w.parent(c1), std::nullopt);
    EXPECT_EQ(w.parent(c3), std::nullopt);
    w.set_parent(c1, p);
    EXPECT_EQ(w.parent(c2), std::nullopt);
    EXPECT_EQ(w.parent(c1), p);
}

TEST(Hierarchy, RefusesCyclesAndMissingParents) {
    engine::log::Capture cap;
    World w;
    Entity a = w.spawn(Tag{});
    Entity b = w.spawn(engine::ChildOf{a});
    Entity c = w.spawn(engine::ChildOf{b});
    // The chain is a, b, c from the top, so putting a under c would close a loop.
    EXPECT_FALSE(w.set_parent(a, c));
    EXPECT_FALSE(w.set_parent(a, a));
    Entity gone = w.spawn(Tag{});
    w.despawn(gone);
    EXPECT_FALSE(w.set_parent(a, gone));
    EXPECT_EQ(w.parent(a), std::nullopt);
    // Ancestors come nearest first, and the refused calls have left the chain as it was.
    EXPECT_THAT(w.ancestors(c), testing::ElementsAre(b, a));
    // One logged line for each refusal: the loop, the entity as its own parent, and the dead
    // parent.
    EXPECT_EQ(cap.count_containing("[ECS]"), 3u);
}

TEST(Hierarchy, DespawnTakesTheWholeSubtreeOnly) {
    World w;
    Entity root = w.spawn(Tag{});
    Entity mid = w.spawn(engine::ChildOf{root});
    Entity leaf = w.spawn(engine::ChildOf{mid});
    Entity sibling = w.spawn(engine::ChildOf{root});
    // Depth first: leaf comes before sibling. Breadth first would give mid, sibling, leaf.
    EXPECT_THAT(w.descendants(root), testing::ElementsAre(mid, leaf, sibling));
    w.despawn(mid);
    EXPECT_FALSE(w.is_alive(mid));
    EXPECT_FALSE(w.is_alive(leaf));
    EXPECT_TRUE(w.is_alive(sibling));
    EXPECT_THAT(w.children(root), testing::ElementsAre(sibling));
    w.despawn(root);
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Hierarchy, DespawnDescendantsKeepsTheEntity) {
    World w;
    engine::CommandQueue q;
    engine::Commands cmd(w, q);
    Entity root = w.spawn(Tag{});
    Entity mid = w.spawn(engine::ChildOf{root});
    Entity leaf = w.spawn(engine::ChildOf{mid});
    Entity other = w.spawn(Tag{});
    // The chain goes on after the descendants are gone because root itself survives, so the Pos
    // still lands on it.
    cmd.entity(root).despawn_descendants().insert(Pos{1});
    // The entity holds Tag but no Vel; the missing one must not keep the other from being removed.
    cmd.entity(other).try_remove<Tag, Vel>();
    q.apply(w);
    EXPECT_TRUE(w.is_alive(root));
    EXPECT_FALSE(w.is_alive(mid));
    EXPECT_FALSE(w.is_alive(leaf));
    EXPECT_TRUE(w.children(root).empty());
    EXPECT_FALSE(w.has<engine::Children>(root));
    EXPECT_TRUE(w.has<Pos>(root));
    EXPECT_FALSE(w.has<Tag>(other));
    EXPECT_EQ(w.entity_count(), 2u);
}

TEST(Hierarchy, DeepChainsNeitherRecurseNorLeak) {
    World w;
    Entity root = w.spawn(Tag{});
    Entity cur = root;
    // Each entity becomes the child of the one before, giving a single chain 5,000 levels deep.
    // One call per level would use up stack in proportion.
    for (int i = 0; i < 5000; ++i) cur = w.spawn(engine::ChildOf{cur});
    EXPECT_EQ(w.descendants(root).size(), 5000u);
    auto copy = w.clone_recursive(root);
    ASSERT_TRUE(copy);
    EXPECT_EQ(w.descendants(*copy).size(), 5000u);
    w.despawn(root);
    // Root has no parent, so its copy is a separate tree and has to be despawned by itself.
    w.despawn(*copy);
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Hierarchy, CloneRecursiveCopiesComponentsAndShape) {
    World w;
    Entity parent = w.spawn(Tag{});
    Entity root = w.spawn(Pos{1}, engine::ChildOf{parent});
    Entity a = w.spawn(Pos{2}, engine::ChildOf{root});
    w.spawn(Pos{3}, engine::ChildOf{a});
    w.spawn(Vel{4}, engine::ChildOf{root});

    auto copy = w.clone_recursive(root);
    ASSERT_TRUE(copy);
    EXPECT_EQ(w.parent(*copy), parent);  // the copy joins the same parent
    EXPECT_THAT(w.children(parent), testing::ElementsAre(root, *copy));
    auto kids = w.children(*copy);
    ASSERT_EQ(kids.size(), 2u);
    // The copied children keep the order of the originals: the copy of a with Pos 2 first, then
    // the one with Vel 4.
    EXPECT_EQ(w.get<Pos>(kids[0])->x, 2);
    EXPECT_EQ(w.get<Vel>(kids[1])->v, 4);
    ASSERT_EQ(w.children(kids[0]).size(), 1u);
    EXPECT_EQ(w.get<Pos>(w.children(kids[0])[0])->x, 3);
    // The original subtree is untouched.
    EXPECT_EQ(w.children(root).size(), 2u);
    EXPECT_EQ(w.children(a).size(), 1u);
    // A default Entity names nothing alive here, so there is no copy to return.
    EXPECT_FALSE(w.clone_recursive(Entity{}));
}

TEST(Hooks, AddInsertRemoveFireWithTheComponentInPlace) {
    World w;
    std::vector<std::string> log;
    w.on_add<Pos>([&](World& world, Entity) {
        log.push_back("add");
        (void)world;
    });
    w.on_insert<Pos>(
        [&](World& world, Entity e) { log.push_back("insert " + std::to_string(world.get<Pos>(e)->x)); });
    w.on_remove<Pos>(
        [&](World& world, Entity e) { log.push_back("remove " + std::to_string(world.get<Pos>(e)->x)); });
    Entity e = w.spawn(Pos{1});
    w.insert(e, Pos{2});
    w.remove<Pos>(e);
    w.insert(e, Pos{3});
    w.despawn(e);
    // A first insertion fires add and then insert, while a replacement fires insert alone. The
    // remove hook still reads the old value, so it must run before the component is destroyed.
    // After a removal the next insertion counts as an add again, and despawning fires remove as
    // well.
    EXPECT_THAT(
        log, testing::ElementsAre("add", "insert 1", "insert 2", "remove 2", "add", "insert 3", "remove 3"));
}

TEST(Hooks, MayChangeTheWorldWhileItChanges) {
    World w;
    // A hook that despawns the entity being changed must not leave the world broken.
    w.on_add<Vel>([](World& world, Entity e) { world.despawn(e); });
    Entity e = w.spawn(Pos{1}, Vel{1}, Tag{});
    EXPECT_FALSE(w.is_alive(e));
    // The Pos that came in the same spawn must have gone with the entity, not stay behind in its
    // storage.
    EXPECT_EQ(engine::query<const Pos&>(w).count(), 0u);
    // Removing the component from inside its own removal hook must not call the hook without end,
    // nor take the component out twice.
    w.on_remove<Pos>([](World& world, Entity e2) { world.remove<Pos>(e2); });
    Entity f = w.spawn(Pos{2});
    w.despawn(f);
    EXPECT_EQ(w.entity_count(), 0u);
}

TEST(Commands, AppliedInQueueOrderWithIdsKnownAtOnce) {
    World w;
    engine::CommandQueue q;
    engine::Commands cmd(w, q);
    Entity e = cmd.spawn(Pos{1}).id();
    // The id is taken at once, so the entity is alive but empty and later commands can refer to it
    // before anything is applied.
    EXPECT_TRUE(w.is_alive(e));
    EXPECT_FALSE(w.has<Pos>(e));  // deferred
    // These follow the queued spawn, so Pos{2} replaces Pos{1}, and the Vel is inserted only to be
    // removed again.
    cmd.entity(e).insert(Pos{2}).insert(Vel{3}).remove<Vel>();
    cmd.queue([e](World& world) { world.insert(e, Tag{}); });
    // Declared outside the callback so that the id is still at hand after the queue has been
    // applied.
    Entity child{};
    cmd.entity(e).with_children([&](engine::ChildSpawner& s) { child = s.spawn(Vel{7}).id(); });
    cmd.insert_resource(std::string("hi"));
    q.apply(w);
    EXPECT_EQ(w.get<Pos>(e)->x, 2);
    EXPECT_FALSE(w.has<Vel>(e));
    EXPECT_TRUE(w.has<Tag>(e));
    EXPECT_EQ(w.parent(child), e);
    EXPECT_EQ(*w.get_resource<std::string>(), "hi");
}

TEST(Commands, MissingEntitiesWarnUnlessSilent) {
    struct Case {
        const char* name;
        void (*act)(engine::EntityCommands&);
        std::size_t warnings;
    };
    const Case cases[] = {
        {"insert", [](engine::EntityCommands& c) { c.insert(Pos{1}); }, 1},
        {"try_insert", [](engine::EntityCommands& c) { c.try_insert(Pos{1}); }, 0},
        {"remove", [](engine::EntityCommands& c) { c.remove<Pos>(); }, 1},
        {"despawn", [](engine::EntityCommands& c) { c.despawn(); }, 1},
        {"try_despawn", [](engine::EntityCommands& c) { c.try_despawn(); }, 0},
        {"try_remove", [](engine::EntityCommands& c) { c.try_remove<Pos, Vel>(); }, 0},
        {"despawn_descendants", [](engine::EntityCommands& c) { c.despawn_descendants(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Entity gone = w.spawn(Pos{1});
        w.despawn(gone);
        // Capturing starts after the despawn, so that only what the command itself logs is
        // counted.
        engine::log::Capture cap;
        engine::CommandQueue q;
        engine::Commands cmd(w, q);
        auto ec = cmd.entity(gone);
        c.act(ec);
        q.apply(w);
        // Counts the log lines that hold the text of the id, so a warning must also name the
        // entity it concerns.
        EXPECT_EQ(cap.count_containing(gone.to_string()), c.warnings);
    }
}

TEST(Commands, SelfRequeueingCommandsStop) {
    // Each run pushes another copy of itself, so a loop that simply ran until the queue was empty
    // would never finish.
    struct Requeue {
        engine::CommandQueue* q;
        void operator()(World&) const { q->push(Requeue{q}); }
    };
    engine::log::Capture cap;
    World w;
    engine::CommandQueue q;
    q.push(Requeue{&q});
    q.apply(w);
    // Giving up must also drop what is still queued, and must warn once rather than once for each
    // round.
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(cap.count_containing("keep queueing"), 1u);
}

// A component that, like a counted handle, refers to a resource's storage.
struct Counted {
    int* live = nullptr;
    explicit Counted(int* l) : live(l) { ++*live; }
    // Takes the pointer and leaves null behind, so each live value is counted once however often a
    // storage moves it. Were the pointer kept, the destructor of the moved-from object would count
    // down too.
    Counted(Counted&& o) noexcept : live(std::exchange(o.live, nullptr)) {}
    // Without assignment, a storage has to move such values by constructing anew and destroying
    // the old one.
    Counted& operator=(Counted&&) = delete;
    ~Counted() {
        if (live) --*live;
    }
};

TEST(World, ComponentsDieBeforeResources) {
    auto w = std::make_unique<World>();
    // The reference points into the resource itself, so each component writes to the resource's
    // memory when it dies.
    int& live = w->insert_resource<int>(0);
    w->spawn(Counted{&live});
    w->spawn(Counted{&live});
    // The temporaries passed to spawn have been moved from and destroyed by now without changing
    // the count.
    EXPECT_EQ(live, 2);
    w.reset();  // ASan reports a use after free if resources went first
}

TEST(Removed, DespawnAndRemoveAreTrackedForTwoFrames) {
    World w;
    // Must come before the removals, since a world on its own records none for a type that was not
    // asked for.
    w.track_removed<Pos>();
    Entity a = w.spawn(Pos{1});
    Entity b = w.spawn(Pos{2});
    w.remove<Pos>(a);
    w.despawn(b);
    std::uint64_t cursor = 0;
    std::vector<Entity> seen;
    for (Entity e : engine::MessageCursorRange<Entity>(&w.storage<Pos>().removed(), &cursor))
        seen.push_back(e);
    // A despawn is recorded like a plain removal, in the order in which they happened.
    EXPECT_THAT(seen, testing::ElementsAre(a, b));
    std::uint64_t late = 0;
    w.update_removed_trackers();
    // This cursor starts late, after one turnover, and still finds both entries; the second
    // turnover drops them.
    EXPECT_EQ(engine::MessageCursorRange<Entity>(&w.storage<Pos>().removed(), &late).len(), 2u);
    w.update_removed_trackers();
    EXPECT_EQ(engine::MessageCursorRange<Entity>(&w.storage<Pos>().removed(), &late).len(), 0u);
}

TEST(Removed, NothingPilesUpWithoutAReader) {
    // A world no app turns over keeps no record nobody asked for.
    World w;
    for (int i = 0; i < 1000; ++i) w.despawn(w.spawn(Pos{i}, Vel{i}));
    EXPECT_TRUE(w.storage<Pos>().removed().is_empty());
    w.track_removed<Vel>();
    // Both components die together, but only Vel is tracked, which shows that tracking is set for
    // each type by itself.
    w.despawn(w.spawn(Pos{1}, Vel{1}));
    EXPECT_TRUE(w.storage<Pos>().removed().is_empty());
    EXPECT_EQ(w.storage<Vel>().removed().len(), 1u);
    // An owner that turns the trackers over every frame gets every removal.
    w.record_all_removals();
    w.despawn(w.spawn(Pos{2}));
    EXPECT_EQ(w.storage<Pos>().removed().len(), 1u);
}

TEST(Messages, LiveTwoUpdatesAndCursorsAreIndependent) {
    engine::Messages<int> m;
    std::uint64_t r1 = 0, r2 = 0;
    m.write(1);
    m.write(2);
    {
        engine::MessageCursorRange<int> range(&m, &r1);
        for (int v : range) {
            EXPECT_EQ(v, 1);
            // Only message 1 has been taken, so the next range on r1 must start at 2 and neither
            // skip nor repeat one.
            break;  // stops partway
        }
    }
    // One update keeps 1 and 2 readable beside the newer 3, so r2, which has read nothing, still
    // gets all three.
    m.update();
    m.write(3);
    std::vector<int> a, b;
    for (int v : engine::MessageCursorRange<int>(&m, &r1)) a.push_back(v);
    for (int v : engine::MessageCursorRange<int>(&m, &r2)) b.push_back(v);
    EXPECT_THAT(a, testing::ElementsAre(2, 3));
    EXPECT_THAT(b, testing::ElementsAre(1, 2, 3));
    m.update();
    // Message 3 was written after the first update, so it takes both of these to drop it; a new
    // cursor then finds nothing.
    m.update();
    std::uint64_t r3 = 0;
    EXPECT_TRUE(engine::MessageCursorRange<int>(&m, &r3).is_empty());
    EXPECT_EQ(m.at(0), nullptr);

    // A reader whose buffer was replaced by a fresh one neither loops nor reads past the end.
    engine::Messages<int> fresh;
    // r1 has read three messages from the other buffer and so stands past the single one here.
    fresh.write(9);
    std::vector<int> c;
    for (int v : engine::MessageCursorRange<int>(&fresh, &r1)) c.push_back(v);
    EXPECT_TRUE(c.empty());
    fresh.write(10);
    for (int v : engine::MessageCursorRange<int>(&fresh, &r1)) c.push_back(v);
    // The empty read above must have brought r1 back to the end of this buffer; left where it was,
    // it would have missed the 10.
    EXPECT_THAT(c, testing::ElementsAre(10));
}

}  // namespace
