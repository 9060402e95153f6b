/*
 * Builds small apps, steps them one update() at a time and compares what their systems did with an
 * expected list. Most systems append a string to the Trace resource, and the trace() helper copies
 * those strings out afterwards, so run order, skipped systems and change marks can be checked as
 * one ordered list. Memory across frames sits in Local parameters and in the app's own resources,
 * so nothing carries over from one app to the next. The error and name checks compare qualified
 * function names, so renaming or moving a system here also changes the expected strings.
 */
#include "engine/engine.hpp"

#include "engine/app/core_plugins.hpp"
#include "engine/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// Systems live in a named namespace: their names come from the symbol table.
namespace app_test {

using engine::Entity;

// Tests put it in the app before the first update, because a system whose resource is missing is
// skipped with a warning and would record nothing.
struct Trace {
    std::vector<std::string> lines;
};
// Plays two roles: a component on entities in the query tests, and a resource whose mere presence
// opens a condition in the Conditions tests. Marker and Ping double up in the same way.
struct Pos {
    int x = 0;
};
struct Marker {};
struct Ping {
    int n = 0;
};
// Login comes first, so it is the value-initialized state and the one init_state starts in. Game
// is 1, which is the number exit_login prints.
enum class Screen { Login, Game, Credits };

// The four sys_ functions stay separate instead of sharing one body, since ordering targets are
// matched by function and the error messages quote the function's name.
void sys_a(engine::ResMut<Trace> t) {
    t.write().lines.push_back("a");
}
void sys_b(engine::ResMut<Trace> t) {
    t.write().lines.push_back("b");
}
void sys_c(engine::ResMut<Trace> t) {
    t.write().lines.push_back("c");
}
void sys_d(engine::ResMut<Trace> t) {
    t.write().lines.push_back("d");
}

// The string carried by the unexpected value appears after "failed: " in the warning, just as the
// what() text of the exception below does.
engine::Result fails_with_error() {
    return std::unexpected(std::string("disk on fire"));
}
void throws() {
    throw std::runtime_error("thrown here");
}

// Spawning goes through Commands, so the entity does not exist until the commands are applied. The
// chain test depends on that happening before the next link runs.
void spawn_marked(engine::Commands cmd) {
    cmd.spawn(Pos{1}, Marker{});
}
// Counts entities that have both Pos and Marker, which is the pair spawn_marked gives its entity.
void count_marked(engine::Query<const Pos&, engine::With<Marker>> q, engine::ResMut<Trace> t) {
    t.write().lines.push_back("marked " + std::to_string(q.count()));
}

// The empty body is deliberate: the required Res<Ping> parameter alone decides whether the system
// runs or is skipped.
void needs_ping_count(engine::Res<Ping>) {}

// The local starts at 0 and is incremented before use, so run 1 writes ping 1, run 2 writes ping
// 2, and the number tells which frame a message came from.
void write_ping(engine::MessageWriter<Ping> w, engine::Local<int> n) {
    w.write(Ping{++*n});
}
void read_ping(engine::MessageReader<Ping> r, engine::ResMut<Trace> t) {
    for (const auto& p : r.read()) t.write().lines.push_back("ping " + std::to_string(p.n));
}
// Writes pings 1, 2 and 3 on its first run and nothing later, so no fresh messages can mask the
// expiry of the unread one.
void write_three_once(engine::MessageWriter<Ping> w, engine::Local<bool> done) {
    if (*done) return;
    *done = true;
    for (int i = 1; i <= 3; ++i) w.write(Ping{i});
}
// next() moves this system's cursor by one message, leaving the rest of the batch unread for later
// runs.
void read_one_ping(engine::MessageReader<Ping> r, engine::ResMut<Trace> t) {
    if (const auto* p = r.next()) t.write().lines.push_back("one " + std::to_string(p->n));
}

// Records one line per run even when nothing happened, so a quiet frame shows up as an empty
// string. Removals print the entity index because the component's value is no longer there to
// read.
void track_pos(engine::Query<Entity, const Pos&, engine::Added<Pos>> added,
               engine::Query<Entity, const Pos&, engine::Changed<Pos>> changed,
               engine::RemovedComponents<Pos> removed, engine::ResMut<Trace> t) {
    std::string line;
    for (auto [e, p] : added) line += fmt::format("+{} ", p.x);
    for (auto [e, p] : changed) line += fmt::format("~{} ", p.x);
    for (Entity e : removed.read()) line += fmt::format("-{} ", e.index);
    t.write().lines.push_back(line);
}

// Looks at the first entity and writes only if x is 1. Once 1 has become 11 the test fails on
// later runs, so there is a single change mark; the read through get() adds none.
void bump_first(engine::Query<engine::Mut<Pos>> q) {
    for (auto p : q) {
        if (p.get().x == 1) p.write().x = 11;
        break;
    }
}

// A struct of parameters that a system takes as one argument. Its Local belongs to the system
// using the bundle, not to the struct type, so two systems built from bundled count separately.
struct Counters {
    engine::ResMut<Trace> trace;
    engine::Local<int> runs;
    engine::Query<const Pos&> positions;
};
void bundled(Counters c) {
    ++*c.runs;
    c.trace.write().lines.push_back(fmt::format("run {} with {}", *c.runs, c.positions.count()));
}

// Only files a request. The state itself changes when the following frame runs its transition.
void go_to_game(engine::ResMut<engine::NextState<Screen>> next) {
    next.write().set(Screen::Game);
}
void enter_login(engine::Commands cmd, engine::ResMut<Trace> t) {
    t.write().lines.push_back("enter login");
    // The Pos sits on a child with no DespawnOnExit of its own, so finding 0 pos in enter_game
    // proves the despawn reached the children too.
    cmd.spawn(Marker{}, engine::DespawnOnExit<Screen>{Screen::Login})
        .with_children([](engine::ChildSpawner& s) { s.spawn(Pos{5}); });
    // One of these two pings must go and one must stay: entering Game removes ping 1, while ping 2
    // waits for Credits, which this test never enters.
    cmd.spawn(Ping{1}, engine::DespawnOnEnter<Screen>{Screen::Game});
    cmd.spawn(Ping{2}, engine::DespawnOnEnter<Screen>{Screen::Credits});
}
// Reads the state while the exit systems run, when it already holds the new value: leaving Login
// for Game prints 1, not 0.
void exit_login(engine::ResMut<Trace> t, engine::Res<engine::State<Screen>> s) {
    t.write().lines.push_back(fmt::format("exit login, now {}", static_cast<int>(s->get())));
}
void login_to_game(engine::ResMut<Trace> t) {
    t.write().lines.push_back("login->game");
}
void enter_game(engine::ResMut<Trace> t, engine::Query<const Marker&> markers, engine::Query<const Pos&> pos,
                engine::Query<const Ping&> pings) {
    // An empty result prints -1 rather than being dereferenced, so a wrong number of pings shows
    // as a readable mismatch.
    auto left = pings.single();
    t.write().lines.push_back(fmt::format("enter game, {} markers {} pos, ping {} left", markers.count(),
                                   pos.count(), left ? (*left)->n : -1));
}
void in_game(engine::ResMut<Trace> t) {
    t.write().lines.push_back("in game");
}

// Compares with == rather than >=, so the exit message is written on the third run alone, with 7
// as the code the runner should return.
void quit(engine::MessageWriter<engine::AppExit> w, engine::Local<int> frames) {
    if (++*frames == 3) w.write(engine::AppExit::error(7));
}

struct Score {
    int value = 0;
    // set_if_neq relies on this comparison to tell that Score{3} equals the stored value and the
    // resource can stay unmarked.
    bool operator==(const Score&) const = default;
};
// Both flags are relative to this system's own previous run, so the first run reports the
// insertion as added and changed.
void watch_score(engine::Res<Score> s, engine::ResMut<Trace> t) {
    t.write().lines.push_back(fmt::format("score {}{}{}", s->value, s.is_added() ? " added" : "",
                                   s.is_changed() ? " changed" : ""));
}
// Does at most one thing per frame, so each line watch_score writes can be traced to one action.
// Frame 1 does nothing, which leaves the insertion as the sole reason for that frame's marks.
void peek_score(engine::ResMut<Score> s, engine::Local<int> frame) {
    ++*frame;
    if (*frame == 2) (void)s.get();           // reading never marks
    if (*frame == 3) s.write().value = 3;            // writing does
    if (*frame == 4) s.set_if_neq(Score{3});  // same value: no mark
    if (*frame == 5) s.set_changed();         // explicit mark
}

// Looks at everything it may write, through every read path, and writes nothing.
void look_only(engine::Query<engine::Mut<Pos>, engine::Opt<engine::Mut<Marker>>> q, engine::ResMut<Score> score,
               engine::ResMutOpt<Ping> ping, engine::Local<int> sum) {
    // m may be empty, as for the entity spawned without a Marker, so it is tested rather than
    // read. Adding everything to the local gives each read a use.
    for (auto [p, m] : q) *sum += p->x + (*p).x + p.get().x + (m ? 1 : 0);
    *sum += score->value + (*score).value + (ping ? ping->n + (*ping).n : 0);
}
// Counts what changed since its own last run. It must run after look_only for a stray mark to show
// up in the same frame.
void report_changed(engine::Query<Entity, engine::Changed<Pos>> pos, engine::Query<Entity, engine::Changed<Marker>> marks,
                    engine::ResMut<Trace> t) {
    t.write().lines.push_back(fmt::format("pos {} marker {}", pos.count(), marks.count()));
}
// Has no check of its own. The run_if attached in the test decides, so a line from here or from
// report_ping means the condition held.
void report_score(engine::ResMut<Trace> t) {
    t.write().lines.push_back("score changed");
}
void report_ping(engine::ResMut<Trace> t) {
    t.write().lines.push_back("ping changed");
}

struct Blob {
    int n = 0;
};
// Totals over the whole run, kept in a resource so the test can read them after the last frame.
struct BlobTally {
    std::size_t added = 0, unused = 0, removed = 0;
};
// Keeps this frame's hundred blobs and lets last frame's go.
void churn_blobs(engine::ResMut<engine::Assets<Blob>> blobs, engine::Local<std::vector<engine::Handle<Blob>>> held) {
    // Dropping the handles is what makes last frame's blobs unused, and it has to happen every
    // frame or the store would grow by a hundred each time.
    held->clear();
    for (int i = 0; i < 100; ++i) held->push_back(blobs.write().add(Blob{i}));
}
// Counts three event kinds and passes over others. The reader's cursor ensures an event that stays
// readable for two frames is counted once.
void tally_blobs(engine::MessageReader<engine::AssetEvent<Blob>> events, engine::ResMut<BlobTally> tally) {
    for (const auto& e : events.read()) {
        auto& t = tally.write();
        if (e.kind == engine::AssetEventKind::Added) ++t.added;
        if (e.kind == engine::AssetEventKind::Unused) ++t.unused;
        if (e.kind == engine::AssetEventKind::Removed) ++t.removed;
    }
}

struct Session {
    int visits = 0;
};
// Visits start at 0 in a fresh Session, so "visit 1" on a second entry shows the resource was
// recreated; a surviving one would give "visit 2".
void count_visit(engine::ResMut<Session> s, engine::ResMut<Trace> t) {
    s.write().visits += 1;
    t.write().lines.push_back(fmt::format("visit {}", s->visits));
}
// Takes the resource as optional so that it still runs without one. With a plain Res the system
// would be skipped and the missing case would go unrecorded.
void leave_game(engine::ResOpt<Session> s, engine::ResMut<Trace> t) {
    t.write().lines.push_back(s ? "leaving with session" : "leaving without session");
}

// A plugin can be a plain function. Its qualified name is what the duplicate error quotes.
void plugin_one(engine::App& app) {
    app.init_resource<Trace>();
}

// Physics and Render are empty labels: a set is identified by the type alone.
struct Physics {};
struct Render {};

}  // namespace app_test

