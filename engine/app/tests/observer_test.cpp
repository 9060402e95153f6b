/*
 * Checks how observers react to triggered events: which ones run for an entity or a global
 * trigger, in what order, and what happens when an observer despawns its target, triggers again or
 * adds another observer. Observers append to a Trace resource that the fixture creates for each
 * test. Events are sent either through Commands, by way of with_commands, or directly on the world
 * with engine::trigger.
 */
#include "engine/engine.hpp"

#include "engine/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Entity;

struct Trace {
    std::vector<std::string> lines;
};
struct Hit {
    int damage = 0;
};
struct Echo {
    int depth = 0;
};
struct Spawned {};

void note(engine::ResMut<Trace>& t, std::string line) {
    t.write().lines.push_back(std::move(line));
}

struct ObserverApp : ::testing::Test {
    engine::App app;
    engine::World& w() { return app.world(); }
    std::vector<std::string> lines() { return w().get_resource<Trace>()->lines; }
    // Runs `f(Commands&)` as a one-off system, with its commands applied.
    template <class F>
    void with_commands(F f) {
        // The system captures f by reference, which is fine because it runs on the next line and
        // is destroyed before f is.
        auto system = engine::make_system([&](engine::Commands c) { f(c); });
        engine::run_system(*system, w());
    }
    void SetUp() override { app.init_resource<Trace>(); }
};

TEST_F(ObserverApp, EntityObserversSeeTheirEntityGlobalOnesSeeAll) {
    Entity a = w().spawn();
    Entity b = w().spawn();
    with_commands([&](engine::Commands& c) {
        c.entity(a).observe([](engine::Trigger<Hit> hit, engine::ResMut<Trace> t, engine::Commands cmd) {
            // PLACEHOLDER as target marks a global trigger. This observer is bound to a, so
            // "aimed" is expected.
            note(t, fmt::format("a took {} ({})", hit->damage, hit.target() == Entity::PLACEHOLDER ? "global" : "aimed"));
            cmd.spawn(Spawned{});
        });
        c.entity(b).observe([](engine::Trigger<Hit> hit, engine::ResMut<Trace> t) {
            note(t, fmt::format("b took {}", hit.event().damage));
        });
    });
    app.add_observer([](engine::Trigger<Hit> hit, engine::ResMut<Trace> t) {
        note(t, fmt::format("someone took {}", hit->damage));
    });
    with_commands([&](engine::Commands& c) {
        c.trigger(Hit{3}, a);
        c.entity(b).trigger(Hit{4});
        c.trigger(Hit{5});  // global: no entity observer matches
    });
    // The entity's own observer runs before the global one, although both react to the same
    // trigger. Hit{5} has no target and reaches just the global one.
    EXPECT_THAT(lines(), testing::ElementsAre("a took 3 (aimed)", "someone took 3", "b took 4", "someone took 4",
                                              "someone took 5"));
    // The observer's commands were applied when it ran.
    EXPECT_EQ(engine::query<const Spawned&>(w()).count(), 1u);
}

TEST_F(ObserverApp, DespawnDropsTheEntityObserversEvenFromInsideOne) {
    engine::log::Capture cap;
    Entity a = w().spawn();
    Entity b = w().spawn();
    // a's observer despawns a while it runs; b's stays.
    engine::observe(w(), a, [](engine::Trigger<Hit> hit, engine::ResMut<Trace> t, engine::Commands cmd) {
        note(t, "a");
        cmd.entity(hit.target()).despawn();
    });
    engine::observe(w(), a, [](engine::Trigger<Hit>, engine::ResMut<Trace> t) { note(t, "a again"); });
    engine::observe(w(), b, [](engine::Trigger<Hit>, engine::ResMut<Trace> t) { note(t, "b"); });
    auto& registry = engine::detail::observer_registry(w());
    EXPECT_EQ(registry.count(engine::type_id<Hit>()), 3u);

    // The first observer despawns a, so the second one on a must not run for this very trigger: "a
    // again" never appears. Both registrations go, taking the count from 3 to 1.
    engine::trigger(w(), Hit{1}, a);
    EXPECT_FALSE(w().is_alive(a));
    EXPECT_EQ(registry.count(engine::type_id<Hit>()), 1u);
    with_commands([&](engine::Commands& c) {
        c.trigger(Hit{1}, a);  // gone: a warning, nothing runs
        c.trigger(Hit{1}, b);
    });
    // A reused slot does not inherit the observers of its former entity.
    Entity reused = w().spawn();
    // Without the same slot index the check below would prove nothing about reuse.
    ASSERT_EQ(reused.index, a.index);
    engine::trigger(w(), Hit{1}, reused);
    EXPECT_THAT(lines(), testing::ElementsAre("a", "b"));
    EXPECT_EQ(cap.count_containing("trigger on missing entity"), 1u);
}

TEST_F(ObserverApp, NestedTriggersRunAndEndlessOnesStop) {
    engine::log::Capture cap;
    Entity e = w().spawn();
    // Each Echo triggers the next one on the same entity: without a bound this
    // would never end.
    engine::observe(w(), e, [](engine::Trigger<Echo> echo, engine::World& world) {
        world.get_resource_mut<Trace>()->lines.push_back(std::to_string(echo->depth));
        engine::trigger(world, Echo{echo->depth + 1}, echo.target());
    });
    engine::trigger(w(), Echo{0}, e);
    // Depths 0 to 63 run, which makes 64 lines. The trigger for depth 64 is refused with a single
    // warning.
    EXPECT_EQ(lines().size(), 64u);
    EXPECT_EQ(lines().back(), "63");
    EXPECT_EQ(cap.count_containing("triggers nested 64 deep"), 1u);

    // An observer added while its event runs waits for the next trigger.
    w().get_resource_mut<Trace>()->lines.clear();
    engine::observe(w(), e, [](engine::Trigger<Hit> hit, engine::World& world) {
        world.get_resource_mut<Trace>()->lines.push_back("hit");
        engine::observe(world, hit.target(), [](engine::Trigger<Hit>, engine::ResMut<Trace> t) { note(t, "late"); });
    });
    engine::trigger(w(), Hit{}, e);
    engine::trigger(w(), Hit{}, e);
    // The first trigger records "hit" and adds a late observer that does not run yet. The second
    // records "hit", adds another, and runs the one from before, hence a single "late".
    EXPECT_THAT(lines(), testing::ElementsAre("hit", "hit", "late"));
}

}  // namespace