namespace {

using namespace app_test;

std::vector<std::string> trace(engine::App& app) {
    return app.world().get_resource<Trace>()->lines;
}

TEST(Schedule, OrderFollowsConstraintsThenRegistration) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*setup)(engine::App&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"registration order",
         [](engine::App& a) { a.add_systems(engine::Update, sys_a, sys_b, sys_c); },
         {"a", "b", "c"}},
        {"after",
         [](engine::App& a) {
             a.add_systems(engine::Update, engine::system(sys_a).after(sys_c), sys_b, sys_c);
         },
         {"b", "c", "a"}},
        {"before",
         [](engine::App& a) {
             a.add_systems(engine::Update, sys_a, sys_b, engine::system(sys_c).before(sys_a));
         },
         {"b", "c", "a"}},  // the earliest registered ready system goes first
        {"chain",
         [](engine::App& a) { a.add_systems(engine::Update, engine::chain(sys_c, sys_b, sys_a)); },
         {"c", "b", "a"}},
        {"chain of groups",
         [](engine::App& a) {
             // Registration order is d, c, a, b. At first d waits for b and a waits for the whole
             // group, so c and b are ready and c goes first as the earlier one. Then b frees d,
             // and d frees a: c, b, d, a.
             a.add_systems(engine::Update, engine::chain(engine::systems(sys_d, sys_c), sys_a),
                           engine::system(sys_b).before(sys_d));
         },
         {"c", "b", "d", "a"}},
        {"sets",
         [](engine::App& a) {
             // Ordering two sets orders their members. sys_a must wait for sys_b, and once b has
             // run a is ready and goes ahead of the later registered, unconstrained sys_c.
             a.configure_sets(engine::Update, engine::set<Render>().after(engine::set<Physics>()));
             a.add_systems(engine::Update, engine::system(sys_a).in_set<Render>(),
                           engine::system(sys_b).in_set<Physics>(), sys_c);
         },
         {"b", "a", "c"}},
        {"target added later",
         [](engine::App& a) {
             // sys_b is not registered yet at this point. Targets are resolved when the schedule
             // is built, so the order of add_systems calls does not matter here.
             a.add_systems(engine::Update, engine::system(sys_a).after(sys_b));
             a.add_systems(engine::Update, sys_b);
         },
         {"b", "a"}},
        {"absent optional target",
         [](engine::App& a) {
             // Without optional_target an absent sys_d would be a startup error, as the next test
             // shows.
             a.add_systems(engine::Update, engine::system(sys_a).after(engine::optional_target(sys_d)));
         },
         {"a"}},
        {"present optional target",
         [](engine::App& a) {
             a.add_systems(engine::Update, engine::system(sys_a).after(engine::optional_target(sys_b)), sys_b);
         },
         {"b", "a"}},
        {"a named callable as target",
         [](engine::App& a) {
             // The target and the system come from two separate named() calls, yet they must be
             // recognized as the same system.
             a.add_systems(engine::Update, engine::system(sys_a).after(engine::named("late b", sys_b)),
                           engine::named("late b", sys_b));
         },
         {"b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::App app;
        app.init_resource<Trace>();
        c.setup(app);
        // A schedule that cannot be built makes update() fail, so stop here instead of comparing
        // an empty trace.
        ASSERT_TRUE(app.update());
        EXPECT_EQ(trace(app), c.expected);
    }
}

TEST(Schedule, TargetsThatMatchNothingAreAStartupErrorNamingBothSides) {
    struct Case {
        const char* name;
        std::function<void(engine::App&)> setup;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a system of another schedule",
         [](engine::App& a) {
             // sys_b does exist in the app, but targets are looked up within one schedule, so this
             // does not satisfy the constraint in Update.
             a.add_systems(engine::PostUpdate, sys_b);
             a.add_systems(engine::Update, engine::system(sys_a).after(sys_b));
         },
         {"app_test::sys_a is ordered after app_test::sys_b, which is not in schedule Update"}},
        {"a set without members",
         [](engine::App& a) { a.add_systems(engine::Update, engine::system(sys_a).before(engine::set<Render>())); },
         {"app_test::sys_a is ordered before set app_test::Render"}},
        {"a configured set's target",
         [](engine::App& a) {
             // The constraint belongs to the set, yet it takes the member added below to make it
             // an error; a set without members may point at a missing target.
             a.configure_sets(engine::Update, engine::set<Physics>().after(sys_c));
             a.add_systems(engine::Update, engine::system(sys_a).in_set<Physics>());
         },
         {"set app_test::Physics is ordered after app_test::sys_c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::Capture cap;
        engine::App app;
        app.init_resource<Trace>();
        c.setup(app);
        auto r = app.update();
        ASSERT_FALSE(r);
        for (const auto& part : c.parts) EXPECT_THAT(r.error(), testing::HasSubstr(part));
        EXPECT_TRUE(trace(app).empty()) << "nothing runs";
    }
    // A set configured with targets but without members orders nothing: no error.
    engine::App app;
    app.configure_sets(engine::Update, engine::set<Physics>().after(sys_c));
    EXPECT_TRUE(app.build());
}

TEST(Schedule, CycleIsAStartupErrorNamingTheSystems) {
    engine::log::Capture cap;
    engine::App app;
    app.init_resource<Trace>();
    // a waits for c, c waits for b and b waits for a, which closes the loop. sys_d merely precedes
    // b and is outside the cycle, so the error must not blame it.
    app.add_systems(engine::Update, engine::chain(engine::system(sys_a).after(sys_c), sys_b, sys_c),
                    engine::system(sys_d).before(sys_b));
    auto r = app.build();
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error(), testing::HasSubstr("Update"));
    EXPECT_THAT(r.error(), testing::HasSubstr("app_test::sys_a"));
    EXPECT_THAT(r.error(), testing::HasSubstr("app_test::sys_b"));
    EXPECT_THAT(r.error(), testing::HasSubstr("app_test::sys_c"));
    EXPECT_THAT(r.error(), testing::Not(testing::HasSubstr("sys_d")));
    // The failure sticks: a later update() fails too, nothing has run, and run() reports it as
    // exit code 1.
    EXPECT_FALSE(app.update());
    EXPECT_TRUE(trace(app).empty());
    EXPECT_EQ(app.run(), 1);
}

TEST(Schedule, GraphCanBeInspected) {
    engine::App app;
    app.configure_sets(engine::Update, engine::set<Render>().in_set<Physics>());
    // sys_b is registered first but must be listed second, because the info gives the systems in
    // run order. It joins Render alone and gets Physics through the nesting configured above.
    app.add_systems(engine::Update, engine::system(sys_b).in_set<Render>(),
                    engine::system(sys_a).before(sys_b));
    auto info = app.schedule_info(engine::Update);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->systems.size(), 2u);
    EXPECT_EQ(info->systems[0].name, "app_test::sys_a");
    EXPECT_EQ(info->systems[1].name, "app_test::sys_b");
    EXPECT_THAT(info->systems[1].sets, testing::ElementsAre("app_test::Render", "app_test::Physics"));
    EXPECT_LT(info->index_of("app_test::sys_a"), info->index_of("app_test::sys_b"));
    EXPECT_EQ(info->index_of("nope"), -1);
}

TEST(Conditions, GateSystemsAndSets) {
    engine::App app;
    app.init_resource<Trace>().add_message<Ping>();
    // The condition sits on the set, so sys_a is gated without having one itself.
    app.configure_sets(engine::Update, engine::set<Physics>().run_if(engine::resource_exists<Pos>()));
    app.add_systems(engine::Update, engine::system(sys_a).in_set<Physics>(),
                    engine::system(sys_b).run_if(engine::on_message<Ping>()),
                    engine::system(sys_c).run_if(engine::resource_changed<Marker>()),
                    engine::system(sys_d).run_if([](engine::Res<Trace> t) { return t->lines.size() > 3; }));
    app.update();
    EXPECT_TRUE(trace(app).empty());
    app.world().insert_resource(Pos{});
    app.world().get_resource_mut<engine::Messages<Ping>>()->write(Ping{});
    app.world().insert_resource(Marker{});
    app.update();
    EXPECT_THAT(trace(app), testing::ElementsAre("a", "b", "c"));
    app.update();  // message consumed, resource unchanged since; predicate now true
    // The frame starts with 3 lines, for which "> 3" is false. sys_a adds the fourth, and sys_d
    // still runs, so its predicate is evaluated when its turn comes and not at the start of the
    // frame.
    EXPECT_THAT(trace(app), testing::ElementsAre("a", "b", "c", "a", "d"));
}

TEST(Conditions, NotAndOrEvaluateEveryPart) {
    engine::App app;
    app.init_resource<Trace>().add_messages<Ping, Blob>();
    using engine::on_message;
    using engine::resource_changed;
    using engine::resource_exists;
    app.add_systems(engine::Update,
                    engine::system(sys_a).run_if(engine::not_(resource_exists<Score>())),
                    engine::system(sys_b).run_if(engine::and_(resource_exists<Score>(), on_message<Ping>())),
                    engine::system(sys_c).run_if(engine::or_(on_message<Ping>(), resource_changed<Score>(),
                                                             on_message<Blob>())));
    // Sets up one frame's inputs, clears the previous trace and returns just what that frame
    // recorded.
    auto frame = [&](bool ping, bool score) {
        if (ping) app.world().get_resource_mut<engine::Messages<Ping>>()->write(Ping{});
        if (score) app.world().insert_resource(Score{1});
        app.world().get_resource_mut<Trace>()->lines.clear();
        app.update();
        return trace(app);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(frame(false, false), V{"a"});
    // Score exists from here on, so the not_ condition is false for the rest of the test and sys_a
    // does not run again.
    EXPECT_EQ(frame(true, true), (V{"b", "c"}));
    // Had or_ stopped at its first true part, resource_changed would see the
    // insertion only now.
    EXPECT_EQ(frame(false, false), V{});
    // Inserting Score again counts as a change, which is enough for or_. sys_b stays quiet because
    // the earlier ping was already consumed.
    EXPECT_EQ(frame(false, true), V{"c"});
    EXPECT_EQ(frame(true, false), (V{"b", "c"}));
    ASSERT_TRUE(app.world().contains_resource<engine::Messages<Blob>>());
}

TEST(Commands, VisibleToTheNextSystemAndLinkOfAChain) {
    engine::App app;
    app.init_resource<Trace>();
    // The same function appears twice as two separate systems. The first finds 0 entities, and the
    // second finds the one spawned by the link between them.
    app.add_systems(engine::Update, engine::chain(count_marked, spawn_marked, count_marked));
    app.update();
    EXPECT_THAT(trace(app), testing::ElementsAre("marked 0", "marked 1"));
}

TEST(Failures, ErrorsAndExceptionsAreWarningsAndTheFrameGoesOn) {
    engine::log::Capture cap;
    engine::App app;
    app.init_resource<Trace>();
    // A chain fixes the order and nothing more: a failing link does not stop the ones after it, so
    // sys_a still runs and update() succeeds.
    app.add_systems(engine::Update, engine::chain(fails_with_error, throws, sys_a));
    ASSERT_TRUE(app.update());
    EXPECT_THAT(trace(app), testing::ElementsAre("a"));
    EXPECT_EQ(cap.count_containing("app_test::fails_with_error failed: disk on fire"), 1u);
    EXPECT_EQ(cap.count_containing("app_test::throws failed: thrown here"), 1u);
}

TEST(Failures, MissingResourceSkipsWithOneWarning) {
    engine::log::Capture cap;
    engine::App app;
    app.add_systems(engine::Update, needs_ping_count);
    app.update();
    // A second skipped frame is needed to show that the warning is not repeated.
    app.update();
    EXPECT_EQ(cap.count_containing("app_test::needs_ping_count skipped: resource app_test::Ping is missing"),
              1u);
}

TEST(Messages, SeenThisFrameAndNextWithOwnCursors) {
    engine::App app;
    // Registering the message type twice is intended and must not disturb it.
    app.init_resource<Trace>().add_message<Ping>().add_message<Ping>();
    // The reader before the writer sees each ping a frame late; after it, the same frame.
    app.add_systems(engine::Update, read_ping, write_ping, engine::named("late reader", read_ping));
    app.update();
    app.update();
    // Frame 1: the early reader finds nothing, ping 1 is written, the late reader sees it. Frame
    // 2: the early reader gets ping 1, ping 2 is written, the late reader sees 2 but not 1 again.
    EXPECT_THAT(trace(app), testing::ElementsAre("ping 1", "ping 1", "ping 2"));
}

TEST(Messages, PartialReaderGetsTheRestLaterAndOldOnesExpire) {
    engine::App app;
    app.init_resource<Trace>().add_message<Ping>();
    app.add_systems(engine::Update, write_three_once, read_one_ping);
    app.update();  // frame 1: sees 1
    app.update();  // frame 2: sees 2; 3 stays unread
    app.update();  // frame 3: the batch is two frames old and gone
    EXPECT_THAT(trace(app), testing::ElementsAre("one 1", "one 2"));
}

TEST(ChangeDetection, AddedChangedRemovedPerSystemIncludingFirstRun) {
    engine::App app;
    app.init_resource<Trace>();
    Entity early = app.world().spawn(Pos{1});
    app.add_systems(engine::Update, engine::chain(track_pos, bump_first));
    app.update();  // first run: everything already there counts as added (and changed)
    app.update();  // bump_first wrote after track_pos last ran
    // Done between frames, so both the removal and the new entity reach the same track_pos run.
    // The "-0" in the expected line is the index of early.
    app.world().despawn(early);
    app.world().spawn(Pos{2});
    app.update();
    app.update();  // nothing new
    EXPECT_THAT(trace(app), testing::ElementsAre("+1 ~1 ", "~11 ", "+2 ~2 -0 ", ""));
}

TEST(ChangeDetection, ResourcesPerSystemCountingTheFirstInsertion) {
    engine::App app;
    app.init_resource<Trace>().insert_resource(Score{1});
    // peek_score is registered first, so watch_score reports each action in the frame it happened:
    // insertion, plain read, write, equal set, explicit mark.
    app.add_systems(engine::Update, peek_score, watch_score);
    for (int i = 0; i < 5; ++i) app.update();
    EXPECT_THAT(trace(app), testing::ElementsAre("score 1 added changed", "score 1", "score 3 changed",
                                                 "score 3", "score 3 changed"));
}

TEST(ChangeDetection, ReadingThroughMutAndResMutMarksNothing) {
    engine::App app;
    app.init_resource<Trace>().insert_resource(Score{1}).insert_resource(Ping{2});
    app.world().spawn(Pos{1}, Marker{});
    app.world().spawn(Pos{2});
    // The chain puts the reports after look_only. If a read did leave a mark, frames 2 and 3 would
    // show nonzero counts or extra "changed" lines.
    app.add_systems(engine::Update,
                    engine::chain(look_only, report_changed,
                                  engine::system(report_score).run_if(engine::resource_changed<Score>()),
                                  engine::system(report_ping).run_if(engine::resource_changed<Ping>())));
    for (int i = 0; i < 3; ++i) app.update();
    // The first frame sees the insertions; after that the reads leave no trace.
    EXPECT_THAT(trace(app), testing::ElementsAre("pos 2 marker 1", "score changed", "ping changed",
                                                 "pos 0 marker 0", "pos 0 marker 0"));
}

TEST(Assets, UpkeepFreesAndPublishesEveryFrameSoNothingPilesUp) {
    engine::App app;
    // The second init_asset is intended: it must not add another upkeep system, which the count at
    // the end of the test checks.
    app.init_asset<Blob>().init_asset<Blob>().init_resource<BlobTally>();
    app.add_systems(engine::Update, churn_blobs);
    // Waiting for the asset set lets the tally see events published in the same frame, so the last
    // frame is included in the totals.
    app.add_systems(engine::Last, engine::system(tally_blobs).after(engine::set<engine::AssetSystems>()));
    for (int frame = 0; frame < 100; ++frame) app.update();
    const auto& store = *app.world().get_resource<engine::Assets<Blob>>();
    // 10,000 blobs came and went: only the last frame's hundred are left, and
    // the events live in messages of the last two frames.
    EXPECT_EQ(store.len(), 100u);
    EXPECT_EQ(store.pending_events(), 0u);
    // A frame yields at most 100 added, 100 unused and 100 removed events, so two frames hold 600
    // at most.
    EXPECT_LE(app.world().get_resource<engine::Messages<engine::AssetEvent<Blob>>>()->len(), 600u);
    const auto& tally = *app.world().get_resource<BlobTally>();
    EXPECT_EQ(tally.added, 10000u);
    // The last hundred are still held, so 99 of the 100 batches were released: 99 * 100 = 9900.
    EXPECT_EQ(tally.unused, 9900u);
    EXPECT_EQ(tally.removed, 9900u);
    auto info = app.schedule_info(engine::Last);
    ASSERT_TRUE(info);
    EXPECT_EQ(std::count_if(info->systems.begin(), info->systems.end(),
                            [](const auto& s) { return s.name.starts_with("engine::asset_upkeep<"); }),
              1);
}

TEST(Params, BundlesAndLocalsKeepPerSystemState) {
    engine::App app;
    app.init_resource<Trace>();
    app.world().spawn(Pos{});
    // Each registration has its own Local, so both report run 1 and then run 2. A shared counter
    // would go from 1 to 4.
    app.add_systems(engine::Update, bundled, engine::named("second", bundled));
    app.update();
    app.update();
    EXPECT_THAT(trace(app),
                testing::ElementsAre("run 1 with 1", "run 1 with 1", "run 2 with 1", "run 2 with 1"));
}

TEST(States, EnterExitTransitionAndScopedDespawn) {
    engine::App app;
    app.init_resource<Trace>().init_state<Screen>();
    app.add_systems(engine::OnEnter{Screen::Login}, enter_login);
    app.add_systems(engine::OnExit{Screen::Login}, exit_login);
    app.add_systems(engine::OnTransition{Screen::Login, Screen::Game}, login_to_game);
    app.add_systems(engine::OnEnter{Screen::Game}, enter_game);
    app.add_systems(engine::Update, engine::system(in_game).run_if(engine::in_state(Screen::Game)));
    app.update();
    EXPECT_THAT(trace(app), testing::ElementsAre("enter login"));
    EXPECT_EQ(engine::query<const Pos&>(app.world()).count(), 1u);
    // Added after the first frame so that the entry into Login can be checked alone, before a
    // request to leave it exists.
    app.add_systems(engine::Update, engine::system(go_to_game).run_if(engine::in_state(Screen::Login)));
    app.update();  // the request is applied in the next frame's StateTransition
    app.update();
    // Exit comes first, then the transition, then enter. Update follows in the same frame, so
    // in_game already sees the new state.
    EXPECT_THAT(trace(app), testing::ElementsAre("enter login", "exit login, now 1", "login->game",
                                                 "enter game, 0 markers 0 pos, ping 2 left", "in game"));
    EXPECT_EQ(*app.world().get_resource<engine::State<Screen>>(), Screen::Game);
}

TEST(States, ScopedResourcesLiveOnlyWhileTheirStateLasts) {
    engine::App app;
    app.init_resource<Trace>().init_state<Screen>().init_state_scoped_resource<Session>(Screen::Game);
    app.add_systems(engine::OnEnter{Screen::Game}, count_visit);
    app.add_systems(engine::OnExit{Screen::Game}, leave_game);
    // The request is made before update(), so the transition takes place within that same call.
    auto go = [&](Screen s) {
        app.world().get_resource_mut<engine::NextState<Screen>>()->set(s);
        app.update();
    };
    auto has_session = [&] { return app.world().contains_resource<Session>(); };
    app.update();
    EXPECT_FALSE(has_session());
    go(Screen::Game);
    EXPECT_TRUE(has_session());
    go(Screen::Credits);
    EXPECT_FALSE(has_session());
    go(Screen::Game);  // a fresh one: the count starts over
    // "leaving with session" shows that the resource is still there while the exit systems run and
    // is removed after them.
    EXPECT_THAT(trace(app), testing::ElementsAre("visit 1", "leaving with session", "visit 1"));
}

TEST(Plugins, SameTwiceIsAStartupError) {
    engine::App app;
    app.add_plugins(plugin_one);
    // Building once in between shows that a duplicate is caught even when it is added to an app
    // that was already built.
    EXPECT_TRUE(app.build());
    app.add_plugins(plugin_one);
    auto r = app.build();
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error(), testing::HasSubstr("app_test::plugin_one"));
}

TEST(Runner, LoopsUntilAppExitAndDefaultRunsOneFrame) {
    {
        engine::App app;
        app.init_resource<Trace>();
        app.add_systems(engine::Startup, sys_a);
        app.add_systems(engine::Update, sys_b);
        EXPECT_EQ(app.run(), 0);
        EXPECT_THAT(trace(app), testing::ElementsAre("a", "b"));
    }
    engine::App app;
    app.init_resource<Trace>();
    // The frame that asks to exit is still counted: sys_b runs in frames 1, 2 and 3, and the loop
    // ends after the third.
    app.add_systems(engine::Update, sys_b, quit);
    app.set_runner(engine::loop_runner);
    EXPECT_EQ(app.run(), 7);
    EXPECT_EQ(trace(app).size(), 3u);
}

TEST(CorePlugins, ClocksMoveInFirstAndPoolsAreResources) {
    engine::App app;
    // A fixed step of 100 ms makes the result independent of real time: three updates advance the
    // clock twice, giving 0.2 s.
    app.insert_resource(
        engine::TimeUpdateStrategy{engine::TimeUpdateManualDuration{std::chrono::milliseconds(100)}});
    app.insert_resource(engine::ComputeTaskPool::deterministic());
    app.add_plugins(engine::core_plugins);
    app.update();
    app.update();
    app.update();
    auto* time = app.world().get_resource<engine::Time<>>();
    ASSERT_TRUE(time);
    EXPECT_NEAR(time->elapsed_secs_f64(), 0.2, 1e-9);  // the first frame only starts the clock
    // The test never inserts this pool itself, so it has to come from core_plugins.
    EXPECT_TRUE(app.world().contains_resource<engine::AsyncComputeTaskPool>());
}

}  // namespace

namespace {
void hidden_system() {}
static void static_system() {}

TEST(Names, TakenFromTheFunctionWhateverItsLinkage) {
    EXPECT_EQ(engine::make_system(app_test::sys_a)->name(), "app_test::sys_a");
    EXPECT_EQ(engine::make_system(hidden_system)->name(), "(anonymous namespace)::hidden_system");
    // Checks the ending alone, leaving open what qualifies the name. The compile-time form in the
    // next test is compared in full.
    EXPECT_THAT(engine::make_system(static_system)->name(), testing::EndsWith("static_system"));
    EXPECT_EQ(engine::make_system(app_test::fails_with_error)->name(), "app_test::fails_with_error");
    // Callables are named by their type; engine::named names them outright.
    EXPECT_THAT(engine::make_system([] {})->name(), testing::HasSubstr("lambda"));
    EXPECT_EQ(engine::named("tidy up", [] {}).nodes().front().system->name(), "tidy up");
}

TEST(Names, TakenAtCompileTimeWithoutTheSymbolTable) {
    auto name_of = [](engine::SystemConfigs c) { return c.nodes().front().system->name(); };
    EXPECT_EQ(name_of(engine::system<app_test::sys_a>()), "app_test::sys_a");
    EXPECT_EQ(name_of(engine::system<hidden_system>()), "(anonymous namespace)::hidden_system");
    EXPECT_EQ(name_of(engine::system<static_system>()), "(anonymous namespace)::static_system");
    // Ordering still matches by function, whichever way a system was named.
    engine::App app;
    app.init_resource<Trace>();
    // Mixes both forms on purpose: sys_a is given as a template argument, while sys_b is passed as
    // a function to after() and system().
    app.add_systems(engine::Update, engine::system<app_test::sys_a>().after(app_test::sys_b),
                    engine::system(app_test::sys_b));
    ASSERT_TRUE(app.update());
    EXPECT_THAT(trace(app), testing::ElementsAre("b", "a"));
}

TEST(Names, DuplicatesInOneScheduleAreWarnedAbout) {
    engine::log::Capture cap;
    engine::App app;
    app.init_resource<Trace>();
    // The label gives sys_b the name sys_a already has, which is the one clash. sys_c is "solo"
    // here and keeps its own name in PostUpdate, and names are compared per schedule, so it causes
    // no second warning.
    app.add_systems(engine::Update, app_test::sys_a, engine::named("app_test::sys_a", app_test::sys_b),
                    engine::named("solo", app_test::sys_c));
    app.add_systems(engine::PostUpdate, app_test::sys_c);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(cap.count_containing("schedule Update has 2 systems named app_test::sys_a"), 1u);
    EXPECT_EQ(cap.count_containing("systems named"), 1u);
}
}  // namespace
